/*
 * Opens appName's per-user settings as a native-format QSettings in user scope.
 */
#include "platform/userSettings.h"

namespace brevix {

// ~/.config/<appName>.conf
std::unique_ptr<QSettings> OpenUserSettingsStore(const QString& appName)
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, appName);
}

}  // namespace brevix
