// The drivers of Windows' own ODBC: Microsoft's SQL Server drivers (the newest one installed,
// down to "SQL Server", which every Windows has), the Access driver, and Oracle's driver where
// Oracle's client put it.
#include "db/providerDrivers.h"

namespace brevix {

namespace {

bool has(const QStringList& installed, const QString& name) { return installed.contains(name, Qt::CaseInsensitive); }

// The version of "ODBC Driver 18 for SQL Server" (18), or of "SQL Server Native Client 11.0" (11);
// 0 for any other name.
double sqlServerDriverVersion(const QString& name)
{
    static const QString odbcDriver = QStringLiteral("ODBC Driver ");
    static const QString forSqlServer = QStringLiteral(" for SQL Server");
    static const QString nativeClient = QStringLiteral("SQL Server Native Client ");
    bool ok = false;
    if (name.startsWith(odbcDriver, Qt::CaseInsensitive) && name.endsWith(forSqlServer, Qt::CaseInsensitive)) {
        const double v = name.mid(odbcDriver.size(), name.size() - odbcDriver.size() - forSqlServer.size()).toDouble(&ok);
        return ok ? v : 0;
    }
    if (name.startsWith(nativeClient, Qt::CaseInsensitive)) {
        // Native Client 11.0 came before ODBC Driver 11: it ranks below all of them.
        const double v = name.mid(nativeClient.size()).toDouble(&ok);
        return ok ? v / 100 : 0;
    }
    return 0;
}

}  // namespace

QString SqlServerOdbcDriver(const QStringList& installed)
{
    QString best;
    double bestVersion = 0;
    for (const QString& name : installed) {
        const double v = sqlServerDriverVersion(name);
        if (v > bestVersion) {
            best = name;
            bestVersion = v;
        }
    }
    return best.isEmpty() ? QStringLiteral("SQL Server") : best;
}

QString AccessOdbcDriver(const QStringList& installed)
{
    // The driver of Office and of the Access Database Engine reads .mdb and .accdb, in 64-bit
    // programs too; the older Jet driver (.mdb only) exists for 32-bit programs alone.
    const QString ace = QStringLiteral("Microsoft Access Driver (*.mdb, *.accdb)");
    const QString jet = QStringLiteral("Microsoft Access Driver (*.mdb)");
    if (!has(installed, ace) && has(installed, jet)) return jet;
    return ace;
}

QString OracleOdbcDriver(const QStringList& installed)
{
    // Oracle's client installs its driver as "Oracle in <home name>" (OraClient19Home1, ...).
    for (const QString& name : installed)
        if (name.startsWith(QLatin1String("Oracle in "), Qt::CaseInsensitive)) return name;
    return {};
}

}  // namespace brevix
