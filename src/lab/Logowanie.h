#pragma once
#include "platform/net/HttpClient.h"
#include "platform/ui/Form.h"

#include <QString>

#include <functional>

class LabWindowHost;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class TWCButton;

// The login window: the customer's lab account and proxy, the login request
// and, after an accepted login, the refresh of the catalogue files.
//
// Its fields are kept in the user's configuration folder ($XDG_CONFIG_HOME/
// <program>/<program>.conf, group TFLogin, one text value per field), a file
// readable by its owner only since it holds the password. They are read at
// construction and at every showing, and written whenever the window hides
// and when it is destroyed.
class TFLogin : public zk::Form {
    Q_OBJECT
public:
    explicit TFLogin(QWidget* parent = nullptr);
    ~TFLogin() override;

    // What the window needs of the main window.
    void setHost(LabWindowHost* host) { host_ = host; }

    // The last login request of this showing was accepted (status 200).
    bool LoggedIn = false;
    // The main window's caption without the login suffix, taken at the first
    // accepted login.
    QString CaptionBeforeLogin;

    QFrame* Panel1 = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* Edit1 = nullptr; // user name
    QLineEdit* Edit2 = nullptr; // password
    QCheckBox* ProxyBox = nullptr;
    QLabel* Label7 = nullptr;
    QLineEdit* Proxy = nullptr;
    QLabel* Label6 = nullptr;
    QLineEdit* Port = nullptr;
    QCheckBox* NoweBox = nullptr;
    QCheckBox* InfoBox = nullptr;
    QLabel* StatusLab = nullptr;
    TWCButton* LoginBtn = nullptr;
    TWCButton* PassBtn = nullptr;
    TWCButton* RegBtn = nullptr;
    TWCButton* CheckBtn = nullptr;
    TWCButton* CancelBtn = nullptr;

    // The caption after an accepted login: the caption without any login
    // suffix, then " (zalogowany jako " + user + ")"; control characters of
    // the user name are left out.
    static QString LoggedInCaption(const QString& captionBeforeLogin, const QString& user);
    // The caption without a login suffix.
    static QString CaptionWithoutLogin(const QString& caption);

    // The file that keeps the fields.
    static QString StorageFile();

    // Test seam: replaces the restart of the program after a new format
    // catalogue. The default shuts the windows and threads down and starts
    // the program afresh in the same process (execv), never returning.
    using RestartHandler = std::function<void()>;
    static void setRestartHandler(RestartHandler handler);

public slots:
    void ProxyBoxClick();
    void LoginBtnClick();
    void PassBtnClick();
    void RegBtnClick();
    void CheckBtnClick();
    void CancelBtnClick();

protected:
    void FormShow() override;
    void FormClose(zk::CloseAction& action) override;
    bool FormKeyDown(QKeyEvent* event) override;
    bool FormKeyUp(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool Edit1KeyDown(QKeyEvent* event);
    bool Edit2KeyDown(QKeyEvent* event);
    void readFields();
    void writeFields();
    void setLoggedInCaption(const QString& user);
    // False when the program's quit ended the wait: the login goes no further.
    bool refreshCatalogues();
    // Runs the lab's requests off the window thread and waits for them with
    // the windows painting: the busy cursor shows and the fields take no
    // input. False when the program's quit ended the wait.
    bool waitForLab(const std::function<void()>& requests);

    LabWindowHost* host_ = nullptr;
    // A login is in hand: presses are refused and the window stays open.
    bool busy_ = false;
    // Cuts the login's requests when the program quits during them.
    zk::CancelToken labCancel_;
};

// The one instance, created at start-up by the main window.
extern TFLogin* FLogin;
