#pragma once
// The per-user settings store: text values addressed by application, section and key, kept by
// QSettings in the platform's native place (a file under ~/.config on Linux; on Windows the
// registry key HKEY_CURRENT_USER\Software\VB and VBA Program Settings\<app>\<section>, where
// the per-user program settings of the workstation's POS programs live). Store programs of the
// same installation share an application's values.
#include <QSettings>
#include <QString>
#include <memory>

namespace brevix {

// The value, or defaultValue when the key is absent. Never fails.
QString GetSetting(const QString& appName, const QString& section, const QString& key,
                   const QString& defaultValue = QString());
// Writes the value at once; throws RunError when the store can't be written.
void SaveSetting(const QString& appName, const QString& section, const QString& key, const QString& value);

// The user's own store of appName's values (userSettings_posix.cpp, userSettings_windows.cpp).
std::unique_ptr<QSettings> OpenUserSettingsStore(const QString& appName);

// Tests: keep every application's values in an INI file in this folder ("<appName>.ini"); the
// empty text returns to the user's own store. Returns the folder it replaces.
QString SetUserSettingsFolderForTests(const QString& folder);

}  // namespace brevix
