/*
 * Tests the TFPrev preview window and zk::ImageView. The suite writes its files once into a
 * QTemporaryDir: a 4000 by 3000 JPEG whose top-left quarter is dark blue, a short file that is not
 * a valid photo, and a symbolic link to a file that never exists. Each test gets a fresh TFPrev as
 * a fixture member. It loads photos, picks the one- or two-view layout and drives buttons inside
 * the modal loop through whenShown. It then checks zoom, layout or emptied views once ShowModal
 * has returned. The last test checks the zoom floor and the scroll ranges on an ImageView alone.
 */
#include "platform/image/Codecs.h"
#include "platform/ui/ImageView.h"
#include "widgets/Prev.h"
#include "widgets/Wcbutton.h"

#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Same as in the options tests: a single-shot connection whose zero timer runs fn inside the next
// modal loop.
void whenShown(zk::Form& f, std::function<void()> fn)
{
    QObject::connect(
        &f, &zk::Form::shownModal, &f, [fn] { QTimer::singleShot(0, fn); }, Qt::SingleShotConnection);
}

// Clicks the widget's centre; a null widget records a fatal failure and returns from this helper
// before clicking.
void click(QWidget* w)
{
    ASSERT_TRUE(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
}

class Prev : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Static, so the files are made once for the whole suite; path only works between suite
        // setup and teardown.
        dir_ = new QTemporaryDir;
        QImage photo(4000, 3000, QImage::Format_RGB888);
        photo.fill(QColor(200, 120, 40));
        QPainter p(&photo);
        p.fillRect(0, 0, 2000, 1500, Qt::darkBlue);
        p.end();
        // Written at quality 90; the load tests need it to succeed.
        ASSERT_TRUE(zk::saveJpeg(photo, 90, path("large.jpg")));
        QFile broken(path("broken.jpg"));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("\xFF\xD8\xFF not really a photo");
        broken.close();
        // Root reads every file: a dangling link is what cannot be read.
        ASSERT_TRUE(QFile::link(path("gone.jpg"), path("dangling.jpg")));
    }
    static void TearDownTestSuite()
    {
        delete dir_;
        dir_ = nullptr;
    }
    static QString path(const QString& name) { return dir_->filePath(name); }

    TFPrev prev;

private:
    static QTemporaryDir* dir_;
};

QTemporaryDir* Prev::dir_ = nullptr;

// A large photo is shown decoded smaller than its full size in both dimensions, while fullSize
// still reports the original.
TEST_F(Prev, LargeJpegOpensAtAReducedScale)
{
    ASSERT_TRUE(prev.LoadPhoto(path("large.jpg")));
    const QImage& shown = prev.Image->image();
    EXPECT_EQ(prev.Image->fullSize(), QSize(4000, 3000));
    EXPECT_LT(shown.width(), 4000);
    EXPECT_LT(shown.height(), 3000);
    // Never smaller than the photo fitted into the view area.
    const QSize fitted = QSize(4000, 3000).scaled(prev.viewArea(), Qt::KeepAspectRatio);
    EXPECT_GE(shown.width(), fitted.width());
    EXPECT_GE(shown.height(), fitted.height());
}

TEST_F(Prev, UnreadablePhotoLeavesBothViewsEmpty)
{
    // Each bad path follows a good load with both views filled, so a failed load must empty both
    // views, not just leave them as they were.
    for (const char* bad : {"dangling.jpg", "broken.jpg", "missing.jpg"}) {
        SCOPED_TRACE(bad);
        ASSERT_TRUE(prev.LoadPhoto(path("large.jpg")));
        // Copies the first view into the second, so the second view is not empty before the
        // failure.
        prev.Image2->setImage(prev.Image->image(), prev.Image->fullSize());
        EXPECT_FALSE(prev.LoadPhoto(path(bad)));
        EXPECT_TRUE(prev.Image->isEmpty());
        EXPECT_TRUE(prev.Image2->isEmpty());
    }
}

// Zoom in twice and out once: 8 points above the fitted zoom, in every
// visible view; the hidden second view is not zoomed.
struct ZoomCase {
    bool twoViews;
    const char* in;
    const char* out;
};

TEST_F(Prev, ButtonsZoomByEightPointsFromTheFit)
{
    // The one-view layout zooms with WCButton3 and WCButton2, the two-view layout with ZoomIn and
    // ZoomOut.
    for (const ZoomCase& c : {ZoomCase{false, "WCButton3", "WCButton2"}, ZoomCase{true, "ZoomIn", "ZoomOut"}}) {
        SCOPED_TRACE(c.in);
        ASSERT_TRUE(prev.LoadPhoto(path("large.jpg")));
        prev.Image2->setImage(prev.Image->image(), prev.Image->fullSize());
        if (c.twoViews)
            prev.showTwoViews();
        else
            prev.showOneView();
        double fitted = 0;
        double fitted2 = 0;
        double before2 = 0;
        // Zooms are read once the window is shown, before any click. fitted2 serves the two-view
        // case and before2 the one-view case.
        whenShown(prev, [&] {
            fitted = prev.Image->fittedZoom();
            fitted2 = prev.Image2->zoom();
            before2 = prev.Image2->zoom();
            click(prev.findChild<TWCButton*>(c.in));
            click(prev.findChild<TWCButton*>(c.in));
            click(prev.findChild<TWCButton*>(c.out));
            prev.close();
        });
        prev.ShowModal();
        // In, in, out in steps of 8 gives fit plus 8; a fit of 15 ends at 23.
        EXPECT_DOUBLE_EQ(prev.Image->zoom(), fitted + 8);
        // The whole photo was in view at the fitted zoom.
        const QSize area = prev.Image->maximumViewportSize();
        // QSize times double rounds each side to the nearest integer.
        const QSize atFit = QSize(4000, 3000) * (fitted / 100.0);
        EXPECT_LE(atFit.width(), area.width());
        EXPECT_LE(atFit.height(), area.height());
        // With one view, the hidden second view must keep the zoom it had before the clicks.
        EXPECT_DOUBLE_EQ(prev.Image2->zoom(), c.twoViews ? fitted2 + 8 : before2);
    }
}

TEST_F(Prev, LayoutsOfTheTwoCallers)
{
    // The main window's preview: one view over the whole width, the second group.
    prev.showOneView();
    prev.show();
    EXPECT_FALSE(prev.Panel1->isVisible());
    EXPECT_FALSE(prev.Image2->isVisible());
    EXPECT_FALSE(prev.Label1->isVisible());
    EXPECT_FALSE(prev.Label2->isVisible());
    EXPECT_TRUE(prev.Panel2->isVisible());
    // In the one-view layout the first view takes the window's full width.
    EXPECT_EQ(prev.Image->width(), prev.width());
    prev.hide();
    // Then the format window's: both views and labels again.
    prev.showTwoViews();
    prev.show();
    EXPECT_TRUE(prev.Image2->isVisible());
    EXPECT_TRUE(prev.Label1->isVisible());
    EXPECT_TRUE(prev.Label2->isVisible());
    EXPECT_FALSE(prev.Panel2->isVisible());
    EXPECT_LT(prev.Image->width(), prev.width());
    EXPECT_EQ(prev.Label1->text(), QString::fromUtf8("Zdjęcie z poprawioną kolorystyką"));
    EXPECT_EQ(prev.Label2->text(), QString::fromUtf8("Zdjęcie bez poprawionej kolorystyki"));
    prev.hide();
}

TEST_F(Prev, EscapeClosesKeepingThePhotosBackEmptiesThem)
{
    struct Case {
        const char* name;
        std::function<void(TFPrev&)> act;
        bool emptied;
    };
    const Case cases[] = {
        {"Escape", [](TFPrev& p) { QTest::keyClick(&p, Qt::Key_Escape); }, false},
        {"WrocBtn", [](TFPrev& p) { click(p.WrocBtn); }, true},
        {"WCButton1", [](TFPrev& p) { click(p.WCButton1); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(prev.LoadPhoto(path("large.jpg")));
        // Here the second view gets no full size, unlike in the zoom tests.
        prev.Image2->setImage(prev.Image->image());
        // WCButton1 is clicked in the one-view layout; Escape and WrocBtn are used in the two-view
        // layout.
        if (QString(c.name) == "WCButton1")
            prev.showOneView();
        else
            prev.showTwoViews();
        whenShown(prev, [&] { c.act(prev); });
        // Every way out, Escape included, ends with mrCancel; only the two buttons empty the
        // views.
        EXPECT_EQ(prev.ShowModal(), zk::mrCancel);
        EXPECT_FALSE(prev.isVisible());
        EXPECT_EQ(prev.Image->isEmpty(), c.emptied);
        EXPECT_EQ(prev.Image2->isEmpty(), c.emptied);
    }
}

TEST(ImageView, ZoomNeverBelowOnePercentAndScrollsWhenLarger)
{
    zk::ImageView view;
    view.resize(200, 150);
    QImage img(400, 300, QImage::Format_RGB888);
    img.fill(Qt::gray);
    view.setImage(img, {4000, 3000});
    view.show();

    // Any request below the minimum, zero and negative values included, is clamped to kMinZoom.
    for (double asked : {0.5, 0.0, -20.0}) {
        view.setZoom(asked);
        EXPECT_DOUBLE_EQ(view.zoom(), zk::ImageView::kMinZoom);
    }
    view.setZoom(5);
    // From 5, one step of minus 8 asks for minus 3 and lands on 1; the two further steps stay at
    // 1.
    for (int i = 0; i < 3; ++i)
        view.setZoom(view.zoom() - 8);
    EXPECT_DOUBLE_EQ(view.zoom(), 1.0);
    // The displayed size comes from the full size given to setImage, not from the 400 by 300
    // image: 1 % of 4000 by 3000 is 40 by 30.
    EXPECT_EQ(view.displayedSize(), QSize(40, 30));

    // A tiny view cannot fit a large photo below 1 %.
    view.resize(20, 20);
    EXPECT_DOUBLE_EQ(view.fittedZoom(), 1.0);

    // Larger than the view: scroll bars reach the whole photo.
    view.resize(200, 150);
    view.setZoom(10); // 400 x 300 on the screen
    EXPECT_EQ(view.displayedSize(), QSize(400, 300));
    // Each scroll range is the displayed size minus the viewport, so the last pixel of the photo
    // can be reached.
    EXPECT_EQ(view.horizontalScrollBar()->maximum(), 400 - view.viewport()->width());
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 300 - view.viewport()->height());
    view.fit();
    EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 0);
    EXPECT_DOUBLE_EQ(view.zoom(), 5.0); // 200 / 4000
}

} // namespace
