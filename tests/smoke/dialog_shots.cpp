// Shows, one after another on a real display, the program's small windows that
// the order's road does not pass: the questions and notices, the option
// dialogs, the lab's message window and a message box, each as the program
// shows it; saves what the customer sees of each and checks that it fits the
// screen.
//
// Usage: dialog_shots OUT_DIR, with ZENKAVO_HOME set.
#include "app/Globals.h"
#include "app/Main.h"
#include "app/Options.h"
#include "app/Warn.h"
#include "order/rules/CustomerMessages.h"
#include "platform/AppDir.h"
#include "platform/text/IniFile.h"
#include "platform/ui/Messages.h"
#include "smoke/RoadDriving.h"
#include "widgets/Questions.h"
#include "widgets/Wcbutton.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

QString outDir;
bool failed = false;

void fail(const QString& why)
{
    std::fprintf(stderr, "dialog_shots: %s\n", qPrintable(why));
    failed = true;
}

bool save(QWidget* w, const QString& name)
{
    QString why;
    if (!road::saveShot(w, outDir + "/" + name, &why)) {
        fail(why);
        return false;
    }
    std::printf("dialog_shots: %s/%s (%dx%d)\n", qPrintable(outDir), qPrintable(name), w->width(), w->height());
    return true;
}

// Shows the dialog modally, saves it once it waits for the customer, and
// answers it with the button named.
void shoot(TBorderlessDialog* d, const char* file, const char* button)
{
    road::whenWaiting(d, [d, file, button] {
        QTest::qWait(50);
        save(d, file);
        if (TWCButton* b = d->button(button))
            return road::press(b);
        fail(QString("%1 has no button %2").arg(d->objectName(), button));
        d->close();
    });
    d->ShowModal();
}

const char kMessages[] = R"(<?xml version="1.0" encoding="utf-8"?>
<wiadomosci>
<warning validfrom="2000-01-01 00:00" validto="2999-12-31 23:59">
<topic>Przerwa techniczna</topic>
<body>W niedzielę od 2:00 do 4:00 wysyłanie zamówień może być niedostępne. Przepraszamy.</body>
<link>http://127.0.0.1/</link>
</warning>
</wiadomosci>
)";

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2 || qEnvironmentVariableIsEmpty("ZENKAVO_HOME")) {
        std::fprintf(stderr, "usage: ZENKAVO_HOME=... dialog_shots OUT_DIR\n");
        return 2;
    }
    outDir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(outDir);
    zk::setUrlOpener([](const QString&) { return true; });
    // Nothing may hang a smoke run.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        fail("the dialogs did not end in time");
        QCoreApplication::exit(1);
        std::_Exit(1);
    });
    watchdog.start(60000);

    createGlobals();
    // The questions and notices.
    shoot(FZaznacz, "select_notice.png", "WrocBtn");
    shoot(FZalogowac, "login_notice.png", "WrocBtn");
    shoot(FProsze, "choose_photo_notice.png", "WrocBtn");
    shoot(FPytanie, "keep_changes_question.png", "UsunBtn");
    shoot(FZamknac, "close_question.png", "DodajAllBtn");
    shoot(FGotowe, "disc_done_notice.png", "DodajBtn");
    // The option dialogs the road does not meet.
    shoot(FPapier, "option_paper.png", "WCButton1");
    shoot(FProfil, "option_profile.png", "WCButton1");
    shoot(FSaturacja, "option_saturation.png", "WCButton1");
    shoot(FWyborGadzetow, "option_service.png", "StopBtn");

    // The lab's message window, from a message file as the lab sends it.
    QFile file(zk::AppFile(kMessagesFile));
    if (!file.open(QIODevice::WriteOnly) || file.write(kMessages) != qint64(sizeof kMessages - 1))
        fail("cannot write the message file");
    file.close();
    road::whenWaiting(FWarn, [] {
        QTest::qWait(50);
        save(FWarn, "message_window.png");
        road::press(FWarn->WrocBtn);
    });
    zk::IniFile settings(zk::AppFile("shots.ini"));
    if (ShowValidMessages(*FWarn, settings, zk::AppFile(kMessagesFile), QDateTime::currentDateTime()) != 1)
        fail("the message window did not show the message");

    // A message box, as the program reports an error.
    QTimer::singleShot(300, [] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box)
            return fail("no message box");
        save(box, "message_box.png");
        box->close();
    });
    zk::ShowMessage(QString::fromUtf8("Błędny format pliku !!!"));

    for (const char* shot :
         {"select_notice.png", "login_notice.png", "choose_photo_notice.png", "keep_changes_question.png",
          "close_question.png", "disc_done_notice.png", "option_paper.png", "option_profile.png",
          "option_saturation.png", "option_service.png", "message_window.png", "message_box.png"})
        if (!QFile::exists(outDir + "/" + shot))
            fail(QString("no %1").arg(shot));
    destroyGlobals();
    return failed ? 1 : 0;
}
