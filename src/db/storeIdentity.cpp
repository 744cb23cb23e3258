#include "db/storeIdentity.h"

#include "db/connectionString.h"
#include "db/dataAccess.h"
#include "platform/fileIdentity.h"
#include "platform/runError.h"

#include <QStringList>

#include <optional>

namespace brevix {

namespace {

// The first row of sql as texts joined by "|"; none when the query fails or gives no row.
std::optional<QString> FirstRow(Connection& cnt, const QString& sql)
{
    try {
        Recordset rs = cnt.execute(sql);
        if (rs.eof()) {
            rs.close();
            return std::nullopt;
        }
        QStringList values;
        for (int i = 0; i < rs.fieldCount(); ++i) values << rs.text(i).trimmed();
        rs.close();
        return values.join(QLatin1Char('|'));
    } catch (const RunError&) {
        return std::nullopt;
    }
}

QString FileStore(const QString& product, const QString& file)
{
    const QString identity = FileIdentity(file);
    if (identity.isEmpty())
        throw RunError(kErrPathFileAccess, QStringLiteral("The store's file %1 can't be identified").arg(file));
    return product + QLatin1Char('|') + identity;
}

}  // namespace

QString StoreIdentity(Connection& cnt)
{
    if (!cnt.isOpen()) throw ConnectionClosedError();
    const Dialect dialect = cnt.dialect();
    const QString product = dialect.product();
    if (const QString openFiles = dialect.openFilesQuery(); !openFiles.isEmpty()) {
        // The file SQLite has open, whatever name the settings gave it.
        Recordset rs = cnt.execute(openFiles);
        QString file;
        for (; !rs.eof(); rs.moveNext())
            if (rs.text(1) == QLatin1String("main")) file = rs.text(2);
        rs.close();
        return FileStore(product, file);
    }
    // Each query in turn, as far as the server has it; the first that answers names the store.
    const QStringList queries = dialect.identityQueries();
    for (const QString& sql : queries)
        if (const std::optional<QString> row = FirstRow(cnt, sql); row && !row->isEmpty()) return product + QLatin1Char('|') + *row;
    if (!queries.isEmpty())
        throw RunError(kErrUnspecified, QStringLiteral("The %1 store did not say which it is").arg(product));
    // A file named by the string (an Access file) is that file; any other server is named as the
    // string names it.
    const QString source = cnt.property(QStringLiteral("Data Source"));
    if (!source.isEmpty() && !FileIdentity(source).isEmpty()) return FileStore(product, source);
    return product + QLatin1Char('|') + MaskPasswords(cnt.connectionString());
}

}  // namespace brevix
