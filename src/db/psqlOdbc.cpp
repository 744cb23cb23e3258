#include "db/psqlOdbc.h"

#include "db/connectionString.h"
#include "db/odbcDrivers.h"

#include <algorithm>

namespace brevix {

namespace {

const QString kProtocol = QStringLiteral("Protocol");
const QString kNoDriverRollback = QStringLiteral("7.4-0");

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
    return isPsqlOdbcLibrary(OdbcDriverLibrary(name));
}

PostgresTexts ChoosePostgresTexts(bool wideDriver, const QString& codePage, const std::function<QString()>& serverEncoding)
{
    if (!codePage.isEmpty() && serverEncoding().compare(QLatin1String("SQL_ASCII"), Qt::CaseInsensitive) == 0)
        return {QStringLiteral("SQL_ASCII"), codePage};
    // The database names its encoding: the server converts, the code page named is not needed.
    if (wideDriver) return {};
    // An ANSI driver's client encoding follows the locale; UTF-8 carries every character.
    return {QStringLiteral("UTF8"), QStringLiteral("UTF-8")};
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
    if (driver.isEmpty() && !dsn.isEmpty()) driver = OdbcDataSourceDriver(dsn);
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
