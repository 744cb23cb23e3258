// The grid's tab-separated row adder: any text gives exactly one row of the grid's columns,
// whose cells joined by tabs are a beginning of the text.
#include "controls/flexGridModel.h"
#include "fuzzSupport.h"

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
    model.setDeferred(false);
    model.setRows(1);
    fuzz::require(model.rows() == 1);
    return 0;
}
