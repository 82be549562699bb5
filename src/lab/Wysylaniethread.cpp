#include "lab/Wysylaniethread.h"

#include "platform/Guarded.h"

TWysylanie::TWysylanie(QObject* parent) : QThread(parent) {}

TWysylanie::~TWysylanie()
{
    TerminateAndWait();
}

void TWysylanie::Resume()
{
    {
        std::lock_guard lock(mutex_);
        runRequested_ = true;
    }
    // Busy from the moment a run is asked for, so a second quick resume is refused.
    busy_ = true;
    wake_.notify_one();
    if (!isRunning())
        start(QThread::NormalPriority);
}

void TWysylanie::TerminateAndWait()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    if (isRunning())
        wait();
}

void TWysylanie::run()
{
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return runRequested_ || stop_; });
            if (stop_) {
                busy_ = false;
                return;
            }
            runRequested_ = false;
        }
        // An error that escapes a run leaves the thread alive for the next one.
        zk::guarded("TWysylanie::SendOrder", [this] { SendOrder(); });
        busy_ = false;
    }
}
