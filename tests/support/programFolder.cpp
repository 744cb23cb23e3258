/*
 * Gives a test its own temporary folder and points the program's folder and file name at it while
 * the object lives. The destructor clears both rather than restoring earlier values. writeIni
 * writes "[PARAM]" and then one key=value line per map entry, in the map's key order, with CRLF
 * line ends.
 */
#include "support/programFolder.h"

#include "platform/programInfo.h"

#include <QFile>
#include <gtest/gtest.h>

namespace brevix::test {

TempProgramFolder::TempProgramFolder()
{
    EXPECT_TRUE(dir_.isValid());
    SetProgramLocationForTests(dir_.path(), QStringLiteral("brevix"));
}

TempProgramFolder::~TempProgramFolder() { SetProgramLocationForTests(QString(), QString()); }

QString TempProgramFolder::file(const QString& name) const { return JoinPath(dir_.path(), name); }

void TempProgramFolder::writeIni(const QMap<QString, QString>& param) const
{
    QByteArray text = "[PARAM]\r\n";
    for (auto it = param.begin(); it != param.end(); ++it)
        text += it.key().toUtf8() + '=' + it.value().toUtf8() + "\r\n";
    writeFile(QStringLiteral("brevix.ini"), text);
}

void TempProgramFolder::writeFile(const QString& name, const QByteArray& bytes) const
{
    QFile f(file(name));
    // A failed open records a fatal failure and returns from this function only, so nothing is
    // written.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray TempProgramFolder::readFile(const QString& name) const
{
    QFile f(file(name));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

}  // namespace brevix::test
