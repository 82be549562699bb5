#include "lab/Wysylaniethread.h"

#include "lab/Data.h"
#include "lab/SendRun.h"
#include "platform/Guarded.h"
#include "platform/ui/Form.h"

#include <QCoreApplication>

#include <condition_variable>

// Everything the thread waits on: a run asked for, a stop, a call into the
// window thread, a pause. Shared with the calls queued into the window
// thread, so a call that outlives the thread still finds it.
struct TWysylanie::Gate {
    std::mutex mutex;
    std::condition_variable wake;
    bool runRequested = false;
    std::unique_ptr<SendJob> job; // the run asked for
    TDM* dm = nullptr;            // the data module of the last run asked for
    bool stop = false;
    bool exited = false; // the thread left its loop (or never started)
};

namespace {

std::function<void()>& terminateAppHandler()
{
    static std::function<void()> handler;
    return handler;
}

// The state of one Synchronize call, shared with its queued call.
struct SyncCall {
    bool done = false;
    bool abandoned = false;
};

} // namespace

TWysylanie::TWysylanie(QObject* parent) : QThread(parent), gate_(std::make_shared<Gate>())
{
    gate_->exited = true;
}

TWysylanie::~TWysylanie()
{
    TerminateAndWait();
}

void TWysylanie::setTerminateAppHandler(std::function<void()> handler)
{
    terminateAppHandler() = std::move(handler);
}

void TWysylanie::setRetryPauses(std::chrono::milliseconds first, std::chrono::milliseconds longest)
{
    firstPause_ = std::max(first, std::chrono::milliseconds(0));
    longestPause_ = std::max(longest, firstPause_.load());
}

std::vector<TWysylanie::PhotoTiming> TWysylanie::LastRunTimings() const
{
    std::lock_guard lock(timingsMutex_);
    return timings_;
}

void TWysylanie::setTimings(std::vector<PhotoTiming> timings)
{
    std::lock_guard lock(timingsMutex_);
    timings_ = std::move(timings);
}

void TWysylanie::Resume(SendJob job)
{
    bool restart = false;
    {
        std::lock_guard lock(gate_->mutex);
        gate_->runRequested = true;
        gate_->dm = job.dm;
        gate_->job = std::make_unique<SendJob>(std::move(job));
        restart = gate_->exited;
        gate_->exited = false;
    }
    // Busy from the moment a run is asked for, so a second quick resume is refused.
    busy_ = true;
    gate_->wake.notify_all();
    if (restart) {
        // The thread left its loop (after a run that closes the program) and
        // makes no more calls into the window thread: it only returns.
        wait();
        start(QThread::LowPriority);
    }
}

void TWysylanie::TerminateAndWait()
{
    TDM* dm = nullptr;
    {
        std::lock_guard lock(gate_->mutex);
        gate_->stop = true;
        dm = gate_->dm;
    }
    gate_->wake.notify_all();
    // The transfer in hand ends at once; the run sees the stop and ends.
    if (isRunning() && dm)
        dm->SendCancel.cancel();
    if (isRunning())
        wait();
}

bool TWysylanie::stopRequested() const
{
    std::lock_guard lock(gate_->mutex);
    return gate_->stop;
}

bool TWysylanie::Synchronize(std::function<void()> fn)
{
    auto call = std::make_shared<SyncCall>();
    std::shared_ptr<Gate> gate = gate_;
    {
        std::lock_guard lock(gate->mutex);
        if (gate->stop)
            return false;
    }
    Queue([gate, call, fn = std::move(fn)] {
        {
            std::lock_guard lock(gate->mutex);
            if (call->abandoned)
                return;
        }
        zk::guarded("TWysylanie::Synchronize", fn);
        {
            std::lock_guard lock(gate->mutex);
            call->done = true;
        }
        gate->wake.notify_all();
    });
    std::unique_lock lock(gate->mutex);
    gate->wake.wait(lock, [&] { return call->done || gate->stop; });
    if (call->done)
        return true;
    call->abandoned = true;
    return false;
}

void TWysylanie::Queue(std::function<void()> fn)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

bool TWysylanie::Pause(std::chrono::milliseconds pause, zk::CancelToken* token)
{
    std::shared_ptr<Gate> gate = gate_;
    std::uint64_t id = 0;
    if (token) {
        // The waker takes the gate's lock, so a cancel between the test and
        // the wait below is never lost.
        id = token->subscribe([gate] {
            {
                std::lock_guard lock(gate->mutex);
            }
            gate->wake.notify_all();
        });
    }
    bool ended = false;
    {
        std::unique_lock lock(gate->mutex);
        ended = gate->wake.wait_for(lock, pause, [&] { return gate->stop || (token && token->cancelled()); });
    }
    if (token)
        token->unsubscribe(id);
    return !ended;
}

void TWysylanie::run()
{
    for (;;) {
        runLoop();
        SyncTerminateApp();
        // A run asked for while the thread was leaving starts the loop again.
        std::lock_guard lock(gate_->mutex);
        if (!gate_->runRequested || gate_->stop) {
            gate_->exited = true;
            busy_ = false;
            return;
        }
    }
}

void TWysylanie::runLoop()
{
    for (;;) {
        {
            std::unique_lock lock(gate_->mutex);
            gate_->wake.wait(lock, [this] { return gate_->runRequested || gate_->stop; });
            if (gate_->stop)
                break;
            gate_->runRequested = false;
            job_ = std::move(gate_->job);
        }
        // An error that escapes a run leaves the thread alive for the next one.
        zk::guarded("TWysylanie::run", [this] {
            if (!job_)
                return;
            if (job_->dm)
                job_->dm->HTTP.setUserAgent(job_->inputs.Caption);
            State.CloseAfterSend = job_->closeAfterSend;
            SendOrder();
        });
        job_.reset();
        {
            std::lock_guard lock(gate_->mutex);
            if (!gate_->runRequested)
                busy_ = false;
        }
        if (State.CloseAfterSend || stopRequested())
            break;
    }
}

void TWysylanie::SendOrder()
{
    if (job_ && job_->dm)
        SendRun(*this, *job_, *job_->dm).execute();
}

void TWysylanie::SyncTerminateApp()
{
    if (!State.CloseAfterSend)
        return;
    std::function<void()> handler = terminateAppHandler();
    Synchronize([handler] {
        if (handler)
            handler();
        else
            zk::Form::requestQuit(); // ends every modal loop; asks no window's close question
    });
}
