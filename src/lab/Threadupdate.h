#pragma once
#include <QThread>

// The update check, started at the first show of the main window.
class TThreadUpdate : public QThread {
    Q_OBJECT
public:
    explicit TThreadUpdate(QObject* parent = nullptr) : QThread(parent) {}

protected:
    void run() override {}
};
