// The upload phase under faults: the lab's answers to a photo (accepted,
// refused, cut off mid-body, held), the status lines that count as accepted,
// the pause between tries and a cancel during it, and the fault injection:
// the lab resets, holds or refuses about one upload in three, and every photo
// still arrives byte for byte, also across a cancel and "połącz ponownie".
#include "SendRunFixture.h"

#include "lab/rules/Upload.h"
#include "lab/rules/UploadPhoto.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <set>
#include <thread>

namespace {

using namespace sendtest;
using labsim::Rule;

class UploadFaultsTest : public SendRunFixture {
protected:
    // Bodies of upload.php requests in arrival order, so index 0 is a photo's first try and index
    // 1 its retry.
    std::vector<std::string> uploadBodies() const
    {
        std::vector<std::string> out;
        for (const labsim::Request& r : server.requests())
            if (r.script == "upload.php")
                out.push_back(r.body);
        return out;
    }

    // The status label's current text, which the pause test polls.
    QString statusText() const { return FLeci->StatusLab->text(); }
};

// What the lab should have received for a photo: the client's own
// preparation of the same file, made independently here.
UploadPhoto expected(const QString& path, const QString& format)
{
    // Prepared from the path and format with both flags off; the tests compare the stored photo
    // and thumbnail bytes with it.
    return PrepareUploadPhoto({path, format, false, false});
}

// A lab that answers every upload with a status line of the test's choice
// (the test lab server always answers in HTTP/1.1 with standard texts).
class RawLab {
public:
    // Binds a loopback socket to port 0, so the kernel picks a free port, and reads that port back
    // with getsockname. If any step fails, port_ stays 0 and no thread starts; callers assert a
    // port above zero.
    explicit RawLab(std::string uploadStatusLine) : statusLine_(std::move(uploadStatusLine))
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 8) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            return;
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~RawLab()
    {
        // Setting stop_ ends serve within one 20 ms poll; the join comes before close, so the
        // serving thread never polls a closed descriptor.
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (fd_ >= 0)
            ::close(fd_);
    }
    int port() const { return port_; }
    // posts_ is atomic because the test thread reads it while serve increments it.
    int posts() const { return posts_; }

private:
    // Serves one request per connection and then closes it. A GET gets a fixed 200 answer with a
    // 16-byte body; anything else counts as a post and gets the chosen status line, so only that
    // line differs between cases.
    void serve()
    {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            // The 20 ms timeout lets the loop see stop_ even while no client connects.
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0)
                continue;
            std::string request = readRequest(c);
            std::string answer;
            if (request.rfind("GET ", 0) == 0) {
                answer = "HTTP/1.1 200 OK\r\nContent-Length: 16\r\nConnection: close\r\n\r\n<sesja>5</sesja>";
            } else {
                ++posts_;
                answer = statusLine_ + "\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
            }
            ::send(c, answer.data(), answer.size(), MSG_NOSIGNAL);
            ::close(c);
        }
    }
    // The head and, by its Content-Length, the body of one request.
    std::string readRequest(int c)
    {
        std::string data;
        char buf[65536];
        // need stays npos until the blank line is found, then becomes the head's length plus 4
        // plus Content-Length; a blank line at offset 120 and a length of 300 give 424 bytes to
        // read.
        size_t need = std::string::npos;
        while (!stop_) {
            pollfd p{c, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            // A closed or failing peer ends the read with whatever has arrived.
            if (n <= 0)
                break;
            data.append(buf, size_t(n));
            const size_t head = data.find("\r\n\r\n");
            if (head != std::string::npos && need == std::string::npos) {
                size_t length = 0;
                const size_t at = data.find("Content-Length: ");
                // Only a Content-Length inside the head counts; without one the length is 0 and
                // the request ends at the blank line. The 16 skipped characters are the
                // "Content-Length: " prefix.
                if (at != std::string::npos && at < head)
                    length = std::stoul(data.substr(at + 16));
                need = head + 4 + length;
            }
            if (need != std::string::npos && data.size() >= need)
                break;
        }
        return data;
    }

    std::string statusLine_;
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> posts_{0};
};

} // namespace

TEST_F(UploadFaultsTest, TheLabsAnswersToAPhoto)
{
    DM->HTTP.setLimits(zk::test::shortLimits(2000ms, 300ms));
    // Count 1 applies a rule to the first upload request only, so each case's second try is served
    // normally and accepted.
    const auto once = [](Rule r) {
        r.count = 1;
        return r;
    };
    struct Case {
        const char* what;
        std::optional<Rule> rule;
        int requests;
        bool firstBodyWhole; // the refused try carried the whole body
    } cases[] = {
        {"accepted", std::nullopt, 1, true},
        {"500, then accepted", once(Rule::answer(500)), 2, true},
        {"reset mid-body, then accepted", once(Rule::reset(true)), 2, false},
        {"reset after the body, then accepted", once(Rule::reset()), 2, true},
        {"held without an answer, then accepted", once(Rule::stall()), 2, true},
    };
    // n gives each case its own file name and image, so a stored upload can't be taken for an
    // earlier case's.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        order->clear();
        server.clearRequests();
        QDir(home.file("Temp")).removeRecursively();
        // Uploads are not cleared between cases, so this count is the base for "one more stored".
        const size_t stored = server.uploads().size();
        ++n;
        const QString path = jpeg(QString("f%1.jpg").arg(n), {900, 600}, 50 + n);
        addPhoto(path, QString::fromUtf8("10x15 błyszczący"), 2);
        if (c.rule)
            server.setRule("upload.php", *c.rule);
        startSend();
        ASSERT_TRUE(waitIdle());

        EXPECT_TRUE(DM->SendFinished);
        ASSERT_EQ(server.uploads().size(), stored + 1);
        const labsim::Upload u = server.uploads().back();
        // The 900x600 photo needs no limiting, so the stored photo equals the file's bytes.
        EXPECT_EQ(u.photo, bytesOf(path));
        ASSERT_TRUE(u.thumb);
        EXPECT_EQ(*u.thumb, expected(path, "10x15").thumbnail->toStdString());
        const std::vector<std::string> bodies = uploadBodies();
        ASSERT_EQ(int(bodies.size()), c.requests);
        // A photo sent again is the very same body.
        if (c.requests == 2) {
            if (c.firstBodyWhole) {
                EXPECT_EQ(bodies[0], bodies[1]);
            } else {
                // After a reset mid-body the first body is cut off: it must be shorter than the
                // retry and a prefix of it, which shows the retry resent the same body from its
                // start.
                EXPECT_LT(bodies[0].size(), bodies[1].size());
                EXPECT_EQ(bodies[1].compare(0, bodies[0].size(), bodies[0]), 0);
            }
        }
        for (const labsim::Request& r : server.requests()) {
            if (r.script == "upload.php") {
                // Every try, retries included, goes as HTTP/1.0 with the same boundary.
                EXPECT_EQ(r.version, "HTTP/1.0");
                EXPECT_EQ(r.header("Content-Type"), "multipart/form-data; boundary=\"77tordex77-77\"");
            }
        }
        // Cleared so the next case's check sees only its own run.
        DM->SendFinished = false;
    }
}

TEST_F(UploadFaultsTest, OnlyAStatusLineWith200OkAcceptsAPhoto)
{
    struct Case {
        const char* line;
        bool accepted;
    } cases[] = {
        {"HTTP/1.0 200 OK", true},
        {"HTTP/1.1 200 OK", true},
        {"HTTP/1.1 201 Created", false},
        {"HTTP/1.1 200 Fine", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A fresh RawLab per case; leaving the iteration destroys it and joins its thread, and the
        // environment variable points the client at its port.
        RawLab lab(c.line);
        ASSERT_GT(lab.port(), 0);
        qputenv("ZENKAVO_LAB_SERVER", QByteArray("127.0.0.1:") + QByteArray::number(lab.port()));
        order->clear();
        QDir(home.file("Temp")).removeRecursively();
        addPhoto(jpeg("ok.jpg", {320, 240}, 60), "10x15", 1);
        startSend();
        if (c.accepted) {
            ASSERT_TRUE(waitIdle());
            EXPECT_TRUE(DM->SendFinished);
            EXPECT_EQ(lab.posts(), 1);
            EXPECT_EQ(names(FLeci->Multi2), QStringList{"ok.jpg"});
        } else {
            // Sent again and again until the customer cancels.
            ASSERT_TRUE(QTest::qWaitFor([&] { return lab.posts() >= 3; }, 10000));
            QTest::mouseClick(FLeci->WrocBtn, Qt::LeftButton);
            ASSERT_TRUE(waitIdle(5000));
            EXPECT_FALSE(DM->SendFinished);
            EXPECT_EQ(names(FLeci->Multi), QStringList{"ok.jpg"});
            EXPECT_EQ(FLeci->Multi2->count(), 0);
            FLeci->hide();
        }
        DM->SendFinished = false;
    }
}

TEST_F(UploadFaultsTest, ARefusedPhotoWaitsBeforeItIsSentAgainAndACancelEndsTheWait)
{
    // Hour-long pauses mean no second try can come during the test, so a single request before and
    // after the cancel shows the client waits rather than looping.
    thread->setRetryPauses(std::chrono::hours(1), std::chrono::hours(1));
    server.setRule("upload.php", Rule::answer(500));
    addPhoto(jpeg("again.jpg", {320, 240}, 70), "10x15", 1);
    startSend();
    const QString again = QString::fromUtf8("Ponowne wysyłanie zdjęcia again.jpg");
    ASSERT_TRUE(QTest::qWaitFor([&] { return statusText() == again; }, 10000));
    EXPECT_EQ(uploadRequests(), 1); // no second try in a tight loop

    QTest::mouseClick(FLeci->WrocBtn, Qt::LeftButton);
    // Ending within 5 s shows the cancel cuts the hour-long pause short.
    ASSERT_TRUE(waitIdle(5000)) << "the cancel was not seen during the pause";
    EXPECT_EQ(uploadRequests(), 1);
    EXPECT_FALSE(DM->SendFinished);
    EXPECT_EQ(names(FLeci->Multi), QStringList{"again.jpg"});
}

TEST_F(UploadFaultsTest, EveryPhotoArrivesWhileTheLabMisbehaves)
{
    // A stalled answer is given up after a second: long enough that a lab that
    // is only slow on a busy machine is not taken for a stalled one (its photo
    // would then arrive twice), short enough to keep the test quick.
    zk::HttpLimits limits = zk::test::shortLimits(2000ms, 300ms);
    limits.uploadAnswer = 1000ms;
    DM->HTTP.setLimits(limits);
    constexpr int kPhotos = 12;
    std::vector<QString> paths;
    for (int i = 0; i < kPhotos; ++i) {
        // One in four is larger than its format allows and goes up limited.
        const bool large = i % 4 == 3;
        paths.push_back(
            jpeg(QString("fi%1.jpg").arg(i, 2, 10, QChar('0')), large ? QSize(2000, 1500) : QSize(480, 360), 100 + i));
        addPhoto(paths.back(), i % 2 ? QString::fromUtf8("10x15 matowy") : QString::fromUtf8("13x18 błyszczący"),
                 i + 1);
    }
    // Picks reset, stall or an error answer for about one request in three; midBody lets a reset
    // fall inside the body, and method confines the faults to POSTs.
    Rule faults = Rule::random(0.34, 2024, {Rule::Action::Reset, Rule::Action::Stall, Rule::Action::Answer});
    faults.midBody = true;
    faults.method = "POST";

    // Run 1: straight through. Run 2 (the same order sent again): a cancel in
    // the middle, then "połącz ponownie".
    for (const bool interrupted : {false, true}) {
        SCOPED_TRACE(interrupted ? "cancelled and resumed" : "straight through");
        server.clearRequests();
        QDir(home.file("Temp")).removeRecursively();
        // Every entry is pointed back at its original file and Temp is emptied, so each run
        // prepares the photos from the same sources.
        for (int i = 0; i < kPhotos; ++i)
            order->setFileName(i, paths[size_t(i)]);
        const size_t before = server.uploads().size();
        server.setRule("upload.php", faults);
        startSend();
        QStringList sentBeforeCancel;
        if (interrupted) {
            // Half the photos, 6, must be accepted first, so the cancel lands mid-run.
            ASSERT_TRUE(QTest::qWaitFor([&] { return FLeci->Multi2->count() >= kPhotos / 2; }, 60000));
            QTest::mouseClick(FLeci->WrocBtn, Qt::LeftButton);
            ASSERT_TRUE(waitIdle(10000));
            EXPECT_FALSE(DM->SendFinished);
            sentBeforeCancel = names(FLeci->Multi2);
            // The cancel splits the order between the two lists without losing or doubling an
            // entry.
            EXPECT_EQ(FLeci->Multi->count() + FLeci->Multi2->count(), kPhotos);
            // Leaves only the resumed run's requests for the not-sent-again check below.
            server.clearRequests();
            QTest::mouseClick(FLeci->Polacz, Qt::LeftButton);
        }
        ASSERT_TRUE(waitIdle(120000));
        // Cleared so the checks and later tests see a normal lab.
        server.clearRule("upload.php");

        // Finished only when every photo was accepted.
        EXPECT_TRUE(DM->SendFinished);
        EXPECT_EQ(FLeci->Multi->count(), 0);
        EXPECT_EQ(FLeci->Multi2->count(), kPhotos);
        int faultsSeen = 0;
        for (const labsim::Request& r : server.requests())
            faultsSeen += r.script == "upload.php" && r.status != 200;
        if (!interrupted) {
            EXPECT_GE(faultsSeen, 2) << "the lab misbehaved too little to test anything";
        }

        // Every photo arrived, byte for byte, with its thumbnail and fields.
        std::map<std::string, int> arrivals;
        const std::vector<labsim::Upload> all = server.uploads();
        // Only uploads stored during this run are checked, from the count taken before it.
        for (size_t n = before; n < all.size(); ++n) {
            const labsim::Upload& u = all[n];
            ++arrivals[u.name];
            // The three-digit prefix is the entry's index plus one, so "004_fi03.jpg" gives index
            // 3.
            const int i = std::stoi(u.name.substr(0, 3)) - 1;
            ASSERT_GE(i, 0);
            ASSERT_LT(i, kPhotos);
            SCOPED_TRACE(u.name);
            const QString format = i % 2 ? "10x15" : "13x18";
            // Expected from the entry's current file, so a limited photo is compared with its
            // limited bytes.
            const UploadPhoto want = expected(order->fileName(i), format);
            const QString file = QFileInfo(order->fileName(i)).fileName();
            EXPECT_EQ(u.name, QString("%1_%2").arg(i + 1, 3, 10, QChar('0')).arg(file).toStdString());
            EXPECT_EQ(u.photo, want.photo.toStdString());
            ASSERT_TRUE(u.thumb);
            EXPECT_EQ(*u.thumb, want.thumbnail->toStdString());
            EXPECT_EQ(field(u, "kopie"), std::vector<std::string>{std::to_string(i + 1)});
            EXPECT_EQ(field(u, "format"), std::vector<std::string>{format.toStdString()});
            // grad is "0" for the matowy entries and "1" for the błyszczący ones.
            EXPECT_EQ(field(u, "grad"), std::vector<std::string>{i % 2 ? "0" : "1"});
        }
        EXPECT_EQ(int(arrivals.size()), kPhotos) << "a photo was lost";
        // One arrival per photo is required only of the straight run; the resumed run is held to
        // every photo arriving at least once.
        if (!interrupted) {
            for (const auto& [name, count] : arrivals)
                EXPECT_EQ(count, 1) << name;
        }
        // A photo the lab had accepted before the cancel is not sent again.
        for (const labsim::Request& r : server.requests()) {
            if (r.script != "upload.php")
                continue;
            for (const QString& sent : sentBeforeCancel)
                EXPECT_EQ(r.body.find(cp1250("_" + sent + "\"")), std::string::npos) << sent.toStdString();
        }
        FLeci->hide();
        DM->SendFinished = false;
    }
}

TEST_F(UploadFaultsTest, AStreamedBodyIsSentWholeOrNotAtAll)
{
    zk::HttpClient http;
    http.setCredentials("demo", "demo");
    const QString url = QString("http://127.0.0.1:%1/~proto3/upload.php").arg(port);
    const QString path = jpeg("whole.jpg", {320, 240}, 80);
    UploadBodyInput in;
    in.uploadName = UploadName(path, 0);
    in.photo = zk::test::readAll(path);
    in.thumbnail = expected(path, "10x15").thumbnail;
    in.format = "10x15";
    in.ProgramVersion = 367;
    // One body, built once with default order options, is read from by both cases.
    const UploadBody body = *BuildUploadBody(OrderOptions{}, in).body;
    struct Case {
        const char* what;
        qint64 gives; // bytes the reader gives before it runs dry
        zk::HttpOutcome outcome;
        size_t stored;
    } cases[] = {
        {"the whole body", body.size(), zk::HttpOutcome::Ok, 1},
        {"a body that ends short", body.size() / 2, zk::HttpOutcome::Failed, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = server.uploads().size();
        const zk::HttpResult r = http.post(
            url, body.size(),
            [&](qint64 offset, char* buffer, qint64 n) {
                // The reader gives at most gives - offset bytes, so with half the body it runs dry
                // at the midpoint; a 10000-byte body gives 5000, and a 4096-byte read at offset
                // 4096 gets 904.
                return body.read(offset, buffer, std::min(n, c.gives - offset));
            },
            QString::fromLatin1(kUploadContentType));
        EXPECT_EQ(r.outcome, c.outcome) << r.error.toStdString();
        // A short body must fail on the client and leave nothing stored; the whole one is stored
        // once, byte for byte.
        ASSERT_EQ(server.uploads().size(), before + c.stored);
        if (c.stored) {
            EXPECT_EQ(server.uploads().back().photo, in.photo.toStdString());
        }
    }
}
