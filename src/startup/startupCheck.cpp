#include "startup/startupCheck.h"

#include "db/connection.h"
#include "db/connectionString.h"
#include "db/providers.h"
#include "messages/msgCatalogue.h"
#include "platform/errorLog.h"
#include "platform/profile.h"
#include "platform/runErrorListener.h"
#include "platform/programFolders.h"
#include "platform/prompts.h"
#include "startup/settings.h"
#include "startup/storeConnection.h"
#include "startup/storeParameters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <vector>

namespace brevix {

namespace {

// The boxes the start would show, answered without a screen: their texts are kept for the report,
// each question gets its default answer and an input box (the SQL Server password) none.
class CheckPrompts final : public Prompts {
public:
    MsgResult messageBox(const QString& text, const QString&, MsgIcon, MsgButtons buttons) override
    {
        boxes << text;
        return buttons == MsgButtons::OK || buttons == MsgButtons::OKCancel ? MsgResult::OK : MsgResult::No;
    }
    QString inputBox(const QString&, const QString& title, const QString&, bool) override
    {
        asked << title;
        return {};
    }
    void beep() override {}
    QString openFileDialog(const QString&, const QString&) override { return {}; }

    QStringList boxes;
    QStringList asked;
};

struct Heard {
    QString routine;
    long number;
    QString description;
};

class Check {
public:
    explicit Check(std::FILE* out) : out_(out)
    {
        previousPrompts_ = SetPrompts(&prompts_);
        previousListener_ = SetRunErrorListener([this](const QString& routine, const RunError& error) {
            heard_.push_back({routine, error.number(), MaskPasswords(error.description())});
        });
    }
    ~Check()
    {
        SetRunErrorListener(previousListener_);
        SetPrompts(previousPrompts_);
    }
    Check(const Check&) = delete;
    Check& operator=(const Check&) = delete;

    void say(const QString& step, const QString& outcome) const
    {
        std::fputs((step + QStringLiteral(": ") + outcome + QLatin1Char('\n')).toLocal8Bit().constData(), out_);
    }

    // Ends the check at step with its cause, after the warnings heard since mark.
    int fail(const QString& step, const QString& cause, std::size_t mark) const
    {
        for (std::size_t i = mark; i < heard_.size(); ++i)
            if (isWarning(heard_[i])) say(QStringLiteral("warning"), text(heard_[i]));
        say(step, QStringLiteral("FAILED"));
        say(QStringLiteral("cause"), cause);
        say(QStringLiteral("check"), QStringLiteral("failed at \"%1\"").arg(step));
        if (!gErrFile.isEmpty()) say(QStringLiteral("see also the error log"), QDir::toNativeSeparators(gErrFile));
        return kExitCheckFailed;
    }
    int fail(const QString& step, const QString& cause) const { return fail(step, cause, heard_.size()); }

    // What went wrong since mark, as the error log has it (description, routine, number), but for
    // warnings; else the texts of the boxes the start would have shown.
    QString heardSince(std::size_t mark, qsizetype boxMark) const
    {
        QStringList causes;
        for (std::size_t i = mark; i < heard_.size(); ++i)
            if (!isWarning(heard_[i])) causes << text(heard_[i]);
        // A reported failure's box repeats its record; a box of its own (a notice) is the cause.
        if (causes.isEmpty())
            for (qsizetype i = boxMark; i < prompts_.boxes.size(); ++i)
                causes << MaskPasswords(prompts_.boxes[i]).simplified();
        return causes.join(QStringLiteral("; "));
    }

    // Each failure heard since mark that did not stop a step (a warning of the error log).
    void warnings(std::size_t mark) const
    {
        for (std::size_t i = mark; i < heard_.size(); ++i) say(QStringLiteral("warning"), text(heard_[i]));
    }

    static bool isWarning(const Heard& heard) { return heard.number == kErrReadablePassword; }
    static QString text(const Heard& heard)
    {
        return QStringLiteral("%1 (%2, error %3)").arg(heard.description, heard.routine).arg(heard.number);
    }

    std::size_t mark() const { return heard_.size(); }
    qsizetype boxMark() const { return prompts_.boxes.size(); }
    const CheckPrompts& prompts() const { return prompts_; }

private:
    std::FILE* out_;
    CheckPrompts prompts_;
    Prompts* previousPrompts_ = nullptr;
    RunErrorListener previousListener_;
    std::vector<Heard> heard_;
};

// Why a settings file that reads gives no connection string.
QString whyNoConnection(const QByteArray& bytes)
{
    if (bytes.contains('\0'))
        return QStringLiteral("the file holds NUL bytes: it is not text in the system's code page (saved as UTF-16?)");
    bool section = false;
    for (const QByteArray& line : bytes.split('\n'))
        if (line.trimmed().compare("[PARAM]", Qt::CaseInsensitive) == 0) section = true;
    if (!section) return QStringLiteral("the file has no section [PARAM]");
    return QStringLiteral("section [PARAM] has no key GCNT (or an empty one)");
}

}  // namespace

int RunStartupCheck(const CommandLine& line, std::FILE* out)
{
    Check check(out);
    // What the check opened is closed while Qt's application object still lives.
    const auto closeAll = qScopeGuard([] {
        gMsgRst.reset();
        gMsgCmd.reset();
        gMsgConn.reset();
        gCNT.reset();
    });

    const ProgramFolders folders = ChooseProgramFolders(line.folder, line.config);
    SetProgramFolders(folders);
    check.say(QStringLiteral("layout"), folders.installed ? QStringLiteral("installed") : QStringLiteral("portable"));

    // The settings file: there, and readable.
    const QString settings = folders.settingsFile;
    const QFileInfo info(settings);
    if (!info.exists())
        return check.fail(QStringLiteral("settings"), QStringLiteral("no settings file %1").arg(settings));
    QFile file(settings);
    if (info.isDir() || !file.open(QIODevice::ReadOnly))
        return check.fail(QStringLiteral("settings"),
                          QStringLiteral("%1 cannot be read: %2")
                              .arg(settings, info.isDir() ? QStringLiteral("it is a folder") : file.errorString()));
    const QByteArray bytes = file.readAll();
    file.close();
    check.say(QStringLiteral("settings"), settings);

    // The settings as the start reads them (this also fixes the error log's place).
    std::size_t mark = check.mark();
    qsizetype boxes = check.boxMark();
    if (!QDir::setCurrent(folders.dataFolder))
        return check.fail(QStringLiteral("folder"), QStringLiteral("folder %1 not found").arg(folders.dataFolder));
    InitGlobal(settings, folders.stateFolder);
    if (check.mark() != mark || check.boxMark() != boxes)
        return check.fail(QStringLiteral("settings"), check.heardSince(mark, boxes), mark);
    check.say(QStringLiteral("error log"), QDir::toNativeSeparators(gErrFile));

    const QString connection = ReadIni(gIniFile, QStringLiteral("PARAM"), QStringLiteral("GCNT"));
    if (connection.isEmpty()) return check.fail(QStringLiteral("connection string"), whyNoConnection(bytes));
    check.say(QStringLiteral("connection string"), MaskPasswords(connection));

    const QString provider = ConnectionString(connection).provider();
    const ProviderInfo* row = FindProvider(provider);
    if (!row)
        return check.fail(QStringLiteral("provider"),
                          QStringLiteral("unknown provider \"%1\"; known: %2")
                              .arg(provider, KnownProviderNames().join(QStringLiteral(", "))));
    check.say(QStringLiteral("provider"), provider);

    // The store, opened as the start opens it.
    mark = check.mark();
    boxes = check.boxMark();
    const qsizetype asked = check.prompts().asked.size();
    if (!basADODB_InitINIgCNT()) {
        QString cause = check.heardSince(mark, boxes);
        if (check.prompts().asked.size() != asked)
            cause += QStringLiteral(" (the window asks for the password at start; the check has none to give)");
        return check.fail(QStringLiteral("store"), cause, mark);
    }
    check.warnings(mark);
    check.say(QStringLiteral("store"), QStringLiteral("opened"));
    // A SQLite store opens for a user who may only read it; its corrections then fail after their
    // question. SQLite writes its journal beside the file, so the folder counts too.
    if (row->database == StoreDatabase::SQLite) {
        const QFileInfo store(QDir::current().absoluteFilePath(ConnectionString(connection).value(QStringLiteral("Data Source"))));
        if (!store.isWritable() || !QFileInfo(store.absolutePath()).isWritable())
            check.say(QStringLiteral("warning"),
                      QStringLiteral("this user cannot write %1 or its folder: every correction will fail after its question")
                          .arg(QDir::toNativeSeparators(store.absoluteFilePath())));
    }

    // Its business date, read as the start reads it (nothing is written).
    mark = check.mark();
    QString opDate;
    const bool ran = Ignored([&] { getParamValue(QStringLiteral("OPDATE"), opDate); });
    if (!ran || check.mark() != mark)
        return check.fail(QStringLiteral("business date"), check.heardSince(mark, check.boxMark()), mark);
    check.say(QStringLiteral("business date"),
              opDate.isEmpty() ? QStringLiteral("none in xxPARAM (the start sets today's)") : opDate);

    // The message catalogue.
    mark = check.mark();
    boxes = check.boxMark();
    if (!InitMsgDB() || check.mark() != mark)
        return check.fail(QStringLiteral("message catalogue"), check.heardSince(mark, boxes), mark);
    check.say(QStringLiteral("message catalogue"), QDir::toNativeSeparators(MsgDBPath()));

    check.say(QStringLiteral("check"), QStringLiteral("passed"));
    return 0;
}

}  // namespace brevix
