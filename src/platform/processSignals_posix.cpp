/*
 * Sets SIGXFSZ to be ignored, so an oversized write fails with an error instead.
 */
#include "platform/processSignals.h"

#include <csignal>

namespace brevix {

void IgnoreFileSizeLimitSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace brevix
