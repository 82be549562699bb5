/*
 * Tests the small borderless dialogs and minor windows by building each dialog from its name with
 * make and running it through its modal loop. Some tests post real mouse and key events once the
 * window reports it is shown; others answer through the static modal handler, and both routes read
 * the same kPresses table so they must agree. Each test checks the returned result, the dialog's
 * result member and whether it is still visible. Any test that installs a handler holds a
 * ModalHandlerReset, so an early ASSERT return still clears the handler for later tests.
 */
#include "app/MinorWindows.h"
#include "platform/Colors.h"
#include "platform/ui/Messages.h"
#include "widgets/Questions.h"
#include "widgets/Wcbutton.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

// Maps an objectName to a freshly built dialog; an unknown name yields nullptr, which the first
// test guards with ASSERT_TRUE.
std::unique_ptr<TBorderlessDialog> make(const QString& name)
{
    if (name == "FDoWyslania")
        return std::make_unique<TFDoWyslania>();
    if (name == "FZachowac")
        return std::make_unique<TFZachowac>();
    if (name == "FZamknac")
        return std::make_unique<TFZamknac>();
    if (name == "FPowrot")
        return std::make_unique<TFPowrot>();
    if (name == "FPytanie")
        return std::make_unique<TFPytanie>();
    if (name == "FZalogowac")
        return std::make_unique<TFZalogowac>();
    if (name == "FZaznacz")
        return std::make_unique<TFZaznacz>();
    if (name == "FProsze")
        return std::make_unique<TFProsze>();
    if (name == "FGotowe")
        return std::make_unique<TFGotowe>();
    if (name == "FStan")
        return std::make_unique<TFStan>();
    return nullptr;
}

// Gives the int field in which a dialog stores its answer, or nullptr for dialogs that answer only
// through their modal result; the tables' member column must be empty exactly when this returns
// nullptr.
int* member(TBorderlessDialog& d)
{
    if (auto* z = qobject_cast<TFZachowac*>(&d))
        return &z->KeepInArchive;
    if (auto* z = qobject_cast<TFZamknac*>(&d))
        return &z->QuitConfirmed;
    if (auto* p = qobject_cast<TFPowrot*>(&d))
        return &p->GoBackConfirmed;
    return nullptr;
}

// Runs fn inside the modal loop once the window is up.
void whenShown(zk::Form& f, std::function<void()> fn)
{
    // The zero-delay timer defers fn until ShowModal's loop is running, so clicks land on a
    // waiting dialog; SingleShotConnection drops the link after the first showing, so a dialog
    // shown twice in one test does not rerun fn.
    QObject::connect(
        &f, &zk::Form::shownModal, &f, [fn] { QTimer::singleShot(0, fn); }, Qt::SingleShotConnection);
}

// Clears the modal handler on scope exit, including after a failed ASSERT, so later tests get real
// modal loops again.
struct ModalHandlerReset {
    ~ModalHandlerReset() { zk::Form::setModalHandler({}); }
};

const QString kDialogs[] = {"FDoWyslania", "FZachowac", "FZamknac", "FPowrot", "FPytanie",
                            "FZalogowac",  "FZaznacz",  "FProsze",  "FGotowe", "FStan"};

struct Press {
    const char* dialog;
    const char* button;
    // The value ShowModal must return for this press.
    int result;
    std::optional<int> member; // the result member afterwards
};

// For example, FZachowac's DodajBtn returns 1 and leaves KeepInArchive at 1, while its DodajAllBtn
// returns 2 and leaves it at 0.
const Press kPresses[] = {
    {"FDoWyslania", "DalejBtn", 1, {}}, {"FDoWyslania", "WrocBtn", 2, {}}, {"FZachowac", "DodajBtn", 1, 1},
    {"FZachowac", "DodajAllBtn", 2, 0}, {"FZamknac", "DodajBtn", 1, 1},    {"FZamknac", "DodajAllBtn", 2, 0},
    {"FPowrot", "DodajBtn", 1, 1},      {"FPowrot", "DodajAllBtn", 2, 0},  {"FPytanie", "DodajBtn", 1, {}},
    {"FPytanie", "UsunBtn", 2, {}},     {"FZalogowac", "WrocBtn", 1, {}},  {"FZaznacz", "WrocBtn", 1, {}},
    {"FProsze", "WrocBtn", 1, {}},      {"FGotowe", "DodajBtn", 1, {}},    {"FStan", "DodajBtn", 1, {}},
};

TEST(Dialogs, EachButtonGivesItsResultAndMember)
{
    for (const Press& p : kPresses) {
        SCOPED_TRACE(std::string(p.dialog) + "." + p.button);
        auto d = make(p.dialog);
        ASSERT_TRUE(d);
        int* m = member(*d);
        ASSERT_EQ(m != nullptr, p.member.has_value());
        // Start from the other answer, so that the press must change it.
        if (m)
            *m = 1 - *p.member;
        auto* button = d->findChild<TWCButton*>(p.button);
        ASSERT_TRUE(button);
        // The point (30, 25) lies inside the button. The lambda captures button by reference,
        // which stays valid because d outlives ShowModal.
        whenShown(*d, [&] { QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(30, 25)); });
        EXPECT_EQ(d->ShowModal(), p.result);
        // Once ShowModal has returned, the dialog must no longer be visible.
        EXPECT_FALSE(d->isVisible());
        if (m) {
            EXPECT_EQ(*m, *p.member);
        }
    }
}

TEST(Dialogs, TheSeamAnswersLikeTheButtons)
{
    ModalHandlerReset reset;
    for (const Press& p : kPresses) {
        SCOPED_TRACE(std::string(p.dialog) + "." + p.button);
        auto d = make(p.dialog);
        int* m = member(*d);
        if (m)
            *m = 1 - *p.member;
        // The handler stands in for the modal loop; answerByButton must give the result a real
        // click on the named button would. It captures p by reference, and p lives for the whole
        // iteration.
        zk::Form::setModalHandler([&](zk::Form& f) -> std::optional<int> {
            return static_cast<TBorderlessDialog&>(f).answerByButton(p.button);
        });
        EXPECT_EQ(d->ShowModal(), p.result);
        // The returned value and the stored ModalResult must both match.
        EXPECT_EQ(d->ModalResult(), p.result);
        if (m) {
            EXPECT_EQ(*m, *p.member);
        }
    }
}

// The system close runs no button: result 2, members as they were, except
// FPowrot, whose question guards destructive steps and answers no.
struct CloseCase {
    const char* dialog;
    int before;
    int after;
};

// Every row keeps its value except FPowrot from 1, which ends at 0.
const CloseCase kCloses[] = {
    {"FZachowac", 1, 1}, {"FZachowac", 0, 0}, {"FZamknac", 1, 1},
    {"FZamknac", 0, 0},  {"FPowrot", 1, 0},   {"FPowrot", 0, 0},
};

TEST(Dialogs, SystemCloseKeepsMembersButPowrotAnswersNo)
{
    ModalHandlerReset reset;
    for (const CloseCase& c : kCloses) {
        SCOPED_TRACE(std::string(c.dialog) + " from " + std::to_string(c.before));
        auto d = make(c.dialog);
        int* m = member(*d);
        *m = c.before;
        // The first route closes the real window; the second, below, goes through answerByClose.
        whenShown(*d, [&] { d->close(); });
        EXPECT_EQ(d->ShowModal(), zk::mrCancel);
        EXPECT_EQ(*m, c.after);

        *m = c.before;
        zk::Form::setModalHandler(
            [](zk::Form& f) -> std::optional<int> { return static_cast<TBorderlessDialog&>(f).answerByClose(); });
        EXPECT_EQ(d->ShowModal(), zk::mrCancel);
        EXPECT_EQ(*m, c.after);
        // Cleared here so the loop below runs real modal loops.
        zk::Form::setModalHandler({});
    }
    // The dialogs answering through their modal result read a close as back.
    for (const QString& name : kDialogs) {
        SCOPED_TRACE(name.toStdString());
        auto d = make(name);
        whenShown(*d, [&] { d->close(); });
        EXPECT_EQ(d->ShowModal(), zk::mrCancel);
    }
}

TEST(Dialogs, EscapeAnswersNothingExceptNoInPowrot)
{
    for (const QString& name : kDialogs) {
        if (name == "FPowrot")
            continue;
        SCOPED_TRACE(name.toStdString());
        auto d = make(name);
        if (int* m = member(*d))
            *m = 1;
        bool stillAsking = false;
        whenShown(*d, [&] {
            QTest::keyClick(d.get(), Qt::Key_Escape);
            QTest::qWait(5);
            // Measured inside the loop after a 5 ms wait, because after ShowModal returns the
            // dialog is hidden either way; close() then ends the loop.
            stillAsking = d->inModalLoop() && d->isVisible();
            d->close();
        });
        d->ShowModal();
        EXPECT_TRUE(stillAsking);
        if (int* m = member(*d)) {
            // Escape must leave an answer of 1 untouched.
            EXPECT_EQ(*m, 1);
        }
    }

    TFPowrot powrot;
    powrot.GoBackConfirmed = 1;
    // FPowrot alone treats Escape as an answer: mrCancel, with GoBackConfirmed set to 0.
    whenShown(powrot, [&] { QTest::keyClick(&powrot, Qt::Key_Escape); });
    EXPECT_EQ(powrot.ShowModal(), zk::mrCancel);
    EXPECT_EQ(powrot.GoBackConfirmed, 0);
}

struct Look {
    const char* dialog;
    QSize size;
    const char* text; // of Label1, as the system writes it; nullptr: not checked
    // Whether WindowStaysOnTopHint must be set; only FPytanie has it.
    bool onTop;
};

const Look kLooks[] = {
    {"FDoWyslania", {445, 501}, "Opis zlecenia:", false},
    {"FZachowac", {319, 151}, "Czy chcesz zachować wybrane \r\nzdjęcia do archiwum ?", false},
    {"FZamknac", {319, 151}, "Czy chcesz zakończyć\r\npracę z programem ?", false},
    {"FPowrot", {319, 151}, "", false},
    {"FPytanie", {319, 151}, "Czy chcesz zachować\r\nwprowadzone zmiany ?", true},
    {"FZalogowac", {319, 151}, "Operacja wysyłania wymaga \r\nzalogowania się do systemu.", false},
    {"FZaznacz", {319, 151}, "Proszę zaznaczyć zdjęcie", false},
    {"FProsze", {319, 151}, "Proszę wybrać zdjęcie do wykonania", false},
    {"FGotowe", {245, 107}, "Gotowe", false},
    {"FStan", {331, 455}, "Lista przesłanych zdjęć", false},
};

TEST(Dialogs, BorderlessCentredWithTheSystemsTexts)
{
    for (const Look& l : kLooks) {
        SCOPED_TRACE(l.dialog);
        auto d = make(l.dialog);
        EXPECT_EQ(d->objectName(), l.dialog);
        EXPECT_TRUE(d->windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(bool(d->windowFlags() & Qt::WindowStaysOnTopHint), l.onTop);
        EXPECT_EQ(d->size(), l.size);
        // The panel and the window behind it take different colours, both given in BGR order
        // through fromBgr.
        EXPECT_EQ(d->panel()->palette().color(QPalette::Window), zk::fromBgr(0xD1D3D4));
        EXPECT_EQ(d->palette().color(QPalette::Window), zk::fromBgr(0x808080));
        auto* text = d->findChild<QLabel*>("Label1");
        ASSERT_TRUE(text);
        EXPECT_EQ(text->text(), shownText(QString::fromUtf8(l.text)));

        // Moved to the corner first, so any centring must come from ShowModal itself; the centre
        // is read while the window is shown.
        d->move(0, 0);
        QPoint centre;
        whenShown(*d, [&] {
            centre = d->geometry().center();
            d->close();
        });
        d->ShowModal();
        const QPoint screenCentre = d->screen()->availableGeometry().center();
        // A tolerance of 2 in Manhattan length allows for halving odd sizes such as 319 or 151.
        EXPECT_LE((centre - screenCentre).manhattanLength(), 2);
    }
}

TEST(Dialogs, DraggedByThePanelAndItsText)
{
    TFZachowac d;
    d.move(100, 100);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    auto* text = d.findChild<QLabel*>("Label1");
    const QPoint before = d.pos();
    QTest::mousePress(text, Qt::LeftButton, {}, QPoint(10, 10));
    // Built by hand so the move carries LeftButton as held. A press at (10, 10) and a move to (50,
    // 30) must shift the window by (40, 20).
    QMouseEvent move(QEvent::MouseMove, QPointF(50, 30), text->mapToGlobal(QPointF(50, 30)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(text, &move);
    QTest::mouseRelease(text, Qt::LeftButton, {}, QPoint(50, 30));
    EXPECT_EQ(d.pos() - before, QPoint(40, 20));
    d.hide();
}

TEST(Dialogs, PowrotWrapsBothCallersTexts)
{
    TFPowrot d;
    EXPECT_TRUE(d.Label1->wordWrap());
    for (const char* text : {"Powrót do poprzedniego okna spowoduje utratę wszystkich ustawień formatów.",
                             "Czy chesz usunąć zdjęcia wysłane już na serwer?"}) {
        SCOPED_TRACE(text);
        d.Label1->setText(QString::fromUtf8(text));
        // A heightForWidth no greater than the current height means the wrapped text fits inside
        // the label.
        EXPECT_LE(d.Label1->heightForWidth(d.Label1->width()), d.Label1->height());
    }
}

TEST(Dialogs, ReviewShowsTheRowsItIsGiven)
{
    TFDoWyslania d;
    EXPECT_FALSE(d.ZamknijBox->isChecked());
    EXPECT_TRUE(d.SzyfrBox->isHidden());
    EXPECT_FALSE(d.SzyfrBox->isChecked());
    ASSERT_EQ(d.Razem->columnCount(), 3);
    const char* headers[] = {"Format", "Gradacja", "Liczba kopii"};
    // Widths follow the header order given just above.
    const int widths[] = {133, 131, 131};
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(d.Razem->horizontalHeaderItem(c)->text(), headers[c]);
        EXPECT_EQ(d.Razem->columnWidth(c), widths[c]);
    }
    EXPECT_EQ(d.Razem->editTriggers(), QAbstractItemView::NoEditTriggers);

    d.setRows({{"10x15", QString::fromUtf8("Błysk"), 7}, {"13x18", "Matowy", 1}});
    d.setRows({{"Album 20x20", "", 24}}); // a second order replaces the rows
    ASSERT_EQ(d.Razem->rowCount(), 1);
    EXPECT_EQ(d.Razem->item(0, 0)->text(), "Album 20x20");
    EXPECT_EQ(d.Razem->item(0, 1)->text(), "");
    EXPECT_EQ(d.Razem->item(0, 2)->text(), "24");

    // The close box keeps its tick between showings.
    d.ZamknijBox->setChecked(true);
    // WrocBtn closes the dialog with mrCancel; the checkbox's state must survive the showing.
    whenShown(d, [&] { QTest::mouseClick(d.button("WrocBtn"), Qt::LeftButton, {}, QPoint(30, 25)); });
    EXPECT_EQ(d.ShowModal(), zk::mrCancel);
    EXPECT_TRUE(d.ZamknijBox->isChecked());
}

TEST(MinorWindows, AboutLinksWaitTimerAndPopupPlace)
{
    QStringList opened;
    // Records each URL instead of opening it and reports success; the opener is cleared again
    // after the about window.
    zk::setUrlOpener([&](const QString& url) {
        opened << url;
        return true;
    });
    TFAbout about;
    // The clicks go in the order Label4, Label2, Label1, so the recorded list must read site,
    // contact, designers.
    for (QLabel* link : {about.Label4, about.Label2, about.Label1})
        QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_EQ(opened, (QStringList{TFAbout::kLabSite, TFAbout::kContact, TFAbout::kDesigners}));
    // A click on Image1 closes the about window with mrCancel.
    whenShown(about, [&] { QTest::mouseClick(about.Image1, Qt::LeftButton, {}, QPoint(5, 5)); });
    EXPECT_EQ(about.ShowModal(), zk::mrCancel);
    zk::setUrlOpener({});

    TFWait wait;
    // Timer1 runs only while the wait window is shown.
    EXPECT_FALSE(wait.Timer1->isActive());
    wait.show();
    EXPECT_TRUE(wait.Timer1->isActive());
    wait.close();
    EXPECT_FALSE(wait.Timer1->isActive());

    TFPodgladFormatu popup;
    // On show, the popup takes PopupLeft and PopupTop as its position.
    popup.PopupLeft = 37;
    popup.PopupTop = 54;
    popup.show();
    EXPECT_EQ(popup.pos(), QPoint(37, 54));
    popup.hide();
}

} // namespace
