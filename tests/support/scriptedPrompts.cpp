/*
 * Records each prompt first, then answers it from a first-in first-out queue for that kind of
 * prompt. The answer functions return the object, so answers can be chained. When a queue is
 * empty, the call adds a non-fatal failure (unless allowUnscripted is set) and returns a default.
 */
#include "support/scriptedPrompts.h"

#include <gtest/gtest.h>

namespace brevix::test {

ScriptedPrompts::ScriptedPrompts() { previous_ = SetPrompts(this); }
ScriptedPrompts::~ScriptedPrompts() { SetPrompts(previous_); }

ScriptedPrompts& ScriptedPrompts::answerBox(MsgResult result)
{
    boxAnswers_.push_back(result);
    return *this;
}

ScriptedPrompts& ScriptedPrompts::answerInput(const QString& text)
{
    inputAnswers_.push_back(text);
    return *this;
}

ScriptedPrompts& ScriptedPrompts::answerFile(const QString& path)
{
    fileAnswers_.push_back(path);
    return *this;
}

QStringList ScriptedPrompts::boxTexts() const
{
    QStringList out;
    for (const auto& b : boxes) out << b.text;
    return out;
}

MsgResult ScriptedPrompts::messageBox(const QString& text, const QString& caption, MsgIcon icon, MsgButtons buttons)
{
    // Recorded before the queue is checked, so an unscripted box still shows up in boxes and
    // boxTexts.
    boxes.push_back({text, caption, icon, buttons});
    if (boxAnswers_.empty()) {
        if (!allowUnscripted) ADD_FAILURE() << "unscripted message box: " << text.toStdString();
        // Default for an unscripted box: No for YesNo or YesNoCancel, otherwise OK, so an
        // unscripted question declines.
        return buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoCancel ? MsgResult::No : MsgResult::OK;
    }
    MsgResult r = boxAnswers_.front();
    boxAnswers_.pop_front();
    return r;
}

QString ScriptedPrompts::inputBox(const QString& prompt, const QString& title, const QString& defaultText, bool masked)
{
    inputs.push_back({prompt, title, defaultText, masked});
    if (inputAnswers_.empty()) {
        if (!allowUnscripted) ADD_FAILURE() << "unscripted input box: " << prompt.toStdString();
        // The empty text, which is the same answer a scripted Cancel gives.
        return {};
    }
    QString r = inputAnswers_.front();
    inputAnswers_.pop_front();
    return r;
}

QString ScriptedPrompts::openFileDialog(const QString& folder, const QString& filter)
{
    fileDialogs << folder + QLatin1Char('|') + filter;
    if (fileAnswers_.empty()) {
        if (!allowUnscripted) ADD_FAILURE() << "unscripted file dialog";
        return {};
    }
    QString r = fileAnswers_.front();
    fileAnswers_.pop_front();
    return r;
}

}  // namespace brevix::test
