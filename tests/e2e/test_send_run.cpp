// The sending thread's run against the test lab server: the preparation of an
// order (order description files, conversion, working copies that never
// collide), the archive copy, the upload as the lab stores it, cancels,
// resuming, the order session's answers, closing after the send and closing
// the program in the middle of a run.
#include "JpegSegments.h"
#include "SendRunFixture.h"

#include "lab/SendRun.h"
#include "lab/rules/OrderDescription.h"
#include "lab/rules/UploadPhoto.h"
#include "platform/image/ExifThumbnail.h"

#include <QProgressBar>

#include <stdexcept>
#include <thread>

namespace {

using namespace sendtest;
using labsim::Rule;

class SendRunTest : public SendRunFixture {};

std::unique_ptr<TOpis> opis(bool profile, bool levels)
{
    auto o = std::make_unique<TOpis>();
    o->WantProfile = profile;
    o->WantAutoLevels = levels;
    return o;
}

OrderDescriptionText readDescription(const QString& path)
{
    return ReadOrderDescription(zk::test::readAll(path));
}

} // namespace

TEST_F(SendRunTest, PreparesArchivesAndUploadsAnOrder)
{
    // A JPEG whose name an edited copy in Temp/ already holds, a PNG to be
    // converted (and, at 13x18, limited), and that edited copy itself.
    const QString a = jpeg("a.jpg", {400, 300}, 1);
    const QString b = png("b.png", {2400, 1600}, 2);
    const QString edited = jpeg(home.file("Temp/a.jpg"), {640, 480}, 3, 60, 180);
    const std::string editedBytes = bytesOf(edited);
    addPhoto(a, QString::fromUtf8("10x15 błyszczący"), 2, opis(true, false));
    addPhoto(b, QString::fromUtf8("13x18 matowy"), 1);
    addPhoto(edited, "10x15", 3, opis(false, true));
    const QDateTime before = QDateTime::currentDateTime();

    startSend(/*archive=*/true);
    ASSERT_TRUE(waitIdle());
    const QDateTime after = QDateTime::currentDateTime();

    // The working files: a copy under the next free name, the converted PNG,
    // and the edited copy left as it was.
    const QString tempA0 = home.file("Temp/a0.jpg");
    const QString tempB = home.file("Temp/b.jpg");
    EXPECT_EQ(bytesOf(tempA0), bytesOf(a));
    ASSERT_TRUE(QFileInfo::exists(tempB));
    EXPECT_EQ(jpegSize(bytesOf(tempB)), QSize(2400, 1600));
    EXPECT_EQ(bytesOf(edited), editedBytes);
    // The order and the sent list now point at them.
    EXPECT_EQ(order->fileName(0), tempA0);
    EXPECT_EQ(order->caption(0, zk::Caption::Bottom), "a0.jpg");
    EXPECT_EQ(order->fileName(1), tempB);
    EXPECT_EQ(order->caption(1, zk::Caption::Bottom), "b.jpg");
    EXPECT_EQ(order->fileName(2), edited);
    EXPECT_EQ(names(FLeci->Multi2), (QStringList{"a.jpg", "b.jpg", "a0.jpg"}));
    EXPECT_EQ(FLeci->Multi->count(), 0);
    // The order description files went with the upload's end.
    EXPECT_TRUE(QDir(home.file("Temp")).entryList({"*.ftn"}, QDir::Files).isEmpty());

    // The archive: one folder named by the minute, byte-identical copies.
    const QStringList folders = QDir(home.file("Archiwum")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(folders.size(), 1);
    const QString stamp = folders.front();
    EXPECT_TRUE(stamp == before.toString("yyyy-MM-dd-HH-mm") || stamp == after.toString("yyyy-MM-dd-HH-mm"))
        << stamp.toStdString();
    const QString f = home.file("Archiwum/" + stamp + "/");
    EXPECT_EQ(QDir(f).entryList(QDir::Files), (QStringList{"a.ftn", "a.jpg", "a0.ftn", "a0.jpg", "b.ftn", "b.jpg"}));
    EXPECT_EQ(bytesOf(f + "a0.jpg"), bytesOf(a));
    EXPECT_EQ(bytesOf(f + "b.jpg"), bytesOf(tempB));
    EXPECT_EQ(bytesOf(f + "a.jpg"), editedBytes);
    struct Description {
        const char* file;
        const char* format;
        const char* surface;
        const char* copies;
        const char* profile;
    } descriptions[] = {
        {"a0.ftn", "10x15", "Błysk", "2", "1"},
        {"b.ftn", "13x18", "Matowy", "1", "3"},
        {"a.ftn", "10x15", "Matowy", "3", "3"}, // no surface word: the previous photo's
    };
    for (const Description& d : descriptions) {
        SCOPED_TRACE(d.file);
        const OrderDescriptionText text = readDescription(f + d.file);
        ASSERT_FALSE(text.lines.isEmpty());
        EXPECT_EQ(text.lines.front(), "[Zenkavo Client 3.67p]");
        EXPECT_EQ(text.value("FORMAT"), QString::fromUtf8(d.format));
        EXPECT_EQ(text.value("GRAD"), QString::fromUtf8(d.surface));
        EXPECT_EQ(text.value("PAPIER"), "Kodak");
        EXPECT_EQ(text.value("KOPIE"), d.copies);
        EXPECT_EQ(text.value("PUNKTABR"), "PKS");
        EXPECT_EQ(text.value("CHCEPROFIL"), d.profile);
        EXPECT_EQ(text.value("ZLECENIE"), "0");
    }

    // What the lab stored: every photo under its number, with its thumbnail and fields.
    const auto uploads = uploadsByName();
    ASSERT_EQ(uploads.size(), 3u);
    ASSERT_EQ(uploadRequests(), 3);
    const labsim::Upload& u1 = uploads.at("001_a0.jpg");
    const labsim::Upload& u2 = uploads.at("002_b.jpg");
    const labsim::Upload& u3 = uploads.at("003_a.jpg");
    EXPECT_EQ(u1.photo, bytesOf(a)); // needs neither limit nor levels: the file as it is
    EXPECT_EQ(jpegSize(*u1.thumb), QSize(160, 120));
    EXPECT_EQ(jpegSize(u2.photo), QSize(1980, 1320)); // 13x18 limit
    EXPECT_EQ(jpegSize(*u2.thumb), QSize(160, 107));
    EXPECT_NE(u3.photo, editedBytes); // automatic levels applied
    EXPECT_EQ(jpegSize(u3.photo), QSize(640, 480));
    EXPECT_EQ(jpegSize(*u3.thumb), QSize(160, 120));
    const std::string session = std::to_string(u1.order);
    EXPECT_EQ(DM->Session.SessionId, u1.order);
    struct Fields {
        const labsim::Upload* upload;
        std::string name, format, grad, copies, profile;
    } fields[] = {
        {&u1, "001_a0.jpg", "10x15", "1", "2", "1"},
        {&u2, "002_b.jpg", "13x18", "0", "1", "3"},
        {&u3, "003_a.jpg", "10x15", "0", "3", "3"},
    };
    for (const Fields& e : fields) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(e.upload->order, u1.order);
        EXPECT_EQ(field(*e.upload, "orginalnanazwa"), std::vector<std::string>{e.name});
        EXPECT_EQ(field(*e.upload, "sesja"), std::vector<std::string>{session});
        EXPECT_EQ(field(*e.upload, "format"), std::vector<std::string>{e.format});
        EXPECT_EQ(field(*e.upload, "grad"), std::vector<std::string>{e.grad});
        EXPECT_EQ(field(*e.upload, "papier"), std::vector<std::string>{"1"});
        EXPECT_EQ(field(*e.upload, "kopie"), std::vector<std::string>{e.copies});
        EXPECT_EQ(field(*e.upload, "punktid"), std::vector<std::string>{"PKS"});
        EXPECT_EQ(field(*e.upload, "chceprofil"), std::vector<std::string>{e.profile});
        EXPECT_EQ(field(*e.upload, "wersja"), std::vector<std::string>{"367"});
    }
    // Every request named the program by the main window's caption.
    for (const labsim::Request& r : server.requests())
        EXPECT_EQ(r.header("User-Agent"), "Zenkavo Client 3.67p");

    // The end of a finished run: the back button ran by itself.
    EXPECT_TRUE(DM->SendFinished);
    EXPECT_EQ(FLeci->StatusLab->text(), kFinished);
    EXPECT_EQ(FLeci->Wyslano->text(), QString::fromUtf8("Wysłano: 3 z 3"));
    EXPECT_EQ(modals, QStringList{"FStan"});
    EXPECT_FALSE(FLeci->isVisible());
    QStringList listed;
    for (int i = 0; i < FStan->Lista->count(); ++i)
        listed << FStan->Lista->item(i)->text();
    EXPECT_EQ(listed, (QStringList{"a0.jpg", "b.jpg", "a.jpg"}));
    EXPECT_EQ(quits, 0);
}

TEST_F(SendRunTest, PhotosAreLimitedAndGetTheirThumbnails)
{
    struct Case {
        const char* format;
        QSize size;
        QSize sent; // empty: the file goes up as it is
        QSize thumb;
    } cases[] = {
        {"10x15", {3000, 2000}, {1650, 1100}, {160, 107}}, {"10x15", {2000, 3000}, {1100, 1650}, {67, 100}},
        {"10x15", {2000, 2000}, {1650, 1650}, {100, 100}}, {"13x18", {1800, 1200}, {}, {160, 107}},
        {"9x13", {1500, 1000}, {1430, 953}, {160, 107}},   {"20x30", {3000, 2000}, {}, {160, 107}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " " << c.size.width() << "x" << c.size.height());
        const QString path = jpeg("limit.jpg", c.size, 4);
        const UploadPhoto p = PrepareUploadPhoto({path, c.format, false, false});
        ASSERT_TRUE(p.ok()) << p.error.toStdString();
        if (c.sent.isEmpty()) {
            EXPECT_EQ(p.photo.toStdString(), bytesOf(path));
        } else {
            EXPECT_EQ(jpegSize(p.photo.toStdString()), c.sent);
        }
        ASSERT_TRUE(p.thumbnail);
        EXPECT_EQ(jpegSize(p.thumbnail->toStdString()), c.thumb);
    }
    // A PDF goes up byte for byte, without a thumbnail.
    const QString pdf = home.file("photos/order.pdf");
    zk::test::writeAll(pdf, "%PDF-1.4\n%\xE2\xE3\n1 0 obj\n<<>>\nendobj\n%%EOF\n");
    const UploadPhoto p = PrepareUploadPhoto({pdf, "10x15", true, false});
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p.photo.toStdString(), bytesOf(pdf));
    EXPECT_FALSE(p.thumbnail);
}

TEST_F(SendRunTest, WhatIsEncodedAgainKeepsTheOrientationAndNeverComesFromADamagedPhoto)
{
    using zk::test::JpegFault;
    struct Case {
        const char* what;
        const char* format;
        QSize size;
        bool levels;
        int orientation;                // 0: no EXIF
        std::optional<JpegFault> fault; // the file spoilt so
        bool ok;
        bool asItIs;              // the file goes up byte for byte
        bool progressive = false; // written by Qt's progressive writer, without EXIF
    } cases[] = {
        {"limited", "10x15", {3000, 2000}, false, 6, {}, true, false},
        {"levelled", "20x30", {800, 600}, true, 3, {}, true, false},
        {"byte for byte", "20x30", {3000, 2000}, false, 8, {}, true, true},
        {"without EXIF", "10x15", {3000, 2000}, false, 0, {}, true, false},
        {"limited, cut short", "10x15", {3000, 2000}, false, 6, JpegFault::CutShort, false, false},
        {"levelled, a bad code", "20x30", {800, 600}, true, 0, JpegFault::BadCode, false, false},
        {"limited, stray bytes", "10x15", {3000, 2000}, false, 6, JpegFault::StrayBytes, true, false},
        {"byte for byte, cut short", "20x30", {3000, 2000}, false, 0, JpegFault::CutShort, true, true},
        // A copy cut short by its end marker holds every pixel.
        {"camera size without its end marker, limited and levelled",
         "10x15",
         {4000, 3000},
         true,
         6,
         JpegFault::NoEndMarker,
         true,
         false},
        {"progressive, camera size without its end marker, limited and levelled",
         "10x15",
         {4000, 3000},
         true,
         0,
         JpegFault::NoEndMarker,
         true,
         false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QImage image = zk::test::photoImage(c.size, 7, 40, 200);
        const QByteArray whole =
            c.progressive ? zk::test::qtJpeg(image, 90, true) : zk::encodeJpeg(image, 90, c.orientation).value();
        const QByteArray bytes = c.fault ? zk::test::spoiltJpeg(whole, *c.fault) : whole;
        const QString path = home.file("photos/o.jpg");
        zk::test::writeAll(path, bytes);
        const UploadPhoto p = PrepareUploadPhoto({path, c.format, c.levels, false});
        ASSERT_EQ(p.ok(), c.ok) << p.error.toStdString();
        if (!c.ok)
            continue;
        if (c.fault && !c.asItIs) {
            // What goes up is what the whole file gives.
            zk::test::writeAll(path, whole);
            EXPECT_TRUE(p.photo == PrepareUploadPhoto({path, c.format, c.levels, false}).photo);
        }
        EXPECT_EQ(p.photo == bytes, c.asItIs);
        EXPECT_TRUE(zk::test::carriesOrientation(p.photo, c.orientation));
        ASSERT_TRUE(p.thumbnail);
        EXPECT_TRUE(zk::test::carriesOrientation(*p.thumbnail, c.orientation));
        if (!c.asItIs && !c.levels) {
            // The last pixel is the photo's (red and green near 200), not the decoder's grey.
            const auto sent = zk::decodeJpeg(p.photo);
            ASSERT_TRUE(sent);
            const QRgb last = sent->image.pixel(sent->image.width() - 1, sent->image.height() - 1);
            EXPECT_GT(qRed(last), 180);
            EXPECT_GT(qGreen(last), 180);
        }
    }
}

TEST_F(SendRunTest, AJpegConvertedForItsNameKeepsItsOrientation)
{
    // x.jpeg is converted (its last four characters are not .jpg) and then goes up as it is.
    const QString x = home.file("photos/x.jpeg");
    zk::test::writeAll(x, zk::encodeJpeg(zk::test::photoImage({320, 240}, 8), 90, 6).value());
    addPhoto(x, "10x15", 1);
    startSend();
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(zk::test::carriesOrientation(zk::test::readAll(home.file("Temp/x..jpg")), 6));
    ASSERT_EQ(server.uploads().size(), 1u);
    EXPECT_TRUE(zk::test::carriesOrientation(QByteArray::fromStdString(server.uploads().front().photo), 6));
}

TEST_F(SendRunTest, AnUnreadablePhotoStopsTheRunBeforeTheUpload)
{
    struct Case {
        const char* name;
        const char* file;
        QByteArray bytes; // empty: a dangling link
    } cases[] = {
        {"a PNG that is not a picture", "broken.png", "not a picture at all"},
        {"a JPEG that is not one", "broken.jpg", "\x89PNG but named .jpg"},
        {"a JPEG to convert that is cut short", "cut.jpeg",
         zk::test::spoiltJpeg(zk::encodeJpeg(zk::test::photoImage({320, 240}, 6), 90).value(),
                              zk::test::JpegFault::CutShort)},
        {"a photo that is gone", "gone.png", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        order->clear();
        QDir(home.file("Temp")).removeRecursively();
        const QString good = jpeg("good.jpg", {320, 240}, 5);
        const QString bad = home.file(QString("photos/") + c.file);
        QFile::remove(bad);
        if (c.bytes.isEmpty())
            ASSERT_TRUE(QFile::link(home.file("photos/nowhere.png"), bad));
        else
            zk::test::writeAll(bad, c.bytes);
        addPhoto(good, "10x15", 1);
        addPhoto(bad, "10x15", 1);

        startSend();
        ASSERT_TRUE(waitIdle());

        EXPECT_EQ(FLeci->StatusLab->text(), QString::fromUtf8("Nieprawidłowy plik: ") + c.file);
        EXPECT_EQ(names(FLeci->Multi), (QStringList{"good.jpg", c.file}));
        EXPECT_EQ(FLeci->Multi2->count(), 0);
        EXPECT_TRUE(server.requests().empty());
        // The window stays as during a run: the customer goes back and removes the photo.
        EXPECT_FALSE(DM->SendFinished);
        EXPECT_EQ(FLeci->Label1->text(), QString::fromUtf8("przerwij operację"));
        FLeci->CancelSend();
        FLeci->hide();
    }
}

TEST_F(SendRunTest, ACancelAsTheRunBeginsStillPreparesEveryPhoto)
{
    for (const bool archive : {true, false}) {
        SCOPED_TRACE(archive ? "with an archive copy" : "without");
        order->clear();
        QDir(home.file("Temp")).removeRecursively();
        QDir(home.file("Archiwum")).removeRecursively();
        addPhoto(png("c1.png", {200, 150}, 6), "10x15", 1);
        addPhoto(png("c2.png", {200, 150}, 7), "10x15", 1);
        FLeci->PrepareFreshSend(archive);
        FLeci->Show();
        // The back button before the run's first step: the preparation does
        // not look at the cancel, what follows it does.
        const int before = thread->runs;
        FLeci->WrocBtnClick();
        ASSERT_TRUE(QTest::qWaitFor([&] { return thread->runs > before; }, 5000));
        ASSERT_TRUE(waitIdle());

        EXPECT_TRUE(QFileInfo::exists(home.file("Temp/c1.jpg")));
        EXPECT_TRUE(QFileInfo::exists(home.file("Temp/c2.jpg")));
        EXPECT_EQ(names(FLeci->Multi), (QStringList{"c1.jpg", "c2.jpg"}));
        EXPECT_TRUE(server.requests().empty());
        EXPECT_FALSE(DM->SendFinished);
        if (archive) {
            EXPECT_EQ(FLeci->StatusLab->text(), QString::fromUtf8("Przerwano archiwizację."));
            EXPECT_EQ(FLeci->Label1->text(), "zamknij"); // no end of the run
        } else {
            EXPECT_EQ(FLeci->StatusLab->text(), kFinished);
            EXPECT_EQ(FLeci->Label1->text(), QString::fromUtf8("zakończ"));
        }
        FLeci->hide();
    }
}

TEST_F(SendRunTest, CancelDuringTheUploadAndResumeLoseAndRepeatNothing)
{
    for (int i = 0; i < 4; ++i)
        addPhoto(jpeg(QString("r%1.jpg").arg(i), {320, 240}, 10 + i), "10x15", i + 1);
    // The lab answers the first photo late, and holds every later one
    // without an answer: set while the first is still in hand.
    Rule late = Rule::delay(1000);
    late.count = 1;
    server.setRule("upload.php", late);
    startSend();
    ASSERT_TRUE(QTest::qWaitFor([&] { return uploadRequests() == 1; }, 10000));
    server.setRule("upload.php", Rule::stall());
    ASSERT_TRUE(QTest::qWaitFor([&] { return uploadRequests() == 2; }, 10000));
    ASSERT_EQ(server.uploads().size(), 1u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return FLeci->Multi2->count() == 1; }, 5000));

    QTest::mouseClick(FLeci->WrocBtn, Qt::LeftButton);
    ASSERT_TRUE(waitIdle(5000));
    EXPECT_FALSE(DM->SendFinished);
    EXPECT_EQ(FLeci->StatusLab->text(), kFinished);
    EXPECT_EQ(names(FLeci->Multi2), QStringList{"r0.jpg"});
    EXPECT_EQ(names(FLeci->Multi), (QStringList{"r1.jpg", "r2.jpg", "r3.jpg"}));
    EXPECT_EQ(FLeci->Wyslano->text(), QString::fromUtf8("Wysłano: 1 z 4"));
    EXPECT_EQ(server.uploads().size(), 1u);

    // "połącz ponownie": the rest goes up, numbered by its place in the order.
    server.clearRule("upload.php");
    const int firstSession = DM->Session.SessionId;
    QTest::mouseClick(FLeci->Polacz, Qt::LeftButton);
    ASSERT_TRUE(waitIdle());

    EXPECT_TRUE(DM->SendFinished);
    const auto uploads = uploadsByName();
    ASSERT_EQ(server.uploads().size(), 4u) << "a photo was lost or sent twice";
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const std::string name = QString("%1_r%2.jpg").arg(i + 1, 3, 10, QChar('0')).arg(i).toStdString();
        ASSERT_EQ(uploads.count(name), 1u) << name;
        EXPECT_EQ(uploads.at(name).photo, bytesOf(home.file(QString("photos/r%1.jpg").arg(i))));
        EXPECT_EQ(field(uploads.at(name), "kopie"), std::vector<std::string>{std::to_string(i + 1)});
    }
    // A resumed send opens a new session (sesja=new).
    EXPECT_NE(DM->Session.SessionId, firstSession);
    EXPECT_EQ(names(FLeci->Multi2), (QStringList{"r3.jpg", "r2.jpg", "r1.jpg", "r0.jpg"}));
}

TEST_F(SendRunTest, DeletingAnInterruptedOrderNamesItsOwnSession)
{
    const auto requestsOf = [this](const std::string& script) {
        int n = 0;
        for (const labsim::Request& r : server.requests())
            n += r.script == script;
        return n;
    };
    powrotButton = "DodajBtn"; // "tak"
    for (int i = 0; i < 3; ++i)
        addPhoto(jpeg(QString("d%1.jpg").arg(i), {320, 240}, 30 + i), "10x15", 1);

    // Photo 1 goes up in order 4711; the lab holds photo 2 until the cut.
    Rule session = Rule::answer(200, "<sesja>4711</sesja>");
    session.count = 1;
    server.setRule("index.php", session);
    Rule holdSecond = Rule::stall();
    holdSecond.after = 1;
    server.setRule("upload.php", holdSecond);
    startSend();
    ASSERT_TRUE(QTest::qWaitFor([&] { return FLeci->Multi2->count() == 1 && uploadRequests() == 2; }, 10000));
    QTest::mouseClick(FLeci->WrocBtn, Qt::LeftButton);
    ASSERT_TRUE(waitIdle(5000));
    EXPECT_EQ(DM->Session.SessionId, 4711);

    // "połącz ponownie", and a cut while the lab holds the session's answer.
    server.clearRule("upload.php");
    server.setRule("index.php", Rule::delay(60000));
    const int sessionsBefore = requestsOf("index.php");
    QTest::mouseClick(FLeci->Polacz, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return requestsOf("index.php") > sessionsBefore; }, 10000));
    QTest::mouseClick(FLeci->WrocBtn, Qt::LeftButton);
    ASSERT_TRUE(waitIdle(5000));
    EXPECT_EQ(server.uploads().size(), 1u);

    // "Tak": the photo already at the lab goes.
    QTest::mouseClick(FLeci->WrocBtn, Qt::LeftButton);
    EXPECT_FALSE(FLeci->isVisible());
    EXPECT_EQ(server.deletions(), std::vector<long long>{4711});
    EXPECT_EQ(requestsOf("sessdel.php"), 1);

    // A new order cut before its session opens deletes nothing, least of all order 4711's photos.
    order->clear();
    addPhoto(jpeg("n.jpg", {320, 240}, 40), "10x15", 1);
    const int sessionsNow = requestsOf("index.php");
    startSend();
    ASSERT_TRUE(QTest::qWaitFor([&] { return requestsOf("index.php") > sessionsNow; }, 10000));
    QTest::mouseClick(FLeci->WrocBtn, Qt::LeftButton);
    ASSERT_TRUE(waitIdle(5000));
    QTest::mouseClick(FLeci->WrocBtn, Qt::LeftButton);
    EXPECT_FALSE(FLeci->isVisible());
    EXPECT_EQ(requestsOf("sessdel.php"), 1);
    EXPECT_EQ(server.deletions(), std::vector<long long>{4711});
}

TEST_F(SendRunTest, AnUploadThatCannotGoOnEndsTheRunAsItsCaseWants)
{
    struct Case {
        const char* what;
        bool damagedServers;
        QString status;
        QString label; // the back button's caption afterwards
        QStringList messages;
        QStringList sent;
    } cases[] = {
        // Its header reads, so the preparation takes it; its image does not decode.
        {"a photo only the upload finds damaged",
         false,
         QString::fromUtf8("Nieprawidłowy plik: tables.jpg"),
         QString::fromUtf8("zakończ"),
         {},
         {"good.jpg"}},
        // The run ends at once, without its end.
        {"a damaged serwery.xml",
         true,
         QString::fromUtf8("Nieprawidłowy plik."),
         QString::fromUtf8("przerwij operację"),
         {QString::fromUtf8("Brak pliku z serwerami lub plik zawiera błędy !!!")},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        order->clear();
        messages.clear();
        server.clearRequests();
        QDir(home.file("Temp")).removeRecursively();
        const QString good = jpeg("good.jpg", {320, 240}, 50);
        // The first component asks for a quantization table the file never defines.
        QByteArray broken = zk::test::readAll(jpeg("tables.jpg", {320, 240}, 51));
        const qsizetype sof = broken.indexOf("\xFF\xC0");
        ASSERT_GT(sof, 0);
        broken[sof + 12] = '\x03';
        zk::test::writeAll(home.file("photos/tables.jpg"), broken);
        ASSERT_TRUE(zk::readImageSize(home.file("photos/tables.jpg")));
        addPhoto(good, "10x15", 1);
        addPhoto(home.file("photos/tables.jpg"), "10x15", 1);
        if (c.damagedServers)
            zk::test::writeAll(home.file("serwery.xml"), "<serwery><lista>");

        startSend();
        ASSERT_TRUE(waitIdle());

        EXPECT_EQ(FLeci->StatusLab->text(), c.status);
        EXPECT_EQ(FLeci->Label1->text(), c.label);
        EXPECT_EQ(messages, c.messages);
        EXPECT_EQ(names(FLeci->Multi2), c.sent);
        EXPECT_EQ(FLeci->Multi->count() + FLeci->Multi2->count(), 2);
        EXPECT_FALSE(DM->SendFinished);
        EXPECT_TRUE(FLeci->isVisible());
        FLeci->CancelSend();
        FLeci->hide();
        writeServers();
    }
}

TEST_F(SendRunTest, RemarksOnTwoLinesGoUpWithABlankForEachLineEndCharacter)
{
    FOdbior->Uwagi->clear();
    QTest::keyClicks(FOdbior->Uwagi, "Prosze");
    QTest::keyClick(FOdbior->Uwagi, Qt::Key_Return);
    QTest::keyClicks(FOdbior->Uwagi, "o matowe");
    addPhoto(jpeg("u.jpg", {320, 240}, 60), "10x15", 1);
    startSend();
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(server.uploads().size(), 1u);
    EXPECT_EQ(field(server.uploads().front(), "uwagi"), std::vector<std::string>{"Prosze  o matowe"});
    FOdbior->Uwagi->clear();
}

TEST_F(SendRunTest, OrderSessionAnswers)
{
    struct Case {
        const char* what;
        Rule rule;
        int session; // -1: no session, nothing sent
    } cases[] = {
        {"4711", Rule::answer(200, "<html><sesja>4711</sesja></html>"), 4711},
        {"no closing tag", Rule::answer(200, "<sesja>4711"), 0},
        {"500", Rule::answer(500, "<sesja>4711</sesja>"), -1},
        {"reset", Rule::reset(), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        order->clear();
        server.clearRequests();
        QDir(home.file("Temp")).removeRecursively();
        const size_t stored = server.uploads().size();
        addPhoto(jpeg("s.jpg", {320, 240}, 20), "10x15", 1);
        DM->Session.SessionId = 99; // an earlier order
        server.setRule("index.php", c.rule);
        startSend();
        ASSERT_TRUE(waitIdle());
        server.clearRule("index.php");

        if (c.session < 0) {
            EXPECT_EQ(uploadRequests(), 0);
            EXPECT_FALSE(DM->SendFinished);
            EXPECT_EQ(names(FLeci->Multi), QStringList{"s.jpg"});
            EXPECT_EQ(DM->Session.SessionId, 0); // never the earlier order's
            EXPECT_EQ(FLeci->StatusLab->text(), kFinished);
            FLeci->CancelSend();
            FLeci->hide();
        } else {
            ASSERT_EQ(server.uploads().size(), stored + 1);
            EXPECT_EQ(field(server.uploads().back(), "sesja"), std::vector<std::string>{std::to_string(c.session)});
            EXPECT_EQ(DM->Session.SessionId, c.session);
            EXPECT_TRUE(DM->SendFinished);
        }
        for (const labsim::Request& r : server.requests()) {
            if (r.script == "index.php") {
                EXPECT_EQ(r.target, "/~proto3/index.php?sesja=new&ver=367");
            }
        }
        DM->SendFinished = false;
    }
}

TEST_F(SendRunTest, CloseAfterSendEndsTheProgramAfterEveryRun)
{
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "a failed run" : "a finished run");
        order->clear();
        modals.clear();
        quits = 0;
        addPhoto(jpeg("z.jpg", {320, 240}, 30), "10x15", 1);
        if (fails)
            server.setRule("index.php", Rule::answer(500));
        FDoWyslania->ZamknijBox->setChecked(true);
        startSend();
        ASSERT_TRUE(QTest::qWaitFor([&] { return quits == 1; }, 10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !thread->isRunning(); }, 5000));
        server.clearRule("index.php");

        EXPECT_TRUE(thread->State.CloseAfterSend);
        EXPECT_EQ(DM->SendFinished, !fails);
        EXPECT_EQ(FLeci->StatusLab->text(), kFinished);
        // The back button does not run: the program ends instead.
        EXPECT_TRUE(modals.isEmpty());
        EXPECT_TRUE(FLeci->isVisible());
        FLeci->CancelSend();
        FLeci->hide();
        DM->SendFinished = false;
    }
    // Unticked, the next run leaves the program alone.
    quits = 0;
    FDoWyslania->ZamknijBox->setChecked(false);
    startSend();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(quits, 0);
    EXPECT_FALSE(thread->State.CloseAfterSend);
}

TEST_F(SendRunTest, ClosingTheProgramInTheMiddleOfARunNeverDeadlocks)
{
    addPhoto(jpeg("m.jpg", {320, 240}, 40), "10x15", 1);
    // In a transfer the lab never answers.
    server.setRule("upload.php", Rule::stall());
    startSend();
    ASSERT_TRUE(QTest::qWaitFor([&] { return uploadRequests() == 1; }, 10000));
    thread->TerminateAndWait();
    EXPECT_FALSE(thread->isRunning());
    EXPECT_EQ(FLeci->Multi->count(), 1);
    EXPECT_EQ(quits, 0);
}

TEST_F(SendRunTest, ClosingTheProgramWhileTheRunWaitsForTheWindowNeverDeadlocks)
{
    // The run waits for the window thread to tell of a damaged server list,
    // while the window thread, busy ending the program, processes no events.
    zk::test::writeAll(home.file("serwery.xml"), "<serwery><lista>");
    SendJob job;
    job.dm = DM;
    thread->Resume(std::move(job));
    std::this_thread::sleep_for(20ms);
    thread->TerminateAndWait();
    EXPECT_FALSE(thread->isRunning());
    EXPECT_FALSE(thread->running());
    EXPECT_TRUE(server.requests().empty());
}

namespace {

// A run whose work fails with an error.
class ThrowingSend : public TWysylanie {
public:
    std::atomic<int> runs{0};

protected:
    void SendOrder() override
    {
        ++runs;
        throw std::runtime_error("disc full");
    }
};

} // namespace

TEST_F(SendRunTest, AnErrorThatEscapesARunLeavesTheThreadForTheNextRun)
{
    ThrowingSend t;
    t.Resume(SendJob{});
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.runs == 1 && !t.running(); }, 5000));
    t.Resume(SendJob{});
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.runs == 2 && !t.running(); }, 5000));
    EXPECT_TRUE(t.isRunning());
    t.TerminateAndWait();
}
