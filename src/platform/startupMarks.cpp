#include "platform/startupMarks.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace brevix {

void StartupMark(const char* step)
{
    static std::FILE* const marks = [] {
        const char* path = std::getenv("BREVIX_STARTUP_MARKS");
        return path && *path ? std::fopen(path, "a") : nullptr;
    }();
    if (!marks) return;
    using namespace std::chrono;
    // Written at once: the benchmark's hook ends the process without closing its files.
    std::fprintf(marks, "%.3f %s\n", duration<double, std::milli>(steady_clock::now().time_since_epoch()).count(),
                 step);
    std::fflush(marks);
}

}  // namespace brevix
