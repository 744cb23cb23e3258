#include "db/psqlOdbc.h"

#include "db/connectionString.h"

#include <algorithm>

#ifdef BREVIX_HAVE_ODBC
#include <sql.h>
#include <sqlext.h>
#endif

namespace brevix {

namespace {

const QString kProtocol = QStringLiteral("Protocol");
const QString kNoDriverRollback = QStringLiteral("7.4-0");

#ifdef BREVIX_HAVE_ODBC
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

    // The library of an installed driver, from its attributes ("Driver=/path/lib.so"); empty when
    // the driver manager does not list it there.
    QString driverLibrary(const QString& name) const
    {
        if (env_ == SQL_NULL_HENV) return {};
        SQLCHAR description[512];
        SQLCHAR attributes[4096];
        SQLSMALLINT descriptionLength = 0, attributesLength = 0;
        SQLUSMALLINT direction = SQL_FETCH_FIRST;
        while (SQL_SUCCEEDED(SQLDrivers(env_, direction, description, sizeof description, &descriptionLength,
                                        attributes, sizeof attributes, &attributesLength))) {
            direction = SQL_FETCH_NEXT;
            if (QString::fromLocal8Bit(reinterpret_cast<const char*>(description)).compare(name.trimmed(), Qt::CaseInsensitive) != 0)
                continue;
            // "key=value\0key=value\0\0"
            const char* p = reinterpret_cast<const char*>(attributes);
            const char* end = p + std::min<int>(attributesLength, sizeof attributes);
            while (p < end && *p) {
                const QString pair = QString::fromLocal8Bit(p);
                if (pair.startsWith(QLatin1String("Driver="), Qt::CaseInsensitive)) return pair.mid(7);
                p += qstrlen(p) + 1;
            }
            return {};
        }
        return {};
    }

    // The driver name a data source is set up with; empty when there is no such data source.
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
#endif

bool isPsqlOdbcLibrary(const QString& path)
{
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(slash + 1).startsWith(QLatin1String("psqlodbc"), Qt::CaseInsensitive);
}

}  // namespace

bool IsPsqlOdbcDriver(const QString& driver)
{
    const QString name = driver.trimmed();
    if (name.isEmpty()) return false;
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) return isPsqlOdbcLibrary(name);
    // The names psqlODBC installs itself under ("PostgreSQL Unicode", "PostgreSQL ANSI(x64)", ...).
    if (name.startsWith(QLatin1String("PostgreSQL"), Qt::CaseInsensitive)) return true;
#ifdef BREVIX_HAVE_ODBC
    return isPsqlOdbcLibrary(OdbcEnvironment().driverLibrary(name));
#else
    return false;
#endif
}

QString WithRollbackLeftToProgram(const QString& odbcConnectionString)
{
    // A data source name may come first, bare ("name;UID=..."), as QODBC is given it.
    QString bare;
    QString rest = odbcConnectionString;
    const qsizetype firstEnd = rest.indexOf(QLatin1Char(';'));
    const QString first = firstEnd < 0 ? rest : rest.left(firstEnd);
    if (!first.contains(QLatin1Char('=')) && !first.trimmed().isEmpty()) {
        bare = first.trimmed();
        rest = firstEnd < 0 ? QString() : rest.mid(firstEnd + 1);
    }
    ConnectionString cs(rest);
    QString driver = cs.value(QStringLiteral("Driver"));
    QString dsn = bare.isEmpty() ? cs.value(QStringLiteral("DSN")) : bare;
#ifdef BREVIX_HAVE_ODBC
    if (driver.isEmpty() && !dsn.isEmpty()) driver = OdbcEnvironment().dataSourceDriver(dsn);
#endif
    if (!IsPsqlOdbcDriver(driver)) return odbcConnectionString;
    const QString setting = kProtocol + QLatin1Char('=') + kNoDriverRollback;
    if (!cs.has(kProtocol)) {
        // Appended to the string as written.
        QString out = odbcConnectionString;
        if (!out.isEmpty() && !out.endsWith(QLatin1Char(';'))) out += QLatin1Char(';');
        return out + setting;
    }
    cs.remove(kProtocol);
    cs.set(kProtocol, kNoDriverRollback);
    const QString options = cs.toOdbc();
    if (bare.isEmpty()) return options;
    return bare + (options.isEmpty() ? QString() : QLatin1Char(';') + options);
}

}  // namespace brevix
