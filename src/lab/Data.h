#pragma once
#include <QObject>

#include <atomic>

// The data module: the one HTTP client of the program and the flags that the
// windows and the sending thread share about a send.
class TDM : public QObject {
    Q_OBJECT
public:
    explicit TDM(QObject* parent = nullptr) : QObject(parent) { setObjectName("DM"); }

    std::atomic<bool> SendFinished{false};
    std::atomic<bool> Uploading{false};
};
