#include "messages/msgCatalogue.h"

#include "platform/errorLog.h"
#include "platform/profile.h"
#include "platform/programInfo.h"
#include "platform/prompts.h"

#include <QFileInfo>

namespace brevix {

std::unique_ptr<Connection> gMsgConn;
std::unique_ptr<Command> gMsgCmd;
std::unique_ptr<Recordset> gMsgRst;

namespace {
constexpr int kParamInput = 1;        // input parameter
constexpr int kLookupTimeout = 5;     // seconds
constexpr int kMsgIdSize = 30;
}  // namespace

QString MsgDBPath()
{
    QString name = ReadIni(gIniFile, QStringLiteral("PARAM"), QStringLiteral("KVMSG"));
    if (name.isEmpty()) name = QStringLiteral("KVMSG.MDB");
    // The setting is a name inside the program folder, even when it looks like a full path.
    return JoinPath(ProgramFolder(), name);
}

bool InitMsgDB()
{
    bool result = false;
    Reported(QStringLiteral("InitMsgDB"), [&] {
        const QString path = MsgDBPath();
        if (!QFileInfo(path).isFile()) {
            MsgBox(QStringLiteral("Error Open MSGDB:") + path, MsgIcon::Information, MsgButtons::OK);
            return;
        }
        gMsgConn = std::make_unique<Connection>();
        gMsgConn->open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;data source=") + path + QStringLiteral(";"));

        gMsgCmd = std::make_unique<Command>();
        gMsgCmd->setActiveConnection(gMsgConn.get());
        gMsgCmd->setCommandText(QStringLiteral("Select * From Msg Where MsgID = ?"));
        gMsgCmd->setCommandTimeout(kLookupTimeout);
        gMsgCmd->appendParameter(adVarChar, kParamInput, kMsgIdSize);

        gMsgRst = std::make_unique<Recordset>();
        result = true;
    });
    return result;
}

}  // namespace brevix
