/*
 * Asks the ODBC driver manager for installed drivers, a driver's library and a data source's
 * driver; each look-up builds a temporary OdbcEnvironment, which allocates an ODBC 3 environment
 * handle and frees it on destruction. Driver look-ups walk SQLDrivers from the first entry,
 * passing each name and its split attribute list to a callback that stops the walk by returning
 * false; data sources are walked the same way with SQLDataSources. Without ODBC in the build the
 * look-ups return empty results, and OdbcDriverInstalled returns true.
 */
#include "db/odbcDrivers.h"

#include <QFileInfo>

#include <algorithm>

#ifdef BREVIX_HAVE_ODBC
#include "db/odbcApi.h"
#endif

namespace brevix {

#ifdef BREVIX_HAVE_ODBC
namespace {

// One ODBC environment for the look-ups of the driver manager.
class OdbcEnvironment {
public:
    OdbcEnvironment()
    {
        // On a failed allocation env_ stays null, so forEachDriver calls nothing and
        // dataSourceDriver returns empty text.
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
            // The length reported can exceed the buffer when the list was cut short; the min keeps
            // the scan inside the buffer.
            const char* end = p + std::min<int>(attributesLength, sizeof attributes);
            // The list ends at an empty entry, a second NUL; each pass takes one entry and steps
            // past its terminating NUL.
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
            // Only dsn is trimmed, and the comparison ignores case: " Store " finds a source named
            // "STORE".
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
        // A non-matching driver continues the walk; the matching one ends it by returning false,
        // whether or not it has a Driver attribute.
        if (driver.compare(name.trimmed(), Qt::CaseInsensitive) != 0) return true;
        for (const QString& pair : attributes) {
            if (pair.startsWith(QLatin1String("Driver="), Qt::CaseInsensitive)) {
                // Seven is the length of "Driver=", so "Driver=/usr/lib/libdrv.so" gives
                // "/usr/lib/libdrv.so"; only the first such attribute is taken.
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
    // A name containing a slash or backslash is treated as a library path and only checked for
    // existence, never against the driver list.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) return QFileInfo::exists(name);
    // Matching ignores case and surrounding blanks of name, since InstalledOdbcDrivers gives names
    // as the manager lists them.
    return InstalledOdbcDrivers().contains(name.trimmed(), Qt::CaseInsensitive);
#else
    Q_UNUSED(name);
    return true;   // nothing to ask: the driver manager reports it when the connection opens
#endif
}

}  // namespace brevix
