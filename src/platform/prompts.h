#pragma once
// The seam through which every message box, input box, beep, file dialog, reading of the clock,
// pause and end of the process goes. The application installs the Qt implementation
// (controls/qtPrompts.h); tests install a scripted one (tests/support/scriptedPrompts.h).
#include <QDateTime>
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
    virtual QDateTime now() = 0;
    // Blocks the calling thread for ms milliseconds without handling window messages.
    virtual void sleep(int ms) = 0;
    // Ends the process at once. The scripted implementation records the call and returns.
    virtual void endProcess(int exitCode) = 0;
    // Sets the application-wide mouse pointer back to the normal arrow (drops every override
    // cursor). Nothing to do without a graphical application.
    virtual void resetPointer() {}
};

// The installed implementation. Before one is installed, a headless fallback answers: boxes
// return their default button (OK, or No for Yes/No questions), inputs are empty, beeps are
// silent, the clock is the real one.
Prompts& prompts();
// Installs p (not owned; nullptr restores the fallback). Returns the previous one.
Prompts* setPrompts(Prompts* p);

// Ends the process at once with exitCode, without running exit handlers or destructors, after
// flushing the C streams. In a build with AddressSanitizer the leak check that would run at a
// normal exit runs first (a leak ends the process with the sanitizer's report instead).
[[noreturn]] void EndProcessAtOnce(int exitCode);

// Short forms used everywhere.
inline MsgResult MsgBox(const QString& text, MsgIcon icon = MsgIcon::None, MsgButtons buttons = MsgButtons::OK)
{
    return prompts().messageBox(text, kAppTitle, icon, buttons);
}
inline void Beep() { prompts().beep(); }
inline QDateTime Now() { return prompts().now(); }

}  // namespace brevix
