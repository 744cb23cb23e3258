#include "platform/errorLog.h"
#include "platform/runErrorListener.h"

#include "platform/clock.h"
#include "platform/codePage.h"
#include "platform/prompts.h"
#include "platform/dateForms.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace brevix {

QString gErrFile;
QString gLogFile;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Opens path for byte-level read/write access (creating it), positions after its last byte,
// writes bytes and closes it. Throws a RunError on any failure.
void appendBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadWrite)) {
        const bool folderMissing = path.isEmpty() || !QFileInfo(path).absoluteDir().exists();
        throw RunError(folderMissing ? kErrPathNotFound : kErrPathFileAccess,
                       path.isEmpty() ? QStringLiteral("Path not found") : file.errorString());
    }
    if (!file.seek(file.size()) || file.write(bytes) != bytes.size() || !file.flush())
        throw RunError(kErrPathFileAccess, file.errorString());
    file.close();
}

// "**記錄時間 - YY/MM/DD, HH:MM:SS " followed by CR LF, then the message.
QString errorRecord(const QString& routine, const RunError& error)
{
    const QString stamp = Now().toString(QStringLiteral("yy/MM/dd, HH:mm:ss"));
    return QStringLiteral("**記錄時間 - ") + stamp + QLatin1Char(' ') + kCrLf
        + FormatRunErrorMessage(routine, error);
}

RunErrorListener& listener()
{
    static RunErrorListener heard;
    return heard;
}

void appendErrorRecord(const QString& routine, const RunError& error)
{
    if (listener()) Ignored([&] { listener()(routine, error); });
    // The error log's own failures are skipped without a report.
    Ignored([&] { appendBytes(gErrFile, ToCodePage(errorRecord(routine, error))); });
}

}  // namespace

RunErrorListener SetRunErrorListener(RunErrorListener heard)
{
    return std::exchange(listener(), std::move(heard));
}

QString FormatRunErrorMessage(const QString& routine, const RunError& error)
{
    // A number of zero or more gets a leading blank where a minus sign would stand.
    const QString number = error.number() >= 0 ? QLatin1Char(' ') + QString::number(error.number())
                                               : QString::number(error.number());
    return QStringLiteral("處理程序: (") + routine + QLatin1Char(')') + kCrLf
        + QStringLiteral("執行錯誤, 代碼: ") + number + kCrLf
        + QStringLiteral("訊息: ") + kCrLf
        + QStringLiteral("     ") + error.description() + kCrLf
        + kCrLf;
}

void ReportRunError(const QString& routine, const RunError& error)
{
    Ignored([] { Beep(); });
    const QString message = FormatRunErrorMessage(routine, error);
    appendErrorRecord(routine, error);
    Ignored([&] { prompts().messageBox(message, kAppTitle, MsgIcon::Exclamation, MsgButtons::OK); });
    Ignored([] { prompts().resetPointer(); });
}

void LogRunError(const QString& routine, const RunError& error)
{
    appendErrorRecord(routine, error);
}

void WriteLog(const QString& message)
{
    try {
        const QString line = Now().toString(kStoreDateTimeForm) + QStringLiteral(" => ")
            + message + kCrLf;
        appendBytes(gLogFile, ToCodePage(line));
    } catch (...) {
        LogRunError(QStringLiteral("WriteLog"), currentRunError());
    }
}

}  // namespace brevix
