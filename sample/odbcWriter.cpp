// Rows into a PostgreSQL database through Qt's ODBC driver: the sample tables are dropped and
// created again, rows go in as multi-row INSERTs with bound values, all in one transaction.
#include "storeWriter.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariantList>
#include <stdexcept>

namespace brevix::sample {

namespace {

// Caps the bound values per INSERT: a 9-column table sends up to 1000 / 9 = 111 rows per
// statement.
constexpr int kMaxParameters = 1000;

// Date text must be in the yyyy-MM-dd HH:mm:ss form the generator writes. Null becomes a null
// QVariant typed as a string, so the driver still has a type to bind.
QVariant toVariant(const Field& f)
{
    switch (f.kind) {
    case Field::Int: return QVariant::fromValue(f.i);
    case Field::Text: return QString::fromUtf8(f.s.data(), static_cast<qsizetype>(f.s.size()));
    case Field::Date:
        return QDateTime::fromString(QString::fromLatin1(f.s.data(), static_cast<qsizetype>(f.s.size())),
                                     QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case Field::Null: break;
    }
    return QVariant(QMetaType::fromType<QString>());
}

class OdbcWriter final : public StoreWriter {
public:
    explicit OdbcWriter(const QString& connectionString)
    {
        // Each writer gets its own connection name, so two writers open at once never share or
        // replace a Qt connection.
        static QAtomicInt counter;
        name_ = QStringLiteral("brevix-sample-%1").arg(counter.fetchAndAddRelaxed(1));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name_);
        db.setDatabaseName(connectionString);
        if (!db.open()) throw std::runtime_error("ODBC open: " + db.lastError().text().toStdString());
    }
    // The inner block lets the QSqlDatabase copy go before removeDatabase, which Qt wants with no
    // copies in use. A transaction begun but never committed is rolled back.
    ~OdbcWriter() override
    {
        {
            QSqlDatabase db = QSqlDatabase::database(name_, false);
            if (inTransaction_) db.rollback();
            db.close();
        }
        QSqlDatabase::removeDatabase(name_);
    }

    // Tables are dropped and created outside the transaction; only the rows and the index
    // statements run inside it.
    void begin(const QStringList& tableStatements) override
    {
        for (const QString& table : tableNames()) exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(table));
        for (const QString& sql : tableStatements) exec(sql);
        if (!db().transaction()) throw std::runtime_error("ODBC begin: " + db().lastError().text().toStdString());
        inTransaction_ = true;
    }

    int prepare(const InsertSpec& spec) override
    {
        Table t;
        t.head = QStringLiteral("INSERT INTO %1 (").arg(QLatin1String(spec.table));
        for (size_t i = 0; i < spec.columns.size(); ++i)
            t.head += (i ? QStringLiteral(", ") : QString()) + QLatin1String(spec.columns[i]);
        t.head += QStringLiteral(") VALUES ");
        t.width = static_cast<int>(spec.columns.size());
        // Rows per statement, at least one: width 11 gives 90, and a width over 1000 still sends
        // one row at a time.
        t.batch = std::max(1, kMaxParameters / t.width);
        tables_.push_back(std::move(t));
        return static_cast<int>(tables_.size()) - 1;
    }

    // Values collect in column order and go out once a full batch is pending; the fields array
    // must hold at least width entries.
    void insert(int handle, const Field* fields) override
    {
        Table& t = tables_[handle];
        for (int i = 0; i < t.width; ++i) t.pending << toVariant(fields[i]);
        if (t.pending.size() >= t.batch * t.width) flush(t);
    }

    // Flushes the partial batches of every table before running the index statements, all before
    // the commit.
    void finish(const QStringList& indexStatements) override
    {
        for (Table& t : tables_) flush(t);
        for (const QString& sql : indexStatements) exec(sql);
        if (!db().commit()) throw std::runtime_error("ODBC commit: " + db().lastError().text().toStdString());
        inTransaction_ = false;
    }

private:
    struct Table {
        QString head;
        int width = 0;
        int batch = 1;
        QVariantList pending;
    };

    QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }

    void exec(const QString& sql)
    {
        QSqlQuery q(db());
        if (!q.exec(sql)) throw std::runtime_error(sql.toStdString() + ": " + q.lastError().text().toStdString());
    }

    // Builds one "(?, ?, …)" group per pending row, and binds the values by position in the order
    // insert queued them.
    void flush(Table& t)
    {
        const int rows = static_cast<int>(t.pending.size()) / t.width;
        if (rows == 0) return;
        QString row = QStringLiteral("(");
        for (int i = 0; i < t.width; ++i) row += i ? QStringLiteral(", ?") : QStringLiteral("?");
        row += QLatin1Char(')');
        QString sql = t.head;
        for (int r = 0; r < rows; ++r) sql += (r ? QStringLiteral(", ") : QString()) + row;
        QSqlQuery q(db());
        if (!q.prepare(sql)) throw std::runtime_error("prepare: " + q.lastError().text().toStdString());
        for (const QVariant& v : std::as_const(t.pending)) q.addBindValue(v);
        if (!q.exec()) throw std::runtime_error(t.head.toStdString() + ": " + q.lastError().text().toStdString());
        // Cleared only after a successful exec; on an exception the destructor rolls back the
        // whole transaction.
        t.pending.clear();
    }

    QString name_;
    bool inTransaction_ = false;
    std::vector<Table> tables_;
};

}  // namespace

std::unique_ptr<StoreWriter> odbcWriter(const QString& connectionString)
{
    return std::make_unique<OdbcWriter>(connectionString);
}

}  // namespace brevix::sample
