/*
 * Builds the fmBrevix main window from widgets placed in twips: a head band, a three-page tab
 * strip, a status band and the grids' pop-up menus. Only the bill page is built at once; the order
 * and file pages are built the first time they come to the front, through the Show event in
 * eventFilter or through tabPage_Switch. Show runs Form_Load once, which fills the head and status
 * labels, paints, and then calls InitForm to load the bill grid for the operating date. The flags
 * formInitialised_ and orderPageBuilt_ let InitForm and buildOrderPage run in either order, so the
 * order grid is set up by whichever of the two runs second. Handlers run their steps inside
 * Reported or Ignored, and leaving the program always goes through the exit question in
 * cmdExit_Click.
 */
#include "window/fmBrevix.h"

#include "controls/elasticPanel.h"
#include "controls/flexGrid.h"
#include "controls/fonts.h"
#include "controls/indexTab.h"
#include "controls/twips.h"
#include "controls/wrappingButton.h"
#include "db/connection.h"
#include "db/literals.h"
#include "db/statement.h"
#include "platform/errorLog.h"
#include "messages/users.h"
#include "platform/clock.h"
#include "platform/processEnd.h"
#include "platform/programFolders.h"
#include "platform/programInfo.h"
#include "platform/prompts.h"
#include "platform/dateForms.h"
#include "platform/startupMarks.h"

#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>

#include <initializer_list>
#include <utility>
#include <vector>

namespace brevix {

namespace {

// Wraps FontOf and adds an optional underline; the only underlined font goes to lblStatus.
QFont makeFont(const QStringList& families, double points, bool underline = false)
{
    QFont font = FontOf(families, points);
    font.setUnderline(underline);
    return font;
}

// The window's base font, set on the whole form in the constructor, so every child uses it unless
// it is given its own font.
QFont formFont() { return makeFont({QStringLiteral("新細明體"), QStringLiteral("PMingLiU")}, 12); }
QFont timesFont() { return makeFont({QStringLiteral("Times New Roman")}, 15.75); }
QFont mingFont18() { return makeFont({QStringLiteral("細明體"), QStringLiteral("MingLiU")}, 18); }

// Places a widget by its left, top, width and height in twips.
template <class W>
W* place(W* widget, const QString& name, int left, int top, int width, int height)
{
    widget->setObjectName(name);
    // Each of the four twip values is converted to pixels separately.
    widget->setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
    return widget;
}

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& caption, int left, int top, int width,
                  int height, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto* label = place(new QLabel(caption, parent), name, left, top, width, height);
    label->setAlignment(alignment);
    return label;
}

QPushButton* makeButton(QWidget* parent, const QString& name, const QString& caption, int left, int top,
                        int width, int height)
{
    // All buttons are WrappingButton; autoDefault is turned off so that a button is never made the
    // default button.
    auto* button = place(new WrappingButton(caption, parent), name, left, top, width, height);
    button->setAutoDefault(false);
    return button;
}

QLineEdit* makeBox(QWidget* parent, const QString& name, const QString& text, int left, int top, int width,
                   int height, const QColor& background)
{
    auto* box = place(new QLineEdit(text, parent), name, left, top, width, height);
    box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Both boxes are read-only: the date changes only through the calendar and SetOpDate, and the
    // next number only through ShowCheck.
    box->setReadOnly(true);
    // The text colour goes with the forced background, so that a dark desktop theme's light text
    // never lands on the light box.
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, background);
    palette.setColor(QPalette::Text, Qt::black);
    box->setPalette(palette);
    return box;
}

// Light yellow is the background of the date box, which opens the calendar; grey is the background
// of the next-number box.
const QColor kLightYellow(255, 255, 192);
const QColor kLightGrey(224, 224, 224);

// Headings of the order grid.
const QString kOrderFormat = QStringLiteral("RNo|桌名|桌次|帳單|區號|桌號|金額");

// The grid setting for a read-only list with one current row: the highlight covers the whole
// current row (set on the bill grid). LoadFG turns the focus frame round the current cell off at
// every load.
constexpr FlexGrid::SelectionMode kListSelection = FlexGrid::SelectionMode::ListBox;

// The button code that FlexGrid::mouseDown passes for the right button; eventFilter passes the
// same code when the menu is opened from the keyboard.
constexpr int kRightButton = 2;

// Tab runs through the page in front, top to bottom, then to the exit button and the tabs; the
// controls of the pages behind are skipped. The whole course is set again whenever a page is built,
// as it was set with every page built at once.
void setTabCourse(fmBrevix& w)
{
    // Example: with neither lazy page built, the course holds 8 widgets (the six bill-page
    // controls, exit and the tab strip), so the loop makes 7 setTabOrder calls. Once fg1 is built
    // the course grows to 11 widgets.
    std::vector<QWidget*> course{w.txtOPDate, w.txtNoNext, w.fgList, w.cmdDelete, w.cmdUpdate, w.cmdReset};
    if (FlexGrid* grid = w.fg1.built()) course.insert(course.end(), {grid, w.cmdUpdateSeqNo, w.cmdResetNextSeqNo});
    if (QLineEdit* box = w.txtFile.built()) course.insert(course.end(), {box, w.cmdViewFile});
    course.insert(course.end(), {w.cmdExit, w.tabPage});
    for (size_t i = 0; i + 1 < course.size(); ++i) QWidget::setTabOrder(course[i], course[i + 1]);
}

void setAccessibleNames(std::initializer_list<std::pair<QWidget*, QString>> names)
{
    for (const auto& [widget, name] : names) widget->setAccessibleName(name);
}

// A widget added to a parent already on show stays hidden until shown: the controls of a page
// built while it comes to the front are shown with it.
void showBuiltPage(QWidget* page)
{
    // A page that isn't on show is left as it is: its new children appear later, when the page
    // itself is shown.
    if (!page->isVisible()) return;
    for (QWidget* control : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) control->show();
}

QString versionText(const QString& separatorAfterV)
{
    // With version 1.2.3, an empty separator gives "V1.2.3" (the tooltip) and "." gives "V.1.2.3"
    // (the message panel).
    return QStringLiteral("V") + separatorAfterV + QString::number(VersionMajor()) + QLatin1Char('.')
        + QString::number(VersionMinor()) + QLatin1Char('.') + QString::number(VersionRevision());
}

// The system's standard text of a date and time.
QString standardDateTimeText(const QDateTime& value)
{
    return value.toString(kShownDateTimeForm);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Building the window

fmBrevix::fmBrevix(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fmBrevix"));
    setWindowTitle(QStringLiteral("fmBrevix"));
    setFont(formFont());
    // 10695 by 7935 twips: the full width of the head and status bands, and the status band's top
    // plus its height (7380 + 555).
    setFixedSize(twipsToPixels(10695), twipsToPixels(7935));
    // Builds the bill page only; the order and file pages stay empty here.
    buildControls();
}

fmBrevix::~fmBrevix() = default;

void fmBrevix::buildControls()
{
    // ---- head band ----
    elaHead = place(new ElasticPanel(this), QStringLiteral("elaHead"), 0, 0, 10695, 495);
    lblHead[0] = makeLabel(elaHead, QStringLiteral("lblHead(0)"), QStringLiteral("Brevix"), 60, 90, 1800, 330,
                           Qt::AlignCenter);
    lblHead[0]->setFont(timesFont());
    lblHead[1] = makeLabel(elaHead, QStringLiteral("lblHead(1)"), kAppTitle, 2460, 75, 5550, 405, Qt::AlignCenter);
    lblHead[1]->setFont(mingFont18());
    // Left empty; Form_Load writes today's date into it.
    lblHead[2] = makeLabel(elaHead, QStringLiteral("lblHead(2)"), QString(), 8475, 90, 2145, 330, Qt::AlignCenter);
    lblHead[2]->setFont(timesFont());

    // ---- tab strip ----
    // The pages behind are empty until they are first shown or one of their controls is read
    // (buildOrderPage, buildFilePage): the window's first paint shows the bill page alone.
    tabPage = place(new IndexTab(this), QStringLiteral("tabPage"), 390, 570, 9585, 6795);
    auto* billPage = new QWidget;
    billPage->setObjectName(QStringLiteral("tabPage(0)"));
    auto* orderPage = new QWidget;
    orderPage->setObjectName(QStringLiteral("tabPage(1)"));
    auto* filePage = new QWidget;
    filePage->setObjectName(QStringLiteral("tabPage(2)"));
    tabPage->addTab(billPage, kAppTitle);
    tabPage->addTab(orderPage, QStringLiteral("點單調整"));
    tabPage->addTab(filePage, QStringLiteral("view"));
    // These filters let eventFilter build each page on its first Show event.
    orderPage->installEventFilter(this);
    filePage->installEventFilter(this);

    // tab 0: the bill page
    auto* lblOPDate =
        makeLabel(billPage, QStringLiteral("lblOPDate"), QStringLiteral("作業日期:"), 225, 210, 1170, 420);
    // The placeholder date and number are replaced by InitForm and ShowCheck.
    txtOPDate = makeBox(billPage, QStringLiteral("txtOPDate"), QStringLiteral("89/12/12"), 1440, 210, 1725, 420,
                        kLightYellow);
    // Routes double-clicks and the calendar keys to txtOPDate_DblClick.
    txtOPDate->installEventFilter(this);
    auto* lblNoNext =
        makeLabel(billPage, QStringLiteral("lblNoNext"), QStringLiteral("下一張序號:"), 3705, 240, 1680, 420);
    txtNoNext = makeBox(billPage, QStringLiteral("txtNoNext"), QStringLiteral("23"), 5430, 240, 855, 420, kLightGrey);
    fgList = place(new FlexGrid(billPage), QStringLiteral("fgList"), 225, 840, 6690, 5145);
    fgList->setCols(5);
    cmdDelete = makeButton(billPage, QStringLiteral("cmdDelete"), QStringLiteral("帳單刪除"), 7455, 960, 1635, 720);
    cmdUpdate = makeButton(billPage, QStringLiteral("cmdUpdate"), QStringLiteral("帳單修改"), 7455, 1950, 1590, 720);
    cmdReset = makeButton(billPage, QStringLiteral("cmdReset"), QStringLiteral("重設下一張帳單序號"), 7410, 3120,
                          1635, 735);

    // ---- status band ----
    elaSBar = place(new ElasticPanel(this), QStringLiteral("elaSBar"), 0, 7380, 10695, 555);
    lblMode = makeLabel(elaSBar, QStringLiteral("lblMode"), QStringLiteral("作業模式"), 120, 105, 1305, 360,
                        Qt::AlignCenter);
    lblMode->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // The message panel that most handlers clear; clicking it clears it too.
    elaMsg = place(new ElasticPanel(elaSBar), QStringLiteral("elaMsg"), 1515, 105, 6375, 360);
    lblStatus = makeLabel(elaSBar, QStringLiteral("lblStatus"), QStringLiteral("連線狀態"), 7950, 195, 1470, 330);
    lblStatus->setFont(makeFont({QStringLiteral("新細明體"), QStringLiteral("PMingLiU")}, 12, true));
    cmdExit = makeButton(elaSBar, QStringLiteral("cmdExit"), QStringLiteral("&Z結束"), 9495, 60, 1080, 450);

    // ---- pop-up menus: the bill grid's and the order grid's, both with the history ----
    pupFGMenu = new QMenu(this);
    pupFGMenu->setObjectName(QStringLiteral("pupFGMenu"));
    mnuFGReset = pupFGMenu->addAction(QStringLiteral("重設瀏覽視窗"));
    mnuFGReset->setObjectName(QStringLiteral("mnuFGReset"));
    // A single action is shared by the window shortcut, pupFGMenu and pupFG1Menu, so one triggered
    // connection serves all three.
    mnuHistory = new QAction(QStringLiteral("修改紀錄與復原..."), this);
    mnuHistory->setObjectName(QStringLiteral("mnuHistory"));
    // Ctrl+Z anywhere in the window opens the history too.
    mnuHistory->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    mnuHistory->setShortcutContext(Qt::WindowShortcut);
    addAction(mnuHistory);
    pupFGMenu->addAction(mnuHistory);

    // ---- keyboard ----
    // The grids keep the arrow keys for their rows.
    setTabCourse(*this);
    lblOPDate->setBuddy(txtOPDate);
    lblNoNext->setBuddy(txtNoNext);
    // The menu key (or Shift+F10) on either grid opens its pop-up menu.
    fgList->view()->installEventFilter(this);

    // ---- accessible names: the caption, or what the control shows ----
    setAccessibleNames({
        {elaHead, QStringLiteral("標題")},
        {lblHead[0], QStringLiteral("Brevix")},
        {lblHead[1], kAppTitle},
        {lblHead[2], QStringLiteral("今天日期")},
        {tabPage, QStringLiteral("作業頁")},
        {billPage, kAppTitle},
        {orderPage, QStringLiteral("點單調整")},
        {filePage, QStringLiteral("view")},
        {lblOPDate, QStringLiteral("作業日期")},
        {txtOPDate, QStringLiteral("作業日期")},
        {lblNoNext, QStringLiteral("下一張序號")},
        {txtNoNext, QStringLiteral("下一張序號")},
        {fgList, QStringLiteral("帳單")},
        {cmdDelete, QStringLiteral("帳單刪除")},
        {cmdUpdate, QStringLiteral("帳單修改")},
        {cmdReset, QStringLiteral("重設下一張帳單序號")},
        {elaSBar, QStringLiteral("狀態列")},
        {lblMode, QStringLiteral("作業模式")},
        {elaMsg, QStringLiteral("訊息")},
        {lblStatus, QStringLiteral("使用者")},
        {cmdExit, QStringLiteral("結束")},
        {pupFGMenu, QStringLiteral("帳單選單")},
    });
    // A grid takes the keyboard focus in its inner view, which is what assistive tools meet.
    fgList->view()->setAccessibleName(fgList->accessibleName());

    // ---- events ----
    connect(cmdExit, &QPushButton::clicked, this, [this] { cmdExit_Click(); });
    connect(cmdDelete, &QPushButton::clicked, this, [this] { cmdDelete_Click(); });
    connect(cmdUpdate, &QPushButton::clicked, this, [this] { cmdUpdate_Click(); });
    connect(cmdReset, &QPushButton::clicked, this, [this] { cmdReset_Click(); });
    // Page building also hangs off this signal: tabPage_Switch builds a page before it uses it.
    connect(tabPage, &IndexTab::switched, this, [this](int newTab) { tabPage_Switch(newTab); });
    // The second argument of mouseDown is not used; x and y go on to the menu placement.
    connect(fgList, &FlexGrid::mouseDown, this,
            [this](int button, int, int x, int y) { fgList_MouseDown(button, QPoint(x, y)); });
    connect(mnuFGReset, &QAction::triggered, this, [this] { mnuFGReset_Click(); });
    connect(mnuHistory, &QAction::triggered, this, [this] { mnuHistory_Click(); });
    connect(elaMsg, &ElasticPanel::clicked, this, [this] { elaMsg_Click(); });
}

void fmBrevix::buildOrderPage()
{
    // Called from both tabPage_Switch and the Show filter. The flag is set before any widget is
    // made, so a second call (including one made while building) returns at once.
    if (orderPageBuilt_) return;
    orderPageBuilt_ = true;
    // Index 1 follows the addTab order in buildControls.
    QWidget* orderPage = tabPage->widget(1);
    fg1 = place(new FlexGrid(orderPage), QStringLiteral("fg1"), 210, 210, 6690, 5865);
    fg1->setFormatString(kOrderFormat);
    // The current cell starts in the hidden column 0, where a cell highlight can't be seen: the
    // whole current row is highlighted instead, so the order the two commands act on shows.
    fg1->setSelectionMode(kListSelection);
    cmdUpdateSeqNo = makeButton(orderPage, QStringLiteral("cmdUpdateSeqNo"), QStringLiteral("修改桌次"), 7350, 1260,
                                1635, 720);
    cmdResetNextSeqNo = makeButton(orderPage, QStringLiteral("cmdResetNextSeqNo"), QStringLiteral("重設本桌下一番號"),
                                   7350, 2580, 1635, 735);
    // If InitForm has already run, its grid setup is applied here; otherwise InitForm applies it
    // when it runs.
    if (formInitialised_) initOrderGrid();

    // The menu exists only from here on; fg1_MouseDown is connected further down in this method,
    // so it can never run before the menu exists.
    pupFG1Menu = new QMenu(this);
    pupFG1Menu->setObjectName(QStringLiteral("pupFG1Menu"));
    pupFG1Menu->addAction(mnuHistory);

    // Sets the tab course again now that fg1 and its buttons exist.
    setTabCourse(*this);
    fg1->view()->installEventFilter(this);
    setAccessibleNames({
        {fg1, QStringLiteral("桌次")},
        {cmdUpdateSeqNo, QStringLiteral("修改桌次")},
        {cmdResetNextSeqNo, QStringLiteral("重設本桌下一番號")},
        {pupFG1Menu, QStringLiteral("桌次選單")},
    });
    fg1->view()->setAccessibleName(fg1->accessibleName());

    // Uses built(), as setTabCourse and eventFilter do, to get the widget pointer that connect
    // needs.
    connect(cmdUpdateSeqNo.built(), &QPushButton::clicked, this, [this] { cmdUpdateSeqNo_Click(); });
    connect(cmdResetNextSeqNo.built(), &QPushButton::clicked, this, [this] { cmdResetNextSeqNo_Click(); });
    connect(fg1.built(), &FlexGrid::mouseDown, this,
            [this](int button, int, int x, int y) { fg1_MouseDown(button, QPoint(x, y)); });
    // If the page is already on screen, the new controls are shown at once.
    showBuiltPage(orderPage);
}

void fmBrevix::buildFilePage()
{
    if (filePageBuilt_) return;
    filePageBuilt_ = true;
    QWidget* filePage = tabPage->widget(2);
    auto* fileLabel = makeLabel(filePage, QStringLiteral("lblFile"), QStringLiteral("檔案名稱:"), 945, 1410, 1320,
                                390, Qt::AlignRight | Qt::AlignVCenter);
    fileLabel->setFrameShape(QFrame::Box);
    txtFile = place(new QLineEdit(filePage), QStringLiteral("txtFile"), 2265, 1410, 5970, 390);
    elaSelectFile = place(new ElasticPanel(filePage), QStringLiteral("elaSelectFile"), 8235, 1410, 450, 390);
    // The "..." panel opens the file dialog in elaSelectFile_Click.
    elaSelectFile->setCaption(QStringLiteral("..."));
    elaSelectFile->setCaptionAlignment(Qt::AlignCenter);
    cmdViewFile = makeButton(filePage, QStringLiteral("cmdViewFile"), QStringLiteral("檔案瀏覽"), 7050, 1800, 1185,
                             450);

    setTabCourse(*this);
    fileLabel->setBuddy(txtFile);
    setAccessibleNames({
        {fileLabel, QStringLiteral("檔案名稱")},
        {txtFile, QStringLiteral("檔案名稱")},
        {elaSelectFile, QStringLiteral("選取檔案")},
        {cmdViewFile, QStringLiteral("檔案瀏覽")},
    });

    connect(cmdViewFile.built(), &QPushButton::clicked, this, [this] { cmdViewFile_Click(); });
    connect(elaSelectFile.built(), &ElasticPanel::clicked, this, [this] { elaSelectFile_Click(); });
    showBuiltPage(filePage);
}

// ---------------------------------------------------------------------------------------------
// Loading

void fmBrevix::Show()
{
    // Form_Load runs on the first Show only; later calls just show the window.
    if (!loaded_) {
        loaded_ = true;
        Form_Load();
    }
    show();
}

void fmBrevix::Form_Load()
{
    Reported(QStringLiteral("Form_Load"), [&] {
        const QString programFile = ProgramFilePath();
        // The file-date tooltip is set only when the program file is found.
        if (FileExists(programFile))
            lblHead[0]->setToolTip(QStringLiteral("檔案日期:")
                                   + standardDateTimeText(QFileInfo(programFile).lastModified()));
        lblHead[1]->setToolTip(versionText(QString()));
        lblHead[2]->setText(DBDateDisp(QVariant(Now().date())));
        lblStatus->setText(gUserID);
        // The status label's tooltip shows the store connection's Data Source property.
        lblStatus->setToolTip(StoreConnection().property(QStringLiteral("Data Source")));
        lblMode->setText(QString());
        elaMsg->setCaption(versionText(QStringLiteral(".")));
        // Painted before the lists load.
        show();
        // Lets the pending show and paint events run before InitForm's loading holds up the event
        // loop.
        QCoreApplication::processEvents();
        StartupMark("first paint");
        InitForm();
        StartupMark("bill list loaded");
    });
}

void fmBrevix::SetOpDate(const QDate& date, const QString& text)
{
    // The text and the date are kept apart: when gOpDate doesn't read as a date, the box still
    // shows gOpDate but opDate_ is a null QDate.
    txtOPDate->setText(text);
    opDate_ = date;
}

void fmBrevix::InitForm()
{
    Reported(QStringLiteral("InitForm"), [&] {
        // Goes back to the bill page, including when InitForm is run again from mnuFGReset_Click.
        tabPage->setCurrentIndex(0);
        fgList->setColHidden(0, true);
        // Tab 2 (the file page) can't be chosen from the strip.
        tabPage->setTabEnabled(2, false);
        txtOPDate->setReadOnly(true);
        QDateTime storeDate;
        SetOpDate(ReadsAsDate(gOpDate, &storeDate) ? storeDate.date() : QDate(), gOpDate);
        // ShowCheck runs before the headings are written; it cuts the grid down to its heading row
        // and then loads it, and row 0 is labelled afterwards.
        ShowCheck();
        fgList->setCols(5);
        fgList->setTextMatrix(0, 0, QStringLiteral("序號"));
        fgList->setTextMatrix(0, 1, QStringLiteral("帳單號"));
        fgList->setTextMatrix(0, 2, QStringLiteral("結帳金額"));
        fgList->setSelectionMode(kListSelection);
        // Selects the first bill only when at least one data row was loaded.
        if (fgList->rows() > 1) fgList->setRow(1);
        const int widths[5] = {800, 1800, 1200, 900, 900};
        for (int col = 0; col < 5; ++col) fgList->setColWidth(col, widths[col]);
        // Together with orderPageBuilt_ this decides who calls initOrderGrid: here if the order
        // page already exists, otherwise buildOrderPage.
        formInitialised_ = true;
        if (orderPageBuilt_) initOrderGrid();
    });
}

void fmBrevix::initOrderGrid()
{
    // Hides column 0, headed RNo in kOrderFormat.
    fg1->setColHidden(0, true);
    fg1->setFormatString(kOrderFormat);
}

void fmBrevix::ShowCheck()
{
    Reported(QStringLiteral("fmBrevix_ShowCheck"), [&] {
        // Keeps only the heading row, so LoadFG fills a grid with no old bills in it.
        fgList->setRows(1);
        LoadFG(*fgList, BillList(OpDate()));
        // The next bill number is read for the same operating date as the list.
        txtNoNext->setText(session_.NextBillNumber(OpDate()));
    });
}

void fmBrevix::ShowOrder()
{
    Reported(QStringLiteral("fmBrevix_ShowOrder"), [&] {
        fg1->setRows(1);
        LoadFG(*fg1, OrderList(OpDate()));
        // Sizes columns 1 to cols-1 and skips the hidden column 0: with the seven headings of
        // kOrderFormat, that is columns 1 to 6.
        fg1->autoSize(1, fg1->cols() - 1);
    });
}

// ---------------------------------------------------------------------------------------------
// Events

void fmBrevix::tabPage_Switch(int newTab)
{
    // The page is built before Reported runs, so fg1 exists when ShowOrder reads it.
    if (newTab == 1) buildOrderPage();
    if (newTab == 2) buildFilePage();
    Reported(QStringLiteral("tabPage_Switch"), [&] {
        elaMsg->setCaption(QString());
        // The order list is loaded again every time tab 1 comes to the front.
        if (newTab == 1) ShowOrder();
    });
}

void fmBrevix::fgList_MouseDown(int button, const QPoint& position)
{
    Reported(QStringLiteral("fgList_MouseDown"), [&] {
        elaMsg->setCaption(QString());
        // The position is in grid coordinates and is mapped to the screen for the menu.
        if (button == kRightButton) pupFGMenu->popup(fgList->mapToGlobal(position));
    });
}

void fmBrevix::fg1_MouseDown(int button, const QPoint& position)
{
    Reported(QStringLiteral("fg1_MouseDown"), [&] {
        // Unlike fgList_MouseDown, this does not clear the message panel.
        if (button == kRightButton) pupFG1Menu->popup(fg1->mapToGlobal(position));
    });
}

void fmBrevix::mnuFGReset_Click()
{
    // If clearing the message fails, the layout is not removed and the form is not set up again.
    if (!Reported(QStringLiteral("mnuFGReset_Click"), [&] { elaMsg->setCaption(QString()); })) return;
    // A failed remove (for example when no layout file exists) is ignored; InitForm then sets the
    // headings and widths again.
    Ignored([&] { QFile::remove(GridLayoutFile()); });
    InitForm();
}

void fmBrevix::elaMsg_Click()
{
    Reported(QStringLiteral("elaMsg_Click"), [&] { elaMsg->setCaption(QString()); });
}

// ---------------------------------------------------------------------------------------------
// The end of the program

void fmBrevix::cmdExit_Click()
{
    // Every step that fails is skipped; nothing is reported.
    Ignored([&] { elaMsg->setCaption(QString()); });
    // Starts as No, so if MsgBox fails the window stays open.
    MsgResult answer = MsgResult::No;
    Ignored([&] { answer = MsgBox(QStringLiteral("確定要離開嗎?"), MsgIcon::Information, MsgButtons::YesNo); });
    if (answer != MsgResult::Yes) return;
    // The grid is cut to its heading row first, so the saved file holds the layout and headings
    // without bills; mnuFGReset_Click deletes this same file.
    Ignored([&] { fgList->setRows(1); });
    Ignored([&] { fgList->setSelectionMode(kListSelection); });
    Ignored([&] { fgList->saveGrid(GridLayoutFile()); });
    // Reached only when the answer is Yes, whether or not the three save steps worked.
    EndProcess(0);
}

void fmBrevix::closeEvent(QCloseEvent* event)
{
    // Every way of closing asks the exit question; the close itself is always cancelled.
    Ignored([&] { elaMsg->setCaption(QString()); });
    // cmdExit_Click either ends the process or returns, and the event is ignored in both cases.
    Ignored([&] { cmdExit_Click(); });
    event->ignore();
}

bool fmBrevix::eventFilter(QObject* watched, QEvent* event)
{
    // A double-click on the date box opens the calendar and the event is consumed.
    if (watched == txtOPDate && event->type() == QEvent::MouseButtonDblClick) {
        txtOPDate_DblClick();
        return true;
    }
    // From the keyboard the calendar opens with F4, Alt+Down, Enter or the space bar.
    if (watched == txtOPDate && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool opens = key->key() == Qt::Key_F4 || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter
            || key->key() == Qt::Key_Space
            || (key->key() == Qt::Key_Down && key->modifiers().testFlag(Qt::AltModifier));
        if (opens) {
            txtOPDate_DblClick();
            return true;
        }
    }
    // A page behind is built as it comes to the front, before the focus moves into it.
    if (event->type() == QEvent::Show && tabPage) {
        if (watched == tabPage->widget(1)) buildOrderPage();
        if (watched == tabPage->widget(2)) buildFilePage();
    }
    // The menu key on a grid: its menu at the current cell.
    for (FlexGrid* grid : {fgList, fg1.built()}) {
        if (!grid || watched != grid->view() || event->type() != QEvent::ContextMenu
            || static_cast<QContextMenuEvent*>(event)->reason() != QContextMenuEvent::Keyboard)
            continue;
        QTableView* view = grid->view();
        const QRect cell = view->visualRect(view->currentIndex());
        // The current cell's centre is mapped from the viewport into grid coordinates, the same
        // space mouseDown positions use; with no current cell the viewport's top-left is used.
        const QPoint at = view->viewport()->mapTo(grid, cell.isValid() ? cell.center() : QPoint(0, 0));
        if (grid == fgList) fgList_MouseDown(kRightButton, at);
        else fg1_MouseDown(kRightButton, at);
        return true;
    }
    // Every other event goes on to QWidget's normal handling.
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Shared helpers

bool FileExists(const QString& path)
{
    // An empty path returns false without asking the file system.
    if (path.isEmpty()) return false;
    bool exists = false;
    // isFile is false for folders; if the check fails, exists stays false.
    Ignored([&] { exists = QFileInfo(path).isFile(); });
    return exists;
}

QString GridLayoutFile()
{
    // With a program file name X, the layout lives in StateFolder as "Fg" + X + ".Fmt".
    return JoinPath(StateFolder(), QStringLiteral("Fg") + ProgramFileName() + QStringLiteral(".Fmt"));
}

}  // namespace brevix
