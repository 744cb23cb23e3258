#include "platform/processEnd.h"

#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define BREVIX_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BREVIX_LEAK_CHECK 1
#endif
#endif
#ifdef BREVIX_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace brevix {
namespace {

class RealProcessEnd final : public ProcessEnd {
public:
    [[noreturn]] void endProcess(int exitCode) override
    {
        std::fflush(nullptr);
#ifdef BREVIX_LEAK_CHECK
        // _Exit skips the exit handlers, among them LeakSanitizer's check, which would never run
        // for the program's one way out; run it here, where everything still in use is reachable.
        __lsan_do_leak_check();
#endif
        std::_Exit(exitCode);
    }
};

RealProcessEnd gRealProcessEnd;
ProcessEnd* gProcessEnd = nullptr;

}  // namespace

ProcessEnd& processEnd() { return gProcessEnd ? *gProcessEnd : gRealProcessEnd; }

ProcessEnd* SetProcessEndForTests(ProcessEnd* p)
{
    ProcessEnd* old = gProcessEnd;
    gProcessEnd = p;
    return old;
}

}  // namespace brevix
