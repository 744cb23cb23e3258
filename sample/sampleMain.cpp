// brevix-sample: writes a program folder with a sample store (SQLite, or PostgreSQL over ODBC),
// the message catalogue and the settings file, and prints what it built and how long it took.
#include "sampleStore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <exception>

using namespace brevix::sample;

namespace {

// Tries the three accepted spellings in turn and returns the first that gives a valid date; when
// none does, the QDate returned is null and invalid, which main reports as "not a date".
QDate parseDate(const QString& text)
{
    for (const char* pattern : {"yyyy-MM-dd", "yyyy/MM/dd", "yyyyMMdd"}) {
        const QDate d = QDate::fromString(text, QLatin1String(pattern));
        if (d.isValid()) return d;
    }
    return {};
}

// Prints the message with the program's name on standard error and gives exit status 2, which main
// returns at once, so every failure path ends with the same code.
int fail(const QString& message)
{
    std::fprintf(stderr, "brevix-sample: %s\n", qPrintable(message));
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("brevix-sample"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes a Brevix program folder: a sample store for one business day, the message catalogue\n"
        "and the settings file brevix.ini."));
    parser.addHelpOption();
    // The default "." is made absolute below, so the folder that is printed and written is the
    // full path of the current folder.
    const QCommandLineOption folderOpt(QStringLiteral("folder"), QStringLiteral("Program folder to write (default: the current folder)."), QStringLiteral("dir"), QStringLiteral("."));
    const QCommandLineOption dateOpt(QStringLiteral("date"), QStringLiteral("Business day, YYYY-MM-DD (default: today)."), QStringLiteral("date"));
    const QCommandLineOption billsOpt(QStringLiteral("bills"), QStringLiteral("Bills of the business day (default: 40)."), QStringLiteral("n"), QStringLiteral("40"));
    const QCommandLineOption historyOpt(QStringLiteral("history-days"), QStringLiteral("Earlier business days with as many bills each (default: 0)."), QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption neighbourOpt(QStringLiteral("neighbour-bills"), QStringLiteral("Bills on the day before and the day after (default: 3)."), QStringLiteral("n"), QStringLiteral("3"));
    const QCommandLineOption seedOpt(QStringLiteral("seed"), QStringLiteral("Seed of the content (default: 1)."), QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption odbcOpt(QStringLiteral("odbc"), QStringLiteral("Put the store in this PostgreSQL database (ODBC connection string) instead of SQLite; its sample tables are replaced."), QStringLiteral("connection"));
    const QCommandLineOption storeOpt(QStringLiteral("store-file"), QStringLiteral("SQLite file name in the folder (default: store.db)."), QStringLiteral("name"), QStringLiteral("store.db"));
    const QCommandLineOption catalogueOpt(QStringLiteral("catalogue"), QStringLiteral("Message catalogue file name (default: KVMSG.MDB)."), QStringLiteral("name"), QStringLiteral("KVMSG.MDB"));
    const QCommandLineOption catalogueOnlyOpt(QStringLiteral("catalogue-only"), QStringLiteral("Write only the message catalogue, to this file (the one the package installs)."), QStringLiteral("file"));
    parser.addOptions({folderOpt, dateOpt, billsOpt, historyOpt, neighbourOpt, seedOpt, odbcOpt, storeOpt, catalogueOpt, catalogueOnlyOpt});
    parser.process(app);

    // With --catalogue-only nothing else is built: no folder, store or settings file, and the
    // other options are not read.
    if (parser.isSet(catalogueOnlyOpt)) {
        const QString path = parser.value(catalogueOnlyOpt);
        // The catalogue is written afresh, not added to.
        QFile::remove(path);
        try {
            // A failure while writing becomes the message on standard error and exit status 2.
            writeCatalogue(path);
        } catch (const std::exception& e) {
            return fail(QString::fromLocal8Bit(e.what()));
        }
        return 0;
    }

    FolderSpec spec;
    spec.folder = QDir(parser.value(folderOpt)).absolutePath();
    spec.odbc = parser.value(odbcOpt);
    spec.storeFile = parser.value(storeOpt);
    spec.catalogue = parser.value(catalogueOpt);
    // Without --date the business day is today. With it, a text that none of the three patterns
    // accepts gives an invalid date, and the run stops before anything is written.
    spec.store.day = parser.isSet(dateOpt) ? parseDate(parser.value(dateOpt)) : QDate::currentDate();
    if (!spec.store.day.isValid()) return fail(QStringLiteral("not a date: ") + parser.value(dateOpt));
    bool ok = true;
    // Each count must parse as an int and be 0 or more. A bad count clears the shared flag instead
    // of returning, so all three are read before the single check below.
    const auto number = [&](const QCommandLineOption& o) {
        bool good = false;
        const int v = parser.value(o).toInt(&good);
        if (!good || v < 0) ok = false;
        return v;
    };
    spec.store.bills = number(billsOpt);
    spec.store.historyDays = number(historyOpt);
    spec.store.neighbourBills = number(neighbourOpt);
    spec.store.seed = parser.value(seedOpt).toULongLong(&ok);
    if (!ok) return fail(QStringLiteral("the counts and the seed are whole numbers of 0 or more"));

    try {
        // Builds the store, the catalogue and the settings file; any std::exception from it is
        // reported by the handler after this block, with status 2.
        const StoreSummary s = createProgramFolder(spec);
        std::printf("folder    %s\n", qPrintable(QDir::toNativeSeparators(spec.folder)));
        // With --odbc the store is on the server, so only its kind is printed; otherwise the full
        // path of the SQLite file in the folder is printed.
        std::printf("store     %s\n", qPrintable(spec.odbc.isEmpty() ? QDir(spec.folder).filePath(spec.storeFile) : QStringLiteral("PostgreSQL (ODBC)")));
        std::printf("day       %s, bills %s to %s, next bill serial %d\n",
                    qPrintable(spec.store.day.toString(QStringLiteral("yyyy/MM/dd"))), qPrintable(s.firstBill),
                    qPrintable(s.lastBill), s.nextBill);
        std::printf("rows      %lld bills, %lld orders, %lld items, %lld invoices, %lld running numbers over %d days\n",
                    static_cast<long long>(s.bills), static_cast<long long>(s.orders), static_cast<long long>(s.items),
                    static_cast<long long>(s.invoices), static_cast<long long>(s.numbers), s.days);
        std::printf("built in  %.2f s\n", s.seconds);
        // Finds the GCNT line of the settings text. The text is split on CR LF, the lines
        // containing "GCNT=" are kept and the first is taken (empty when none). Its first five
        // characters are dropped and the rest is encoded in the local code page, so the length
        // checked is in bytes, as the settings file holds them.
        const QByteArray gcnt = settingsText(spec).split(QStringLiteral("\r\n")).filter(QStringLiteral("GCNT=")).value(0).mid(5).toLocal8Bit();
        // Only a warning: the folder is already built, and the run still ends with status 0.
        if (gcnt.size() > 127)
            std::fprintf(stderr, "brevix-sample: warning: the connection string is longer than the 127 bytes the settings reader keeps\n");
    } catch (const std::exception& e) {
        return fail(QString::fromUtf8(e.what()));
    }
    return 0;
}
