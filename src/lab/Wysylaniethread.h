#pragma once
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>

// The sending thread: one for the program's life. It waits between runs
// ("suspended") and runs one send each time it is resumed.
class TWysylanie : public QThread {
    Q_OBJECT
public:
    explicit TWysylanie(QObject* parent = nullptr);
    ~TWysylanie() override;

    // Starts one run (or starts the thread, waiting, the first time).
    void Resume();
    // Asks the thread to end after the run in hand and waits for it. Must not
    // be called while the thread waits for the window thread.
    void TerminateAndWait();

    bool running() const { return busy_; }

protected:
    void run() override;
    // One send; the work of a run.
    virtual void SendOrder() {}

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool runRequested_ = false;
    bool stop_ = false;
    std::atomic<bool> busy_{false};
};
