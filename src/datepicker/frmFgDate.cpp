#include "datepicker/frmFgDate.h"

#include "controls/flexGrid.h"
#include "controls/fonts.h"
#include "controls/twips.h"
#include "platform/businessDates.h"
#include "platform/clock.h"
#include "platform/errorLog.h"
#include "platform/runError.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QScreen>
#include <QTableView>

namespace brevix {

namespace {

const QString kWeekdayHeader = QStringLiteral("^週日|^週一|^週二|^週三|^週四|^週五|^週六");
// The grid: the header row and six week rows, one column a weekday (Sunday first).
constexpr int kCalendarRows = 7;
constexpr int kCalendarCols = 7;

QFont namedFont(const QString& family, qreal points, bool bold = false)
{
    QFont font = FontOf({family}, points);
    font.setBold(bold);
    return font;
}

void placeTwips(QWidget* widget, int left, int top, int width, int height)
{
    widget->setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

void setColours(QWidget* widget, const QColor& text, const QColor& back)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Window, back);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// The picture of a month button: a raised square face with a double arrow pointing back
// (towards the left) or forward. Drawn large; the button stretches it to its size.
QPixmap arrowPicture(bool forward)
{
    constexpr int side = 120;
    QPixmap picture(side, side);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);

    const QRectF face(4, 4, side - 8, side - 8);
    QLinearGradient shade(face.topLeft(), face.bottomLeft());
    shade.setColorAt(0, QColor(255, 255, 210));
    shade.setColorAt(1, QColor(235, 200, 60));
    painter.setPen(QPen(QColor(90, 60, 0), 4));
    painter.setBrush(shade);
    painter.drawRoundedRect(face, 16, 16);

    if (!forward) {   // draw the forward arrow mirrored
        painter.translate(side, 0);
        painter.scale(-1, 1);
    }
    painter.setPen(QPen(QColor(0, 0, 140), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(QColor(30, 60, 220));
    for (const qreal left : {30.0, 58.0}) {
        QPainterPath arrow;
        arrow.moveTo(left, 32);
        arrow.lineTo(left + 32, side / 2.0);
        arrow.lineTo(left, side - 32);
        arrow.closeSubpath();
        painter.drawPath(arrow);
    }
    return picture;
}

QPointer<frmFgDate>& sharedInstance()
{
    static QPointer<frmFgDate> instance;
    return instance;
}

// Keys of the month grid: Enter or the space bar picks the current day as a click on it does;
// Page Up and Page Down page a month back and forth as the two pictures do.
class CalendarKeys : public QObject {
public:
    explicit CalendarKeys(frmFgDate& form) : QObject(&form), form_(form) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            form_.fgCal_Click();
            return true;
        case Qt::Key_PageUp:
            form_.imgPrev_Click();
            return true;
        case Qt::Key_PageDown:
            form_.imgNext_Click();
            return true;
        default:
            return QObject::eventFilter(watched, event);
        }
    }

private:
    frmFgDate& form_;
};

}  // namespace

// ---- PictureButton ----------------------------------------------------------------------------

PictureButton::PictureButton(QWidget* parent) : QLabel(parent)
{
    setScaledContents(true);
    setCursor(Qt::PointingHandCursor);
}

void PictureButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) pressed_ = true;
    event->accept();
}

void PictureButton::mouseReleaseEvent(QMouseEvent* event)
{
    const bool wasPressed = pressed_;
    pressed_ = false;
    event->accept();
    if (wasPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

// ---- frmFgDate --------------------------------------------------------------------------------

frmFgDate::frmFgDate(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmFgDate"));
    setWindowTitle(QStringLiteral("選取日期"));
    setModal(true);
    setSizeGripEnabled(false);
    setFixedSize(twipsToPixels(7050), twipsToPixels(5145));
    // Black on the blue face, whatever the desktop theme's text colour.
    setColours(this, QColor(Qt::black), QColor(0, 0, 255));
    const QPoint screenOrigin =
        QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry().topLeft() : QPoint();
    move(screenOrigin + QPoint(twipsToPixels(3075), twipsToPixels(2370)));

    buildControls();
    Form_Load();
}

frmFgDate::~frmFgDate() = default;

void frmFgDate::buildControls()
{
    imgPrev = new PictureButton(this);
    imgPrev->setObjectName(QStringLiteral("imgPrev"));
    imgPrev->setPixmap(arrowPicture(false));
    placeTwips(imgPrev, 60, 0, 600, 570);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setFont(namedFont(QStringLiteral("Tahoma"), 18, true));
    setColours(Label1, QColor(255, 255, 0), QColor(0, 0, 255));
    placeTwips(Label1, 690, 30, 2730, 465);

    imgNext = new PictureButton(this);
    imgNext->setObjectName(QStringLiteral("imgNext"));
    imgNext->setPixmap(arrowPicture(true));
    placeTwips(imgNext, 3420, 0, 600, 570);

    lblDate = new QLabel(this);
    lblDate->setObjectName(QStringLiteral("lblDate"));
    lblDate->setAlignment(Qt::AlignCenter);
    lblDate->setFont(namedFont(QStringLiteral("Tahoma"), 12));
    setColours(lblDate, QColor(255, 0, 255), QColor(128, 255, 255));
    placeTwips(lblDate, 4050, 210, 2100, 345);

    cmdExit = new QPushButton(QStringLiteral("離開"), this);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    // The leave button is the cancel button only: Enter must not press it.
    cmdExit->setAutoDefault(false);
    cmdExit->setDefault(false);
    placeTwips(cmdExit, 6150, 60, 885, 525);

    fgCal = new FlexGrid(this);
    fgCal->setObjectName(QStringLiteral("fgCal"));
    fgCal->setFont(namedFont(QStringLiteral("Times New Roman"), 15.75));
    fgCal->setRows(kCalendarRows);
    fgCal->setCols(kCalendarCols);
    placeTwips(fgCal, 30, 570, 6975, 4455);
    // The month fills the grid: seven columns of a seventh of its width and the week rows of its
    // height overrun the inside of its border by a pixel or two. Without scroll bars, and scrolled
    // by pixels rather than by whole rows and columns, selecting a day never pages the month out
    // of sight.
    fgCal->view()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fgCal->view()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fgCal->view()->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    fgCal->view()->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Nor does the view scroll to the current day by itself: on show it would scroll by the size
    // its viewport had while the window was hidden, and an arrow key would bring the empty sixth
    // week row of a five-week month into sight, the first week out of it.
    fgCal->view()->setAutoScroll(false);
    // The keyboard: the grid first, then the leave button; the arrow keys move over the days.
    setTabOrder(fgCal, cmdExit);
    fgCal->view()->installEventFilter(new CalendarKeys(*this));
    // Names for assistive tools: what each control shows or does (the month buttons are pictures).
    imgPrev->setAccessibleName(QStringLiteral("上個月"));
    imgNext->setAccessibleName(QStringLiteral("下個月"));
    Label1->setAccessibleName(QStringLiteral("月份"));
    lblDate->setAccessibleName(QStringLiteral("日期"));
    cmdExit->setAccessibleName(QStringLiteral("離開"));
    fgCal->setAccessibleName(QStringLiteral("選取日期"));
    fgCal->view()->setAccessibleName(fgCal->accessibleName());

    connect(imgPrev, &PictureButton::clicked, this, &frmFgDate::imgPrev_Click);
    connect(imgNext, &PictureButton::clicked, this, &frmFgDate::imgNext_Click);
    connect(cmdExit, &QPushButton::clicked, this, &frmFgDate::cmdExit_Click);
    connect(fgCal, &FlexGrid::clicked, this, &frmFgDate::fgCal_Click);
}

frmFgDate& frmFgDate::Instance(QWidget* owner)
{
    QPointer<frmFgDate>& instance = sharedInstance();
    if (!instance) instance = new frmFgDate(owner);
    return *instance;
}

void frmFgDate::Form_Load()
{
    loaded_ = true;
    DoCalendar(Now().date());
}

void frmFgDate::Form_Unload()
{
    // What the window held goes with it: the picked text, the picked date, and the month on show
    // (the next use loads the window again and draws today's month).
    loaded_ = false;
    tag_.clear();
    DATEPICKED = QDate();
}

bool frmFgDate::PickDate(const QVariant& pvDate)
{
    bool result = false;
    Reported(QStringLiteral("frmFgDate_PickDate"), [&] {
        if (!loaded_) Form_Load();
        tag_.clear();
        if (pvDate.isValid()) {
            QDateTime given;
            DoCalendar(ReadsAsDate(pvDate, &given) ? given.date() : Now().date());
        }
        exec();
        if (tag_.isEmpty()) return;
        QDateTime picked;
        if (!ReadsAsDate(tag_, &picked)) throw RunError(kErrTypeMismatch, QStringLiteral("Type mismatch"));
        DATEPICKED = picked.date();
        result = true;
    });
    return result;
}

void frmFgDate::setDateCaption(const QString& caption, const QDate& date)
{
    lblDate->setText(caption);
    referenceDate_ = date;
}

void frmFgDate::DoCalendar(const QDate& date)
{
    Reported(QStringLiteral("DoCalendar"), [&] {
        if (!date.isValid()) throw RunError(kErrTypeMismatch, QStringLiteral("Type mismatch"));
        const int pickedDay = date.day();
        setDateCaption(DBDateDisp(date), date);

        const QDate first(date.year(), date.month(), 1);
        const int lastDay = static_cast<int>(first.daysTo(first.addMonths(1)));
        const int firstWeekday = first.dayOfWeek() % 7;   // Sunday 0 .. Saturday 6

        fgCal->clear();
        fgCal->setRow(0);
        fgCal->setFormatString(kWeekdayHeader);
        if (fgCal->rows() != kCalendarRows) fgCal->setRows(kCalendarRows);
        fgCal->setRow(1);
        fgCal->setTag(FormatDatePattern(QDateTime(date, QTime(0, 0)), QStringLiteral("YYYY/MM")));

        int col = firstWeekday - 1;
        int keptRow = 1;
        int keptCol = 0;
        for (int day = 1; day <= lastDay; ++day) {
            if (col == 6) {
                fgCal->setRow(fgCal->row() + 1);
                col = 0;
            } else {
                ++col;
            }
            fgCal->setCol(col);
            if (day == pickedDay) {
                keptRow = fgCal->row();
                keptCol = col;
            }
            fgCal->setText(QLatin1Char(' ') + QString::number(day));
        }

        Label1->setText(QString::number(date.year()) + QStringLiteral("年 ") + QString::number(date.month()) +
                        QStringLiteral("月"));

        // Five week rows (or four) fill the grid as five rows; a six-week month as six.
        const int headerHeight = fgCal->rowHeight(0);
        const int weekRows = fgCal->row() == 6 ? 6 : 5;
        const int rowHeight = (pixelsToTwips(fgCal->height()) - headerHeight) / weekRows;
        for (int r = 1; r < kCalendarRows; ++r) fgCal->setRowHeight(r, rowHeight);
        const int colWidth = pixelsToTwips(fgCal->width()) / kCalendarCols;
        for (int c = 0; c < kCalendarCols; ++c) fgCal->setColWidth(c, colWidth);

        fgCal->select(keptRow, keptCol);
        // The whole month from its first week and Sunday, whatever selecting the day scrolled.
        fgCal->view()->verticalScrollBar()->setValue(0);
        fgCal->view()->horizontalScrollBar()->setValue(0);
    });
}

void frmFgDate::fgCal_Click()
{
    Reported(QStringLiteral("fgCal_Click"), [&] {
        if (fgCal->row() <= 0) return;
        const QString cell = fgCal->text();
        if (cell.isEmpty()) return;
        bool isNumber = false;
        const int day = cell.trimmed().toInt(&isNumber);
        if (!isNumber) throw RunError(kErrTypeMismatch, QStringLiteral("Type mismatch"));
        const QString caption = fgCal->tag() + QLatin1Char('/') + QStringLiteral("%1").arg(day, 2, 10, QLatin1Char('0'));
        QDateTime picked;
        if (!ReadsAsDate(caption, &picked)) throw RunError(kErrTypeMismatch, QStringLiteral("Type mismatch"));
        setDateCaption(caption, picked.date());
        tag_ = caption;
        hide();
    });
}

void frmFgDate::pageMonths(int months)
{
    // The date lblDate stands for is kept beside its caption, so paging does not depend on the
    // caption reading back as a date in every display pattern.
    if (!referenceDate_.isValid()) throw RunError(kErrTypeMismatch, QStringLiteral("Type mismatch"));
    // A day the new month lacks becomes its last day.
    DoCalendar(referenceDate_.addMonths(months));
}

void frmFgDate::imgPrev_Click()
{
    Reported(QStringLiteral("imgPrev_Click"), [&] { pageMonths(-1); });
}

void frmFgDate::imgNext_Click()
{
    Reported(QStringLiteral("imgNext_Click"), [&] { pageMonths(1); });
}

void frmFgDate::cmdExit_Click()
{
    hide();
}

void frmFgDate::reject()
{
    cmdExit->click();
}

void frmFgDate::closeEvent(QCloseEvent* event)
{
    Form_Unload();
    event->accept();
}

}  // namespace brevix
