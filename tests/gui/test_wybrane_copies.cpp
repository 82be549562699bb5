// The format window's copies, selection, removal, album order and order summary,
// driven through its controls and the order list's events.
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
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Paper 1, forced format: 10x15 and 13x18 on gloss and matt. Paper 40: albums.
const QByteArray kCatalogue =
    "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n<formaty><lista>"
    "<f Papier=\"1\" Dynamik=\"0\" Nazwa=\"10x15\"/><f Papier=\"1\" Dynamik=\"0\" Nazwa=\"13x18\"/>"
    "<f Papier=\"40\" Dynamik=\"1\" Nazwa=\"Album1\"/><f Papier=\"40\" Dynamik=\"1\" Nazwa=\"Album2\"/>"
    "</lista><dostepnosc>"
    "<a Nazwa=\"10x15\" grad=\"0\" Papier=\"1\"/><a Nazwa=\"13x18\" grad=\"0\" Papier=\"1\"/>"
    "<a Nazwa=\"10x15\" grad=\"1\" Papier=\"1\"/><a Nazwa=\"13x18\" grad=\"1\" Papier=\"1\"/>"
    "<a Nazwa=\"Album1\" Papier=\"40\"/><a Nazwa=\"Album2\" Papier=\"40\"/>"
    "</dostepnosc></formaty>\r\n";

// The Info caption of a 10x15 gloss photo, used for every print photo in these tests.
const QString kGloss = QString::fromUtf8("10x15 błyszczący");

// A photo of the order: its Info caption and its starting copies.
struct Photo {
    QString format;
    int copies = 1;
};

// The format window shown over an order list of photos p0.jpg, p1.jpg, ...
// Every dialog is answered "yes"/OK and recorded; the go-back question is
// answered by goBack.
struct Order {
    // Each photo gets its format in Info, kCopiesPrefix plus its copies in Top, its file name in
    // Bottom, and a TOpis payload. The 150x140 thumbnail size fixes the cell pitch that cellCentre
    // uses.
    explicit Order(const QList<Photo>& photos, int paperCode = 1, int serviceKind = 0)
    {
        zk::test::writeAll(home.file("formaty.xml"), kCatalogue);
        auto* list = new zk::ThumbList;
        list->setMultiSelect(true);
        list->setThumbSize(QSize(150, 140));
        for (const Photo& p : photos) {
            QImage thumb(30, 20, QImage::Format_RGB888);
            thumb.fill(Qt::gray);
            const int i = list->appendItem(thumb, home.file(QString("p%1.jpg").arg(list->count())));
            list->setCaption(i, zk::Caption::Info, p.format);
            list->setCaption(i, zk::Caption::Top, kCopiesPrefix + QString::number(p.copies));
            list->setCaption(i, zk::Caption::Bottom, QString("p%1.jpg").arg(i));
            list->setPayload(i, std::make_unique<TOpis>());
        }
        w.adoptOrderList(list);
        zk::Form::setModalHandler([this](zk::Form& f) -> std::optional<int> {
            dialogs << f.objectName();
            // Only the go-back question FPowrot is answered by button: DodajBtn when goBack is
            // set, DodajAllBtn otherwise. Every other form returns OK.
            if (f.objectName() == "FPowrot")
                return static_cast<TBorderlessDialog&>(f).answerByButton(goBack ? "DodajBtn" : "DodajAllBtn");
            return zk::mrOk;
        });
        // Messages go to this sink instead of a box. Each is kept in messages and marked "message"
        // in dialogs, so its order among the forms can be checked.
        zk::setMessageSink([this](const zk::Message& m) {
            messages << m.text;
            dialogs << "message";
            return int(zk::IdOk);
        });
        w.resize(1200, 800);
        w.PaperCode = paperCode;
        w.ServiceKind = serviceKind;
        // The forced-format box is ticked for every service kind except 4, the album order.
        w.WymusBox->setChecked(serviceKind != 4);
        w.Show();
        // Waits up to five seconds for the first activation, which fills the lists and the
        // summary.
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.activateCount() > 0; }, 5000));
    }
    ~Order()
    {
        // Both handlers capture this, so they are cleared before the Order goes.
        zk::Form::setModalHandler({});
        zk::setMessageSink({});
        delete w.releaseOrderList();
    }

    zk::ThumbList* list() const { return w.Multi; }
    // Reads each photo's copies from its Top caption by dropping kCopiesPrefix; QString::toInt
    // gives 0 for a non-number.
    QList<int> copies() const
    {
        QList<int> out;
        for (int i = 0; i < list()->count(); ++i)
            out << list()->caption(i, zk::Caption::Top).mid(kCopiesPrefix.size()).toInt();
        return out;
    }
    // Base file names in list order, used to follow photos through removals and moves.
    QStringList files() const
    {
        QStringList out;
        for (int i = 0; i < list()->count(); ++i)
            out << QFileInfo(list()->fileName(i)).fileName();
        return out;
    }
    // Replaces the selection by code, which reports nothing to the window, as the same-text test
    // shows.
    void select(std::initializer_list<int> indexes)
    {
        list()->deselectAll();
        for (int i : indexes)
            list()->setSelected(i, true);
    }
    // A press and release on a photo, as the customer does it.
    void clickPhoto(int i, Qt::KeyboardModifiers mods = {})
    {
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, mods, list()->itemRect(i).center());
    }
    // Clicks the button's centre, so both the press and the release fall inside it.
    static void press(TWCButton* b)
    {
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(b->width() / 2, b->height() / 2));
    }
    // Selects the whole Kopie text and types over it key by key, so each keystroke runs the change
    // handler. An empty text is typed as one Backspace, which clears the selected text.
    void type(const QString& text)
    {
        w.Kopie->selectAll();
        if (text.isEmpty())
            QTest::keyClick(w.Kopie, Qt::Key_Backspace);
        else
            QTest::keyClicks(w.Kopie, text);
    }
    // Sends only a key release straight to the list, the event the removal test uses for Delete.
    void keyUp(int key)
    {
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(list(), &release);
    }
    // The summary text that Nalepka shows. Each row looks like "[10x15B=3]" followed by four
    // spaces.
    QString summary() const { return w.orderSummary().text; }
    // The centre of grid cell k, also of a cell with no photo in it.
    QPoint cellCentre(int k) const
    {
        const int cols = list()->columnCount();
        const QSize pitch(list()->thumbSize().width() + list()->horizontalGap(),
                          list()->thumbSize().height() + list()->verticalGap());
        return list()->itemRect(0).center() + QPoint((k % cols) * pitch.width(), (k / cols) * pitch.height());
    }

    zk::test::TempHome home;
    TFWybrane w;
    QStringList dialogs;
    QStringList messages;
    bool goBack = false;
};

} // namespace

// Each case sets Kopie with photos 0 and 2 selected, acts, then checks the field, both selected
// photos' copies and the summary. The summary total is 2 × copies + 1 for unselected photo 1; e.g.
// "5 - 1" gives 4, 1 and 4, so [10x15B=9].
TEST(FWybraneCopies, CopiesStayWithinOneTo999ThroughTheControls)
{
    struct Case {
        const char* name;
        QString start; // put into Kopie with photos 0 and 2 selected
        std::function<void(Order&)> act;
        QString shown;
        int copies; // of photos 0 and 2; photo 1 keeps 1
    };
    const Case cases[] = {
        {"999 + 1", "999", [](Order& o) { Order::press(o.w.Plus); }, "999", 999},
        {"998 + 1", "998", [](Order& o) { Order::press(o.w.Plus); }, "999", 999},
        {"1 - 1", "1", [](Order& o) { Order::press(o.w.Minus); }, "1", 1},
        {"5 - 1", "5", [](Order& o) { Order::press(o.w.Minus); }, "4", 4},
        {"letters + 1", "ab", [](Order& o) { Order::press(o.w.Plus); }, "2", 2},
        {"typed 12", "3", [](Order& o) { o.type("12"); }, "12", 12},
        {"typed 0", "3", [](Order& o) { o.type("0"); }, "1", 1},
        {"pasted -5", "3",
         [](Order& o) {
             o.w.Kopie->selectAll();
             // insert puts "-5" in as one change, so the whole text becomes 1, unlike typing it
             // key by key.
             o.w.Kopie->insert("-5");
         },
         "1", 1},
        // Each keystroke is a change: "-" turns into "1" at once, then "5" follows it.
        {"typed -5", "3", [](Order& o) { o.type("-5"); }, "15", 15},
        {"typed letters", "3", [](Order& o) { o.type("xyz"); }, "1", 1},
        {"cleared", "7", [](Order& o) { o.type(QString()); }, "1", 1},
        {"longer than three", "3", [](Order& o) { o.type("12345"); }, "123", 123},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Order o({{kGloss}, {kGloss}, {kGloss}});
        o.select({0, 2});
        // setText runs the change handler, so the start text already reaches the selected photos
        // before the case acts.
        o.w.Kopie->setText(c.start);
        c.act(o);
        EXPECT_EQ(o.w.Kopie->text(), c.shown);
        EXPECT_EQ(o.copies(), QList<int>({c.copies, 1, c.copies}));
        // Three 10x15 gloss photos make a single summary row.
        EXPECT_EQ(o.summary(), QString("[10x15B=%1]    ").arg(2 * c.copies + 1));
        EXPECT_TRUE(o.dialogs.isEmpty());
    }
}

// Plus and Minus with nothing selected raise FZaznacz, reset the field to 1 and leave the photos
// at 2 and 3 copies, for a summary of 2 + 3 = 5.
TEST(FWybraneCopies, PlusAndMinusWithoutASelectionAskForOne)
{
    Order o({{kGloss, 2}, {kGloss, 3}});
    for (TWCButton* b : {o.w.Plus, o.w.Minus}) {
        o.dialogs.clear();
        Order::press(b);
        EXPECT_EQ(o.dialogs, QStringList{"FZaznacz"});
        EXPECT_EQ(o.w.Kopie->text(), "1");
        EXPECT_EQ(o.copies(), QList<int>({2, 3}));
    }
    // Typed copies without a selection change no photo: only the field is corrected.
    o.type("0");
    EXPECT_EQ(o.w.Kopie->text(), "1");
    EXPECT_EQ(o.copies(), QList<int>({2, 3}));
    EXPECT_EQ(o.summary(), "[10x15B=5]    ");
}

// The change handler runs only when the text differs. Setting "3" again after selecting photo 1 by
// code therefore leaves photo 1 at one copy, and "4" then reaches it.
TEST(FWybraneCopies, SettingTheSameTextAgainRunsNoChangeHandler)
{
    Order o({{kGloss}, {kGloss}});
    o.select({0});
    o.w.Kopie->setText("3");
    EXPECT_EQ(o.copies(), QList<int>({3, 1}));

    // A selection made by code reports nothing; the same text then changes nothing.
    o.select({1});
    o.w.Kopie->setText("3");
    EXPECT_EQ(o.copies(), QList<int>({3, 1}));
    // A different text runs the handler, which also runs for the window's own changes.
    o.w.Kopie->setText("4");
    EXPECT_EQ(o.copies(), QList<int>({3, 4}));
}

// Clicking a photo shows its copies in Kopie. Ctrl-clicking another photo shows that photo's
// copies, and the change goes to every selected photo: 3 and 1 become 1 and 1, for 1 + 1 + 5 = 7.
TEST(FWybraneCopies, SelectingAPhotoPushesItsCopiesToTheSelection)
{
    {
        Order o({{kGloss, 3}, {kGloss, 1}, {kGloss, 5}});
        o.clickPhoto(0);
        EXPECT_EQ(o.w.Kopie->text(), "3");
        EXPECT_EQ(o.copies(), QList<int>({3, 1, 5}));
        // Adding photo 1 (1 copy) gives both its copies.
        o.clickPhoto(1, Qt::ControlModifier);
        EXPECT_EQ(o.w.Kopie->text(), "1");
        EXPECT_EQ(o.copies(), QList<int>({1, 1, 5}));
        EXPECT_EQ(o.summary(), "[10x15B=7]    ");
        // Plus goes to both selected photos only.
        Order::press(o.w.Plus);
        EXPECT_EQ(o.copies(), QList<int>({2, 2, 5}));
    }
    {
        // Selecting a photo whose copies equal those shown changes nothing.
        Order o({{kGloss, 3}, {kGloss, 7}, {kGloss, 7}});
        o.clickPhoto(1);
        EXPECT_EQ(o.w.Kopie->text(), "7");
        // Photo 0 is added by code, which reports nothing. The Ctrl-click on photo 2 then shows 7,
        // the text already in the field, so no handler runs and photo 0 keeps 3.
        o.list()->setSelected(0, true);
        o.clickPhoto(2, Qt::ControlModifier);
        EXPECT_EQ(o.list()->selectedCount(), 3);
        EXPECT_EQ(o.copies(), QList<int>({3, 7, 7}));
    }
}

// ClearBtn sets every photo to one copy, selected or not, and sets the field to 1.
TEST(FWybraneCopies, ClearingResetsEveryPhoto)
{
    Order o({{kGloss, 3}, {kGloss, 5}, {kGloss, 2}});
    o.select({1});
    o.w.Kopie->setText("5");
    Order::press(o.w.ClearBtn);
    EXPECT_EQ(o.copies(), QList<int>({1, 1, 1}));
    EXPECT_EQ(o.w.Kopie->text(), "1");
    EXPECT_EQ(o.summary(), "[10x15B=3]    ");
}

// ZaznaczBtn selects all photos or none, and Label9 switches between its two texts to match. Only
// the first text carries a line break.
TEST(FWybraneCopies, SelectAllOrNoneAndTheLabelFollowingTheSelection)
{
    Order o({{kGloss}, {kGloss}, {kGloss}});
    EXPECT_EQ(o.w.Label9->text(), QString::fromUtf8("zaznacz wszystkie\r\nzdjęcia"));
    Order::press(o.w.ZaznaczBtn);
    EXPECT_EQ(o.list()->selectedCount(), 3);
    EXPECT_EQ(o.w.Label9->text(), "odznacz wszystkie");
    Order::press(o.w.ZaznaczBtn);
    EXPECT_EQ(o.list()->selectedCount(), 0);
    EXPECT_EQ(o.w.Label9->text(), "zaznacz wszystkie");

    // Ctrl+A in the list selects all; the label follows when the photos are drawn.
    QTest::keyClick(o.list(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(o.list()->selectedCount(), 3);
    // Painting the viewport is when the label catches up with the selection.
    o.list()->viewport()->grab();
    EXPECT_EQ(o.w.Label9->text(), "odznacz wszystkie");
    o.list()->deselectAll();
    o.list()->viewport()->grab();
    EXPECT_EQ(o.w.Label9->text(), "zaznacz wszystkie");
}

// UsunBtn deletes the selected photos together with their payloads and updates IleLab and the
// summary. WantProfile marks photo 1's payload so that the test sees it move to index 0.
TEST(FWybraneCopies, RemovingPhotosByButtonAndKey)
{
    Order o({{kGloss, 1}, {kGloss, 2}, {"13x18 matowy", 3}, {kGloss, 4}});
    o.list()->payload<TOpis>(1)->WantProfile = true;
    o.select({0, 2});
    Order::press(o.w.UsunBtn);
    EXPECT_EQ(o.files(), QStringList({"p1.jpg", "p3.jpg"}));
    EXPECT_TRUE(o.list()->payload<TOpis>(0)->WantProfile); // the records moved with their photos
    EXPECT_FALSE(o.list()->payload<TOpis>(1)->WantProfile);
    EXPECT_EQ(o.w.IleLab->text(), "2");
    // What is left is p1 with 2 copies and p3 with 4: 6 in all.
    EXPECT_EQ(o.summary(), "[10x15B=6]    ");

    // Nothing selected: nothing removed.
    o.list()->deselectAll();
    Order::press(o.w.UsunBtn);
    EXPECT_EQ(o.list()->count(), 2);

    o.select({1});
    // A Delete key release on the list also removes the selected photo, with no dialog.
    o.keyUp(Qt::Key_Delete);
    EXPECT_EQ(o.files(), QStringList({"p1.jpg"}));
    EXPECT_EQ(o.summary(), "[10x15B=2]    ");
    EXPECT_TRUE(o.dialogs.isEmpty());
}

// Removing every photo shows the no-photos message and then asks FPowrot. Either way the list, the
// count, the summary and Nalepka end up empty; only the yes answer sets GoingBack and hides the
// window.
TEST(FWybraneCopies, RemovingTheLastPhotoSaysSoAndAsksToGoBack)
{
    for (const bool goBack : {false, true}) {
        SCOPED_TRACE(goBack);
        Order o({{kGloss, 2}, {kGloss, 1}});
        o.goBack = goBack;
        o.select({0, 1});
        Order::press(o.w.UsunBtn);
        EXPECT_EQ(o.messages, QStringList{QString::fromUtf8("Brak zdjęć do wysłania.")});
        EXPECT_EQ(o.dialogs, QStringList({"message", "FPowrot"}));
        EXPECT_EQ(o.list()->count(), 0);
        EXPECT_EQ(o.list()->selectedCount(), 0);
        EXPECT_EQ(o.w.IleLab->text(), "0");
        // No removed photo stays in the summary.
        EXPECT_EQ(o.summary(), "");
        EXPECT_EQ(o.w.Nalepka->toPlainText(), "");
        EXPECT_EQ(o.w.GoingBack, goBack);
        EXPECT_EQ(o.w.isVisible(), !goBack);
    }
}

TEST(FWybraneCopies, TheWayBackSelectsNoPhotoOfAnEmptyList)
{
    // Activation with an empty list runs the way back; going back selects nothing.
    zk::test::TempHome home;
    TFWybrane w;
    auto* list = new zk::ThumbList;
    list->setMultiSelect(true);
    w.adoptOrderList(list);
    QStringList asked;
    zk::Form::setModalHandler([&](zk::Form& f) -> std::optional<int> {
        asked << f.objectName();
        // DodajBtn answers yes to going back.
        return static_cast<TBorderlessDialog&>(f).answerByButton("DodajBtn");
    });
    w.Show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.activateCount() > 0; }, 5000));
    zk::Form::setModalHandler({});
    EXPECT_EQ(asked, QStringList{"FPowrot"});
    EXPECT_TRUE(w.GoingBack);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(list->count(), 0);
    // -1 means no photo is selected.
    EXPECT_EQ(list->selectedIndex(), -1);
    delete w.releaseOrderList();
}

// Each step changes one photo and checks the summary and Nalepka. The rows group photos by format
// and surface letter, B for gloss and M for matt, and keep the order shown.
TEST(FWybraneCopies, TheSummaryFollowsEveryChange)
{
    Order o({{kGloss}, {kGloss}, {kGloss}});
    EXPECT_EQ(o.summary(), "[10x15B=3]    ");
    EXPECT_EQ(o.w.Nalepka->toPlainText(), o.summary());

    struct Step {
        const char* name;
        std::function<void(Order&)> act;
        QString summary;
    };
    const Step steps[] = {
        {"copies",
         [](Order& o) {
             o.select({0});
             o.type("4");
         },
         "[10x15B=6]    "},
        {"format",
         [](Order& o) {
             o.select({1});
             QTest::mouseClick(o.w.Formaty->viewport(), Qt::LeftButton, {}, o.w.Formaty->itemRect(1).center());
         },
         "[10x15B=5]    [13x18B=1]    "},
        {"surface",
         [](Order& o) {
             o.select({2});
             QTest::mouseClick(o.w.Papier->viewport(), Qt::LeftButton, {}, o.w.Papier->itemRect(1).center());
         },
         "[10x15B=4]    [10x15M=1]    [13x18B=1]    "},
        {"plus (from the 4 shown)",
         [](Order& o) {
             // Kopie still shows 4 from the first step, because selecting by code reports nothing,
             // so Plus gives photo 2 five copies.
             o.select({2});
             Order::press(o.w.Plus);
         },
         "[10x15B=4]    [10x15M=5]    [13x18B=1]    "},
        {"remove",
         [](Order& o) {
             o.select({0});
             Order::press(o.w.UsunBtn);
         },
         "[10x15M=5]    [13x18B=1]    "},
        {"clear", [](Order& o) { Order::press(o.w.ClearBtn); }, "[10x15M=1]    [13x18B=1]    "},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.act(o);
        EXPECT_EQ(o.summary(), s.summary);
        EXPECT_EQ(o.w.Nalepka->toPlainText(), s.summary);
    }

    // SummaryRows gives the same groups as records, with the surface as a word instead of a
    // letter.
    const QList<SummaryRow> rows = o.w.SummaryRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].format, "10x15");
    EXPECT_EQ(rows[0].surface, "Matowy");
    EXPECT_EQ(rows[0].copies, 1);
    EXPECT_EQ(rows[1].format, "13x18");
    EXPECT_EQ(rows[1].surface, QString::fromUtf8("Błysk"));
    EXPECT_EQ(rows[1].copies, 1);
}

// An album summary opens with a header line and uses the whole format name with no surface letter.
// Nalepka turns the CR LF into a single line break.
TEST(FWybraneCopies, TheAlbumSummaryHasItsHeaderAndWholeNames)
{
    Order o({{"Album1"}, {"Album1"}, {"Album1"}, {"Album1"}}, 40, 4);
    EXPECT_EQ(o.summary(), QString::fromUtf8("Fotoksiążka\r\n[Album1=4]    "));
    EXPECT_EQ(o.w.Nalepka->toPlainText(), QString::fromUtf8("Fotoksiążka\n[Album1=4]    "));
    const QList<SummaryRow> rows = o.w.SummaryRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].format, "Album1");
    EXPECT_EQ(rows[0].surface, "");
    EXPECT_EQ(rows[0].copies, 4);
}

// In an album order a drop moves the selected photos together, in list order, before the first
// unselected photo at or after the drop cell, or to the end. E.g. with 1, 2 and 4 selected, cell 4
// holds selected p4, so they go before p5.
TEST(FWybraneCopies, TheAlbumOrderByDragBuildsTheStatedOutcome)
{
    struct Case {
        const char* name;
        std::initializer_list<int> selected;
        int dropCell; // the grid cell under the drop
        QStringList order;
    };
    const Case cases[] = {
        {"before the first", {1, 3}, 0, {"p1", "p3", "p0", "p2", "p4", "p5"}},
        {"inside the selection", {1, 3}, 2, {"p0", "p1", "p3", "p2", "p4", "p5"}},
        {"after the selection", {0, 2}, 4, {"p1", "p3", "p0", "p2", "p4", "p5"}},
        {"onto a selected photo", {1, 2, 4}, 4, {"p0", "p3", "p1", "p2", "p4", "p5"}},
        {"at the end", {0, 3}, 6, {"p1", "p2", "p4", "p5", "p0", "p3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Order o({{"Album1"}, {"Album1"}, {"Album1"}, {"Album1"}, {"Album1"}, {"Album1"}}, 40, 4);
        o.select(c.selected);
        // Mouse selection is switched off, as arming a drag does; the checks below expect the drop
        // to turn it back on.
        o.list()->setMouseSelection(false);
        o.list()->simulateDrop(o.list(), o.cellCentre(c.dropCell));
        QStringList order;
        for (const QString& f : o.files())
            order << QFileInfo(f).baseName();
        EXPECT_EQ(order, c.order);
        // The moved photos stay selected; the mouse selects again after the drag.
        EXPECT_EQ(o.list()->selectedCount(), int(c.selected.size()));
        EXPECT_TRUE(o.list()->mouseSelection());
    }

    // In print mode the list takes no drag.
    Order o({{kGloss}, {kGloss}, {kGloss}});
    o.select({2});
    o.list()->simulateDrop(o.list(), o.list()->itemRect(0).center());
    EXPECT_EQ(o.files(), QStringList({"p0.jpg", "p1.jpg", "p2.jpg"}));
}

// After releaseOrderList, the list's clicks, Delete releases and drops no longer reach the window.
// Kopie stays 1, nothing is removed, and the drop is refused.
TEST(FWybraneCopies, ReleasingTheListLeavesNoHandlerOfTheWindow)
{
    Order o({{kGloss, 3}, {kGloss, 1}});
    std::unique_ptr<zk::ThumbList> list(o.w.releaseOrderList());
    ASSERT_TRUE(list);
    // Events of the list reach the window no more.
    list->show();
    list->resize(600, 400);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->itemRect(0).center());
    EXPECT_EQ(o.w.Kopie->text(), "1");
    list->selectAll();
    QKeyEvent del(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(list.get(), &del);
    EXPECT_EQ(list->count(), 2);
    EXPECT_TRUE(list->mouseSelection());
    // A list without any handler refuses drags.
    list->simulateDrop(list.get(), list->itemRect(0).center());
    EXPECT_EQ(list->count(), 2);
    EXPECT_TRUE(o.dialogs.isEmpty());
}

// A two-pixel move with the button down starts a drag and turns off mouse selection only in the
// album order. In print mode the press just selects photo 1. Either way the release ends the drag,
// turns mouse selection back on and leaves photo 1 selected.
TEST(FWybraneCopies, AMoveWithTheButtonDownArmsTheAlbumDragOnly)
{
    for (const bool album : {true, false}) {
        SCOPED_TRACE(album);
        Order o({{"Album1"}, {"Album1"}, {"Album1"}}, album ? 40 : 1, album ? 4 : 0);
        const QPoint at = o.list()->itemRect(1).center();
        QTest::mousePress(o.list()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseMove(o.list()->viewport(), at + QPoint(2, 0));
        EXPECT_EQ(o.list()->isDragging(), album);
        EXPECT_EQ(o.list()->mouseSelection(), !album);
        // Released before the drag began: the mouse selects again.
        QTest::mouseRelease(o.list()->viewport(), Qt::LeftButton, {}, at + QPoint(2, 0));
        EXPECT_FALSE(o.list()->isDragging());
        EXPECT_TRUE(o.list()->mouseSelection());
        EXPECT_EQ(o.list()->selectedIndexes(), std::vector<int>{1});
    }
}
