// The grid loader shared by both lists: one query, one row of the grid per row of the result.
#include "window/fmBrevix.h"

#include "controls/flexGrid.h"
#include "controls/waitCursor.h"
#include "db/connection.h"
#include "db/literals.h"
#include "db/statement.h"
#include "platform/errorLog.h"
#include "platform/dateForms.h"

#include <algorithm>
#include <vector>

namespace brevix {

namespace {

// How a field becomes cell text, decided once per field from its type and name.
enum class FieldText {
    Plain,          // the value's text; null gives empty text
    DateTime,       // date and time in the standard text form
    DisplayDate,    // the business-date display form
};

FieldText fieldTextOf(int type, const QString& name)
{
    if (type == adDate || type == adDBTimeStamp) {
        if (name == QLatin1String("FileDate") || name == QLatin1String("UpdDate")) return FieldText::DateTime;
        return FieldText::DisplayDate;
    }
    if (type == adDBDate) return FieldText::DisplayDate;
    return FieldText::Plain;
}

// Rows read as text go straight into the grid's own storage.
class GridRows final : public TextRowSink {
public:
    explicit GridRows(FlexGrid& grid) : grid_(grid) {}
    char16_t* rowSpace(qsizetype size) override { return grid_.rowSpace(size); }
    void addRow(qsizetype length, const quint32* ends, int fields) override
    {
        grid_.addWrittenRow(length, ends, fields);
    }

private:
    FlexGrid& grid_;
};

QString dateTimeText(const QVariant& value)
{
    if (value.isNull()) return {};
    return value.toDateTime().toString(kShownDateTimeForm);
}

}  // namespace

bool LoadFG(FlexGrid& grid, const Statement& pvSQL)
{
    bool result = false;
    Recordset rs;
    Reported(QStringLiteral("LoadFG\r\npvSQL:") + pvSQL.literal(), [&] {
        const WaitCursor busy;
        rs = StoreConnection().execute(pvSQL);
        grid.setFocusRect(FlexGrid::FocusRect::None);
        grid.setRedraw(false);
        grid.setRows(grid.fixedRows());
        if (rs.eof()) return;

        const int fields = rs.fieldCount();
        grid.setCols(fields);
        std::vector<FieldText> kinds(static_cast<size_t>(fields));
        for (int i = 0; i < fields; ++i)
            kinds[static_cast<size_t>(i)] = fieldTextOf(rs.fieldType(i), rs.fieldName(i));

        if (std::all_of(kinds.begin(), kinds.end(), [](FieldText k) { return k == FieldText::Plain; })) {
            GridRows rows(grid);
            rs.readTexts(rows);
            result = true;
            return;
        }
        // Each row is built in one buffer that keeps its capacity, every field whole as its cell
        // (a tab or line break inside a stored text stays inside its cell), then stored as a copy
        // of its exact size: one allocation per row, none per cell.
        FlexGridRow row;
        row.reserve(256);
        while (!rs.eof()) {
            row.clear();
            QString& text = row.text();
            for (int i = 0; i < fields; ++i) {
                switch (kinds[static_cast<size_t>(i)]) {
                case FieldText::Plain: rs.appendText(i, text); break;
                case FieldText::DateTime: text += dateTimeText(rs.field(i)); break;
                case FieldText::DisplayDate: text += DBDateDisp(rs.field(i)); break;
                }
                row.endCell();
            }
            grid.addRow(row);
            rs.moveNext();
        }
        result = true;
    });
    // Always: the result closed, the grid drawn again, the first data row current.
    Ignored([&] { if (rs.isOpen()) rs.close(); });
    Ignored([&] { grid.setRedraw(true); });
    Ignored([&] { if (grid.rows() >= 2) grid.setRow(1); });
    return result;
}

}  // namespace brevix
