#pragma once
#include <QString>

#include <functional>

namespace zk {

// The application's title, the caption of its message boxes ("Zenkavo ").
// Deliberately not Qt's display name, which would change every window title.
void setApplicationTitle(const QString& title);
QString applicationTitle();

// Message box buttons and answers, with the values the system's code compares.
enum MessageButtons { MbOk = 0, MbOkCancel = 1, MbYesNoCancel = 3, MbYesNo = 4 };
enum MessageIcon {
    MbNoIcon = 0,
    MbIconError = 0x10,
    MbIconQuestion = 0x20,
    MbIconWarning = 0x30,
    MbIconInformation = 0x40
};
enum MessageAnswer { IdOk = 1, IdCancel = 2, IdYes = 6, IdNo = 7 };

struct Message {
    QString text;
    QString caption;
    int buttons = MbOk;
    int icon = MbNoIcon;
};

// A message box; returns the answer. Goes through the message sink.
int MessageBox(const QString& text, const QString& caption, int buttons = MbOk, int icon = MbNoIcon);
// A plain message box with the application's title and an OK button.
void ShowMessage(const QString& text);

// Test seam: a sink that records messages and answers them.
using MessageSink = std::function<int(const Message&)>;
void setMessageSink(MessageSink sink);

// Opens a web page or mail link in the customer's browser; goes through a seam.
using UrlOpener = std::function<bool(const QString&)>;
bool OpenUrl(const QString& url);
void setUrlOpener(UrlOpener opener);

} // namespace zk
