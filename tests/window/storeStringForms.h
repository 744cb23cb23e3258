#pragma once
// The forms of ODBC string the store on the PostgreSQL test server is reached through
// (storeStringsTest.cpp); the ones that give the server through the client library's environment
// come from storeStringForms_posix.cpp.
#include "support/programFolder.h"

#include <QString>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace brevix::test::mainwindow {

// What the string of a form is built from: the test server as its admin string reaches it, and
// the test's own database.
struct Server {
    QString driver, host, port, user, password, database;
};

struct StringForm {
    std::string name;
    // The GCNT setting; may write files into the program folder.
    std::function<QString(const Server&, const TempProgramFolder&)> setting;
    // The tool tip of the user label: what the string holds as the data source.
    std::function<QString(const Server&)> dataSource;
    bool serverFromEnvironment = false;   // host and port reach the client library from PGHOST and PGPORT
};

inline void PrintTo(const StringForm& form, std::ostream* os) { *os << form.name; }

inline QString PasswordPart(const Server& s) { return s.password.isEmpty() ? QString() : QStringLiteral(";Pwd=") + s.password; }


std::vector<StringForm> FormsWithTheServerFromTheEnvironment();

}  // namespace brevix::test::mainwindow
