#pragma once
#include "platform/ui/Form.h"

#include <QDateTime>
#include <QString>

class QCheckBox;
class QLabel;
class TWCButton;

namespace zk {
class IniFile;
}

// The window of one message from the lab: its topic, body and link, and the
// customer's wish not to see it again.
class TFWarn : public zk::Form {
    Q_OBJECT
public:
    explicit TFWarn(QWidget* parent = nullptr);

    QLabel* Image1 = nullptr;
    QLabel* Topic = nullptr;
    QLabel* Body = nullptr;
    QLabel* Link = nullptr;
    QCheckBox* NiepokazujBox = nullptr;
    TWCButton* WrocBtn = nullptr;

public slots:
    void WrocBtnClick();
    void LinkClick();

protected:
    void FormClose(zk::CloseAction& action) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Shows, one after another, the messages of the file at path that are valid
// at now and not switched off in settings; a message closed with
// "Nie pokazuj ponownie" ticked is switched off. A missing or damaged file
// shows nothing. Returns how many messages were shown.
int ShowValidMessages(TFWarn& window, zk::IniFile& settings, const QString& path, const QDateTime& now);
