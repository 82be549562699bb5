// The login window driven like a customer against the test lab server on
// 127.0.0.1: the answers, the caption, the catalogue refresh and its date
// rule, the proxy fields, and the fields kept in the configuration folder.
#include "Server.h"
#include "ShownRecorder.h"
#include "TestSupport.h"
#include "app/Globals.h"
#include "app/Main.h"
#include "lab/Data.h"
#include "lab/Logowanie.h"
#include "lab/rules/CatalogueRefresh.h"
#include "order/Odbior.h"
#include "order/Wybrane.h"
#include "platform/text/Base64.h"
#include "platform/ui/Messages.h"
#include "widgets/Wcbutton.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>

namespace {

using labsim::Rule;
using zk::test::readAll;
using zk::test::writeAll;

// Runs the login window through end-to-end cases against a labsim server that serves a fresh copy
// of the demo folder. Each case checks the requests the server saw, the files written under the
// temporary home, the window captions, and the recorded messages and restarts. The edition is set
// once per suite and the starting caption is kept; before each test the files are copied, the
// server is started and named in ZENKAVO_LAB_SERVER, and the shared window is reset. Table-driven
// tests reset the rules, counters and limits they depend on at the top of each row, and hide the
// window and restore the caption where they need to.
const QString kDemo = QStringLiteral(ZK_SOURCE_DIR "/tools/labsim/demo");
// The status expected for any login that gets no usable answer: the 500 and 201 answers, a refused
// connection and a stalled server all end here.
const QString kFailed = QStringLiteral("Błąd podczas łączenia z serwerem !");
// Expected as the only message whenever a newer formats list is stored; it comes with exactly one
// restart in every case below.
const QString kFormatsMessage = QStringLiteral("Aplikacja zaktualizowała listę dostępnych formatów.");

class LoginTest : public ::testing::Test, public zk::test::ShownRecorder {
protected:
    // Runs once for the suite, so globals are created only when A does not exist yet, and the
    // edition values hold for every test.
    static void SetUpTestSuite()
    {
        if (!A)
            createGlobals();
        // This edition: the first lab, price variant 0, protocol version 367.
        zk::test::editEdition([&](Edition& e) {
            e.LabBrand = true;
            e.MailOnlyEdition = false;
            e.PriceVariant = 0;
            e.ProgramVersion = 367;
        });
        // Read after the edition is changed, so this is the caption every test and row restores.
        initialCaption() = A->windowTitle();
    }

    // A function-local static lets the static suite setup and the instance methods share one
    // caption without a definition outside the class.
    static QString& initialCaption()
    {
        static QString caption;
        return caption;
    }

    // The demo files must be in place before the server starts, because the server serves from
    // data.path().
    void SetUp() override
    {
        for (const QString& name : QDir(kDemo).entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(kDemo + "/" + name, data.path() + "/" + name));
        // A port of zero or less means the server did not start; the assertion then ends SetUp
        // before anything points at it.
        port = server.start();
        ASSERT_GT(port, 0);
        pointAt(port);

        // The window and its globals outlive each test, so everything a test may change is put
        // back here.
        A->setWindowTitle(initialCaption());
        FLogin->CaptionBeforeLogin.clear();
        // Without this, Show would reload fields stored by an earlier test, as
        // FieldsAreKeptForTheNextShowing shows it does.
        QFile::remove(TFLogin::StorageFile());
        FLogin->hide();
        for (QLineEdit* e : {FLogin->Edit1, FLogin->Edit2, FLogin->Proxy, FLogin->Port})
            e->clear();
        FLogin->ProxyBox->setChecked(false);
        FLogin->NoweBox->setChecked(true);
        // Tests that shorten the limits rely on this reset so the next test starts with default
        // limits.
        DM->HTTP.setLimits(zk::HttpLimits{});

        // Counts restarts instead of restarting; the handler captures this, which is why TearDown
        // removes it.
        TFLogin::setRestartHandler([this] { ++restarts; });
    }

    void TearDown() override
    {
        FLogin->hide();
        // Removes the handler before the fixture, and the this it captured, goes away.
        TFLogin::setRestartHandler({});
        qunsetenv("ZENKAVO_LAB_SERVER");
    }

    static void pointAt(int labPort)
    {
        qputenv("ZENKAVO_LAB_SERVER", QByteArray("127.0.0.1:") + QByteArray::number(labPort));
    }

    // Shows the window and logs in with the login button.
    void login(const QString& user, const QString& password)
    {
        // The checks after each call read the outcome as soon as the click returns, so they rely
        // on the whole login finishing inside the click's handling.
        FLogin->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(FLogin));
        FLogin->Edit1->setText(user);
        FLogin->Edit2->setText(password);
        QTest::mouseClick(FLogin->LoginBtn, Qt::LeftButton);
    }

    // Gives each request as method and script, for example "GET index.php", in the order the
    // server received them.
    QStringList scriptsRequested() const
    {
        QStringList out;
        for (const labsim::Request& r : server.requests())
            out << QString::fromStdString(r.method + " " + r.script);
        return out;
    }

    // The bytes the server serves for a document, read from the copied demo folder.
    QByteArray served(const QString& name) const { return readAll(data.path() + "/" + name); }

    zk::test::TempHome home;
    // Declared before server so it exists when the server is constructed with its path, and is
    // destroyed after it.
    QTemporaryDir data;
    labsim::Server server{data.path()};
    int port = 0;
    int restarts = 0;
};

TEST_F(LoginTest, AnswersOfTheLoginServer)
{
    // A port with no listener, used by the refused-connection row.
    const int closedPort = zk::test::closedPort();
    ASSERT_GT(closedPort, 0);
    struct Row {
        const char* name;
        std::optional<Rule> rule; // on index.php
        const char* password;
        bool refused; // nobody listens
        bool loggedIn;
        QString status; // empty: not checked
        QStringList messages;
        // True for the 200 and 201 rows: a 2xx answer copies the unticked NoweBox into
        // NewOrderSession, turning it false, even when the 201 login fails.
        bool newOrderSessionSet; // a 2xx answer takes NoweBox
    };
    const Row rows[] = {
        {"200", std::nullopt, "demo", false, true, {}, {kFormatsMessage}, true},
        {"401", std::nullopt, "zle", false, false, "Podano błędne hasło lub użytkownika !", {}, false},
        {"402",
         Rule::answer(402),
         "demo",
         false,
         false,
         "Nie można się zalogować.",
         {"Wykryto nowszą wersję programu. Proszę ściągnąć najnowszą wersję aby móc wysyłać zdjęcia."},
         false},
        {"500", Rule::answer(500), "demo", false, false, kFailed, {}, false},
        {"201", Rule::answer(201), "demo", false, false, kFailed, {}, true},
        {"refused connection", std::nullopt, "demo", true, false, kFailed, {}, false},
        {"stalled server", Rule::stall(), "demo", false, false, kFailed, {}, false},
    };
    // Each row sets NewOrderSession true and NoweBox unticked, so a false NewOrderSession
    // afterwards shows that the box was applied.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Rows without a rule use the server's plain answer: the demo password is accepted, "zle"
        // gets 401.
        server.clearRules();
        if (r.rule)
            server.setRule("index.php", *r.rule);
        // Only the refused row points at the closed port; the rest use the running server.
        pointAt(r.refused ? closedPort : port);
        // Shortened: the stalled server fails the login after 300 ms without a byte.
        DM->HTTP.setLimits(zk::test::shortLimits(std::chrono::milliseconds(5000), std::chrono::milliseconds(300)));
        messages.clear();
        restarts = 0;
        DM->Session.NewOrderSession = true;
        FLogin->NoweBox->setChecked(false);

        login("demo", r.password);

        EXPECT_EQ(FLogin->LoggedIn, r.loggedIn);
        EXPECT_EQ(FLogin->isVisible(), !r.loggedIn); // an accepted login closes the window
        // The 200 row closes the window, so its status text is not checked.
        if (!r.status.isEmpty()) {
            EXPECT_EQ(FLogin->StatusLab->text(), r.status);
        }
        EXPECT_EQ(messages, r.messages);
        EXPECT_EQ(DM->Session.NewOrderSession, !r.newOrderSessionSet);
        EXPECT_EQ(A->windowTitle().contains("(zalogowany jako demo)"), r.loggedIn);
        // One restart on the accepted login, none on any refused one.
        EXPECT_EQ(restarts, r.loggedIn ? 1 : 0);
        FLogin->hide();
        A->setWindowTitle(initialCaption());
    }
}

TEST_F(LoginTest, WaitingForAStalledLabKeepsTheWindowsAliveAndRefusesPresses)
{
    struct Row {
        const char* stalled; // the document the lab never answers
        QString statusWhileWaiting;
        bool loggedIn;
    };
    const Row rows[] = {
        {"index.php", QStringLiteral("Łączenie z serwerem..."), false},
        {"formaty2p.xml", QStringLiteral("Pobieranie nowej listy formatów..."), true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.stalled);
        // A separate server per row, so stopping it inside the probe leaves the fixture's server
        // running; it is destroyed at the end of the row.
        labsim::Server lab{data.path()};
        const int labPort = lab.start();
        ASSERT_GT(labPort, 0);
        pointAt(labPort);
        // Stalls index.php in one row and the formats download in the other; in the second the
        // login itself is already accepted when the wait starts.
        lab.setRule(r.stalled, Rule::stall());
        // Far beyond the test: only the lab going away ends the wait.
        DM->HTTP.setLimits(zk::test::shortLimits(std::chrono::seconds(10), std::chrono::seconds(10)));
        restarts = 0;

        // A timer of the window thread, which fires only while the window thread runs its events.
        bool firedDuringWait = false;
        QTimer probe;
        // Every 5 ms; the timer can fire during login only if the window thread keeps running its
        // events while it waits.
        probe.setInterval(5);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const std::vector<labsim::Request> requests = lab.requests();
            // Acts once, and only after the stalled document was the last one requested, so the
            // checks see the real waiting state.
            if (firedDuringWait || requests.empty() || requests.back().script != r.stalled)
                return;
            firedDuringWait = true;
            EXPECT_TRUE(FLogin->isVisible());
            EXPECT_EQ(FLogin->StatusLab->text(), r.statusWhileWaiting);
            const QCursor* cursor = QGuiApplication::overrideCursor();
            EXPECT_TRUE(cursor && cursor->shape() == Qt::WaitCursor);
            // Presses are refused: no second login, no closing, no typing.
            QTest::mouseClick(FLogin->LoginBtn, Qt::LeftButton);
            QTest::mouseClick(FLogin->CancelBtn, Qt::LeftButton);
            QTest::keyClick(FLogin, Qt::Key_Escape);
            QTest::keyClicks(FLogin->Edit2, "x");
            QTest::mouseClick(FLogin->NoweBox, Qt::LeftButton);
            // close returning false means the window refused to close.
            EXPECT_FALSE(FLogin->close());
            EXPECT_TRUE(FLogin->isVisible());
            // An unchanged count shows the second login press sent nothing.
            EXPECT_EQ(lab.requests().size(), requests.size());
            // The lab goes away: the stalled request ends at once.
            lab.stop();
        });
        probe.start();
        login("demo", "demo");
        probe.stop();

        // Proves the probe ran during the wait, so the checks inside it took place.
        EXPECT_TRUE(firedDuringWait);
        EXPECT_EQ(FLogin->LoggedIn, r.loggedIn);
        EXPECT_EQ(FLogin->isVisible(), !r.loggedIn);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        // The typed "x" and the NoweBox click were ignored: the password is still "demo" and the
        // box still ticked as SetUp left it.
        EXPECT_EQ(FLogin->Edit2->text(), "demo");
        EXPECT_TRUE(FLogin->NoweBox->isChecked());
        EXPECT_TRUE(FLogin->Edit1->isEnabled());
        EXPECT_TRUE(FLogin->NoweBox->isEnabled());
        if (!r.loggedIn) {
            EXPECT_EQ(FLogin->StatusLab->text(), kFailed);
        }
        // A formats download cut off by the lab going away writes no file.
        EXPECT_FALSE(QFileInfo::exists(home.file("formaty.xml")));
        // No restart even for the accepted row, since no new formats list was stored.
        EXPECT_EQ(restarts, 0);
        FLogin->hide();
        A->setWindowTitle(initialCaption());
    }
}

TEST_F(LoginTest, AcceptedLoginStoresTheCataloguesAsTheLabSentThem)
{
    login("demo", "demo");
    ASSERT_TRUE(FLogin->LoggedIn);
    // The exact order of the six documents an accepted login asks for.
    EXPECT_EQ(scriptsRequested(), QStringList({"GET index.php", "GET wiadomoscip.xml", "GET serwery.php",
                                               "GET punkty.xml", "GET punktyGadzety.xml", "GET formaty2p.xml"}));
    const auto reqs = server.requests();
    // ver=367 is the ProgramVersion set for the suite.
    EXPECT_EQ(reqs.front().target, "/~proto3/index.php?ver=367");
    // The cookie set by the login comes back with every later request.
    for (size_t i = 1; i < reqs.size(); ++i) {
        SCOPED_TRACE(reqs[i].script);
        // rfind at position 0 returning 0 means the header starts with "labsess=".
        EXPECT_EQ(reqs[i].header("Cookie").rfind("labsess=", 0), 0u);
        // Every later request carries this same fixed Basic value.
        EXPECT_EQ(reqs[i].header("Authorization"), "Basic ZGVtbzpkZW1v");
    }

    // The stored text is what CatalogueTextLines makes of the served bytes.
    EXPECT_EQ(readAll(home.file("wiadomosci.xml")), CatalogueTextLines(served("wiadomoscip.xml")));
    QByteArray servers = served("serwery.php");
    // The served list names the server as @SELF@; the same substitution is made here so both sides
    // compare equal.
    servers.replace("@SELF@", "127.0.0.1:" + QByteArray::number(port));
    EXPECT_EQ(readAll(home.file("serwery.xml")), CatalogueTextLines(servers));
    // The point lists go to disc as Base64 lines of 76 characters, byte for byte.
    for (const QString name : {"punkty.xml", "punktyGadzety.xml"}) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray stored = readAll(home.file(name));
        EXPECT_EQ(stored, zk::base64Lines(served(name)));
        EXPECT_EQ(zk::base64Decode(stored), served(name));
        // 76 means the first line holds exactly 76 characters, 57 input bytes, and ends in CRLF.
        EXPECT_EQ(stored.indexOf("\r\n"), 76);
    }
    EXPECT_EQ(readAll(home.file("formaty.xml")), CatalogueTextLines(served("formaty2p.xml")));
    // The stored formats take the server's time, whatever the local clock says.
    EXPECT_EQ(QFileInfo(home.file("formaty.xml")).lastModified().toSecsSinceEpoch(),
              QFileInfo(data.path() + "/formaty2p.xml").lastModified().toSecsSinceEpoch());
    EXPECT_EQ(messages, QStringList{kFormatsMessage});
    // The accepted login with a new formats list restarts once.
    EXPECT_EQ(restarts, 1);
}

TEST_F(LoginTest, FormatsFollowTheirLastModifiedDate)
{
    // The local formats file is given a time ten days back; each row moves the server's
    // Last-Modified relative to it.
    const QDateTime fileTime = QDateTime::currentDateTimeUtc().addDays(-10);
    const QByteArray oldFormats = "<formaty>stare</formaty>\r\n";
    const QByteArray sameFormats = CatalogueTextLines(served("formaty2p.xml"));
    struct Row {
        const char* name;
        std::optional<QDateTime> lastModified;
        QByteArray local;
        bool replaced;
        bool restart;
    };
    // Traced: no header keeps the old file; an hour later replaces it, restarts and shows the
    // message; a day earlier keeps it; an hour later with equal content stores nothing new, so no
    // restart and no message.
    const Row rows[] = {
        {"no Last-Modified", std::nullopt, oldFormats, false, false},
        {"an hour later", fileTime.addSecs(3600), oldFormats, true, true},
        {"a day earlier", fileTime.addDays(-1), oldFormats, false, false},
        {"an hour later, same content", fileTime.addSecs(3600), sameFormats, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        QFile::remove(home.file("formaty.xml"));
        writeAll(home.file("formaty.xml"), r.local);
        {
            QFile f(home.file("formaty.xml"));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            ASSERT_TRUE(f.setFileTime(fileTime, QFileDevice::FileModificationTime));
        }
        // nullopt makes the server send no Last-Modified header for the formats.
        server.setLastModified("formaty2p.xml", r.lastModified
                                                    ? std::optional<std::time_t>(r.lastModified->toSecsSinceEpoch())
                                                    : std::nullopt);
        messages.clear();
        restarts = 0;

        login("demo", "demo");
        ASSERT_TRUE(FLogin->LoggedIn);
        EXPECT_EQ(readAll(home.file("formaty.xml")), r.replaced ? sameFormats : r.local);
        EXPECT_EQ(restarts, r.restart ? 1 : 0);
        EXPECT_EQ(messages, r.restart ? QStringList{kFormatsMessage} : QStringList{});
    }
}

TEST_F(LoginTest, AnAnswerThatIsNotTheCatalogueKeepsTheOldOne)
{
    // Differs from the served list wherever it names 10x15, so an overwrite would show.
    const QByteArray oldFormats = CatalogueTextLines(served("formaty2p.xml")).replace("10x15", "9x13");
    const QByteArray oldMessages = "<wiadomosci><info/></wiadomosci>\r\n";
    // Limits a rule to GET, so the HEAD keeps the server's plain answer and still reports a newer
    // date.
    const auto getOnly = [](Rule r) {
        r.method = "GET";
        return r;
    };
    const std::pair<const char*, Rule> answers[] = {
        {"a captive portal's page",
         getOnly(Rule::answer(200, "<html><head><title>Wi-Fi</title></head><body>Zaloguj</body></html>",
                              {{"Content-Type", "text/html"}}))},
        {"an empty body", getOnly(Rule::answer(200))},
        {"an unrelated XML document", getOnly(Rule::answer(200, "<a><b><c/></b></a>", {{"Content-Type", "text/xml"}}))},
    };
    for (const auto& [name, rule] : answers) {
        SCOPED_TRACE(name);
        writeAll(home.file("formaty.xml"), oldFormats);
        writeAll(home.file("wiadomosci.xml"), oldMessages);
        {
            QFile f(home.file("formaty.xml"));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTimeUtc().addDays(-10), QFileDevice::FileModificationTime));
        }
        server.clearRules();
        // One day ago is newer than the local file's ten days, so the client goes on to the GET,
        // as the check below confirms.
        server.setLastModified("formaty2p.xml", QDateTime::currentDateTimeUtc().addDays(-1).toSecsSinceEpoch());
        server.setRule("formaty2p.xml", rule);
        server.setRule("wiadomoscip.xml", rule);
        messages.clear();
        restarts = 0;
        login("demo", "demo");
        ASSERT_TRUE(FLogin->LoggedIn);
        EXPECT_TRUE(scriptsRequested().contains("GET formaty2p.xml"));
        EXPECT_EQ(readAll(home.file("formaty.xml")), oldFormats);
        EXPECT_EQ(readAll(home.file("wiadomosci.xml")), oldMessages);
        EXPECT_EQ(restarts, 0);
        EXPECT_TRUE(messages.isEmpty());
        // SetUp does not run between rows, so the request log is cleared by hand.
        server.clearRequests();
    }
}

TEST_F(LoginTest, ALastModifiedIn2100IsStoredAsNow)
{
    const QDateTime year2100(QDate(2100, 1, 1), QTime(0, 0), Qt::UTC);
    server.setLastModified("formaty2p.xml", year2100.toSecsSinceEpoch());
    login("demo", "demo");
    ASSERT_TRUE(FLogin->LoggedIn);
    EXPECT_EQ(readAll(home.file("formaty.xml")), CatalogueTextLines(served("formaty2p.xml")));
    // A date past the present is not stored as the file time; it is at most now.
    EXPECT_LE(QFileInfo(home.file("formaty.xml")).lastModified(), QDateTime::currentDateTimeUtc());
}

TEST_F(LoginTest, FailedDownloadKeepsTheOldCatalogue)
{
    // The old file stands in the stored Base64 form and is made three days old, older than the
    // served list.
    const QByteArray old = zk::base64Lines("<punkty>stare</punkty>");
    const std::pair<const char*, Rule> failures[] = {
        {"500",
         [] {
             Rule r = Rule::answer(500, "<punkty>niepełne");
             r.method = "GET";
             return r;
         }()},
        {"connection cut",
         [] {
             Rule r = Rule::reset();
             r.method = "GET";
             return r;
         }()},
    };
    for (const auto& [name, rule] : failures) {
        SCOPED_TRACE(name);
        writeAll(home.file("punkty.xml"), old);
        {
            QFile f(home.file("punkty.xml"));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTimeUtc().addDays(-3), QFileDevice::FileModificationTime));
        }
        server.clearRules();
        server.setRule("punkty.xml", rule); // the HEAD says newer, the GET fails
        login("demo", "demo");
        ASSERT_TRUE(FLogin->LoggedIn);
        EXPECT_TRUE(scriptsRequested().contains("GET punkty.xml"));
        EXPECT_EQ(readAll(home.file("punkty.xml")), old);
        server.clearRequests();
    }
    // The next login downloads it.
    server.clearRules();
    login("demo", "demo");
    EXPECT_EQ(readAll(home.file("punkty.xml")), zk::base64Lines(served("punkty.xml")));
}

TEST_F(LoginTest, TwoLoginsGiveOneSuffix)
{
    // Replaces the user list so both logins are accepted.
    writeAll(data.path() + "/users.txt", "demo:demo\njan:tajne\n");
    login("demo", "demo");
    ASSERT_TRUE(FLogin->LoggedIn);
    login("jan", "tajne");
    ASSERT_TRUE(FLogin->LoggedIn);
    // The second login replaces the first suffix instead of adding another.
    const QString expected = initialCaption() + " (zalogowany jako jan)";
    EXPECT_EQ(A->windowTitle(), expected);
    EXPECT_EQ(FWybrane->windowTitle(), expected);
    EXPECT_EQ(FOdbior->windowTitle(), expected);
    EXPECT_EQ(FLogin->CaptionBeforeLogin, initialCaption());
    // The caption feeds the User-Agent and the order files: no control characters.
    EXPECT_EQ(TFLogin::LoggedInCaption("Zenkavo Client 3.67p (zalogowany jako jan)", "ala\r\nX: 1"),
              "Zenkavo Client 3.67p (zalogowany jako alaX: 1)");
}

TEST_F(LoginTest, ProxyFields)
{
    QTemporaryDir proxyData;
    QFile::copy(kDemo + "/users.txt", proxyData.path() + "/users.txt");
    // A second labsim server stands as the proxy; it has the users so it can answer a login it
    // receives.
    labsim::Server proxy(proxyData.path());
    const int proxyPort = proxy.start();
    ASSERT_GT(proxyPort, 0);
    struct Row {
        bool ticked;
        QString port;
        QString expectedHost;
        int expectedPort;
    };
    // Traced: a valid port is used; "80a" and an empty port both fall back to 8080; an unticked
    // box gives an empty host and port 0.
    const Row rows[] = {
        {true, QString::number(proxyPort), "127.0.0.1", proxyPort},
        {true, "80a", "127.0.0.1", 8080},
        {true, "", "127.0.0.1", 8080},
        {false, QString::number(proxyPort), "", 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE((r.ticked ? "ticked, port " : "unticked, port ") + r.port.toStdString());
        server.clearRequests();
        proxy.clearRequests();
        // Short limits bound the wait on whatever answers on 8080.
        DM->HTTP.setLimits(zk::test::shortLimits(std::chrono::milliseconds(2000), std::chrono::milliseconds(2000)));
        FLogin->Show();
        // Clicked only when the state differs, since the box keeps its state from the previous
        // row.
        if (FLogin->ProxyBox->isChecked() != r.ticked)
            QTest::mouseClick(FLogin->ProxyBox, Qt::LeftButton, {}, QPoint(5, 10));
        ASSERT_EQ(FLogin->ProxyBox->isChecked(), r.ticked);
        // The proxy fields and their labels follow the box.
        for (QWidget* w : std::initializer_list<QWidget*>{FLogin->Proxy, FLogin->Port, FLogin->Label6, FLogin->Label7})
            EXPECT_EQ(w->isEnabled(), r.ticked);
        FLogin->Proxy->setText("127.0.0.1");
        FLogin->Port->setText(r.port);
        FLogin->Edit1->setText("demo");
        FLogin->Edit2->setText("demo");
        QTest::mouseClick(FLogin->LoginBtn, Qt::LeftButton);
        EXPECT_EQ(DM->HTTP.proxyHost(), r.expectedHost);
        EXPECT_EQ(DM->HTTP.proxyPort(), r.expectedPort);
        // Only the row with the real proxy port can be checked at the proxy.
        if (r.expectedPort == proxyPort) {
            ASSERT_FALSE(proxy.requests().empty());
            // Through a proxy the request target is the absolute URL of the fixture's server.
            EXPECT_EQ(proxy.requests().front().target,
                      QStringLiteral("http://127.0.0.1:%1/~proto3/index.php?ver=367").arg(port).toStdString());
            // Nothing went straight to the server.
            EXPECT_TRUE(server.requests().empty());
        }
        if (!r.ticked) {
            EXPECT_TRUE(proxy.requests().empty());
            EXPECT_FALSE(server.requests().empty());
        }
        FLogin->hide();
    }
}

TEST_F(LoginTest, FieldsAreKeptForTheNextShowing)
{
    FLogin->Show();
    QTest::keyClicks(FLogin->Edit1, "jan");
    QTest::keyClicks(FLogin->Edit2, "tajne");
    QTest::mouseClick(FLogin->ProxyBox, Qt::LeftButton, {}, QPoint(5, 10));
    QTest::keyClicks(FLogin->Proxy, "proxy.example");
    QTest::keyClicks(FLogin->Port, "3128");
    FLogin->InfoBox->setChecked(false);
    FLogin->NoweBox->setChecked(false);
    // Esc closes the window without logging in; the fields still go to the store.
    QTest::keyClick(FLogin->Edit1, Qt::Key_Escape);
    EXPECT_FALSE(FLogin->isVisible());
    EXPECT_FALSE(FLogin->LoggedIn);
    // Closing with Esc sent no request.
    EXPECT_TRUE(server.requests().empty());

    const QString path = TFLogin::StorageFile();
    EXPECT_TRUE(path.startsWith(qEnvironmentVariable("XDG_CONFIG_HOME") + "/")) << path.toStdString();
    ASSERT_TRUE(QFileInfo::exists(path));
    // The file holds the password: its owner alone may read it.
    EXPECT_EQ(int(QFileInfo(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser)),
              int(QFile::ReadOwner | QFile::WriteOwner));
    {
        QSettings store(path, QSettings::IniFormat);
        store.beginGroup("TFLogin");
        // Booleans are kept as the words True and False.
        const std::pair<const char*, const char*> values[] = {
            {"Edit1_Text", "jan"},        {"Edit2_Text", "tajne"},
            {"Port_Text", "3128"},        {"Proxy_Text", "proxy.example"},
            {"ProxyBox_Checked", "True"}, {"InfoBox_Checked", "False"},
            {"FormVersion", "0"},
        };
        for (const auto& [key, value] : values)
            EXPECT_EQ(store.value(key).toString(), value) << key;
        EXPECT_EQ(store.childKeys().size(), 7); // NoweBox is not kept
        // Changed in the file so the next Show must read the store, not the fields' memory.
        store.setValue("Edit1_Text", "ala");
    }

    // Clearing the fields and flipping the boxes ensures every restored value comes from the
    // store.
    FLogin->Edit1->clear();
    FLogin->Edit2->clear();
    FLogin->ProxyBox->setChecked(false);
    FLogin->InfoBox->setChecked(true);
    FLogin->Show();
    EXPECT_EQ(FLogin->Edit1->text(), "ala");
    EXPECT_EQ(FLogin->Edit2->text(), "tajne");
    EXPECT_EQ(FLogin->Proxy->text(), "proxy.example");
    EXPECT_EQ(FLogin->Port->text(), "3128");
    EXPECT_TRUE(FLogin->ProxyBox->isChecked());
    EXPECT_TRUE(FLogin->Proxy->isEnabled());
    EXPECT_FALSE(FLogin->InfoBox->isChecked());
    EXPECT_FALSE(FLogin->NoweBox->isChecked()); // kept for the run, not stored
    EXPECT_TRUE(FLogin->StatusLab->text().isEmpty());
    // Closing writes the store again; the same permissions must hold after the rewrite.
    FLogin->close();
    EXPECT_EQ(int(QFileInfo(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser)),
              int(QFile::ReadOwner | QFile::WriteOwner));
}

TEST_F(LoginTest, AFullDiskKeepsTheStoredFields)
{
    FLogin->Show();
    QTest::keyClicks(FLogin->Edit1, "jan");
    QTest::keyClicks(FLogin->Edit2, "tajne");
    FLogin->close();
    const QString path = TFLogin::StorageFile();
    // The content from the first close, the one a failed write must leave in place.
    const QByteArray stored = zk::test::readAll(path);
    ASSERT_FALSE(stored.isEmpty());

    // No file may now grow past the stored one: a longer login cannot be
    // written, as on a full disk (SIGXFSZ ignored, so the write fails with EFBIG).
    FLogin->Show();
    // The longest text the field accepts, so the new content outgrows the stored one.
    FLogin->Edit1->setText(QString(FLogin->Edit1->maxLength(), QLatin1Char('x')));
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // Only the soft limit is lowered, to one byte more than the stored file, with the hard limit
    // unchanged.
    const rlimit small{rlim_t(stored.size() + 1), limit.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &small);
    // The limit and signal are restored right after this close, so later writes and tests work
    // normally.
    FLogin->close();
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previous);

    // The stored file is unchanged after the failed write.
    EXPECT_EQ(zk::test::readAll(path), stored);
    // Hidden files are listed too, so a temporary file left beside the store would show here.
    EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QFileInfo(path).fileName()});
    FLogin->Show();
    // The next showing still loads the fields that were stored before.
    EXPECT_EQ(FLogin->Edit1->text(), "jan");
    FLogin->close();
}

TEST_F(LoginTest, EnterInThePasswordLogsInAndThePagesOpen)
{
    FLogin->Show();
    FLogin->Edit1->setText("demo");
    FLogin->Edit2->setText("demo");
    FLogin->Edit2->setFocus();
    QTest::keyClick(FLogin->Edit2, Qt::Key_Return);
    EXPECT_TRUE(FLogin->LoggedIn);
    // value(0) gives an empty string when nothing was requested, so the check fails without going
    // out of range.
    EXPECT_EQ(scriptsRequested().value(0), "GET index.php");

    FLogin->Show();
    EXPECT_FALSE(FLogin->LoggedIn); // every showing starts logged out
    // Each button is pressed once; the pages are expected in this order.
    for (TWCButton* b : {FLogin->PassBtn, FLogin->RegBtn, FLogin->CheckBtn})
        QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(urls, QStringList({"https://www.zenkavo.pl/proto3/zmiana_hasla.php",
                                 "https://www.zenkavo.pl/proto3/rejestracja.php", "http://galeria.zenkavo.pl/"}));
    QTest::mouseClick(FLogin->CancelBtn, Qt::LeftButton);
    EXPECT_FALSE(FLogin->isVisible());
}

} // namespace
