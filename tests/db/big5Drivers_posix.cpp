// A Big5 store is read through both of psqlODBC's drivers.
#include <QStringList>

namespace brevix {

QStringList Big5StoreDrivers() { return {QStringLiteral("PostgreSQL Unicode"), QStringLiteral("PostgreSQL ANSI")}; }

}  // namespace brevix
