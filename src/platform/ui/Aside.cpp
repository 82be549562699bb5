#include "platform/ui/Aside.h"

#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <exception>
#include <thread>

namespace zk {

bool RunAside(const std::function<void()>& work, const AsideWait& wait)
{
    std::atomic<bool> finished{false};
    std::exception_ptr failure;
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(wait.tickMs);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (wait.tick)
            wait.tick();
        if (finished.load())
            loop.quit();
    });
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        finished = true;
    });
    tick.start();
    // Ended only by the tick that sees the work done, or by the program's quit.
    loop.exec();
    tick.stop();
    const bool quitFirst = !finished.load();
    if (quitFirst && wait.stop)
        wait.stop();
    // After a quit, waits only for work that stop could not cut.
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
    return !quitFirst;
}

} // namespace zk
