/*
 * Leaves the signal setup empty, since Windows sends no file-size signal.
 */
#include "platform/processSignals.h"

namespace brevix {

void IgnoreFileSizeLimitSignal()
{
}

}  // namespace brevix
