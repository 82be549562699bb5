/*
 * Tests the start-up warning loop. Each test writes a windows-1250 XML messages file into a
 * temporary home, runs ShowValidMessages against a fixed clock, and records the warnings shown,
 * either through a scripted modal handler or by clicking the real window. Every table case runs
 * two starts over the same settings file, so a tick given in the first start decides what the
 * second start shows. The modal handler is set before each run and cleared after it, and the URL
 * opener likewise, so no seam leaks into the next test.
 */
#include "app/Warn.h"
#include "order/rules/CustomerMessages.h"
#include "platform/text/IniFile.h"
#include "platform/ui/Messages.h"
#include "widgets/Wcbutton.h"

#include "TestSupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <set>

namespace {

// The fixed moment every validity window is compared against; the default window in warning()
// contains it, while the expired one ends before it.
const QDateTime Now(QDate(2009, 8, 15), QTime(12, 0));

// Builds one warning element whose defaults make it valid at Now. A null topic drops the topic
// element entirely, while an empty one writes an empty element; the last table case uses both.
QByteArray warning(const QByteArray& topic, const QByteArray& from = "2009-08-01 00:00",
                   const QByteArray& to = "2009-09-01 00:00", const QByteArray& link = "")
{
    QByteArray w = "<warning validfrom=\"" + from + "\" validto=\"" + to + "\">";
    if (!topic.isNull())
        w += "<topic>" + topic + "</topic>";
    // runStart checks the body against the decoded prefix plus the window's topic, trimmed so that
    // a warning with no topic still matches.
    return w + "<body>Tre\x9c\xe6 " + topic + "</body><link>" + link + "</link></warning>\r\n";
}

// The encoding declaration is what lets the loader read the non-ASCII bytes in topics and bodies.
QByteArray document(const QByteArray& elements)
{
    return "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n<wiadomosci>\r\n" + elements + "</wiadomosci>\r\n";
}

struct LoopCase {
    const char* name;
    QByteArray xml;
    // Indices are compared with shown.size() before the current topic is appended, so 0 means the
    // first warning shown in that run.
    std::set<int> tickAt;  // showings (from 0) at which the customer ticks the box
    QStringList firstRun;  // topics shown at the first start
    QStringList secondRun; // topics shown at the next start over the same settings
};

// Runs the message loop once with a fresh window, as a program start does;
// the customer is scripted through the modal seam.
QStringList runStart(const QString& xmlPath, const QString& iniPath, const std::set<int>& tickAt)
{
    TFWarn window;
    zk::IniFile settings(iniPath);
    QStringList shown;
    // Stands in for the modal loop: it checks that the box is offered, ticks it when scheduled,
    // records the topic and closes with mrCancel, so the tick is the only thing the customer
    // leaves behind.
    zk::Form::setModalHandler([&](zk::Form& f) -> std::optional<int> {
        auto* w = qobject_cast<TFWarn*>(&f);
        EXPECT_NE(w, nullptr);
        if (!w)
            return zk::mrCancel;
        EXPECT_TRUE(w->NiepokazujBox->isVisibleTo(w)) << w->Topic->text().toStdString();
        EXPECT_EQ(w->Body->text(), (QString::fromUtf8("Treść ") + w->Topic->text()).trimmed());
        if (tickAt.count(int(shown.size())))
            w->NiepokazujBox->setChecked(true);
        shown << w->Topic->text();
        return zk::mrCancel;
    });
    const int count = ShowValidMessages(window, settings, xmlPath, Now);
    zk::Form::setModalHandler({});
    // The count returned must match the showings the handler saw.
    EXPECT_EQ(count, shown.size());
    return shown;
}

TEST(ShowValidMessages, ShowsValidWarningsAndKeepsSwitchedOffOnesHidden)
{
    const QByteArray expired = warning("Stara", "2009-07-01 00:00", "2009-08-01 00:00");
    const QByteArray info =
        "<info validfrom=\"2009-08-01 00:00\" validto=\"2009-09-01 00:00\"><topic>Info</topic></info>\r\n";
    // In the first case the info element and the expired warning are skipped, so two are shown and
    // both are ticked off. In "the tick stays", one tick at showing 0 carries over to B and C, so
    // the second start shows nothing.
    const LoopCase cases[] = {
        {"tick every message",
         document(warning("Przerwa \xb9\xbf") + info + expired + warning("Cennik")),
         {0, 1},
         {QString::fromUtf8("Przerwa ąż"), "Cennik"},
         {}},
        {"no tick", document(warning("A") + warning("B")), {}, {"A", "B"}, {"A", "B"}},
        {"tick on the first of one topic hides the second", document(warning("A") + warning("A")), {0}, {"A"}, {}},
        {"unticked: both of one topic", document(warning("A") + warning("A")), {}, {"A", "A"}, {"A", "A"}},
        {"the tick stays for the next message",
         document(warning("A") + warning("B") + warning("C")),
         {0},
         {"A", "B", "C"},
         {}},
        {"no topic keys the empty text", document(warning(QByteArray()) + warning("")), {0}, {""}, {}},
        {"invalid dates",
         document(warning("A", "2009-8-1 00:00") + warning("B", "2009-08-01 00:00", "2009-02-29 00:00")),
         {},
         {},
         {}},
        {"damaged file", document(warning("A")).chopped(5), {0}, {}, {}},
        {"empty file", "", {0}, {}, {}},
    };
    for (const LoopCase& c : cases) {
        SCOPED_TRACE(c.name);
        zk::test::TempHome home;
        // No file is written for empty xml except in "empty file", which writes a zero-length one.
        if (!c.xml.isEmpty() || QByteArray(c.name) == "empty file")
            zk::test::writeAll(home.file(kMessagesFile), c.xml);
        const QString ini = home.file("zenkavo.ini");
        EXPECT_EQ(runStart(home.file(kMessagesFile), ini, c.tickAt), c.firstRun);
        // The second start ticks nothing, so it shows only what the first start left switched on.
        EXPECT_EQ(runStart(home.file(kMessagesFile), ini, {}), c.secondRun);
    }
}

TEST(ShowValidMessages, MissingFileShowsNothing)
{
    zk::test::TempHome home;
    EXPECT_TRUE(runStart(home.file(kMessagesFile), home.file("zenkavo.ini"), {0}).isEmpty());
    // With nothing to show, no settings file is created.
    EXPECT_FALSE(QFile::exists(home.file("zenkavo.ini")));
}

// The real window, shown modally and worked with the mouse.
TEST(TFWarn, LinkBoxAndBackButtonWorkTheRealWindow)
{
    zk::test::TempHome home;
    zk::test::writeAll(
        home.file(kMessagesFile),
        document(warning("Pierwsza", "2009-08-01 00:00", "2009-09-01 00:00", "https://lab.example/info?a=1") +
                 warning("Druga", "2009-08-01 00:00", "2009-09-01 00:00", "file:///etc/passwd") + warning("Trzecia")));
    QStringList opened;
    zk::setUrlOpener([&](const QString& url) {
        opened << url;
        return true;
    });

    TFWarn window;
    zk::IniFile settings(home.file("zenkavo.ini"));
    EXPECT_EQ(window.objectName(), "FWarn");
    EXPECT_FALSE(window.NiepokazujBox->isVisibleTo(&window));

    int showing = 0;
    QList<bool> boxTickedOnShow;
    // The zero-delay timer defers the clicks until the modal loop is actually running.
    QObject::connect(&window, &zk::Form::shownModal, &window, [&] {
        QTimer::singleShot(0, &window, [&] {
            ++showing;
            boxTickedOnShow << window.NiepokazujBox->isChecked();
            EXPECT_TRUE(window.NiepokazujBox->isVisible());
            EXPECT_EQ(window.NiepokazujBox->text(), "Nie pokazuj ponownie");
            // The link is clicked at every showing, yet only the web address should reach the
            // opener.
            QTest::mouseClick(window.Link, Qt::LeftButton, {}, window.Link->rect().center());
            // Tick at the first showing, untick at the second, leave the third.
            if (showing <= 2)
                QTest::mouseClick(window.NiepokazujBox, Qt::LeftButton, {},
                                  QPoint(6, window.NiepokazujBox->height() / 2));
            // Back should close the window with mrCancel; the fallback below closes it anyway if
            // the click did not.
            QTest::mouseClick(window.WrocBtn, Qt::LeftButton, {}, QPoint(5, 5));
            EXPECT_EQ(window.ModalResult(), zk::mrCancel);
            if (window.ModalResult() == zk::mrNone)
                window.setModalResult(zk::mrCancel); // never hang the run
        });
    });

    EXPECT_EQ(ShowValidMessages(window, settings, home.file(kMessagesFile), Now), 3);
    zk::setUrlOpener({});

    EXPECT_EQ(showing, 3);
    // The tick given at the first showing is still there at the second.
    EXPECT_EQ(boxTickedOnShow, (QList<bool>{false, true, false}));
    // Only the web link was opened; the empty one and the file link were not.
    EXPECT_EQ(opened, QStringList{"https://lab.example/info?a=1"});
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.NiepokazujBox->isVisibleTo(&window));
    // Ticked at the first showing, unticked at the second and untouched at the third, only the
    // first topic's key is stored, with value "1".
    EXPECT_EQ(settings.readSection("Warning"), QStringList{MessageKey("Pierwsza")});
    EXPECT_EQ(settings.readString("Warning", MessageKey("Pierwsza"), "0"), "1");
}

} // namespace
