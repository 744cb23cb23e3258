#pragma once
// Who is using which workstation: the logon name of the current user and the computer's name.
#include <QString>

namespace brevix {

// The account name of the user running the program.
QString GetLogonUserName();
// The computer's host name.
QString GetWorkstationName();

// Stand-ins for tests: the given names are returned until cleared.
void SetLogonUserNameForTests(const QString& name);
void SetWorkstationNameForTests(const QString& name);
void ClearNamesForTests();

}  // namespace brevix
