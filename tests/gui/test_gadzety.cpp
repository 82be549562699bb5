// The gadget designer through its real window: categories and designs from
// the catalogue, the photo's placement, moves and zoom, the products' pixels,
// quantities, prices and deletion, and the order's hand-off.
#include "ShownRecorder.h"
#include "TestSupport.h"
#include "compose/Edycja.h"
#include "compose/Gadzety.h"
#include "order/rules/Opis.h"
#include "platform/image/Codecs.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ThumbList.h"
#include "smoke/GadgetFixtures.h"
#include "smoke/RoadDriving.h"
#include "widgets/Wcbutton.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMap>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using road::press;

// Stands in for the order road the designer hands off to: each step it is asked to take is
// appended to calls, and route, loggedIn and finished choose what pickUp, logIn and send answer,
// so a test can stop the hand-off at any step.
struct FakeRoad : GadgetOrderRoad {
    QStringList calls;
    int kind = 2;
    // Holds the last code given to setPaperCode; it starts at 0, so a test can see whether a code
    // was set.
    int paperCode = 0;
    int route = 2;
    bool loggedIn = true;
    bool finished = true;
    void noProducts() override { calls << "noProducts"; }
    int serviceKind() const override { return kind; }
    void setPaperCode(int code) override { paperCode = code; }
    int pickUp() override
    {
        calls << "pickUp";
        return route;
    }
    bool logIn() override
    {
        calls << "logIn";
        return loggedIn;
    }
    bool send() override
    {
        calls << "send";
        return finished;
    }
    void showMainWindow() override { calls << "showMainWindow"; }
};

// The two photo colours, far apart, so that product pixels from the red and the green photo are
// told apart by gad::near.
const QColor kRed{220, 30, 30};
const QColor kGreen{30, 200, 40};

// Builds the designer over a temporary home that holds the catalogue and two photos, red a.jpg and
// green b.jpg, with the fake road installed and a photo list in place of the main window's.
class Gadzety : public ::testing::Test, public zk::test::ShownRecorder {
protected:
    void SetUp() override
    {
        // The Polish locale makes prices appear with a decimal comma, as in "12,5"; TearDown
        // restores the C locale.
        QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
        ASSERT_TRUE(gad::writeCatalogue(home.path()));
        ASSERT_TRUE(gad::writePhoto(home.file("photos/a.jpg"), kRed));
        ASSERT_TRUE(gad::writePhoto(home.file("photos/b.jpg"), kGreen));
        w = std::make_unique<TFGadzety>();
        auto fake = std::make_unique<FakeRoad>();
        fakeRoad = fake.get();
        // setRoad takes ownership, so fakeRoad is only a view and stays valid while w lives.
        w->setRoad(std::move(fake));
        // As the main window hands over its order list.
        list = new zk::ThumbList;
        // Parented to Panel3, the list is owned by the window and destroyed with it; Multi is
        // where the designer looks for the photos.
        list->setParent(w->Panel3);
        list->setSingleRow(true);
        // Items get only file names and empty thumbnails; the designer loads each photo from its
        // file.
        for (const char* name : {"photos/a.jpg", "photos/b.jpg"})
            list->appendItem(QImage(), home.file(name));
        w->Multi = list;
    }

    void TearDown() override
    {
        // w goes first, so the window, its road and the list are gone before the locale changes
        // back; fakeRoad and list dangle after this.
        w.reset();
        QLocale::setDefault(QLocale::c());
    }

    void showDesigner()
    {
        // FormResize lays out the controls, and KategorieClick loads the first category's designs
        // and places the first photo, both before the window is shown.
        w->FormResize();
        w->KategorieClick();
        w->show();
        // An ASSERT failure here only leaves this helper; the calling test goes on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    }

    // The product's pixels from the JPEG the item points at.
    QImage productFile(int i) { return zk::loadImage(w->Zrobione->fileName(i))->image; }

    // Owns the temporary folder that holds the catalogue, the photos and the Temp/ products for
    // one test.
    zk::test::TempHome home;
    std::unique_ptr<TFGadzety> w;
    FakeRoad* fakeRoad = nullptr;
    zk::ThumbList* list = nullptr;
};

TEST_F(Gadzety, CategoriesDesignsAndPlacement)
{
    showDesigner();
    EXPECT_EQ(w->windowTitle(), QString::fromUtf8("Gadżety"));
    EXPECT_TRUE(QTest::qWaitFor([this] { return w->isMaximized(); }, 5000));
    ASSERT_EQ(w->Kategorie->count(), 2);
    EXPECT_EQ(w->Kategorie->currentRow(), 0);
    ASSERT_EQ(w->Wzory->count(), 2);
    EXPECT_TRUE(w->Wzory->isVisible());
    EXPECT_FALSE(list->isVisible());
    // Values of the first design in the first category; prices are kept as text in the locale's
    // form.
    EXPECT_EQ(w->DesignFormat, "KUBEK");
    EXPECT_EQ(w->DesignGroup, "Kubki");
    EXPECT_EQ(w->DesignFirstPrice, "12,5");
    EXPECT_EQ(w->DesignNextPrice, "8");
    EXPECT_TRUE(w->DesignerReady);
    EXPECT_EQ(list->selectedIndex(), 0);
    EXPECT_EQ(w->IMG->layer(0).image.size(), gad::kDesignSize);
    EXPECT_EQ(w->IMG->layer(1).image.size(), QSize(100, 75)); // 200 x 100 / 200
    // The first design places the photo at (60, 10); the second places it at (-30, -20), as
    // checked below.
    EXPECT_EQ(w->IMG->layer(1).position, QPoint(60, 10));
    EXPECT_EQ(w->PhotoBuffer.size(), QSize(100, 75));

    // The category pictures: the selected one for the selected row.
    const QImage shot = w->Kategorie->viewport()->grab().toImage();
    // Row 0 is the selected category and shows its selected picture; the point 35 pixels lower
    // shows the normal picture.
    EXPECT_TRUE(gad::near(shot.pixelColor(10, 10), gad::kCategorySelected));
    EXPECT_TRUE(gad::near(shot.pixelColor(10, 35 + 10), gad::kCategoryNormal));

    // The second design, then the second category.
    road::clickItem(w->Wzory, 1);
    EXPECT_EQ(w->DesignFormat, "KUBEK2");
    EXPECT_EQ(w->IMG->layer(1).position, QPoint(-30, -20));
    QTest::mouseClick(w->Kategorie->viewport(), Qt::LeftButton, {},
                      w->Kategorie->visualItemRect(w->Kategorie->item(1)).center());
    // The second category holds one design, so the design list is refilled with a single entry,
    // and that design's values replace the first one's.
    ASSERT_EQ(w->Wzory->count(), 1);
    EXPECT_EQ(w->DesignFormat, "ZEGAR");
    EXPECT_EQ(w->DesignFirstPrice, "30");

    // A click on the second photo places it on the same design.
    w->WidacZdjeciaClick();
    // WidacZdjeciaClick swaps the design list for the photo list; a click on photo 1 then loads it
    // into PhotoBuffer and places it.
    EXPECT_TRUE(list->isVisible());
    EXPECT_FALSE(w->Wzory->isVisible());
    road::clickItem(list, 1);
    // (50, 40) is near the middle of the 100 × 75 buffer, so it lies inside the photo.
    EXPECT_TRUE(gad::near(w->PhotoBuffer.pixelColor(50, 40), kGreen));

    // The quarter turn turns the layer, not PhotoBuffer.
    press(w->ObrotO90);
    // Width and height swap, from 100 × 75 to 75 × 100.
    EXPECT_EQ(w->IMG->layer(1).image.size(), QSize(75, 100));
    EXPECT_EQ(w->PhotoBuffer.size(), QSize(100, 75));
}

TEST_F(Gadzety, MoveCrossZoomAndDragging)
{
    showDesigner();
    // Each arrow button with the distance that twenty ticks of holding it should cover.
    struct Case {
        TWCButton* button;
        QPoint delta;
    } cases[] = {
        {w->WCButton8, {-265, 0}},
        {w->WCButton9, {265, 0}},
        {w->WCButton10, {0, -265}},
        {w->WCButton7, {0, 265}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button->objectName().toStdString());
        const QPoint start = w->IMG->layer(1).position;
        // Holding the button starts Timer1; the ticks are then driven by hand, so the distance
        // does not depend on real time.
        QTest::mousePress(c.button, Qt::LeftButton, {}, c.button->rect().center());
        EXPECT_TRUE(w->Timer1->isActive());
        EXPECT_EQ(w->IMG->layer(1).position, start); // nothing at the press
        // Twenty ticks give 265 px, not 20 × 5, so the step grows while the button is held.
        for (int tick = 0; tick < 20; ++tick)
            w->Timer1Timer(); // one second of ticks
        QTest::mouseRelease(c.button, Qt::LeftButton, {}, c.button->rect().center());
        EXPECT_FALSE(w->Timer1->isActive());
        // Releasing stops the timer and resets RepeatTicks, so the next hold starts again from the
        // first, smallest step.
        EXPECT_EQ(w->RepeatTicks, 0);
        EXPECT_EQ(w->IMG->layer(1).position, start + c.delta);
    }
    // A click shorter than a tick moves nothing.
    const QPoint before = w->IMG->layer(1).position;
    // The four holds cancel out, so before is still the first design's (60, 10).
    press(w->WCButton9);
    EXPECT_EQ(w->IMG->layer(1).position, before);

    // Zoom from PhotoBuffer, never below one pixel, the position kept.
    w->Zoom->setValue(5);
    // Every zoom value scales the layer from PhotoBuffer, not from the current layer, so going
    // back to 0 restores the 100 px width, and a large negative value stops at 1 px rather than an
    // empty image.
    EXPECT_EQ(w->IMG->layer(1).image.width(), 150);
    w->Zoom->setValue(-150);
    EXPECT_EQ(w->IMG->layer(1).image.width(), 1);
    w->Zoom->setValue(0);
    EXPECT_EQ(w->IMG->layer(1).image.width(), 100);
    EXPECT_EQ(w->IMG->layer(1).position, before);

    // Dragging the photo layer with the mouse: back to the design's origin.
    w->MultiClick();
    const QRect r = w->IMG->designRect();
    // k converts design pixels to widget pixels, because the view draws the design scaled into
    // designRect.
    const double k = double(r.width()) / gad::kDesignSize.width();
    // Design point (80, 40) falls on the photo, which is placed at (60, 10) at 100 × 75.
    const QPoint from = r.topLeft() + QPoint(int(80 * k), int(40 * k)); // on the photo
    QTest::mousePress(w->IMG, Qt::LeftButton, {}, from);
    // A move of (-60, -10) design pixels takes the layer from (60, 10) to (0, 0); up to 2 px of
    // error is allowed for rounding through k.
    QMouseEvent move(QEvent::MouseMove, QPointF(from - QPoint(int(60 * k), int(10 * k))),
                     w->IMG->mapToGlobal(QPointF(from)), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(w->IMG, &move);
    QTest::mouseRelease(w->IMG, Qt::LeftButton, {}, from);
    EXPECT_LE((w->IMG->layer(1).position - QPoint(0, 0)).manhattanLength(), 2);
}

TEST(GadzetyFresh, ZoomBeforeAnyImageOperationIsIgnored)
{
    zk::test::TempHome home;
    TFGadzety w;
    // A buffer is set directly, but nothing has placed it, so the zoom change must leave layer 1
    // empty and ProcIdle false.
    w.PhotoBuffer = QImage(40, 30, QImage::Format_RGB888);
    w.Zoom->setValue(3);
    EXPECT_TRUE(w.IMG->layer(1).image.isNull());
    EXPECT_FALSE(w.ProcIdle);
}

TEST_F(Gadzety, ProductsArePixelsOfTheDesignOverThePhotoAtAnyPosition)
{
    showDesigner();
    // Each case picks a design, may hold a move button for some ticks, and gives the layer
    // position expected before the product is made: design 0 at (60, 10) moved left by three ticks
    // ends at (45, 10), and design 1 at (-30, -20) moved up by two ticks ends at (-30, -30).
    struct Case {
        int design;
        QPoint moveBy; // by the move cross's first tick (5 px) per step
        int ticks;
        TWCButton* button;
        QPoint at;
    } cases[] = {
        {0, {}, 0, nullptr, {60, 10}},
        {1, {}, 0, nullptr, {-30, -20}},
        {0, {}, 3, w->WCButton8, {45, 10}}, // moved left by 3 x 5
        {1, {}, 2, w->WCButton10, {-30, -30}},
    };
    int made = 0;
    int checked = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "design " << c.design << " at " << c.at.x() << "," << c.at.y());
        // Choosing a design places the photo again at that design's own position, so each case
        // starts from it.
        road::clickItem(w->Wzory, c.design);
        if (c.button) {
            QTest::mousePress(c.button, Qt::LeftButton, {}, c.button->rect().center());
            for (int t = 0; t < c.ticks; ++t)
                w->Timer1Timer();
            QTest::mouseRelease(c.button, Qt::LeftButton, {}, c.button->rect().center());
        }
        ASSERT_EQ(w->IMG->layer(1).position, c.at);
        const int photo = list->selectedIndex();
        const QColor colour = photo == 0 ? kRed : kGreen;
        // Making a product also moves the list's selection on, so the photo alternates between red
        // and green across the cases.
        press(w->ZatwierdzBtn);
        ASSERT_EQ(w->Zrobione->count(), ++made);
        const int i = made - 1;
        EXPECT_TRUE(w->Zrobione->isVisible());
        EXPECT_EQ(list->selectedIndex(), (photo + 1) % 2); // the next photo, after the last the first

        const TOpis* opis = w->Zrobione->payload<TOpis>(i);
        ASSERT_NE(opis, nullptr);
        EXPECT_EQ(opis->SourceFile, list->fileName(photo));
        EXPECT_EQ(QPoint(opis->PosX, opis->PosY), c.at);
        EXPECT_EQ(opis->FormatName, gad::kDesigns[c.design].format);
        EXPECT_EQ(opis->GroupName, "Kubki");
        // With one copy, the price is the first-copy price.
        EXPECT_EQ(opis->Price, opis->FirstPrice);

        // The lab gets the product's own JPEG in Temp/, not the photo.
        const QString file = w->Zrobione->fileName(i);
        EXPECT_TRUE(file.startsWith(home.file("Temp/")));
        EXPECT_NE(file, opis->SourceFile);
        const QImage product = productFile(i);
        ASSERT_EQ(product.size(), gad::kDesignSize);
        EXPECT_EQ(w->ProductBuffer.size(), gad::kDesignSize);
        // The points are spread over the design, so several regions of both the design and the
        // photo are sampled.
        for (const QPoint p : {QPoint(10, 10), QPoint(45, 70), QPoint(52, 2), QPoint(52, 40), QPoint(52, 77),
                               QPoint(65, 12), QPoint(75, 40), QPoint(97, 40), QPoint(97, 77), QPoint(55, 5),
                               QPoint(85, 70), QPoint(60, 30), QPoint(85, 20)}) {
            // Away from the edges of regions, where JPEG blurs.
            const QColor expected = gad::expectedProductPixel(p, c.at, colour);
            bool edge = false;
            // A point whose expected colour changes within 3 px is skipped, because JPEG
            // compression smears colours across region borders.
            for (const QPoint d : {QPoint(-3, 0), QPoint(3, 0), QPoint(0, -3), QPoint(0, 3)})
                edge = edge || gad::expectedProductPixel(p + d, c.at, colour) != expected;
            if (edge)
                continue;
            ++checked;
            EXPECT_TRUE(gad::near(product.pixelColor(p), expected))
                << p.x() << "," << p.y() << " " << product.pixelColor(p).name().toStdString() << " expected "
                << expected.name().toStdString();
        }
    }
    // On average, at least eight of the thirteen points must pass the edge check in each of the
    // four cases.
    EXPECT_GE(checked, 4 * 8);
    EXPECT_EQ(w->Zrobione->caption(0, zk::Caption::Top), QString::fromUtf8("Ilość: 1"));
    // The first product came from the first design and the second from the second design; each is
    // priced at its own design's first-copy price.
    EXPECT_EQ(w->Zrobione->caption(0, zk::Caption::Info), "Cena: 12,5");
    EXPECT_EQ(w->Zrobione->caption(1, zk::Caption::Info), "Cena: 10");
    // No message was raised while the four products were made.
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(Gadzety, QuantityPriceAndDeletion)
{
    showDesigner();
    for (int k = 0; k < 3; ++k)
        press(w->ZatwierdzBtn);
    ASSERT_EQ(w->Zrobione->count(), 3);
    // No product selected yet: + and - do nothing.
    w->Zrobione->select(-1);
    press(w->Plus);
    EXPECT_EQ(w->Zrobione->caption(0, zk::Caption::Top), QString::fromUtf8("Ilość: 1"));

    // Selecting a product shows the quantity controls, at fixed offsets from x 170.
    road::clickItem(w->Zrobione, 1);
    EXPECT_TRUE(w->Plus->isVisible());
    EXPECT_EQ(w->Minus->x(), 170 + 2);
    EXPECT_EQ(w->Kopie->x(), 170 + 63);
    EXPECT_EQ(w->Plus->x(), 170 + 152);
    EXPECT_FALSE(w->Kopie->isVisible());
    // Minus at one copy leaves the count at 1.
    press(w->Minus);
    EXPECT_EQ(w->Zrobione->caption(1, zk::Caption::Top), QString::fromUtf8("Ilość: 1"));
    press(w->Plus);
    press(w->Plus);
    EXPECT_EQ(w->Zrobione->caption(1, zk::Caption::Top), QString::fromUtf8("Ilość: 3"));
    // 12,5 for the first copy plus 2 × 8 for the next two gives 28,5.
    EXPECT_EQ(w->Zrobione->caption(1, zk::Caption::Info), "Cena: 28,5");
    EXPECT_EQ(w->Zrobione->payload<TOpis>(1)->Price.value, 125000);
    // Plus adds one to the count typed into Kopie, so 999 becomes 1000 even though Kopie is
    // hidden.
    w->Kopie->setText("999");
    press(w->Plus);
    EXPECT_EQ(w->Zrobione->caption(1, zk::Caption::Top), QString::fromUtf8("Ilość: 1000"));
    // 12,5 + 999 × 8 = 8004,5, while the other products keep their own counts.
    EXPECT_EQ(w->Zrobione->caption(1, zk::Caption::Info), "Cena: 8004,5");
    EXPECT_EQ(w->Zrobione->caption(0, zk::Caption::Top), QString::fromUtf8("Ilość: 1"));

    // Deleting one of three selects the second left; one of two, the one left.
    road::clickItem(w->Zrobione, 0);
    press(w->UsunBtn);
    ASSERT_EQ(w->Zrobione->count(), 2);
    EXPECT_EQ(w->Zrobione->selectedIndex(), 1);
    press(w->UsunBtn);
    ASSERT_EQ(w->Zrobione->count(), 1);
    EXPECT_EQ(w->Zrobione->selectedIndex(), 0);
    // The product left is the one with 1000 copies, so deletion removed the other items without
    // touching its count.
    EXPECT_EQ(w->Zrobione->caption(0, zk::Caption::Top), QString::fromUtf8("Ilość: 1000"));

    // Leaving and coming back drops the products and shows the photos meanwhile.
    press(w->WrocBtn);
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(list->isHidden());
    w->show();
    // Showing the window again empties the made products and goes back to the design list.
    EXPECT_EQ(w->Zrobione->count(), 0);
    EXPECT_TRUE(w->Wzory->isVisible());
}

TEST_F(Gadzety, FaultsGiveMessagesNotWrongProducts)
{
    // An unreadable photo, and a JPEG cut short (grey where its data ends),
    // empty the photo layer and refuse the product.
    zk::test::writeAll(home.file("photos/bad.jpg"), "not a picture");
    // The cut file is a.jpg's bytes spoilt by zk::test::spoiltJpeg.
    zk::test::writeAll(home.file("photos/cut.jpg"), zk::test::spoiltJpeg(zk::test::readAll(home.file("photos/a.jpg")),
                                                                         zk::test::JpegFault::CutShort));
    // The two faulty photos sit at indices 2 and 3, after a.jpg and b.jpg.
    list->appendItem(QImage(), home.file("photos/bad.jpg"));
    list->appendItem(QImage(), home.file("photos/cut.jpg"));
    showDesigner();
    for (const int bad : {2, 3}) {
        SCOPED_TRACE(bad);
        messages.clear();
        road::clickItem(list, bad);
        EXPECT_TRUE(w->IMG->layer(1).image.isNull());
        press(w->ZatwierdzBtn);
        EXPECT_EQ(w->Zrobione->count(), 0);
        // The click and the press together give exactly one message and no product.
        EXPECT_EQ(messages, QStringList{QString::fromUtf8("Nieprawidłowy plik.")});
    }
    // A good photo afterwards still makes a product, so the faults left no state behind.
    road::clickItem(list, 0);
    press(w->ZatwierdzBtn);
    EXPECT_EQ(w->Zrobione->count(), 1);

    // A design whose RefWidth is not positive, or whose picture is missing.
    messages.clear();
    // DesignList is changed in place, which takes effect the next time each design is shown.
    w->DesignList[0].RefWidth = 0;
    w->DesignList[1].MaskFile = home.file("Gadzety/none.png");
    // Each bad design empties layer 0 and gives two messages, so across the two designs the
    // invalid-design message and the request to choose a design alternate.
    for (int d : {0, 1}) {
        road::clickItem(w->Wzory, d);
        EXPECT_TRUE(w->IMG->layer(0).image.isNull());
        press(w->ZatwierdzBtn);
    }
    EXPECT_EQ(w->Zrobione->count(), 1);
    // The categories still answer after a design was refused.
    QTest::mouseClick(w->Kategorie->viewport(), Qt::LeftButton, {},
                      w->Kategorie->visualItemRect(w->Kategorie->item(1)).center());
    EXPECT_EQ(w->DesignFormat, "ZEGAR");
    EXPECT_EQ(messages,
              (QStringList{QString::fromUtf8("Nieprawidłowy wzór."), QString::fromUtf8("Proszę wybrać wzór."),
                           QString::fromUtf8("Nieprawidłowy wzór."), QString::fromUtf8("Proszę wybrać wzór.")}));
}

TEST_F(Gadzety, APhotoChosenWithTheKeysIsPlacedAndMadeIntoItsProduct)
{
    showDesigner();
    w->WidacZdjeciaClick();
    ASSERT_EQ(list->selectedIndex(), 0);
    ASSERT_TRUE(gad::near(w->PhotoBuffer.pixelColor(50, 40), kRed));
    // The arrow key moves the list's selection, and the newly selected photo is placed at once
    // without a click.
    QTest::keyClick(list, Qt::Key_Right);
    ASSERT_EQ(list->selectedIndex(), 1);
    EXPECT_TRUE(gad::near(w->IMG->layer(1).image.pixelColor(50, 40), kGreen));
    press(w->ZatwierdzBtn);
    ASSERT_EQ(w->Zrobione->count(), 1);
    EXPECT_EQ(w->Zrobione->payload<TOpis>(0)->SourceFile, list->fileName(1));
    // (75, 40) lies inside the photo placed at (60, 10).
    EXPECT_TRUE(gad::near(w->ProductBuffer.pixelColor(75, 40), kGreen));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(Gadzety, TheProductShowsTheDesignPictureWhereThePhotoDoesNot)
{
    // A PNG photo transparent on its top half, red below: placed at (60, 10)
    // at 100 x 75, its transparent part lies over the window at rows 10-47.
    QImage png(200, 150, QImage::Format_ARGB32);
    png.fill(QColor(0, 0, 0, 0));
    QPainter(&png).fillRect(QRect(0, 76, 200, 74), kRed);
    ASSERT_TRUE(png.save(home.file("photos/t.png")));
    list->appendItem(QImage(), home.file("photos/t.png"));
    showDesigner();
    road::clickItem(list, 2);
    const GadgetView::Layer& photo = w->IMG->layer(1);
    ASSERT_EQ(photo.position, QPoint(60, 10));
    press(w->ZatwierdzBtn);
    ASSERT_EQ(w->Zrobione->count(), 1);
    const QImage& product = w->ProductBuffer;
    const QImage& design = w->IMG->layer(0).image;
    // (80, 5) lies above row 10 and (55, 40) left of column 60, both outside the photo; (80, 25)
    // is photo row 15, inside its transparent top half.
    struct Case {
        const char* what;
        QPoint p;
        bool photoShows;
    } cases[] = {
        {"window above the photo", {80, 5}, false},
        {"window left of the photo", {55, 40}, false},
        {"transparent photo pixel", {80, 25}, false},
        {"opaque photo pixel", {80, 65}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Where the photo shows, the product pixel equals the layer's pixel at the point less the
        // layer's position, for example (80, 65) becomes (20, 55) in the red lower half; elsewhere
        // it equals the design's pixel.
        const QColor expected = c.photoShows ? photo.image.pixelColor(c.p - photo.position) : design.pixelColor(c.p);
        EXPECT_EQ(product.pixelColor(c.p), expected);
        EXPECT_TRUE(gad::near(expected, c.photoShows ? kRed : gad::kWindowInk));
    }
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(Gadzety, HostileOrExtremeCatalogueEntriesAreRefusedWithoutHarm)
{
    showDesigner();
    const QString bad = QString::fromUtf8("Nieprawidłowy wzór.");
    const QString none = QString::fromUtf8("Proszę wybrać wzór.");
    // Each case replaces some attributes of a single design and says whether the design is listed,
    // which messages are expected, and whether a product is made.
    struct Case {
        const char* what;
        QByteArray attributes; // replacing the standard ones of the design
        bool listed;
        QStringList messages; // on showing the design and "zatwierdź"
        bool made;
    } cases[] = {
        {"positions at the limits", R"(x="-1000000" y="1000000")", true, {}, true},
        {"x past the limit", R"(x="1000001")", true, {bad, none}, false},
        {"x near the integer limit", R"(x="2147483600")", true, {bad, none}, false},
        {"y near the negative limit", R"(y="-2147483600")", true, {bad, none}, false},
        {"x beyond 32 bits", R"(x="99999999999")", false, {none}, false},
        {"negative first price", R"(cena="-1")", true, {bad, none}, false},
        {"negative next price", R"(nastepna="-0.01")", true, {bad, none}, false},
        {"picture read as a built-in resource", R"(obrazek=":kubek.png")", false, {none}, false},
        {"photo placed above the cap",
         R"(szerokosc="1")",
         true,
         {QString::fromUtf8("Zdjęcie jest zbyt duże dla tego wzoru.")},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The attributes of a valid design, overridden per case.
        QMap<QByteArray, QByteArray> attr{{"grupa", "Kubki"},
                                          {"format", "KUBEK"},
                                          {"obrazek", "kubek.png"},
                                          {"miniatura", "kubek_m.jpg"},
                                          {"maska", "kubek_maska.png"},
                                          {"szerokosc", "200"},
                                          {"x", "0"},
                                          {"y", "0"},
                                          {"cena", "1"},
                                          {"nastepna", "1"}};
        // Each space-separated key="value" pair is split at '=': mid(eq + 2) skips the '=' and the
        // opening quote, and chopped(1) drops the closing quote, so x="-1000000" sets x to
        // -1000000; values cannot contain spaces.
        for (const QByteArray& pair : c.attributes.split(' ')) {
            const qsizetype eq = pair.indexOf('=');
            attr[pair.left(eq)] = pair.mid(eq + 2).chopped(1);
        }
        QByteArray xml = "<gadzety><kategoria nazwa=\"Kubki\" obrazek=\"kat.png\" zaznaczony=\"kat_z.png\"/><wzor";
        // QMap iterates in key order, so the attributes are written sorted, whatever order the
        // case gave them in.
        for (auto it = attr.cbegin(); it != attr.cend(); ++it)
            xml += " " + it.key() + "=\"" + it.value() + "\"";
        xml += "/></gadzety>";
        zk::test::writeAll(home.file("Gadzety/katalog.xml"), xml);
        // Reloading the catalogue from disk replaces the previous case's design.
        w->LoadCatalogue(home.file("Gadzety"));
        messages.clear();
        w->DesignerReady = true;
        w->KategorieClick();
        EXPECT_EQ(w->Wzory->count(), c.listed ? 1 : 0);
        press(w->ZatwierdzBtn);
        EXPECT_EQ(messages, c.messages);
        EXPECT_EQ(w->Zrobione->count(), c.made ? 1 : 0);
        if (!c.made)
            continue;
        // The photo lies wholly off the design, and the move cross stops at
        // the limits.
        EXPECT_EQ(w->ProductBuffer.size(), gad::kDesignSize);
        // The layer starts at (-1000000, 1000000): left and down stay put because the position is
        // already at those limits, while right moves one first-tick step of 5 px to -999995.
        struct Move {
            TWCButton* button;
            QPoint at;
        } moves[] = {{w->WCButton8, {-1000000, 1000000}},
                     {w->WCButton7, {-1000000, 1000000}},
                     {w->WCButton9, {-999995, 1000000}}};
        for (const Move& m : moves) {
            QTest::mousePress(m.button, Qt::LeftButton, {}, m.button->rect().center());
            w->Timer1Timer();
            QTest::mouseRelease(m.button, Qt::LeftButton, {}, m.button->rect().center());
            EXPECT_EQ(w->IMG->layer(1).position, m.at) << m.button->objectName().toStdString();
        }
        // Clearing the products lets each case start from zero made.
        w->Zrobione->clear();
    }
}

TEST(GadgetViewDrag, StopsAtTheLimits)
{
    // A photo one row high and a million pixels wide, reaching 10 px into the
    // design at its top left; dragged far left and far up.
    GadgetView view;
    // The view is 400 wide for a 100-wide design, so one design pixel is four widget pixels:
    // r.width() / 50 is design x 2, and (-400, -300) is (-100, -75) in the design.
    view.resize(400, 320);
    view.layer(0).image = QImage(100, 80, QImage::Format_RGB888);
    view.layer(0).image.fill(Qt::blue);
    view.layer(1).image = QImage(1000000, 1, QImage::Format_RGB888);
    view.layer(1).image.fill(Qt::red);
    view.layer(1).position = QPoint(-999990, 0);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const QRect r = view.designRect();
    const QPoint from = r.topLeft() + QPoint(r.width() / 50, 0); // design (2, 0)
    QTest::mousePress(&view, Qt::LeftButton, {}, from);
    const QPoint to = from + QPoint(-400, -300); // 100 design px left, 75 up
    QMouseEvent move(QEvent::MouseMove, QPointF(to), view.mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(&view, &move);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, to);
    // From (-999990, 0) the drag would reach (-1000090, -75); x stops at -1000000, while y, which
    // stays in range, moves the full distance.
    EXPECT_EQ(view.layer(1).position, QPoint(-1000000, -75));
}

TEST_F(Gadzety, ADegeneratePhotoZoomedToTheEndStaysWithinTheCap)
{
    // 1 x 400 placed at 1 x 400; at +150 it would be 1501 x 600,400 (900 MP).
    QImage thin(1, 400, QImage::Format_RGB888);
    thin.fill(kGreen);
    ASSERT_TRUE(zk::saveJpeg(thin, 95, home.file("photos/thin.jpg")));
    list->appendItem(QImage(), home.file("photos/thin.jpg"));
    showDesigner();
    road::clickItem(list, 2);
    ASSERT_EQ(w->PhotoBuffer.size(), QSize(1, 400));
    // Asking for the maximum leaves the slider at the largest value the cap allows.
    w->Zoom->setValue(kZoomMax);
    const QImage& layer = w->IMG->layer(1).image;
    EXPECT_LE(qint64(layer.width()) * layer.height(), kMaxPlacedPixels);
    // Between +49 and +150, each step adds 10 to the width and 4000 to the height, so +49 gives
    // 491 × 196400, about 96.4 MP, while +50 would give 501 × 200400, just over 100 MP.
    EXPECT_EQ(layer.size(), QSize(491, 196400)); // +49, the largest step within 100 MP
    EXPECT_EQ(w->Zoom->value(), 49);
    // "+" past the cap does nothing.
    const qint64 key = layer.cacheKey();
    w->Zoom->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(w->Zoom->value(), 49);
    // cacheKey changes when the layer's image is replaced, so an equal key shows the "+" rebuilt
    // nothing.
    EXPECT_EQ(w->IMG->layer(1).image.cacheKey(), key);
    w->Zoom->setValue(kZoomMin);
    // Back at the minimum, the layer returns to the buffer's own 1 × 400.
    EXPECT_EQ(w->IMG->layer(1).image.size(), QSize(1, 400));
    press(w->ZatwierdzBtn);
    EXPECT_EQ(w->Zrobione->count(), 1);
    EXPECT_TRUE(messages.isEmpty());
}

// A JPEG whose EXIF orientation is `orientation` (6: turn clockwise to show).
QByteArray withOrientation(const QByteArray& jpeg, quint8 orientation)
{
    QByteArray tiff("MM\x00\x2a\x00\x00\x00\x08", 8);
    tiff += QByteArray("\x00\x01", 2);                         // one entry
    tiff += QByteArray("\x01\x12\x00\x03\x00\x00\x00\x01", 8); // orientation, SHORT, 1
    tiff += char(0);
    tiff += char(orientation);
    tiff += QByteArray(2, '\0');
    tiff += QByteArray(4, '\0'); // no next IFD
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray app1("\xff\xe1", 2);
    // The APP1 length is big-endian and counts its own two bytes, hence payload.size() + 2.
    app1 += char((payload.size() + 2) >> 8);
    app1 += char((payload.size() + 2) & 0xff);
    // The segment goes right after the first two bytes, the JPEG start-of-image marker, and ahead
    // of the rest of the file.
    return jpeg.left(2) + app1 + payload + jpeg.mid(2);
}

TEST_F(Gadzety, PhotoIsPlacedUprightByItsExifOrientation)
{
    // Stored 200 x 150, red left and green right; shown turned clockwise:
    // 150 x 200, red on top.
    QImage stored(200, 150, QImage::Format_RGB888);
    stored.fill(kGreen);
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 100; ++x)
            stored.setPixelColor(x, y, kRed);
    zk::test::writeAll(home.file("photos/a.jpg"), withOrientation(zk::encodeJpeg(stored, 95).value(), 6));
    showDesigner();
    ASSERT_EQ(w->PhotoBuffer.size(), QSize(75, 100)); // 150 x 100 / 200 wide
    // Turned clockwise, the stored picture's red left half becomes the top, so (37, 20) is red and
    // (37, 80) is green.
    EXPECT_TRUE(gad::near(w->PhotoBuffer.pixelColor(37, 20), kRed));
    EXPECT_TRUE(gad::near(w->PhotoBuffer.pixelColor(37, 80), kGreen));
}

TEST_F(Gadzety, MissingOrDamagedCatalogueGivesAnEmptyDesigner)
{
    // Two cases: no catalogue file at all, and a file cut off in the middle of an attribute.
    for (const QByteArray& bytes : {QByteArray(), QByteArray("<gadzety><wzor grupa=")}) {
        QFile::remove(home.file("Gadzety/katalog.xml"));
        if (!bytes.isEmpty())
            zk::test::writeAll(home.file("Gadzety/katalog.xml"), bytes);
        // A fresh window per case loads the catalogue as it was just left on disk.
        TFGadzety fresh;
        fresh.show();
        EXPECT_EQ(fresh.Kategorie->count(), 0);
        EXPECT_EQ(fresh.Wzory->count(), 0);
        EXPECT_FALSE(fresh.DesignerReady); // no category to load
        // With nothing loaded, KategorieClick and ZatwierdzBtn must return quietly; fresh has no
        // Multi list, so no product can be made.
        fresh.KategorieClick();
        press(fresh.ZatwierdzBtn); // no photo list: nothing
        EXPECT_EQ(fresh.Zrobione->count(), 0);
    }
}

TEST_F(Gadzety, EditorHookAndHandOff)
{
    showDesigner();
    int opened = 0;
    // EditorOpener is called instead of opening the editor, so the count shows that both the
    // Edycja button and a double-click on the design view reach it.
    w->EditorOpener = [&] { ++opened; };
    press(w->EdycjaBtn);
    QTest::mouseDClick(w->IMG, Qt::LeftButton, {}, w->IMG->rect().center());
    EXPECT_EQ(opened, 2);

    // With no products, the road is only told so.
    press(w->DalejBtn);
    EXPECT_EQ(fakeRoad->calls, QStringList{"noProducts"});

    press(w->ZatwierdzBtn);
    press(w->ZatwierdzBtn);
    const QString product = w->Zrobione->fileName(0);
    // Temp/a.ftn is a marker that any send must remove and that the earlier stops must leave.
    zk::test::writeAll(home.file("Temp/a.ftn"), "x");
    // Routes 0 and 1 stop after pickUp, and route 2 goes on to logIn, where a failed login stops;
    // a failed send keeps the window open, and only a finished send shows the main window, closes
    // the designer and empties the photo list, so that case runs last.
    struct Case {
        int route;
        bool loggedIn, finished;
        QStringList calls;
        bool open;
    } cases[] = {
        {0, true, true, {"pickUp"}, true},
        {1, true, true, {"pickUp"}, true},
        {2, false, true, {"pickUp", "logIn"}, true},
        {2, true, false, {"pickUp", "logIn", "send"}, true},
        {2, true, true, {"pickUp", "logIn", "send", "showMainWindow"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.calls.join(",").toStdString());
        fakeRoad->calls.clear();
        fakeRoad->route = c.route;
        fakeRoad->loggedIn = c.loggedIn;
        fakeRoad->finished = c.finished;
        press(w->DalejBtn);
        EXPECT_EQ(fakeRoad->calls, c.calls);
        // The paper code 20 is set on every attempt, even one that stops at pickUp.
        EXPECT_EQ(fakeRoad->paperCode, 20);
        EXPECT_EQ(w->isVisible(), c.open);
        // The products stay in Zrobione in every case, even after a finished send.
        EXPECT_EQ(w->Zrobione->count(), 2);
        if (c.calls.contains("send")) {
            EXPECT_FALSE(QFileInfo::exists(home.file("Temp/a.ftn")));
            EXPECT_EQ(QFileInfo::exists(product), c.open); // a finished send cleans Temp/*.jpg
            EXPECT_EQ(list->count(), c.open ? 2 : 0);
        } else {
            EXPECT_TRUE(QFileInfo::exists(home.file("Temp/a.ftn")));
        }
    }
}

TEST_F(Gadzety, EditorOpenedFromTheDesignerEditsItsPhotoAndPlacesTheCopyAgain)
{
    // "tak" keeps the edit: the item points at the copy, the photo is placed
    // again from it and a product is made of it; "nie" leaves all as it was.
    struct Case {
        // Cancel runs first, then Ok; the window stays open after the first case, so the second
        // reuses it.
        int answer;
        bool kept;
    } cases[] = {{zk::mrCancel, false}, {zk::mrOk, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        TFEdit edit;
        int asked = 0;
        edit.KeepQuestion = [&] {
            ++asked;
            return c.answer;
        };
        w->AttachEditor(&edit);
        // Only the first case needs to show the window.
        if (!w->isVisible())
            showDesigner();
        w->WidacZdjeciaClick();
        road::clickItem(list, 1); // the green photo, on the first design
        const QString photo = list->fileName(1);
        ASSERT_EQ(w->IMG->layer(1).position, QPoint(60, 10));
        // Moved and zoomed before the editing.
        QTest::mousePress(w->WCButton9, Qt::LeftButton, {}, w->WCButton9->rect().center());
        // One tick right moves the photo from (60, 10) to (65, 10), and zoom 5 widens it to 150
        // px; a refused edit must keep both.
        w->Timer1Timer();
        QTest::mouseRelease(w->WCButton9, Qt::LeftButton, {}, w->WCButton9->rect().center());
        w->Zoom->setValue(5);
        ASSERT_EQ(w->IMG->layer(1).image.width(), 150);

        QSize loaded, afterReset;
        // Works the editor once it has loaded its photo (its loading pumps
        // events, so a check that comes too early looks again).
        const int activations = edit.activateCount();
        std::function<void()> work;
        // Polls every 10 ms until the editor's modal loop is running, it has been activated since
        // activations was taken, and it is no longer busy; it captures itself by reference to
        // re-arm the timer.
        work = [&] {
            if (!edit.inModalLoop() || edit.activateCount() == activations || edit.busy()) {
                QTimer::singleShot(10, &edit, work);
                return;
            }
            EXPECT_TRUE(edit.FromDesigner);
            // The editor holds the photo at its file's size, 200 × 150, not at the designer's
            // zoomed 150 px layer.
            loaded = edit.edit().photo().size();
            // Reset undoes the first turn and reloads 200 × 150; the second EZ90 and BW then leave
            // the kept copy turned and grey.
            press(edit.EZ90);
            press(edit.Reset); // reloads the designer's photo
            afterReset = edit.edit().photo().size();
            press(edit.EZ90);
            press(edit.BW);
            press(edit.WrocBtn);
        };
        QTimer::singleShot(0, &edit, work);
        // The double-click opens the editor modally, and this call returns after WrocBtn closes it
        // and the keep question is answered.
        QTest::mouseDClick(w->IMG, Qt::LeftButton, {}, w->IMG->rect().center());
        EXPECT_FALSE(edit.isVisible());
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(loaded, QSize(200, 150));
        EXPECT_EQ(afterReset, QSize(200, 150));
        EXPECT_EQ(list->fileName(0), home.file("photos/a.jpg"));
        EXPECT_EQ(list->selectedIndex(), 1);
        if (!c.kept) {
            EXPECT_EQ(list->fileName(1), photo);
            EXPECT_EQ(w->IMG->layer(1).position, QPoint(65, 10));
            EXPECT_EQ(w->Zoom->value(), 5);
            continue;
        }
        const QString copy = home.file("Temp/b0.jpg");
        EXPECT_EQ(list->fileName(1), copy);
        EXPECT_EQ(list->caption(1, zk::Caption::Bottom), "b0.jpg");
        EXPECT_EQ(list->payload<TOpis>(1), nullptr); // no TOpis made for it
        // Turned once, the copy is 150 × 200.
        EXPECT_EQ(zk::loadImage(copy)->image.size(), QSize(150, 200));
        // Placed again from the copy: the design's position, no zoom.
        EXPECT_EQ(w->IMG->layer(1).position, QPoint(60, 10));
        EXPECT_EQ(w->Zoom->value(), 0);
        // Placed like an upright photo, 150 × 200 scales to 75 × 100.
        EXPECT_EQ(w->PhotoBuffer.size(), QSize(75, 100));
        EXPECT_EQ(w->IMG->layer(1).image.size(), QSize(75, 100));

        press(w->ZatwierdzBtn);
        ASSERT_EQ(w->Zrobione->count(), 1);
        EXPECT_EQ(w->Zrobione->payload<TOpis>(0)->SourceFile, copy);
        // The expected grey is the weighted sum of green's channels; point (75, 40) lies on the
        // photo.
        const int grey = (21 * kGreen.red() + 71 * kGreen.green() + 8 * kGreen.blue()) / 100;
        EXPECT_TRUE(gad::near(productFile(0).pixelColor(75, 40), QColor(grey, grey, grey)))
            << productFile(0).pixelColor(75, 40).name().toStdString();
    }
    EXPECT_TRUE(messages.isEmpty());
}

} // namespace
