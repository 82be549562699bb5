#pragma once
// Long work off the window thread: the work runs on a thread of its own
// while the window thread waits in a local event loop, so every window keeps
// painting, timers fire and the desktop never sees the program hang.
//
// The local loop delivers the customer's input too: until RunAside returns,
// the caller's handlers refuse presses (a busy flag) or its controls are
// disabled. The work touches no widget; it reaches one by a queued call.
#include <functional>

namespace zk {

struct AsideWait {
    // Runs in the window thread every tickMs while the work runs (progress).
    std::function<void()> tick;
    int tickMs = 15;
    // Runs in the window thread when the program's quit ends the wait before
    // the work has ended, so work that can be cut ends at once.
    std::function<void()> stop;
};

// Runs work on a thread of its own and returns once it has returned; an
// exception it throws is thrown again here. Returns false when the program's
// quit ended the wait first (the work has ended all the same): the caller
// goes no further.
bool RunAside(const std::function<void()>& work, const AsideWait& wait = {});

} // namespace zk
