// The sample store's content: a restaurant with four areas and a take-out counter, one business
// day (and optionally its history) of bills, orders, items, invoices and running numbers.
#include "sampleStore.h"
#include "storeWriter.h"

#include <QElapsedTimer>
#include <QHash>
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

namespace brevix::sample {

namespace {

// splitmix64: small, fast and the same on every platform and standard library.
class Rng {
public:
    // The seed alone fixes the whole sequence, so the same seed gives the same store on every run
    // and platform.
    explicit Rng(quint64 seed) : state_(seed) {}
    quint64 next()
    {
        // The state only ever grows by a fixed increment; all mixing happens on the copy z, so the
        // n-th output depends only on the seed and n.
        quint64 z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // Both ends are inclusive: range(1, 6) adds 1 to next() modulo 6, giving 1 to 6. Callers must
    // pass hi >= lo.
    int range(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<quint64>(hi - lo + 1)); }
    // Gives 0 to 99, so a test such as percent() < 25 holds for 25 of the 100 values.
    int percent() { return range(0, 99); }

private:
    quint64 state_;
};

struct Dish {
    const char* id;
    const char* name;
    int price;
};

// Items pick an index into this table at random, so adding, removing or reordering entries changes
// every store generated from a given seed.
const Dish kMenu[] = {
    {"P001", "牛肉麵", 180},     {"P002", "滷肉飯", 45},      {"P003", "小籠包", 150},
    {"P004", "炒高麗菜", 120},   {"P005", "宮保雞丁", 260},   {"P006", "麻婆豆腐", 180},
    {"P007", "糖醋排骨", 320},   {"P008", "三杯雞", 300},     {"P009", "蚵仔煎", 90},
    {"P010", "酸辣湯", 60},      {"P011", "鳳梨蝦球", 380},   {"P012", "清蒸石斑", 580},
    {"P013", "紅燒獅子頭", 280}, {"P014", "蔥爆牛肉", 300},   {"P015", "蝦仁蛋炒飯", 140},
    {"P016", "珍珠奶茶", 70},    {"P017", "凍頂烏龍", 40},    {"P018", "台灣啤酒", 80},
    {"P019", "芒果冰", 150},     {"P020", "白飯", 15},        {"P021", "水餃(10顆)", 100},
    {"P022", "鍋貼", 90},        {"P023", "鹽酥雞", 120},     {"P024", "佛跳牆", 680},
    {"P025", "燙青菜", 60},      {"P026", "蘿蔔糕", 55},      {"P027", "豆漿", 30},
    {"P028", "臭豆腐", 80},
};
constexpr int kMenuSize = static_cast<int>(sizeof(kMenu) / sizeof(kMenu[0]));

// writeDay picks index 0 for 60 percent of bills, 1 for 25, 2 for 10 and 3 for 5.
const char* const kPayTypes[] = {"現金", "信用卡", "悠遊卡", "禮券"};

// std::string copies of a SampleTable's fields, so row writing builds its texts without converting
// from QString for each row.
struct TableInfo {
    std::string name, area, no, code;
};

std::vector<TableInfo> tableInfos()
{
    std::vector<TableInfo> out;
    for (const SampleTable& t : sampleTables())
        out.push_back({t.tblName.toStdString(), t.areaNo.toStdString(), t.tblNo.toStdString(), t.code.toStdString()});
    return out;
}

// Insert layouts (the column order of the Field arrays below).
const InsertSpec kCheckSpec{"OCHECK", {"CheckNo", "CheckDate", "RNo", "CheckAmt", "VipNo", "PayType", "CustCount", "PosID", "FileDate"}};
// Each spec's column order is the index order in which f_ is filled before insert: here f_[0] is
// OrderDate and f_[10] is OrderTime.
const InsertSpec kOrderSpec{"ORDERH", {"OrderDate", "OrderPID", "TblSeq", "TblName", "AreaNo", "TblNo", "CheckNo", "RNo", "OrderAmt", "CustCount", "OrderTime"}};
const InsertSpec kItemSpec{"ORDERI", {"RefCheckNo", "OrderDate", "OrderPID", "TblSeq", "ItemSeq", "ProdID", "ProdName", "Qty", "Price", "ItemAmt"}};
const InsertSpec kInvoiceSpec{"INVOICE", {"InvNo", "InvDate", "CheckNo", "InvAmt", "BuyerID"}};
// One row per number code and day, holding the next number to hand out.
const InsertSpec kNumberSpec{"xxNo", {"NoCode", "NoBy", "NoNext", "UpdDate"}};
const InsertSpec kParamSpec{"xxPARAM", {"ParamID", "ParamValue", "ParamDesc", "FileDate", "UpdDate"}};

struct PendingItem {
    int dish, qty;
};
// An order built in memory first, because the bill row, written before its orders, needs the total
// of all of them; amount is the sum of price times quantity of its items.
struct PendingOrder {
    const TableInfo* table;
    int seq, custCount, time;
    std::vector<PendingItem> items;
    int amount = 0;
};

// The insert handles, the RNo counters and the invoice serial live here rather than in writeDay,
// so they keep counting across every day written; f_ is one field buffer reused for every insert.
class Generator {
public:
    Generator(const StoreSpec& spec, StoreWriter& writer)
        : spec_(spec), writer_(writer), tables_(tableInfos())
    {
        check_ = writer.prepare(kCheckSpec);
        order_ = writer.prepare(kOrderSpec);
        item_ = writer.prepare(kItemSpec);
        invoice_ = writer.prepare(kInvoiceSpec);
        number_ = writer.prepare(kNumberSpec);
        param_ = writer.prepare(kParamSpec);
        // The seed picks the starting invoice serial: seed 1234 gives 1234 % 500 = 234, so
        // 10000000 + 23400000 = 33400000.
        invoiceSerial_ = 10000000 + static_cast<int>(spec.seed % 500) * 100000;
        // With sampleTables this gives 4 private rooms (area 95), 2 take-out entries (table 00)
        // and 32 dining tables; the pointers stay valid because tables_ is never resized after
        // this loop.
        for (const TableInfo& t : tables_) {
            if (t.area == "95") rooms_.push_back(&t);
            else if (t.no == "00") takeOut_.push_back(&t);
            else dining_.push_back(&t);
        }
    }

    // isBusinessDay only decides whether the summary's first, last and next bill come from this
    // day; the bill, order, item, invoice, number and day counts add up over every day written.
    void writeDay(const QDate& day, int bills, StoreSummary& summary, bool isBusinessDay)
    {
        // A day with no bills writes nothing, not even running numbers, and is not counted in
        // summary.days.
        if (bills <= 0) return;
        // Seeded from the store seed and the day together, so a day's random choices do not depend
        // on which other days were written before it.
        Rng rng(spec_.seed * 0x100000001b3ULL ^ static_cast<quint64>(day.toJulianDay()));
        const std::string dayText = day.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
        const std::string dayDate = dayText + " 00:00:00";
        // billNumber with serial 0 gives the letter, six date digits and 000; left(7) drops the
        // 000 so serialText can append each bill's own serial.
        const std::string prefix = billNumber(day, 0, spec_.billLetter).left(7).toStdString();
        const std::string noBy = day.toString(QStringLiteral("yyyyMMdd")).toStdString();
        // Invoice tracks change every two months.
        const int period = day.year() * 6 + (day.month() - 1) / 2;
        const char track[3] = {static_cast<char>('A' + period % 26), static_cast<char>('A' + (period / 26) % 26), 0};

        // Ordered by code, so the day's running numbers are written sorted; private rooms all
        // share code 9500 and take-out shares 0100, so each group draws TblSeq from one counter.
        std::map<std::string, int> tableSeq;   // last TblSeq per table code
        std::vector<PendingOrder> orders;
        constexpr int kOpen = 11 * 3600, kClose = 22 * 3600;
        int lastTime = kOpen;
        char buf[64];

        for (int serial = 1; serial <= bills; ++serial) {
            // Settlements are spread evenly over the eleven open hours: with 9 bills, the fifth
            // settles 39600 * 5 / 10 = 19800 seconds after 11:00, i.e. 16:30, plus up to 29
            // seconds. The long long keeps 39600 * serial from overflowing for large bill counts.
            const int settle = kOpen + static_cast<int>(static_cast<long long>(kClose - kOpen) * serial / (bills + 1))
                             + rng.range(0, 29);
            lastTime = settle;
            const std::string checkNo = prefix + serialText(serial);

            // Orders: one usually, up to three; later orders mostly at the same table.
            const int p = rng.percent();
            // 70 percent of bills have one order, 22 percent two, 8 percent three.
            const int orderCount = p < 70 ? 1 : (p < 92 ? 2 : 3);
            const TableInfo* table = pickTable(rng);
            // Take-out bills get 1 or 2 guests, other tables 1 to 8.
            const int custCount = table->no == "00" ? rng.range(1, 2) : rng.range(1, 8);
            orders.clear();
            int checkAmt = 0;
            // Orders are taken between half an hour before opening and the settlement.
            int orderTime = std::max(kOpen - 1800, settle - rng.range(20, 100) * 60);
            for (int k = 0; k < orderCount; ++k) {
                if (k > 0) {
                    // A later order moves to a newly picked table 20 percent of the time.
                    if (rng.percent() >= 80) table = pickTable(rng);
                    // Each later order comes 3 to 15 minutes after the previous one, capped at one
                    // minute before settlement, so consecutive orders can share a time once the
                    // cap is reached.
                    orderTime = std::min(settle - 60, orderTime + rng.range(3, 15) * 60);
                }
                // ++tableSeq gives 1 for a code's first order of the day, and the map ends the day
                // holding the last number used. Only the bill's first order carries the guest
                // count; the rest carry 0.
                PendingOrder o{table, ++tableSeq[table->code], k == 0 ? custCount : 0, orderTime, {}};
                const int itemCount = rng.range(1, 6);
                for (int n = 0; n < itemCount; ++n) {
                    const int q = rng.percent();
                    // Quantity is 1 for 80 percent of items, 2 for 15 percent and 3 for 5 percent.
                    PendingItem item{rng.range(0, kMenuSize - 1), q < 80 ? 1 : (q < 95 ? 2 : 3)};
                    o.amount += kMenu[item.dish].price * item.qty;
                    o.items.push_back(item);
                }
                checkAmt += o.amount;
                orders.push_back(std::move(o));
            }

            // The bill.
            f_[0].setText(checkNo);
            f_[1].setDate(dayDate);
            // Never reset between days, so RNo keeps rising across the whole store; orderRNo_
            // works the same way.
            f_[2].setInt(++checkRNo_);
            f_[3].setInt(checkAmt);
            if (rng.percent() < 25) {
                // Values 1 to 99999 in six digits: 42 becomes M000042.
                std::snprintf(buf, sizeof buf, "M%06d", rng.range(1, 99999));
                f_[4].setText(buf);
            } else {
                f_[4].setNull();
            }
            const int pay = rng.percent();
            f_[5].setText(kPayTypes[pay < 60 ? 0 : (pay < 85 ? 1 : (pay < 95 ? 2 : 3))]);
            f_[6].setInt(custCount);
            f_[7].setText(rng.percent() < 80 ? "WS01" : "WS02");
            f_[8].setDate(timeText(dayText, settle));
            writer_.insert(check_, f_);
            ++summary.bills;

            // Its orders and their items.
            for (const PendingOrder& o : orders) {
                // Table name, a dash and the sequence, e.g. A03-2. Rooms share a counter, so V02's
                // first order of the day can still be V02-3.
                const std::string pid = o.table->name + "-" + std::to_string(o.seq);
                f_[0].setDate(dayDate);
                f_[1].setText(pid);
                f_[2].setInt(o.seq);
                f_[3].setText(o.table->name);
                f_[4].setText(o.table->area);
                f_[5].setText(o.table->no);
                f_[6].setText(checkNo);
                f_[7].setInt(++orderRNo_);
                f_[8].setInt(o.amount);
                f_[9].setInt(o.custCount);
                f_[10].setDate(timeText(dayText, o.time));
                writer_.insert(order_, f_);
                ++summary.orders;
                int itemSeq = 0;
                for (const PendingItem& item : o.items) {
                    const Dish& dish = kMenu[item.dish];
                    f_[0].setText(checkNo);
                    f_[1].setDate(dayDate);
                    f_[2].setText(pid);
                    f_[3].setInt(o.seq);
                    f_[4].setInt(++itemSeq);
                    f_[5].setText(dish.id);
                    f_[6].setText(dish.name);
                    f_[7].setInt(item.qty);
                    f_[8].setInt(dish.price);
                    f_[9].setInt(static_cast<long long>(dish.price) * item.qty);
                    writer_.insert(item_, f_);
                    ++summary.items;
                }
            }

            // Invoices: most bills one, a few none (vouchers), a few split in two.
            const int inv = rng.percent();
            const int invoiceCount = inv < 8 ? 0 : (inv < 95 ? 1 : 2);
            for (int n = 0; n < invoiceCount; ++n) {
                // The first half rounds down and the second takes the rest, so 305 splits into 152
                // and 153, and the invoices always add up to the bill.
                const int amount = invoiceCount == 1 ? checkAmt : (n == 0 ? checkAmt / 2 : checkAmt - checkAmt / 2);
                // Two track letters and eight digits; the modulo keeps the serial to eight digits,
                // so the number is always ten characters.
                std::snprintf(buf, sizeof buf, "%s%08d", track, ++invoiceSerial_ % 100000000);
                f_[0].setText(buf);
                f_[1].setDate(dayDate);
                f_[2].setText(checkNo);
                f_[3].setInt(amount);
                // 10 percent of invoices carry a buyer ID of eight digits.
                if (rng.percent() < 10) {
                    std::snprintf(buf, sizeof buf, "%08d", rng.range(10000000, 99999999));
                    f_[4].setText(buf);
                } else {
                    f_[4].setNull();
                }
                writer_.insert(invoice_, f_);
                ++summary.invoices;
            }

            if (isBusinessDay && serial == 1) summary.firstBill = QString::fromStdString(checkNo);
            if (isBusinessDay && serial == bills) summary.lastBill = QString::fromStdString(checkNo);
        }

        // Running numbers of the day: the bills, then each table code used.
        const std::string updated = timeText(dayText, lastTime);
        // Stores the next number to use: after 120 bills CK holds 121, and each table code holds
        // its last TblSeq plus one.
        writeNumber("CK", noBy, bills + 1, updated);
        for (const auto& [code, last] : tableSeq) writeNumber(code, noBy, last + 1, updated);
        summary.numbers += 1 + static_cast<qint64>(tableSeq.size());
        if (isBusinessDay) summary.nextBill = bills + 1;
        ++summary.days;
    }

    // One xxPARAM row per entry, in key order, stamped 23:50:00 on the day before day. A null
    // value becomes NULL, and ParamDesc is always NULL.
    void writeParameters(const QMap<QString, QVariant>& parameters, const QDate& day)
    {
        const std::string stamp = day.addDays(-1).toString(QStringLiteral("yyyy-MM-dd")).toStdString() + " 23:50:00";
        for (auto it = parameters.begin(); it != parameters.end(); ++it) {
            f_[0].setText(it.key().toStdString());
            if (it.value().isNull()) f_[1].setNull();
            else f_[1].setText(it.value().toString().toStdString());
            f_[2].setNull();
            f_[3].setDate(stamp);
            f_[4].setDate(stamp);
            writer_.insert(param_, f_);
        }
    }

private:
    // Pads to at least three digits: 7 gives 007, while 1234 stays 1234. Like billNumber's
    // rightJustified, it never truncates.
    static std::string serialText(int serial)
    {
        std::string s = std::to_string(serial);
        return s.size() < 3 ? std::string(3 - s.size(), '0') + s : s;
    }
    static std::string timeText(const std::string& dayText, int seconds)
    {
        // Clamping keeps the text within the day, so no time reads as hour 24 or later.
        seconds = std::clamp(seconds, 0, 86399);
        char buf[16];
        std::snprintf(buf, sizeof buf, " %02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
        return dayText + buf;
    }
    // 20 percent take-out, split 80/20 between the first and the last take-out entry; 10 percent a
    // private room; the rest a dining table. All three lists must be non-empty.
    const TableInfo* pickTable(Rng& rng) const
    {
        const int p = rng.percent();
        if (p < 20) return takeOut_[rng.percent() < 80 ? 0 : takeOut_.size() - 1];
        if (p < 30) return rooms_[rng.range(0, static_cast<int>(rooms_.size()) - 1)];
        return dining_[rng.range(0, static_cast<int>(dining_.size()) - 1)];
    }
    void writeNumber(const std::string& code, const std::string& noBy, int next, const std::string& updated)
    {
        f_[0].setText(code);
        f_[1].setText(noBy);
        f_[2].setInt(next);
        f_[3].setDate(updated);
        writer_.insert(number_, f_);
    }

    // Held by reference: the StoreSpec must outlive the Generator, as it does in createStore.
    const StoreSpec& spec_;
    StoreWriter& writer_;
    std::vector<TableInfo> tables_;
    std::vector<const TableInfo*> dining_, rooms_, takeOut_;
    int check_ = 0, order_ = 0, item_ = 0, invoice_ = 0, number_ = 0, param_ = 0;
    long long checkRNo_ = 0, orderRNo_ = 0;
    int invoiceSerial_ = 0;
    // Twelve slots cover the widest spec, ORDERH, with 11 columns.
    Field f_[12];
};

// The name is read as UTF-8 because the take-out names are not ASCII; the other fields are ASCII
// codes.
SampleTable table(const char* name, const char* area, const char* no, const char* code)
{
    return {QString::fromUtf8(name), QLatin1String(area), QLatin1String(no), QLatin1String(code)};
}

}  // namespace

// Built once on first use and kept for the life of the program: 32 dining tables, 4 rooms and 2
// take-out entries, 38 in all.
const QVector<SampleTable>& sampleTables()
{
    static const QVector<SampleTable> all = [] {
        QVector<SampleTable> t;
        const auto twoDigits = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
        // Hall (area 01), upstairs (02), terrace (03): one running number per table.
        const struct { char letter; const char* area; int tables; } areas[] = {{'A', "01", 12}, {'B', "02", 8}, {'C', "03", 12}};
        for (const auto& a : areas) {
            for (int n = 1; n <= a.tables; ++n) {
                const QString area = QLatin1String(a.area);
                // The name is the letter and two digits (A01); the code is the area and table
                // number (0101), so every dining table has its own running number.
                t << SampleTable{QLatin1Char(a.letter) + twoDigits(n), area, twoDigits(n), area + twoDigits(n)};
            }
        }
        // Private rooms (area 95) share one running number.
        for (int n = 1; n <= 4; ++n)
            t << SampleTable{QLatin1Char('V') + twoDigits(n), QStringLiteral("95"), twoDigits(n), QStringLiteral("9500")};
        // Take-out and delivery: table 0 of their areas, sharing "0100".
        t << table("外帶", "01", "00", "0100") << table("外送", "02", "00", "0100");
        return t;
    }();
    return all;
}

// The serial is padded to three digits but never cut, so serial 1000 yields a bill number one
// character longer.
QString billNumber(const QDate& day, int serial, QChar letter)
{
    return letter + day.toString(QStringLiteral("yyMMdd")) + QString::number(serial).rightJustified(3, QLatin1Char('0'));
}

QMap<QString, QVariant> defaultParameters(const QDate& day)
{
    return {
        {QStringLiteral("OPDATE"), day.toString(QStringLiteral("yyyy/MM/dd"))},
        {QStringLiteral("StoreID"), QStringLiteral("S001")},
        {QStringLiteral("CasherNeedCard"), QStringLiteral("N")},
        {QStringLiteral("InputCustCount"), QStringLiteral("Y")},
        {QStringLiteral("ShowTableTime"), QStringLiteral("Y")},
        {QStringLiteral("SlipRemark"), QStringLiteral("謝謝光臨")},
        {QStringLiteral("PrintRptSum"), QStringLiteral("Y")},
        {QStringLiteral("UseNatecCard"), QStringLiteral("N")},
        {QStringLiteral("KPFontSize"), QStringLiteral("14")},
        {QStringLiteral("TakeOutPriceType"), QStringLiteral("2")},
        {QStringLiteral("CheckLastOrderTime"), QStringLiteral("30")},
    };
}

// Days are written oldest first: one neighbour day before the history, the history days, the
// business day, then one neighbour day after, and finally the parameters.
StoreSummary createStore(const StoreSpec& spec)
{
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<StoreWriter> writer = spec.odbc.isEmpty() ? sqliteWriter(spec.sqlitePath) : odbcWriter(spec.odbc);
    const Dialect dialect = spec.odbc.isEmpty() ? Dialect::SQLite : Dialect::PostgreSQL;
    const QStringList statements = schemaStatements(dialect);
    const int tableCount = static_cast<int>(tableNames().size());
    // The schema's first tableCount statements create the tables before any row goes in; the rest
    // go to finish and run after all rows.
    writer->begin(statements.mid(0, tableCount));

    StoreSummary summary;
    Generator generator(spec, *writer);
    // A negative history counts as none.
    const int history = std::max(0, spec.historyDays);
    const QDate first = spec.day.addDays(-history);
    generator.writeDay(first.addDays(-1), spec.neighbourBills, summary, false);
    for (int d = history; d >= 1; --d) generator.writeDay(spec.day.addDays(-d), spec.bills, summary, false);
    generator.writeDay(spec.day, spec.bills, summary, true);
    generator.writeDay(spec.day.addDays(1), spec.neighbourBills, summary, false);
    generator.writeParameters(spec.parameters ? *spec.parameters : defaultParameters(spec.day), spec.day);

    writer->finish(statements.mid(tableCount));
    summary.seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    return summary;
}

}  // namespace brevix::sample
