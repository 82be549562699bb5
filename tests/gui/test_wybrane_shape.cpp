// The format window's overlay over the order list (shape check, album numbers,
// icons), the editor call with its crop shape and the preview with automatic levels.
#include "app/Globals.h"
#include "compose/Edycja.h"
#include "order/Wybrane.h"
#include "order/rules/AutoLevels.h"
#include "order/rules/Captions.h"
#include "order/rules/Opis.h"
#include "platform/image/Codecs.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ThumbList.h"
#include "widgets/Prev.h"
#include "widgets/Wcbutton.h"

#include "TestSupport.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Suffix added to most Info captions; the 10x15 portrait case uses "matowy" instead and is still
// marked, so the shape check keys on the format, not on this suffix.
const QString kGloss = QString::fromUtf8(" błyszczący");
// Cell background of (225, 227, 228); reddish() rejects it, so empty cell area never adds to a red
// count.
const QColor kCellColour(0xE1, 0xE3, 0xE4);

// One list item: caption becomes the Info caption, file the Bottom caption and the path under the
// temporary home, size the stored full size.
struct Photo {
    QString caption;
    QString file; // name in the program folder
    QSize size;   // the stored full size; empty: not known
};

// Qt::red (255, 0, 0) passes; the gray thumbnails and kCellColour fail on the green and blue
// limits.
bool reddish(QRgb c)
{
    return qRed(c) >= 180 && qGreen(c) <= 110 && qBlue(c) <= 110;
}

// The format window shown over an order list; the editor and the preview are
// the program's windows, reached through their globals, answered by callbacks.
struct Order {
    // Builds the order list, hands it to the format window, points the editor and preview globals
    // at this object's windows and answers every modal form through a handler. It then waits up to
    // five seconds for the first activation.
    explicit Order(const QList<Photo>& photos, bool forced = true, int serviceKind = 0)
    {
        auto* list = new zk::ThumbList;
        list->setFont(QFont("Arial", 8)); // the main window's font, which the order list carries
        list->setMultiSelect(true);
        // Cells are 150 wide; the icon positions (cell.left() + 150) and the thumbnail offset of
        // 60 in the tests follow from this.
        list->setThumbSize(QSize(150, 140));
        list->setThumbBackground(kCellColour);
        for (const Photo& p : photos) {
            // Every thumbnail is 30 x 20, so inside a 150-wide cell it starts at (150 - 30) / 2 =
            // 60, where the horizontal guide lines are looked for.
            QImage thumb(30, 20, QImage::Format_RGB888);
            thumb.fill(Qt::gray);
            const int i = list->appendItem(thumb, home.file(p.file));
            list->setCaption(i, zk::Caption::Info, p.caption);
            list->setCaption(i, zk::Caption::Top, kCopiesPrefix + "1");
            list->setCaption(i, zk::Caption::Bottom, p.file);
            // A known size is stored and flagged; otherwise the placeholder's 150 x 140 is stored
            // unflagged. The unflagged size is what the editor gets when the header cannot be
            // read: crop 140 / 150.
            if (!p.size.isEmpty()) {
                list->setFullSize(i, p.size.width(), p.size.height());
                list->setSizeKnown(i, true);
            } else {
                list->setFullSize(i, 150, 140); // the placeholder's size
            }
            // Each item carries its own TOpis, whose flags the icon and preview tests set.
            list->setPayload(i, std::make_unique<TOpis>());
        }
        // The list is released and deleted in the destructor, not left to the window.
        w.adoptOrderList(list);
        FEdit = &edit;
        FPrev = &prev;
        // Records each modal form's name and runs the matching callback inside the handler, before
        // answering mrOk. The callbacks can therefore read the editor or preview state while the
        // form is up.
        zk::Form::setModalHandler([this](zk::Form& f) -> std::optional<int> {
            dialogs << f.objectName();
            if (f.objectName() == "FEdit" && onEditor)
                onEditor();
            if (f.objectName() == "FPrev" && onPreview)
                onPreview();
            return zk::mrOk;
        });
        w.resize(1200, 800);
        w.ServiceKind = serviceKind;
        w.PaperCode = serviceKind == 4 ? 40 : 1;
        w.WymusBox->setChecked(forced);
        w.Show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.activateCount() > 0; }, 5000));
        // Drops anything recorded while showing, so tests compare only the dialogs they cause.
        dialogs.clear();
    }
    // Clears the handler and the globals before the members are destroyed, so nothing reaches edit
    // or prev after they are gone.
    ~Order()
    {
        zk::Form::setModalHandler({});
        FEdit = nullptr;
        FPrev = nullptr;
        delete w.releaseOrderList();
    }

    zk::ThumbList* list() const { return w.Multi; }
    // The list as drawn now, overlay included.
    QImage drawn() const
    {
        // Also changes the list's selection; tests that need a selection set it after drawing.
        list()->deselectAll(); // no red selection frame
        return list()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // Reddish pixels of the rectangle.
    static int red(const QImage& img, const QRect& r)
    {
        // Bounds are inclusive. Points outside the grabbed image are skipped, so a rectangle past
        // the edge counts zero there instead of failing.
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += img.rect().contains(x, y) && reddish(img.pixel(x, y));
        return n;
    }
    QRect infoStrip(int i) const
    {
        const QRect cell = list()->itemRect(i);
        // Rows Top + 110 to Top + 124, just under the picture band, where the Info caption is
        // drawn.
        return QRect(cell.left(), cell.top() + 110, cell.width(), 15);
    }

    zk::test::TempHome home;
    TFEdit edit;
    TFPrev prev;
    TFWybrane w;
    QStringList dialogs;
    std::function<void()> onEditor;
    std::function<void()> onPreview;
};

} // namespace

TEST(FWybraneShape, TheOverlayMarksPhotosThatDoNotHaveTheShapeOfAForcedFormat)
{
    enum Lines { None, Horizontal, Vertical };
    struct Case {
        const char* name;
        QString caption;
        QString file;
        QSize size;
        bool red;
        Lines lines;
    };
    // Ratios of height to width against 10x15's 0.68: 2040 / 3000 = 0.68 fits, 2100 / 3000 = 0.70
    // is too tall (guide lines), 2000 / 3000 is about 0.667 (red caption only). Captions without a
    // row and pdf items are never marked.
    const Case cases[] = {
        {"10x15 fits", "10x15" + kGloss, "a.jpg", {3000, 2040}, false, None},
        {"10x15 too tall", "10x15" + kGloss, "b.jpg", {3000, 2100}, true, Horizontal},
        {"10x15 too wide", "10x15" + kGloss, "c.jpg", {3000, 2000}, true, None},
        {"10x15 portrait", "10x15 matowy", "d.jpg", {2000, 3000}, true, Vertical},
        {"24x30 fits by its reciprocal", "24x30" + kGloss, "e.jpg", {2400, 3050}, false, None},
        {"no row, landscape", "10x...30" + kGloss, "f.jpg", {3000, 1000}, false, None},
        {"no row, portrait", "11x11" + kGloss, "g.jpg", {1000, 3000}, false, None},
        {"a pdf item", "10x15" + kGloss, "h.pdf", {3000, 2000}, false, None},
    };
    QList<Photo> photos;
    for (const Case& c : cases)
        photos.append({c.caption, c.file, c.size});

    // Marking happens only with the forced box checked; unchecked, every item must come out plain.
    for (const bool forced : {true, false}) {
        Order o(photos, forced);
        const QImage img = o.drawn();
        for (int i = 0; i < int(std::size(cases)); ++i) {
            const Case& c = cases[i];
            SCOPED_TRACE(std::string(c.name) + (forced ? " forced" : " dynamic"));
            const QRect cell = o.list()->itemRect(i);
            ASSERT_TRUE(img.rect().contains(cell));
            const bool red = forced && c.red;
            const Lines lines = forced ? c.lines : None;
            // The caption's style is checked as well as the pixels, so a caption coloured but not
            // drawn red would still fail.
            EXPECT_EQ(o.list()->captionStyle(i, zk::Caption::Info).color, red ? QColor(Qt::red) : QColor(Qt::black));
            if (red)
                EXPECT_GT(Order::red(img, o.infoStrip(i)), 3);
            else
                EXPECT_EQ(Order::red(img, o.infoStrip(i)), 0);

            // The picture band, Top + 15 to Top + 110, and its guide lines.
            const QRect band(cell.left(), cell.top() + 15, cell.width(), 96);
            const int x = cell.left();
            const int y = cell.top();
            switch (lines) {
            case None:
                EXPECT_EQ(Order::red(img, band), 0);
                break;
            case Horizontal: // a = 29, v = 1, across the 30 pixels of the thumbnail
                EXPECT_GE(Order::red(img, QRect(x + 60, y + 16, 30, 1)), 8);
                EXPECT_GE(Order::red(img, QRect(x + 60, y + 109, 30, 1)), 8);
                // The line rows are measured 31 wide, so red anywhere else in the band, beyond one
                // pixel past the thumbnail, fails the equality.
                EXPECT_EQ(Order::red(img, band) - Order::red(img, QRect(x + 60, y + 16, 31, 1)) -
                              Order::red(img, QRect(x + 60, y + 109, 31, 1)),
                          0);
                break;
            case Vertical: // x = Left + 42 and Left + 107
                // Each vertical line must cover at least 20 of the band's 96 rows.
                EXPECT_GE(Order::red(img, QRect(x + 42, y + 15, 1, 96)), 20);
                EXPECT_GE(Order::red(img, QRect(x + 107, y + 15, 1, 96)), 20);
                EXPECT_EQ(Order::red(img, band) - Order::red(img, QRect(x + 42, y + 15, 1, 96)) -
                              Order::red(img, QRect(x + 107, y + 15, 1, 96)),
                          0);
                break;
            }
        }
    }
}

TEST(FWybraneShape, TheHeaderIsReadOncePerPhoto)
{
    // Both sizes are unknown, so drawing must read the headers; gone.jpg is never written.
    Order o({{"10x15" + kGloss, "wide.png", {}}, {"10x15" + kGloss, "gone.jpg", {}}});
    // A photo really 150 wide: the placeholder's width must not make it read again.
    QImage photo(150, 102, QImage::Format_RGB888);
    photo.fill(Qt::darkGreen);
    // 150 wide equals the placeholder's width, so only the known flag, not a width mismatch, can
    // stop a second read.
    ASSERT_TRUE(photo.save(o.home.file("wide.png")));

    o.drawn();
    EXPECT_TRUE(o.list()->sizeKnown(0));
    EXPECT_EQ(o.list()->fullWidth(0), 150);
    EXPECT_EQ(o.list()->fullHeight(0), 102);
    // A photo whose header cannot be read is drawn without the overlay.
    EXPECT_FALSE(o.list()->sizeKnown(1));

    // Rewriting the file at 300 x 100 and drawing again must leave 150 x 102. A second header read
    // would show up here.
    QImage other(300, 100, QImage::Format_RGB888);
    other.fill(Qt::darkGreen);
    ASSERT_TRUE(other.save(o.home.file("wide.png")));
    const QImage img = o.drawn();
    EXPECT_EQ(o.list()->fullWidth(0), 150);
    EXPECT_EQ(o.list()->fullHeight(0), 102);
    EXPECT_EQ(Order::red(img, o.infoStrip(0)), 0); // 102 / 150 = 0.68: fits 10x15
}

TEST(FWybraneShape, IconsAndAlbumNumbersOverTheThumbnails)
{
    // Service kind 4 with forced off: album numbering and no shape marks.
    Order album({{"Album1", "a.jpg", {3000, 2000}}, {"Album1", "b.jpg", {3000, 2000}}}, false, 4);
    album.list()->payload<TOpis>(0)->WantProfile = true;
    album.list()->payload<TOpis>(0)->WantAutoLevels = true;
    album.list()->payload<TOpis>(1)->AutoLevelsBaked = true;
    const QImage img = album.drawn();
    const QImage& profile = album.w.ProfileIcon;
    const QImage& levels = album.w.AutoLevelsIcon;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const QRect cell = album.list()->itemRect(i);
        const QPoint profileAt(cell.left() + 150 - profile.width() - 2, cell.top() + 2);
        const QPoint levelsAt(cell.left() + 150 - levels.width() - 2, cell.top() + profile.height() + 4);
        // Opaque pixels of each icon: the palette's face and a histogram bar.
        const QPoint face(8, 8);
        const QPoint bar(7, 8);
        // Only item 0 wants the profile, so the icon must appear on item 0 and not on item 1.
        EXPECT_EQ(img.pixelColor(profileAt + face) == profile.pixelColor(face), i == 0);
        // The levels icon shows both when levels are wanted (item 0) and when already baked (item
        // 1).
        EXPECT_EQ(img.pixelColor(levelsAt + bar), levels.pixelColor(bar));
        // The album position on white at the cell's top left.
        const QRect number(cell.left() + 2, cell.top(), 10, 15);
        int white = 0;
        int dark = 0;
        for (int y = number.top(); y <= number.bottom(); ++y)
            for (int x = number.left(); x <= number.right(); ++x) {
                const QColor c = img.pixelColor(x, y);
                white += c == Qt::white;
                dark += c.lightness() < 60;
            }
        // More than 20 white and more than 3 dark pixels in the 10 x 15 box: a white background
        // with a digit on it.
        EXPECT_GT(white, 20);
        EXPECT_GT(dark, 3);
    }

    // Print mode: no numbers.
    Order print({{"10x15" + kGloss, "a.jpg", {3000, 2040}}});
    const QImage plain = print.drawn();
    const QRect cell = print.list()->itemRect(0);
    EXPECT_NE(plain.pixelColor(cell.left() + 2, cell.top()), QColor(Qt::white));
}

TEST(FWybraneShape, TheEditorGetsItsCropShapeFirst)
{
    QImage photo(200, 100, QImage::Format_RGB888);
    photo.fill(Qt::blue);
    struct Case {
        const char* name;
        QString caption;
        QString file;
        QSize size;
        bool forced;
        float crop;
    };
    // With forced on and a row, the crop comes from the format: 10x15 gives 0.68, although the
    // photo is 2000 / 3000. Otherwise it is the size's height / width: 2000 / 3000, 3000 / 2000 =
    // 1.5, the header's 100 / 200 = 0.5, or the placeholder's 140 / 150.
    const Case cases[] = {
        {"24x30 forced", "24x30" + kGloss, "a.jpg", {2400, 3050}, true, 1.2708334f},
        {"10x15 forced", "10x15 matowy", "a.jpg", {3000, 2000}, true, 0.68f},
        {"30,5x20,3 is no editor row", "30,5x20,3" + kGloss, "a.jpg", {3000, 2000}, true, 2000.0f / 3000.0f},
        {"no row", "10x...30" + kGloss, "a.jpg", {3000, 2000}, true, 2000.0f / 3000.0f},
        {"dynamic", "10x15" + kGloss, "a.jpg", {2000, 3000}, false, 1.5f},
        {"size read from the header", "10x...30" + kGloss, "real.png", {}, false, 0.5f},
        {"size unknown and unreadable", "10x...30" + kGloss, "gone.jpg", {}, false, 140.0f / 150.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Item 0 is a different format and stays unselected; items 1 and 2 both carry the case.
        Order o(
            {{"13x18" + kGloss, "first.jpg", {3000, 2000}}, {c.caption, c.file, c.size}, {c.caption, c.file, c.size}},
            c.forced);
        // Saved after Order exists, since the temporary home is made by Order.
        ASSERT_TRUE(photo.save(o.home.file("real.png")));
        // -1 stays if the editor never opened.
        float crop = -1;
        std::vector<int> selected;
        o.onEditor = [&] {
            crop = o.w.CropAspect;
            selected = o.list()->selectedIndexes();
        };
        // Selecting 2 before 1 shows the editor takes the lowest index, not the first selected.
        o.list()->setSelected(2, true);
        o.list()->setSelected(1, true);
        QTest::mouseClick(o.w.EdycjaBtn, Qt::LeftButton, {},
                          QPoint(o.w.EdycjaBtn->width() / 2, o.w.EdycjaBtn->height() / 2));
        EXPECT_EQ(o.dialogs, QStringList{"FEdit"});
        EXPECT_EQ(crop, c.crop);
        EXPECT_EQ(selected, std::vector<int>{1}); // the lowest selected photo alone
        // Opening the editor clears the selection.
        EXPECT_EQ(o.list()->selectedCount(), 0);
    }

    // No photo selected: the notice, no editor.
    Order o({{"10x15" + kGloss, "a.jpg", {3000, 2000}}});
    // Called directly with nothing selected.
    o.w.EdycjaBtnClick();
    EXPECT_EQ(o.dialogs, QStringList{"FZaznacz"});
}

TEST(FWybraneShape, EnterAndDoubleClickOpenTheEditorOrThePreview)
{
    QImage photo(64, 48, QImage::Format_RGB888);
    photo.fill(QColor(90, 100, 110));
    // Double click opens the preview for service kind 0 and the editor for kind 1; Enter opens the
    // editor for both.
    for (const int serviceKind : {0, 1}) {
        SCOPED_TRACE(serviceKind);
        Order o({{"10x15" + kGloss, "a.jpg", {3000, 2000}}}, true, serviceKind);
        // Written as a real JPEG because the preview decodes the file.
        ASSERT_TRUE(zk::saveJpeg(photo, 90, o.home.file("a.jpg")));
        // The first press selects, the second is the double click.
        QTest::mouseClick(o.list()->viewport(), Qt::LeftButton, {}, o.list()->itemRect(0).center());
        QTest::mouseDClick(o.list()->viewport(), Qt::LeftButton, {}, o.list()->itemRect(0).center());
        EXPECT_EQ(o.dialogs, QStringList{serviceKind ? "FEdit" : "FPrev"});

        o.dialogs.clear();
        // The double click's dialog leaves nothing selected, so item 0 is selected again before
        // Enter.
        o.list()->select(0);
        QKeyEvent enter(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(o.list(), &enter);
        EXPECT_EQ(o.dialogs, QStringList{"FEdit"});
    }
}

TEST(FWybraneShape, ThePreviewShowsThePhotoWithAutomaticLevelsBesideItself)
{
    // A dull photo: levels from 70 to 170, which the correction stretches.
    QImage photo(640, 480, QImage::Format_RGB888);
    {
        QPainter p(&photo);
        QLinearGradient g(0, 0, 640, 0);
        g.setColorAt(0, QColor(70, 80, 90));
        g.setColorAt(1, QColor(170, 160, 150));
        p.fillRect(photo.rect(), g);
    }
    for (const bool baked : {false, true}) {
        SCOPED_TRACE(baked);
        // Only b.jpg is written and previewed; item 0 exists so the previewed item is not the
        // first.
        Order o({{"10x15" + kGloss, "a.jpg", {640, 480}}, {"10x15" + kGloss, "b.jpg", {640, 480}}});
        ASSERT_TRUE(zk::saveJpeg(photo, 95, o.home.file("b.jpg")));
        o.list()->payload<TOpis>(1)->AutoLevelsBaked = baked;

        QImage left;
        QImage right;
        bool bothShown = false;
        o.onPreview = [&] {
            left = o.prev.Image->image();
            right = o.prev.Image2->image();
            bothShown = o.prev.Image2->isVisibleTo(&o.prev) && o.prev.Label1->isVisibleTo(&o.prev) &&
                        o.prev.Label2->isVisibleTo(&o.prev);
        };
        o.list()->select(1);
        o.w.PrevBtnClick();
        ASSERT_EQ(o.dialogs, QStringList{"FPrev"});

        // Decoded to the preview's own view area, so the shown images can be compared pixel for
        // pixel.
        const auto decoded = zk::loadImage(o.home.file("b.jpg"), o.prev.viewArea());
        ASSERT_TRUE(decoded);
        QImage corrected = decoded->image;
        ASSERT_TRUE(AutoLevels(corrected));
        // Proves the gradient is dull enough for AutoLevels to change it, so the baked and unbaked
        // cases differ.
        ASSERT_NE(corrected, decoded->image);
        // Left is corrected only when levels are not already baked; right is always the decoded
        // photo.
        EXPECT_EQ(left, baked ? decoded->image : corrected);
        EXPECT_EQ(right, decoded->image);
        EXPECT_TRUE(bothShown);
        // After the preview closes, the second view is hidden again.
        EXPECT_FALSE(o.prev.Image2->isVisibleTo(&o.prev));
        EXPECT_EQ(o.list()->selectedCount(), 0);
    }

    // With a service kind: one view and the second button group while open.
    Order o({{"10x15" + kGloss, "b.jpg", {640, 480}}}, true, 2);
    ASSERT_TRUE(zk::saveJpeg(photo, 95, o.home.file("b.jpg")));
    bool oneView = false;
    o.onPreview = [&] {
        oneView = !o.prev.Panel1->isVisibleTo(&o.prev) && o.prev.Panel2->isVisibleTo(&o.prev) &&
                  !o.prev.Label1->isVisibleTo(&o.prev);
    };
    o.list()->select(0);
    o.w.PrevBtnClick();
    EXPECT_TRUE(oneView);
    EXPECT_TRUE(o.prev.Panel1->isVisibleTo(&o.prev));
    EXPECT_FALSE(o.prev.Panel2->isVisibleTo(&o.prev));

    // No photo selected: the notice, no preview.
    o.dialogs.clear();
    // The preview above cleared the selection, so this click finds nothing selected.
    o.w.PrevBtnClick();
    EXPECT_EQ(o.dialogs, QStringList{"FZaznacz"});
}
