#pragma once
#include <QtGlobal>

#include <exception>
#include <utility>

namespace zk {

// Runs a handler that the system wraps in a catch-all: a failure ends it
// silently for the customer, with one warning line for a developer.
// Returns true when the handler ran to its end.
template <typename Fn> bool guarded(const char* name, Fn&& fn) noexcept
{
    try {
        std::forward<Fn>(fn)();
        return true;
    } catch (const std::exception& e) {
        qWarning("%s: %s", name, e.what());
    } catch (...) {
        qWarning("%s: failed", name);
    }
    return false;
}

} // namespace zk
