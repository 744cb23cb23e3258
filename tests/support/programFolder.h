#pragma once
// A temporary program folder: the settings file "brevix.ini" (section PARAM), logs, catalogue and
// store files all lie in it. The program's folder and file name point here while it lives.
#include <QMap>
#include <QString>
#include <QTemporaryDir>

namespace brevix::test {

class TempProgramFolder {
public:
    TempProgramFolder();
    ~TempProgramFolder();

    QString path() const { return dir_.path(); }
    QString file(const QString& name) const;           // full path of a file in the folder
    QString iniPath() const { return file(QStringLiteral("brevix.ini")); }
    // Writes the settings file with these keys of section PARAM, in UTF-8 (or raw bytes below).
    void writeIni(const QMap<QString, QString>& param) const;
    void writeFile(const QString& name, const QByteArray& bytes) const;
    QByteArray readFile(const QString& name) const;

private:
    QTemporaryDir dir_;
};

}  // namespace brevix::test
