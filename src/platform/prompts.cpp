#include "platform/prompts.h"

#include <QThread>
#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define BREVIX_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BREVIX_LEAK_CHECK 1
#endif
#endif
#ifdef BREVIX_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace brevix {
namespace {

class HeadlessPrompts final : public Prompts {
public:
    MsgResult messageBox(const QString&, const QString&, MsgIcon, MsgButtons buttons) override
    {
        switch (buttons) {
        case MsgButtons::YesNo:
        case MsgButtons::YesNoCancel: return MsgResult::No;
        case MsgButtons::OKCancel: return MsgResult::Cancel;
        case MsgButtons::OK: break;
        }
        return MsgResult::OK;
    }
    QString inputBox(const QString&, const QString&, const QString&, bool) override { return {}; }
    void beep() override {}
    QString openFileDialog(const QString&, const QString&) override { return {}; }
    QDateTime now() override { return QDateTime::currentDateTime(); }
    void sleep(int ms) override
    {
        if (ms > 0) QThread::msleep(static_cast<unsigned long>(ms));
    }
    void endProcess(int exitCode) override { EndProcessAtOnce(exitCode); }
};

HeadlessPrompts gHeadless;
Prompts* gPrompts = nullptr;

}  // namespace

Prompts& prompts() { return gPrompts ? *gPrompts : gHeadless; }

void EndProcessAtOnce(int exitCode)
{
    std::fflush(nullptr);
#ifdef BREVIX_LEAK_CHECK
    // _Exit skips the exit handlers, among them LeakSanitizer's check, which would never run for
    // the program's one way out; run it here, where everything still in use is reachable.
    __lsan_do_leak_check();
#endif
    std::_Exit(exitCode);
}

Prompts* setPrompts(Prompts* p)
{
    Prompts* old = gPrompts;
    gPrompts = p;
    return old;
}

}  // namespace brevix
