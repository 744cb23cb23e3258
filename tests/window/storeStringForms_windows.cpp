// None under Wine: the program's environment (PGHOST, PGPORT put with qputenv) is Windows' own,
// while psqlODBC's client library, which Wine's odbc32 hands the calls to, is the host's and reads
// the host's environment of the process; the string would reach the default socket instead. On
// Windows psqlODBC would see the variables; that cannot be tried here.
#include "storeStringForms.h"

namespace brevix::test::mainwindow {

std::vector<StringForm> FormsWithTheServerFromTheEnvironment() { return {}; }

}  // namespace brevix::test::mainwindow
