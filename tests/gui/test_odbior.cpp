/*
 * Exercises the pick-up point window through Google Test and Qt Test. The fixture rebuilds the
 * globals and a plain edition before each test. It writes a Base64-wrapped XML catalogue, an
 * optional settings section or a dane.dat file into a temporary home, then shows the window and
 * waits until it is activated. Tests drive the combo boxes, tick boxes and buttons, then check the
 * chosen code, the route, visibility, the stored settings and the messages and opened addresses
 * that the recorder base collects. A window must be shown through the helper before it is driven,
 * so that its lists are filled from the files.
 */
#include "app/Globals.h"
#include "app/Main.h"
#include "order/Odbior.h"
#include "platform/Colors.h"
#include "platform/text/Base64.h"
#include "platform/text/IniFile.h"
#include "platform/ui/Messages.h"
#include "widgets/Wcbutton.h"

#include "ShownRecorder.h"
#include "TestSupport.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <tuple>

namespace {

// Expected refusal text when neither a point nor post is chosen; it is compared with the recorded
// messages list as a whole.
const QString NoPointMessage = QString::fromUtf8("Wybierz punkt odbioru zdjęć.");
// Expected notice for a non-partner point; only the first recorded message is compared against it.
const QString PartnerMessage = QString::fromUtf8(
    "Wybrany punkt nie jest partnerem firmy Lumikor. Ceny zdjęć w tym punkcie mogą się różnić od naszego cennika.");

// One catalogue point; adr, abr and partner become the Adr, Abr and Partner attributes.
struct Point {
    const char* adr;
    const char* abr; // nullptr: no attribute
    // Kept as text so a test can write values such as "2" or "x" that are not 0 or 1.
    const char* partner;
};
// A city and its points; the list may be empty, as for the third standard city.
struct City {
    const char* name;
    std::vector<Point> points;
};

// Builds a punkty root with one miasto element per city and a self-closing punkt element per
// point, ending each city and the root with CRLF. Values are inserted as-is, so they must not
// contain characters that need XML escaping.
QByteArray catalogueXml(const std::vector<City>& cities)
{
    QString xml = "<punkty>\r\n";
    for (const City& c : cities) {
        xml += QString("<miasto Nazwa=\"%1\">").arg(QString::fromUtf8(c.name));
        for (const Point& p : c.points) {
            xml += QString("<punkt Adr=\"%1\"").arg(QString::fromUtf8(p.adr));
            if (p.abr)
                xml += QString(" Abr=\"%1\"").arg(p.abr);
            xml += QString(" Partner=\"%1\"/>").arg(p.partner);
        }
        xml += "</miasto>\r\n";
    }
    // Returned as UTF-8 bytes, which writeCatalogue wraps in Base64 and the damaged-catalogue test
    // writes raw.
    return (xml + "</punkty>\r\n").toUtf8();
}

// Four cities: the third without points, the fourth with a point without code.
const std::vector<City> Standard = {
    {"Kraków", {{"Foto Rynek", "KRK1", "1"}, {"Foto Kazimierz", "KRK2", "1"}}},
    {"Warszawa", {{"Foto Wola", "WAW1", "0"}, {"Foto Mokotów", "WAW2", "1"}}},
    {"Gdańsk", {}},
    {"Łódź", {{"Foto Piotrkowska", "LDZ1", "1"}, {"Foto Bałuty", "LDZ2", "2"}, {"Foto bez kodu", nullptr, "1"}}},
};

// The recorder base supplies the messages and urls lists that the tests read.
class OdbiorTest : public ::testing::Test, public zk::test::ShownRecorder {
protected:
    // Globals are created before any window exists, and the edition is reset so that no test
    // inherits branding, a price variant or a branded installation; tests change flags afterwards
    // with editEdition.
    void SetUp() override
    {
        createGlobals();
        zk::test::editEdition([&](Edition& e) {
            e.LabBrand = false;
            e.PriceVariant = 0;
            e.BrandedInstall = false;
        });
    }
    // Pairs with SetUp so each test starts from freshly created globals.
    void TearDown() override { destroyGlobals(); }

    // The window reads the catalogue as Base64 lines, so plain XML written here would count as
    // damaged; other service kinds use another file name.
    void writeCatalogue(const std::vector<City>& cities, const QString& file = "punkty.xml")
    {
        zk::test::writeAll(home.file(file), zk::base64Lines(catalogueXml(cities)));
    }
    // Replaces the whole settings file with one Odbior section; lines must carry their own CRLF.
    void writeIni(const QByteArray& section) { zk::test::writeAll(home.file("zenkavo.ini"), "[Odbior]\r\n" + section); }

    // Shows the window as its callers do and waits for its activation.
    void show(TFOdbior& w)
    {
        // The count is taken before Show so the wait needs a new activation, not one left from an
        // earlier showing.
        const int activations = w.activateCount();
        w.Show();
        // Waits up to 5 seconds; a failed ASSERT returns from this helper only, and the calling
        // test goes on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.activateCount() > activations; }, 5000));
    }

    // setCurrentIndex alone does not emit activated, which Qt reserves for user choices, so it is
    // emitted here to run the window's handlers as a user pick would.
    static void choose(QComboBox* box, int index)
    {
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    // A real left click at the centre, so disabled widgets ignore it as they would for a user.
    static void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

    // Temporary home directory; every file the window reads or writes is placed through file().
    zk::test::TempHome home;
};

TEST_F(OdbiorTest, SavedChoiceIsRestoredAndNoPointRefusesTheOrder)
{
    const struct {
        const char* name;
        // An empty value means the settings file is removed and none is written, so the window
        // falls back to its defaults.
        QByteArray ini; // empty: no section at all
        int city;
        int point;
        // Expected code for the case; empty means no point is selected. For example, Miasto=3 with
        // Punkt=-1 gives city 3 and point 0, so LDZ1, while Miasto=9, beyond the four cities,
        // leaves both lists at -1 and the code empty.
        QString symbol;
    } cases[] = {
        {"fresh installation", "", 0, 0, "KRK1"},
        {"city 0: first city and point whatever was saved", "Miasto=0\r\nPunkt=1\r\n", 0, 0, "KRK1"},
        {"3 and 2: a point without code", "Miasto=3\r\nPunkt=2\r\n", 3, 2, "???"},
        {"3 and -1: first point", "Miasto=3\r\nPunkt=-1\r\n", 3, 0, "LDZ1"},
        {"3 and 1", "Miasto=3\r\nPunkt=1\r\n", 3, 1, "LDZ2"},
        {"not numbers", "Miasto=abc\r\nPunkt=x\r\n", 0, 0, "KRK1"},
        {"negative city", "Miasto=-4\r\nPunkt=1\r\n", 0, 0, "KRK1"},
        {"city beyond the list", "Miasto=9\r\nPunkt=0\r\n", -1, -1, ""},
        {"point beyond the list", "Miasto=3\r\nPunkt=7\r\n", 3, -1, ""},
        {"a city without points", "Miasto=2\r\nPunkt=0\r\n", 2, -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeCatalogue(Standard);
        // The file from the previous case would otherwise be read again.
        QFile::remove(home.file("zenkavo.ini"));
        if (!c.ini.isEmpty())
            writeIni(c.ini);
        messages.clear();
        TFOdbior w;
        // A stale code set before showing; no case expects OLD, so showing must always recompute
        // it.
        w.PointSymbol = "OLD"; // the code of an earlier order
        show(w);
        EXPECT_EQ(w.Miasto->count(), 4);
        EXPECT_EQ(w.Miasto->currentIndex(), c.city);
        EXPECT_EQ(w.Punkt->currentIndex(), c.point);
        EXPECT_EQ(w.PointSymbol, c.symbol);
        EXPECT_EQ(w.Symbol->text(), c.symbol);
        // Restoring a bad or out-of-range choice must never raise a message.
        EXPECT_TRUE(messages.isEmpty());

        click(w.DalejBtn);
        // A case is ready exactly when a code was restored; Dalej then gives route 2 and hides the
        // window, otherwise it refuses with the message and stays open.
        const bool ready = !c.symbol.isEmpty();
        EXPECT_EQ(w.OrderRoute, ready ? 2 : 0);
        EXPECT_EQ(w.isVisible(), !ready);
        EXPECT_EQ(messages, ready ? QStringList() : QStringList{NoPointMessage});
        if (!ready) {
            // Nagraj is refused as well without a point and leaves route 0; once post is ticked it
            // gives route 1 and closes.
            click(w.Nagraj);
            EXPECT_EQ(w.OrderRoute, 0);
            EXPECT_TRUE(w.isVisible());
            click(w.PocztaBox); // post needs no point
            click(w.Nagraj);
            EXPECT_EQ(w.OrderRoute, 1);
            EXPECT_FALSE(w.isVisible());
        }
    }
}

TEST_F(OdbiorTest, PartnerNoticeOncePerShowingAndOnNonPartnerChoices)
{
    writeCatalogue({{"Warszawa", {{"Foto Wola", "WAW1", "0"}, {"Foto Mokotów", "WAW2", "1"}}},
                    {"Łódź", {{"Foto Bałuty", "LDZ2", "2"}, {"Foto Nowa", "LDZ3", "x"}}},
                    {"Kraków", {{"Foto Rynek", "KRK1", "0"}}}});
    // The notice appears only with LabBrand on; the last step turns it off and expects none.
    zk::test::editEdition([&](Edition& e) { e.LabBrand = true; });
    TFOdbior w;
    const struct {
        const char* name;
        std::function<void()> act;
        // Counted per step because messages is cleared before each action. Partner 1 and 2 give no
        // notice, while 0 and x give one.
        int notices; // new notices after the step
        QString symbol;
    } steps[] = {
        {"first showing, first point not a partner", [&] { show(w); }, 1, "WAW1"},
        {"a partner point", [&] { choose(w.Punkt, 1); }, 0, "WAW2"},
        {"back to the non-partner point", [&] { choose(w.Punkt, 0); }, 1, "WAW1"},
        {"a city whose first point has Partner 2", [&] { choose(w.Miasto, 1); }, 0, "LDZ2"},
        {"Partner that is no number", [&] { choose(w.Punkt, 1); }, 1, "LDZ3"},
        {"a city whose first point is not a partner", [&] { choose(w.Miasto, 2); }, 1, "KRK1"},
        {"post ticked", [&] { click(w.PocztaBox); }, 0, "KRK1"},
        {"post unticked: the point step again", [&] { click(w.PocztaBox); }, 1, "KRK1"},
        {"back", [&] { click(w.WrocBtn); }, 0, "KRK1"},
        {"next showing", [&] { show(w); }, 1, "WAW1"},
        {"second lab: no notice",
         [&] {
             // The window is hidden before the flag changes, so the next showing reads LabBrand
             // off.
             click(w.WrocBtn);
             zk::test::editEdition([&](Edition& e) { e.LabBrand = false; });
             show(w);
         },
         0, "WAW1"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        messages.clear();
        s.act();
        EXPECT_EQ(messages.size(), s.notices);
        // Only the first message is compared; the count check already limits it to one.
        if (!messages.isEmpty()) {
            EXPECT_EQ(messages.first(), PartnerMessage);
        }
        EXPECT_EQ(w.PointSymbol, s.symbol);
    }
}

TEST_F(OdbiorTest, PostThenOtherAddressThenPointAgain)
{
    writeCatalogue(Standard);
    TFOdbior w;
    show(w);
    const struct {
        const char* name;
        QCheckBox* box;
        QString symbol;
        // Post turns the shown code into XXX and the other address into YYY. Unticking post also
        // unticks and disables the other address and brings back the point's code.
        bool post, other, otherEnabled;
    } steps[] = {
        {"post", w.PocztaBox, "XXX", true, false, true},
        {"other address", w.InnyBox, "YYY", true, true, true},
        {"post unticked", w.PocztaBox, "KRK1", false, false, false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        click(s.box);
        EXPECT_EQ(w.Symbol->text(), s.symbol);
        EXPECT_EQ(w.PocztaBox->isChecked(), s.post);
        EXPECT_EQ(w.InnyBox->isChecked(), s.other);
        EXPECT_EQ(w.InnyBox->isEnabled(), s.otherEnabled);
        EXPECT_EQ(w.Adres->isEnabled(), s.otherEnabled);
        // City and point lists are disabled exactly while post is ticked.
        EXPECT_EQ(w.Miasto->isEnabled(), !s.post);
        EXPECT_EQ(w.Punkt->isEnabled(), !s.post);
        EXPECT_EQ(w.PointSymbol, "KRK1"); // post leaves the point's code alone
    }

    // The typed address reaches the order on one line.
    click(w.PocztaBox);
    click(w.InnyBox);
    // The line break is expected back as a space, so the address field must turn breaks into
    // spaces.
    w.Adres->setText("ul. Długa 5\nKraków");
    EXPECT_EQ(w.Adres->text(), QString::fromUtf8("ul. Długa 5 Kraków"));
    // The second argument matches the edition's price variant, 0 here and 2 in the price-variant
    // test.
    const PickUpPlace place = PickUpPlaceOf(w.deliveryChoice(), 0);
    EXPECT_EQ(place.code, "YYY");
    EXPECT_EQ(place.text, QString::fromUtf8("ul. Długa 5 Kraków"));

    // Post carried over to the next showing still shows the post code.
    click(w.InnyBox);
    // Sends with post ticked and no other address, so post stays ticked for the next showing.
    click(w.DalejBtn);
    show(w);
    EXPECT_TRUE(w.PocztaBox->isChecked());
    EXPECT_EQ(w.Symbol->text(), "XXX");
    EXPECT_FALSE(w.Miasto->isEnabled());
}

TEST_F(OdbiorTest, PriceVariantTwoSendsPartnerByPost)
{
    writeCatalogue(Standard);
    // Variant 2 forces post and hides the city and point choice, so the code is PARTNER from the
    // start.
    zk::test::editEdition([&](Edition& e) { e.PriceVariant = 2; });
    TFOdbior w;
    show(w);
    EXPECT_TRUE(w.PocztaBox->isChecked());
    // isVisibleTo checks against the window itself, which stays true for widgets that are not
    // hidden whether or not the window is on screen.
    for (QWidget* hidden : {static_cast<QWidget*>(w.Miasto), static_cast<QWidget*>(w.Punkt),
                            static_cast<QWidget*>(w.Label1), static_cast<QWidget*>(w.Label3)})
        EXPECT_FALSE(hidden->isVisibleTo(&w)) << hidden->objectName().toStdString();
    EXPECT_EQ(w.PointSymbol, "PARTNER");
    EXPECT_EQ(w.Symbol->text(), "PARTNER");
    click(w.InnyBox);
    EXPECT_EQ(w.Symbol->text(), "YYY");
    click(w.InnyBox);
    EXPECT_EQ(w.Symbol->text(), "PARTNER");
    // Unticking post does not bring back a point code here, unlike variant 0.
    click(w.PocztaBox); // unticked: still the partner code
    EXPECT_EQ(w.PointSymbol, "PARTNER");
    EXPECT_EQ(w.Symbol->text(), "PARTNER");
    click(w.PocztaBox);
    // With post ticked, variant 2 gives the partner code and the fixed post text.
    const PickUpPlace place = PickUpPlaceOf(w.deliveryChoice(), 2);
    EXPECT_EQ(place.code, "PARTNER");
    EXPECT_EQ(place.text, QString::fromUtf8("Odbiór na poczcie"));
}

TEST_F(OdbiorTest, BorderButtonsAndColours)
{
    const QStringList six = {
        QString::fromUtf8("biała"), "czarna", QString::fromUtf8("żółta"), "czerwona", "zielona", "niebieska"};
    const struct {
        int paper;
        int serviceKind;
        QStringList colours;
        // Paper 4 offers only the first two colours; service kind 1 hides every border control.
        bool borderShown;
    } cases[] = {
        {1, 0, six, true},
        {0, 0, six, true},
        {4, 0, {QString::fromUtf8("biała"), "czarna"}, true},
        {10, 1, six, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paper);
        TFOdbior w;
        // Arguments are the paper, the label text shown in Nalepka, and the service kind, as the
        // assertions below use them.
        w.setOrderContext(c.paper, "[10x15B=3]    ", c.serviceKind);
        show(w);
        // The label is kept verbatim, trailing spaces included.
        EXPECT_EQ(w.Nalepka->toPlainText(), "[10x15B=3]    ");
        EXPECT_EQ(w.RamkaKolor->Items(), c.colours);
        // No colour is chosen and the list stays disabled until a border button is down.
        EXPECT_EQ(w.RamkaKolor->ItemIndex(), -1);
        EXPECT_FALSE(w.RamkaKolor->isEnabled());
        for (QWidget* b :
             {static_cast<QWidget*>(w.Ramka4Box), static_cast<QWidget*>(w.Ramka10Box),
              static_cast<QWidget*>(w.RamkaKolor), static_cast<QWidget*>(w.Label6), static_cast<QWidget*>(w.Label9)})
            EXPECT_EQ(b->isVisibleTo(&w), c.borderShown) << b->objectName().toStdString();
    }

    TFOdbior w;
    show(w);
    const struct {
        const char* name;
        std::function<void()> act;
        bool down4, down10;
        // Colour index into the six colours: 4 mm starts at white (0), red is index 3, and -1
        // means no border.
        int colour;
    } steps[] = {
        {"4 mm", [&] { click(w.Ramka4Box); }, true, false, 0},
        {"red", [&] { click(w.RamkaKolor->button(3)); }, true, false, 3},
        {"10 mm releases 4 mm and starts at white", [&] { click(w.Ramka10Box); }, false, true, 0},
        {"10 mm again: no border", [&] { click(w.Ramka10Box); }, false, false, -1},
        {"4 mm, then a new showing",
         [&] {
             click(w.Ramka4Box);
             click(w.WrocBtn);
             // A new showing clears the border pressed before, so both buttons come up released.
             show(w);
         },
         false, false, -1},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        EXPECT_EQ(w.Ramka4Box->Down(), s.down4);
        EXPECT_EQ(w.Ramka10Box->Down(), s.down10);
        EXPECT_EQ(w.RamkaKolor->ItemIndex(), s.colour);
        // The colour list is enabled exactly when a colour is chosen.
        EXPECT_EQ(w.RamkaKolor->isEnabled(), s.colour >= 0);
    }
}

TEST_F(OdbiorTest, RemarksShownByF10KeepLineBreaksAsCrLfWithin380Characters)
{
    writeCatalogue(Standard);
    TFOdbior w;
    show(w);
    // The remarks field and its label are hidden and Label11 is shown until F10 toggles all three.
    auto shown = [&] {
        return std::make_tuple(w.Uwagi->isVisibleTo(&w), w.UwagiLab->isVisibleTo(&w), w.Label11->isVisibleTo(&w));
    };
    EXPECT_EQ(shown(), std::make_tuple(false, false, true));
    QTest::keyClick(&w, Qt::Key_F10);
    EXPECT_EQ(shown(), std::make_tuple(true, true, false));

    QTest::keyClicks(w.Uwagi, "Prosze");
    QTest::keyClick(w.Uwagi, Qt::Key_Return);
    QTest::keyClicks(w.Uwagi, "o matowe");
    // Text() reports Return as CRLF.
    EXPECT_EQ(w.Uwagi->Text(), "Prosze\r\no matowe");
    QGuiApplication::clipboard()->setText("linia 1\r\nlinia 2\nkoniec\r");
    w.Uwagi->paste();
    // Pasted LF and a lone CR each become CRLF, and an existing CRLF is kept as one break.
    EXPECT_EQ(w.Uwagi->Text(), "Prosze\r\no matowelinia 1\r\nlinia 2\r\nkoniec\r\n");

    // A line break counts two characters of the 380: it fits only whole.
    struct Limit {
        const char* what;
        int letters;
        QString expected;
    } limits[] = {
        {"378 letters and a line break", 378, QString(378, QLatin1Char('a')) + "\r\n"},
        {"379 letters: no room for a line break, room for a letter", 379, QString(379, QLatin1Char('a')) + "b"},
    };
    for (const Limit& l : limits) {
        SCOPED_TRACE(l.what);
        w.Uwagi->clear();
        QTest::keyClicks(w.Uwagi, QString(l.letters, QLatin1Char('a')));
        QTest::keyClick(w.Uwagi, Qt::Key_Return);
        QTest::keyClicks(w.Uwagi, "b");
        EXPECT_EQ(w.Uwagi->Text(), l.expected);
    }
    w.Uwagi->clear();
    QTest::keyClicks(w.Uwagi, QString(377, QLatin1Char('a')));
    QGuiApplication::clipboard()->setText("\n\nxyz");
    w.Uwagi->paste();
    // Pasting stops at the first break that no longer fits. 377 + 2 = 379, the second break would
    // need 381, and the rest, xyz, is dropped too.
    EXPECT_EQ(w.Uwagi->Text(), QString(377, QLatin1Char('a')) + "\r\n");
    w.Uwagi->setPlainText(QString(200, QLatin1Char('c')) + "\r\n" + QString(200, QLatin1Char('d')));
    // 200 + 2 + 200 = 402 is cut to 380, leaving 178 of the d letters.
    EXPECT_EQ(w.Uwagi->Text(), QString(200, QLatin1Char('c')) + "\r\n" + QString(178, QLatin1Char('d')));

    w.Uwagi->clear();
    QTest::keyClicks(w.Uwagi, QString(400, QLatin1Char('a')));
    // toPlainText has no CR, so here 380 letters make the full count.
    EXPECT_EQ(w.Uwagi->toPlainText().size(), 380);
    QTest::keyClick(w.Uwagi, Qt::Key_Backspace);
    QTest::keyClicks(w.Uwagi, "bc");
    // After Backspace there are 379 letters; b fills the last place and c is refused.
    EXPECT_EQ(w.Uwagi->toPlainText(), QString(379, QLatin1Char('a')) + "b");
    w.Uwagi->moveCursor(QTextCursor::Start);
    QTest::keyClicks(w.Uwagi, "X"); // refused, not pushed out at the end
    EXPECT_EQ(w.Uwagi->toPlainText(), QString(379, QLatin1Char('a')) + "b");
    QGuiApplication::clipboard()->setText("xyz");
    w.Uwagi->paste();
    // Pasting into a full field leaves the size at 380.
    EXPECT_EQ(w.Uwagi->toPlainText().size(), 380);
    w.Uwagi->setPlainText(QString(500, QLatin1Char('z')));
    // Setting text directly is cut to 380 as well.
    EXPECT_EQ(w.Uwagi->toPlainText().size(), 380);

    QTest::keyClick(w.Uwagi, Qt::Key_F10, Qt::ShiftModifier); // F10 whatever has the focus
    EXPECT_EQ(shown(), std::make_tuple(false, false, true));

    // Still there, hidden, in the next order.
    click(w.WrocBtn);
    show(w);
    EXPECT_EQ(shown(), std::make_tuple(false, false, true));
    // Hiding does not clear the text, and the next showing does not reopen the field.
    EXPECT_EQ(w.Uwagi->toPlainText(), QString(380, QLatin1Char('z')));
}

TEST_F(OdbiorTest, BrandedInstallationReadsDaneDat)
{
    writeCatalogue(Standard);
    writeIni("Miasto=3\r\nPunkt=1\r\n"); // not used by a branded installation
    zk::test::editEdition([&](Edition& e) {
        e.BrandedInstall = true;
        e.LabBrand = true;
    });
    // Lines come in groups of three: city, point, code. The city name uses a single-byte encoding
    // rather than UTF-8, and the trailing line without a full group adds no point.
    zk::test::writeAll(home.file("dane.dat"),
                       "Pozna\xf1\r\nFoto Centrum\r\nPOZ1\r\nPozna\xf1\r\nFoto Jary\r\nPOZ2\r\nreszta\r\n");
    TFOdbior w;
    show(w);
    // Two groups with the same city make one entry.
    EXPECT_EQ(w.Miasto->count(), 1);
    EXPECT_EQ(w.Miasto->currentText(), QString::fromUtf8("Poznań"));
    ASSERT_EQ(w.Punkt->count(), 2);
    EXPECT_EQ(w.Punkt->itemText(0), "Foto Centrum");
    EXPECT_EQ(w.Punkt->itemText(1), "Foto Jary");
    EXPECT_EQ(w.Punkt->currentIndex(), 0);
    EXPECT_EQ(w.PointSymbol, "POZ1");
    choose(w.Punkt, 1);
    EXPECT_EQ(w.Symbol->text(), "POZ2");
    // Choosing the city again keeps the points read from dane.dat instead of reloading them from
    // the catalogue.
    choose(w.Miasto, 0); // the list stays
    EXPECT_EQ(w.Punkt->count(), 2);
    EXPECT_TRUE(messages.isEmpty());

    // Without dane.dat the cities come from the catalogue and there is no point.
    click(w.WrocBtn);
    // Without dane.dat the catalogue supplies the cities but no point list, so there is no code
    // and Dalej refuses.
    QFile::remove(home.file("dane.dat"));
    show(w);
    EXPECT_EQ(w.Miasto->count(), 4);
    EXPECT_EQ(w.Punkt->count(), 0);
    EXPECT_EQ(w.PointSymbol, "");
    click(w.DalejBtn);
    EXPECT_EQ(messages, QStringList{NoPointMessage});
    EXPECT_EQ(w.OrderRoute, 0);
}

TEST_F(OdbiorTest, DamagedCatalogueIsDeletedAndListsStayEmpty)
{
    const struct {
        const char* name;
        QString file;
        int serviceKind;
        QByteArray bytes;
        // -1 expects the file to be deleted and no cities, 0 expects the file to be kept but not
        // read, and a positive value is the count read.
        int cities;
    } cases[] = {
        {"plain XML, not Base64", "punkty.xml", 0, catalogueXml(Standard), -1},
        {"Base64 of no XML", "punkty.xml", 0, zk::base64Lines("Nie ma"), -1},
        {"empty", "punkty.xml", 0, "", -1},
        {"gadget catalogue damaged", "punktyGadzety.xml", 1, "<<<", -1},
        {"gadget catalogue for a product order", "punktyGadzety.xml", 2, zk::base64Lines(catalogueXml(Standard)), 4},
        {"prints catalogue not read for products", "punkty.xml", 1, zk::base64Lines(catalogueXml(Standard)), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zk::test::writeAll(home.file(c.file), c.bytes);
        TFOdbior w;
        // Service kinds 1 and 2 read the gadget catalogue and kind 0 reads punkty.xml, as the
        // cases show.
        w.setOrderContext(1, "", c.serviceKind);
        show(w);
        // qMax maps the deleted case -1 to an empty list.
        EXPECT_EQ(w.Miasto->count(), qMax(0, c.cities));
        EXPECT_EQ(QFile::exists(home.file(c.file)), c.cities >= 0);
        if (c.cities <= 0) {
            EXPECT_EQ(w.Punkt->count(), 0);
        }
        EXPECT_TRUE(messages.isEmpty());
        // Removed so the next case starts without this file.
        QFile::remove(home.file(c.file));
    }
}

TEST_F(OdbiorTest, TheTickBoxesShowATickOnlyWhenDown)
{
    // Dark pixels of the tick inside the face, away from its border.
    auto inked = [](TWCButton* b) {
        // grab renders the button into a pixmap, so no on-screen window is needed.
        const QImage face = b->grab().toImage();
        int dark = 0;
        // A 6-pixel margin leaves out the button's border, so only the tick is counted.
        for (int y = 6; y < face.height() - 6; ++y)
            for (int x = 6; x < face.width() - 6; ++x)
                dark += qGray(face.pixel(x, y)) < 128;
        return dark;
    };
    // Uses the shared window instance rather than a new one.
    TFOdbior& w = *FOdbior;
    for (TWCButton* box : {w.FakturaBox, w.KartaVISA}) {
        // Down, up and down again proves the tick also disappears after release.
        for (bool down : {false, true, false}) {
            box->setDown(down);
            if (down)
                EXPECT_GT(inked(box), 20) << box->objectName().toStdString();
            else
                EXPECT_EQ(inked(box), 0) << box->objectName().toStdString();
        }
    }
}

TEST_F(OdbiorTest, SendStoresTheChoiceForTheNextShowing)
{
    writeCatalogue(Standard);
    TFOdbior w;
    show(w);
    choose(w.Miasto, 3);
    choose(w.Punkt, 1);
    click(w.FakturaBox);
    click(w.DalejBtn);
    EXPECT_EQ(w.OrderRoute, 2);
    EXPECT_FALSE(w.isVisible());
    // Read back from disk after Dalej, which writes city 3 and point 1.
    const zk::IniFile ini(home.file("zenkavo.ini"));
    EXPECT_EQ(ini.readString("Odbior", "Miasto", "?"), "3");
    EXPECT_EQ(ini.readString("Odbior", "Punkt", "?"), "1");

    show(w);
    // Each showing resets the route to 0.
    EXPECT_EQ(w.OrderRoute, 0);
    EXPECT_EQ(w.Miasto->currentIndex(), 3);
    EXPECT_EQ(w.Punkt->currentIndex(), 1);
    EXPECT_EQ(w.PointSymbol, "LDZ2");
    EXPECT_TRUE(w.FakturaBox->Down()); // kept between orders
    EXPECT_FALSE(w.KartaVISA->Down());
    EXPECT_FALSE(w.KartaVISA->isVisibleTo(&w));

    // Burning does not store the choice; back leaves route 0.
    choose(w.Miasto, 0);
    // Nagraj gives route 1 without overwriting the stored city 3.
    click(w.Nagraj);
    EXPECT_EQ(w.OrderRoute, 1);
    EXPECT_EQ(ini.readString("Odbior", "Miasto", "?"), "3");
    show(w);
    choose(w.Miasto, 1);
    // Back gives route 0 and writes nothing either.
    click(w.WrocBtn);
    EXPECT_EQ(w.OrderRoute, 0);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(ini.readString("Odbior", "Miasto", "?"), "3");
}

TEST_F(OdbiorTest, TheSettingsFileHandedAtStartUpKeepsTheChoice)
{
    writeCatalogue(Standard);
    writeIni("Miasto=1\r\nPunkt=0\r\n");
    zk::test::writeAll(home.file("handed.ini"), "[Odbior]\r\nMiasto=3\r\nPunkt=1\r\n");
    TFOdbior w;
    // The handed settings file replaces the default for both reading and writing, so the default
    // keeps Miasto=1.
    w.setSettings(zk::IniFile(home.file("handed.ini")));
    show(w);
    EXPECT_EQ(w.Miasto->currentIndex(), 3);
    EXPECT_EQ(w.Punkt->currentIndex(), 1);
    choose(w.Punkt, 0);
    click(w.DalejBtn);
    EXPECT_EQ(zk::IniFile(home.file("handed.ini")).readString("Odbior", "Punkt", "?"), "0");
    EXPECT_EQ(zk::IniFile(home.file("zenkavo.ini")).readString("Odbior", "Miasto", "?"), "1");
}

TEST_F(OdbiorTest, ShownModallyReturnsTheRoute)
{
    writeCatalogue(Standard);
    TFOdbior w;
    EXPECT_EQ(w.objectName(), "FOdbior");
    EXPECT_EQ(w.windowTitle(), "Punkt odbioru");
    // True until the first showing, and false after the loop.
    EXPECT_TRUE(w.FirstShow);
    const std::pair<TWCButton*, int> cases[] = {{w.DalejBtn, 2}, {w.Nagraj, 1}, {w.WrocBtn, 0}};
    for (const auto& [button, route] : cases) {
        SCOPED_TRACE(route);
        TWCButton* b = button;
        // The click is queued with a zero timer so it runs inside ShowModal's event loop and ends
        // it, instead of running before the loop starts.
        auto c = QObject::connect(&w, &zk::Form::shownModal, &w, [&] {
            // Queued after the activation.
            QTimer::singleShot(0, &w, [&] { click(b); });
        });
        w.ShowModal();
        // Disconnected so the next iteration does not click this button again.
        QObject::disconnect(c);
        EXPECT_EQ(w.OrderRoute, route);
        EXPECT_FALSE(w.isVisible());
    }
    EXPECT_FALSE(w.FirstShow);
    // Colours are given as BGR values through fromBgr.
    EXPECT_EQ(w.palette().color(QPalette::Window), zk::fromBgr(0xD1D3D4));
    EXPECT_EQ(w.Nalepka->palette().color(QPalette::Base), zk::fromBgr(0xD1D3D4));
}

TEST_F(OdbiorTest, LinksOpenTheLabsPages)
{
    TFOdbior w;
    show(w);
    // The logo's target depends on LabBrand at click time, so it is changed after showing.
    zk::test::editEdition([&](Edition& e) { e.LabBrand = true; });
    click(w.Logo);
    zk::test::editEdition([&](Edition& e) { e.LabBrand = false; });
    click(w.Logo);
    click(w.Label10);
    // Addresses are recorded in click order: two logo clicks and then Label10.
    EXPECT_EQ(urls, QStringList({"https://www.zenkavo.pl/index.php?&action=p_zenkavo_6", "http://zenkavo-lab.pl/pomoc/",
                                 "https://www.zenkavo.pl/index.php?&action=k_punkty_przyjec"}));
}

} // namespace
