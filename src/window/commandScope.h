#pragma once
// Marks the window busy with one command for as long as it lives. A command that finds the window
// already busy does not start (the status line repaints in the middle of a command, and a click
// can come in then).

namespace brevix {

class CommandScope {
public:
    explicit CommandScope(bool& running) : running_(running), entered_(!running)
    {
        if (entered_) running_ = true;
    }
    ~CommandScope()
    {
        if (entered_) running_ = false;
    }
    CommandScope(const CommandScope&) = delete;
    CommandScope& operator=(const CommandScope&) = delete;

    bool entered() const { return entered_; }

private:
    bool& running_;
    bool entered_;
};

}  // namespace brevix
