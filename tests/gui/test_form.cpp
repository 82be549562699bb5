/*
 * Exercises zk::Form's modal loop, key preview, close handling, dragging and centring, mostly
 * through a Probe subclass that counts its FormShow, FormActivate and FormClose hooks and records
 * the keys it previews. Modal tests arm whenShown before calling ShowModal, so their scripted
 * steps run inside the modal loop and end it by setting a result; a script that never set one
 * would leave ShowModal blocked. Each test then checks ShowModal's return value, ModalResult,
 * visibility and the hook counters. The quit test leaves a process-wide quit state behind, after
 * which a further modal window returns at once.
 */
#include "platform/ui/Form.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Counts every hook call and lets a test choose whether FormClose refuses and whether Escape ends
// the loop with mrCancel.
class Probe : public zk::Form {
public:
    using zk::Form::Form;
    int shows = 0;
    int activations = 0;
    int closes = 0;
    bool refuseClose = false;
    bool escapeCloses = false;
    QList<int> previewedKeys;

protected:
    void FormShow() override { ++shows; }
    void FormActivate() override { ++activations; }
    // Setting action to CloseAction::None is how a refusal reaches the form; closes counts refused
    // closes too.
    void FormClose(zk::CloseAction& action) override
    {
        ++closes;
        if (refuseClose)
            action = zk::CloseAction::None;
    }
    // Returning true marks the key as handled by the form; returning false lets it go on to the
    // focused control, which the key-preview test relies on.
    bool FormKeyDown(QKeyEvent* e) override
    {
        previewedKeys << e->key();
        if (escapeCloses && e->key() == Qt::Key_Escape) {
            setModalResult(zk::mrCancel);
            return true;
        }
        return false;
    }
};

// Runs fn inside the modal loop once the window is up.
void whenShown(zk::Form& f, std::function<void()> fn)
{
    // Qt::SingleShotConnection drops the link after the first shownModal, so each call covers only
    // the next ShowModal; the zero-delay timer runs fn from the modal loop's event processing
    // rather than inside the signal emission.
    QObject::connect(
        &f, &zk::Form::shownModal, &f, [fn] { QTimer::singleShot(0, fn); }, Qt::SingleShotConnection);
}

TEST(Form, ShowModalReturnsTheResultAndActivatesOnce)
{
    Probe f;
    whenShown(f, [&] {
        // Activation is queued after the show and runs once.
        QTest::qWait(10);
        f.setModalResult(zk::mrOk);
    });
    EXPECT_EQ(f.ShowModal(), zk::mrOk);
    EXPECT_EQ(f.ModalResult(), zk::mrOk);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.shows, 1);
    EXPECT_EQ(f.activations, 1);

    // A second modal run on the same form returns whatever integer is set as the result, here 7,
    // and runs FormShow and FormActivate once more each.
    whenShown(f, [&] { f.setModalResult(7); });
    EXPECT_EQ(f.ShowModal(), 7);
    EXPECT_EQ(f.shows, 2);
    EXPECT_EQ(f.activations, 2);
}

TEST(Form, HidingDoesNotEndTheLoop)
{
    Probe f;
    bool stillInLoop = false;
    whenShown(f, [&] {
        // Hiding and then waiting 20 ms would end ShowModal if hiding counted as closing;
        // stillInLoop records that it does not.
        f.hide();
        QTest::qWait(20);
        stillInLoop = f.inModalLoop();
        f.show(); // coming back from the tray
        f.setModalResult(zk::mrOk);
    });
    EXPECT_EQ(f.ShowModal(), zk::mrOk);
    EXPECT_TRUE(stillInLoop);
}

TEST(Form, EscapeDoesNothingUnlessTheWindowSaysSo)
{
    Probe f;
    auto* edit = new QLineEdit(&f);
    f.setKeyPreview(true);
    bool stillInLoop = false;
    whenShown(f, [&] {
        // Both presses reach FormKeyDown through key preview, but with escapeCloses false it
        // returns false, so neither ends the loop.
        QTest::keyClick(&f, Qt::Key_Escape);
        QTest::keyClick(edit, Qt::Key_Escape);
        stillInLoop = f.inModalLoop();
        f.setModalResult(zk::mrOk);
    });
    EXPECT_EQ(f.ShowModal(), zk::mrOk);
    EXPECT_TRUE(stillInLoop);

    f.escapeCloses = true;
    // Escape sent to the edit still passes through FormKeyDown first, which now sets mrCancel and
    // ends the loop.
    whenShown(f, [&] { QTest::keyClick(edit, Qt::Key_Escape); });
    EXPECT_EQ(f.ShowModal(), zk::mrCancel);
}

TEST(Form, KeyPreviewSeesEveryKeyOnceBeforeTheControl)
{
    Probe f;
    auto* edit = new QLineEdit(&f);
    f.setKeyPreview(true);
    f.show();
    // The edit still receives both keys, so preview does not swallow them, and each key is
    // recorded once rather than once per widget it passes.
    QTest::keyClicks(edit, "ab");
    EXPECT_EQ(edit->text(), "ab");
    EXPECT_EQ(f.previewedKeys, (QList<int>{Qt::Key_A, Qt::Key_B}));
    f.hide();
}

TEST(Form, SystemCloseRunsTheCloseRuleAndEndsWithCancel)
{
    Probe f;
    // close() runs FormClose once and, with no result set, ShowModal reports mrCancel.
    whenShown(f, [&] { f.close(); });
    EXPECT_EQ(f.ShowModal(), zk::mrCancel);
    EXPECT_EQ(f.closes, 1);

    // A refused close keeps the window and its loop.
    f.refuseClose = true;
    bool stillInLoop = false;
    whenShown(f, [&] {
        // With refuseClose, FormClose turns the action into None, so the window stays visible and
        // the loop keeps running until the result is set.
        f.close();
        stillInLoop = f.inModalLoop() && f.isVisible();
        f.setModalResult(zk::mrOk);
    });
    EXPECT_EQ(f.ShowModal(), zk::mrOk);
    EXPECT_TRUE(stillInLoop);
    EXPECT_EQ(f.closes, 2);
}

TEST(Form, ResultSetDuringShowSkipsTheLoop)
{
    class Quick : public zk::Form {
    protected:
        // No whenShown is armed here, so ShowModal can only return if the result set in FormShow
        // stops it from entering the loop.
        void FormShow() override { setModalResult(zk::mrCancel); }
    } f;
    EXPECT_EQ(f.ShowModal(), zk::mrCancel);
}

TEST(Form, NestedModalWindowsEndInOrder)
{
    Probe outer;
    Probe inner;
    int innerResult = 0;
    whenShown(outer, [&] {
        // The inner window's trigger is armed only now, so it fires for inner's shownModal and not
        // for outer's.
        whenShown(inner, [&] { inner.setModalResult(zk::mrOk); });
        // This nests a second loop inside outer's; outer's result is set only after the inner loop
        // returns.
        innerResult = inner.ShowModal();
        outer.setModalResult(zk::mrCancel);
    });
    EXPECT_EQ(outer.ShowModal(), zk::mrCancel);
    EXPECT_EQ(innerResult, zk::mrOk);
    // Closing the inner window activates nothing again in the outer one.
    EXPECT_EQ(outer.activations, 1);
}

TEST(Form, ModalHandlerAnswersInsteadOfTheCustomer)
{
    Probe f;
    int asked = 0;
    // While a handler is set, ShowModal returns its answer without showing the form, which is why
    // shows stays 0.
    zk::Form::setModalHandler([&](zk::Form&) -> std::optional<int> {
        ++asked;
        return 1;
    });
    EXPECT_EQ(f.ShowModal(), 1);
    EXPECT_EQ(f.ModalResult(), 1);
    EXPECT_EQ(f.shows, 0);
    // Clearing the handler keeps it from answering for later tests that run in the same process.
    zk::Form::setModalHandler({});
    EXPECT_EQ(asked, 1);
}

TEST(Form, NonSpontaneousShowsRunFormShow)
{
    Probe f;
    // Show, not show, is the non-modal entry point; the 10 ms wait lets the queued activation run.
    f.Show();
    QTest::qWait(10);
    EXPECT_EQ(f.shows, 1);
    EXPECT_EQ(f.activations, 1);
    f.hide();
}

TEST(Form, DragFollowsTheMouseWhereTheSystemMoveIsRefused)
{
    Probe f;
    f.setBorderless(true);
    f.resize(200, 100);
    auto* panel = new QLabel("panel", &f);
    panel->setGeometry(0, 0, 200, 30);
    f.enableDrag(panel);
    f.move(100, 100);
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    const QPoint before = f.pos();
    // A press at (10, 10) followed by a move to (40, 30) in panel coordinates should move the
    // window by the same (30, 20).
    QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(10, 10));
    QMouseEvent move(QEvent::MouseMove, QPointF(40, 30), panel->mapToGlobal(QPointF(40, 30)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(panel, &move);
    QTest::mouseRelease(panel, Qt::LeftButton, {}, QPoint(40, 30));
    EXPECT_EQ(f.pos() - before, QPoint(30, 20));
    f.hide();
}

TEST(Form, QuitEndsTheLoopWithCancel)
{
    // Runs last in its own process (each test has its own under CTest).
    Probe f;
    EXPECT_FALSE(zk::Form::quitRequested());
    // Exiting the application's event loop from inside the modal loop ends ShowModal with mrCancel
    // and sets the quit flag.
    whenShown(f, [&] { QCoreApplication::exit(0); });
    EXPECT_EQ(f.ShowModal(), zk::mrCancel);
    EXPECT_TRUE(zk::Form::quitRequested());
    // After a quit, a further modal window goes no further either.
    Probe g;
    // No whenShown is armed for g, so this returns only because the quit flag keeps any further
    // modal loop from running.
    EXPECT_EQ(g.ShowModal(), zk::mrCancel);
}

} // namespace

TEST(Form, CentringKeepsAWindowOnItsScreen)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    const QRect area = screen->availableGeometry();
    // Each case gives a starting size, a minimum size and the size expected after centring; in the
    // third, the minimum height exceeds the screen's by 10, so the height stays at area.height() +
    // 10, while the width, whose minimum is half the screen, shrinks to area.width().
    struct Case {
        QSize size;
        QSize minimum;
        QSize expected;
    } cases[] = {
        {{300, 200}, {0, 0}, {300, 200}},                    // fits: as it was
        {area.size() + QSize(100, 40), {0, 0}, area.size()}, // shrinks to the screen
        {area.size() + QSize(100, 40), {area.width() / 2, area.height() + 10}, {area.width(), area.height() + 10}},
    };
    for (const Case& c : cases) {
        zk::Form f;
        f.setMinimumSize(c.minimum);
        f.resize(c.size);
        f.centerOnScreen();
        EXPECT_EQ(f.size(), c.expected) << c.size.width() << "x" << c.size.height();
        // Centred where it fits; never beyond the top left corner of the screen.
        EXPECT_GE(f.x(), area.left());
        EXPECT_GE(f.y(), area.top());
        if (c.expected.width() <= area.width()) {
            // For example, with an area from x 0 and 1920 wide, center().x() is 959, so a
            // 300-pixel-wide window lands at x 809.
            EXPECT_EQ(f.x(), std::max(area.left(), area.center().x() - f.width() / 2));
        }
    }
}
