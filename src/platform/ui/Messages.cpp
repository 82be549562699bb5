/*
 * Routes message boxes and the opening of links through replaceable process-wide hooks. MessageBox
 * hands each message to the sink when one is set and otherwise builds a QMessageBox. ShowMessage
 * adds the application title and an OK button. OpenUrl goes to the opener, or else to
 * QDesktopServices. The title, sink and opener are function-local statics built on first use.
 */
#include "platform/ui/Messages.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace zk {

namespace {
QString& title()
{
    static QString t;
    return t;
}
MessageSink& sink()
{
    static MessageSink s;
    return s;
}
UrlOpener& opener()
{
    static UrlOpener o;
    return o;
}

int showBox(const Message& m)
{
    QMessageBox box;
    box.setWindowTitle(m.caption);
    box.setText(m.text);
    switch (m.icon) {
    // Icon values other than these four leave the box without an icon.
    case MbIconError:
        box.setIcon(QMessageBox::Critical);
        break;
    case MbIconQuestion:
        box.setIcon(QMessageBox::Question);
        break;
    case MbIconWarning:
        box.setIcon(QMessageBox::Warning);
        break;
    case MbIconInformation:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* yes = nullptr;
    QPushButton* no = nullptr;
    // Unknown button values get the single OK button, as MbOk does.
    switch (m.buttons) {
    case MbOkCancel:
        ok = box.addButton("OK", QMessageBox::AcceptRole);
        cancel = box.addButton("Anuluj", QMessageBox::RejectRole);
        break;
    case MbYesNoCancel:
        yes = box.addButton("Tak", QMessageBox::YesRole);
        no = box.addButton("Nie", QMessageBox::NoRole);
        cancel = box.addButton("Anuluj", QMessageBox::RejectRole);
        break;
    case MbYesNo:
        yes = box.addButton("Tak", QMessageBox::YesRole);
        no = box.addButton("Nie", QMessageBox::NoRole);
        break;
    default:
        ok = box.addButton("OK", QMessageBox::AcceptRole);
        break;
    }
    box.exec();
    // The answer comes from which button object was clicked, not from its role; a box closed
    // without a matching click falls through to the defaults below.
    QAbstractButton* clicked = box.clickedButton();
    if (clicked && clicked == yes)
        return IdYes;
    if (clicked && clicked == no)
        return IdNo;
    if (clicked && clicked == ok)
        return IdOk;
    // A box that holds a cancel button answers IdCancel whenever neither yes, no nor OK was
    // clicked.
    if (cancel)
        return IdCancel;
    // Closing a box without a cancel button answers its default.
    return m.buttons == MbYesNo ? IdNo : IdOk;
}
} // namespace

void setApplicationTitle(const QString& t)
{
    title() = t;
}

QString applicationTitle()
{
    return title();
}

int MessageBox(const QString& text, const QString& caption, int buttons, int icon)
{
    const Message m{text, caption, buttons, icon};
    // A sink answers without anything being shown.
    if (sink())
        return sink()(m);
    return showBox(m);
}

void ShowMessage(const QString& text)
{
    MessageBox(text, applicationTitle(), MbOk, MbNoIcon);
}

void setMessageSink(MessageSink s)
{
    sink() = std::move(s);
}

bool OpenUrl(const QString& url)
{
    // A set opener decides alone; the desktop service is not tried as well.
    if (opener())
        return opener()(url);
    return QDesktopServices::openUrl(QUrl(url));
}

void setUrlOpener(UrlOpener o)
{
    opener() = std::move(o);
}

} // namespace zk
