/*
 * Supplies the headless fallback that answers prompts until one is installed, and the slot that
 * prompts() reads and SetPrompts swaps.
 */
#include "platform/prompts.h"

namespace brevix {
namespace {

class HeadlessPrompts final : public Prompts {
public:
    MsgResult messageBox(const QString&, const QString&, MsgIcon, MsgButtons buttons) override
    {
        // Each box gives its cautious answer: No for Yes/No questions, Cancel for OK/Cancel, and
        // OK for a lone OK.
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
};

HeadlessPrompts gHeadless;
// Not owned; the caller keeps the installed object alive.
Prompts* gPrompts = nullptr;

}  // namespace

Prompts& prompts() { return gPrompts ? *gPrompts : gHeadless; }

Prompts* SetPrompts(Prompts* p)
{
    Prompts* old = gPrompts;
    gPrompts = p;
    return old;
}

}  // namespace brevix
