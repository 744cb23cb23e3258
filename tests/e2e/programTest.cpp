// The real program in a virtual display. Each test makes a program folder (the executable, its
// settings file, a sample store and the message catalogue), starts the program there, works it
// with key and mouse events as a user would, and reads the outcome from the store database: the
// SQLite file itself, or the PostgreSQL database over ODBC.
//
// Controls are found by their places in twips (15 to a pixel) from the window's top-left corner,
// or from the top-left corner of the tab pages, which is measured once on the screen from the
// light yellow operation-date box. Rows of a list are chosen from the keyboard.
#include "e2e/desktop.h"
#include "e2e/windowPlaces.h"

#include "support/pgDatabase.h"
#include "support/testStore.h"

#include "controls/twips.h"
#include "sampleStore.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QVariant>
#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <gtest/gtest.h>

#ifndef BREVIX_EXECUTABLE
#error "BREVIX_EXECUTABLE names the program under test"
#endif

namespace brevix::test::e2e {
namespace {

// The store's business day, a Sunday, and the Monday after it, which has bills of its own.
const QDate kDay(2024, 3, 31);
const QDate kNextDay(2024, 4, 1);
constexpr int kBills = 8;

const QString kHistoryWindow = QStringLiteral("^修改紀錄$");
const QString kCalendarWindow = QStringLiteral("^選取日期$");

// Reads the store from outside the program, through a connection of its own.
class StoreReader {
public:
    StoreReader(const QString& driver, const QString& databaseName)
        : name_(QStringLiteral("e2e-reader-%1").arg(++counter_))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, name_);
        db.setDatabaseName(databaseName);
        if (!db.open()) ADD_FAILURE() << "cannot read the store: " << db.lastError().text().toStdString();
    }
    ~StoreReader()
    {
        QSqlDatabase::database(name_, false).close();
        QSqlDatabase::removeDatabase(name_);
    }
    StoreReader(const StoreReader&) = delete;
    StoreReader& operator=(const StoreReader&) = delete;

    // The first column of every row, as text (NULL gives an empty text).
    QStringList column(const QString& sql, const QVariantList& values = {}) const
    {
        QStringList texts;
        QSqlQuery query(QSqlDatabase::database(name_, false));
        query.setForwardOnly(true);
        if (!query.prepare(sql)) {
            ADD_FAILURE() << sql.toStdString() << ": " << query.lastError().text().toStdString();
            return texts;
        }
        for (const QVariant& value : values) query.addBindValue(value);
        if (!query.exec()) {
            ADD_FAILURE() << sql.toStdString() << ": " << query.lastError().text().toStdString();
            return texts;
        }
        while (query.next()) texts << query.value(0).toString().trimmed();
        return texts;
    }

    int number(const QString& sql, const QVariantList& values = {}) const
    {
        const QStringList texts = column(sql, values);
        return texts.isEmpty() ? -1 : texts.first().toInt();
    }

    int audits(const QString& action) const
    {
        return number(QStringLiteral("SELECT COUNT(*) FROM xxAPLOG WHERE ActionID = ?"), {action});
    }

    // Every row of a table, each as its values joined by "|" (NULL as "<null>"), sorted.
    QStringList rows(const QString& table) const
    {
        QStringList rows;
        QSqlQuery query(QSqlDatabase::database(name_, false));
        if (!query.exec(QStringLiteral("SELECT * FROM ") + table)) {
            ADD_FAILURE() << table.toStdString() << ": " << query.lastError().text().toStdString();
            return rows;
        }
        while (query.next()) {
            QStringList values;
            for (int i = 0; i < query.record().count(); ++i)
                values << (query.isNull(i) ? QStringLiteral("<null>") : query.value(i).toString());
            rows << values.join(QLatin1Char('|'));
        }
        rows.sort();
        return rows;
    }

private:
    static inline std::atomic<int> counter_{0};
    QString name_;
};

class ProgramTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        const QString display = qEnvironmentVariable("BREVIX_TEST_DISPLAY");
        // The test command starts the display, so its absence is a fault.
        if (display.isEmpty()) GTEST_FAIL() << "BREVIX_TEST_DISPLAY is not set: no virtual display (scripts/test.sh starts one)";
        if (GetParam() == Backend::PostgreSQL) BREVIX_REQUIRE_PG();
        desktop_.emplace(display);
        QString missing;
        ASSERT_TRUE(desktop_->toolsPresent(&missing)) << missing.toStdString() << " is missing (scripts/setup.sh installs it)";
        ASSERT_TRUE(folder_.isValid());

        sample::FolderSpec spec;
        spec.folder = folder_.path();
        spec.store.day = kDay;
        spec.store.bills = kBills;
        spec.store.neighbourBills = 3;
        if (GetParam() == Backend::PostgreSQL) {
            pg_ = std::make_unique<PgDatabase>();
            ASSERT_TRUE(pg_->isReady());
            spec.odbc = pg_->odbcString();
        }
        try {
            sample::createProgramFolder(spec);
        } catch (const std::exception& e) {
            FAIL() << "sample store: " << e.what();
        }
        program_ = folder_.filePath(QStringLiteral("brevix"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(BREVIX_EXECUTABLE), program_)) << BREVIX_EXECUTABLE;
        QFile::setPermissions(program_, QFile::permissions(program_) | QFileDevice::ExeOwner);
        ASSERT_TRUE(QDir().mkpath(folder_.filePath(QStringLiteral("home"))));

        if (GetParam() == Backend::PostgreSQL)
            reader_ = std::make_unique<StoreReader>(QStringLiteral("QODBC"), pg_->odbcString());
        else
            reader_ = std::make_unique<StoreReader>(QStringLiteral("QSQLITE"), folder_.filePath(QStringLiteral("store.db")));
    }

    void TearDown() override
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(kWaitMs);
        }
        reader_.reset();
        pg_.reset();
    }

    // Starts a copy of the program in its folder, on the virtual display.
    void launch(QProcess& process, const QStringList& arguments = {},
                QProcess::ProcessChannelMode channels = QProcess::ForwardedChannels) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), desktop_->display());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // The per-user settings of the program stay inside the test's folder.
        env.insert(QStringLiteral("HOME"), folder_.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder_.filePath(QStringLiteral("home/.config")));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(QDir::rootPath());
        process.setProcessChannelMode(channels);
        process.start(program_, arguments);
    }

    // Where the window belongs: at the right edge of the screen, 375 twips above its bottom.
    QRect expectedPlace() const
    {
        const QSize screen = desktop_->screenSize();
        const QPoint size = pixels(kWindow.width, kWindow.height);
        return QRect(screen.width() - size.x(), screen.height() - size.y() - twipsToPixels(kBottomGap), size.x(),
                     size.y());
    }

    // Starts the program and waits for its window to come up and move to its place (it is
    // shown, and painted, before start-up places it); false (with a failure) when it does not.
    bool startProgram()
    {
        launch(process_);
        if (!process_.waitForStarted(kWaitMs)) {
            ADD_FAILURE() << "the program did not start: " << process_.errorString().toStdString();
            return false;
        }
        window_ = desktop_->waitForWindow(pid(), kMainWindow);
        if (window_.isEmpty()) {
            ADD_FAILURE() << "no window came up" << diagnostics();
            return false;
        }
        const QRect place = expectedPlace();
        if (!waitUntil([&] { return (windowRect_ = desktop_->geometry(window_)) == place; })) {
            ADD_FAILURE() << "the window is at " << windowRect_.x() << "," << windowRect_.y() << " size "
                          << windowRect_.width() << "x" << windowRect_.height() << ", not at " << place.x() << ","
                          << place.y() << " size " << place.width() << "x" << place.height() << diagnostics();
            return false;
        }
        return true;
    }

    qint64 pid() const { return process_.processId(); }

    // The top-left corner of the tab pages on the screen, from the operation-date box.
    bool findPages()
    {
        std::optional<QPoint> box;
        waitUntil([&] {
            box = centreOfColour(desktop_->grab(window_), kOPDateColour);
            return box.has_value();
        });
        if (!box) {
            ADD_FAILURE() << "the operation-date box is not on the screen";
            return false;
        }
        pageOrigin_ = windowRect_.topLeft() + *box - centreOf(kOPDate);
        return true;
    }

    QPoint onPage(const Place& place) const { return pageOrigin_ + centreOf(place); }

    // Clicks into a list of the page in front (somewhere in its first rows); the window gets the
    // keyboard.
    void clickInto(const Place& grid) const
    {
        desktop_->click(pageOrigin_ + pixels(grid.left + 1500, grid.top + 900));
        EXPECT_TRUE(desktop_->focus(window_)) << "the window did not take the keyboard";
    }

    // Makes row (1 the first data row) the current row of a list: a click into it, then the
    // keyboard from its first row.
    void selectRow(const Place& grid, int row) const
    {
        clickInto(grid);
        QStringList keys{QStringLiteral("ctrl+Home")};
        for (int i = 1; i < row; ++i) keys << QStringLiteral("Down");
        desktop_->keys(keys);
    }

    void press(const Place& button) const { desktop_->click(onPage(button)); }

    bool answer(const QString& key, const QString& text = QString()) const
    {
        return answerBox(*desktop_, pid(), key, text);
    }

    // Waits until the audit table holds count records of action.
    bool waitForAudit(const QString& action, int count = 1) const
    {
        return waitUntil([&] { return reader_->audits(action) >= count; });
    }

    QStringList auditMessages(const QString& action) const
    {
        return reader_->column(QStringLiteral("SELECT LogMsg FROM xxAPLOG WHERE ActionID = ?"), {action});
    }

    // The error log of the program, for the message of a failing check.
    std::string diagnostics() const
    {
        QFile log(folder_.filePath(QStringLiteral("brevix.ERR")));
        if (!log.open(QIODevice::ReadOnly)) return {};
        return "\nerror log:\n" + log.readAll().toStdString();
    }

    // With BREVIX_SCREENSHOTS set, a picture of a window of the run on the SQLite store goes into
    // that folder under name.
    void screenshot(const QString& window, const QString& name) const
    {
        const QString target = qEnvironmentVariable("BREVIX_SCREENSHOTS");
        if (target.isEmpty() || GetParam() != Backend::SQLite) return;
        ASSERT_TRUE(QDir().mkpath(target));
        const QImage picture = desktop_->grabSettled(window);
        ASSERT_FALSE(picture.isNull()) << "no picture of " << name.toStdString();
        EXPECT_TRUE(picture.save(QDir(target).filePath(name), "PNG")) << name.toStdString();
    }

    QString billPrefix(const QDate& day) const { return QStringLiteral("A") + day.toString(QStringLiteral("yyMMdd")); }

    // The bills of a day in the order of the bill list.
    QStringList billsOf(const QDate& day) const
    {
        return reader_->column(QStringLiteral("SELECT CheckNo FROM OCHECK WHERE CheckNo LIKE ? ORDER BY CheckNo"),
                               {billPrefix(day) + QLatin1Char('%')});
    }

    int rowsWith(const QString& table, const QString& column, const QString& value) const
    {
        return reader_->number(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(table, column), {value});
    }

    std::optional<Desktop> desktop_;
    QTemporaryDir folder_;
    std::unique_ptr<PgDatabase> pg_;
    std::unique_ptr<StoreReader> reader_;
    QString program_;
    QProcess process_;
    QString window_;
    QRect windowRect_;
    QPoint pageOrigin_;
};

TEST_P(ProgramTest, WindowOpensAtTheBottomRightAndASecondCopyEndsAtOnce)
{
    // The window comes to the bottom-right corner with its size (startProgram waits for it).
    ASSERT_TRUE(startProgram());
    EXPECT_EQ(windowRect_.size(), QSize(713, 529));

    // Another program's window has the keyboard.
    QProcess other;
    QProcessEnvironment otherEnv = QProcessEnvironment::systemEnvironment();
    otherEnv.insert(QStringLiteral("DISPLAY"), desktop_->display());
    other.setProcessEnvironment(otherEnv);
    other.start(QStringLiteral("xmessage"), {QStringLiteral("-title"), QStringLiteral("e2e-other"), QStringLiteral("another program")});
    const auto endOther = qScopeGuard([&] {
        other.kill();
        other.waitForFinished(kWaitMs);
    });
    const QString otherWindow = desktop_->waitForWindow(0, QStringLiteral("^e2e-other$"));
    ASSERT_FALSE(otherWindow.isEmpty()) << "xmessage (x11-utils) showed no window";
    ASSERT_TRUE(desktop_->focus(otherWindow));
    ASSERT_TRUE(desktop_->above(otherWindow, window_));

    QProcess second;
    launch(second);
    ASSERT_TRUE(second.waitForStarted(kWaitMs));
    ASSERT_TRUE(second.waitForFinished(kWaitMs)) << "the second copy kept running";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);

    EXPECT_EQ(process_.state(), QProcess::Running);
    EXPECT_EQ(desktop_->windows(0, kMainWindow), QStringList{window_}) << "one window, of the first copy";
    // Raised above the other program's window. (It asks for the keyboard too, but the X server
    // gives that only to a request newer than the last focus change, which no window manager
    // arbitrates here.)
    EXPECT_TRUE(waitUntil([&] { return desktop_->above(window_, otherWindow); }))
        << "the running window did not come to the front";

    // A second start naming other settings: the running copy still answers alone, and the user
    // is told that those settings were not opened, in a box and on the error output, status 1.
    ASSERT_TRUE(desktop_->focus(otherWindow));
    const QString otherSettings = folder_.filePath(QStringLiteral("other.ini"));
    QProcess withOptions;
    launch(withOptions, {QStringLiteral("--config"), otherSettings}, QProcess::SeparateChannels);
    ASSERT_TRUE(withOptions.waitForStarted(kWaitMs));
    EXPECT_TRUE(waitUntil([&] { return desktop_->above(window_, otherWindow); }))
        << "the running window did not come to the front";
    EXPECT_TRUE(answerBox(*desktop_, withOptions.processId(), QStringLiteral("Return")))
        << "no box told that the settings were not opened";
    ASSERT_TRUE(withOptions.waitForFinished(kWaitMs)) << "the second copy kept running";
    EXPECT_EQ(withOptions.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(withOptions.exitCode(), 1);
    const QString said = QString::fromLocal8Bit(withOptions.readAllStandardError());
    EXPECT_TRUE(said.contains(QStringLiteral("The settings %1 were not opened").arg(otherSettings))) << said.toStdString();
    EXPECT_EQ(process_.state(), QProcess::Running);
    EXPECT_EQ(desktop_->windows(0, kMainWindow), QStringList{window_}) << "one window, of the first copy";
    EXPECT_FALSE(QFile::exists(folder_.filePath(QStringLiteral("brevix.ERR")))) << diagnostics();
}

TEST_P(ProgramTest, BillIsDeletedRenumberedAndTheNextBillNumberReset)
{
    ASSERT_TRUE(startProgram());
    ASSERT_TRUE(findPages());
    screenshot(window_, QStringLiteral("window-bills.png"));
    const QStringList bills = billsOf(kDay);
    ASSERT_EQ(bills.size(), kBills);

    // Deletion: the first bill in the list with orders, items and invoices.
    int row = 0;
    for (int i = 0; i < bills.size() && row == 0; ++i) {
        if (rowsWith(QStringLiteral("ORDERH"), QStringLiteral("CheckNo"), bills[i]) > 0
            && rowsWith(QStringLiteral("ORDERI"), QStringLiteral("RefCheckNo"), bills[i]) > 0
            && rowsWith(QStringLiteral("INVOICE"), QStringLiteral("CheckNo"), bills[i]) > 0)
            row = i + 1;
    }
    ASSERT_GT(row, 0) << "the sample day has no bill with orders, items and invoices";
    const QString deleted = bills[row - 1];
    const QStringList invoices =
        reader_->column(QStringLiteral("SELECT InvNo FROM INVOICE WHERE CheckNo = ?"), {deleted});

    selectRow(kBillGrid, row);
    press(kDeleteButton);
    ASSERT_TRUE(answer(QStringLiteral("Return"))) << "no question before the deletion" << diagnostics();
    ASSERT_TRUE(waitForAudit(QStringLiteral("帳單刪除"))) << diagnostics();
    EXPECT_EQ(rowsWith(QStringLiteral("OCHECK"), QStringLiteral("CheckNo"), deleted), 0);
    EXPECT_EQ(rowsWith(QStringLiteral("ORDERH"), QStringLiteral("CheckNo"), deleted), 0);
    EXPECT_EQ(rowsWith(QStringLiteral("ORDERI"), QStringLiteral("RefCheckNo"), deleted), 0);
    for (const QString& invoice : invoices)
        EXPECT_EQ(reader_->column(QStringLiteral("SELECT CheckNo FROM INVOICE WHERE InvNo = ?"), {invoice}),
                  QStringList{QString()})
            << invoice.toStdString();
    EXPECT_EQ(reader_->number(QStringLiteral("SELECT COUNT(*) FROM xxAPLOG")), 1);
    EXPECT_EQ(auditMessages(QStringLiteral("帳單刪除")), QStringList{QStringLiteral("單號:") + deleted});

    // Renumbering: the first bill of the reloaded list gets the serial 777.
    const QString old = bills[0] == deleted ? bills[1] : bills[0];
    const QString renumbered = old.left(7) + QStringLiteral("777");
    const int orders = rowsWith(QStringLiteral("ORDERH"), QStringLiteral("CheckNo"), old);
    const int items = rowsWith(QStringLiteral("ORDERI"), QStringLiteral("RefCheckNo"), old);
    const int invoicesOfOld = rowsWith(QStringLiteral("INVOICE"), QStringLiteral("CheckNo"), old);
    selectRow(kBillGrid, 1);
    press(kUpdateButton);
    ASSERT_TRUE(answer(QStringLiteral("Return"), QStringLiteral("777"))) << "no input box" << diagnostics();
    ASSERT_TRUE(waitForAudit(QStringLiteral("帳單修改"))) << diagnostics();
    EXPECT_EQ(rowsWith(QStringLiteral("OCHECK"), QStringLiteral("CheckNo"), old), 0);
    EXPECT_EQ(rowsWith(QStringLiteral("OCHECK"), QStringLiteral("CheckNo"), renumbered), 1);
    EXPECT_EQ(rowsWith(QStringLiteral("ORDERH"), QStringLiteral("CheckNo"), renumbered), orders);
    EXPECT_EQ(rowsWith(QStringLiteral("ORDERI"), QStringLiteral("RefCheckNo"), renumbered), items);
    EXPECT_EQ(rowsWith(QStringLiteral("INVOICE"), QStringLiteral("CheckNo"), renumbered), invoicesOfOld);
    EXPECT_EQ(auditMessages(QStringLiteral("帳單修改")),
              QStringList{QStringLiteral("單號:") + old + QStringLiteral("->") + renumbered});

    // The next bill number of the day.
    selectRow(kBillGrid, 1);
    press(kResetButton);
    ASSERT_TRUE(answer(QStringLiteral("Return"), QStringLiteral("50"))) << "no input box" << diagnostics();
    ASSERT_TRUE(waitForAudit(QStringLiteral("CK號修改"))) << diagnostics();
    EXPECT_EQ(reader_->number(QStringLiteral("SELECT NoNext FROM xxNo WHERE NoCode = 'CK' AND NoBy = ?"),
                              {kDay.toString(QStringLiteral("yyyyMMdd"))}),
              50);
    EXPECT_EQ(auditMessages(QStringLiteral("CK號修改")), QStringList{QStringLiteral("下一張帳單序號改為->50")});
    EXPECT_EQ(reader_->number(QStringLiteral("SELECT COUNT(*) FROM xxAPLOG")), 3);
}

TEST_P(ProgramTest, TableOrderIsRenumberedAndTheTablesNextNumberReset)
{
    ASSERT_TRUE(startProgram());
    ASSERT_TRUE(findPages());
    // To the order page from the keyboard; the operation-date box goes out of sight.
    clickInto(kBillGrid);
    desktop_->keys({QStringLiteral("ctrl+Tab")});
    ASSERT_TRUE(waitUntil([&] { return !centreOfColour(desktop_->grab(window_), kOPDateColour); }))
        << "the order page did not come to the front";
    screenshot(window_, QStringLiteral("window-orders.png"));

    // The list is ordered by area and table name: its first row is an order of this table.
    const QString dayBills = billPrefix(kDay) + QLatin1Char('%');
    const QStringList tables = reader_->column(
        QStringLiteral("SELECT TblName FROM ORDERH WHERE CheckNo LIKE ? ORDER BY AreaNo, TblName"), {dayBills});
    ASSERT_FALSE(tables.isEmpty());
    const QString table = tables.first();
    const auto ordersAtTable = [&] {
        return reader_->column(
            QStringLiteral("SELECT OrderPID FROM ORDERH WHERE CheckNo LIKE ? AND TblName = ? ORDER BY OrderPID"),
            {dayBills, table});
    };
    const auto itemsOf = [&](const QString& orderPid) {
        return reader_->number(QStringLiteral("SELECT COUNT(*) FROM ORDERI WHERE RefCheckNo LIKE ? AND OrderPID = ?"),
                               {dayBills, orderPid});
    };
    const QStringList before = ordersAtTable();
    std::map<QString, int> itemsBefore;
    for (const QString& order : before) itemsBefore[order] = itemsOf(order);

    // The first order gets the number 77 at its table.
    const QString renumbered = table + QStringLiteral("-77");
    selectRow(kOrderGrid, 1);
    press(kOrderUpdateButton);
    ASSERT_TRUE(answer(QStringLiteral("Return"), QStringLiteral("77"))) << "no input box" << diagnostics();
    ASSERT_TRUE(waitForAudit(QStringLiteral("桌次修改"))) << diagnostics();
    const QStringList after = ordersAtTable();
    ASSERT_TRUE(after.contains(renumbered)) << after.join(QLatin1Char(' ')).toStdString();
    QStringList gone;
    for (const QString& order : before)
        if (!after.contains(order)) gone << order;
    ASSERT_EQ(gone.size(), 1) << "one order renumbered";
    const QString old = gone.first();
    EXPECT_EQ(after.size(), before.size());
    EXPECT_EQ(reader_->number(QStringLiteral("SELECT TblSeq FROM ORDERH WHERE CheckNo LIKE ? AND OrderPID = ?"),
                              {dayBills, renumbered}),
              77);
    EXPECT_EQ(itemsOf(renumbered), itemsBefore[old]);
    EXPECT_EQ(itemsOf(old), 0);
    EXPECT_EQ(auditMessages(QStringLiteral("桌次修改")),
              QStringList{QStringLiteral("桌次:") + old + QStringLiteral("->") + renumbered});

    // The running number of the same table (still the first row) becomes 60.
    QString code;
    for (const sample::SampleTable& t : sample::sampleTables())
        if (t.tblName == table) code = t.code;
    ASSERT_FALSE(code.isEmpty());
    selectRow(kOrderGrid, 1);
    press(kOrderResetButton);
    ASSERT_TRUE(answer(QStringLiteral("Return"), QStringLiteral("60"))) << "no input box" << diagnostics();
    ASSERT_TRUE(waitForAudit(QStringLiteral("CK號修改"))) << diagnostics();
    EXPECT_EQ(reader_->number(QStringLiteral("SELECT NoNext FROM xxNo WHERE NoCode = ? AND NoBy = ?"),
                              {code, kDay.toString(QStringLiteral("yyyyMMdd"))}),
              60);
    EXPECT_EQ(auditMessages(QStringLiteral("CK號修改")), QStringList{QStringLiteral("下一張桌次序號改為->60")});
}

TEST_P(ProgramTest, CalendarPagesAMonthAndThePickedDaysBillsAreListed)
{
    ASSERT_TRUE(startProgram());
    ASSERT_TRUE(findPages());
    desktop_->doubleClick(onPage(kOPDate));
    const QString calendar = desktop_->waitForWindow(pid(), kCalendarWindow);
    ASSERT_FALSE(calendar.isEmpty()) << "the calendar did not open" << diagnostics();
    const QRect expected(pixels(kCalendar.left, kCalendar.top),
                         QSize(twipsToPixels(kCalendar.width), twipsToPixels(kCalendar.height)));
    QRect place;
    ASSERT_TRUE(waitUntil([&] { return (place = desktop_->geometry(calendar)) == expected; }))
        << "the calendar is at " << place.x() << "," << place.y() << " size " << place.width() << "x"
        << place.height();
    screenshot(calendar, QStringLiteral("calendar.png"));

    // The calendar opens at March 2024; a month forward, 1 April is the Monday of the first week
    // row. April has five week rows below the weekday row; the weekday row's height is taken as
    // about 26 pixels, which keeps the point well inside the first week row either way.
    desktop_->click(place.topLeft() + centreOf(kNextMonth));
    const QPoint grid = place.topLeft() + pixels(kMonthGrid.left, kMonthGrid.top) + QPoint(1, 1);
    const int columnWidth = twipsToPixels(pixelsToTwips(twipsToPixels(kMonthGrid.width)) / 7);
    const int headerHeight = 26;
    const int weekRow = (twipsToPixels(kMonthGrid.height) - headerHeight) / 5;
    desktop_->click(grid + QPoint(columnWidth + columnWidth / 2, headerHeight + weekRow / 2));
    ASSERT_TRUE(desktop_->waitForNoWindow(pid(), kCalendarWindow)) << "no day was picked";

    // The list now holds the bills of 1 April: its first row is the first of them.
    const QStringList nextDay = billsOf(kNextDay);
    ASSERT_FALSE(nextDay.isEmpty());
    selectRow(kBillGrid, 1);
    press(kDeleteButton);
    ASSERT_TRUE(answer(QStringLiteral("Return"))) << "no question before the deletion" << diagnostics();
    ASSERT_TRUE(waitForAudit(QStringLiteral("帳單刪除"))) << diagnostics();
    EXPECT_EQ(auditMessages(QStringLiteral("帳單刪除")), QStringList{QStringLiteral("單號:") + nextDay.first()});
    EXPECT_EQ(billsOf(kNextDay), nextDay.mid(1));
    EXPECT_EQ(billsOf(kDay).size(), kBills);
}

TEST_P(ProgramTest, AltZAsksAndYesEndsTheProgramWithTheLayoutFile)
{
    ASSERT_TRUE(startProgram());
    ASSERT_TRUE(findPages());
    const QString layout = folder_.filePath(QStringLiteral("Fgbrevix.Fmt"));

    clickInto(kBillGrid);
    desktop_->keys({QStringLiteral("alt+z")});
    ASSERT_TRUE(answer(QStringLiteral("Escape"))) << "no exit question";
    EXPECT_EQ(process_.state(), QProcess::Running);
    EXPECT_FALSE(desktop_->windows(pid(), kMainWindow).isEmpty());
    EXPECT_FALSE(QFile::exists(layout));

    clickInto(kBillGrid);
    desktop_->keys({QStringLiteral("alt+z")});
    ASSERT_TRUE(answer(QStringLiteral("Return"))) << "no exit question";
    ASSERT_TRUE(process_.waitForFinished(kWaitMs)) << "the program kept running";
    EXPECT_EQ(process_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process_.exitCode(), 0);
    EXPECT_TRUE(QFile::exists(layout));
}

// The safety net end to end: a bill deleted, the program ended and started again, the deletion
// undone from the history window (Ctrl+Z, then the keyboard), and the bill, its orders, items and
// invoices back as they were.
TEST_P(ProgramTest, ADeletedBillIsUndoneFromTheHistoryAfterARestart)
{
    ASSERT_TRUE(startProgram());
    ASSERT_TRUE(findPages());
    const QStringList bills = billsOf(kDay);
    int row = 0;
    for (int i = 0; i < bills.size() && row == 0; ++i) {
        if (rowsWith(QStringLiteral("ORDERH"), QStringLiteral("CheckNo"), bills[i]) > 0
            && rowsWith(QStringLiteral("INVOICE"), QStringLiteral("CheckNo"), bills[i]) > 0)
            row = i + 1;
    }
    ASSERT_GT(row, 0) << "the sample day has no bill with orders and invoices";
    const QString deleted = bills[row - 1];
    const QStringList tables = {QStringLiteral("OCHECK"), QStringLiteral("ORDERH"), QStringLiteral("ORDERI"),
                                QStringLiteral("INVOICE"), QStringLiteral("xxNo")};
    std::map<QString, QStringList> before;
    for (const QString& table : tables) before[table] = reader_->rows(table);

    selectRow(kBillGrid, row);
    press(kDeleteButton);
    ASSERT_TRUE(answer(QStringLiteral("Return"))) << "no question before the deletion" << diagnostics();
    ASSERT_TRUE(waitForAudit(QStringLiteral("帳單刪除"))) << diagnostics();
    ASSERT_EQ(rowsWith(QStringLiteral("OCHECK"), QStringLiteral("CheckNo"), deleted), 0);

    // The program ends and starts again; the journal beside it remembers.
    clickInto(kBillGrid);
    desktop_->keys({QStringLiteral("alt+z")});
    ASSERT_TRUE(answer(QStringLiteral("Return"))) << "no exit question";
    ASSERT_TRUE(process_.waitForFinished(kWaitMs)) << "the program kept running";
    EXPECT_TRUE(QFile::exists(folder_.filePath(QStringLiteral("brevix.JNL"))));
    ASSERT_TRUE(startProgram());
    ASSERT_TRUE(findPages());

    clickInto(kBillGrid);
    desktop_->keys({QStringLiteral("ctrl+z")});
    const QString history = desktop_->waitForWindow(pid(), kHistoryWindow);
    ASSERT_FALSE(history.isEmpty()) << "Ctrl+Z opened no history" << diagnostics();
    const QRect place = desktop_->geometry(history);
    desktop_->movePointer(QPoint(place.center().x(), place.top() + 8));
    ASSERT_TRUE(desktop_->focus(history));
    screenshot(history, QStringLiteral("history.png"));
    // The list has the keyboard, the deletion its first row: Tab to 復原, Space, then Yes.
    desktop_->keys({QStringLiteral("Tab"), QStringLiteral("space")});
    ASSERT_TRUE(answer(QStringLiteral("Return"))) << "no question before the undo" << diagnostics();
    ASSERT_TRUE(waitForAudit(QStringLiteral("復原"))) << diagnostics();
    EXPECT_EQ(auditMessages(QStringLiteral("復原")), QStringList{QStringLiteral("復原:單號:") + deleted});
    for (const QString& table : tables) EXPECT_EQ(reader_->rows(table), before[table]) << table.toStdString();

    ASSERT_TRUE(desktop_->focus(history));
    desktop_->keys({QStringLiteral("Escape")});
    EXPECT_TRUE(desktop_->waitForNoWindow(pid(), kHistoryWindow)) << "Esc left the history open";
    EXPECT_FALSE(QFile::exists(folder_.filePath(QStringLiteral("brevix.ERR")))) << diagnostics();
}

INSTANTIATE_TEST_SUITE_P(Stores, ProgramTest, ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         BackendParamName);

}  // namespace
}  // namespace brevix::test::e2e
