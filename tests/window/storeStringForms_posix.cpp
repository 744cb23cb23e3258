// A string with neither provider nor server: psqlODBC's client library takes the host and port
// from PGHOST and PGPORT, which the test puts into the process's environment.
#include "storeStringForms.h"

namespace brevix::test::mainwindow {

std::vector<StringForm> FormsWithTheServerFromTheEnvironment()
{
    return {
        // No Provider part either: ODBC is the provider of a string that names none.
        {"DriverAndDatabase",
         [](const Server& s, const TempProgramFolder&) {
             return QStringLiteral("Driver={%1};Database=%2;Uid=%3").arg(s.driver, s.database, s.user) + PasswordPart(s);
         },
         [](const Server&) { return QString(); },
         true},
    };
}

}  // namespace brevix::test::mainwindow
