// The calendar and card composer through its real window: templates, the
// photo's selection, the composition's layers, the buttons, and what
// "dalej" saves and hands to the order.
#include "TestSupport.h"
#include "compose/Kalendar.h"
#include "compose/KalendarViews.h"
#include "platform/image/Codecs.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ThumbList.h"
#include "smoke/KalendarFixtures.h"
#include "smoke/RoadDriving.h"
#include "widgets/Wcbutton.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using road::press;

// The order as a caller of the composer holds it.
struct FakeOrder : ComposerOrder {
    // Path of the order's photo; photoFile hands it out only while selected is true, otherwise an
    // empty string.
    QString photo;
    // Returned by formatName; the refusal test sets it to names holding ".." or backslashes and
    // expects each to be refused with a message.
    QString format = "20x30";
    // Returned by surfaceIndex; the save test pairs surface 1 with one caption ending and surface
    // 0 with the other.
    int surface = 1;
    QString folder;
    bool selected = true;
    // Every ComposedPhoto accepted through repointPhoto, in call order; the tests expect one entry
    // per successful "dalej" and none when saving is refused.
    std::vector<ComposedPhoto> repointed;

    // With selected false the composer sees an empty path, which the last test uses to show that
    // "dalej" is then refused.
    QString photoFile() const override { return selected ? photo : QString(); }
    int surfaceIndex() const override { return surface; }
    QString formatName() const override { return format; }
    QString programFolder() const override { return folder; }
    // Records the composed photo and reports success, but while nothing is selected it records
    // nothing and reports failure.
    bool repointPhoto(const ComposedPhoto& p) override
    {
        if (!selected)
            return false;
        repointed.push_back(p);
        return true;
    }
};

// A fresh temporary home holds a 400x300 gradient photo and two 20x30 calendar templates, and the
// composer window owns a FakeOrder. Message boxes and URL opening are replaced by hooks that only
// record what they were asked.
class Kalendar : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A raw pointer is taken before the unique_ptr is moved into kal by setOrder, so the tests
        // can change and inspect the order the composer holds.
        auto fake = std::make_unique<FakeOrder>();
        order = fake.get();
        order->folder = home.path();
        order->photo = home.file("photos/IMG_0001.jpg");
        ASSERT_TRUE(QDir().mkpath(home.file("photos")));
        // Quality 95 keeps the pixels close to the gradient, and the photo is read back from the
        // file so expected colours come from the same decoded pixels the composer reads.
        ASSERT_TRUE(zk::saveJpeg(kal::gradientPhoto({400, 300}), 95, order->photo));
        photo = zk::loadImage(order->photo)->image;
        // Lato is written first and sorts first, so it is the template the first test expects to
        // be selected on opening.
        ASSERT_TRUE(kal::writeTemplate(templates(), kal::kLato));
        ASSERT_TRUE(kal::writeTemplate(templates(), kal::kZima));
        kal.setOrder(std::move(fake));
        // Each message is stored together with the status label's text at that moment, and is
        // answered with OK so no message box waits for a user.
        zk::setMessageSink([this](const zk::Message& m) {
            messages << m.text;
            statuses << kal.FileLab->text();
            return int(zk::IdOk);
        });
        // Help clicks are only recorded, and reported as opened.
        zk::setUrlOpener([this](const QString& url) {
            urls << url;
            return true;
        });
    }

    // The hooks capture this fixture, so they are cleared before it is destroyed.
    void TearDown() override
    {
        zk::Form::setModalHandler({});
        zk::setMessageSink({});
        zk::setUrlOpener({});
    }

    // Card templates and calendar templates live in separate folders, both named for the 20x30
    // format that FakeOrder reports by default.
    QString templates(bool cards = false) const { return home.file(cards ? "Kartki/20x30" : "Kalendarze/20x30"); }

    // Shows the composer modally and works it once its activation has ended.
    // A window that `work` leaves open is closed by its close box afterwards
    // (stayedOpen).
    int run(std::function<void()> work)
    {
        // Reset first, so a value left by an earlier run cannot pass this run's checks.
        stayedOpen = false;
        // Any modal form other than the composer is cancelled at once; for the composer the
        // handler returns no result, so its real modal loop runs.
        zk::Form::setModalHandler([this, work](zk::Form& f) -> std::optional<int> {
            if (&f != &kal)
                return zk::mrCancel;
            // The second callback reads layerCount after work but before any closing, so
            // layersAfterWork shows the layers as work left them.
            road::whenWaiting(&kal, work, [this] {
                layersAfterWork = kal.Image->layerCount();
                // mrNone means work neither saved nor cancelled; closing here lets ShowModal
                // return instead of waiting forever.
                stayedOpen = kal.ModalResult() == zk::mrNone;
                if (stayedOpen)
                    kal.close();
            });
            return std::nullopt;
        });
        // The tests expect mrOk after a successful "dalej" and mrCancel after the cancel button or
        // the close box.
        return kal.ShowModal();
    }

    // Files saved by the composer; the tests expect none whenever saving was refused.
    QStringList tempFiles() const { return QDir(home.file("Temp")).entryList(QDir::Files); }

    // Members are destroyed in reverse order, so kal goes before home and the temporary folder
    // outlives the window.
    zk::test::TempHome home;
    FakeOrder* order = nullptr;
    QImage photo;
    TFKal kal;
    QStringList messages;
    QStringList statuses; // the status text while each message shows
    QStringList urls;
    bool stayedOpen = false;
    // -1 until a run has sampled it.
    int layersAfterWork = -1;
};

// Pixels of a saved JPEG: near their expected colour.
constexpr int kJpegError = 8;

TEST_F(Kalendar, OpensOnTheFirstTemplateWithThreeLayersAndTheMiddleOfThePhoto)
{
    // One snapshot of the window; the test takes one at the start of each of its two runs.
    struct Seen {
        int layers = 0;
        QStringList listed;
        int selected = -1;
        QRect selection;
        QSize background;
        bool composed = false;
    };
    std::vector<Seen> seen;
    auto look = [&] {
        Seen s;
        s.layers = kal.Image->layerCount();
        for (int i = 0; i < kal.Wybor->count(); ++i)
            s.listed << QFileInfo(kal.Wybor->fileName(i)).fileName();
        s.selected = kal.Wybor->selectedIndex();
        s.selection = kal.Obraz->selection();
        s.background = kal.Image->layer(0).image.size();
        s.composed = !kal.Image->shown().isNull();
        seen.push_back(s);
    };
    // The photo put in and moved, the second template picked (which wipes
    // the photo part), then the close box; shown again, the window starts afresh.
    EXPECT_EQ(run([&] {
                  // Taken before any button is pressed, so it records only what opening did.
                  look();
                  press(kal.DodajBtn);
                  // EZButton3 moves the photo part, which the later template click must undo.
                  press(kal.EZButton3);
                  // Picking the second template is expected to empty the photo layer and reset its
                  // position to the origin.
                  road::clickItem(kal.Wybor, 1);
                  EXPECT_TRUE(kal.Image->layer(1).image.isNull());
                  EXPECT_EQ(kal.Image->layer(1).position, QPoint(0, 0));
                  // Layer 2 holds the template: a pixel on its ink matches Zima's ink colour
                  // within JPEG error, and its alpha is dark inside the window and light outside
                  // it.
                  EXPECT_LE(kal::colourDistance(kal.Image->layer(2).image.pixel(100, 140), kal::kZima.ink.rgb()),
                            kJpegError);
                  EXPECT_LT(qGray(kal.Image->layer(2).alpha.pixel(60, 60)), 20); // Zima's window
                  EXPECT_GT(qGray(kal.Image->layer(2).alpha.pixel(10, 10)), 235);
                  // Closing from inside work sets a modal result, so run does not need to close
                  // the window afterwards.
                  kal.close();
              }),
              zk::mrCancel);
    EXPECT_FALSE(stayedOpen);
    // After the window closes, the composition is back to its single background layer.
    EXPECT_EQ(kal.Image->layerCount(), 1);
    run([&] { look(); });

    ASSERT_EQ(seen.size(), 2u);
    for (const Seen& s : seen) {
        EXPECT_EQ(s.layers, 3);
        EXPECT_EQ(s.listed, (QStringList{"Lato.jpg", "Zima.jpg"})); // no masks
        EXPECT_EQ(s.selected, 0);
        // The middle half of the 400x300 photo: (400-200)/2 = 100 and (300-150)/2 = 75.
        EXPECT_EQ(s.selection, QRect(100, 75, 200, 150));
        EXPECT_EQ(s.background, kal::kLato.size);
        EXPECT_TRUE(s.composed);
    }
    // Taken from the second run; the window was left open there and closed by run.
    EXPECT_EQ(layersAfterWork, 3);
    EXPECT_EQ(kal.Image->layerCount(), 1);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(Kalendar, SavesTheMergeCutToTheTemplateForEveryPosition)
{
    const QRect part(100, 75, 200, 150); // the middle half of the photo
    struct Case {
        const char* name;
        bool cards;
        int surface;
        std::vector<const char*> clicks; // move buttons
        QPoint at;                       // where the photo part then lies
        const char* caption;
        const char* file;
    } cases[] = {
        {"as put in", false, 1, {}, {0, 0}, "KALEND20x30 matowy", "IMG_00010.jpg"},
        {"moved on",
         false,
         1,
         {"EZButton3", "EZButton2", "EZButton2"},
         {20, 40},
         "KALEND20x30 matowy",
         "IMG_00011.jpg"},
        {"above and left of the template",
         true,
         0,
         {"EZButton1", "EZButton4", "EZButton1", "EZButton4"},
         {-20, -20},
         "KARTKA20x30 błyszczący",
         "IMG_00012.jpg"},
    };
    // Cards read their templates from their own folder, so the card case needs Lato written there
    // too.
    ASSERT_TRUE(kal::writeTemplate(templates(true), kal::kLato));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // CardsMode selects the template folder and the caption prefix the case expects.
        kal.CardsMode = c.cards;
        order->surface = c.surface;
        // Cleared for each case, so the check for a single repoint counts only this case.
        order->repointed.clear();
        QPoint at;
        QString status;
        const int result = run([&] {
            press(kal.DodajBtn);
            for (const char* button : c.clicks)
                press(kal.findChild<TWCButton*>(button));
            // Read before "dalej", because a successful save brings the composition back to one
            // layer.
            at = kal.Image->layer(1).position;
            press(kal.DalejBtn);
        });
        EXPECT_EQ(result, zk::mrOk);
        EXPECT_FALSE(stayedOpen);
        EXPECT_EQ(at, c.at);
        EXPECT_EQ(kal.Image->layerCount(), 1);
        EXPECT_TRUE(kal.Obraz->isEmpty());
        EXPECT_TRUE(kal.FileLab->text().isEmpty());

        // The expected names add 0, 1 and 2 to the photo's base name in case order, so reordering
        // the cases changes them.
        const QString saved = home.file("Temp/") + c.file;
        ASSERT_EQ(order->repointed.size(), 1u);
        const ComposedPhoto& p = order->repointed.front();
        EXPECT_EQ(p.file, saved);
        EXPECT_EQ(p.nameCaption, c.file);
        EXPECT_EQ(p.formatCaption, QString::fromUtf8(c.caption));
        EXPECT_EQ(p.fullSize, kal::kLato.size);

        const auto decoded = zk::decodeJpegFile(saved);
        ASSERT_TRUE(decoded);
        const QImage& out = decoded->image;
        // The saved picture always has the template's size, wherever the photo part lies.
        ASSERT_EQ(out.size(), kal::kLato.size);
        // Inside the template's window the photo shows, outside it the template.
        const QPoint probes[] = {{0, 0}, {10, 10}, {60, 50}, {125, 95}};
        for (const QPoint& probe : probes) {
            // The photo pixel under the probe. With "moved on" at (20,40), probe (60,50) reads
            // photo (140,85); with (-20,-20), probe (0,0) reads (120,95).
            const QPoint from = part.topLeft() + probe - c.at;
            // Only points right of and below the part's corner fall on the photo. At (20,40) the
            // probe (10,10) lies outside it and must be white, while at (-20,-20) every probe lies
            // on the photo.
            const bool onPhoto = probe.x() >= c.at.x() && probe.y() >= c.at.y();
            const QRgb expected = onPhoto ? photo.pixel(from) : qRgb(255, 255, 255);
            EXPECT_LE(kal::colourDistance(out.pixel(probe), expected), kJpegError)
                << "probe " << probe.x() << "," << probe.y();
        }
        // Both points lie on Lato's ink, which must cover the photo wherever the photo lies.
        EXPECT_LE(kal::colourDistance(out.pixel(180, 130), kal::kLato.ink.rgb()), kJpegError);
        EXPECT_LE(kal::colourDistance(out.pixel(20, 140), kal::kLato.ink.rgb()), kJpegError);
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(Kalendar, TheCustomerDrawsMovesAndResizesTheSelection)
{
    run([&] {
        KalPhotoView* view = kal.Obraz;
        // A drag is built as a press, one move with the left button held, and a release.
        auto drag = [view](QPoint from, QPoint to) {
            QTest::mousePress(view, Qt::LeftButton, {}, from);
            QMouseEvent move(QEvent::MouseMove, QPointF(to), view->mapToGlobal(QPointF(to)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(view, &move);
            QTest::mouseRelease(view, Qt::LeftButton, {}, to);
        };
        // The photo's rectangle in view coordinates; if it were empty, none of the mappings below
        // would mean anything.
        const QRect shown = view->photoRect();
        ASSERT_FALSE(shown.isEmpty());
        // A new selection outside the present one.
        const QPoint a = view->toView(QRect(20, 20, 1, 1)).topLeft();
        const QPoint b = view->toView(QRect(80, 60, 1, 1)).topLeft();
        drag(a, b);
        const QRect drawn = view->selection();
        // QRect's two-point form includes its bottom right corner, so the selection ends one pixel
        // before the release point. It is about 80-20 = 60 wide, give or take view scaling.
        EXPECT_EQ(drawn, QRect(view->toPhoto(a), view->toPhoto(b) - QPoint(1, 1)));
        EXPECT_NEAR(drawn.width(), 60, 2);
        // Moved from inside, and kept on the photo when dragged past its edge.
        const QPoint inside = view->toView(drawn).center();
        // The drag goes left by the whole width of the shown photo, far past its edge. The
        // selection is expected to stop at x 0 and keep its y and its size.
        drag(inside, inside + QPoint(-shown.width(), 0));
        EXPECT_EQ(view->selection(), drawn.translated(-drawn.x(), 0));
        // Resized by its bottom right corner.
        const QRect before = view->selection();
        const QRect onView = view->toView(before);
        // The exclusive corner (x + width, not right()), so the press lands on the selection's
        // bottom right edge.
        const QPoint corner(onView.x() + onView.width(), onView.y() + onView.height());
        drag(corner, view->toView(QRect(200, 150, 1, 1)).topLeft());
        EXPECT_EQ(view->selection().topLeft(), before.topLeft());
        // right() + 1 is the exclusive edge, about 200 once view rounding is allowed for.
        EXPECT_NEAR(view->selection().right() + 1, 200, 2);
        EXPECT_NEAR(view->selection().bottom() + 1, 150, 2);
        // "dodaj" takes exactly the selected part.
        const QRect chosen = view->selection();
        press(kal.DodajBtn);
        // Layer 1 must hold exactly the selected pixels, placed at the origin.
        EXPECT_EQ(kal.Image->layer(1).image, photo.copy(chosen));
        EXPECT_EQ(kal.Image->layer(1).position, QPoint(0, 0));
    });
    // Nothing in work closed the window, so run closed it through the close box.
    EXPECT_TRUE(stayedOpen);
}

TEST_F(Kalendar, MoveButtonsStepWhileHeldAndNeverGoBelowMinusTwenty)
{
    // Six extra 200x150 grey templates give the list enough rows for its scroll bar to go past 40.
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(kal::writeTemplate(templates(), {QString("Wzor%1").arg(i), {200, 150}, Qt::gray, {0, 0, 50, 50}}));
    run([&] {
        press(kal.DodajBtn);
        auto position = [&] { return kal.Image->layer(1).position; };
        // A click is one step; up and left stop at -20.
        press(kal.EZButton1);
        EXPECT_EQ(position(), QPoint(0, -20));
        // Already at -20, so this second up changes nothing; the two lefts go from 0 to -20 and
        // then stay.
        press(kal.EZButton1);
        press(kal.EZButton4);
        press(kal.EZButton4);
        EXPECT_EQ(position(), QPoint(-20, -20));
        // Held, "down" repeats until released.
        QTest::mousePress(kal.EZButton2, Qt::LeftButton, {}, kal.EZButton2->rect().center());
        EXPECT_EQ(kal.RepeatAction, 1);
        EXPECT_TRUE(kal.Timer1->isActive());
        // From -20 to 60 takes at least four steps of 20.
        EXPECT_TRUE(QTest::qWaitFor([&] { return position().y() >= 60; }, 5000));
        QTest::mouseRelease(kal.EZButton2, Qt::LeftButton, {}, kal.EZButton2->rect().center());
        EXPECT_FALSE(kal.Timer1->isActive());
        // Only whole steps are taken, and a vertical move leaves x where it was.
        EXPECT_EQ(position().y() % 20, 0);
        EXPECT_EQ(position().x(), -20);

        // The template list scrolls down while its lower button is held, and up to its top.
        QScrollBar* bar = kal.Wybor->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 40);
        QTest::mousePress(kal.EZButton6, Qt::LeftButton, {}, kal.EZButton6->rect().center());
        // The lower button sets RepeatAction 5 and scrolls in steps of 4, which keeps the value a
        // multiple of 4.
        EXPECT_EQ(kal.RepeatAction, 5);
        EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() >= 40; }, 5000));
        QTest::mouseRelease(kal.EZButton6, Qt::LeftButton, {}, kal.EZButton6->rect().center());
        EXPECT_EQ(bar->value() % 4, 0);
        QTest::mousePress(kal.EZButton5, Qt::LeftButton, {}, kal.EZButton5->rect().center());
        // The upper button sets RepeatAction 4, and scrolling stops at the top.
        EXPECT_EQ(kal.RepeatAction, 4);
        EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() == 0; }, 5000));
        QTest::mouseRelease(kal.EZButton5, Qt::LeftButton, {}, kal.EZButton5->rect().center());
        EXPECT_EQ(bar->value(), 0);
        EXPECT_FALSE(kal.Timer1->isActive());
        EXPECT_EQ(kal.Wybor->selectedIndex(), 0); // scrolling picks nothing
    });
}

TEST_F(Kalendar, SizesAndTheQuarterTurnWorkOnThePhotoPart)
{
    // Rewritten before run, so the composer opens on a 1200x900 photo.
    ASSERT_TRUE(zk::saveJpeg(kal::gradientPhoto({1200, 900}), 95, order->photo));
    run([&] {
        auto size = [&] { return kal.Image->layer(1).image.size(); };
        // An odd 801x601 selection shows how sizes round. Down gives 600x450, about three
        // quarters, and a second down leaves it there. Up gives 900x675, half as much again, and
        // the turn swaps width and height.
        kal.Obraz->setSelection(QRect(0, 0, 801, 601));
        press(kal.DodajBtn);
        const QImage put = kal.Image->layer(1).image;
        ASSERT_EQ(put.size(), QSize(801, 601));
        struct Step {
            TWCButton* button;
            QSize after;
        } steps[] = {
            {kal.SizeDown, {600, 450}},  {kal.SizeDown, {600, 450}}, {kal.SizeUP, {900, 675}},
            {kal.EZButton7, {675, 900}}, {kal.SizeUP, {1012, 1349}},
        };
        for (const Step& s : steps) {
            press(s.button);
            EXPECT_EQ(size(), s.after) << s.button->objectName().toStdString();
        }
        // Turned clockwise: the top left pixel goes to the top right.
        press(kal.DodajBtn);
        press(kal.EZButton7);
        EXPECT_EQ(kal.Image->layer(1).image.pixel(600, 0), put.pixel(0, 0));
    });
}

TEST_F(Kalendar, AMissingOrUnreadableTemplateRefusesAddAndNext)
{
    struct Case {
        const char* name;
        // Damages the freshly written template folder, before the window opens.
        std::function<void(const QString& folder)> spoil;
        const char* message;
    } cases[] = {
        {"no templates", [](const QString& folder) { QDir(folder).removeRecursively(); },
         "Brak wzorów dla formatu 20x30."},
        {"no mask", [](const QString& folder) { QFile::remove(folder + "/Lato_maska.jpg"); },
         "Nie można wczytać maski wzoru Lato."},
        {"broken template",
         [](const QString& folder) { zk::test::writeAll(folder + "/Lato.jpg", "\xFF\xD8\xFF not a picture"); },
         "Nie można wczytać wzoru Lato."},
        {"mask is a dangling link",
         [](const QString& folder) {
             // Swaps the mask for a link to a file that does not exist: the name is there but
             // cannot be read.
             QFile::remove(folder + "/Lato_maska.jpg");
             QFile::link(folder + "/gone.jpg", folder + "/Lato_maska.jpg");
         },
         "Nie można wczytać maski wzoru Lato."},
        {"broken mask",
         [](const QString& folder) { zk::test::writeAll(folder + "/Lato_maska.jpg", "\xFF\xD8\xFF\xE0"); },
         "Nie można wczytać maski wzoru Lato."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts again from a freshly written Lato template.
        QDir(templates()).removeRecursively();
        ASSERT_TRUE(kal::writeTemplate(templates(), kal::kLato));
        c.spoil(templates());
        messages.clear();
        QStringList atOpen;
        QImage photoLayer;
        run([&] {
            // The only messages so far are those raised while opening.
            atOpen = messages;
            press(kal.DodajBtn);
            photoLayer = kal.Image->layer(1).image;
            press(kal.DalejBtn);
        });
        const QString message = QString::fromUtf8(c.message);
        EXPECT_EQ(atOpen, QStringList{message});
        EXPECT_EQ(messages, (QStringList{message, message, message})); // again at "dodaj" and "dalej"
        // A null photo layer shows that "dodaj" was refused.
        EXPECT_TRUE(photoLayer.isNull());
        EXPECT_TRUE(stayedOpen);
        EXPECT_TRUE(order->repointed.empty());
        EXPECT_TRUE(tempFiles().isEmpty());
    }
}

TEST_F(Kalendar, AnUnreadablePhotoRefusesAddAndNextAndLeavesTheItem)
{
    // Kept so the cut-short copy is made from the real photo's bytes.
    const QByteArray intact = zk::test::readAll(order->photo);
    const struct Case {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"not a picture", "not a picture"},
        // Its filled-in part would print grey.
        {"a JPEG cut short", zk::test::spoiltJpeg(intact, zk::test::JpegFault::CutShort)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written before run, so opening reads the spoiled photo.
        zk::test::writeAll(order->photo, c.bytes);
        messages.clear();
        QStringList atOpen;
        bool photoPartEmpty = false;
        bool stillEmpty = false;
        run([&] {
            atOpen = messages;
            // The photo view stays empty when the photo cannot be read.
            photoPartEmpty = kal.Obraz->isEmpty();
            press(kal.DodajBtn);
            stillEmpty = kal.Image->layer(1).image.isNull();
            press(kal.DalejBtn);
        });
        const QString bad = QString::fromUtf8("Nieprawidłowy plik.");
        EXPECT_EQ(atOpen, QStringList{bad});
        EXPECT_EQ(messages, (QStringList{bad, bad, bad}));
        EXPECT_TRUE(photoPartEmpty);
        EXPECT_TRUE(stillEmpty);
        EXPECT_TRUE(stayedOpen);
        EXPECT_TRUE(order->repointed.empty());
        EXPECT_TRUE(tempFiles().isEmpty());
    }
}

TEST_F(Kalendar, NamesThatWouldLeaveTheirFolderAreRefused)
{
    // A template beside the format folder that a "../" would reach.
    ASSERT_TRUE(kal::writeTemplate(home.file("Kalendarze/x"), kal::kLato));
    struct Case {
        const char* format;
        const char* templateFile; // written into the format's folder, when given
        const char* message;
    } cases[] = {
        {"../Kalendarze/x", nullptr, "Nieprawidłowa nazwa formatu: ../Kalendarze/x."},
        {"..", nullptr, "Nieprawidłowa nazwa formatu: ..."},
        {"20x30\\..\\x", nullptr, "Nieprawidłowa nazwa formatu: 20x30\\..\\x."},
        {"20x30", "...jpg", "Nieprawidłowa nazwa wzoru: ..."},
        {"20x30", "a\\b.jpg", "Nieprawidłowa nazwa wzoru: a\\b."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // Removing the format folder means only a case with templateFile has templates to list.
        QDir(templates()).removeRecursively();
        order->format = c.format;
        if (c.templateFile) {
            ASSERT_TRUE(kal::writeTemplate(templates(), kal::kLato));
            // Sorted before "Lato": the template selected at the start.
            QFile::copy(templates() + "/Lato.jpg", templates() + "/" + c.templateFile);
        }
        messages.clear();
        int listed = -1;
        run([&] {
            // A refused format lists nothing. A refused template name is still listed beside Lato,
            // which gives two entries.
            listed = kal.Wybor->count();
            press(kal.DalejBtn);
        });
        const QString message = QString::fromUtf8(c.message);
        // One message at opening and one at "dalej".
        EXPECT_EQ(messages, (QStringList{message, message}));
        EXPECT_EQ(listed, c.templateFile ? 2 : 0);
        EXPECT_TRUE(stayedOpen);
        EXPECT_TRUE(order->repointed.empty());
        EXPECT_TRUE(tempFiles().isEmpty());
    }
}

TEST_F(Kalendar, AFailedSaveIsReportedAndTheCustomerMayTryAgain)
{
    const QString temp = home.file("Temp");
    struct Case {
        const char* name;
        std::function<void()> block;
    } cases[] = {
        {"Temp is a file", [&] { zk::test::writeAll(temp, "not a folder"); }},
        // A folder in which no file can be made, even by root.
        {"Temp in a read-only file system", [&] { ASSERT_TRUE(QFile::link("/proc/self", temp)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears whatever the last case left: a file or link through remove, a folder through
        // removeRecursively.
        QFile::remove(temp);
        QDir(temp).removeRecursively();
        c.block();
        // The file's contents are read before the run; a link gets no contents read here, so the
        // later check is skipped.
        const QByteArray blocker = QFileInfo(temp).isSymLink() ? QByteArray() : zk::test::readAll(temp);
        messages.clear();
        statuses.clear();
        order->repointed.clear();
        struct After {
            bool visible = false;
            QString status;
            std::vector<ComposedPhoto> repointed;
            QStringList messages;
            bool photoKept = false;
        } afterFailure;
        const int result = run([&] {
            press(kal.DodajBtn);
            press(kal.DalejBtn);
            // Snapshot after the failed "dalej": the window is still shown, the status is cleared,
            // nothing is repointed and the photo part is kept.
            afterFailure = {kal.isVisible(), kal.FileLab->text(), order->repointed, messages,
                            !kal.Obraz->isEmpty() && !kal.Image->layer(1).image.isNull()};
            // Once Temp can be written, the same composition is saved.
            QFile::remove(temp);
            // The retry must save the same composition without a new "dodaj".
            press(kal.DalejBtn);
        });
        EXPECT_TRUE(afterFailure.visible);
        EXPECT_TRUE(afterFailure.status.isEmpty());
        EXPECT_TRUE(afterFailure.repointed.empty());
        EXPECT_TRUE(afterFailure.photoKept);
        EXPECT_EQ(afterFailure.messages, QStringList{QString::fromUtf8("Nie udało się zachować obrazka.")});
        // While the failure message shows, the status still reads as saving, and it is cleared
        // afterwards; value(0) gives an empty string if no message came.
        EXPECT_EQ(statuses.value(0), QString::fromUtf8("Trwa zachowywanie obrazka. Proszę czekać..."));
        if (!blocker.isEmpty()) {
            EXPECT_EQ(blocker, "not a folder");
        }
        EXPECT_EQ(result, zk::mrOk);
        ASSERT_EQ(order->repointed.size(), 1u);
        // Temp starts empty in each case, so the one saved file takes the first number.
        EXPECT_EQ(tempFiles(), QStringList{"IMG_00010.jpg"});
        EXPECT_EQ(zk::readImageSize(home.file("Temp/IMG_00010.jpg")), kal::kLato.size);
    }
}

TEST_F(Kalendar, CancelAndTheCloseBoxChangeNothingAndHelpOpensItsPage)
{
    // Both ways out are tried: the cancel button, then the close box.
    for (const bool closeBox : {false, true}) {
        const int result = run([&] {
            press(kal.DodajBtn);
            // The help button, pressed once per pass; the test expects one recorded URL each time.
            press(kal.Logo);
            if (closeBox)
                kal.close();
            else
                press(kal.WrocBtn);
        });
        EXPECT_EQ(result, zk::mrCancel);
        EXPECT_FALSE(stayedOpen);
        // Cancelling or closing is expected to bring the composition back to one layer before run
        // samples it.
        EXPECT_EQ(layersAfterWork, 1);
    }
    EXPECT_TRUE(order->repointed.empty());
    EXPECT_TRUE(tempFiles().isEmpty());
    EXPECT_EQ(urls, QStringList(2, "http://www.zenkavo.pl/pomoc7.htm"));
    // Without a photo selected in the order, nothing can be saved.
    order->selected = false;
    messages.clear();
    // Only "dalej" is pressed: it is refused with a single message and the window stays open.
    run([&] { press(kal.DalejBtn); });
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(messages, QStringList{QString::fromUtf8("Proszę zaznaczyć zdjęcie")});
    EXPECT_TRUE(tempFiles().isEmpty());
}

} // namespace
