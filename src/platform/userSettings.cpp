/*
 * Reads and writes text values under "section/key" in a QSettings store opened anew for each call.
 * That store is the test folder's INI file when one is set, and the user's own store otherwise.
 * SaveSetting syncs at once and throws RunError on a failed write.
 */
#include "platform/userSettings.h"

#include "platform/programInfo.h"
#include "platform/runError.h"

#include <QSettings>
#include <memory>
#include <utility>

namespace brevix {

namespace {

// Empty means the user's own store; only SetUserSettingsFolderForTests sets it.
QString gTestFolder;

std::unique_ptr<QSettings> openStore(const QString& appName)
{
    if (!gTestFolder.isEmpty())
        return std::make_unique<QSettings>(JoinPath(gTestFolder, appName + QStringLiteral(".ini")), QSettings::IniFormat);
    return OpenUserSettingsStore(appName);
}

QString keyPath(const QString& section, const QString& key) { return section + QLatin1Char('/') + key; }

}  // namespace

QString GetSetting(const QString& appName, const QString& section, const QString& key, const QString& defaultValue)
{
    const auto store = openStore(appName);
    const QVariant value = store->value(keyPath(section, key));
    // An absent key gives an invalid QVariant, hence defaultValue; a stored empty text stays
    // empty.
    return value.isValid() ? value.toString() : defaultValue;
}

void SaveSetting(const QString& appName, const QString& section, const QString& key, const QString& value)
{
    const auto store = openStore(appName);
    store->setValue(keyPath(section, key), value);
    store->sync();
    if (store->status() != QSettings::NoError)
        throw RunError(kErrPathFileAccess, QStringLiteral("Path/File access error: ") + store->fileName());
}

QString SetUserSettingsFolderForTests(const QString& folder) { return std::exchange(gTestFolder, folder); }

}  // namespace brevix
