#include "window/fmBrevix.h"

#include "controls/twips.h"
#include "messages/errorLog.h"
#include "platform/prompts.h"

#include <QCloseEvent>

namespace brevix {

fmBrevix::fmBrevix(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fmBrevix"));
    setWindowTitle(QStringLiteral("fmBrevix"));
    setFixedSize(twipsToPixels(10695), twipsToPixels(7935));
}

fmBrevix::~fmBrevix() = default;

void fmBrevix::Show()
{
    if (!loaded_) {
        loaded_ = true;
        Form_Load();
        return;
    }
    show();
}

void fmBrevix::Form_Load()
{
    Reported(QStringLiteral("Form_Load"), [&] { show(); });
}

void fmBrevix::cmdExit_Click()
{
    Ignored([&] {
        if (MsgBox(QStringLiteral("確定要離開嗎?"), MsgIcon::Information, MsgButtons::YesNo) != MsgResult::Yes) return;
        prompts().endProcess(0);
    });
}

void fmBrevix::closeEvent(QCloseEvent* event)
{
    Ignored([&] { cmdExit_Click(); });
    event->ignore();
}

bool fmBrevix::eventFilter(QObject* watched, QEvent* event) { return QWidget::eventFilter(watched, event); }

}  // namespace brevix
