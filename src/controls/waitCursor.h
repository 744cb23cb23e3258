#pragma once
// The wait cursor over the whole application for as long as a scope lives (a list that loads, a
// correction that runs). Nothing to do without a graphical application. Message and input boxes
// shown meanwhile get the normal pointer (QtPrompts).
#include <QCursor>
#include <QGuiApplication>

namespace brevix {

class WaitCursor {
public:
    WaitCursor() : shown_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
    {
        if (shown_) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    // An error report drops every override cursor; restoring one that is gone does nothing.
    ~WaitCursor()
    {
        if (shown_) QGuiApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool shown_;
};

// The normal pointer for as long as a scope lives, over a wait cursor that may be set (a box that
// asks the user something in the middle of a correction).
class NormalCursor {
public:
    NormalCursor() : shown_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && QGuiApplication::overrideCursor())
    {
        if (shown_) QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    ~NormalCursor()
    {
        if (shown_) QGuiApplication::restoreOverrideCursor();
    }
    NormalCursor(const NormalCursor&) = delete;
    NormalCursor& operator=(const NormalCursor&) = delete;

private:
    bool shown_;
};

}  // namespace brevix
