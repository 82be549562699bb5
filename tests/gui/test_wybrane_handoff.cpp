// The format window's next step and hand-off, driven like a customer with the
// program's windows: the photo-count limits, the pick-up routes, the send
// review, the login, the archive answer, the send's outcome and its clean-up,
// and the close question. Every dialog is answered by script.
#include "FakeBurner.h"
#include "TestSupport.h"
#include "app/Globals.h"
#include "app/Main.h"
#include "disc/Cdunit.h"
#include "lab/Data.h"
#include "lab/Leci.h"
#include "lab/Logowanie.h"
#include "order/Odbior.h"
#include "order/Wybrane.h"
#include "order/rules/Captions.h"
#include "order/rules/Opis.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ThumbList.h"
#include "widgets/Questions.h"
#include "widgets/Wcbutton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

using zk::Caption;

const QString kGloss = QString::fromUtf8(" błyszczący");
const QString kNoPhotos = QString::fromUtf8("Brak zdjęć do wysłania.");

// Paper 1, forced format, gloss: formats with and without photo-count limits.
// Paper 0 has an "Album" of its own with other limits, listed first.
const QByteArray kCatalogue =
    "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n<formaty><lista>"
    "<f Papier=\"0\" Dynamik=\"0\" Nazwa=\"Album\" MinIlosc=\"5\" MaxIlosc=\"5\"/>"
    "<f Papier=\"1\" Dynamik=\"0\" Nazwa=\"10x15\"/>"
    "<f Papier=\"1\" Dynamik=\"0\" Nazwa=\"Album\" MinIlosc=\"2\" MaxIlosc=\"3\"/>"
    "<f Papier=\"1\" Dynamik=\"0\" Nazwa=\"TylkoMin\" MinIlosc=\"10\"/>"
    "<f Papier=\"1\" Dynamik=\"0\" Nazwa=\"ZlyMax\" MinIlosc=\"2\" MaxIlosc=\"x\"/>"
    "<f Papier=\"1\" Dynamik=\"0\" Nazwa=\"Puste\" MinIlosc=\"0\" MaxIlosc=\"9\"/>"
    "</lista><dostepnosc>"
    "<a Nazwa=\"10x15\" grad=\"0\" Papier=\"1\"/><a Nazwa=\"Album\" grad=\"0\" Papier=\"1\"/>"
    "<a Nazwa=\"TylkoMin\" grad=\"0\" Papier=\"1\"/><a Nazwa=\"ZlyMax\" grad=\"0\" Papier=\"1\"/>"
    "<a Nazwa=\"Puste\" grad=\"0\" Papier=\"1\"/>"
    "</dostepnosc></formaty>\r\n";

// Counts the close events a window receives.
class CloseSpy : public QObject {
public:
    int closes = 0;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close)
            ++closes;
        return QObject::eventFilter(watched, event);
    }
};

struct AtSend {
    bool sendFinished = true;
    bool prepareOrder = false;
    bool freshStart = false;
    bool archive = false;
};

// The format window of the program over its own order list, shown, with the
// dialogs answered by the members below.
struct Handoff : ::testing::Test {
    zk::test::TempHome home;
    QStringList asked;    // the dialogs and message boxes, in order
    QStringList messages; // the message boxes' texts

    // Answers.
    int route = 2;
    const char* pickUpFrame = nullptr; // null: no border; "4", "10" or "both"
    int frameColour = 0;
    const char* reviewButton = "DalejBtn";
    bool loginAccepts = true;
    const char* keepButton = "DodajBtn";
    bool sendFinishes = true;
    const char* quitButton = "DodajAllBtn";
    const char* goBackButton = "DodajAllBtn";

    // What the dialogs saw.
    QString dynamik, ramka;
    QList<QStringList> reviewRows;
    AtSend atSend;
    // The sending window's thread, never started: it holds the send's flags.
    TWysylanie sendThread;

    CloseSpy mainClosed;
    zk::ThumbList* list = nullptr;
    zk::test::FakeBurner* fakeBurner = nullptr;

    void SetUp() override
    {
        zk::test::writeAll(home.file("formaty.xml"), kCatalogue);
        QDir().mkpath(home.file("Temp"));
        zk::setMessageSink([this](const zk::Message& m) {
            asked << "message";
            messages << m.text;
            return zk::IdOk;
        });
        zk::Form::setModalHandler([this](zk::Form& f) { return answer(f); });
        createGlobals();
        FLeci->setSendThread(&sendThread);
        auto burner = std::make_unique<zk::test::FakeBurner>();
        fakeBurner = burner.get();
        FCD->setBurner(std::move(burner));
        // The main window's start-up work is not part of these tests.
        A->FirstActivation = false;
        A->installEventFilter(&mainClosed);
        list = new zk::ThumbList;
        list->setMultiSelect(true);
    }
    void TearDown() override
    {
        delete FWybrane->releaseOrderList();
        destroyGlobals();
        zk::Form::setModalHandler({});
        zk::setMessageSink({});
    }

    std::optional<int> answer(zk::Form& f)
    {
        asked << f.objectName();
        if (&f == FOdbior) {
            FOdbior->OrderRoute = route;
            const QByteArray frame(pickUpFrame ? pickUpFrame : "");
            FOdbior->Ramka4Box->setDown(frame == "4" || frame == "both");
            FOdbior->Ramka10Box->setDown(frame == "10" || frame == "both");
            FOdbior->RamkaKolor->setItems(
                {QString::fromUtf8("biała"), "czarna", QString::fromUtf8("żółta"), "czerwona", "zielona", "niebieska"});
            FOdbior->RamkaKolor->setItemIndex(frame.isEmpty() ? -1 : frameColour);
            return zk::mrOk;
        }
        if (&f == FDoWyslania) {
            dynamik = FDoWyslania->Dynamik->text();
            ramka = FDoWyslania->Ramka->text();
            reviewRows.clear();
            for (int r = 0; r < FDoWyslania->Razem->rowCount(); ++r) {
                QStringList row;
                for (int c = 0; c < 3; ++c)
                    row << FDoWyslania->Razem->item(r, c)->text();
                reviewRows << row;
            }
            return FDoWyslania->answerByButton(reviewButton);
        }
        if (&f == FLogin) {
            FLogin->LoggedIn = loginAccepts;
            return zk::mrOk;
        }
        if (&f == FZachowac)
            return FZachowac->answerByButton(keepButton);
        if (&f == FZamknac)
            return FZamknac->answerByButton(quitButton);
        if (&f == FPowrot)
            return FPowrot->answerByButton(goBackButton);
        if (&f == FLeci) {
            atSend = {DM->SendFinished, sendThread.State.PrepareOrder, FLeci->FreshStart,
                      sendThread.State.ArchiveOrder};
            // The send ends as a finished or an unfinished run leaves it.
            DM->SendFinished = sendFinishes;
            return zk::mrOk;
        }
        if (auto* dialog = qobject_cast<TBorderlessDialog*>(&f))
            return dialog->answerByButton("DodajBtn");
        return zk::mrCancel;
    }

    void addPhotos(const QStringList& formatCaptions, int copies = 1)
    {
        for (const QString& caption : formatCaptions) {
            QImage thumb(30, 20, QImage::Format_RGB888);
            thumb.fill(Qt::gray);
            const int i = list->appendItem(thumb, home.file(QString("p%1.jpg").arg(list->count())));
            list->setCaption(i, Caption::Info, caption);
            list->setCaption(i, Caption::Top, kCopiesPrefix + QString::number(copies));
            list->setPayload(i, std::make_unique<TOpis>());
        }
    }

    // Shows the format window over the list, as the main window's Next leaves it.
    void open(int paperCode = 1, bool forced = true, int serviceKind = 0)
    {
        FWybrane->PaperCode = paperCode;
        FWybrane->ServiceKind = serviceKind;
        FWybrane->WymusBox->setChecked(forced);
        FWybrane->adoptOrderList(list);
        A->hide();
        const int before = FWybrane->activateCount();
        FWybrane->Show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return FWybrane->activateCount() > before; }, 5000));
        FWybrane->ZrobNalepkeClick();
        asked.clear();
    }

    void highlight(const QString& format)
    {
        for (int i = 0; i < FWybrane->Formaty->count(); ++i)
            if (FWybrane->Formaty->caption(i, Caption::Bottom) == format)
                FWybrane->Formaty->select(i);
        ASSERT_EQ(FWybrane->Formaty->caption(FWybrane->Formaty->selectedIndex(), Caption::Bottom), format);
    }

    void next()
    {
        asked.clear();
        messages.clear();
        QTest::mouseClick(FWybrane->DalejBtn, Qt::LeftButton);
    }

    void writeTemp(const QStringList& names)
    {
        for (const QString& name : names)
            zk::test::writeAll(home.file("Temp/" + name), "x");
    }
    QStringList temp() const { return QDir(home.file("Temp")).entryList(QDir::Files, QDir::Name); }
};

// The whole send, for a customer not yet logged in.
const QStringList kSend{"FOdbior", "FDoWyslania", "FLogin", "FZachowac", "FLeci"};

TEST_F(Handoff, ThePhotoCountLimitsOfTheHighlightedFormat)
{
    addPhotos({"10x15" + kGloss});
    open();
    route = 0;
    struct Case {
        const char* format;
        int photos;
        QString message; // empty: the step goes on to the pick-up window
    };
    const Case cases[] = {
        {"10x15", 1, {}},
        {"Album", 1, QString::fromUtf8("Minimalna liczba zdjęć dla wybranego albumu to 2.")},
        {"Album", 2, {}},
        {"Album", 3, {}},
        {"Album", 4, QString::fromUtf8("Maksymalna liczba zdjęć dla wybranego albumu to 3.")},
        // Only one limit, or one that is not a number: no limits at all.
        {"TylkoMin", 1, {}},
        {"ZlyMax", 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " " << c.photos);
        while (list->count() > c.photos)
            list->removeItems({0});
        // The photos' own formats do not count: they stay 10x15.
        while (list->count() < c.photos)
            addPhotos({"10x15" + kGloss});
        highlight(c.format);
        next();
        if (c.message.isEmpty()) {
            EXPECT_EQ(asked, QStringList{"FOdbior"});
        } else {
            EXPECT_EQ(asked, QStringList{"message"});
            EXPECT_EQ(messages, QStringList{c.message});
        }
        EXPECT_TRUE(FWybrane->isVisible());
    }

    // Without the catalogue file there are no limits.
    QFile::remove(home.file("formaty.xml"));
    highlight("Album");
    next();
    EXPECT_EQ(asked, QStringList{"FOdbior"});
}

TEST_F(Handoff, NoOrderLeavesWithoutPhotosAfterANoToTheWayBack)
{
    addPhotos({"10x15" + kGloss, "10x15" + kGloss});
    open();
    // A format whose limits let an empty order through.
    highlight("Puste");
    FWybrane->Multi->selectAll();
    QTest::mouseClick(FWybrane->UsunBtn, Qt::LeftButton);
    // The way back was asked and answered "Nie".
    EXPECT_EQ(asked, QStringList({"message", "FPowrot"}));
    ASSERT_TRUE(FWybrane->isVisible());
    ASSERT_EQ(list->count(), 0);

    next();
    EXPECT_EQ(asked, QStringList{"message"});
    EXPECT_EQ(messages, QStringList{kNoPhotos});
}

TEST_F(Handoff, ThePickUpRouteDecidesWhereTheOrderGoes)
{
    addPhotos({"10x15" + kGloss});
    open(1, true);
    struct Case {
        int route;
        QStringList recorders;
        QStringList asked;
        QStringList messages;
    };
    const QStringList two{"stdio:/tmp/a.iso", "/dev/sr0 HL DVD"};
    const Case cases[] = {
        {0, two, {"FOdbior"}, {}},
        {1, two, {"FOdbior", "FCD"}, {}},
        {1, {}, {"FOdbior", "message"}, {QString::fromUtf8("Brak dostępnych nagrywarek !!!")}},
        {2, two, kSend, {}},
    };
    sendFinishes = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.route << " with " << c.recorders.size() << " recorders");
        route = c.route;
        fakeBurner->devices = c.recorders;
        fakeBurner->calls.clear();
        next();
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(messages, c.messages);
        if (c.asked.contains("FCD")) {
            // The disc window came with the recorders listed, the first chosen
            // and its speeds read.
            ASSERT_EQ(FCD->Drives->count(), 2);
            EXPECT_EQ(FCD->Drives->currentText(), two.first());
            EXPECT_EQ(fakeBurner->deviceId, two.first());
            EXPECT_EQ(fakeBurner->calls.mid(0, 2), QStringList({"InitializeASPI", "Devices"}));
            EXPECT_GT(FCD->Speed->count(), 1);
        }
        // The pick-up window got the order's paper and kind.
        EXPECT_EQ(FOdbior->paperCode(), 1);
        EXPECT_EQ(FOdbior->serviceKind(), 0);
        // The format window stays with its order.
        EXPECT_TRUE(FWybrane->isVisible());
        EXPECT_EQ(list->count(), 1);
    }
}

TEST_F(Handoff, TheReviewShowsTheModeAndTheBorder)
{
    addPhotos({"10x15" + kGloss});
    reviewButton = "WrocBtn";
    struct Case {
        bool forced;
        const char* frame;
        int colour;
        const char* dynamik;
        QString ramka;
    };
    const Case cases[] = {
        {true, nullptr, 0, "Format wymuszony", "Brak ramki"},
        {false, "4", 0, "Format dynamiczny", QString::fromUtf8("Ramka 4mm - biała")},
        {true, "10", 5, "Format wymuszony", "Ramka 10mm - niebieska"},
        {true, "both", 2, "Format wymuszony", QString::fromUtf8("Ramka 10mm - żółta")},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.forced << " " << (c.frame ? c.frame : "-"));
        FWybrane->WymusBox->setChecked(c.forced);
        pickUpFrame = c.frame;
        frameColour = c.colour;
        next();
        // "wróć" in the review: nothing more, the window stays.
        EXPECT_EQ(asked, QStringList({"FOdbior", "FDoWyslania"}));
        EXPECT_EQ(dynamik, c.dynamik);
        EXPECT_EQ(ramka, c.ramka);
        EXPECT_TRUE(FWybrane->isVisible());
    }
}

TEST_F(Handoff, TheReviewRowsComeFromTheSummaryData)
{
    struct Case {
        const char* name;
        int paper;
        int kind;
        QStringList captions;
        QList<QStringList> rows;
    };
    const Case cases[] = {
        {"prints",
         1,
         0,
         {"13x18 matowy", "10x15" + kGloss, "10x15" + kGloss, "10x15 jedwab", "10x15 metalik"},
         {{"10x15", QString::fromUtf8("Błysk"), "6"},
          {"10x15", "Metalik", "3"},
          {"10x15", "Jedwab", "3"},
          {"13x18", "Matowy", "3"}}},
        // "=" and "]" in a format name stay in the name.
        {"odd names",
         1,
         0,
         {"A=B]C" + kGloss, "9x13"},
         {{"9x13", "", "3"}, {"A=B]C", QString::fromUtf8("Błysk"), "3"}}},
        // Other orders show each entry whole.
        {"album", 40, 4, {"Album=1]", "Album=1]", "Album2 matowy"}, {{"Album=1]", "", "6"}, {"Album2M", "", "3"}}},
    };
    reviewButton = "WrocBtn";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list->clear();
        addPhotos(c.captions, 3);
        FWybrane->hide();
        open(c.paper, true, c.kind);
        // The captions under test, whatever the activation did.
        for (int i = 0; i < c.captions.size(); ++i)
            list->setCaption(i, Caption::Info, c.captions[i]);
        FWybrane->ZrobNalepkeClick();
        next();
        EXPECT_EQ(asked, QStringList({"FOdbior", "FDoWyslania"}));
        EXPECT_EQ(reviewRows, c.rows);
    }
}

TEST_F(Handoff, TheLoginIsAskedOnlyWhenNotLoggedIn)
{
    addPhotos({"10x15" + kGloss});
    open();
    struct Case {
        bool loggedIn;
        bool accepts;
        QStringList asked;
    };
    const Case cases[] = {
        {true, false, {"FOdbior", "FDoWyslania", "FZachowac", "FLeci"}},
        {false, true, kSend},
        {false, false, {"FOdbior", "FDoWyslania", "FLogin", "FZalogowac"}},
    };
    sendFinishes = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.loggedIn << c.accepts);
        FLogin->LoggedIn = c.loggedIn;
        loginAccepts = c.accepts;
        next();
        EXPECT_EQ(asked, c.asked);
        // After a send, and after a refused login, the next order logs in again.
        EXPECT_FALSE(FLogin->LoggedIn);
        EXPECT_TRUE(FWybrane->isVisible());
    }
}

TEST_F(Handoff, TheArchiveAnswerReachesTheSendingWindow)
{
    addPhotos({"10x15" + kGloss});
    open();
    sendFinishes = false;
    for (const auto& [button, archive] : {std::pair{"DodajBtn", true}, std::pair{"DodajAllBtn", false}}) {
        SCOPED_TRACE(button);
        keepButton = button;
        DM->SendFinished = true; // left from an earlier send
        sendThread.State.ArchiveOrder = !archive;
        next();
        EXPECT_EQ(asked, kSend);
        EXPECT_EQ(atSend.archive, archive);
        EXPECT_FALSE(atSend.sendFinished);
        EXPECT_TRUE(atSend.prepareOrder);
        EXPECT_TRUE(atSend.freshStart);
    }
}

TEST_F(Handoff, AFinishedSendCleansUpAndGivesTheMainWindowBack)
{
    addPhotos({"10x15" + kGloss, "13x18" + kGloss});
    open();
    writeTemp({"p0.jpg", "P1.JPG", "p0.ftn", "x.jpeg", "notes.txt"});
    A->FileLab->setText("/photos/p0.jpg");

    next();
    EXPECT_EQ(asked, kSend);
    // Photos go; description files and other files stay.
    EXPECT_EQ(temp(), QStringList({"notes.txt", "p0.ftn", "x.jpeg"}));
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(FWybrane->orderSummary().entries.size(), 0);
    EXPECT_TRUE(FWybrane->OrderSent);
    EXPECT_FALSE(FLogin->LoggedIn);
    // Closed without the quit question; the main window is back.
    EXPECT_FALSE(FWybrane->isVisible());
    EXPECT_TRUE(A->isVisible());
    EXPECT_EQ(A->FileLab->text(), "");
    EXPECT_EQ(mainClosed.closes, 0);
    A->hide();
}

TEST_F(Handoff, AnUnfinishedSendKeepsTheOrderForAnotherTry)
{
    addPhotos({"10x15" + kGloss, "13x18" + kGloss});
    open();
    writeTemp({"p0.jpg", "p0.ftn", "P1.FTN", "notes.txt"});
    FLogin->LoggedIn = true;
    sendFinishes = false;

    next();
    EXPECT_EQ(asked, QStringList({"FOdbior", "FDoWyslania", "FZachowac", "FLeci"}));
    EXPECT_EQ(temp(), QStringList({"notes.txt", "p0.jpg"}));
    EXPECT_EQ(list->count(), 2);
    EXPECT_FALSE(FWybrane->OrderSent);
    EXPECT_TRUE(FWybrane->isVisible());
    EXPECT_FALSE(A->isVisible());

    // The second try goes through the pick-up window and a new login.
    EXPECT_FALSE(FLogin->LoggedIn);
    sendFinishes = true;
    next();
    EXPECT_EQ(asked, kSend);
    EXPECT_FALSE(FWybrane->isVisible());
    A->hide();
}

TEST_F(Handoff, ClosingAsksWhetherToEndTheProgram)
{
    addPhotos({"10x15" + kGloss});
    struct Case {
        const char* name;
        bool goingBack;
        bool orderSent;
        const char* answer;
        QStringList asked;
        bool stays;
        int mainCloses;
    };
    const Case cases[] = {
        {"no", false, false, "DodajAllBtn", {"FZamknac"}, true, 0},
        {"yes", false, false, "DodajBtn", {"FZamknac"}, false, 1},
        {"went back", true, false, "DodajBtn", {}, false, 0},
        {"sent", false, true, "DodajBtn", {}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!FWybrane->isVisible())
            open();
        mainClosed.closes = 0;
        FWybrane->GoingBack = c.goingBack;
        FWybrane->OrderSent = c.orderSent;
        quitButton = c.answer;
        asked.clear();
        FWybrane->close();
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(FWybrane->isVisible(), c.stays);
        EXPECT_EQ(mainClosed.closes, c.mainCloses);
    }
}

} // namespace
