#pragma once
// Prompts answered from a script. Every box, input box, dialog and beep is recorded; a box or
// input nobody scripted fails the test (unless allowUnscripted is set) and gets the default. The
// clock and the end of the process have stand-ins of their own (support/scriptedClock.h).
#include "platform/prompts.h"

#include <QStringList>
#include <deque>
#include <vector>

namespace brevix::test {

struct BoxRecord {
    QString text;
    QString caption;
    MsgIcon icon;
    MsgButtons buttons;
};

struct InputRecord {
    QString prompt;
    QString title;
    QString defaultText;
    bool masked;
};

class ScriptedPrompts final : public Prompts {
public:
    ScriptedPrompts();    // installs itself
    ~ScriptedPrompts() override;   // restores the previous prompts

    ScriptedPrompts& answerBox(MsgResult result);
    ScriptedPrompts& answerInput(const QString& text);   // the empty text stands for Cancel
    ScriptedPrompts& answerFile(const QString& path);
    bool allowUnscripted = false;

    std::vector<BoxRecord> boxes;
    std::vector<InputRecord> inputs;
    QStringList fileDialogs;    // folder + "|" + filter of each dialog shown
    int beeps = 0;

    // Texts of the boxes shown, in order.
    QStringList boxTexts() const;
    bool allAnswersUsed() const { return boxAnswers_.empty() && inputAnswers_.empty() && fileAnswers_.empty(); }

    MsgResult messageBox(const QString& text, const QString& caption, MsgIcon icon, MsgButtons buttons) override;
    QString inputBox(const QString& prompt, const QString& title, const QString& defaultText, bool masked) override;
    void beep() override { ++beeps; }
    QString openFileDialog(const QString& folder, const QString& filter) override;

private:
    Prompts* previous_ = nullptr;
    std::deque<MsgResult> boxAnswers_;
    std::deque<QString> inputAnswers_;
    std::deque<QString> fileAnswers_;
};

}  // namespace brevix::test
