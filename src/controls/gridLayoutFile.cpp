/*
 * Writes a grid's layout and all its cell text to a UTF-8 text file through QSaveFile, so the
 * target file changes only when commit succeeds. The output starts with a "BrevixGrid 1" line and
 * key/value lines (sizes, current cell, modes, tag), then one Column line per model column and
 * RowHeight lines. After a "Cells" line comes one line per row, with tab-separated cells and
 * backslash escapes. Text builds up in a QString that is converted and written once it passes
 * about a million characters, and again at the end. A failed open, short write or failed commit
 * throws RunError.
 */
#include "controls/gridLayoutFile.h"

#include "controls/flexGridModel.h"
#include "platform/runError.h"

#include <QSaveFile>

namespace brevix {

namespace {

// Cell text in the layout file: one line per row, cells separated by tabs.
void appendEscaped(QString& out, QStringView text)
{
    // The backslash is doubled so a reader can tell escapes from text: a cell holding backslash
    // then t becomes four characters (two backslashes, then t), and one holding a real tab becomes
    // backslash then t.
    for (const QChar ch : text) {
        switch (ch.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        default: out += ch;
        }
    }
}

// Centre is checked before right, so a value with both bits writes "center". Every other
// alignment, justify included, writes "left".
const char* alignmentName(Qt::Alignment alignment)
{
    if (alignment & Qt::AlignHCenter) return "center";
    if (alignment & Qt::AlignRight) return "right";
    return "left";
}

}  // namespace

void WriteGridLayoutFile(const QString& path, const GridLayout& layout, const FlexGridModel& model)
{
    QSaveFile file(path);
    // errorString() is read when fail runs, so the message carries the latest error. Throwing
    // before commit leaves the old file in place.
    auto fail = [&] {
        throw RunError(kErrPathFileAccess,
                       QStringLiteral("Path/File access error: %1 (%2)").arg(path, file.errorString()));
    };
    if (!file.open(QIODevice::WriteOnly)) fail();

    QString out;
    auto flush = [&](bool force) {
        // 1 << 20 is 1,048,576 UTF-16 units. A partial write counts as failure, because write must
        // return the full UTF-8 byte count.
        if (!force && out.size() < (1 << 20)) return;
        const QByteArray bytes = out.toUtf8();
        if (file.write(bytes) != bytes.size()) fail();
        out.clear();
    };
    auto line = [&](const QString& text) {
        out += text;
        out += QLatin1Char('\n');
    };
    line(QStringLiteral("BrevixGrid 1"));
    line(QStringLiteral("Rows %1").arg(model.rows()));
    line(QStringLiteral("Cols %1").arg(model.cols()));
    line(QStringLiteral("FixedRows %1").arg(layout.fixedRows));
    line(QStringLiteral("Row %1").arg(layout.row));
    line(QStringLiteral("Col %1").arg(layout.col));
    line(QStringLiteral("SelectionMode %1").arg(layout.selectionMode));
    line(QStringLiteral("FocusRect %1").arg(layout.focusRect));
    // The tag goes through appendEscaped so that a tab or line break in it cannot split the line.
    out += QLatin1String("Tag ");
    appendEscaped(out, layout.tag);
    out += QLatin1Char('\n');
    for (int c = 0; c < model.cols(); ++c) {
        // layout.columns is indexed up to model.cols() - 1, so it must hold at least that many
        // entries.
        const GridColumnLayout& column = layout.columns[static_cast<size_t>(c)];
        line(QStringLiteral("Column %1 %2 %3 %4")
                 .arg(c)
                 .arg(column.widthTwips)
                 .arg(column.hidden ? 1 : 0)
                 .arg(QLatin1String(alignmentName(column.alignment))));
    }
    // Row 0 carries the header height, and a negative value writes no line. The std::map iteration
    // writes explicit rows in ascending order.
    if (layout.headerHeightTwips >= 0) line(QStringLiteral("RowHeight 0 %1").arg(layout.headerHeightTwips));
    for (const auto& [row, twips] : layout.rowHeights) line(QStringLiteral("RowHeight %1 %2").arg(row).arg(twips));
    line(QStringLiteral("Cells"));
    for (int r = 0; r < model.rows(); ++r) {
        for (int c = 0; c < model.cols(); ++c) {
            if (c > 0) out += QLatin1Char('\t');
            appendEscaped(out, model.cellView(r, c));
        }
        out += QLatin1Char('\n');
        // Checking after every row keeps the buffer near the threshold, however many rows there
        // are.
        flush(false);
    }
    // The forced flush writes whatever remains, including only the header lines when the model has
    // no rows.
    flush(true);
    if (!file.commit()) fail();
}

}  // namespace brevix
