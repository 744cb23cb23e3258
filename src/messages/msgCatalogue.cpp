#include "messages/msgCatalogue.h"

#include "platform/errorLog.h"
#include "platform/profile.h"
#include "platform/programFolders.h"
#include "platform/programInfo.h"
#include "platform/prompts.h"

#include <QDir>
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
    const QString name = ReadIni(gIniFile, QStringLiteral("PARAM"), QStringLiteral("KVMSG"));
    const ProgramFolders folders = CurrentProgramFolders();
    if (name.isEmpty()) return folders.catalogue;
    // A portable run takes the setting as a name inside its folder, even when it looks like a full
    // path; an installed one takes a full path as it is.
    if (folders.installed && QDir::isAbsolutePath(name)) return QDir::toNativeSeparators(name);
    return JoinPath(folders.dataFolder, name);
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
