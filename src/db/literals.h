#pragma once
// SQL literals: strings and the date literal of the connected database's type. The business-date
// display forms they build on are in platform/businessDates.h.
#include "platform/businessDates.h"

#include <QString>
#include <QVariant>

namespace brevix {

extern QString gSqlDateDelim;   // "'", "#" or "TO_DATE"
extern QString gOpDate;         // the store's business date "YYYY/MM/DD" (set at start)

// A value as QuotStr takes it: as text (Null and values that are no text give the empty text),
// with leading and trailing blanks removed (the space character only).
QString SqlText(const QVariant& value);

QString QuotStr(const QVariant& value);
QVariant QuotStrVar(const QVariant& value);
QString QuotDate(const QVariant& value);

}  // namespace brevix
