#pragma once
// The message catalogue: a database file beside the program with the table Msg, opened once at
// start with a prepared look-up of one message by its identifier. The objects live for the whole
// run and are never closed by the program.
#include "db/dataAccess.h"

#include <memory>

namespace brevix {

extern std::unique_ptr<Connection> gMsgConn;   // the open connection to the catalogue
extern std::unique_ptr<Command> gMsgCmd;       // "Select * From Msg Where MsgID = ?", bound to gMsgConn
extern std::unique_ptr<Recordset> gMsgRst;     // reserved for the look-up's results

// The catalogue's full path: the folder of the settings and the setting "KVMSG" of section
// "PARAM". In a portable run the setting is always taken as a name relative to the program folder
// ("KVMSG.MDB" when empty); in an installed run a full path is taken as it is and an empty setting
// gives the catalogue installed with the program.
QString MsgDBPath();

// Opens the catalogue and prepares the look-up; true when both succeeded. A missing file shows
// "Error Open MSGDB:" and the path (information icon) and gives false; any other failure is
// reported under "InitMsgDB".
bool InitMsgDB();

}  // namespace brevix
