#pragma once
// Where the generator's rows go: an SQLite file through the SQLite C API, or a PostgreSQL database
// through Qt's ODBC driver. Rows arrive as arrays of fields in the order of an InsertSpec.
#include "sampleStore.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace brevix::sample {

struct Field {
    enum Kind : unsigned char { Null, Int, Text, Date } kind = Null;
    long long i = 0;
    std::string s;   // Text: UTF-8; Date: "YYYY-MM-DD HH:MM:SS"

    void setNull() { kind = Null; }
    void setInt(long long v) { kind = Int; i = v; }
    void setText(std::string_view v) { kind = Text; s.assign(v); }
    void setDate(std::string_view v) { kind = Date; s.assign(v); }
};

struct InsertSpec {
    const char* table;
    std::vector<const char*> columns;
};

class StoreWriter {
public:
    virtual ~StoreWriter() = default;
    // Creates the tables and starts the one transaction.
    virtual void begin(const QStringList& tableStatements) = 0;
    // A prepared insert; returns its handle.
    virtual int prepare(const InsertSpec& spec) = 0;
    virtual void insert(int handle, const Field* fields) = 0;
    // Creates the indexes and commits.
    virtual void finish(const QStringList& indexStatements) = 0;
};

std::unique_ptr<StoreWriter> sqliteWriter(const QString& path);
std::unique_ptr<StoreWriter> odbcWriter(const QString& connectionString);

}  // namespace brevix::sample
