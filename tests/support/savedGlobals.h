#pragma once
// The settings, database and journal globals that fixtures set, as they were when the fixture began; put
// back when it ends.
#include <QString>

namespace brevix::test {

class SavedGlobals {
public:
    SavedGlobals();
    ~SavedGlobals();
    SavedGlobals(const SavedGlobals&) = delete;
    SavedGlobals& operator=(const SavedGlobals&) = delete;

private:
    QString iniFile_, errFile_, logFile_;
    QString userId_, wsId_, opDate_;
    QString calendar_, dateSep_, dateDelim_;
    QString sqlNow_, sqlWild_, dbName_, connStr_, password_, savepoint_, rollbackToSavepoint_;
    QString jnlFile_;
};

}  // namespace brevix::test
