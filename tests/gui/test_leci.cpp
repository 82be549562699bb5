// The sending window driven like a customer over a stand-in sending thread:
// the fresh start, the back button in its three branches (the deletion
// request against the test lab server), reconnecting, the notification area
// and the close rule.
#include "Server.h"
#include "ShownRecorder.h"
#include "TestSupport.h"
#include "app/Globals.h"
#include "app/Main.h"
#include "lab/Data.h"
#include "lab/Leci.h"
#include "lab/Wysylaniethread.h"
#include "order/Odbior.h"
#include "order/Wybrane.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ThumbList.h"
#include "widgets/Dialogs.h"
#include "widgets/Questions.h"
#include "widgets/Wcbutton.h"

#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace {

using zk::Caption;

// The message the reconnect button and a showing give while a run is still going; the reconnect
// test expects it twice, once for each.
const QString kStillOpen =
    QStringLiteral("Połączenie nie może zostać wznowione ponieważ nie zostało jeszcze zamknięte.");
// The Label1 text set whenever a run is started, by a fresh start or by a reconnect.
const QString kInterrupt = QStringLiteral("przerwij operację");

// A send run that waits until it is released or cancelled. A finishing run
// then ends as a finished send does: SendFinished set and the back button
// run in the window thread, the thread waiting for it.
class FakeSend : public TWysylanie {
public:
    // Counts entries into SendOrder; tests wait for it to rise by exactly one to know that one new
    // run has begun.
    std::atomic<int> runs{0};
    // Set from the test thread to end a run's wait; SendOrder clears it again so the next run
    // waits anew.
    std::atomic<bool> release{false};
    // Chooses, for a run that ends without a cancel, the finished-send path below instead of a
    // plain return.
    std::atomic<bool> finishes{false};
    // When set, the run waits on this request, made with the send's cancel token.
    QString stalledUrl;
    // Set only once the stalled get has returned, so a test can tell whether cancelling cut the
    // request.
    std::atomic<bool> requestEnded{false};

protected:
    // Runs on the sending thread: an optional blocking request, then a 1 ms poll until release or
    // State.Cancelled, then the optional finished-send ending.
    void SendOrder() override
    {
        ++runs;
        // The get blocks until the server answers or DM->SendCancel is cancelled; the program-end
        // test relies on CancelSend being what ends it.
        if (!stalledUrl.isEmpty()) {
            DM->HTTP.get(stalledUrl, &DM->SendCancel);
            requestEnded = true;
        }
        // A cancel from the back button or from CancelSend ends the wait as surely as release
        // does, so waitIdle works after either.
        while (!release && !State.Cancelled)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        release = false;
        // A cancelled run never sets SendFinished, so the close rule sees a cancel and a finish as
        // separate cases.
        if (finishes && !State.Cancelled) {
            DM->SendFinished = true;
            // The blocking connection makes the sending thread wait until WrocBtnClick has run in
            // the window thread, so the window has closed before the run returns and the thread
            // counts as idle.
            QMetaObject::invokeMethod(
                FLeci, [] { FLeci->WrocBtnClick(); }, Qt::BlockingQueuedConnection);
        }
    }
};

// Each index gives its own picture: the width is 60+i and the hue steps by 29 degrees mod 360
// (i=12 gives 348, i=13 gives 17), so pictures of different items never compare equal.
QImage swatch(int i)
{
    QImage img(60 + i, 40, QImage::Format_RGB888);
    img.fill(QColor::fromHsv((i * 29) % 360, 200, 200));
    return img;
}

// The messages and urls the tests check are not declared here and come from ShownRecorder; modal
// windows are answered by the handler set in SetUp.
class LeciTest : public ::testing::Test, public zk::test::ShownRecorder {
protected:
    void SetUp() override
    {
        // Installed before createGlobals. FLeci gets nullopt so it runs its own modal loop, as the
        // minimising test needs. Every other modal window is recorded by object name. FPowrot also
        // has its question kept and is answered by the button named in powrotButton; the rest get
        // mrOk.
        zk::Form::setModalHandler([this](zk::Form& f) -> std::optional<int> {
            if (&f == FLeci)
                return std::nullopt;
            modals << f.objectName();
            if (&f == FPowrot) {
                powrotQuestion = FPowrot->Label1->text();
                return FPowrot->answerByButton(powrotButton);
            }
            return zk::mrOk;
        });
        createGlobals();
        zk::test::editEdition([&](Edition& e) {
            e.LabBrand = true;
            e.MailOnlyEdition = false;
        });
        // No session id by default, so a yes to the deletion question sends nothing unless a test
        // sets one.
        DM->Session.SessionId = 0;
        DM->SendFinished = false;
        thread = new FakeSend;
        // The fake thread replaces the real one for every run the window starts.
        FLeci->setSendThread(thread);
    }

    void TearDown() override
    {
        // The run is released and waited for before the thread is detached and deleted, so it is
        // never deleted while still inside SendOrder.
        thread->release = true;
        thread->TerminateAndWait();
        FLeci->setSendThread(nullptr);
        delete thread;
        FLeci->hide();
        // The list adopted in makeOrder is taken back and deleted here, and only when makeOrder
        // ran.
        if (order)
            delete FWybrane->releaseOrderList();
        destroyGlobals();
        zk::Form::setModalHandler({});
        // Cleared so a later test does not reach a server that is already stopped.
        qunsetenv("ZENKAVO_LAB_SERVER");
    }

    // The format window's order list with n photos of print paper 1.
    void makeOrder(int n)
    {
        // File names are padded to two digits (p00, p01...), copies are i+1, odd indexes get 13x18
        // and even ones 10x15, giving each caption strip varied values.
        order = new zk::ThumbList;
        for (int i = 0; i < n; ++i) {
            const int j = order->appendItem(swatch(i), QString("/photos/p%1.jpg").arg(i, 2, 10, QChar('0')));
            order->setCaption(j, Caption::Bottom, QString("p%1.jpg").arg(i, 2, 10, QChar('0')));
            order->setCaption(j, Caption::Top, QString("Liczba kopii: %1").arg(i + 1));
            order->setCaption(j, Caption::Info,
                              i % 2 ? QString::fromUtf8("13x18 matowy") : QString::fromUtf8("10x15 błyszczący"));
        }
        FWybrane->adoptOrderList(order);
        FWybrane->PaperCode = 1;
    }

    // As the format window starts a send: the caller's protocol, then the
    // showing; waits until the run is in hand.
    void startSend()
    {
        // Taken first so the wait demands exactly one new run, not any run.
        const int before = thread->runs;
        FLeci->PrepareFreshSend(false);
        FLeci->Show();
        // A started run stays in hand, since it waits on release, so running() holding proves the
        // run is parked and not already over.
        ASSERT_TRUE(QTest::qWaitFor([&] { return thread->runs == before + 1 && thread->running(); }, 5000));
    }

    // The test lab server with the user demo, the client pointed at it and logged in as demo.
    std::unique_ptr<labsim::Server> startLab()
    {
        // The demo account is written before the server reads its data folder.
        zk::test::writeAll(labData.path() + "/users.txt", "demo:demo\n");
        auto server = std::make_unique<labsim::Server>(labData.path());
        const int port = server->start();
        // A failed start gives nullptr, which makes each caller's ASSERT_TRUE stop the test.
        if (port <= 0)
            return nullptr;
        qputenv("ZENKAVO_LAB_SERVER", QByteArray("127.0.0.1:") + QByteArray::number(port));
        DM->HTTP.setCredentials("demo", "demo");
        return server;
    }

    void waitIdle()
    {
        // After a cancel or a release the run leaves its poll within a millisecond or so; this
        // waits for the thread to end.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !thread->running(); }, 5000));
    }

    static QStringList captions(zk::ThumbList* list, Caption which)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->caption(i, which);
        return out;
    }

    zk::test::TempHome home;
    QTemporaryDir labData;
    FakeSend* thread = nullptr;
    zk::ThumbList* order = nullptr;
    QStringList modals;
    // The object name of the button that answers FPowrot; it is changed per case.
    QString powrotButton = "DodajAllBtn"; // "Nie"
    QString powrotQuestion;
};

} // namespace

TEST_F(LeciTest, FreshStartCopiesTheOrderAndStartsOneRun)
{
    // Leftovers in both lists, the flags, the label and the sent list must all be reset by the
    // fresh start.
    makeOrder(12);
    // Leftovers of an earlier send.
    FLeci->Multi->appendItem(swatch(40), "/old/left.jpg");
    FLeci->Multi2->appendItem(swatch(41), "/old/sent.jpg");
    thread->State.Cancelled = true;
    FLeci->Label1->setText("zakończ");
    FStan->Lista->addItem("old.jpg");

    startSend();

    zk::ThumbList* q = FLeci->Multi;
    ASSERT_EQ(q->count(), 12);
    EXPECT_EQ(FLeci->Multi2->count(), 0);
    // The order is copied item by item with all three captions, file names and pictures, but
    // without payloads.
    for (const Caption c : {Caption::Bottom, Caption::Top, Caption::Info})
        EXPECT_EQ(captions(q, c), captions(order, c));
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(q->fileName(i), order->fileName(i));
        EXPECT_EQ(q->picture(i), order->picture(i));
        // Each copy's Info strip is repainted in the list's own background colour.
        EXPECT_EQ(q->captionStyle(i, Caption::Info).background, q->thumbBackground());
        EXPECT_FALSE(q->hasPayload(i));
    }
    EXPECT_EQ(q->thumbBackground(), QColor(0xE4, 0xE3, 0xE1));
    EXPECT_EQ(q->selectedIndex(), 0);
    EXPECT_EQ(FLeci->Label1->text(), kInterrupt);
    EXPECT_FALSE(FLeci->Polacz->isVisible());
    EXPECT_FALSE(FLeci->PolaczLab->isVisible());
    EXPECT_TRUE(FLeci->SendingMode);
    EXPECT_TRUE(thread->State.PrepareOrder);
    EXPECT_FALSE(thread->State.Cancelled);
    EXPECT_FALSE(FLeci->FreshStart);
    EXPECT_FALSE(DM->SendFinished);
    EXPECT_EQ(FStan->Lista->count(), 0);
    EXPECT_TRUE(messages.isEmpty());

    // A showing without FreshStart (back from the notification area) changes nothing.
    q->removeItem(0);
    FLeci->hide();
    FLeci->show();
    EXPECT_EQ(q->count(), 11);
    EXPECT_EQ(thread->runs, 1);
}

TEST_F(LeciTest, FreshStartTakesTheListOfTheEdition)
{
    // Two photos in the main window's list, to tell which list a fresh start copies.
    makeOrder(3);
    for (int i = 0; i < 2; ++i) {
        const int j = A->Multi->appendItem(swatch(i), QString("/main/m%1.jpg").arg(i));
        A->Multi->setCaption(j, Caption::Bottom, QString("m%1.jpg").arg(i));
    }
    const QStringList formatList{"p00.jpg", "p01.jpg", "p02.jpg"};
    const QStringList mainList{"m0.jpg", "m1.jpg"};
    struct Case {
        int paper;
        bool mailOnly;
        QStringList expected;
    } cases[] = {
        {1, false, formatList}, {9, false, formatList}, {40, false, formatList},
        {20, false, {}}, // gadgets: the designer's finished products (none yet)
        {10, false, {}},        {20, true, mainList},   {1, true, mainList},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "paper " << c.paper << " mail-only " << c.mailOnly);
        FWybrane->PaperCode = c.paper;
        zk::test::editEdition([&](Edition& e) { e.MailOnlyEdition = c.mailOnly; });
        // Set anew each round, since each showing clears it.
        FLeci->FreshStart = true;
        FLeci->show(); // FormShow only: no run starts
        EXPECT_EQ(captions(FLeci->Multi, Caption::Bottom), c.expected);
        FLeci->hide();
    }
    EXPECT_EQ(thread->runs, 0);
}

TEST_F(LeciTest, BackDuringARunInterruptsAndStays)
{
    makeOrder(4);
    startSend();
    // Closing is refused while the run goes on.
    EXPECT_FALSE(FLeci->close());
    EXPECT_TRUE(FLeci->isVisible());

    QTest::mouseClick(FLeci->WrocBtn, Qt::LeftButton);

    // One press cancels both the state flag and the HTTP token, shows the reconnect controls and
    // the FStan window, and leaves the window up in sending mode.
    EXPECT_EQ(FLeci->StatusLab->text(), QStringLiteral("Zamykanie połączenia..."));
    EXPECT_EQ(FLeci->Label1->text(), QStringLiteral("zamknij"));
    EXPECT_TRUE(thread->State.Cancelled);
    EXPECT_TRUE(DM->SendCancel.cancelled());
    EXPECT_TRUE(FLeci->Polacz->isVisible());
    EXPECT_TRUE(FLeci->PolaczLab->isVisible());
    EXPECT_EQ(modals, QStringList{"FStan"});
    EXPECT_TRUE(FLeci->isVisible());
    EXPECT_TRUE(FLeci->SendingMode);
    // The cancel ends the fake run's wait, so the thread goes idle.
    waitIdle();
}

TEST_F(LeciTest, SecondBackAsksAndDeletesOnlyAnExistingSession)
{
    const std::unique_ptr<labsim::Server> lab = startLab();
    ASSERT_TRUE(lab);
    labsim::Server& server = *lab;
    makeOrder(3);

    struct Case {
        const char* name;
        const char* button;
        int session;
        bool deletes;
    } cases[] = {
        {"yes", "DodajBtn", 4711, true},
        {"no", "DodajAllBtn", 4711, false},
        {"yes without a session", "DodajBtn", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset each round so the requests, windows and question of one case do not count in the
        // next.
        server.clearRequests();
        modals.clear();
        powrotQuestion.clear();
        powrotButton = c.button;
        startSend();
        QTest::mouseClick(FLeci->WrocBtn, Qt::LeftButton);
        waitIdle();
        // Set only after the first press, so the cancelling press cannot depend on it.
        DM->Session.SessionId = c.session;

        // The second press, with the thread idle, asks FPowrot; a deletion request goes out only
        // on a yes with a non-zero session.
        QTest::mouseClick(FLeci->WrocBtn, Qt::LeftButton);

        EXPECT_EQ(modals, (QStringList{"FStan", "FPowrot"}));
        EXPECT_EQ(powrotQuestion, QStringLiteral("Czy chesz usunąć zdjęcia wysłane już na serwer?"));
        std::vector<std::string> targets;
        for (const labsim::Request& r : server.requests())
            targets.push_back(r.method + " " + r.target);
        if (c.deletes) {
            EXPECT_EQ(targets, std::vector<std::string>{"GET /~proto3/sessdel.php?id=4711"});
            EXPECT_EQ(server.deletions(), std::vector<long long>{4711});
        } else {
            EXPECT_TRUE(targets.empty());
        }
        // Yes or no, the window closes; the caller keeps the order.
        EXPECT_FALSE(FLeci->isVisible());
        EXPECT_FALSE(FLeci->SendingMode);
        EXPECT_FALSE(DM->SendFinished);
    }
    // Stopped here so the server does not outlive the windows being destroyed in TearDown.
    server.stop();
}

TEST_F(LeciTest, DeletionOnAStalledLabKeepsTheWindowsAliveAndRefusesPresses)
{
    const std::unique_ptr<labsim::Server> lab = startLab();
    ASSERT_TRUE(lab);
    labsim::Server& server = *lab;
    // Far beyond the test: only the lab going away ends the wait.
    DM->HTTP.setLimits(zk::test::shortLimits(std::chrono::seconds(10), std::chrono::seconds(10)));
    server.setRule("sessdel.php", labsim::Rule::stall());
    makeOrder(3);
    powrotButton = "DodajBtn"; // "Tak"
    startSend();
    QTest::mouseClick(FLeci->WrocBtn, Qt::LeftButton);
    waitIdle();
    DM->Session.SessionId = 4711;
    // Cleared after the first press's FStan, so during the wait only FPowrot may appear.
    modals.clear();

    // A timer of the window thread, which fires only while the window thread runs its events.
    bool firedDuringWait = false;
    // The press at the end blocks until the deletion request ends; this timer firing during it
    // proves the window thread keeps running its events meanwhile.
    QTimer probe;
    probe.setInterval(5);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        // Waits for the server to have the request in hand, then acts once only.
        if (firedDuringWait || server.requests().empty())
            return;
        firedDuringWait = true;
        // Presses are refused: no second question, no reconnect, no minimising, no closing.
        QTest::mouseClick(FLeci->WrocBtn, Qt::LeftButton);
        QTest::mouseClick(FLeci->Polacz, Qt::LeftButton);
        QTest::mouseClick(FLeci->Do2, Qt::LeftButton);
        EXPECT_FALSE(FLeci->close());
        EXPECT_TRUE(FLeci->isVisible());
        EXPECT_EQ(modals, QStringList{"FPowrot"});
        // A single run shows that the reconnect press started nothing; a single request shows that
        // no second deletion was sent.
        EXPECT_EQ(thread->runs, 1);
        EXPECT_EQ(server.requests().size(), 1u);
        // The lab goes away: the stalled request ends at once.
        server.stop();
    });
    probe.start();
    QTest::mouseClick(FLeci->WrocBtn, Qt::LeftButton);
    probe.stop();

    EXPECT_TRUE(firedDuringWait);
    // The request log is still readable after the server stopped.
    const std::vector<labsim::Request> requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/~proto3/sessdel.php?id=4711");
    // After the request the window closes as before; the caller keeps the order.
    EXPECT_FALSE(FLeci->isVisible());
    EXPECT_FALSE(FLeci->SendingMode);
    EXPECT_FALSE(DM->SendFinished);
}

TEST_F(LeciTest, ReconnectResumesOnlyAnIdleThread)
{
    makeOrder(5);
    startSend();
    FStan->Lista->addItem("p00.jpg");
    QTest::mouseClick(FLeci->WrocBtn, Qt::LeftButton);
    waitIdle();
    // Leftovers of the cancelled run that a reconnect must reset; SendFinished set here must be
    // cleared too.
    FLeci->BarSmall->setValue(40);
    FLeci->FreshStart = true;
    thread->State.PrepareOrder = false;
    DM->SendFinished = true; // as a run that ended after the cancel may leave it

    // With the thread idle the reconnect starts a second run: both cancel flags cleared,
    // PrepareOrder set, FreshStart and SendFinished cleared, the bar back at 0, the order list
    // kept.
    QTest::mouseClick(FLeci->Polacz, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return thread->runs == 2 && thread->running(); }, 5000));
    EXPECT_FALSE(thread->State.Cancelled);
    EXPECT_FALSE(DM->SendCancel.cancelled());
    EXPECT_TRUE(thread->State.PrepareOrder);
    EXPECT_FALSE(FLeci->FreshStart);
    EXPECT_TRUE(FLeci->SendingMode);
    EXPECT_FALSE(DM->SendFinished);
    EXPECT_EQ(FLeci->Label1->text(), kInterrupt);
    EXPECT_EQ(FLeci->BarSmall->value(), 0);
    EXPECT_EQ(FLeci->Multi->count(), 5);
    // Only the start of a showing empties the list of photos sent.
    EXPECT_EQ(FStan->Lista->count(), 1);
    EXPECT_TRUE(messages.isEmpty());

    // Again while the resumed run goes on, and an activation meanwhile.
    QTest::mouseClick(FLeci->Polacz, Qt::LeftButton);
    const int activations = FLeci->activateCount();
    FLeci->Show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return FLeci->activateCount() > activations; }, 5000));
    EXPECT_EQ(messages, (QStringList{kStillOpen, kStillOpen}));
    EXPECT_EQ(thread->runs, 2);
    EXPECT_EQ(FStan->Lista->count(), 1);
}

TEST_F(LeciTest, MinimisingKeepsTheModalLoopAndTheIconBringsTheWindowsBack)
{
    makeOrder(2);
    // Shown so the test can check that minimising hides the format window too.
    FWybrane->show();
    // The test prepares the send itself and calls ShowModal, which the modal handler leaves to
    // FLeci's own loop.
    FLeci->PrepareFreshSend(false);
    // With a tray the windows are hidden behind the icon; without one they are only minimised, so
    // each check below reads whichever applies.
    const bool tray = QSystemTrayIcon::isSystemTrayAvailable();

    bool inLoopWhileAway = false;
    bool awayLeci = false;
    bool awayFormat = false;
    bool stillAwayAfterDoubleClick = false;
    bool back = false;
    std::function<void()> whileShown;
    // Once the window is up and its activation queued, inside its modal loop.
    QMetaObject::Connection shown;
    // The connection removes itself so the checks run once; the zero timer puts them inside the
    // modal loop.
    shown = QObject::connect(FLeci, &zk::Form::shownModal, FLeci, [&] {
        QObject::disconnect(shown);
        QTimer::singleShot(0, FLeci, [&] { whileShown(); });
    });
    whileShown = [&] {
        // Whatever happens, the run ends as a finished send, which closes the window.
        thread->finishes = true;
        if (!QTest::qWaitFor([&] { return thread->running(); }, 5000)) {
            thread->release = true;
            return;
        }
        FLeci->Do2Click();
        inLoopWhileAway = FLeci->inModalLoop();
        awayLeci = tray ? !FLeci->isVisible() : FLeci->isMinimized();
        awayFormat = tray ? !FWybrane->isVisible() : FWybrane->isMinimized();
        // A double click must not bring the windows back; a Trigger brings both back and removes
        // the icon.
        FLeci->TrayIconMessage(QSystemTrayIcon::DoubleClick);
        stillAwayAfterDoubleClick = tray ? !FLeci->isVisible() : FLeci->isMinimized();
        FLeci->TrayIconMessage(QSystemTrayIcon::Trigger);
        back = FLeci->isVisible() && !FLeci->isMinimized() && FWybrane->isVisible() && !FWybrane->isMinimized() &&
               FLeci->TrayIcon == nullptr;
        thread->release = true;
    };
    // Returns once the finished run's back button has closed the window; cancel is the result.
    const int result = FLeci->ShowModal();

    EXPECT_EQ(result, zk::mrCancel);
    EXPECT_TRUE(inLoopWhileAway);
    EXPECT_TRUE(awayLeci);
    EXPECT_TRUE(awayFormat);
    EXPECT_TRUE(stillAwayAfterDoubleClick);
    EXPECT_TRUE(back);
    EXPECT_EQ(modals, QStringList{"FStan"});
    EXPECT_TRUE(DM->SendFinished);
    EXPECT_FALSE(FLeci->SendingMode);
    EXPECT_FALSE(FLeci->isVisible());
    // No payment page is opened; the card button was never pressed.
    EXPECT_TRUE(urls.isEmpty());
}

TEST_F(LeciTest, TrayIconGoesOnlyOnAClickWhileSending)
{
    struct Case {
        QSystemTrayIcon::ActivationReason reason;
        bool sending;
        bool removed;
    } cases[] = {
        {QSystemTrayIcon::Trigger, true, true},      {QSystemTrayIcon::Context, true, true},
        {QSystemTrayIcon::DoubleClick, true, false}, {QSystemTrayIcon::MiddleClick, true, false},
        {QSystemTrayIcon::Trigger, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "reason " << int(c.reason) << " sending " << c.sending);
        // A new icon is made only when the previous round removed the one it had.
        if (!FLeci->TrayIcon)
            FLeci->TrayIcon = new QSystemTrayIcon(FLeci);
        FLeci->SendingMode = c.sending;
        FLeci->TrayIconMessage(c.reason);
        // Only a Trigger or a Context while sending removes the icon; a double or middle click and
        // anything outside sending keep it.
        EXPECT_EQ(FLeci->TrayIcon == nullptr, c.removed);
    }
}

TEST_F(LeciTest, CloseRuleAndTheFormatWindowAfterwards)
{
    struct Case {
        int paper;
        bool mailOnly;
        bool cancelled;
        bool finished;
        bool closes;
        bool formatShown;
    } cases[] = {
        {1, false, false, false, false, false}, // a run is going
        {1, false, true, false, true, true},    {9, false, false, true, true, true},
        {40, false, true, false, true, false},  {20, false, true, false, true, false},
        {1, true, true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "paper " << c.paper << " mail-only " << c.mailOnly << " cancelled "
                                        << c.cancelled << " finished " << c.finished);
        // Hidden first, so its visibility after the close comes from the close alone.
        FWybrane->hide();
        FWybrane->PaperCode = c.paper;
        zk::test::editEdition([&](Edition& e) { e.MailOnlyEdition = c.mailOnly; });
        FLeci->show();
        FLeci->SendingMode = true;
        thread->State.Cancelled = c.cancelled;
        DM->SendFinished = c.finished;
        EXPECT_EQ(FLeci->close(), c.closes);
        EXPECT_EQ(FLeci->isVisible(), !c.closes);
        EXPECT_EQ(FLeci->SendingMode, !c.closes);
        EXPECT_EQ(FWybrane->isVisible(), c.formatShown);
        // Lets the window close so the next round starts from a hidden window.
        thread->State.Cancelled = true;
        FLeci->close();
    }
}

TEST_F(LeciTest, FinishedRunShowsTheListPaymentPageAndCloses)
{
    makeOrder(2);
    for (const bool card : {false, true}) {
        SCOPED_TRACE(card ? "card" : "no card");
        modals.clear();
        urls.clear();
        // The card button being down decides whether the payment page is opened.
        FOdbior->KartaVISA->setDown(card);
        startSend();
        thread->finishes = true;
        // The run then takes the finished-send path, which closes the window from inside the run.
        thread->release = true;
        ASSERT_TRUE(QTest::qWaitFor([&] { return !FLeci->isVisible(); }, 5000));
        // The window hides before the blocked run returns, so this waits for the thread to end as
        // well.
        waitIdle();
        // Cleared so that a later release in TearDown ends the run plainly.
        thread->finishes = false;
        EXPECT_EQ(modals, QStringList{"FStan"});
        EXPECT_EQ(urls, card ? QStringList{"http://www.zenkavo.pl/proto3/pay.php"} : QStringList{});
        EXPECT_FALSE(FLeci->SendingMode);
        EXPECT_TRUE(FWybrane->isVisible());
    }
    // The other branch gives a different address from the one opened above.
    EXPECT_EQ(TFLeci::PaymentPageUrl(false), QStringLiteral("http://192.0.2.10/~proto/pay.php"));
}

TEST_F(LeciTest, UploadProgressReachesTheControlsInOrder)
{
    makeOrder(12);
    startSend();
    // Ten of twelve photos remain, so the sent count reads 12 - 10 = 2 of 12.
    FLeci->Multi->removeItem(0);
    FLeci->Multi->removeItem(0);
    // A stale value, to show that the start of the work rewrites it.
    FLeci->Wielkosc->setText("stale");

    // The progress events as the sending thread's upload raises them.
    DM->Uploading = true;
    // Raised from another thread as the sending thread would raise them; they reach the controls
    // later, hence the waits.
    std::thread([] {
        DM->HTTPWorkBegin(zk::WorkMode::Write, 1000);
        DM->HTTPWork(zk::WorkMode::Write, 400);
    }).join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return FLeci->BarSmall->value() == 400; }, 5000));
    EXPECT_EQ(FLeci->BarSmall->maximum(), 1000);
    EXPECT_TRUE(FLeci->Wielkosc->text().startsWith("Transfer "));

    // The end of an upload sets the sent count, clears the size text and resets the bar.
    std::thread([] {
        DM->HTTPWork(zk::WorkMode::Write, 1000);
        DM->HTTPWorkEnd(zk::WorkMode::Write);
    }).join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !FLeci->Wyslano->text().isEmpty(); }, 5000));
    EXPECT_EQ(FLeci->Wyslano->text(), QStringLiteral("Wysłano: 2 z 12"));
    EXPECT_EQ(FLeci->Wielkosc->text(), QString());
    EXPECT_EQ(FLeci->BarSmall->value(), 0);

    // Not an upload: the controls stay.
    DM->Uploading = false;
    FLeci->Wyslano->clear();
    std::thread([] {
        DM->HTTPWorkBegin(zk::WorkMode::Read, 50);
        DM->HTTPWorkEnd(zk::WorkMode::Read);
    }).join();
    // Delivers anything queued before the check.
    QCoreApplication::processEvents();
    EXPECT_EQ(FLeci->Wyslano->text(), QString());
}

TEST_F(LeciTest, CancelBeforeTheProgramEndsCutsTheRequestInHand)
{
    const std::unique_ptr<labsim::Server> lab = startLab();
    ASSERT_TRUE(lab);
    labsim::Server& server = *lab;
    // The stall makes the run block inside its get, with the request seen by the server.
    server.setRule("index.php", labsim::Rule::stall());
    thread->stalledUrl = QString("http://127.0.0.1:%1/~proto3/index.php?ver=367").arg(server.port());
    makeOrder(1);
    startSend();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.requests().empty(); }, 5000));
    EXPECT_FALSE(thread->requestEnded);

    // What the program's end does: cancel, then wait for the thread.
    FLeci->CancelSend();
    thread->TerminateAndWait();
    EXPECT_TRUE(thread->requestEnded);
    EXPECT_FALSE(thread->isRunning());
    server.stop();
}
