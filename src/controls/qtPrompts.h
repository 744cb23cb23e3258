#pragma once
// The prompt seam on Qt Widgets: message boxes, input boxes, the beep and the file-open dialog.
#include "platform/prompts.h"

namespace brevix {

class QtPrompts final : public Prompts {
public:
    MsgResult messageBox(const QString& text, const QString& caption, MsgIcon icon, MsgButtons buttons) override;
    QString inputBox(const QString& prompt, const QString& title, const QString& defaultText,
                     bool masked = false) override;
    void beep() override;
    QString openFileDialog(const QString& folder, const QString& filter) override;
    void resetPointer() override;
};

// A filter in the form "name(*.ext)|*.ext|All Files (*.*)|*.*|" (description and pattern list in
// turn) as the Qt file dialog takes it: "name(*.ext) (*.ext);;All Files (*.*) (*)". The description
// stays as written; "*.*" becomes "*" so that names without a dot are listed too, and a pattern
// list separated by ";" becomes one separated by blanks.
QString QtFileFilter(const QString& filter);

}  // namespace brevix
