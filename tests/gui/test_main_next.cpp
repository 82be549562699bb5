/*
 * Tests the main window's Next button over a fresh program folder: the guards that stop before any
 * dialog, the dialogs asked in turn, and the order list handed to the format window with starting
 * captions. The fixture writes both catalogue files, answers each modal dialog by script with
 * cancel, and fills the main list with three photos out of name order, each holding its own TOpis
 * record. inFormatWindow runs while the format window is modal, so a test can look at, change or
 * break the shared list there, then check that it comes back to the main window's right panel.
 */
#include "ShownRecorder.h"
#include "TestSupport.h"
#include "app/Globals.h"
#include "app/Main.h"
#include "app/Options.h"
#include "order/Wybrane.h"
#include "order/rules/Opis.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ThumbList.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using zk::Caption;

// The main window over a program folder with catalogues; dialogs answered by script.
struct Next : ::testing::Test, zk::test::ShownRecorder {
    zk::test::TempHome home;
    QStringList asked;
    int wymus = 1;   // the answer of the format-mode dialog
    int profile = 1; // the answer of the profile dialog
    // Called from the modal handler while FWybrane is up, with the list in the format window.
    std::function<void()> inFormatWindow = [] {};

    void SetUp() override
    {
        // Both catalogues exist from the start; the guard test removes them to reach the messages.
        zk::test::writeAll(home.file("formaty.xml"), "<formaty/>");
        zk::test::writeAll(home.file("punkty.xml"), "");
        zk::Form::setModalHandler([this](zk::Form& f) -> std::optional<int> {
            asked << f.objectName();
            if (&f == FWymus)
                FWymus->Answer = wymus;
            if (&f == FProfil)
                FProfil->Answer = profile;
            if (&f == FWybrane)
                inFormatWindow();
            return zk::mrCancel;
        });
        createGlobals();
        // Out of name order, so a test would show it if the captions or items were reordered.
        for (const char* name : {"b.jpg", "a.jpg", "c.jpg"}) {
            const int j = A->Multi->appendItem(QImage(), QString("/photos/") + name);
            A->Multi->setCaption(j, Caption::Bottom, name);
            A->Multi->setPayload(j, std::make_unique<TOpis>());
        }
    }
    void TearDown() override
    {
        destroyGlobals();
        zk::Form::setModalHandler({});
    }
    QStringList captions(Caption which) const
    {
        QStringList c;
        for (int i = 0; i < A->Multi->count(); ++i)
            c << A->Multi->caption(i, which);
        return c;
    }
};

TEST_F(Next, GuardsStopBeforeAnyQuestion)
{
    A->AddingPhotos = true;
    // While photos are being added the button does nothing, not even a message.
    A->DalejBtnClick();
    EXPECT_TRUE(asked.isEmpty());
    A->AddingPhotos = false;

    QFile::remove(home.file("punkty.xml"));
    A->DalejBtnClick();
    EXPECT_EQ(messages, QStringList{"Brak pliku z punktami odbioru. Proszę się zalogować do systemu."});
    QFile::remove(home.file("formaty.xml"));
    // With both files gone the formats message comes, so the formats file is checked before the
    // points file.
    A->DalejBtnClick();
    EXPECT_EQ(messages.last(), "Brak pliku z dostępnymi formatami. Proszę się zalogować do systemu.");
    EXPECT_TRUE(asked.isEmpty());

    A->Multi->clear();
    // With the files present and the list empty, only FProsze is asked.
    A->DalejBtnClick();
    EXPECT_EQ(asked, QStringList{"FProsze"});
}

TEST_F(Next, AsksTheDialogsInOrderAndGivesTheStartingCaptions)
{
    struct Case {
        bool professional;
        int wymus;
        int profile;
        QStringList dialogs;
        const char* format;
        bool wantProfile;
    };
    // Professional mode adds FProfil; a format-mode answer of 0 gives the range caption;
    // WantProfile ends up true only when professional mode meets a profile answer of 1.
    const Case cases[] = {
        {false, 1, 1, {"FWersja", "FWymus", "FWybrane"}, "10x15 błyszczący", false},
        {false, 0, 1, {"FWersja", "FWymus", "FWybrane"}, "10x...30 błyszczący", false},
        {true, 1, 1, {"FWersja", "FWymus", "FProfil", "FWybrane"}, "10x15 błyszczący", true},
        {true, 1, 0, {"FWersja", "FWymus", "FProfil", "FWybrane"}, "10x15 błyszczący", false},
    };
    for (const Case& c : cases) {
        asked.clear();
        A->ProfessionalMode = c.professional;
        wymus = c.wymus;
        profile = c.profile;
        QStringList formats, copies;
        bool inFormat = false;
        QList<bool> profiles;
        inFormatWindow = [&] {
            // True only when the format window holds this very list, outside the right panel, with
            // the main window hidden.
            inFormat = FWybrane->Multi == A->Multi && A->Multi->parentWidget() != A->PanelPrawo && !A->isVisible();
            formats = captions(Caption::Info);
            copies = captions(Caption::Top);
            for (int i = 0; i < A->Multi->count(); ++i)
                profiles << A->Multi->payload<TOpis>(i)->WantProfile;
        };
        A->DalejBtnClick();
        EXPECT_EQ(asked, c.dialogs);
        EXPECT_TRUE(inFormat);
        EXPECT_EQ(FWybrane->PaperCode, 1);
        EXPECT_EQ(formats, QStringList(3, QString::fromUtf8(c.format)));
        EXPECT_EQ(copies, QStringList(3, "Liczba kopii: 1"));
        EXPECT_EQ(profiles, QList<bool>(3, c.wantProfile));
        // Back in the main window without the order's captions.
        EXPECT_EQ(A->Multi->parentWidget(), A->PanelPrawo);
        // Once back, the Info and Top captions are emptied again.
        EXPECT_EQ(captions(Caption::Info), QStringList(3, ""));
        EXPECT_EQ(captions(Caption::Top), QStringList(3, ""));
    }
}

TEST_F(Next, TheListComesBackWithTheMainWindowsBindingsOnly)
{
    A->DalejBtnClick();
    ASSERT_EQ(A->Multi->parentWidget(), A->PanelPrawo);
    // A click shows the file name; Delete removes one photo once.
    A->Multi->select(1);
    // After the round trip a click shows the file name and Delete removes exactly one photo, so
    // the format window left no bindings of its own behind.
    QTest::mouseClick(A->Multi->viewport(), Qt::LeftButton, {}, A->Multi->itemRect(2).center());
    EXPECT_EQ(A->FileLab->text(), "/photos/c.jpg");
    QTest::keyClick(A->Multi, Qt::Key_Delete);
    EXPECT_EQ(A->Multi->count(), 2);
    EXPECT_EQ(A->IleLab->text(), "2");
}

TEST_F(Next, ARepeatedOrderKeepsItsFormatsAndAsksLess)
{
    // A repeated order skips FWymus, keeps the Info captions and the paper, resets the copies to 1
    // and clears the repeat flag.
    A->RepeatFromArchive = true;
    A->ProfessionalMode = true;
    FWybrane->PaperCode = 3;
    for (int i = 0; i < 3; ++i) {
        A->Multi->setCaption(i, Caption::Info, "13x18 matowy");
        A->Multi->setCaption(i, Caption::Top, "Liczba kopii: 7");
    }
    QStringList formats, copies;
    inFormatWindow = [&] {
        formats = captions(Caption::Info);
        copies = captions(Caption::Top);
    };
    A->DalejBtnClick();
    EXPECT_EQ(asked, (QStringList{"FWersja", "FProfil", "FWybrane"}));
    EXPECT_EQ(formats, QStringList(3, "13x18 matowy"));
    EXPECT_EQ(copies, QStringList(3, "Liczba kopii: 1"));
    EXPECT_EQ(FWybrane->PaperCode, 3);
    EXPECT_FALSE(A->RepeatFromArchive);
}

TEST_F(Next, AFailureInTheFormatWindowStillGivesTheListBack)
{
    // The throw leaves the dialog; the Next handler must still return the list to the panel and
    // show the main window.
    inFormatWindow = [] { throw std::runtime_error("broken"); };
    A->DalejBtnClick();
    EXPECT_EQ(A->Multi->parentWidget(), A->PanelPrawo);
    EXPECT_TRUE(A->Multi->isVisibleTo(A));
    EXPECT_EQ(A->Multi->count(), 3);
    EXPECT_TRUE(A->isVisible());
    A->hide();
}

TEST_F(Next, ThePhotoCountShowsTheListAsItComesBack)
{
    const struct {
        const char* what;
        std::function<void()> inFormatWindow;
        const char* count;
    } cases[] = {
        {"photos removed",
         [] {
             // Removing items 0 and 2 of 3 leaves 1.
             FWybrane->Multi->removeItems({0, 2});
         },
         "1"},
        {"sent (the list emptied)", [] { FWybrane->Multi->clear(); }, "0"},
        {"nothing changed", [] {}, "3"},
    };
    for (const auto& c : cases) {
        // Refilled to three each round, and the count label reset, before the next press.
        while (A->Multi->count() < 3) {
            const int j = A->Multi->appendItem(QImage(), "/photos/x.jpg");
            A->Multi->setPayload(j, std::make_unique<TOpis>());
        }
        A->MultiImageSelect(-1);
        ASSERT_EQ(A->IleLab->text(), "3");
        inFormatWindow = c.inFormatWindow;
        A->DalejBtnClick();
        EXPECT_EQ(A->IleLab->text(), c.count) << c.what;
    }
    A->hide();
}

TEST_F(Next, TheOrderListKeepsItsCaptionStripsInTheFormatWindow)
{
    // The format window draws over the strips at the list's own heights.
    const int inMain = A->Multi->stripHeight();
    int inFormat = 0;
    inFormatWindow = [&] { inFormat = FWybrane->Multi->stripHeight(); };
    A->DalejBtnClick();
    EXPECT_EQ(inFormat, inMain);
    EXPECT_EQ(inMain, A->Multi->captionHeight());
    A->hide();
}

TEST_F(Next, ClosingTheProgramFromTheFormatWindowShowsNothingAgain)
{
    // "tak" to the format window's quit question closes the main window.
    inFormatWindow = [] { A->close(); };
    A->DalejBtnClick();
    EXPECT_TRUE(zk::Form::quitRequested());
    EXPECT_FALSE(A->isVisible());
    EXPECT_EQ(A->Multi->parentWidget(), A->PanelPrawo);
}

} // namespace
