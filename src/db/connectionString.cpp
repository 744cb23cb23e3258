#include "db/connectionString.h"

#include "db/dataAccess.h"
#include "db/providers.h"
#include "platform/codePage.h"
#include "platform/errorLog.h"
#include "platform/programFolders.h"
#include "platform/programInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QStringDecoder>

#include <algorithm>

#ifdef BREVIX_HAVE_ODBC
#include <sql.h>
#include <sqlext.h>
#endif

namespace brevix {

namespace {

// Reads a value enclosed by open/close from text at i (standing on open); doubled close
// characters stand for one. Leaves i after the closing character.
QString readEnclosed(const QString& text, qsizetype& i, QChar close)
{
    QString value;
    const qsizetype n = text.size();
    ++i;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == close) {
            if (i + 1 < n && text.at(i + 1) == close) {
                value += close;
                i += 2;
                continue;
            }
            ++i;
            break;
        }
        value += c;
        ++i;
    }
    return value;
}

QString odbcValue(const QString& value)
{
    // A bare value that opens with a quote would be read back as a quoted one.
    const bool needsBraces = value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('{'))
        || value.contains(QLatin1Char('}'))
        || (!value.isEmpty()
            && (value.front().isSpace() || value.back().isSpace() || value.front() == QLatin1Char('"')
                || value.front() == QLatin1Char('\'')));
    if (!needsBraces) return value;
    QString escaped = value;
    escaped.replace(QLatin1Char('}'), QStringLiteral("}}"));
    return QLatin1Char('{') + escaped + QLatin1Char('}');
}

QString resolveFile(const QString& name)
{
    if (QDir::isAbsolutePath(name)) return QDir::cleanPath(name);
    return QDir::cleanPath(JoinPath(DataFolder(), name));
}

[[noreturn]] void fail(long number, const QString& text) { throw RunError(number, text); }

QString requireDataSource(const ConnectionString& cs, const QString& provider)
{
    const QString ds = cs.value(QStringLiteral("Data Source"));
    if (ds.isEmpty())
        fail(kErrUnspecified, QStringLiteral("Provider %1: the connection string names no Data Source").arg(provider));
    return ds;
}

QString requireFile(const QString& dataSource, const QString& provider)
{
    const QString file = resolveFile(dataSource);
    if (!QFileInfo(file).isFile())
        fail(kErrUnspecified, QStringLiteral("Provider %1: the database file \"%2\" does not exist").arg(provider, file));
    return file;
}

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
    ConnectionString rest = odbc;
    rest.remove(QStringLiteral("DSN"));
    const QString restText = rest.toOdbc();
    return odbcValue(odbc.value(QStringLiteral("DSN"))) + (restText.isEmpty() ? QString() : QLatin1Char(';') + restText);
}

// The keys of the [ODBC] section of a file DSN, in the order written. The file is text in the
// system's code page, as Windows writes it, or Unicode with a byte-order mark.
ConnectionString readFileDsn(const QString& file, const QString& provider)
{
    QFile f(file);
    if (!QFileInfo(file).isFile() || !f.open(QIODevice::ReadOnly))
        fail(kErrUnspecified, QStringLiteral("Provider %1: the file DSN \"%2\" cannot be read").arg(provider, file));
    const QByteArray bytes = f.read(64 * 1024);   // a file DSN is a few lines; never more than this
    QString text;
    if (const auto encoding = QStringConverter::encodingForData(bytes)) text = QStringDecoder(*encoding).decode(bytes);
    else text = FromCodePage(bytes);
    ConnectionString keys;
    bool inOdbc = false;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inOdbc = line.compare(QLatin1String("[ODBC]"), Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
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
    WarnOfReadablePassword(QStringLiteral("FILEDSN"), file, merged.toOdbc());
    for (const auto& p : odbc.pairs())
        if (p.key.compare(QLatin1String("FILEDSN"), Qt::CaseInsensitive) != 0) merged.set(p.key, p.value);
    return merged;
}

bool isTrue(const QString& v)
{
    const QString u = v.trimmed().toUpper();
    return u == QLatin1String("SSPI") || u == QLatin1String("TRUE") || u == QLatin1String("YES");
}

DriverTarget mapOdbc(const ConnectionString& cs, const QString& provider)
{
    ConnectionString odbc;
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
    if (odbc.has(QStringLiteral("FILEDSN"))) odbc = withFileDsn(odbc, provider);
    DriverTarget t;
    t.provider = provider;
    t.qtDriver = QStringLiteral("QODBC");
    t.odbcDriver = odbc.value(QStringLiteral("Driver"));
    t.databaseName = qodbcDatabaseName(odbc);
    return t;
}

DriverTarget mapSqlServer(const ConnectionString& cs, const QString& provider)
{
    ConnectionString odbc;
    QString driver = cs.value(QStringLiteral("Driver"));
    if (driver.isEmpty()) driver = kDefaultSqlServerOdbcDriver;
    odbc.set(QStringLiteral("Driver"), driver);
    QString v;
    if (cs.find({QStringLiteral("Data Source"), QStringLiteral("Server"), QStringLiteral("Address"),
                 QStringLiteral("Addr"), QStringLiteral("Network Address")}, &v)) {
        // "host,port" is the server's own notation for a port; the drivers want it apart.
        const qsizetype comma = v.lastIndexOf(QLatin1Char(','));
        if (comma > 0 && !cs.has(QStringLiteral("Port"))) {
            odbc.set(QStringLiteral("Server"), v.left(comma).trimmed());
            odbc.set(QStringLiteral("Port"), v.mid(comma + 1).trimmed());
        } else {
            odbc.set(QStringLiteral("Server"), v);
        }
    }
    if (cs.has(QStringLiteral("Port"))) odbc.set(QStringLiteral("Port"), cs.value(QStringLiteral("Port")));
    if (cs.find({QStringLiteral("Initial Catalog"), QStringLiteral("Database")}, &v)) odbc.set(QStringLiteral("Database"), v);
    if (cs.find({QStringLiteral("User ID"), QStringLiteral("UID"), QStringLiteral("User")}, &v)) odbc.set(QStringLiteral("UID"), v);
    if (cs.find({QStringLiteral("Password"), QStringLiteral("PWD")}, &v)) odbc.set(QStringLiteral("PWD"), v);
    if (isTrue(cs.value(QStringLiteral("Integrated Security"))) || isTrue(cs.value(QStringLiteral("Trusted_Connection"))))
        odbc.set(QStringLiteral("Trusted_Connection"), QStringLiteral("Yes"));
    DriverTarget t;
    t.provider = provider;
    t.qtDriver = QStringLiteral("QODBC");
    t.odbcDriver = driver;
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
    if (QSqlDatabase::isDriverAvailable(QStringLiteral("QOCI"))) {
        t.qtDriver = QStringLiteral("QOCI");
        t.databaseName = service;
        t.userName = user;
        t.password = password;
        return t;
    }
    const QString driver = cs.value(QStringLiteral("Driver"));
    if (driver.isEmpty())
        fail(kErrProviderNotFound,
             QStringLiteral("Provider %1: the Qt SQL driver QOCI is not installed and the connection string "
                            "names no ODBC driver (Driver=...) to reach Oracle through").arg(provider));
    ConnectionString odbc;
    odbc.set(QStringLiteral("Driver"), driver);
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
    if (hasSqliteHeader(file)) {
        t.qtDriver = QStringLiteral("QSQLITE");
        t.databaseName = file;
        return t;
    }
    ConnectionString odbc;
    odbc.set(QStringLiteral("Driver"), QStringLiteral("MDBTools"));
    odbc.set(QStringLiteral("DBQ"), file);
    t.qtDriver = QStringLiteral("QODBC");
    t.odbcDriver = QStringLiteral("MDBTools");
    t.databaseName = odbc.toOdbc();
    return t;
}

}  // namespace

ConnectionString::ConnectionString(const QString& text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype start = i;
        while (i < n && text.at(i) != QLatin1Char('=') && text.at(i) != QLatin1Char(';')) ++i;
        if (i >= n || text.at(i) == QLatin1Char(';')) {   // a segment without "="
            ++i;
            continue;
        }
        const QString key = text.mid(start, i - start).trimmed();
        ++i;
        while (i < n && text.at(i) != QLatin1Char(';') && text.at(i).isSpace()) ++i;
        QString value;
        const QChar first = i < n ? text.at(i) : QChar();
        if (first == QLatin1Char('"') || first == QLatin1Char('\'') || first == QLatin1Char('{')) {
            value = readEnclosed(text, i, first == QLatin1Char('{') ? QLatin1Char('}') : first);
            while (i < n && text.at(i) != QLatin1Char(';')) ++i;   // anything after the closing mark
        } else {
            const qsizetype vs = i;
            while (i < n && text.at(i) != QLatin1Char(';')) ++i;
            value = text.mid(vs, i - vs).trimmed();
        }
        ++i;
        if (!key.isEmpty()) set(key, value);
    }
}

bool ConnectionString::has(const QString& key) const
{
    for (const auto& p : pairs_)
        if (p.key.compare(key, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QString ConnectionString::value(const QString& key) const
{
    for (const auto& p : pairs_)
        if (p.key.compare(key, Qt::CaseInsensitive) == 0) return p.value;
    return {};
}

bool ConnectionString::find(const QStringList& keys, QString* value) const
{
    for (const auto& k : keys) {
        if (has(k)) {
            if (value) *value = this->value(k);
            return true;
        }
    }
    return false;
}

void ConnectionString::set(const QString& key, const QString& value)
{
    for (auto& p : pairs_) {
        if (p.key.compare(key, Qt::CaseInsensitive) == 0) {
            p.key = key;
            p.value = value;
            return;
        }
    }
    pairs_.push_back({key, value});
}

void ConnectionString::remove(const QString& key)
{
    pairs_.removeIf([&](const Pair& p) { return p.key.compare(key, Qt::CaseInsensitive) == 0; });
}

QString ConnectionString::toOdbc() const
{
    QStringList parts;
    for (const auto& p : pairs_) parts << p.key + QLatin1Char('=') + odbcValue(p.value);
    return parts.join(QLatin1Char(';'));
}

QString ConnectionString::provider() const
{
    return has(QStringLiteral("Provider")) ? value(QStringLiteral("Provider")) : QStringLiteral("MSDASQL");
}

QString ConnectionString::property(const QString& name) const
{
    // The data source is the server for the server providers and psqlODBC ("Servername"), the
    // data source name for ODBC, and the file for a file DSN or an Access driver ("DBQ").
    QStringList keys{name};
    if (name.compare(QLatin1String("Data Source"), Qt::CaseInsensitive) == 0)
        keys << QStringLiteral("Server") << QStringLiteral("Servername") << QStringLiteral("Address")
             << QStringLiteral("Addr") << QStringLiteral("Network Address") << QStringLiteral("DSN")
             << QStringLiteral("FILEDSN") << QStringLiteral("DBQ");
    else if (name.compare(QLatin1String("Initial Catalog"), Qt::CaseInsensitive) == 0)
        keys << QStringLiteral("Database");
    QString found;
    find(keys, &found);
    return found;
}

QString MaskPasswords(const QString& text)
{
    // A quoted or braced value that is never closed runs to the end of the text, as the parser
    // reads it; blanks are Unicode blanks, as the parser skips them. Whatever follows a closing
    // mark up to the next ";" is masked too: the parser drops it, but after "***" it would be read
    // as the rest of a bare value, and it may hold the password's text.
    static const QRegularExpression re(
        QStringLiteral(R"((password|pwd)(\s*=\s*)(?:"(?:[^"]|"")*(?:"|$)|'(?:[^']|'')*(?:'|$)|\{(?:[^}]|\}\})*(?:\}|$))?[^;]*)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    QString out = text;
    out.replace(re, QStringLiteral("\\1\\2***"));
    return out;
}

void WarnOfReadablePassword(const QString& routine, const QString& file, const QString& connectionString)
{
    const ConnectionString cs(connectionString);
    if (!cs.has(QStringLiteral("Password")) && !cs.has(QStringLiteral("Pwd"))) return;
    if (!ReadableByOthers(file)) return;
    LogRunError(routine, RunError(kErrReadablePassword,
                                  QStringLiteral("A password lies in a file other users can read: ") + file
                                      + QStringLiteral(" (") + MaskPasswords(connectionString)
                                      + QStringLiteral("). Make the file readable by its owner alone.")));
}

DriverTarget MapConnectionString(const QString& connectionString)
{
    if (connectionString.trimmed().isEmpty()) fail(kErrUnspecified, QStringLiteral("No connection string was given"));
    const ConnectionString cs(connectionString);
    const QString provider = cs.provider();
    const ProviderInfo* row = FindProvider(provider);
    if (!row)
        fail(kErrProviderNotFound,
             QStringLiteral("Provider cannot be found: \"%1\" (known providers, each with any version suffix: %2)")
                 .arg(provider, KnownProviderNames().join(QStringLiteral(", "))));
    switch (row->database) {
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
    fail(kErrProviderNotFound, QStringLiteral("Provider cannot be found: \"%1\"").arg(provider));
}

#ifdef BREVIX_HAVE_ODBC
namespace {

// One ODBC environment for the look-ups of the driver manager.
class OdbcEnvironment {
public:
    OdbcEnvironment()
    {
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_))) env_ = SQL_NULL_HENV;
        else SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    }
    ~OdbcEnvironment()
    {
        if (env_ != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, env_);
    }
    OdbcEnvironment(const OdbcEnvironment&) = delete;
    OdbcEnvironment& operator=(const OdbcEnvironment&) = delete;

    // Calls found(name, attributes) for each installed driver, its attributes as "key=value"
    // texts, until found returns false.
    template <class Found>
    void forEachDriver(Found found) const
    {
        if (env_ == SQL_NULL_HENV) return;
        SQLCHAR description[512];
        SQLCHAR attributes[4096];
        SQLSMALLINT descriptionLength = 0, attributesLength = 0;
        SQLUSMALLINT direction = SQL_FETCH_FIRST;
        while (SQL_SUCCEEDED(SQLDrivers(env_, direction, description, sizeof description, &descriptionLength,
                                        attributes, sizeof attributes, &attributesLength))) {
            direction = SQL_FETCH_NEXT;
            // "key=value\0key=value\0\0"
            QStringList pairs;
            const char* p = reinterpret_cast<const char*>(attributes);
            const char* end = p + std::min<int>(attributesLength, sizeof attributes);
            while (p < end && *p) {
                pairs << QString::fromLocal8Bit(p);
                p += qstrlen(p) + 1;
            }
            if (!found(QString::fromLocal8Bit(reinterpret_cast<const char*>(description)), pairs)) return;
        }
    }

    QString dataSourceDriver(const QString& dsn) const
    {
        if (env_ == SQL_NULL_HENV) return {};
        SQLCHAR name[SQL_MAX_DSN_LENGTH + 1];
        SQLCHAR description[512];
        SQLSMALLINT nameLength = 0, descriptionLength = 0;
        SQLUSMALLINT direction = SQL_FETCH_FIRST;
        while (SQL_SUCCEEDED(SQLDataSources(env_, direction, name, sizeof name, &nameLength, description,
                                            sizeof description, &descriptionLength))) {
            direction = SQL_FETCH_NEXT;
            if (QString::fromLocal8Bit(reinterpret_cast<const char*>(name)).compare(dsn.trimmed(), Qt::CaseInsensitive) == 0)
                return QString::fromLocal8Bit(reinterpret_cast<const char*>(description));
        }
        return {};
    }

private:
    SQLHENV env_ = SQL_NULL_HENV;
};

}  // namespace
#endif

QStringList InstalledOdbcDrivers()
{
    QStringList names;
#ifdef BREVIX_HAVE_ODBC
    OdbcEnvironment().forEachDriver([&](const QString& name, const QStringList&) {
        names << name;
        return true;
    });
#endif
    return names;
}

QString OdbcDriverLibrary(const QString& name)
{
    QString library;
#ifdef BREVIX_HAVE_ODBC
    OdbcEnvironment().forEachDriver([&](const QString& driver, const QStringList& attributes) {
        if (driver.compare(name.trimmed(), Qt::CaseInsensitive) != 0) return true;
        for (const QString& pair : attributes) {
            if (pair.startsWith(QLatin1String("Driver="), Qt::CaseInsensitive)) {
                library = pair.mid(7);
                break;
            }
        }
        return false;
    });
#else
    Q_UNUSED(name);
#endif
    return library;
}

QString OdbcDataSourceDriver(const QString& dsn)
{
#ifdef BREVIX_HAVE_ODBC
    return OdbcEnvironment().dataSourceDriver(dsn);
#else
    Q_UNUSED(dsn);
    return {};
#endif
}

bool OdbcDriverInstalled(const QString& name)
{
#ifdef BREVIX_HAVE_ODBC
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) return QFileInfo::exists(name);
    return InstalledOdbcDrivers().contains(name.trimmed(), Qt::CaseInsensitive);
#else
    Q_UNUSED(name);
    return true;   // nothing to ask: the driver manager reports it when the connection opens
#endif
}

}  // namespace brevix
