#pragma once
// Records what the program shows through its message and page seams.
#include <QString>
#include <QStringList>

#include "platform/ui/Messages.h"

namespace zk::test {

// While it lives, message boxes are answered OK and their texts recorded, and
// pages the program would open are recorded instead. A fixture derives from it
// to read `messages` and `urls` directly.
class ShownRecorder {
public:
    ShownRecorder()
    {
        setMessageSink([this](const Message& m) {
            messages << m.text;
            return int(IdOk);
        });
        setUrlOpener([this](const QString& url) {
            urls << url;
            return true;
        });
    }
    ~ShownRecorder()
    {
        setMessageSink({});
        setUrlOpener({});
    }
    ShownRecorder(const ShownRecorder&) = delete;
    ShownRecorder& operator=(const ShownRecorder&) = delete;

    QStringList messages; // message box texts
    QStringList urls;     // pages opened
};

} // namespace zk::test
