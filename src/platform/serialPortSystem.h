#pragma once
// The system's side of the ports (serialPort_posix.cpp, serialPort_windows.cpp).
#include "platform/serialPort.h"

namespace brevix {

// The port's number (COM3 -> 3), 0 when the name is not prefix followed by digits.
int PortNumber(const QString& name, const QString& prefix);

// Opens a device and closes it again at once.
PortOpener& SystemPortOpener();

}  // namespace brevix
