#include "platform/userSettings.h"

namespace brevix {

// The registry key where Windows programs keep their per-user settings by application, section
// and key, and where the store's other programs on the workstation keep theirs.
std::unique_ptr<QSettings> OpenUserSettingsStore(const QString& appName)
{
    return std::make_unique<QSettings>(
        QStringLiteral("HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\") + appName, QSettings::NativeFormat);
}

}  // namespace brevix
