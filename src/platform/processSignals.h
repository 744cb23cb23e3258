#pragma once
// The process's answer to the signals the system sends it, set once at start.

namespace brevix {

// A write past the file-size limit (ulimit -f) fails as any other write does, with an error the
// writer reports, instead of ending the process (SIGXFSZ on POSIX systems; Windows has none).
void IgnoreFileSizeLimitSignal();

}  // namespace brevix
