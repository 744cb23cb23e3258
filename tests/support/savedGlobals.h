#pragma once
// The keeper of the program's globals in tests. It saves every global the program keeps (the
// settings, the connection and its dialect, the catalogue, the store parameters, the journal, the
// prompts, the clock, the end of the process, the test stand-ins of the platform, the current
// folder, and in a program with widgets the main window) when it is made, and puts each back when
// it goes, in the reverse order. An object a global owns (gCNT, the catalogue's connection and
// look-up) is taken aside: the test starts without one, and the one the test made is closed when
// the keeper puts the saved one back.
//
// The test main wraps every test in a keeper (so a global a test sets never reaches the next
// one, whatever the order); a fixture that owns things a global refers to (a window over gCNT,
// the database under it) holds one more, as its first member, so its globals go back when the
// fixture goes.
//
// A new global is kept by one line in the constructor (savedGlobals.cpp): keep(gNew) for a value,
// keep(gOwned) for a std::unique_ptr, keepSeam(SetNewSeamForTests) for a test stand-in whose
// setter returns the one it replaces. A global of the areas with widgets, which a test program
// without them cannot name, is kept in the widgets' test main (testMain.cpp) through AlsoKeep.
#include <functional>
#include <memory>
#include <vector>

namespace brevix::test {

class SavedGlobals {
public:
    SavedGlobals();
    ~SavedGlobals();
    SavedGlobals(const SavedGlobals&) = delete;
    SavedGlobals& operator=(const SavedGlobals&) = delete;

    // Every keeper made from now on also runs keepMore on itself, after the globals of the areas
    // without widgets. A test main calls it before the first test.
    static void AlsoKeep(void (*keepMore)(SavedGlobals&));

    // A value: copied now, assigned back later.
    template <class T>
    void keep(T& global)
    {
        restore_.push_back([&global, saved = global]() mutable { global = std::move(saved); });
    }
    // An owned object: taken aside now (the global is empty meanwhile), put back later.
    template <class T>
    void keep(std::unique_ptr<T>& global)
    {
        auto saved = std::make_shared<std::unique_ptr<T>>(std::move(global));
        restore_.push_back([&global, saved] { global = std::move(*saved); });
    }
    // A stand-in installed through a setter that returns the one it replaces.
    template <class R, class A>
    void keepSeam(R (*set)(A))
    {
        R saved = set(R{});
        set(saved);
        restore_.push_back([set, saved] { set(saved); });
    }

private:
    std::vector<std::function<void()>> restore_;
};

// Runs every test the command line selects, each inside a keeper; the test mains' last step,
// after their application object is made.
int RunAllTestsKeepingGlobals();

}  // namespace brevix::test
