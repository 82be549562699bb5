/*
 * Tests the format window TFWybrane, which lists paper surfaces and formats read from formaty.xml
 * and writes the chosen format and surface into the Info captions of the order list's photos. The
 * Window helper writes a catalogue and a red picture into a temporary home, builds a ThumbList of
 * gray thumbnails, each with an Info caption, one copy and a TOpis payload, and hands it to the
 * window. Every modal form is answered OK and its object name kept in notices. show() sets the
 * paper, the service kind and the forced-format box, then waits for activation. The tests then
 * click the surface list Papier and the format list Formaty and read the captions back.
 */
#include "order/Wybrane.h"
#include "order/rules/Captions.h"
#include "order/rules/Opis.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ThumbList.h"
#include "widgets/Dialogs.h"
#include "widgets/Questions.h"
#include "widgets/Wcbutton.h"

#include "TestSupport.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Paper 1: forced format gloss 10x15, 13x18, 20x30; matt 10x15, 13x18.
// Dynamic format gloss 10x...30; matt 15x21. Paper 0: 9x13 gloss. Paper 40: two albums
// (dynamic format, as album orders are).
const QByteArray kCatalogue =
    "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n<formaty><lista>"
    "<f Papier=\"1\" Dynamik=\"0\" Nazwa=\"10x15\" Mini=\"red.png\"/>"
    "<f Papier=\"1\" Dynamik=\"0\" Nazwa=\"13x18\" Mini=\"../Mini/red.png\"/>"
    "<f Papier=\"1\" Dynamik=\"0\" Nazwa=\"20x30\" Mini=\"brak.png\"/>"
    "<f Papier=\"1\" Dynamik=\"1\" Nazwa=\"10x...30\"/>"
    "<f Papier=\"1\" Dynamik=\"1\" Nazwa=\"15x21\"/>"
    "<f Papier=\"0\" Nazwa=\"9x13\"/>"
    "<f Papier=\"40\" Dynamik=\"1\" Nazwa=\"Album1\"/><f Papier=\"40\" Dynamik=\"1\" Nazwa=\"Album2\"/>"
    "</lista><dostepnosc>"
    "<a Nazwa=\"10x15\" grad=\"0\" Papier=\"1\"/><a Nazwa=\"13x18\" grad=\"0\" Papier=\"1\"/>"
    "<a Nazwa=\"20x30\" grad=\"0\" Papier=\"1\"/><a Nazwa=\"13x18\" grad=\"1\" Papier=\"1\"/>"
    "<a Nazwa=\"10x15\" grad=\"1\" Papier=\"1\"/><a Nazwa=\"10x...30\" grad=\"0\" Papier=\"1\"/>"
    "<a Nazwa=\"15x21\" grad=\"1\" Papier=\"1\"/>"
    "<a Nazwa=\"9x13\" Papier=\"0\"/><a Nazwa=\"Album1\" Papier=\"40\"/><a Nazwa=\"Album2\" Papier=\"40\"/>"
    "</dostepnosc></formaty>\r\n";

// Appended to a format to give a gloss photo's Info caption, e.g. "10x15" + kGloss; it starts with
// a space.
const QString kGloss = QString::fromUtf8(" błyszczący");

// Collects the caption of the given kind from every item in list order; an empty list gives an
// empty result.
QStringList captions(zk::ThumbList* list, zk::Caption which)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->caption(i, which);
    return out;
}

// Clicks the centre of the item in the list's viewport, where the list takes mouse input, so the
// window's selection handlers run as they would for a customer.
void click(zk::ThumbList* list, int index)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->itemRect(index).center());
}

// The format window over an order list of photos with the given captions, with
// a catalogue (none when null) and a red picture in the folder "Mini". Notices
// are answered and recorded.
struct Window {
    // A null catalogue writes no file. An empty but non-null QByteArray writes an empty file,
    // which the fallback test treats as a separate case.
    explicit Window(const QStringList& photoCaptions, const QByteArray& catalogue = kCatalogue)
    {
        if (!catalogue.isNull())
            zk::test::writeAll(home.file("formaty.xml"), catalogue);
        QImage red(24, 16, QImage::Format_RGB888);
        red.fill(Qt::red);
        QDir().mkpath(home.file("Mini"));
        // Saved as Mini/red.png, so a catalogue entry whose Mini attribute is a plain "red.png"
        // finds it.
        red.save(home.file("Mini/red.png"));

        auto* list = new zk::ThumbList;
        list->setMultiSelect(true);
        for (const QString& caption : photoCaptions) {
            QImage thumb(30, 20, QImage::Format_RGB888);
            thumb.fill(Qt::gray);
            // The photos are named p0.jpg, p1.jpg and so on from the count before each append;
            // this helper writes none of those files.
            const int i = list->appendItem(thumb, home.file(QString("p%1.jpg").arg(list->count())));
            list->setCaption(i, zk::Caption::Info, caption);
            // Every photo starts with one copy.
            list->setCaption(i, zk::Caption::Top, kCopiesPrefix + "1");
            list->setPayload(i, std::make_unique<TOpis>());
        }
        w.adoptOrderList(list);
        // Notices are answered at once, so the tests never block on a dialog, and the order of
        // notices follows the order the window raised them.
        zk::Form::setModalHandler([this](zk::Form& f) -> std::optional<int> {
            notices << f.objectName();
            return zk::mrOk;
        });
    }
    ~Window()
    {
        // Cleared before the window goes, because the handler captures this and would otherwise
        // outlive the Window.
        zk::Form::setModalHandler({});
        // Takes the list back from the window and deletes it.
        delete w.releaseOrderList();
    }

    // The lists are filled on activation, so the test waits for activateCount to rise and fails
    // the expectation after five seconds.
    void show(int paperCode, bool forced, int serviceKind = 0)
    {
        w.PaperCode = paperCode;
        w.ServiceKind = serviceKind;
        w.WymusBox->setChecked(forced);
        const int before = w.activateCount();
        w.Show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.activateCount() > before; }, 5000));
    }
    // Info holds a photo's format and surface; Bottom holds the name under a format or surface
    // item.
    QStringList photos() const { return captions(w.Multi, zk::Caption::Info); }
    QStringList formats() const { return captions(w.Formaty, zk::Caption::Bottom); }
    QStringList surfaces() const { return captions(w.Papier, zk::Caption::Bottom); }
    void selectPhotos(std::initializer_list<int> indexes)
    {
        for (int i : indexes)
            w.Multi->setSelected(i, true);
    }

    zk::test::TempHome home;
    TFWybrane w;
    QStringList notices;
};

} // namespace

// Calling PapierZmianaClick directly refills Papier for the new PaperCode. For each paper the test
// checks the offered surfaces, whether Border4 shows, that the first surface is highlighted when
// there is any (else -1), and that Formaty is left empty.
TEST(FWybrane, OffersTheSurfacesOfEachPaper)
{
    Window win({"10x15" + kGloss});
    struct Case {
        int paper;
        QStringList surfaces;
        bool panelShown;
    };
    const QStringList all{QString::fromUtf8("błysk"), "matowy", "metalik", "jedwab"};
    const Case cases[] = {
        {0, {QString::fromUtf8("błysk"), "matowy"}, true},
        {1, all, true},
        {2, {}, true},
        {3, {}, false},
        {4, all, true},
        {5, {QString::fromUtf8("błysk")}, false},
        {10, {}, false},
        {40, {}, false},
    };
    // Shown once, so that Border4's visibility can be checked; activation is not awaited here.
    win.w.Show();
    for (const Case& c : cases) {
        win.w.PaperCode = c.paper;
        win.w.PapierZmianaClick();
        EXPECT_EQ(win.surfaces(), c.surfaces) << c.paper;
        // isVisibleTo the window makes the check independent of whether the window itself is on
        // screen.
        EXPECT_EQ(win.w.Border4->isVisibleTo(&win.w), c.panelShown) << c.paper;
        EXPECT_EQ(win.w.Papier->selectedIndex(), c.surfaces.isEmpty() ? -1 : 0) << c.paper;
        EXPECT_EQ(win.w.Formaty->count(), 0) << c.paper;
    }
}

// Paper 1 with a forced format offers four surfaces and the three non-dynamic gloss formats, each
// list with its first item highlighted. No photo changes and the selection is left empty.
TEST(FWybrane, ActivationListsTheFormatsOfPaperSurfaceAndModeWithTheirPictures)
{
    Window win({"10x15" + kGloss, "20x30" + kGloss});
    win.selectPhotos({0, 1});
    win.show(1, true);

    EXPECT_EQ(win.w.windowTitle(), QString::fromUtf8("Wybór formatu i papieru"));
    EXPECT_EQ(win.surfaces().size(), 4);
    EXPECT_EQ(win.w.Papier->selectedIndex(), 0);
    EXPECT_EQ(win.formats(), QStringList({"10x15", "13x18", "20x30"}));
    EXPECT_EQ(win.w.Formaty->selectedIndex(), 0);
    // Highlighting the first format and the surface gave no photo anything new.
    EXPECT_EQ(win.photos(), QStringList({"10x15" + kGloss, "20x30" + kGloss}));
    EXPECT_EQ(win.w.Multi->selectedCount(), 0);
    EXPECT_TRUE(win.notices.isEmpty());

    // "Mini": a plain name from the folder; a path or a missing file: the built-in picture.
    const QImage own = win.w.Formaty->picture(0);
    const QImage path = win.w.Formaty->picture(1);
    const QImage missing = win.w.Formaty->picture(2);
    EXPECT_EQ(own.pixelColor(own.width() / 2, own.height() / 2), QColor(Qt::red));
    EXPECT_FALSE(path.isNull());
    // Both fall back to the same built-in picture, which is not the red one.
    EXPECT_EQ(path, missing);
    EXPECT_NE(path.pixelColor(path.width() / 2, path.height() / 2), QColor(Qt::red));

    // The catalogue is read, never written.
    EXPECT_EQ(zk::test::readAll(win.home.file("formaty.xml")), kCatalogue);
}

// Matt offers only 10x15 and 13x18 for paper 1. Clicking it with photos 0, 1 and 3 selected keeps
// 13x18 on photo 0 and gives photo 1's 20x30 the first offered format, 10x15. Unselected photo 2
// keeps its caption, and so does the album photo 3.
TEST(FWybrane, ASurfaceKeepsOfferedFormatsAndGivesOthersTheFirstOffered)
{
    Window win({"13x18" + kGloss, "20x30" + kGloss, "20x30" + kGloss, "Album1"});
    win.show(1, true);
    win.selectPhotos({0, 1, 3});
    click(win.w.Papier, 1); // matt

    EXPECT_EQ(win.formats(), QStringList({"10x15", "13x18"}));
    EXPECT_EQ(win.photos(), QStringList({"13x18 matowy", "10x15 matowy", "20x30" + kGloss, "Album1"}));
    EXPECT_TRUE(win.notices.isEmpty());

    // A surface clicked with no photo selected: the notice, and nothing changes.
    win.w.Multi->deselectAll();
    click(win.w.Papier, 0);
    EXPECT_EQ(win.notices, QStringList{"FZaznacz"});
    // The click still highlights gloss, so Formaty lists the three gloss formats again.
    EXPECT_EQ(win.formats(), QStringList({"10x15", "13x18", "20x30"}));
    EXPECT_EQ(win.photos(), QStringList({"13x18 matowy", "10x15 matowy", "20x30" + kGloss, "Album1"}));
}

// Without a forced format, gloss on paper 1 offers only the dynamic 10x...30. On matt, 10x...30 is
// not offered, so the photo takes matt's first offered format, 15x21. Back on gloss, 15x21 is not
// offered, so the photo returns to 10x...30.
TEST(FWybrane, TheDynamicPlaceholderGivesWayUnlessOffered)
{
    Window win({"10x...30" + kGloss});
    win.show(1, false);
    EXPECT_EQ(win.formats(), QStringList{"10x...30"});

    win.selectPhotos({0});
    click(win.w.Papier, 0); // the surface it has: only the click, which relabels the same
    EXPECT_EQ(win.photos(), QStringList{"10x...30" + kGloss});
    click(win.w.Papier, 1);
    EXPECT_EQ(win.photos(), QStringList{"15x21 matowy"});
    click(win.w.Papier, 0);
    EXPECT_EQ(win.photos(), QStringList{"10x...30" + kGloss});
}

// A format click gives the format, with the highlighted surface, to every selected photo and then
// clears the selection. With no photo selected it raises FZaznacz and changes nothing.
TEST(FWybrane, AFormatGoesToTheSelectedPhotosWithTheHighlightedSurface)
{
    Window win({"10x15" + kGloss, "10x15" + kGloss, "10x15" + kGloss});
    win.show(1, true);

    // No photo selected: the notice and no change.
    click(win.w.Formaty, 2);
    EXPECT_EQ(win.notices, QStringList{"FZaznacz"});
    EXPECT_EQ(win.photos(), QStringList(3, "10x15" + kGloss));

    win.selectPhotos({0, 2});
    click(win.w.Formaty, 1);
    EXPECT_EQ(win.photos(), QStringList({"13x18" + kGloss, "10x15" + kGloss, "13x18" + kGloss}));
    EXPECT_EQ(win.w.Multi->selectedCount(), 0);

    // On matt, a selected gloss photo takes the highlighted surface with the format.
    win.selectPhotos({1});
    click(win.w.Papier, 1);
    EXPECT_EQ(win.photos()[1], "10x15 matowy");
    // Photo 1 is still selected after the surface click, so the format goes to photos 0 and 1,
    // both on matt; photo 2 keeps gloss.
    win.selectPhotos({0});
    click(win.w.Formaty, 1);
    EXPECT_EQ(win.photos(), QStringList({"13x18 matowy", "13x18 matowy", "13x18" + kGloss}));
    // Only the first FZaznacz was raised.
    EXPECT_EQ(win.notices.size(), 1);
}

// Paper 5 offers gloss only and hides Border4, and it lists the formats of catalogue paper 0.
TEST(FWybrane, PaperFiveOffersGlossOnly)
{
    Window win({"10x15" + kGloss});
    win.show(5, true);
    EXPECT_EQ(win.surfaces(), QStringList{QString::fromUtf8("błysk")});
    EXPECT_FALSE(win.w.Border4->isVisibleTo(&win.w));
    EXPECT_EQ(win.w.PaperCode, 5); // catalogue paper 0 has formats
    EXPECT_EQ(win.formats(), QStringList{"9x13"});
    win.selectPhotos({0});
    click(win.w.Formaty, 0);
    EXPECT_EQ(win.photos(), QStringList{"9x13" + kGloss});
}

// When the catalogue lists no formats for the paper, show() switches PaperCode to 1 and lists
// paper 1's formats. The surfaces still follow the paper asked for, so paper 3 shows none and
// paper 4 shows four. A missing, empty or unparsable catalogue gives nothing to fall back on, so
// PaperCode stays the same and Formaty stays empty.
TEST(FWybrane, APaperWithoutFormatsFallsBackToPaperOne)
{
    struct Case {
        const char* name;
        QByteArray catalogue;
        int paper;
        int paperAfter;
        int surfaces;
        QStringList formats;
    };
    const Case cases[] = {
        {"Theta without formats", kCatalogue, 4, 1, 4, {"10x15", "13x18", "20x30"}},
        {"Fuji without formats", kCatalogue, 3, 1, 0, {"10x15", "13x18", "20x30"}},
        {"AGFA with formats", kCatalogue, 0, 0, 2, {"9x13"}},
        {"no catalogue", QByteArray(), 4, 4, 4, {}},
        {"an empty catalogue", QByteArray(""), 4, 4, 4, {}},
        {"a broken catalogue", "<formaty><lista><f Papier=\"1\" Nazwa=\"10x15\"></lista>", 4, 4, 4, {}},
    };
    for (const Case& c : cases) {
        Window win({"15x21" + kGloss}, c.catalogue);
        win.show(c.paper, true);
        EXPECT_EQ(win.w.PaperCode, c.paperAfter) << c.name;
        EXPECT_EQ(win.surfaces().size(), c.surfaces) << c.name;
        EXPECT_EQ(win.formats(), c.formats) << c.name;
    }

    // With no catalogue, a surface given to a selected photo comes with "???".
    Window win({"15x21" + kGloss}, QByteArray());
    win.show(4, true);
    win.selectPhotos({0});
    click(win.w.Papier, 1);
    EXPECT_EQ(win.photos(), QStringList{"??? matowy"});
    // Reading a missing catalogue creates no file.
    EXPECT_FALSE(QFileInfo::exists(win.home.file("formaty.xml")));
}

// Service kind 4 on paper 40 shows the album title and the photo count in IleLab instead of Kopie,
// with no surfaces and both album formats. A format click with nothing selected raises no notice,
// sets ApplyToAll and relabels every photo; StartPrintOrder clears the flag.
TEST(FWybrane, AnAlbumFormatGoesToEveryPhotoUntilAPrintOrderStarts)
{
    Window win({"Album1", "Album1", "Album1"});
    win.show(40, false, 4);
    EXPECT_EQ(win.w.windowTitle(), QString::fromUtf8("Wybór wzoru fotoalbumu"));
    EXPECT_TRUE(win.w.IleLab->isVisibleTo(&win.w));
    EXPECT_FALSE(win.w.Kopie->isVisibleTo(&win.w));
    EXPECT_EQ(win.w.IleLab->text(), "3");
    EXPECT_TRUE(win.surfaces().isEmpty());
    EXPECT_EQ(win.formats(), QStringList({"Album1", "Album2"}));

    click(win.w.Formaty, 1);
    EXPECT_TRUE(win.notices.isEmpty());
    EXPECT_TRUE(win.w.ApplyToAll);
    EXPECT_EQ(win.photos(), QStringList(3, "Album2"));

    win.w.StartPrintOrder();
    EXPECT_FALSE(win.w.ApplyToAll);

    // A print order shown after it changes only the selected photos.
    win.w.ApplyToAll = true;
    win.w.hide();
    win.show(1, true, 0);
    EXPECT_FALSE(win.w.ApplyToAll);
    EXPECT_FALSE(win.w.IleLab->isVisibleTo(&win.w));
    EXPECT_TRUE(win.w.Kopie->isVisibleTo(&win.w));
    win.selectPhotos({1});
    click(win.w.Formaty, 0);
    // Only the selected photo 1 takes 10x15 gloss.
    EXPECT_EQ(win.photos(), QStringList({"Album2", "10x15" + kGloss, "Album2"}));
}

// A new window has default fields and no list. adoptOrderList puts the list into Border3 as Multi,
// and releaseOrderList returns it without a parent and clears Multi.
TEST(FWybrane, TheOrderListMovesInAndOut)
{
    zk::test::TempHome home;
    TFWybrane w;
    EXPECT_EQ(w.objectName(), "FWybrane");
    EXPECT_EQ(w.PaperCode, 0);
    EXPECT_FALSE(w.DefaultProfile);
    EXPECT_FALSE(w.ApplyToAll);
    EXPECT_EQ(w.releaseOrderList(), nullptr);

    auto* list = new zk::ThumbList;
    w.adoptOrderList(list);
    EXPECT_EQ(w.Multi, list);
    EXPECT_EQ(list->parentWidget(), w.Border3);
    // Sized so the list has a viewport wide enough for several columns.
    w.resize(1200, 800);
    // The empty list asks whether to go back: "no".
    QStringList asked;
    zk::Form::setModalHandler([&](zk::Form& f) -> std::optional<int> {
        asked << f.objectName();
        return zk::mrCancel;
    });
    w.Show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.activateCount() > 0; }, 5000));
    zk::Form::setModalHandler({});
    EXPECT_EQ(asked, QStringList{"FPowrot"});
    // The columns are as many pitches (thumb width plus gap) as fit after the leading gap, but at
    // least one. E.g. a 1000-pixel viewport with gap 10 and 150-pixel thumbs gives (1000-10)/160 =
    // 6.
    EXPECT_EQ(list->gridColumns(), std::max(1, (list->viewport()->width() - list->horizontalGap()) /
                                                   (list->thumbSize().width() + list->horizontalGap())));

    // The caller now owns the returned list.
    std::unique_ptr<zk::ThumbList> back(w.releaseOrderList());
    EXPECT_EQ(back.get(), list);
    EXPECT_EQ(w.Multi, nullptr);
    EXPECT_EQ(back->parentWidget(), nullptr);
    // The window's handlers work on no list while it is out.
    w.PapierImageSelect(0);
    w.FormatyImageSelect(0);
}

// For each window size, with enough photos for a vertical scroll bar or not, the test checks that
// the columns leave the horizontal scroll bar no range. The last cell of the first row must fit in
// the viewport, one more column must not fit, and a drop at a cell's centre must insert at that
// cell.
TEST(FWybrane, ColumnsFillTheViewportWithoutAHorizontalScrollBar)
{
    const struct {
        QSize window;
        int photos; // enough for a vertical scroll bar, or not
    } cases[] = {{{1024, 768}, 30},
                 {{1032, 768}, 30}, // the viewport holds five pitches, not the gap before them
                 {{1024, 768}, 3},
                 {{1600, 1200}, 40},
                 {{800, 591}, 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.window.width() << "x" << c.window.height() << ", " << c.photos);
        QStringList photos;
        for (int i = 0; i < c.photos; ++i)
            photos << "10x15" + kGloss;
        Window win(photos);
        win.show(1, true);
        QTest::qWait(20); // maximised to the test screen, then given the customer's size
        // Leaves the maximised state first so that setGeometry gives the requested size.
        win.w.setWindowState(Qt::WindowNoState);
        win.w.setGeometry(QRect(QPoint(0, 0), c.window));
        QTest::qWait(20);
        zk::ThumbList* list = win.w.Multi;
        const QRect view = list->viewport()->rect();
        const int cols = list->columnCount();
        ASSERT_GE(cols, 1);
        EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
        // The last column of the first row lies wholly in view, and one more would not.
        const QRect last = list->itemRect(std::min(cols, c.photos) - 1);
        EXPECT_TRUE(view.contains(last)) << last.right() << " > " << view.right();
        // The leading gap plus cols+1 pitches is wider than the viewport, so no further column
        // would fit.
        EXPECT_GT(list->horizontalGap() + (cols + 1) * (last.width() + list->horizontalGap()), view.width());
        // A drop on a cell goes to that cell.
        for (int i = 0; i < std::min(c.photos, 2 * cols); ++i)
            EXPECT_EQ(list->insertionIndexAt(list->itemRect(i).center()), i);
    }
}

// LogoClick opens its page through the URL opener, which the test replaces to record the address
// and clears afterwards.
TEST(FWybrane, TheLogoOpensTheHelpPage)
{
    zk::test::TempHome home;
    // The second lab's edition.
    zk::test::editEdition([](Edition& e) { e.LabBrand = false; });
    TFWybrane w;
    QStringList opened;
    zk::setUrlOpener([&](const QString& url) {
        opened << url;
        return true;
    });
    w.LogoClick();
    zk::setUrlOpener({});
    EXPECT_EQ(opened, QStringList{"http://www.zenkavo-lab.pl/pomoc/"});
}

namespace {

// Records where the format window leads.
class RecordingRoad : public FormatOrderRoad {
public:
    // Keeps references to the test's list and pointer, so both must outlive the road.
    explicit RecordingRoad(QStringList& calls, const TFWybrane*& from) : calls_(calls), from_(from) {}
    void next(TFWybrane& window) override
    {
        calls_ << "next";
        // Records which window passed the order on.
        from_ = &window;
    }
    void showMainWindow() override { calls_ << "main window"; }
    void endProgram() override { calls_ << "end"; }

private:
    QStringList& calls_;
    const TFWybrane*& from_;
};

} // namespace

// setRoad gives the window a road that only records what it is asked to do. The closing and
// going-back questions are then answered by pressing their buttons in a queued order.
TEST(FWybrane, TheWaysOnBackAndOutGoThroughItsRoad)
{
    Window win({"10x15" + kGloss, "10x15" + kGloss});
    QStringList calls;
    const TFWybrane* from = nullptr;
    win.w.setRoad(std::make_unique<RecordingRoad>(calls, from));
    TFZamknac quit;
    // Points the global FZamknac at a local close question; it is reset to null at the end, before
    // quit is destroyed.
    FZamknac = &quit;
    QStringList answers; // the buttons pressed in the questions, in order
    zk::Form::setModalHandler([&](zk::Form& f) -> std::optional<int> {
        win.notices << f.objectName();
        // Each form here is a TBorderlessDialog and is answered by the next queued button, or by
        // DodajAllBtn when the queue is empty. As the closing steps show, DodajAllBtn answers no
        // and DodajBtn answers yes.
        return static_cast<TBorderlessDialog&>(f).answerByButton(answers.isEmpty() ? "DodajAllBtn"
                                                                                   : answers.takeFirst());
    });
    win.show(1, true);

    // "dalej": the window's own checks pass, the road takes the order on from this window.
    QTest::mouseClick(win.w.DalejBtn, Qt::LeftButton);
    EXPECT_EQ(calls, QStringList{"next"});
    EXPECT_EQ(from, &win.w);
    EXPECT_TRUE(win.notices.isEmpty());

    // Closing: "no" keeps the window; "yes" ends the program through the road.
    calls.clear();
    answers = {"DodajAllBtn", "DodajBtn"};
    // The first close is answered DodajAllBtn and the second DodajBtn.
    win.w.close();
    EXPECT_TRUE(win.w.isVisible());
    win.w.close();
    EXPECT_EQ(calls, QStringList{"end"});
    EXPECT_EQ(win.notices, QStringList({"FZamknac", "FZamknac"}));

    // "wróć", answered "yes": the main window again, and the window closes asking nothing more.
    win.show(1, true);
    calls.clear();
    win.notices.clear();
    answers = {"DodajBtn"};
    QTest::mouseClick(win.w.WrocBtn, Qt::LeftButton);
    EXPECT_EQ(calls, QStringList{"main window"});
    EXPECT_EQ(win.notices, QStringList{"FPowrot"});
    EXPECT_FALSE(win.w.isVisible());
    // Reset so that the global does not point at quit after it is destroyed.
    FZamknac = nullptr;
}
