/*
 * Tests the six option dialogs that createGlobals builds, each looked up by object name through
 * the fixture. Every test first sets a dialog's Answer, and for two dialogs also a bool the dialog
 * writes back, to a known start, then shows the dialog modally. Real clicks and keys reach the
 * dialog through whenShown, which runs a callback once the modal loop is running. The other path
 * replaces the loop with a handler from zk::Form::setModalHandler, which TearDown clears before
 * destroyGlobals. Tables of presses and cases drive the tests, so one loop checks every dialog and
 * button pair.
 */
#include "TestSupport.h"
#include "app/Globals.h"
#include "app/Main.h"
#include "app/Options.h"
#include "widgets/Wcbutton.h"

#include <QLabel>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

// The option dialogs as the program creates them, with the main window whose
// members two of them answer.
class Options : public ::testing::Test {
protected:
    // A member, so it is built before SetUp creates the globals and destroyed only after TearDown
    // has destroyed them.
    zk::test::TempHome home;

    void SetUp() override { createGlobals(); }
    void TearDown() override
    {
        // Without this, a handler installed by one test, such as the seam test's, would answer the
        // dialogs of the next test instead of its real modal loop.
        zk::Form::setModalHandler({});
        destroyGlobals();
    }

    // Linear search over the six dialog globals by objectName; an unknown name gives nullptr,
    // which the click and look tests stop on with ASSERT_TRUE.
    static TFOption* dialog(const QString& name)
    {
        for (TFOption* d : {FWyborGadzetow, FWersja, FPapier, FWymus, FProfil, FSaturacja}) {
            if (d->objectName() == name)
                return d;
        }
        return nullptr;
    }
    // The main window's member a dialog writes itself; nullptr for the others.
    static bool* mainMember(const QString& name)
    {
        // Only these two names have such a member; the tests set it together with Answer, so a
        // choice must change both.
        if (name == "FWersja")
            return &A->ProfessionalMode;
        if (name == "FSaturacja")
            return &A->MoreSaturation;
        return nullptr;
    }
};

// Runs fn inside the modal loop once the window is up.
void whenShown(zk::Form& f, std::function<void()> fn)
{
    // The connection is single-shot, so each call affects only the next showing. The zero timer
    // queues fn, so it runs from inside the modal loop after the shownModal emission has returned.
    // Callers capture locals by reference, which works because ShowModal blocks until fn has run.
    QObject::connect(
        &f, &zk::Form::shownModal, &f, [fn] { QTimer::singleShot(0, fn); }, Qt::SingleShotConnection);
}

// The point a customer clicks: the middle of the choice's title, which lies
// over the picture, or the picture's middle where no text lies over it.
QPoint clickPoint(TFOption& d, TWCButton* button)
{
    // The first label whose whole geometry lies inside the button's geometry is taken as that
    // choice's title.
    for (QLabel* label : d.panel()->findChildren<QLabel*>()) {
        if (button->geometry().contains(label->geometry()))
            return label->geometry().center();
    }
    return button->geometry().center();
}

// One expected outcome: clicking the named picture of the named dialog must leave Answer equal to
// answer.
struct Press {
    const char* dialog;
    const char* button;
    int answer;
};

// Twelve rows, two per dialog. The two pictures of each dialog give different answers, so a click
// on the wrong picture cannot pass.
const Press kPresses[] = {
    {"FWyborGadzetow", "StopBtn", 0}, {"FWyborGadzetow", "WCButton2", 4}, {"FWersja", "CheckBtn", 1},
    {"FWersja", "WCButton1", 0},      {"FPapier", "StopBtn", 1},          {"FPapier", "WCButton1", 4},
    {"FWymus", "CheckBtn", 0},        {"FWymus", "WCButton1", 1},         {"FProfil", "CheckBtn", 1},
    {"FProfil", "WCButton1", 0},      {"FSaturacja", "CheckBtn", 0},      {"FSaturacja", "WCButton1", 1},
};

TEST_F(Options, EachPictureAnswersItsValueAndCloses)
{
    for (const Press& p : kPresses) {
        SCOPED_TRACE(std::string(p.dialog) + "." + p.button);
        TFOption* d = dialog(p.dialog);
        ASSERT_TRUE(d);
        // Start from another answer, so that the click must change it.
        const int other = p.answer == 0 ? 1 : 0;
        d->Answer = other;
        bool* member = mainMember(p.dialog);
        // The member gets the bool of the starting answer, so answer 1 starts it at false.
        if (member)
            *member = other != 0;
        TWCButton* button = d->button(p.button);
        ASSERT_TRUE(button);

        // Stays nullptr if nothing lies under the point, and then the equality check below fails.
        QWidget* receiver = nullptr;
        whenShown(*d, [&] {
            const QPoint at = clickPoint(*d, button);
            // childAt passes over widgets that are transparent for mouse events, so the button is
            // found only if the title label over it lets mouse events through.
            receiver = d->panel()->childAt(at);
            if (receiver)
                QTest::mouseClick(receiver, Qt::LeftButton, {}, receiver->mapFrom(d->panel(), at));
            // A hit on the right picture has already ended the modal loop, so close runs only when
            // the click missed. The cancel result it then gives fails the mrOk check.
            if (d->inModalLoop())
                d->close(); // the click missed: end the showing, the checks below fail
        });
        EXPECT_EQ(d->ShowModal(), zk::mrOk);
        EXPECT_EQ(receiver, button); // texts over a picture let the click through
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(d->Answer, p.answer);
        if (member) {
            EXPECT_EQ(*member, p.answer != 0);
        }
    }
}

// Same table as the click test, but the installed handler answers each showing by button name
// through answerByButton, so no window or event loop is involved. The cast assumes each dialog is
// a TBorderlessDialog.
TEST_F(Options, TheSeamAnswersLikeTheClicks)
{
    for (const Press& p : kPresses) {
        SCOPED_TRACE(std::string(p.dialog) + "." + p.button);
        TFOption* d = dialog(p.dialog);
        const int other = p.answer == 0 ? 1 : 0;
        d->Answer = other;
        bool* member = mainMember(p.dialog);
        if (member)
            *member = other != 0;
        // p is captured by reference and the handler is replaced on every pass; TearDown clears
        // the last one.
        zk::Form::setModalHandler([&](zk::Form& f) -> std::optional<int> {
            return static_cast<TBorderlessDialog&>(f).answerByButton(p.button);
        });
        EXPECT_EQ(d->ShowModal(), zk::mrOk);
        EXPECT_EQ(d->Answer, p.answer);
        if (member) {
            EXPECT_EQ(*member, p.answer != 0);
        }
    }
    // Both names denote one int, so setting Answer in the handler test below also resets
    // ServiceKind.
    EXPECT_EQ(&FWyborGadzetow->ServiceKind, &FWyborGadzetow->Answer);
}

// The service chooser's gadget categories have handlers but no controls;
// the other dialogs ignore those handlers.
TEST_F(Options, GadgetCategoriesOnlyThroughTheChoosersHandlers)
{
    // Handlers are called through member-function pointers, because no control of the chooser
    // triggers them.
    const struct {
        void (TFOption::*handler)();
        int answer;
    } cases[] = {{&TFOption::WCButton1Click, 1}, {&TFOption::WCButton4Click, 2}, {&TFOption::WCButton3Click, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        FWyborGadzetow->Answer = 0;
        // Resets both fields, so each case proves the handler set the kind and the modal result
        // itself.
        FWyborGadzetow->setModalResult(zk::mrNone);
        (FWyborGadzetow->*c.handler)();
        EXPECT_EQ(FWyborGadzetow->ServiceKind, c.answer);
        EXPECT_EQ(FWyborGadzetow->ModalResult(), zk::mrOk);
    }
    // Called on FWymus, these two handlers must leave the start value 1 unchanged.
    FWymus->Answer = 1;
    FWymus->WCButton4Click();
    FWymus->WCButton3Click();
    EXPECT_EQ(FWymus->Answer, 1);
}

// The system close runs no choice: the answer stays, except the device
// dialog, whose every showing starts from device 1. Escape does nothing.
TEST_F(Options, CloseAndEscapeLeaveTheAnswer)
{
    // Only the FPapier row has an after value different from before, going from 4 to 1.
    const struct {
        const char* dialog;
        int before;
        int after;
    } cases[] = {
        {"FWyborGadzetow", 4, 4}, {"FWyborGadzetow", 0, 0}, {"FWersja", 1, 1},    {"FWersja", 0, 0},
        {"FPapier", 4, 1},        {"FWymus", 1, 1},         {"FWymus", 0, 0},     {"FProfil", 1, 1},
        {"FProfil", 0, 0},        {"FSaturacja", 1, 1},     {"FSaturacja", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.dialog) + " from " + std::to_string(c.before));
        TFOption* d = dialog(c.dialog);
        bool* member = mainMember(c.dialog);
        // Restores the start before each of the two showings, since the first showing may have
        // changed it.
        auto load = [&] {
            d->Answer = c.before;
            if (member)
                *member = c.before != 0;
        };

        load();
        bool stillAsking = false;
        whenShown(*d, [&] {
            QTest::keyClick(d, Qt::Key_Escape);
            QTest::qWait(5);
            // Recorded after the 5 ms wait has processed the Escape; close then ends the loop with
            // mrCancel.
            stillAsking = d->inModalLoop() && d->isVisible();
            d->close();
        });
        EXPECT_EQ(d->ShowModal(), zk::mrCancel);
        EXPECT_TRUE(stillAsking);
        EXPECT_EQ(d->Answer, c.after);
        if (member) {
            EXPECT_EQ(*member, c.after != 0);
        }

        load();
        // Second path: the handler ends the showing as a system close. It is cleared right after,
        // so the next pass's whenShown path gets a real modal loop.
        zk::Form::setModalHandler(
            [](zk::Form& f) -> std::optional<int> { return static_cast<TBorderlessDialog&>(f).answerByClose(); });
        EXPECT_EQ(d->ShowModal(), zk::mrCancel);
        zk::Form::setModalHandler({});
        EXPECT_EQ(d->Answer, c.after);
        if (member) {
            EXPECT_EQ(*member, c.after != 0);
        }
    }
}

TEST_F(Options, LookOfEachDialog)
{
    // Per dialog: caption, window size, target, size of each picture button, and a few texts that
    // must appear among the panel's labels.
    const struct {
        const char* dialog;
        const char* caption;
        QSize size;
        OptionTarget target;
        QSize pictures;
        std::vector<const char*> texts; // some texts it shows
    } looks[] = {
        {"FWyborGadzetow",
         "Wybór usługi",
         {459, 292},
         OptionTarget::ServiceKind,
         {206, 206},
         {"Wybierz rodzaj usługi", "wyślij zdjęcia", "fotoksiążka"}},
        {"FWersja",
         "Wersja programu",
         {800, 463},
         OptionTarget::ProfessionalMode,
         {364, 385},
         {"WERSJA PROFESJONALNA", "WERSJA STANDARDOWA"}},
        {"FPapier",
         "Papier",
         {319, 477},
         OptionTarget::PaperCode,
         {228, 155},
         {"Wybór urządzenia kopiującego", "d-lab. 3", "durst Theta 76"}},
        {"FWymus", "Format", {800, 508}, OptionTarget::WymusBox, {364, 398}, {"FORMAT CYFROWY", "FORMAT TRADYCYJNY"}},
        {"FProfil",
         "Profil",
         {800, 463},
         OptionTarget::DefaultProfile,
         {364, 385},
         {"ZDJĘCIA Z PROFILEM ICC", "ZDJĘCIA BEZ PROFILU ICC"}},
        {"FSaturacja",
         "Nasycenie kolorów",
         {800, 463},
         OptionTarget::MoreSaturation,
         {364, 385},
         {"ZDJĘCIA BEZ PROFILU ICC"}},
    };
    for (const auto& l : looks) {
        SCOPED_TRACE(l.dialog);
        TFOption* d = dialog(l.dialog);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->windowTitle(), QString::fromUtf8(l.caption));
        EXPECT_EQ(d->size(), l.size);
        EXPECT_TRUE(d->windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(d->target(), l.target);

        QStringList shown;
        for (QLabel* label : d->panel()->findChildren<QLabel*>()) {
            shown << label->text();
            // Each label must lie wholly inside the panel, so no text is clipped by its edge.
            EXPECT_TRUE(d->panel()->rect().contains(label->geometry())) << label->text().toStdString();
        }
        for (const char* text : l.texts)
            EXPECT_TRUE(shown.contains(QString::fromUtf8(text))) << text;

        const QList<TWCButton*> buttons = d->panel()->findChildren<TWCButton*>();
        // Exactly two picture buttons; the check stops here otherwise, so indexing 0 and 1 below
        // is within range.
        ASSERT_EQ(buttons.size(), 2);
        for (TWCButton* b : buttons) {
            EXPECT_EQ(b->size(), l.pictures) << b->objectName().toStdString();
            EXPECT_TRUE(d->panel()->rect().contains(b->geometry())) << b->objectName().toStdString();
            // Each button's from picture differs from its to and down pictures, so hover and press
            // visibly change it.
            EXPECT_NE(b->PicFrom(), b->PicTo());
            EXPECT_NE(b->PicFrom(), b->PicDown());
        }
        EXPECT_FALSE(buttons[0]->geometry().intersects(buttons[1]->geometry()));
        EXPECT_NE(buttons[0]->PicFrom(), buttons[1]->PicFrom());
    }
    // FPapier's Label1 paints its own background, with white text on it.
    auto* strip = FPapier->panel()->findChild<QLabel*>("Label1");
    ASSERT_TRUE(strip);
    EXPECT_TRUE(strip->autoFillBackground());
    EXPECT_EQ(strip->palette().color(QPalette::WindowText), QColor(Qt::white));
}

} // namespace
