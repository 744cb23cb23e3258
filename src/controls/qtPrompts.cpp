/*
 * Implements the Prompts interface with Qt dialogs parented to the active window. Program enums
 * for icons and buttons are mapped to QMessageBox values, and the pressed button is mapped back.
 * The message and input boxes first put the normal pointer over any wait cursor and turn CR and
 * CRLF into plain line feeds. QtFileFilter turns the pipe-separated filter form into Qt's ";;"
 * form for the open dialog, and resetPointer pops every override cursor.
 */
#include "controls/qtPrompts.h"

#include "controls/waitCursor.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace brevix {
namespace {

QMessageBox::Icon qtIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Critical: return QMessageBox::Critical;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::Exclamation: return QMessageBox::Warning;
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::None: break;
    }
    // MsgIcon::None, and any value outside the enum, give no icon.
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons qtButtons(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::OKCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case MsgButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case MsgButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MsgButtons::OK: break;
    }
    return QMessageBox::Ok;
}

// Line breaks as the label shows them.
QString displayText(QString text)
{
    // CRLF has to be replaced first; otherwise each of its two characters would become a separate
    // line break.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

}  // namespace

MsgResult QtPrompts::messageBox(const QString& text, const QString& caption, MsgIcon icon, MsgButtons buttons)
{
    const NormalCursor pointer;
    QMessageBox box(qtIcon(icon), caption, displayText(text), qtButtons(buttons), QApplication::activeWindow());
    // PlainText shows text that looks like HTML exactly as written.
    box.setTextFormat(Qt::PlainText);
    // The first button is the default one, as on the system's own boxes.
    box.setDefaultButton(buttons == MsgButtons::OK || buttons == MsgButtons::OKCancel ? QMessageBox::Ok
                                                                                     : QMessageBox::Yes);
    // A box closed without a button returns a value outside these four cases.
    const int pressed = box.exec();
    switch (pressed) {
    case QMessageBox::Yes: return MsgResult::Yes;
    case QMessageBox::No: return MsgResult::No;
    case QMessageBox::Cancel: return MsgResult::Cancel;
    case QMessageBox::Ok: return MsgResult::OK;
    default: break;
    }
    // Closed without a button: the box's escape answer.
    switch (buttons) {
    case MsgButtons::OK: return MsgResult::OK;
    // For example, a Yes/No box closed from its title bar answers No, while OK/Cancel and
    // Yes/No/Cancel boxes answer Cancel.
    case MsgButtons::YesNo: return MsgResult::No;
    case MsgButtons::OKCancel:
    case MsgButtons::YesNoCancel: break;
    }
    return MsgResult::Cancel;
}

QString QtPrompts::inputBox(const QString& prompt, const QString& title, const QString& defaultText, bool masked)
{
    const NormalCursor pointer;
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setInputMode(QInputDialog::TextInput);
    // A box without a title of its own carries the application's title, as the message boxes do.
    dialog.setWindowTitle(title.isEmpty() ? kAppTitle : title);
    dialog.setLabelText(displayText(prompt));
    dialog.setTextValue(defaultText);
    dialog.setTextEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
    // A cancelled box returns an empty string, the same as an accepted box whose text is empty.
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.textValue();
}

void QtPrompts::beep() { QApplication::beep(); }

QString QtPrompts::openFileDialog(const QString& folder, const QString& filter)
{
    const QString chosen = QFileDialog::getOpenFileName(QApplication::activeWindow(), QString(), folder,
                                                        QtFileFilter(filter), nullptr,
                                                        QFileDialog::HideNameFilterDetails);
    // An empty result means cancel. A chosen path gets the platform's separators, e.g.
    // C:/data/a.txt becomes C:\data\a.txt on Windows.
    return chosen.isEmpty() ? QString() : QDir::toNativeSeparators(chosen);
}

void QtPrompts::resetPointer()
{
    // Without a QGuiApplication there is no cursor to restore. Otherwise the loop pops every
    // stacked override, those of live CursorScope objects included.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
}

QString QtFileFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Parts are taken in (description, patterns) pairs, and a leftover odd part is dropped.
    // "Text|*.txt;*.log|All|*.*|" splits into five parts: i = 0 and 2 run, and the empty fifth
    // part is skipped. The result is "Text (*.txt *.log);;All (*)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts.at(i);
        QStringList patterns;
        for (const QString& p : parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString pattern = p.trimmed();
            if (pattern.isEmpty()) continue;
            patterns << (pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern);
        }
        // A pair with neither description nor pattern is dropped. A description without patterns
        // lists every file.
        if (description.isEmpty() && patterns.isEmpty()) continue;
        if (patterns.isEmpty()) patterns << QStringLiteral("*");
        out << description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

}  // namespace brevix
