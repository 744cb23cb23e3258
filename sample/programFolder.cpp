// The program folder of a sample installation: the store, the message catalogue and the settings
// file the program reads at start.
#include "platform/codePage.h"
#include "sampleStore.h"
#include "storeWriter.h"

#include <QDir>
#include <QFile>
#include <stdexcept>

namespace brevix::sample {

namespace {

// Name of the message catalogue when the spec gives none; settingsText omits the KVMSG line when
// the spec names this default.
const QString kDefaultCatalogue = QStringLiteral("KVMSG.MDB");

}  // namespace

// Writes the catalogue as its own SQLite file: one Msg table keyed by MsgID, with six messages.
void writeCatalogue(const QString& path)
{
    static const char* const rows[][2] = {
        {"M0001", "請選擇一筆帳單"},
        {"M0002", "請輸入數字"},
        {"M0003", "單號重覆"},
        {"M0004", "修改完成"},
        {"M0005", "請選擇桌次"},
        {"M0006", "確定要離開嗎?"},
    };
    std::unique_ptr<StoreWriter> writer = sqliteWriter(path);
    writer->begin({QStringLiteral("CREATE TABLE Msg (\n  MsgID VARCHAR(30) NOT NULL PRIMARY KEY,\n  MsgText VARCHAR(255)\n)")});
    const int msg = writer->prepare({"Msg", {"MsgID", "MsgText"}});
    Field fields[2];
    for (const auto& row : rows) {
        fields[0].setText(row[0]);
        fields[1].setText(row[1]);
        writer->insert(msg, fields);
    }
    writer->finish({});
}

// Lines are joined and ended with CR LF. GCNT carries the store's connection, naming the SQLite
// file when no ODBC string is given; extra settings follow in key order.
QString settingsText(const FolderSpec& spec)
{
    QStringList lines;
    lines << QStringLiteral("[PARAM]")
          << QStringLiteral("CustName=範例餐廳")
          << QStringLiteral("CorpName=範例餐飲股份有限公司");
    if (spec.odbc.isEmpty())
        lines << QStringLiteral("GCNT=Provider=SQLite;Data Source=") + spec.storeFile;
    else
        lines << QStringLiteral("GCNT=Provider=MSDASQL;") + spec.odbc;
    if (spec.catalogue != kDefaultCatalogue) lines << QStringLiteral("KVMSG=") + spec.catalogue;
    for (auto it = spec.extraSettings.begin(); it != spec.extraSettings.end(); ++it)
        lines << it.key() + QLatin1Char('=') + it.value();
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// Creates the folder, then the store, the catalogue and finally the settings file, so a failure
// partway can leave a folder without its settings.
StoreSummary createProgramFolder(const FolderSpec& spec)
{
    if (!QDir().mkpath(spec.folder)) throw std::runtime_error("cannot create " + spec.folder.toStdString());
    const QDir folder(spec.folder);

    StoreSpec store = spec.store;
    store.odbc = spec.odbc;
    // With ODBC the SQLite path stays empty, since createStore then ignores it.
    store.sqlitePath = spec.odbc.isEmpty() ? folder.filePath(spec.storeFile) : QString();
    const StoreSummary summary = createStore(store);

    writeCatalogue(folder.filePath(spec.catalogue.isEmpty() ? kDefaultCatalogue : spec.catalogue));

    QFile ini(folder.filePath(spec.iniName));
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + ini.fileName().toStdString());
    // The settings text is converted to the code page before writing, since the program reads the
    // file in that encoding.
    ini.write(ToCodePage(settingsText(spec)));
    return summary;
}

}  // namespace brevix::sample
