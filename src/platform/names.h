#pragma once
// Who is using which workstation: the logon name of the current user and the computer's name.
#include <QString>
#include <optional>

namespace brevix {

// The account name of the user running the program.
QString GetLogonUserName();
// The computer's host name.
QString GetWorkstationName();

// Stand-ins for tests: the given names are returned until cleared (nothing clears one). Each
// returns the stand-in it replaces.
std::optional<QString> SetLogonUserNameForTests(std::optional<QString> name);
std::optional<QString> SetWorkstationNameForTests(std::optional<QString> name);
void ClearNamesForTests();

// The system's own answers, without stand-ins (names_posix.cpp, names_windows.cpp).
QString SystemLogonUserName();
QString SystemWorkstationName();

}  // namespace brevix
