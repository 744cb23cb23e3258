// The history window and undo from it, on SQLite and on the PostgreSQL test server: each of the
// five corrections is listed with its user, workstation, action and content, and undone from the
// window after its question, with "復原完成" in the status line and its list shown again; a
// question says beforehand when a correction could not be undone; fixed-width keys appear without
// their padding; a refused undo shows its box and leaves the entry offered. What the journal and
// undo do on the store is tested without a window (tests/corrections/journalTest.cpp).
#include "correctionsFixture.h"

#include "support/pgDatabase.h"

#include "controls/elasticPanel.h"
#include "controls/flexGrid.h"
#include "corrections/correctionJournal.h"
#include "window/frmHistory.h"

#include <QDir>
#include <QPushButton>
#include <QScopedValueRollback>

#include <functional>
#include <optional>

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
    ASSERT_EQ(ErrorLog(), QString());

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
    EXPECT_FALSE(ColumnTexts(list, c.orders ? 6 : 2).contains(QStringLiteral("<not reloaded>")));
    EXPECT_EQ(ErrorLog(), QString());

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

// The question each command asks before it runs (the deletion's, or the box that asks for a
// number) says, before the user answers, that the correction could not be undone when the journal
// cannot be opened: the question as before, the sentence on a line of its own. The correction then
// goes on as the user chose, and is listed as one that cannot be undone.
TEST_P(UndoTest, TheQuestionSaysBeforehandThatTheCorrectionCouldNotBeUndone)
{
    const CorrectionCase& c = test();
    const QScopedValueRollback keep(gJnlFile, store.folder().file(QStringLiteral("journal")));
    ASSERT_TRUE(QDir().mkpath(gJnlFile));   // a folder where the file should be
    const QString sentence = QStringLiteral("此修改無法寫入修改紀錄，完成後將無法復原。");
    const QMap<std::string, QString> prompts = {{"ChangeBill", QStringLiteral("請輸入新單號(3碼):")},
                                                {"ResetNextBill", QStringLiteral("請輸入新序號(數字):")},
                                                {"ChangeOrder", QStringLiteral("請輸入新番號(數字):")},
                                                {"ResetNextOrder", QStringLiteral("請輸入新序號(數字):")}};

    store.run(c);

    if (c.asksYes) {
        ASSERT_FALSE(store.script().boxes.empty());
        EXPECT_EQ(store.script().boxes.front().text,
                  QStringLiteral("刪除帳單號碼:A240102960\n點單 1 筆、明細 2 筆、發票 1 張\n") + sentence);
    } else {
        ASSERT_EQ(store.script().inputs.size(), 1u);
        ASSERT_TRUE(prompts.contains(c.name)) << c.name;
        EXPECT_EQ(store.script().inputs.front().prompt, sentence + QLatin1Char('\n') + prompts.value(c.name));
    }
    EXPECT_EQ(HistoryRows(history()), QList<QStringList>{HistoryRow(c, QStringLiteral("無法復原"))});
}

INSTANTIATE_TEST_SUITE_P(Journal, UndoTest,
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
        Exec(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE char(12)").arg(QLatin1String(table), QLatin1String(column)));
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
    EXPECT_EQ(ErrorLog(), QString());
}

INSTANTIATE_TEST_SUITE_P(PostgreSQL, FixedWidthKeys, ::testing::ValuesIn(FiveCorrections()),
                         [](const ::testing::TestParamInfo<CorrectionCase>& info) { return info.param.name; });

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
    StoreWindow store;
};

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
    EXPECT_EQ(ErrorLog(), QString());
    EXPECT_EQ(HistoryRows(h), QList<QStringList>{HistoryRow(c)});
    h.fgHistory->select(1, 1);
    EXPECT_TRUE(h.cmdUndo->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Journal, JournalTest, ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         BackendParamName);


}  // namespace
}  // namespace brevix::test
