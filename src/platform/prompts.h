#pragma once
// The seam through which every message box, input box, beep and file dialog goes. The application
// installs the Qt implementation (controls/qtPrompts.h); tests install a scripted one
// (tests/support/scriptedPrompts.h). The clock and the end of the process have seams of their
// own (platform/clock.h, platform/processEnd.h).
#include <QString>

namespace brevix {

// Caption of every message box.
inline const QString kAppTitle = QStringLiteral("Mendora");

enum class MsgIcon { None, Critical, Question, Exclamation, Information };
enum class MsgButtons { OK, OKCancel, YesNo, YesNoCancel };
enum class MsgResult { OK, Cancel, Yes, No };

class Prompts {
public:
    virtual ~Prompts() = default;
    // A modal message box; returns the button pressed.
    virtual MsgResult messageBox(const QString& text, const QString& caption, MsgIcon icon,
                                 MsgButtons buttons) = 0;
    // A modal input box; Cancel gives the empty text. masked hides what is typed (passwords).
    virtual QString inputBox(const QString& prompt, const QString& title, const QString& defaultText,
                             bool masked = false) = 0;
    virtual void beep() = 0;
    // A modal file-open dialog. filter is in the form "name(*.ext)|*.ext|All Files (*.*)|*.*|".
    // Returns the chosen full path, or the empty text when cancelled.
    virtual QString openFileDialog(const QString& folder, const QString& filter) = 0;
    // Sets the application-wide mouse pointer back to the normal arrow (drops every override
    // cursor). Nothing to do without a graphical application.
    virtual void resetPointer() {}
};

// The installed implementation. Before one is installed, a headless fallback answers: boxes
// return their default button (OK, or No for Yes/No questions), inputs are empty, beeps are
// silent.
Prompts& prompts();
// Installs p (not owned; nullptr restores the fallback). Returns the previous one.
Prompts* SetPrompts(Prompts* p);

// Short forms used everywhere.
inline MsgResult MsgBox(const QString& text, MsgIcon icon = MsgIcon::None, MsgButtons buttons = MsgButtons::OK)
{
    return prompts().messageBox(text, kAppTitle, icon, buttons);
}
inline void Beep() { prompts().beep(); }

}  // namespace brevix
