// The HTTP client and the data module's progress handlers against the test
// lab server on 127.0.0.1.
#include "Server.h"
#include "TestSupport.h"
#include "lab/Data.h"
#include "lab/rules/Upload.h"
#include "platform/net/HttpClient.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace std::chrono_literals;
using labsim::Rule;
using zk::AnswerKind;
using zk::HttpOutcome;

// The body served as punkty.xml. GET results are compared with it byte for byte, and its size is
// the expected read total in the progress test.
const QByteArray kPunkty = "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n<punkty>\xb3\xb9ka</punkty>\n";

// Sets an environment variable for the life of the object.
class EnvVar {
public:
    // Records whether the variable was set and its old value. A null value unsets it for the
    // object's life, while an empty but non-null value sets it to empty.
    EnvVar(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    // Restores the variable exactly: the old value if there was one, otherwise unset.
    ~EnvVar()
    {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

// Each test gets a temporary lab data folder with users.txt and punkty.xml, a lab server on a free
// local port, and a client logged in as demo.
class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        write("users.txt", "demo:demo\n\xc5\x82ukasz:has\xc5\x82o\n"); // łukasz:hasło in UTF-8
        write("punkty.xml", kPunkty);
        // start() returns the listening port; the next line treats 0 or less as failure.
        port = server.start();
        ASSERT_GT(port, 0);
        http.setCredentials("demo", "demo");
    }

    void write(const QString& name, const QByteArray& bytes)
    {
        // WriteOnly with Truncate replaces any file of that name.
        QFile f(dir.path() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    QString url(const QString& script) const
    {
        // The script may carry a query, such as "index.php?ver=367", and is appended as given.
        return QStringLiteral("http://127.0.0.1:%1/~proto3/%2").arg(port).arg(script);
    }

    labsim::Request lastRequest() const
    {
        const auto reqs = server.requests();
        // With no requests a default Request is returned, so the header checks fail instead of
        // reading past an empty vector.
        return reqs.empty() ? labsim::Request{} : reqs.back();
    }

    QTemporaryDir dir;
    labsim::Server server{dir.path()};
    int port = 0;
    zk::HttpClient http;
};

TEST_F(HttpClientTest, EveryRequestCarriesTheLabsHeaders)
{
    // The length is given because the bytes hold a NUL. Counted: 5 + 5 + 1 + 5 + 1 + 2 + 5 + 2 =
    // 26.
    const QByteArray body("--b\r\nphoto\0bytes\xff\r\n--b--\r\n", 26);
    const QString contentType = "multipart/form-data; boundary=\"77tordex77-77\"";
    struct Row {
        const char* method;
        const char* version;
        HttpOutcome outcome;
        int status;
        QByteArray answer;
    };
    // POST goes out as HTTP/1.0 while GET and HEAD go out as HTTP/1.1. The lab answers with an
    // HTTP/1.1 status line to all three.
    const Row rows[] = {
        {"GET", "HTTP/1.1", HttpOutcome::Ok, 200, kPunkty},
        {"HEAD", "HTTP/1.1", HttpOutcome::Ok, 200, {}},
        // The body is no valid photo: the lab refuses it, and the status line stays readable.
        {"POST", "HTTP/1.0", HttpOutcome::Refused, 400, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.method);
        const std::string method = r.method;
        const zk::HttpResult res = method == "GET"    ? http.get(url("punkty.xml"))
                                   : method == "HEAD" ? http.head(url("punkty.xml"))
                                                      : http.post(url("upload.php"), body, contentType);
        EXPECT_EQ(res.outcome, r.outcome) << res.error.toStdString();
        EXPECT_EQ(res.status, r.status);
        EXPECT_TRUE(res.statusLine.startsWith("HTTP/1.1 " + QByteArray::number(r.status) + " "))
            << res.statusLine.toStdString();
        // The refused POST's body is not compared, only its status line.
        if (method != "POST") {
            EXPECT_EQ(res.body, r.answer);
        }

        const labsim::Request req = lastRequest();
        EXPECT_EQ(req.method, method);
        EXPECT_EQ(req.version, r.version);
        EXPECT_EQ(req.header("Authorization"), "Basic ZGVtbzpkZW1v"); // demo:demo, with the first request
        EXPECT_EQ(req.header("Accept"), "text/html, */*");
        EXPECT_EQ(req.header("User-Agent"), "Zenkavo");
        // The client must not send an Expect header, even on the POST with a body.
        EXPECT_FALSE(req.hasHeader("Expect"));
        if (method == "POST") {
            EXPECT_EQ(req.header("Content-Type"), contentType.toStdString());
            EXPECT_EQ(req.header("Content-Length"), std::to_string(body.size()));
            EXPECT_EQ(QByteArray::fromStdString(req.body), body);
        }
    }
    EXPECT_EQ(server.requests().size(), 3u); // no second round for a challenge
}

TEST_F(HttpClientTest, AnswersBecomeOutcomes)
{
    // A port with nothing listening, for the refused-connection row.
    const int closedPort = zk::test::closedPort();
    ASSERT_GT(closedPort, 0);
    struct Row {
        const char* name;
        std::optional<Rule> rule; // on index.php
        QString user;
        QString password;
        bool refusedConnection;
        HttpOutcome outcome;
        int status;
        QByteArray statusLine;
        QByteArray body;
    };
    // Any 2xx is Ok, 401 and 500 are Refused with their body kept, and a 302 is followed to its
    // final 200. A cut or refused connection is Failed with status 0 and an empty status line.
    const Row rows[] = {
        {"accepted", std::nullopt, "demo", "demo", false, HttpOutcome::Ok, 200, "HTTP/1.1 200 OK", {}},
        {"wrong password",
         std::nullopt,
         "demo",
         "zle",
         false,
         HttpOutcome::Refused,
         401,
         "HTTP/1.1 401 Unauthorized",
         {}},
        {"Polish letters in Windows-1250",
         std::nullopt,
         QString::fromUtf8("łukasz"),
         QString::fromUtf8("hasło"),
         false,
         HttpOutcome::Ok,
         200,
         "HTTP/1.1 200 OK",
         {}},
        {"server error", Rule::answer(500, "oops"), "demo", "demo", false, HttpOutcome::Refused, 500,
         "HTTP/1.1 500 Internal Server Error", "oops"},
        {"created", Rule::answer(201, "made"), "demo", "demo", false, HttpOutcome::Ok, 201, "HTTP/1.1 201 Created",
         "made"},
        {"redirect followed", Rule::answer(302, "moved", {{"Location", "/~proto3/punkty.xml"}}), "demo", "demo", false,
         HttpOutcome::Ok, 200, "HTTP/1.1 200 OK", kPunkty},
        {"connection cut", Rule::reset(), "demo", "demo", false, HttpOutcome::Failed, 0, {}, {}},
        {"connection refused", std::nullopt, "demo", "demo", true, HttpOutcome::Failed, 0, {}, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Rules and recorded requests are cleared on every row, so one row's rule never reaches
        // the next.
        server.clearRules();
        server.clearRequests();
        if (r.rule)
            server.setRule("index.php", *r.rule);
        http.setCredentials(r.user, r.password);
        const QString target = r.refusedConnection
                                   ? QStringLiteral("http://127.0.0.1:%1/~proto3/index.php?ver=367").arg(closedPort)
                                   : url("index.php?ver=367");
        const zk::HttpResult res = http.get(target);
        EXPECT_EQ(res.outcome, r.outcome) << res.error.toStdString();
        EXPECT_EQ(res.status, r.status);
        EXPECT_EQ(res.statusLine, r.statusLine);
        // The body is checked only on rows that expect one.
        if (!r.body.isEmpty()) {
            EXPECT_EQ(res.body, r.body);
        }
    }
    // The redirect went to the same lab with the same credentials.
    server.clearRules();
    server.clearRequests();
    server.setRule("index.php", Rule::answer(302, {}, {{"Location", "/~proto3/punkty.xml"}}));
    http.setCredentials("demo", "demo");
    ASSERT_TRUE(http.get(url("index.php?ver=367")).ok());
    const auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[1].script, "punkty.xml");
    EXPECT_EQ(reqs[1].header("Authorization"), "Basic ZGVtbzpkZW1v");
}

TEST_F(HttpClientTest, DateHeadersOfTheLastAnswer)
{
    // A fixed UTC time, so the parsed Last-Modified can be compared exactly.
    const QDateTime modified(QDate(2024, 3, 5), QTime(10, 20, 30), Qt::UTC);
    server.setLastModified("punkty.xml", modified.toSecsSinceEpoch());
    // Two seconds back, to allow for the lab's clock second boundary.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-2);
    zk::HttpResult res = http.head(url("punkty.xml"));
    ASSERT_TRUE(res.ok());
    EXPECT_EQ(res.lastModified, modified);
    ASSERT_TRUE(res.date);
    EXPECT_GE(*res.date, before);

    // With both headers removed the result's optional fields must stay empty, not hold a default
    // time.
    server.setLastModified("punkty.xml", std::nullopt);
    server.setDate("punkty.xml", std::nullopt);
    res = http.head(url("punkty.xml"));
    ASSERT_TRUE(res.ok());
    EXPECT_FALSE(res.lastModified);
    EXPECT_FALSE(res.date);
}

TEST_F(HttpClientTest, OneCookieJarForEveryRequestOfTheClient)
{
    // The first request carries no cookie; the cookie checked later must come from one of the
    // lab's answers.
    ASSERT_TRUE(http.get(url("index.php?ver=367")).ok());
    EXPECT_FALSE(lastRequest().hasHeader("Cookie"));

    // A request held by the server on another thread keeps one connection
    // busy; the next request runs on a second one and shares the jar.
    server.setRule("serwery.php", Rule::stall());
    zk::CancelToken held;
    // The worker blocks inside the stalled request until held is cancelled.
    std::thread worker([&] { http.get(url("serwery.php"), &held); });
    const auto heldRequest = [&]() -> std::optional<labsim::Request> {
        for (const labsim::Request& r : server.requests())
            if (r.script == "serwery.php")
                return r;
        return std::nullopt;
    };
    // The held request must be on the server before the second request is sent, so the two are
    // really in flight together.
    EXPECT_TRUE(QTest::qWaitFor([&] { return heldRequest().has_value(); }, 20000));
    ASSERT_TRUE(http.head(url("punkty.xml")).ok());
    held.cancel();
    worker.join();

    const std::string cookie = lastRequest().header("Cookie");
    // rfind with position 0 matches only at the start, so this checks that the cookie begins with
    // "labsess=".
    EXPECT_EQ(cookie.rfind("labsess=", 0), 0u) << cookie;
    ASSERT_TRUE(heldRequest());
    // The held request and the later HEAD carry the same cookie.
    EXPECT_EQ(heldRequest()->header("Cookie"), cookie);

    // Another client has a jar of its own.
    zk::HttpClient other;
    other.setCredentials("demo", "demo");
    ASSERT_TRUE(other.get(url("punkty.xml")).ok());
    // A second client sends no cookie, so the jar belongs to each client.
    EXPECT_FALSE(lastRequest().hasHeader("Cookie"));
}

TEST_F(HttpClientTest, ProxyOnlyWhenAsked)
{
    QTemporaryDir proxyDir;
    labsim::Server proxy(proxyDir.path());
    const int proxyPort = proxy.start();
    ASSERT_GT(proxyPort, 0);
    const QByteArray proxyAddress = "http://127.0.0.1:" + QByteArray::number(proxyPort);
    // The environment names a proxy; only an explicit one may be used.
    EnvVar httpProxy("http_proxy", proxyAddress);
    EnvVar httpProxyUpper("HTTP_PROXY", proxyAddress);
    EnvVar allProxy("ALL_PROXY", proxyAddress);
    EnvVar noProxy("no_proxy", QByteArray());
    EnvVar noProxyUpper("NO_PROXY", QByteArray());

    struct Row {
        QString host;
        int port;
        bool viaProxy;
    };
    // No proxy, then an explicit one, then none again. The third row checks that an empty host and
    // port 0 go back to direct connections despite the environment.
    const Row rows[] = {{"", 0, false}, {"127.0.0.1", proxyPort, true}, {"", 0, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.viaProxy ? "proxy set" : "no proxy");
        server.clearRequests();
        proxy.clearRequests();
        http.setProxy(r.host, r.port);
        http.get(url("punkty.xml"));
        EXPECT_EQ(server.requests().size(), r.viaProxy ? 0u : 1u);
        const auto proxied = proxy.requests();
        ASSERT_EQ(proxied.size(), r.viaProxy ? 1u : 0u);
        if (r.viaProxy) {
            // Through the proxy the request target is the full URL, not just the path.
            EXPECT_EQ(proxied[0].target, url("punkty.xml").toStdString());
            EXPECT_FALSE(proxied[0].hasHeader("Proxy-Authorization"));
        }
    }
}

TEST_F(HttpClientTest, ProgressEventsCountEachDirectionOnTheCallingThread)
{
    struct Event {
        char kind; // 'b' begin, 'w' work, 'e' end
        zk::WorkMode mode;
        qint64 value;
        std::thread::id thread;
    };
    std::vector<Event> events;
    zk::HttpProgress progress;
    progress.workBegin = [&](zk::WorkMode m, qint64 n) { events.push_back({'b', m, n, std::this_thread::get_id()}); };
    progress.work = [&](zk::WorkMode m, qint64 n) { events.push_back({'w', m, n, std::this_thread::get_id()}); };
    progress.workEnd = [&](zk::WorkMode m) { events.push_back({'e', m, 0, std::this_thread::get_id()}); };
    http.setProgress(progress);

    // Checks begin, rising counts that reach `total`, end; returns the index after the end.
    const auto checkDirection = [&](size_t from, zk::WorkMode mode, qint64 expected, qint64 total) -> size_t {
        EXPECT_LT(from, events.size());
        if (from >= events.size())
            return from;
        EXPECT_EQ(events[from].kind, 'b');
        EXPECT_EQ(events[from].mode, mode);
        EXPECT_EQ(events[from].value, expected);
        qint64 last = 0;
        size_t i = from + 1;
        for (; i < events.size() && events[i].kind == 'w'; ++i) {
            EXPECT_EQ(events[i].mode, mode);
            EXPECT_GT(events[i].value, last);
            last = events[i].value;
        }
        EXPECT_EQ(last, total);
        EXPECT_LT(i, events.size());
        if (i < events.size()) {
            EXPECT_EQ(events[i].kind, 'e');
            EXPECT_EQ(events[i].mode, mode);
        }
        return i + 1;
    };

    // 300,000 bytes, so the upload reports several work steps.
    const QByteArray body(300'000, 'x');
    const zk::HttpResult posted = http.post(url("upload.php"), body, "multipart/form-data; boundary=\"b\"");
    // The body is no valid upload, so the lab answers 400 with a body for the read direction.
    ASSERT_EQ(posted.status, 400);
    size_t next = checkDirection(0, zk::WorkMode::Write, body.size(), body.size());
    next = checkDirection(next, zk::WorkMode::Read, posted.body.size(), posted.body.size());
    EXPECT_EQ(next, events.size());
    // More than four events means at least one work step between the two begin/end pairs.
    EXPECT_GT(events.size(), 4u);
    for (const Event& e : events)
        EXPECT_EQ(e.thread, std::this_thread::get_id());

    events.clear();
    ASSERT_TRUE(http.get(url("punkty.xml")).ok());
    EXPECT_EQ(checkDirection(0, zk::WorkMode::Read, kPunkty.size(), kPunkty.size()), events.size());

    events.clear();
    ASSERT_TRUE(http.head(url("punkty.xml")).ok());
    // A HEAD moves no body, so it raises no progress events at all.
    EXPECT_TRUE(events.empty());
}

TEST_F(HttpClientTest, CancelFromAnotherThreadStopsOnlyItsOwnRequests)
{
    server.setRule("index.php", Rule::stall());
    zk::CancelToken sendCancel;
    zk::HttpResult stalled;
    std::thread sender([&] { stalled = http.get(url("index.php?sesja=new&ver=367"), &sendCancel); });

    const auto stalledRequest = [&]() -> std::optional<labsim::Request> {
        for (const labsim::Request& r : server.requests())
            if (r.script == "index.php")
                return r;
        return std::nullopt;
    };
    // The index.php request must be on the server and stalled before the window thread's request
    // is tried.
    EXPECT_TRUE(QTest::qWaitFor([&] { return stalledRequest().has_value(); }, 20000));
    // While the send waits, the window thread's own request goes through.
    EXPECT_TRUE(http.get(url("punkty.xml")).ok());

    sendCancel.cancel();
    sender.join();
    // A cancelled request gives status 0 like the other outcomes that got no answer.
    EXPECT_EQ(stalled.outcome, HttpOutcome::Cancelled);
    EXPECT_EQ(stalled.status, 0);
    // The server saw the connection closed.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto r = stalledRequest();
            return r && r->note.find("client left") != std::string::npos;
        },
        20000))
        << stalledRequest()->note;

    // The cancelled token stops its later requests before they leave; others go on.
    server.clearRules();
    server.clearRequests();
    // A token already cancelled stops the request before it is sent, so the server records
    // nothing.
    EXPECT_EQ(http.get(url("punkty.xml"), &sendCancel).outcome, HttpOutcome::Cancelled);
    EXPECT_TRUE(server.requests().empty());
    zk::CancelToken loginToken;
    EXPECT_TRUE(http.get(url("index.php?ver=367"), &loginToken).ok());
    // After reset the same token lets requests through again.
    sendCancel.reset();
    EXPECT_TRUE(http.get(url("punkty.xml"), &sendCancel).ok());
}

TEST_F(HttpClientTest, StalledServerTimesOut)
{
    server.setRule("index.php", Rule::stall());
    // With these short limits a server that never answers gives TimedOut and no status, instead of
    // hanging the test.
    http.setLimits(zk::test::shortLimits(std::chrono::milliseconds(5000), std::chrono::milliseconds(300)));
    const zk::HttpResult res = http.get(url("index.php?ver=367"));
    EXPECT_EQ(res.outcome, HttpOutcome::TimedOut);
    EXPECT_EQ(res.status, 0);
}

TEST_F(HttpClientTest, TheUserAgentGoesOutInWindows1250)
{
    http.setUserAgent(QString::fromUtf8("Zenkavo Client 3.67p (zalogowany jako józef łąka)"));
    ASSERT_TRUE(http.get(url("punkty.xml")).ok());
    // The Polish letters must go out as single Windows-1250 bytes, not UTF-8.
    EXPECT_EQ(lastRequest().header("User-Agent"), "Zenkavo Client 3.67p (zalogowany jako j\xF3zef \xB3\xB9ka)");
}

TEST_F(HttpClientTest, EveryAnswerHasASizeLimitByItsKind)
{
    // 1 << 20 is 1,048,576 bytes. A Short answer one byte over that is TooLarge, while a Catalogue
    // answer is allowed up to 16 MiB.
    constexpr qint64 MiB = qint64(1) << 20;
    struct Row {
        const char* what;
        const char* method;
        AnswerKind kind;
        Rule rule;
        HttpOutcome outcome;
    };
    const auto body = [](qint64 n) { return Rule::answer(200, std::string(size_t(n), 'x')); };
    const Row rows[] = {
        {"1 MiB answer", "GET", AnswerKind::Short, body(MiB), HttpOutcome::Ok},
        {"1 MiB + 1 answer", "GET", AnswerKind::Short, body(MiB + 1), HttpOutcome::TooLarge},
        {"1 MiB + 1 catalogue", "GET", AnswerKind::Catalogue, body(MiB + 1), HttpOutcome::Ok},
        {"16 MiB catalogue", "GET", AnswerKind::Catalogue, body(16 * MiB), HttpOutcome::Ok},
        {"16 MiB + 1 catalogue", "GET", AnswerKind::Catalogue, body(16 * MiB + 1), HttpOutcome::TooLarge},
        {"endless answer", "GET", AnswerKind::Short, Rule::endlessAnswer(), HttpOutcome::TooLarge},
        {"endless catalogue", "GET", AnswerKind::Catalogue, Rule::endlessAnswer(), HttpOutcome::TooLarge},
        {"endless answer to a photo", "POST", AnswerKind::Upload, Rule::endlessAnswer(), HttpOutcome::TooLarge},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // GET rows are served on punkty.xml and the POST row on upload.php.
        server.setRule(r.method == std::string("GET") ? "punkty.xml" : "upload.php", r.rule);
        const zk::HttpResult res = r.method == std::string("GET")
                                       ? http.get(url("punkty.xml"), nullptr, r.kind)
                                       : http.post(url("upload.php"), "photo", "text/plain", nullptr, r.kind);
        EXPECT_EQ(res.outcome, r.outcome) << res.error.toStdString();
        if (r.outcome == HttpOutcome::Ok) {
            // An accepted answer must arrive whole, as many bytes as the rule served.
            EXPECT_EQ(res.body.size(), qint64(r.rule.body.size()));
        } else {
            // Refused as a whole: nothing of it is kept, and it reads as no answer.
            EXPECT_EQ(res.status, 0);
            EXPECT_TRUE(res.body.isEmpty());
        }
    }
    // After refused answers, a plain request must still succeed on the same client.
    server.clearRules();
    EXPECT_TRUE(http.get(url("punkty.xml")).ok());
}

TEST_F(HttpClientTest, AnAnswerMustBeWholeWithinTheDeadlineOfItsKind)
{
    zk::HttpLimits limits = zk::test::shortLimits(5000ms, 300ms);
    // A Short answer must be complete within 1 s and an Upload answer within 3 s.
    limits.answer = 1000ms;
    limits.uploadAnswer = 3000ms;
    http.setLimits(limits);
    // Each rule is installed with its count set to 1.
    const auto once = [](Rule r) {
        r.count = 1;
        return r;
    };
    struct Row {
        const char* what;
        const char* script;
        AnswerKind kind;
        Rule rule;
        HttpOutcome outcome;
    };
    // 40 bytes at 100 ms each take 4 s, over the 1 s deadline, so TimedOut. 10 bytes at 20 ms take
    // 0.2 s, so Ok. A 1.5 s delay fits the 3 s upload deadline, and the "not a photo" body is
    // Refused. The same delay misses the 1 s Short deadline. A stall times out.
    const Row rows[] = {
        // Every byte comes well within the idle limit, the whole answer never within the deadline.
        {"40 bytes dripped over 4 s", "index.php", AnswerKind::Short, Rule::drip(200, std::string(40, 's'), 100),
         HttpOutcome::TimedOut},
        {"10 bytes dripped over 0.2 s", "index.php", AnswerKind::Short, Rule::drip(200, std::string(10, 's'), 20),
         HttpOutcome::Ok},
        {"a photo answered after 1.5 s", "upload.php", AnswerKind::Upload, Rule::delay(1500), HttpOutcome::Refused},
        {"a short answer after 1.5 s", "upload.php", AnswerKind::Short, Rule::delay(1500), HttpOutcome::TimedOut},
        {"a photo never answered", "upload.php", AnswerKind::Upload, Rule::stall(), HttpOutcome::TimedOut},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        server.setRule(r.script, once(r.rule));
        const zk::HttpResult res = r.script == std::string("index.php")
                                       ? http.get(url("index.php?ver=367"), nullptr, r.kind)
                                       : http.post(url("upload.php"), "not a photo", "text/plain", nullptr, r.kind);
        EXPECT_EQ(res.outcome, r.outcome) << res.error.toStdString();
        if (r.outcome == HttpOutcome::TimedOut) {
            EXPECT_EQ(res.status, 0);
        }
    }
}

// A slow uplink: the lab reads a 1 MB photo at 16 kB/s (64 s), with the idle
// limit and every answer deadline at 2 s. The body keeps moving, so it is
// never cut, and the byte bar shows what the lab has taken, not what waits
// in the socket's buffers.
TEST(SlowLink, APhotoArrivesOnceAndWholeAndTheBarFollowsWhatTheLabRead)
{
    QTemporaryDir dir;
    zk::test::writeAll(dir.path() + "/users.txt", "demo:demo\n");
    labsim::Config config;
    config.dataDir = dir.path();
    // A small lab receive buffer keeps the bytes held on the lab side well below the allowed lead.
    config.receiveBuffer = 4096;
    labsim::Server server(config);
    const int port = server.start();
    ASSERT_GT(port, 0);
    // 16 × 1024 = 16,384 bytes/s; at that rate the photo below takes about 61 s.
    constexpr int kRate = 16 * 1024;
    server.setRule("upload.php", Rule::slowRead(kRate));

    OrderOptions options;
    options.PaperCode = 1;
    UploadBodyInput in;
    in.uploadName = UploadName("slow.jpg", 0);
    // 1,000,004 bytes between the JPEG start and end markers.
    in.photo = QByteArray("\xFF\xD8") + QByteArray(1'000'000, 'p') + QByteArray("\xFF\xD9");
    in.thumbnail = QByteArray("\xFF\xD8small\xFF\xD9");
    in.SessionId = 1001;
    in.format = "10x15";
    in.CopiesCaption = "Liczba kopii: 1";
    in.ProgramVersion = 367;
    const UploadBodyResult built = BuildUploadBody(options, in);
    ASSERT_TRUE(built.ok());
    const UploadBody& body = *built.body;

    TDM dm;
    dm.HTTP.setCredentials("demo", "demo");
    dm.HTTP.setLimits(zk::test::shortLimits(5000ms, 2000ms));
    // Each step of the bar over the body (not over the answer that follows)
    // with what the lab had read at that moment.
    std::vector<std::pair<qint64, std::uint64_t>> steps;
    bool overBody = false;
    // A start whose expected size equals the body marks the body's bar. The answer's bar has
    // another size and clears overBody, so its steps are not recorded.
    QObject::connect(
        &dm, &TDM::BarSmallStarted, &dm, [&](qint64 expected) { overBody = expected == body.size(); },
        Qt::DirectConnection);
    // A direct connection runs the lambda in the emitting thread at once, so bodyBytesRead is
    // sampled at the moment the bar steps.
    QObject::connect(
        &dm, &TDM::BarSmallProgress, &dm,
        [&](qint64 count, const QString&) {
            if (overBody)
                steps.emplace_back(count, server.bodyBytesRead());
        },
        Qt::DirectConnection);
    // Uploading must be on, or the data module reports nothing.
    dm.Uploading = true;
    dm.MarkTransferStart();
    // The body is streamed through the reader callback by offset rather than passed as one array.
    const zk::HttpResult res = dm.HTTP.post(
        QStringLiteral("http://127.0.0.1:%1/~proto3/upload.php").arg(port), body.size(),
        [&body](qint64 offset, char* buffer, qint64 n) { return body.read(offset, buffer, n); },
        QString::fromLatin1(kUploadContentType), nullptr, AnswerKind::Upload);

    EXPECT_EQ(res.outcome, HttpOutcome::Ok) << res.error.toStdString();
    EXPECT_EQ(res.statusLine, "HTTP/1.1 200 OK");
    int posts = 0;
    for (const labsim::Request& r : server.requests())
        posts += r.script == "upload.php";
    // Exactly one POST means the slow body was never cut and sent again.
    EXPECT_EQ(posts, 1);
    ASSERT_EQ(server.uploads().size(), 1u);
    EXPECT_EQ(server.uploads().front().photo, in.photo.toStdString());

    // The request line and headers, the lab's small receive buffer and its
    // reading piece: all the bar may be ahead of the lab.
    constexpr qint64 kAhead = 32 * 1024;
    // More than 20 steps shows the bar kept moving during the whole slow send.
    ASSERT_GT(steps.size(), 20u);
    qint64 last = 0;
    for (const auto& [count, read] : steps) {
        EXPECT_GE(count, last);
        EXPECT_LE(count, qint64(read) + kAhead)
            << "the bar showed " << count << " bytes when the lab had read " << read;
        last = count;
    }
    EXPECT_EQ(last, body.size());
    server.stop();
}

TEST_F(HttpClientTest, ControlCharactersNeverBreakAHeader)
{
    // CR, LF and DEL are dropped and the rest is joined. "jan\r\nX-Injected: 1\x7f)" leaves as
    // "janX-Injected: 1)", so no extra header line appears.
    http.setUserAgent(QString::fromUtf8("Zenkavo Client 3.67p (zalogowany jako jan\r\nX-Injected: 1\x7f)"));
    http.post(url("upload.php"), "x", "text/plain\nX-Other: 2");
    const labsim::Request req = lastRequest();
    EXPECT_EQ(req.header("User-Agent"), "Zenkavo Client 3.67p (zalogowany jako janX-Injected: 1)");
    EXPECT_EQ(req.header("Content-Type"), "text/plainX-Other: 2");
    EXPECT_FALSE(req.hasHeader("X-Injected"));
    EXPECT_FALSE(req.hasHeader("X-Other"));
}

// ---------------------------------------------------------------- data module

TEST(DataModule, TheRateCountsWholeMillisecondsOfItsClock)
{
    TDM dm;
    // The injected clock counts milliseconds from 5,000,000, so each step sets an exact elapsed
    // time.
    std::int64_t now = 5'000'000;
    dm.setClock([&now] { return now; });
    QSignalSpy progress(&dm, &TDM::BarSmallProgress);
    dm.Uploading = true;
    dm.HTTPWorkBegin(zk::WorkMode::Write, 100'000);
    struct Step {
        std::int64_t elapsedMs;
        qint64 count;
        // Worked: 5000 bytes at 0 ms count as 1.1 s, and 5000 / 1.1 / 1024 ≈ 4.4 shows as 04. 1024
        // bytes in 1 ms is 1,000 kB/s. 20,480 bytes in 2 s is 10. 100,000 bytes in 2.5 s is about
        // 39.
        const char* text;
    } steps[] = {
        {0, 5000, "Transfer 04 kB/s"}, // the very first instant counts as 1.1 seconds
        {0, 1024, "Transfer 01 kB/s"},     {1, 1024, "Transfer 1\u00a0000 kB/s"},
        {2000, 20480, "Transfer 10 kB/s"}, {2500, 100'000, "Transfer 39 kB/s"},
    };
    for (const Step& s : steps) {
        now = 5'000'000 + s.elapsedMs;
        dm.HTTPWork(zk::WorkMode::Write, s.count);
        ASSERT_FALSE(progress.isEmpty());
        const QList<QVariant> args = progress.takeLast();
        EXPECT_EQ(args.at(0).toLongLong(), s.count);
        EXPECT_EQ(args.at(1).toString(), QString::fromUtf8(s.text)) << s.elapsedMs << " ms, " << s.count << " bytes";
    }
    // The sending thread's own start mark counts from the same clock.
    now = 9'000'000;
    // The mark restarts the elapsed time at the new clock value, so 5000 bytes at that instant
    // read 04 again.
    dm.MarkTransferStart();
    dm.HTTPWork(zk::WorkMode::Write, 5000);
    EXPECT_EQ(progress.takeLast().at(1).toString(), "Transfer 04 kB/s");
}

TEST(DataModule, RateAndSentTexts)
{
    // Values under 10 are padded to two digits, and thousands are separated by a no-break space.
    // For example, 1,263,616 / 1024 = 1234 in one second.
    const std::tuple<qint64, double, QString> rates[] = {
        {20480, 2.0, "Transfer 10 kB/s"},
        {5000, 0.0, "Transfer 04 kB/s"}, // a zero duration counts as 1.1 seconds
        {7373, 1.0, "Transfer 07 kB/s"},
        {131482, 1.0, "Transfer 128 kB/s"},
        {1'263'616, 1.0, QString::fromUtf8("Transfer 1\u00a0234 kB/s")},
        {2'000'000'000, 1.0, QString::fromUtf8("Transfer 1\u00a0953\u00a0125 kB/s")},
        {0, 3.0, "Transfer 00 kB/s"},
    };
    for (const auto& [count, seconds, text] : rates)
        EXPECT_EQ(TDM::RateText(count, seconds), text) << count << " in " << seconds;
    // The expected text shows 3 from arguments 10 and 7, their difference, out of 10.
    EXPECT_EQ(TDM::SentText(10, 7), QString::fromUtf8("Wysłano: 3 z 10"));
}

TEST_F(HttpClientTest, DataModuleReportsOnlyUploads)
{
    TDM dm;
    dm.HTTP.setCredentials("demo", "demo");
    QSignalSpy started(&dm, &TDM::BarSmallStarted);
    QSignalSpy progress(&dm, &TDM::BarSmallProgress);
    QSignalSpy ended(&dm, &TDM::UploadWorkEnded);
    const QByteArray body(100'000, 'y');

    // A login or catalogue download leaves the sending window alone.
    ASSERT_TRUE(dm.HTTP.get(url("punkty.xml")).ok());
    dm.HTTP.post(url("upload.php"), body, "text/plain");
    EXPECT_EQ(started.count() + progress.count() + ended.count(), 0);

    dm.Uploading = true;
    dm.HTTP.post(url("upload.php"), body, "text/plain");
    ASSERT_GE(started.count(), 1);
    // The first start carries the body's size.
    EXPECT_EQ(started.first().at(0).toLongLong(), body.size());
    ASSERT_GE(progress.count(), 1);
    bool reachedBody = false;
    // Some step must reach the whole body, and every step's text must be a "Transfer … kB/s" rate.
    for (const QList<QVariant>& args : progress) {
        reachedBody = reachedBody || args.at(0).toLongLong() == body.size();
        EXPECT_TRUE(args.at(1).toString().startsWith("Transfer ")) << args.at(1).toString().toStdString();
        EXPECT_TRUE(args.at(1).toString().endsWith(" kB/s"));
    }
    EXPECT_TRUE(reachedBody);
    EXPECT_GE(ended.count(), 1);
}

} // namespace
