#include "db/providers.h"

#include <QRegularExpression>

namespace brevix {

namespace {

const ProviderInfo kProviders[] = {
    // SQL Server's own providers: the old one that ships with Windows, the Native Client
    // (SQLNCLI, SQLNCLI10, SQLNCLI11) and the OLE DB Driver (MSOLEDBSQL, MSOLEDBSQL19). On Linux
    // each reaches the server through FreeTDS.
    {StoreDatabase::SqlServer,
     {QStringLiteral("SQLOLEDB"), QStringLiteral("SQLNCLI"), QStringLiteral("MSOLEDBSQL")},
     false,
     {QStringLiteral("getDate()"), QStringLiteral("%"), QStringLiteral("'"), DBNameLabel::DataSourceAndCatalog,
      Savepoints::SqlServer},
     true},
    {StoreDatabase::Oracle,
     {QStringLiteral("MSDAORA"), QStringLiteral("OraOLEDB.Oracle")},
     false,
     {QStringLiteral("SYSDATE"), QStringLiteral("%"), QStringLiteral("TO_DATE"), DBNameLabel::Unchanged, Savepoints::Standard},
     false},
    {StoreDatabase::Odbc,
     {QStringLiteral("MSDASQL")},
     false,
     {QStringLiteral("now()"), QStringLiteral("%"), QStringLiteral("'"), DBNameLabel::Unchanged, Savepoints::OfServer},
     false},
    {StoreDatabase::Jet,
     {QStringLiteral("Microsoft.Jet.OLEDB.4.0"), QStringLiteral("Microsoft.ACE.OLEDB.12.0")},
     false,
     {QStringLiteral("now()"), QStringLiteral("%"), QStringLiteral("#"), DBNameLabel::Unchanged, Savepoints::None},
     false},
    {StoreDatabase::SQLite,
     {QStringLiteral("SQLite")},
     true,
     {QStringLiteral("datetime('now','localtime')"), QStringLiteral("%"), QStringLiteral("'"), DBNameLabel::DataSource,
      Savepoints::Standard},
     false},
};

// The name without its version suffix: the digits and dots it ends in ("SQLOLEDB.1" and
// "SQLNCLI11" lose them, "Microsoft.ACE.OLEDB.16.0" becomes "Microsoft.ACE.OLEDB").
QString withoutVersion(const QString& name)
{
    static const QRegularExpression version(QStringLiteral("[0-9.]+$"));
    QString base = name.trimmed();
    base.remove(version);
    return base;
}

}  // namespace

const ProviderInfo* FindProvider(const QString& provider)
{
    const QString base = withoutVersion(provider);
    if (base.isEmpty()) return nullptr;
    for (const ProviderInfo& row : kProviders) {
        for (const QString& name : row.names) {
            if (base.compare(withoutVersion(name), Qt::CaseInsensitive) == 0) return &row;
            if (row.anyNameStartingSo && provider.trimmed().startsWith(name, Qt::CaseInsensitive)) return &row;
        }
    }
    return nullptr;
}

QStringList KnownProviderNames()
{
    QStringList names;
    for (const ProviderInfo& row : kProviders) names << row.names;
    return names;
}

}  // namespace brevix
