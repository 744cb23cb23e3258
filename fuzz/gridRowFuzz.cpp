// The grid's row adders. The tab-separated one: any text gives exactly one row of the grid's
// columns, whose cells joined by tabs are a beginning of the text. The cell-by-cell one: the text
// cut into pieces gives one row whose cells are those pieces exactly, tabs and all.
#include "controls/flexGridModel.h"
#include "fuzzSupport.h"

#include <QStringList>

#include <vector>

using namespace brevix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    FlexGridModel model;
    model.setCols(1 + data[0] % 8);
    model.setDeferred(data[0] & 0x80);
    const QString text = fuzz::inputText(data + 1, size - 1);
    model.appendRow(text);
    model.appendRow(text);
    fuzz::require(model.rows() == 3);
    QString joined;
    for (int c = 0; c < model.cols(); ++c) {
        const QString cell = model.cell(2, c);
        fuzz::require(!cell.contains(QLatin1Char('\t')));
        joined += cell;
        if (c + 1 < model.cols()) joined += QLatin1Char('\t');
    }
    QString expectedStart = joined;
    while (expectedStart.endsWith(QLatin1Char('\t'))) expectedStart.chop(1);
    fuzz::require(text.startsWith(expectedStart));

    // The same text cut into pieces of equal length (one piece more than the columns when bit 6
    // is set, which the grid drops), each followed by one separator as the row builder writes it.
    const int pieces = model.cols() + ((data[0] & 0x40) ? 1 : 0);
    const qsizetype step = text.size() / pieces;
    QString row;
    std::vector<quint32> ends;
    QStringList expected;
    for (int p = 0; p < pieces; ++p) {
        const QString piece = text.mid(p * step, p + 1 == pieces ? -1 : step);
        expected << piece;
        row += piece;
        ends.push_back(static_cast<quint32>(row.size()));
        row += QChar(static_cast<char16_t>(data[0]));   // whatever the separator is
    }
    model.appendCells(row, ends.data(), pieces);
    fuzz::require(model.rows() == 4);
    for (int c = 0; c < model.cols(); ++c) fuzz::require(model.cell(3, c) == expected[c]);

    model.setDeferred(false);
    model.setRows(1);
    fuzz::require(model.rows() == 1);
    return 0;
}
