// A Big5 store is read through psqlODBC's ANSI driver only. The tests reach the server through
// Wine's odbc32, which hands the calls to the host's unixODBC and psqlODBC; there the Unicode
// driver turns the bytes of a SQL_ASCII database into wide characters with the host's C library
// and refuses Big5 bytes ("Could not convert the current data ... to wide chars") before the
// program sees them. On Windows that conversion is the driver's own, which this machine cannot run.
#include <QStringList>

namespace brevix {

QStringList Big5StoreDrivers() { return {QStringLiteral("PostgreSQL ANSI")}; }

}  // namespace brevix
