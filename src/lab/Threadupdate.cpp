/*
 * The update check thread: it reads the lab's version text from a process-wide source, compares it
 * with the program's version and, only when the lab's is higher, asks the customer in the window
 * thread. The source sits behind a mutex, so setVersionSource may replace it while a check runs.
 */
#include "lab/Threadupdate.h"

#include "lab/rules/LabHosts.h"
#include "platform/Guarded.h"
#include "platform/text/Numbers.h"
#include "platform/ui/Form.h"
#include "platform/ui/Messages.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <mutex>

namespace {

std::mutex& sourceMutex()
{
    static std::mutex m;
    return m;
}

TThreadUpdate::VersionSource& versionSource()
{
    static TThreadUpdate::VersionSource source;
    return source;
}

} // namespace

TThreadUpdate::TThreadUpdate(int programVersion, bool labBrand, QObject* parent)
    : QThread(parent), programVersion_(programVersion), labBrand_(labBrand)
{
    setObjectName("TThreadUpdate");
}

void TThreadUpdate::setVersionSource(VersionSource source)
{
    std::lock_guard lock(sourceMutex());
    versionSource() = std::move(source);
}

void TThreadUpdate::run()
{
    if (isInterruptionRequested())
        return;
    zk::guarded("TThreadUpdate::run", [this] {
        versionUrl_ = LabPageUrl(LabPage::VersionScript, labBrand_);
        VersionSource source;
        {
            std::lock_guard lock(sourceMutex());
            // The source is copied under the lock and called outside it, so a slow request never
            // holds the mutex.
            source = versionSource();
        }
        const QString text = source ? source(versionUrl_) : QString();
        // Empty or non-numeric text reads as 0; a text of 305 against program version 304 goes on
        // to the question.
        const int labVersion = zk::StrToIntDef(text, 0);
        if (labVersion <= programVersion_)
            return;
        UpdatePrompt =
            QStringLiteral("Pojawiła się nowa wersja programu. Czy chcesz ją teraz ściągnąć i zainstalować?");
        InstallerUrl = LabPageUrl(LabPage::Installer, labBrand_);
        // The thread waits for the customer's answer.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [this] { AskInstallUpdate(); }, Qt::BlockingQueuedConnection);
    });
}

void TThreadUpdate::AskInstallUpdate()
{
    zk::guarded("TThreadUpdate::AskInstallUpdate", [this] {
        if (zk::MessageBox(UpdatePrompt, QStringLiteral("Aktualizacja"), zk::MbYesNo) != zk::IdYes)
            return;
        zk::OpenUrl(InstallerUrl);
        // The thread is asked to stop before the program's quit is requested.
        requestInterruption();
        zk::Form::requestQuit();
    });
}
