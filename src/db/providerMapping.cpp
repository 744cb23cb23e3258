/*
 * Turns a connection string that names a provider into a DriverTarget: the Qt SQL driver to open,
 * the ODBC driver if one is used, and the text Qt takes as database name, with user and password
 * where the driver wants them apart. MapConnectionString parses the string, finds the provider's
 * row and hands the string to one mapper per kind of database, each of which rewrites its keys
 * into ODBC keywords or a file path. A missing data source, file or driver ends in a RunError
 * thrown through fail. A file DSN is read and merged here before the text reaches QODBC, and a
 * password in such a file that others can read is logged as a warning.
 */
#include "db/providerMapping.h"

#include "db/connectionString.h"
#include "db/odbcDrivers.h"
#include "db/providerDrivers.h"
#include "db/providers.h"
#include "platform/codePage.h"
#include "platform/errorLog.h"
#include "platform/programFolders.h"
#include "platform/programInfo.h"
#include "platform/runError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QStringDecoder>

namespace brevix {

namespace {

// A relative name is joined to DataFolder(), and cleanPath folds "." and ".." parts, so
// "sub/../x.db" becomes DataFolder()/x.db.
QString resolveFile(const QString& name)
{
    if (QDir::isAbsolutePath(name)) return QDir::cleanPath(name);
    return QDir::cleanPath(JoinPath(DataFolder(), name));
}

// Marked noreturn so that callers need no return after a failing branch, including the last line
// of MapConnectionString.
[[noreturn]] void fail(long number, const QString& text) { throw RunError(number, text); }

// The value is returned as written; an absent or empty Data Source throws kErrUnspecified with the
// provider's name.
QString requireDataSource(const ConnectionString& cs, const QString& provider)
{
    const QString ds = cs.value(QStringLiteral("Data Source"));
    if (ds.isEmpty())
        fail(kErrUnspecified, QStringLiteral("Provider %1: the connection string names no Data Source").arg(provider));
    return ds;
}

// Only a regular file passes: a folder or a missing path throws, and the message carries the
// resolved path rather than the one given.
QString requireFile(const QString& dataSource, const QString& provider)
{
    const QString file = resolveFile(dataSource);
    if (!QFileInfo(file).isFile())
        fail(kErrUnspecified, QStringLiteral("Provider %1: the database file \"%2\" does not exist").arg(provider, file));
    return file;
}

// Compares the first 16 bytes with SQLite's header, including its closing zero byte; a file that
// cannot be opened, or is shorter than 16 bytes, reads as not SQLite.
bool hasSqliteHeader(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return false;
    return f.read(16) == QByteArray("SQLite format 3\0", 16);
}

// The text QODBC is to be given: it prefixes "DSN=" to one that names neither a driver nor a
// server, so the data source name goes first, bare. (It prefixes "FILEDSN=" to a text that
// mentions ".dsn"; file DSNs are read in before they get here.)
QString qodbcDatabaseName(const ConnectionString& odbc)
{
    const QString text = odbc.toOdbc();
    if (text.contains(QLatin1String("DRIVER="), Qt::CaseInsensitive)
        || text.contains(QLatin1String("SERVER="), Qt::CaseInsensitive))
        return text;
    // "DSN=Sales;UID=me" becomes the DSN value passed through QuoteOdbcValue, then ";UID=me"; with
    // DSN the only key, no semicolon follows it.
    ConnectionString rest = odbc;
    rest.remove(QStringLiteral("DSN"));
    const QString restText = rest.toOdbc();
    return QuoteOdbcValue(odbc.value(QStringLiteral("DSN"))) + (restText.isEmpty() ? QString() : QLatin1Char(';') + restText);
}

// The keys of the [ODBC] section of a file DSN, in the order written. The file is text in the
// system's code page, as Windows writes it, or Unicode with a byte-order mark.
ConnectionString readFileDsn(const QString& file, const QString& provider)
{
    QFile f(file);
    if (!QFileInfo(file).isFile() || !f.open(QIODevice::ReadOnly))
        fail(kErrUnspecified, QStringLiteral("Provider %1: the file DSN \"%2\" cannot be read").arg(provider, file));
    // A larger file is read only up to its first 64 KiB.
    const QByteArray bytes = f.read(64 * 1024);   // a file DSN is a few lines; never more than this
    QString text;
    // encodingForData recognises a byte-order mark; without one, the bytes are taken in the
    // system's code page.
    if (const auto encoding = QStringConverter::encodingForData(bytes)) text = QStringDecoder(*encoding).decode(bytes);
    else text = FromCodePage(bytes);
    ConnectionString keys;
    bool inOdbc = false;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        // Every section header switches the state, so only lines under [ODBC], in any case, are
        // kept, up to the next header.
        if (line.startsWith(QLatin1Char('['))) {
            inOdbc = line.compare(QLatin1String("[ODBC]"), Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // eq > 0 skips lines with no '=' or with an empty key; lines starting with ';' are
        // comments.
        if (inOdbc && eq > 0 && !line.startsWith(QLatin1Char(';')))
            keys.set(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return keys;
}

// The string with its file DSN read in: the file's keys, then the string's, which win over the
// file's. The driver manager would do this itself, but not for the wide-character connect that
// Qt's ODBC driver calls. A relative file lies in the program folder, which is the program's
// current folder.
ConnectionString withFileDsn(const ConnectionString& odbc, const QString& provider)
{
    const QString file = resolveFile(odbc.value(QStringLiteral("FILEDSN")));
    ConnectionString merged = readFileDsn(file, provider);
    // The check sees the file's keys alone, before the string's are merged, so a password given
    // only in the string never triggers it.
    WarnOfReadablePassword(QStringLiteral("FILEDSN"), file, merged.toOdbc());
    // FILEDSN itself is dropped, so the merged string does not point back at the file; each other
    // key of the string is set after the file's keys, which is how the string's keys win.
    for (const auto& p : odbc.pairs())
        if (p.key.compare(QLatin1String("FILEDSN"), Qt::CaseInsensitive) != 0) merged.set(p.key, p.value);
    return merged;
}

bool isTrue(const QString& v)
{
    // "SSPI", "true" and "yes" count, in any case and with surrounding spaces; anything else, the
    // empty text included, is false.
    const QString u = v.trimmed().toUpper();
    return u == QLatin1String("SSPI") || u == QLatin1String("TRUE") || u == QLatin1String("YES");
}

DriverTarget mapOdbc(const ConnectionString& cs, const QString& provider)
{
    ConnectionString odbc;
    // Provider is dropped, and four key names are renamed to ODBC keywords; the pairs of Extended
    // Properties are spliced in as they stand, and any other key is copied unchanged.
    for (const auto& p : cs.pairs()) {
        const QString k = p.key.toUpper();
        if (k == QLatin1String("PROVIDER")) continue;
        if (k == QLatin1String("DATA SOURCE")) odbc.set(QStringLiteral("DSN"), p.value);
        else if (k == QLatin1String("USER ID")) odbc.set(QStringLiteral("UID"), p.value);
        else if (k == QLatin1String("PASSWORD")) odbc.set(QStringLiteral("PWD"), p.value);
        else if (k == QLatin1String("INITIAL CATALOG")) odbc.set(QStringLiteral("Database"), p.value);
        else if (k == QLatin1String("EXTENDED PROPERTIES")) {
            const ConnectionString extended(p.value);
            for (const auto& e : extended.pairs()) odbc.set(e.key, e.value);
        } else odbc.set(p.key, p.value);
    }
    // The file DSN is merged after the renaming, so a Data Source given in the string already
    // stands as DSN and overrides the file's.
    if (odbc.has(QStringLiteral("FILEDSN"))) odbc = withFileDsn(odbc, provider);
    DriverTarget t;
    t.provider = provider;
    t.qtDriver = QStringLiteral("QODBC");
    // Empty when neither the string nor the file DSN names a Driver.
    t.odbcDriver = odbc.value(QStringLiteral("Driver"));
    t.databaseName = qodbcDatabaseName(odbc);
    return t;
}

DriverTarget mapSqlServer(const ConnectionString& cs, const QString& provider)
{
    ConnectionString odbc;
    // A Driver key in the string wins over the choice among installed drivers.
    QString driver = cs.value(QStringLiteral("Driver"));
    if (driver.isEmpty()) driver = SqlServerOdbcDriver(InstalledOdbcDrivers());
    odbc.set(QStringLiteral("Driver"), driver);
    QString v;
    if (cs.find({QStringLiteral("Data Source"), QStringLiteral("Server"), QStringLiteral("Address"),
                 QStringLiteral("Addr"), QStringLiteral("Network Address")}, &v)) {
        // "host,port" is the server's own notation for a port; the drivers want it apart.
        const qsizetype comma = v.lastIndexOf(QLatin1Char(','));
        // A leading comma is not split off. When Port is given, the Data Source value goes to
        // Server unchanged; "db1,1433" without Port gives Server=db1 and Port=1433.
        if (comma > 0 && !cs.has(QStringLiteral("Port"))) {
            odbc.set(QStringLiteral("Server"), v.left(comma).trimmed());
            odbc.set(QStringLiteral("Port"), v.mid(comma + 1).trimmed());
        } else {
            odbc.set(QStringLiteral("Server"), v);
        }
    }
    // An explicit Port is set last, over one split from the server name.
    if (cs.has(QStringLiteral("Port"))) odbc.set(QStringLiteral("Port"), cs.value(QStringLiteral("Port")));
    if (cs.find({QStringLiteral("Initial Catalog"), QStringLiteral("Database")}, &v)) odbc.set(QStringLiteral("Database"), v);
    if (cs.find({QStringLiteral("User ID"), QStringLiteral("UID"), QStringLiteral("User")}, &v)) odbc.set(QStringLiteral("UID"), v);
    if (cs.find({QStringLiteral("Password"), QStringLiteral("PWD")}, &v)) odbc.set(QStringLiteral("PWD"), v);
    // Either key being true gives Trusted_Connection=Yes; UID and PWD are still passed if the
    // string has them.
    if (isTrue(cs.value(QStringLiteral("Integrated Security"))) || isTrue(cs.value(QStringLiteral("Trusted_Connection"))))
        odbc.set(QStringLiteral("Trusted_Connection"), QStringLiteral("Yes"));
    DriverTarget t;
    t.provider = provider;
    t.qtDriver = QStringLiteral("QODBC");
    t.odbcDriver = driver;
    // Only the keys set above reach the driver; any other key of the string is dropped.
    t.databaseName = odbc.toOdbc();
    return t;
}

DriverTarget mapOracle(const ConnectionString& cs, const QString& provider)
{
    DriverTarget t;
    t.provider = provider;
    const QString service = cs.value(QStringLiteral("Data Source"));
    QString user, password;
    cs.find({QStringLiteral("User ID"), QStringLiteral("UID")}, &user);
    cs.find({QStringLiteral("Password"), QStringLiteral("PWD")}, &password);
    // With QOCI the Data Source becomes the database name and the credentials travel apart; any
    // Driver key is ignored.
    if (QSqlDatabase::isDriverAvailable(QStringLiteral("QOCI"))) {
        t.qtDriver = QStringLiteral("QOCI");
        t.databaseName = service;
        t.userName = user;
        t.password = password;
        return t;
    }
    QString driver = cs.value(QStringLiteral("Driver"));
    if (driver.isEmpty()) driver = OracleOdbcDriver(InstalledOdbcDrivers());
    if (driver.isEmpty())
        fail(kErrProviderNotFound,
             QStringLiteral("Provider %1: the Qt SQL driver QOCI is not installed and the connection string "
                            "names no ODBC driver (Driver=...) to reach Oracle through").arg(provider));
    ConnectionString odbc;
    odbc.set(QStringLiteral("Driver"), driver);
    // Empty values are left out, so the driver is given no blank DBQ, UID or PWD.
    if (!service.isEmpty()) odbc.set(QStringLiteral("DBQ"), service);
    if (!user.isEmpty()) odbc.set(QStringLiteral("UID"), user);
    if (!password.isEmpty()) odbc.set(QStringLiteral("PWD"), password);
    t.qtDriver = QStringLiteral("QODBC");
    t.odbcDriver = driver;
    t.databaseName = odbc.toOdbc();
    return t;
}

DriverTarget mapJet(const ConnectionString& cs, const QString& provider)
{
    const QString file = requireFile(requireDataSource(cs, provider), provider);
    DriverTarget t;
    t.provider = provider;
    // A file with SQLite's header is opened through QSQLITE even under a Jet provider.
    if (hasSqliteHeader(file)) {
        t.qtDriver = QStringLiteral("QSQLITE");
        t.databaseName = file;
        return t;
    }
    // Any Driver key in the string is not consulted; the driver always comes from the installed
    // list.
    const QString driver = AccessOdbcDriver(InstalledOdbcDrivers());
    ConnectionString odbc;
    odbc.set(QStringLiteral("Driver"), driver);
    odbc.set(QStringLiteral("DBQ"), file);
    t.qtDriver = QStringLiteral("QODBC");
    t.odbcDriver = driver;
    t.databaseName = odbc.toOdbc();
    return t;
}

}  // namespace

void WarnOfReadablePassword(const QString& routine, const QString& file, const QString& connectionString)
{
    const ConnectionString cs(connectionString);
    // With neither key in the text, nothing is checked or logged.
    if (!cs.has(QStringLiteral("Password")) && !cs.has(QStringLiteral("Pwd"))) return;
    if (!ReadableByOthers(file)) return;
    // The problem is logged, not thrown, so the connection goes ahead; passwords are masked before
    // the text enters the log.
    LogRunError(routine, RunError(kErrReadablePassword,
                                  QStringLiteral("A password lies in a file other users can read: ") + file
                                      + QStringLiteral(" (") + MaskPasswords(connectionString)
                                      + QStringLiteral("). Make the file readable by its owner alone.")));
}

DriverTarget MapConnectionString(const QString& connectionString)
{
    // A string of only spaces counts as none.
    if (connectionString.trimmed().isEmpty()) fail(kErrUnspecified, QStringLiteral("No connection string was given"));
    const ConnectionString cs(connectionString);
    const QString provider = cs.provider();
    // For an unknown provider the message lists the known provider names.
    const ProviderInfo* row = FindProvider(provider);
    if (!row)
        fail(kErrProviderNotFound,
             QStringLiteral("Provider cannot be found: \"%1\" (known providers, each with any version suffix: %2)")
                 .arg(provider, KnownProviderNames().join(QStringLiteral(", "))));
    switch (row->database) {
    // SQLite providers need an existing file; unlike Jet, the header is not checked.
    case StoreDatabase::SQLite: {
        DriverTarget t;
        t.provider = provider;
        t.qtDriver = QStringLiteral("QSQLITE");
        t.databaseName = requireFile(requireDataSource(cs, provider), provider);
        return t;
    }
    case StoreDatabase::Odbc: return mapOdbc(cs, provider);
    case StoreDatabase::SqlServer: return mapSqlServer(cs, provider);
    case StoreDatabase::Oracle: return mapOracle(cs, provider);
    case StoreDatabase::Jet: return mapJet(cs, provider);
    }
    // Reached only when row->database holds a value outside the cases above.
    fail(kErrProviderNotFound, QStringLiteral("Provider cannot be found: \"%1\"").arg(provider));
}

}  // namespace brevix
