// The correction journal, the history window and undo, on SQLite and on the PostgreSQL test
// server: each of the five corrections undone returns every table to what it was; each refusal
// changes nothing; a failed correction is not offered; entries left pending are settled against
// the store; the journal outlives the program; a journal that cannot be written lets the
// correction go on; rows come back exactly, NULLs, dates and decimals included.
#include "correctionsFixture.h"

#include "support/pgDatabase.h"

#include "controls/elasticPanel.h"
#include "controls/flexGrid.h"
#include "db/connection.h"
#include "db/connectionString.h"
#include "window/correctionJournal.h"
#include "window/frmHistory.h"

#include <QDir>
#include <QPushButton>
#include <QScopedValueRollback>
#include <sqlite3.h>

namespace brevix::test {
namespace {

AuditRow Audit(const QString& action, const QString& message)
{
    return {QStringLiteral("mgr"), QStringLiteral("WS01"), QStringLiteral("brevix"), action, message, true};
}

const CorrectionCase& Case(const char* name)
{
    for (const CorrectionCase& c : FiveCorrections())
        if (c.name == name) return c;
    throw std::runtime_error(name);
}

// The history's rows: time aside, each row's user, workstation, action, content and state.
QList<QStringList> HistoryRows(const frmHistory& history)
{
    QList<QStringList> rows;
    for (int r = 1; r < history.fgHistory->rows(); ++r) {
        QStringList row;
        for (int c = 2; c <= 6; ++c) row << history.fgHistory->textMatrix(r, c);
        rows << row;
    }
    return rows;
}

QStringList HistoryRow(const CorrectionCase& c, const QString& state = QString())
{
    return {QStringLiteral("mgr"), QStringLiteral("WS01"), c.action, c.auditMessage, state};
}

class UndoTest : public ::testing::TestWithParam<std::tuple<Backend, CorrectionCase>> {
protected:
    void SetUp() override
    {
        if (backend() == Backend::PostgreSQL) BREVIX_REQUIRE_PG();
        ASSERT_TRUE(store.open(backend()));
    }
    Backend backend() const { return std::get<0>(GetParam()); }
    const CorrectionCase& test() const { return std::get<1>(GetParam()); }
    fmBrevix& w() { return store.window(); }

    // Opens the history window (as Ctrl+Z does) and gives it.
    frmHistory& history()
    {
        w().mnuHistory_Click();
        EXPECT_NE(w().frmHist, nullptr);
        EXPECT_TRUE(w().frmHist->isVisible());
        return *w().frmHist;
    }
    // Undoes the history's row (1 the newest), answering the question with Yes.
    void undo(frmHistory& h, int row = 1)
    {
        h.fgHistory->select(row, 1);
        ASSERT_TRUE(h.cmdUndo->isEnabled());
        store.script().answerBox(MsgResult::Yes);
        h.cmdUndo->click();
    }

    StoreWindow store;
};

// ---------------------------------------------------------------------------------------------

TEST_P(UndoTest, ReturnsEveryTableToWhatItWas)
{
    const CorrectionCase& c = test();
    StoreDump expected = store.dump();
    AddAudit(expected, Audit(c.action, c.auditMessage));
    AddAudit(expected, Audit(QStringLiteral("復原"), QStringLiteral("復原:") + c.auditMessage));
    store.run(c);
    ASSERT_EQ(store.errorLog(), QString());

    frmHistory& h = history();
    EXPECT_EQ(h.windowTitle(), QStringLiteral("修改紀錄"));
    QStringList headings;
    for (int col = 1; col <= 6; ++col) headings << h.fgHistory->textMatrix(0, col);
    EXPECT_EQ(headings, (QStringList{QStringLiteral("時間"), QStringLiteral("使用者"), QStringLiteral("工作站"),
                                     QStringLiteral("動作"), QStringLiteral("內容"), QStringLiteral("狀態")}));
    EXPECT_EQ(HistoryRows(h), QList<QStringList>{HistoryRow(c)});
    EXPECT_EQ(h.cmdUndo->text(), QStringLiteral("復原"));
    EXPECT_EQ(h.cmdClose->text(), QStringLiteral("關閉"));
    FlexGrid& list = c.orders ? *w().fg1 : *w().fgList;
    list.setTextMatrix(1, c.orders ? 6 : 2, QStringLiteral("<not reloaded>"));
    store.forgetPrompts();

    undo(h);

    ASSERT_EQ(store.script().boxes.size(), 1u) << store.script().boxTexts().join(QLatin1Char('|')).toStdString();
    const BoxRecord& question = store.script().boxes.front();
    EXPECT_EQ(question.text, QStringLiteral("確定要復原這筆修改嗎?\n") + c.auditMessage);
    EXPECT_EQ(question.icon, MsgIcon::Question);
    EXPECT_EQ(question.buttons, MsgButtons::YesNo);
    EXPECT_EQ(store.recorder().messages, QStringList{QStringLiteral("復原完成")});
    EXPECT_TRUE(SameStore(expected, store.dump()));
    EXPECT_FALSE(StoreWindow::columnTexts(list, c.orders ? 6 : 2).contains(QStringLiteral("<not reloaded>")));
    EXPECT_EQ(store.errorLog(), QString());

    // The history lists the undo beside the correction, now undone; neither is offered again.
    EXPECT_EQ(HistoryRows(h), (QList<QStringList>{
                                  {QStringLiteral("mgr"), QStringLiteral("WS01"), QStringLiteral("復原"),
                                   QStringLiteral("復原:") + c.auditMessage, QString()},
                                  HistoryRow(c, QStringLiteral("已復原"))}));
    for (int row = 1; row <= 2; ++row) {
        h.fgHistory->select(row, 1);
        EXPECT_FALSE(h.cmdUndo->isEnabled()) << row;
    }
    store.forgetPrompts();
    h.cmdUndo_Click();   // nothing to undo: no question, nothing changed
    EXPECT_TRUE(store.script().boxes.empty());
    EXPECT_TRUE(SameStore(expected, store.dump()));
}

INSTANTIATE_TEST_SUITE_P(Journal, UndoTest,
                         ::testing::Combine(::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                                            ::testing::ValuesIn(FiveCorrections())),
                         BackendCaseName<CorrectionCase>);

// ---------------------------------------------------------------------------------------------
// Columns a trigger maintains, as POS schemas keep them: a row version and a last-modified time on
// every table a correction changes. The journal compares with the rows as the correction's
// statements and the triggers left them, and the undo's own statements leave those columns to
// their triggers: every undo goes through, and the store is what it was apart from them. On
// PostgreSQL the tables also carry a GENERATED ALWAYS identity and a timestamp(6) default, and the
// bill and order numbers are char(12).

const QStringList& ChangedTables()
{
    static const QStringList tables = {QStringLiteral("OCHECK"), QStringLiteral("ORDERH"), QStringLiteral("ORDERI"),
                                       QStringLiteral("INVOICE"), QStringLiteral("xxNo")};
    return tables;
}

void KeepByTrigger(StoreWindow& store)
{
    const bool sqlite = store.backend() == Backend::SQLite;
    if (!sqlite)
        store.exec(QStringLiteral("CREATE FUNCTION kept() RETURNS trigger LANGUAGE plpgsql AS "
                                  "'BEGIN NEW.rowver := OLD.rowver + 1; NEW.modifiedat := clock_timestamp(); RETURN NEW; END'"));
    for (const QString& table : ChangedTables()) {
        if (sqlite) {
            store.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN RowVer INTEGER NOT NULL DEFAULT 0").arg(table));
            store.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN ModifiedAt TEXT").arg(table));
            store.exec(QStringLiteral("CREATE TRIGGER kept_%1 AFTER UPDATE ON %1 BEGIN UPDATE %1 SET RowVer = OLD.RowVer + 1, "
                                      "ModifiedAt = strftime('%Y-%m-%d %H:%M:%f', 'now') WHERE rowid = NEW.rowid; END")
                           .arg(table));
        } else {
            store.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN RowVer integer NOT NULL DEFAULT 0, "
                                      "ADD COLUMN ModifiedAt timestamp(6) DEFAULT clock_timestamp()").arg(table));
            store.exec(QStringLiteral("CREATE TRIGGER kept_%1 BEFORE UPDATE ON %1 FOR EACH ROW EXECUTE FUNCTION kept()").arg(table));
        }
    }
}

// Rows whose version the triggers moved; then the columns and triggers go.
int DropTriggerColumns(StoreWindow& store)
{
    const bool sqlite = store.backend() == Backend::SQLite;
    int bumped = 0;
    for (const QString& table : ChangedTables()) {
        bumped += store.count(Statement(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE RowVer > 0").arg(table)));
        store.exec(sqlite ? QStringLiteral("DROP TRIGGER kept_%1").arg(table) : QStringLiteral("DROP TRIGGER kept_%1 ON %1").arg(table));
        for (const char* column : {"RowVer", "ModifiedAt"})
            store.exec(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(table, QLatin1String(column)));
    }
    return bumped;
}

class UndoUnderTriggers : public UndoTest {};

TEST_P(UndoUnderTriggers, GoesThroughAndLeavesTheirColumnsToThem)
{
    CorrectionCase c = test();
    if (backend() == Backend::PostgreSQL) {
        for (const QString& table : ChangedTables())
            store.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN RowId integer GENERATED ALWAYS AS IDENTITY, "
                                      "ADD COLUMN CreatedAt timestamp(6) DEFAULT clock_timestamp()").arg(table));
        const char* keys[][2] = {{"OCHECK", "CheckNo"}, {"ORDERH", "CheckNo"}, {"ORDERH", "OrderPID"},
                                 {"ORDERI", "RefCheckNo"}, {"ORDERI", "OrderPID"}, {"INVOICE", "CheckNo"}};
        for (const auto& [table, column] : keys)
            store.exec(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE char(12)").arg(QLatin1String(table), QLatin1String(column)));
        w().ShowCheck();
        c.row = c.row.leftJustified(12);
    }
    StoreDump expected = store.dump();
    AddAudit(expected, Audit(c.action, c.auditMessage));
    AddAudit(expected, Audit(QStringLiteral("復原"), QStringLiteral("復原:") + c.auditMessage));
    KeepByTrigger(store);
    store.run(c);
    ASSERT_EQ(store.errorLog(), QString());
    frmHistory& h = history();
    store.forgetPrompts();

    undo(h);

    EXPECT_EQ(store.script().boxTexts(), QStringList{QStringLiteral("確定要復原這筆修改嗎?\n") + c.auditMessage});
    EXPECT_EQ(store.recorder().messages, QStringList{QStringLiteral("復原完成")});
    EXPECT_EQ(HistoryRows(h).value(1), HistoryRow(c, QStringLiteral("已復原")));
    EXPECT_GT(DropTriggerColumns(store), 0) << "the triggers kept their columns";
    EXPECT_TRUE(SameStore(expected, store.dump()));
    EXPECT_EQ(store.errorLog(), QString());
}

INSTANTIATE_TEST_SUITE_P(Journal, UndoUnderTriggers,
                         ::testing::Combine(::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                                            ::testing::ValuesIn(FiveCorrections())),
                         BackendCaseName<CorrectionCase>);

// ---------------------------------------------------------------------------------------------
// Fixed-width keys: on PostgreSQL, bill and order numbers as char(12) come back padded with blanks.
// Boxes, audit messages and the history show them without the padding; the statements still find
// the stored rows, and the undo returns every table to what it was.

class FixedWidthKeys : public ::testing::TestWithParam<CorrectionCase> {};

TEST_P(FixedWidthKeys, AppearWithoutTheirPaddingAndComeBack)
{
    BREVIX_REQUIRE_PG();
    StoreWindow store;
    ASSERT_TRUE(store.open(Backend::PostgreSQL));
    const char* keys[][2] = {{"OCHECK", "CheckNo"}, {"ORDERH", "CheckNo"}, {"ORDERH", "OrderPID"}, {"ORDERI", "RefCheckNo"},
                             {"ORDERI", "OrderPID"}, {"INVOICE", "CheckNo"}};
    for (const auto& [table, column] : keys)
        store.exec(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE char(12)").arg(QLatin1String(table), QLatin1String(column)));
    store.window().ShowCheck();
    CorrectionCase c = GetParam();
    c.row = c.row.leftJustified(12);
    StoreDump expected = store.dump();
    AddAudit(expected, Audit(c.action, c.auditMessage));
    AddAudit(expected, Audit(QStringLiteral("復原"), QStringLiteral("復原:") + c.auditMessage));

    store.run(c);

    if (c.asksYes) {
        EXPECT_EQ(store.script().boxTexts(), QStringList{QStringLiteral("刪除帳單號碼:A240102960\n點單 1 筆、明細 2 筆、發票 1 張")});
    }
    EXPECT_EQ(store.audit().back().logMsg, c.auditMessage);
    store.window().mnuHistory_Click();
    frmHistory& h = *store.window().frmHist;
    EXPECT_EQ(HistoryRows(h), QList<QStringList>{HistoryRow(c)});
    h.fgHistory->select(1, 1);
    store.forgetPrompts();
    store.script().answerBox(MsgResult::Yes);
    h.cmdUndo->click();
    EXPECT_EQ(store.script().boxTexts(), QStringList{QStringLiteral("確定要復原這筆修改嗎?\n") + c.auditMessage});
    EXPECT_TRUE(SameStore(expected, store.dump()));
    EXPECT_EQ(store.errorLog(), QString());
}

INSTANTIATE_TEST_SUITE_P(PostgreSQL, FixedWidthKeys, ::testing::ValuesIn(FiveCorrections()),
                         [](const ::testing::TestParamInfo<CorrectionCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------
// Refusals: the store moved on since the correction; the undo changes nothing and says why.

struct UndoRefusal {
    std::string name;
    const char* correction;
    std::function<void(StoreWindow&)> meddle;   // what happened to the store since
    QString reason;
};

void PrintTo(const UndoRefusal& r, std::ostream* os) { *os << r.name; }

const std::vector<UndoRefusal>& UndoRefusals()
{
    const QString taken = QStringLiteral("單號已存在");
    const QString orderTaken = QStringLiteral("桌次番號已存在");
    const QString changed = QStringLiteral("資料已被修改");
    static const std::vector<UndoRefusal> cases = {
        {"DeletedBillNumberTakenAgain", "DeleteBill",
         [](StoreWindow& s) { s.exec(InsertBill(QStringLiteral("A240102960"), kOtherDay, 990)); }, taken},
        {"OldBillNumberTakenAgain", "ChangeBill",
         [](StoreWindow& s) { s.exec(InsertBill(QStringLiteral("A240102960"), kDay, 990)); }, taken},
        {"RenumberedBillsItemChanged", "ChangeBill",
         [](StoreWindow& s) { s.exec(QStringLiteral("UPDATE ORDERI SET Qty = 9 WHERE RefCheckNo = 'A240102961' AND ItemSeq = 2")); },
         changed},
        {"RenumberedBillGotAnInvoice", "ChangeBill",
         [](StoreWindow& s) { s.exec(InsertInvoice(QStringLiteral("ZN00000001"), QStringLiteral("A240102961"), kDay)); }, changed},
        {"NextBillNumberIssuedSince", "ResetNextBill",
         [](StoreWindow& s) { s.exec(QStringLiteral("UPDATE xxNo SET NoNext = 8 WHERE NoCode = 'CK' AND NoBy = '20240102'")); },
         changed},
        {"OldOrderNumberTakenAgain", "ChangeOrder",
         [](StoreWindow& s) {
             s.exec(InsertOrder(QStringLiteral("T-7"), 7, QStringLiteral("T"), QStringLiteral("03"), QStringLiteral("12"),
                                QStringLiteral("A240102970"), kDay, 990));
         },
         orderTaken},
        {"RenumberedOrdersItemChanged", "ChangeOrder",
         [](StoreWindow& s) { s.exec(QStringLiteral("UPDATE ORDERI SET Qty = 4 WHERE OrderPID = 'T-11' AND ItemSeq = 1")); },
         changed},
        {"TableNumberIssuedSince", "ResetNextOrder",
         [](StoreWindow& s) { s.exec(QStringLiteral("UPDATE xxNo SET NoNext = 21 WHERE NoCode = '0312' AND NoBy = '20240102'")); },
         changed},
        // The deleted bill's order number S-1 given to another bill's order (a renumber onto the
        // number the deletion freed): two orders S-1 would share the day.
        {"DeletedBillsOrderNumberTakenAgain", "DeleteBill",
         [](StoreWindow& s) {
             s.exec(InsertOrder(QStringLiteral("S-1"), 1, QStringLiteral("S"), QStringLiteral("01"), QStringLiteral("40"),
                                QStringLiteral("A240102950"), kDay, 990));
         },
         orderTaken},
        {"DeletedBillsOrderNumberHeldByAnItem", "DeleteBill",
         [](StoreWindow& s) { s.exec(InsertItem(QStringLiteral("A240102950"), QStringLiteral("S-1"), 1, 1, kDay)); }, orderTaken},
        // The bill's number written since by a till into an item or an invoice of another bill.
        {"DeletedBillNumberHeldByAnItem", "DeleteBill",
         [](StoreWindow& s) { s.exec(InsertItem(QStringLiteral("A240102960"), QStringLiteral("T-5"), 5, 3, kDay)); }, taken},
        {"DeletedBillNumberHeldByAnInvoice", "DeleteBill",
         [](StoreWindow& s) { s.exec(InsertInvoice(QStringLiteral("ZN00000002"), QStringLiteral("A240102960"), kDay)); }, taken},
        {"DeletedBillNumberHeldByAnOrder", "DeleteBill",
         [](StoreWindow& s) {
             s.exec(InsertOrder(QStringLiteral("T-30"), 30, QStringLiteral("T"), QStringLiteral("03"), QStringLiteral("12"),
                                QStringLiteral("A240102960"), kDay, 990));
         },
         taken},
        // The invoice the deletion detached was given to another bill since: the undo cannot give it
        // back, so it gives back nothing.
        {"DetachedInvoiceAttachedElsewhere", "DeleteBill",
         [](StoreWindow& s) { s.exec(QStringLiteral("UPDATE INVOICE SET CheckNo = 'A240102950' WHERE InvNo = 'ZZ0000903'")); },
         changed},
        {"OldBillNumberHeldByAnItem", "ChangeBill",
         [](StoreWindow& s) { s.exec(InsertItem(QStringLiteral("A240102960"), QStringLiteral("T-5"), 5, 3, kDay)); }, taken},
        // A reset set back onto a serial taken since: bill ...006 renumbered into being, or table T's
        // order T-40, exactly what the resets themselves refuse.
        {"RestoredNextBillNumberTaken", "ResetNextBill",
         [](StoreWindow& s) { s.exec(InsertBill(QStringLiteral("A240102006"), kDay, 990)); }, taken},
        {"RestoredNextTableNumberTaken", "ResetNextOrder",
         [](StoreWindow& s) {
             s.exec(InsertOrder(QStringLiteral("T-40"), 40, QStringLiteral("T"), QStringLiteral("03"), QStringLiteral("12"),
                                QStringLiteral("A240102970"), kDay, 990));
         },
         orderTaken},
    };
    return cases;
}

class UndoRefused : public ::testing::TestWithParam<std::tuple<Backend, UndoRefusal>> {};

TEST_P(UndoRefused, ChangesNothingAndSaysWhy)
{
    const Backend backend = std::get<0>(GetParam());
    const UndoRefusal& r = std::get<1>(GetParam());
    if (backend == Backend::PostgreSQL) BREVIX_REQUIRE_PG();
    StoreWindow store;
    ASSERT_TRUE(store.open(backend));
    const CorrectionCase& c = Case(r.correction);
    store.run(c);
    r.meddle(store);
    const StoreDump before = store.dump();
    store.window().mnuHistory_Click();
    frmHistory& h = *store.window().frmHist;
    h.fgHistory->select(1, 1);
    store.forgetPrompts();
    store.script().answerBox(MsgResult::Yes).answerBox(MsgResult::OK);

    h.cmdUndo->click();

    ASSERT_EQ(store.script().boxes.size(), 2u) << store.script().boxTexts().join(QLatin1Char('|')).toStdString();
    const BoxRecord& refusal = store.script().boxes.back();
    EXPECT_EQ(refusal.text, QStringLiteral("無法復原:") + r.reason);
    EXPECT_EQ(refusal.icon, MsgIcon::Exclamation);
    EXPECT_EQ(store.recorder().messages, QStringList{});
    EXPECT_TRUE(SameStore(before, store.dump()));
    EXPECT_EQ(store.errorLog(), QString());
    // Still listed as it was, and still offered.
    EXPECT_EQ(HistoryRows(h), QList<QStringList>{HistoryRow(c)});
    h.fgHistory->select(1, 1);
    EXPECT_TRUE(h.cmdUndo->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Journal, UndoRefused,
                         ::testing::Combine(::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                                            ::testing::ValuesIn(UndoRefusals())),
                         BackendCaseName<UndoRefusal>);

// ---------------------------------------------------------------------------------------------
// The journal around the corrections.

class JournalTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        if (GetParam() == Backend::PostgreSQL) BREVIX_REQUIRE_PG();
        ASSERT_TRUE(store.open(GetParam()));
    }
    fmBrevix& w() { return store.window(); }
    frmHistory& history()
    {
        w().mnuHistory_Click();
        return *w().frmHist;
    }
    // Sets the state of every journal entry (as a correction that died before marking it leaves it).
    void setJournalState(JournalState state)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(JournalFile().toUtf8().constData(), &db), SQLITE_OK);
        const std::string sql = "UPDATE Correction SET State = " + std::to_string(static_cast<int>(state));
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }

    StoreWindow store;
};

TEST_P(JournalTest, AFailedCorrectionIsNotOffered)
{
    store.injectFailure(QStringLiteral("ORDERI"), QStringLiteral("DELETE"));
    store.run(Case("DeleteBill"), /*reportExpected=*/true);
    ASSERT_EQ(store.script().boxes.size(), 2u);
    EXPECT_EQ(HistoryRows(history()), QList<QStringList>{});
    // Its entry says so.
    CorrectionJournal journal;
    const std::vector<JournalEntry> entries = journal.entries(MaskPasswords(gCNT->connectionString()), kDay);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.front().state, JournalState::Failed);
}

TEST_P(JournalTest, PendingEntriesAreSettledByTheStore)
{
    // The next bill number set to 7 and an order renumbered, each left pending as if the program
    // had died right after its commit; the renumbering then never reached the store after all.
    store.run(Case("ResetNextBill"));
    store.run(Case("ChangeOrder"));
    setJournalState(JournalState::Pending);
    for (const char* table : {"ORDERH", "ORDERI"})
        store.exec(QStringLiteral("UPDATE %1 SET OrderPID = 'T-7', TblSeq = 7 WHERE OrderPID = 'T-11'").arg(QLatin1String(table)));

    EXPECT_EQ(HistoryRows(history()), QList<QStringList>{HistoryRow(Case("ResetNextBill"))});
    CorrectionJournal journal;
    const std::vector<JournalEntry> entries = journal.entries(MaskPasswords(gCNT->connectionString()), kDay);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].state, JournalState::Failed);   // the renumbering, newest
    EXPECT_EQ(entries[1].state, JournalState::Done);
}

TEST_P(JournalTest, SurvivesARestartOfTheProgram)
{
    const CorrectionCase& c = Case("DeleteBill");
    StoreDump expected = store.dump();
    AddAudit(expected, Audit(c.action, c.auditMessage));
    AddAudit(expected, Audit(QStringLiteral("復原"), QStringLiteral("復原:") + c.auditMessage));
    store.run(c);

    store.restart();
    frmHistory& h = history();
    EXPECT_EQ(HistoryRows(h), QList<QStringList>{HistoryRow(c)});
    h.fgHistory->select(1, 1);
    store.script().answerBox(MsgResult::Yes);
    h.cmdUndo->click();
    EXPECT_TRUE(SameStore(expected, store.dump()));
    EXPECT_EQ(store.errorLog(), QString());
}

TEST_P(JournalTest, AJournalThatCannotBeWrittenLetsTheCorrectionGoOn)
{
    const QScopedValueRollback keep(gJnlFile, store.folder().file(QStringLiteral("journal")));
    ASSERT_TRUE(QDir().mkpath(gJnlFile));   // a folder where the file should be
    const CorrectionCase& c = Case("ChangeBill");
    StoreDump expected = store.dump();
    c.change(expected);
    AddAudit(expected, Audit(c.action, c.auditMessage));

    store.run(c);

    EXPECT_TRUE(SameStore(expected, store.dump()));
    EXPECT_EQ(store.recorder().messages, c.messages);
    EXPECT_EQ(store.errorRecords(), 1);
    EXPECT_TRUE(store.errorLog().contains(QStringLiteral("WriteJournal"))) << store.errorLog().toStdString();
    EXPECT_TRUE(store.script().boxes.empty());

    // The history says it cannot be undone.
    frmHistory& h = history();
    EXPECT_EQ(HistoryRows(h), QList<QStringList>{HistoryRow(c, QStringLiteral("無法復原"))});
    h.fgHistory->select(1, 1);
    EXPECT_FALSE(h.cmdUndo->isEnabled());
}

TEST_P(JournalTest, ListsTheCorrectionsOfTheOperationDayOnThisStoreNewestFirst)
{
    store.run(Case("ResetNextBill"));
    store.run(Case("ChangeOrder"));
    EXPECT_EQ(HistoryRows(history()), (QList<QStringList>{HistoryRow(Case("ChangeOrder")), HistoryRow(Case("ResetNextBill"))}));
    w().frmHist->close();

    // Another day lists nothing.
    w().SetOpDate(kOtherDay, QStringLiteral("2024/01/03"));
    EXPECT_EQ(HistoryRows(history()), QList<QStringList>{});
    w().frmHist->close();
    w().SetOpDate(kDay, QStringLiteral("2024/01/02"));

    // Another store (the same journal file, another connection string) lists nothing either.
    CorrectionJournal journal;
    EXPECT_TRUE(journal.entries(QStringLiteral("Provider=SQLite;Data Source=other.db"), kDay).empty());
    EXPECT_EQ(journal.entries(MaskPasswords(gCNT->connectionString()), kDay).size(), 2u);
}

// Rows come back exactly: NULLs, a date with milliseconds, decimals with their scale, a
// floating-point value, blanks around a text.
TEST_P(JournalTest, RowsComeBackExactly)
{
    const bool sqlite = GetParam() == Backend::SQLite;
    const QString timestamp = sqlite ? QStringLiteral("DATETIME") : QStringLiteral("timestamp");
    const QString real = sqlite ? QStringLiteral("REAL") : QStringLiteral("double precision");
    store.exec(QStringLiteral("ALTER TABLE ORDERI ADD COLUMN Discount NUMERIC(10,2)"));
    store.exec(QStringLiteral("ALTER TABLE ORDERI ADD COLUMN Weight %1").arg(real));
    store.exec(QStringLiteral("ALTER TABLE ORDERI ADD COLUMN ServedAt %1").arg(timestamp));
    store.exec(QStringLiteral("ALTER TABLE ORDERI ADD COLUMN Note VARCHAR(20)"));
    store.exec(QStringLiteral("ALTER TABLE ORDERH ADD COLUMN Ratio NUMERIC"));
    store.exec(QStringLiteral("UPDATE ORDERI SET Discount = 1.50, Weight = 0.1, ServedAt = '2024-01-02 12:34:56.789', "
                              "Note = '  a note  ' WHERE RefCheckNo = 'A240102960' AND ItemSeq = 1"));
    store.exec(QStringLiteral("UPDATE ORDERI SET Weight = 1e-7 WHERE RefCheckNo = 'A240102960' AND ItemSeq = 2"));
    store.exec(QStringLiteral("UPDATE ORDERH SET Ratio = 12.500 WHERE CheckNo = 'A240102960'"));
    // The values as the store keeps them, read by the store itself.
    const QString exact = sqlite
        ? QStringLiteral("SELECT ItemSeq || '|' || quote(Discount) || '|' || typeof(Discount) || '|' || quote(Weight) || '|' "
                         "|| quote(ServedAt) || '|' || quote(Note) || '|' || quote(Ratio) || '|' || typeof(Ratio) "
                         "FROM ORDERI JOIN ORDERH USING (OrderDate, OrderPID) WHERE RefCheckNo = 'A240102960' "
                         "ORDER BY ItemSeq")
        : QStringLiteral("SELECT ItemSeq || '|' || COALESCE(Discount::text, 'null') || '|' || COALESCE(Weight::text, 'null') "
                         "|| '|' || COALESCE(ServedAt::text, 'null') || '|' || COALESCE('[' || Note || ']', 'null') || '|' "
                         "|| COALESCE(Ratio::text, 'null') FROM ORDERI JOIN ORDERH USING (OrderDate, OrderPID) "
                         "WHERE RefCheckNo = 'A240102960' ORDER BY ItemSeq");
    const QStringList before = store.column(Statement(exact));
    ASSERT_EQ(before.size(), 2);
    StoreDump expected = store.dump();
    const CorrectionCase& c = Case("DeleteBill");
    AddAudit(expected, Audit(c.action, c.auditMessage));
    AddAudit(expected, Audit(QStringLiteral("復原"), QStringLiteral("復原:") + c.auditMessage));

    store.run(c);
    frmHistory& h = history();
    h.fgHistory->select(1, 1);
    store.script().answerBox(MsgResult::Yes);
    h.cmdUndo->click();

    EXPECT_TRUE(SameStore(expected, store.dump()));
    EXPECT_EQ(store.column(Statement(exact)), before);
    EXPECT_EQ(store.errorLog(), QString());
}

// Every column type comes back exact, and the columns a store computes are left to it: a
// timestamp's microseconds and a time's fraction, a decimal's scale, a column named with a keyword
// ("Group", which the journal's own reads must quote too), a generated column, and on PostgreSQL a
// GENERATED ALWAYS identity, which goes back with its value.
TEST_P(JournalTest, EveryColumnTypeComesBack)
{
    const bool sqlite = GetParam() == Backend::SQLite;
    const QStringList columns = sqlite
        ? QStringList{QStringLiteral("\"Group\" VARCHAR(10)"), QStringLiteral("Twice INTEGER GENERATED ALWAYS AS (Qty * 2) VIRTUAL"),
                      QStringLiteral("ServedAt DATETIME"), QStringLiteral("PrepTime TIME"), QStringLiteral("Discount NUMERIC(12,4)")}
        : QStringList{QStringLiteral("\"Group\" varchar(10)"), QStringLiteral("Twice integer GENERATED ALWAYS AS (Qty * 2) STORED"),
                      QStringLiteral("ServedAt timestamp(6)"), QStringLiteral("PrepTime time(6)"),
                      QStringLiteral("Discount numeric(12,4)"), QStringLiteral("LineId integer GENERATED ALWAYS AS IDENTITY")};
    for (const QString& column : columns) store.exec(QStringLiteral("ALTER TABLE ORDERI ADD COLUMN ") + column);
    store.exec(QStringLiteral("UPDATE ORDERI SET \"Group\" = 'g1', ServedAt = '2024-01-02 12:34:56.789123', "
                              "PrepTime = '00:12:34.567891', Discount = 1.2345 WHERE RefCheckNo = 'A240102960' AND ItemSeq = 1"));
    store.exec(QStringLiteral("UPDATE ORDERI SET ServedAt = '2024-01-02 23:59:59.000001' WHERE RefCheckNo = 'A240102960' AND ItemSeq = 2"));
    const QString exact = sqlite
        ? QStringLiteral("SELECT ItemSeq || '|' || quote(\"Group\") || '|' || Twice || '|' || quote(ServedAt) || '|' || "
                         "quote(PrepTime) || '|' || quote(Discount) FROM ORDERI WHERE RefCheckNo = 'A240102960' ORDER BY ItemSeq")
        : QStringLiteral("SELECT ItemSeq || '|' || COALESCE(\"Group\", 'null') || '|' || Twice || '|' || ServedAt::text || '|' || "
                         "COALESCE(PrepTime::text, 'null') || '|' || COALESCE(Discount::text, 'null') || '|' || LineId "
                         "FROM ORDERI WHERE RefCheckNo = 'A240102960' ORDER BY ItemSeq");
    const QStringList before = store.column(Statement(exact));
    ASSERT_EQ(before.size(), 2);
    EXPECT_TRUE(before.first().contains(QStringLiteral("56.789123"))) << before.first().toStdString();
    StoreDump expected = store.dump();
    const CorrectionCase& c = Case("DeleteBill");
    AddAudit(expected, Audit(c.action, c.auditMessage));
    AddAudit(expected, Audit(QStringLiteral("復原"), QStringLiteral("復原:") + c.auditMessage));

    store.run(c);
    EXPECT_EQ(store.errorLog(), QString()) << "the journal reads the table";
    frmHistory& h = history();
    EXPECT_EQ(HistoryRows(h), QList<QStringList>{HistoryRow(c)});
    h.fgHistory->select(1, 1);
    store.forgetPrompts();
    store.script().answerBox(MsgResult::Yes);
    h.cmdUndo->click();

    EXPECT_EQ(store.script().boxTexts().size(), 1) << store.script().boxTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(store.recorder().messages, QStringList{QStringLiteral("復原完成")});
    EXPECT_TRUE(SameStore(expected, store.dump()));
    EXPECT_EQ(store.column(Statement(exact)), before);
    EXPECT_EQ(store.errorLog(), QString());
}

// A row the store no longer takes as it was (here a rule set up since, that refuses every new
// item) refuses the undo with the store's reason, never an error box; nothing changes, and the
// deletion is still offered.
TEST_P(JournalTest, ARowTheStoreNoLongerTakesRefusesTheUndo)
{
    const CorrectionCase& c = Case("DeleteBill");
    store.run(c);
    store.injectFailure(QStringLiteral("ORDERI"), QStringLiteral("INSERT"));
    const StoreDump before = store.dump();
    frmHistory& h = history();
    h.fgHistory->select(1, 1);
    store.forgetPrompts();
    store.script().answerBox(MsgResult::Yes).answerBox(MsgResult::OK);

    h.cmdUndo->click();

    ASSERT_EQ(store.script().boxes.size(), 2u) << store.script().boxTexts().join(QLatin1Char('|')).toStdString();
    const BoxRecord& refusal = store.script().boxes.back();
    EXPECT_TRUE(refusal.text.startsWith(QStringLiteral("無法復原:"))) << refusal.text.toStdString();
    EXPECT_TRUE(refusal.text.contains(QStringLiteral("injected"))) << refusal.text.toStdString();
    EXPECT_EQ(refusal.icon, MsgIcon::Exclamation);
    EXPECT_TRUE(SameStore(before, store.dump()));
    EXPECT_EQ(store.errorLog(), QString());
    EXPECT_EQ(HistoryRows(h), QList<QStringList>{HistoryRow(c)});
    h.fgHistory->select(1, 1);
    EXPECT_TRUE(h.cmdUndo->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Journal, JournalTest, ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         [](const ::testing::TestParamInfo<Backend>& info) { return BackendName(info.param); });

}  // namespace
}  // namespace brevix::test
