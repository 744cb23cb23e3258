#pragma once
// Override cursors over the whole application for as long as a scope lives: the wait cursor while
// a list loads or a correction runs, and the normal pointer over it for a box that asks the user
// something meanwhile (QtPrompts). Nothing to do without a graphical application.
#include <QCursor>
#include <QGuiApplication>

namespace brevix {

class CursorScope {
public:
    // With overWaitOnly, the shape is set only when another override cursor is set already.
    CursorScope(Qt::CursorShape shape, bool overWaitOnly)
        : shown_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr
                 && (!overWaitOnly || QGuiApplication::overrideCursor()))
    {
        if (shown_) QGuiApplication::setOverrideCursor(shape);
    }
    // An error report drops every override cursor; restoring one that is gone does nothing.
    ~CursorScope()
    {
        if (shown_) QGuiApplication::restoreOverrideCursor();
    }
    CursorScope(const CursorScope&) = delete;
    CursorScope& operator=(const CursorScope&) = delete;

private:
    bool shown_;
};

struct WaitCursor : CursorScope {
    WaitCursor() : CursorScope(Qt::WaitCursor, false) {}
};

struct NormalCursor : CursorScope {
    NormalCursor() : CursorScope(Qt::ArrowCursor, true) {}
};

}  // namespace brevix
