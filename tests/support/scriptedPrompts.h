#pragma once
// Prompts answered from a script. Every box, input box, dialog, beep and pause is recorded; a box
// or input nobody scripted fails the test (unless allowUnscripted is set) and gets the default.
#include "platform/prompts.h"

#include <QDateTime>
#include <QStringList>
#include <deque>
#include <optional>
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
    void setNow(const QDateTime& now) { now_ = now; }
    bool allowUnscripted = false;

    std::vector<BoxRecord> boxes;
    std::vector<InputRecord> inputs;
    QStringList fileDialogs;    // folder + "|" + filter of each dialog shown
    int beeps = 0;
    std::vector<int> sleeps;
    std::optional<int> endedWith;

    // Texts of the boxes shown, in order.
    QStringList boxTexts() const;
    bool allAnswersUsed() const { return boxAnswers_.empty() && inputAnswers_.empty() && fileAnswers_.empty(); }

    MsgResult messageBox(const QString& text, const QString& caption, MsgIcon icon, MsgButtons buttons) override;
    QString inputBox(const QString& prompt, const QString& title, const QString& defaultText, bool masked) override;
    void beep() override { ++beeps; }
    QString openFileDialog(const QString& folder, const QString& filter) override;
    QDateTime now() override { return now_.isValid() ? now_ : QDateTime::currentDateTime(); }
    void sleep(int ms) override { sleeps.push_back(ms); }
    void endProcess(int exitCode) override { endedWith = exitCode; }

private:
    Prompts* previous_ = nullptr;
    std::deque<MsgResult> boxAnswers_;
    std::deque<QString> inputAnswers_;
    std::deque<QString> fileAnswers_;
    QDateTime now_;
};

}  // namespace brevix::test
