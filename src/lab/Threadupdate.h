#pragma once
// The update check, started at the first show of the main window: compares the
// version the lab offers with the program's own and, when the lab's is newer,
// asks whether to download and install it.
#include <QString>
#include <QThread>

#include <functional>

class TThreadUpdate : public QThread {
    Q_OBJECT
public:
    // Starts nothing; the owner starts it. labBrand chooses the lab's web site.
    explicit TThreadUpdate(int programVersion, bool labBrand = true, QObject* parent = nullptr);

    QString UpdatePrompt; // the question, set only when a newer version was found
    QString InstallerUrl; // the installer's address, likewise
    // The address of the version script, formed by every run.
    QString versionUrl() const { return versionUrl_; }

    // Where the lab's version text comes from, given the version script's
    // address. Unset (the program as shipped): the text is empty and no request
    // is made. A test supplies a text here.
    using VersionSource = std::function<QString(const QString& url)>;
    static void setVersionSource(VersionSource source);

    // Asks the customer, in the window thread. Yes opens the installer's address,
    // ends the program and asks this thread to terminate.
    void AskInstallUpdate();

protected:
    void run() override;

private:
    const int programVersion_;
    const bool labBrand_;
    QString versionUrl_;
};
