#pragma once
// A listener beside the error log: it hears every failure as ReportRunError or LogRunError
// (platform/errorLog.h) records it. brevix --check prints what it hears.
#include "platform/runError.h"

#include <QString>
#include <functional>

namespace brevix {

using RunErrorListener = std::function<void(const QString& routine, const RunError& error)>;

// Hears every failure from here on; an empty listener stops. Returns the listener it replaces.
RunErrorListener SetRunErrorListener(RunErrorListener listener);

}  // namespace brevix
