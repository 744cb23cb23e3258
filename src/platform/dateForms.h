#pragma once
// The text forms of dates and times that more than one place writes or reads, named once, for
// QDate/QTime/QDateTime::toString and fromString.
#include <QString>

namespace brevix {

// A date and time as the SQLite store and the journal keep it, and as the data access gives one
// as text ("2024-01-02 12:34:56"); the error log stamps its lines so as well.
inline const QString kStoreDateTimeForm = QStringLiteral("yyyy-MM-dd HH:mm:ss");
// A date alone and a time of day alone, in the same forms.
inline const QString kStoreDateForm = QStringLiteral("yyyy-MM-dd");
inline const QString kStoreTimeForm = QStringLiteral("HH:mm:ss");
// The same with the milliseconds, where a value is kept exactly ("2024-01-02 12:34:56.789").
inline const QString kExactDateTimeForm = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");
inline const QString kExactTimeForm = QStringLiteral("HH:mm:ss.zzz");
// A date and time as the lists show it ("2024/01/02 12:34:56"), and the operation date.
inline const QString kShownDateTimeForm = QStringLiteral("yyyy/MM/dd HH:mm:ss");
inline const QString kShownDateForm = QStringLiteral("yyyy/MM/dd");

}  // namespace brevix
