#pragma once
// A control of a page the window builds when it is first needed rather than with the window: the
// first paint shows the front page only, so the pages behind cost nothing until they are used.
// Reading the member (->, *, or as a pointer) builds its page first; built() looks without
// building, for code that must not build a page just to find it is not there.
namespace brevix {

class fmBrevix;

template <class T>
class PageControl {
public:
    using Build = void (fmBrevix::*)();

    PageControl(fmBrevix* window, Build build) : window_(window), build_(build) {}
    PageControl(const PageControl&) = delete;
    PageControl& operator=(const PageControl&) = delete;

    // Set by the page's builder.
    PageControl& operator=(T* control)
    {
        control_ = control;
        return *this;
    }

    T* get() const
    {
        if (!control_) (window_->*build_)();
        return control_;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    operator T*() const { return get(); }

    T* built() const { return control_; }

private:
    fmBrevix* window_;
    Build build_;
    T* control_ = nullptr;
};

}  // namespace brevix
