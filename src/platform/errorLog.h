#pragma once
// Error reporting and the two log files: the error log (gErrFile) and the activity log (gLogFile).
#include "platform/runError.h"

#include <QString>
#include <utility>

namespace brevix {

// Full paths of the logs, set once by InitGlobal.
extern QString gErrFile;
extern QString gLogFile;

// Beep, append the error record to gErrFile, show the warning box, restore the mouse pointer.
void ReportRunError(const QString& routine, const RunError& error);
// Append the error record to gErrFile only; nothing visible.
void LogRunError(const QString& routine, const RunError& error);
// Append "YYYY-MM-DD HH:MM:SS => " + message + CR LF to gLogFile.
void WriteLog(const QString& message);

// The five-line error message (each line ended by CR LF).
QString FormatRunErrorMessage(const QString& routine, const RunError& error);

// The boundary of a routine that traps its own failures: runs body; on any failure hands it to
// ReportRunError (or LogRunError) under the routine's name and returns false. Returns true when
// body ran to its end.
template <class Body>
bool Reported(const QString& routine, Body&& body)
{
    try {
        std::forward<Body>(body)();
        return true;
    } catch (...) {
        ReportRunError(routine, currentRunError());
        return false;
    }
}

template <class Body>
bool Logged(const QString& routine, Body&& body)
{
    try {
        std::forward<Body>(body)();
        return true;
    } catch (...) {
        LogRunError(routine, currentRunError());
        return false;
    }
}

// Runs body and ignores any failure (routines whose failures are skipped without a report).
template <class Body>
bool Ignored(Body&& body)
{
    try {
        std::forward<Body>(body)();
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace brevix
