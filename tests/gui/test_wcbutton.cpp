/*
 * Drives a picture button with synthetic enter, leave and mouse events and checks which of its
 * three pictures it shows: the resting one, the one while the pointer is over it, and the pressed
 * one. The Button fixture gives the three pictures solid colours of the same 60x50 size, so the
 * colour of one pixel of shownPicture() tells the state apart. Other tests cover how the pictures
 * size the button, latching with setCheck, releases outside the button, other mouse buttons,
 * disabled buttons, and the faces built by renderFace and applied by applyFaces.
 */
#include "widgets/ButtonFaces.h"
#include "widgets/Wcbutton.h"

#include "TestSupport.h"
#include <QApplication>
#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Sends a QEnterEvent at (5,5), inside the 60x50 picture, so the button takes the pointer as over
// it without the real cursor moving.
void enter(TWCButton& b)
{
    QEnterEvent e(QPointF(5, 5), QPointF(5, 5), b.mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(&b, &e);
}

// A plain Leave event carries no position; the button only needs to know the pointer has gone.
void leave(TWCButton& b)
{
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(&b, &e);
}

// The button is a child of a shown parent, so events and grab() act on a visible widget; the
// parent deletes it, so the fixture never deletes b itself.
struct Button : ::testing::Test {
    QWidget parent;
    TWCButton* b = new TWCButton(&parent);
    // Red, green and blue stand for the resting, over and pressed pictures in every fixture test.
    QImage from = zk::test::solidImage({60, 50}, Qt::red, QImage::Format_ARGB32);
    QImage to = zk::test::solidImage({60, 50}, Qt::green, QImage::Format_ARGB32);
    QImage down = zk::test::solidImage({60, 50}, Qt::blue, QImage::Format_ARGB32);

    void SetUp() override
    {
        parent.resize(200, 200);
        b->setPicFrom(from);
        b->setPicTo(to);
        b->setPicDown(down);
        parent.show();
    }
    // Each picture is one solid colour, so pixel (0,0) of the shown picture names the state.
    QColor shownColour() const { return b->shownPicture().pixelColor(0, 0); }
};

// A button without pictures is 120x50. The 35x35 over and pressed pictures leave that size alone,
// and only the 60x50 resting picture given by setPicFrom resizes it to 60x50.
TEST(ButtonSize, PicturesSizeTheButton)
{
    TWCButton b;
    EXPECT_EQ(b.size(), QSize(120, 50));
    b.setPicTo(zk::test::solidImage({35, 35}, Qt::green, QImage::Format_ARGB32));
    b.setPicDown(zk::test::solidImage({35, 35}, Qt::blue, QImage::Format_ARGB32));
    EXPECT_EQ(b.size(), QSize(120, 50));
    b.setPicFrom(zk::test::solidImage({60, 50}, Qt::red, QImage::Format_ARGB32));
    EXPECT_EQ(b.size(), QSize(60, 50));
    EXPECT_EQ(b.focusPolicy(), Qt::NoFocus);
}

TEST_F(Button, ShownPictureFollowsThePointerAndTheButton)
{
    EXPECT_EQ(shownColour(), QColor(Qt::red));
    enter(*b);
    EXPECT_EQ(shownColour(), QColor(Qt::green));
    // A press while the pointer is over the button shows the pressed picture.
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(shownColour(), QColor(Qt::blue));
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(5, 5));
    // Resting again although the pointer is still over it.
    EXPECT_EQ(shownColour(), QColor(Qt::red));
    leave(*b);
    EXPECT_EQ(shownColour(), QColor(Qt::red));
}

// With setCheck(true) each click toggles Down. OnClick still sees the value from before the toggle
// and OnMouseUp sees the value after it, so one click records false and true.
TEST_F(Button, LatchingButtonReportsOldDownInClickAndNewInMouseUp)
{
    b->setCheck(true);
    QList<bool> atClick;
    QList<bool> atUp;
    QObject::connect(b, &TWCButton::OnClick, [&] { atClick << b->Down(); });
    QObject::connect(b, &TWCButton::OnMouseUp, [&] { atUp << b->Down(); });

    enter(*b);
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(atClick, QList<bool>{false});
    EXPECT_EQ(atUp, QList<bool>{true});
    // Latched: over picture while inside, pressed picture after leaving.
    enter(*b);
    EXPECT_EQ(shownColour(), QColor(Qt::green));
    leave(*b);
    EXPECT_EQ(shownColour(), QColor(Qt::blue));

    // A double click (press, release, double-click press, release) is two
    // clicks: Down inverted twice.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseDClick(b, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(5, 5));
    // The earlier click and the two clicks of the double click make three OnClick calls in all.
    // Three toggles starting from false end at true.
    EXPECT_EQ(atClick.size(), 3);
    EXPECT_TRUE(b->Down());
}

// The press is inside and the release at (100,100) is outside the 60x50 button. OnMouseUp still
// fires, but OnClick does not, so the latching button keeps Down false.
TEST_F(Button, ReleaseOutsideIsNoClickAndNoChange)
{
    b->setCheck(true);
    QSignalSpy clicks(b, &TWCButton::OnClick);
    QSignalSpy ups(b, &TWCButton::OnMouseUp);
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(ups.count(), 1);
    EXPECT_FALSE(b->Down());
}

// The right button emits no OnMouseDown and keeps the resting picture. A disabled button emits no
// OnClick for a left click.
TEST_F(Button, OtherButtonsAndDisabledButtonsDoNothing)
{
    QSignalSpy downs(b, &TWCButton::OnMouseDown);
    QSignalSpy clicks(b, &TWCButton::OnClick);
    QTest::mouseClick(b, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(downs.count(), 0);
    EXPECT_EQ(shownColour(), QColor(Qt::red));
    b->setEnabled(false);
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks.count(), 0);
    // Drawn the same as an enabled one.
    EXPECT_EQ(b->grab().toImage().pixelColor(10, 10), QColor(Qt::red));
}

// setDown shows the resting picture of the new state even with the pointer over the button: blue
// (pressed) for true, red for false.
TEST_F(Button, SettingDownShowsTheRestingPictureOfTheNewState)
{
    enter(*b);
    b->setDown(true);
    EXPECT_EQ(b->shown(), TWCButton::Shown::Resting);
    EXPECT_EQ(shownColour(), QColor(Qt::blue));
    b->setDown(false);
    EXPECT_EQ(shownColour(), QColor(Qt::red));
}

// PicFrom() gives the resting picture for change in place. Filling it keeps the 60x50 size, and
// the next grab paints the new colour at the centre (30,25).
TEST_F(Button, PicturesChangedInPlaceArePainted)
{
    b->PicFrom().fill(Qt::yellow);
    EXPECT_EQ(b->size(), QSize(60, 50));
    EXPECT_EQ(b->grab().toImage().pixelColor(30, 25), QColor(Qt::yellow));
}

// Every name, including one that is not in the table, gets a spec. Its normal face has spec.size,
// differs from the hot face and the pressed face, and has a fully transparent top-left pixel.
TEST(ButtonFaces, ThreeDistinctFacesOfTheTableSize)
{
    for (const char* name : {"dalej", "wróć", "dodaj zaznaczone", "plus", "nieznany"}) {
        const FaceSpec spec = faceSpec(QString::fromUtf8(name));
        const QImage normal = renderFace(spec, FaceState::Normal);
        const QImage hot = renderFace(spec, FaceState::Hot);
        const QImage pressed = renderFace(spec, FaceState::Pressed);
        EXPECT_EQ(normal.size(), spec.size) << name;
        EXPECT_NE(normal, hot) << name;
        EXPECT_NE(normal, pressed) << name;
        // Transparent corners let the parent show through.
        EXPECT_EQ(qAlpha(normal.pixel(0, 0)), 0) << name;
    }
    // applyFaces sizes the button from the faces of the name: 60x50 for this one.
    TWCButton b;
    applyFaces(&b, "dalej");
    EXPECT_EQ(b.size(), QSize(60, 50));
}

} // namespace
