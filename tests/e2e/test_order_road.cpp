// The whole road of an order through the program's real windows against the
// test lab server: log in, pick a folder, add its photos, Next, formats,
// surfaces and copies, the pick-up point, the review, keep in archive, and the
// real sending thread. Only the small questions are answered by script; the
// main window, the login, the format window, the pick-up window, the review
// and the sending window run their own modal loops and are worked through
// their controls. Then what the lab stored, the archive and the clean-up.
#include "JpegSegments.h"
#include "RoadFixture.h"
#include "app/Options.h"
#include "compose/Edycja.h"
#include "compose/rules/PhotoOps.h"
#include "lab/Data.h"
#include "lab/Leci.h"
#include "lab/rules/OrderDescription.h"
#include "platform/image/Codecs.h"
#include "platform/image/ExifThumbnail.h"
#include "platform/text/Win1250.h"
#include "platform/ui/Messages.h"
#include "widgets/Questions.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTimer>

#include <map>
#include <string>

namespace {

using road::clickItem;
using road::press;
using road::Wish;
using zk::Caption;

const QString kPoint = QString::fromUtf8("Studio Piotrkowska, ul. Piotrkowska 100");
const QString kCaption = QString::fromUtf8("Zenkavo Client 3.67p (zalogowany jako demo)");

std::string bytesOf(const QString& path)
{
    return zk::test::readAll(path).toStdString();
}

QSize jpegSize(const std::string& bytes)
{
    const auto decoded = zk::decodeJpeg(QByteArray::fromStdString(bytes));
    return decoded ? decoded->fullSize : QSize();
}

std::string cp1250(const QString& text)
{
    return zk::toWin1250(text).toStdString();
}

class OrderRoad : public road::LabRoadFixture {
protected:
    void SetUp() override
    {
        LabRoadFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        start();
    }

    // The dialogs: the small questions by script, the big windows for real.
    std::optional<int> answer(zk::Form& f) override
    {
        auto by = [&f](const char* button) { return static_cast<TBorderlessDialog&>(f).answerByButton(button); };
        if (&f == FWersja)
            return by("CheckBtn"); // professional
        if (&f == FWymus)
            return by("WCButton1"); // traditional: forced format
        if (&f == FProfil)
            return by("CheckBtn"); // with the ICC profile
        if (&f == FWybrane) {
            whenWaiting(FWybrane, [this] { workFormatWindow(); });
            return std::nullopt;
        }
        if (&f == FOdbior) {
            whenWaiting(FOdbior, [this] { choosePickUpPoint(); });
            return std::nullopt;
        }
        if (&f == FDoWyslania) {
            whenWaiting(FDoWyslania, [this] { confirmReview(); });
            return std::nullopt;
        }
        if (&f == FZachowac)
            return by(keepInArchive ? "DodajBtn" : "DodajAllBtn");
        if (&f == FLeci) {
            if (duringSend)
                whenWaiting(FLeci, duringSend);
            return std::nullopt;
        }
        if (&f == FStan) {
            sendStatus = FLeci->StatusLab->text();
            sentCount = FLeci->Wyslano->text();
            for (int i = 0; i < FStan->Lista->count(); ++i)
                stanList << FStan->Lista->item(i)->text();
            return by("DodajBtn");
        }
        if (&f == FPowrot)
            return by("DodajBtn"); // "Tak"
        if (&f == FPytanie)
            return by("DodajBtn"); // "tak": keep the changes
        if (&f == FEdit && inEditor) {
            whenWaiting(FEdit, [this] { whenEditorReady(inEditor); });
            return std::nullopt;
        }
        return LabRoadFixture::answer(f);
    }

    // Three photos: a landscape JPEG, a PNG and a portrait JPEG.
    void makePhotos()
    {
        zk::test::writeAll(photos.filePath("a.jpg"), zk::encodeJpeg(zk::test::photoImage({1200, 800}, 1), 90).value());
        ASSERT_TRUE(zk::test::photoImage({900, 600}, 2).save(photos.filePath("b.png"), "PNG"));
        zk::test::writeAll(photos.filePath("c.jpg"), zk::encodeJpeg(zk::test::photoImage({1000, 2000}, 3), 90).value());
    }

    // The folder chosen in the tree, its photos listed and all of them added.
    void addFolder()
    {
        addPhotosFolder(3);
        ASSERT_EQ(A->Multi->count(), 3);
    }

    // Formats, surfaces and copies through the window's controls, then "dalej".
    // The editor loads its photo in its activation, letting the window paint
    // meanwhile: the customer's presses wait until the photo is there.
    static void whenEditorReady(std::function<void()> fn)
    {
        if (FEdit->busy() || FEdit->edit().photo().isNull()) {
            QTimer::singleShot(10, FEdit, [fn] { whenEditorReady(fn); });
            return;
        }
        fn();
    }

    // In the format window: the photo of that file name selected, then "edycja".
    static void editPhoto(const QString& fileName)
    {
        TFWybrane* w = FWybrane;
        for (int i = 0; i < w->Multi->count(); ++i)
            if (QFileInfo(w->Multi->fileName(i)).fileName() == fileName)
                clickItem(w->Multi, i);
        press(w->EdycjaBtn);
    }

    void workFormatWindow()
    {
        TFWybrane* w = FWybrane;
        if (beforeFormats)
            beforeFormats();
        chooseWishes(wishes);
        if (HasFatalFailure())
            return;
        for (int i = 0; i < w->Multi->count(); ++i)
            orderCaptions[QFileInfo(w->Multi->fileName(i)).fileName()] = {w->Multi->caption(i, Caption::Info),
                                                                          w->Multi->caption(i, Caption::Top)};
        orderFiles.clear();
        for (int i = 0; i < w->Multi->count(); ++i)
            orderFiles << QFileInfo(w->Multi->fileName(i)).fileName();
        press(w->DalejBtn);
        if (afterSend)
            afterSend();
    }

    void choosePickUpPoint()
    {
        chooseCity(QString::fromUtf8("Łódź"));
        if (HasFatalFailure())
            return;
        ASSERT_EQ(FOdbior->Punkt->currentText(), kPoint);
        press(FOdbior->DalejBtn);
    }

    void confirmReview()
    {
        reviewTexts = {FDoWyslania->Dynamik->text(), FDoWyslania->Ramka->text()};
        for (int r = 0; r < FDoWyslania->Razem->rowCount(); ++r)
            reviewRows << QStringList{FDoWyslania->Razem->item(r, 0)->text(), FDoWyslania->Razem->item(r, 1)->text(),
                                      FDoWyslania->Razem->item(r, 2)->text()};
        press(FDoWyslania->button("DalejBtn"));
    }

    QStringList tempFiles() const
    {
        return QDir(home.file("Temp")).entryList({"*.ftn", "*.jpg"}, QDir::Files | QDir::Hidden, QDir::Name);
    }

    // The script.
    std::vector<Wish> wishes = {
        {"a.jpg", QString::fromUtf8("błysk"), "10x15", 2},
        {"b.png", "matowy", "13x18", 1},
        {"c.jpg", "jedwab", "10x15", 3},
    };
    bool keepInArchive = true;
    std::function<void()> duringSend;    // inside the sending window's loop
    std::function<void()> afterSend;     // in the format window, after its "dalej"
    std::function<void()> beforeFormats; // in the format window, before the formats
    std::function<void()> inEditor;      // inside the photo editor's loop, its photo loaded

    // What the windows showed.
    QStringList orderFiles;
    std::map<QString, std::pair<QString, QString>> orderCaptions; // format, copies
    QStringList reviewTexts;
    QList<QStringList> reviewRows;
    QString sendStatus, sentCount;
    QStringList stanList;
};

TEST_F(OrderRoad, AnOrderTravelsFromTheFolderToTheLabAndTheArchive)
{
    makePhotos();
    addFolder();
    EXPECT_EQ(shown, QStringList{"FLogin"});
    EXPECT_EQ(A->windowTitle(), kCaption);
    // The login brought the catalogues.
    for (const char* file : {"formaty.xml", "punkty.xml", "serwery.xml"})
        EXPECT_TRUE(QFileInfo::exists(home.file(file))) << file;
    const size_t loginRequests = server->requests().size();
    const QDateTime before = QDateTime::currentDateTime();

    A->DalejBtnClick(); // the whole order happens in here

    const QDateTime after = QDateTime::currentDateTime();
    EXPECT_EQ(shown, (QStringList{"FLogin", "FWersja", "FWymus", "FProfil", "FWybrane", "FOdbior", "FDoWyslania",
                                  "FZachowac", "FLeci", "FStan"}));
    EXPECT_EQ(messages, QStringList{QString::fromUtf8("Aplikacja zaktualizowała listę dostępnych formatów.")});
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(urls.isEmpty());

    // The format window gave each photo what the customer chose.
    EXPECT_EQ(orderCaptions["a.jpg"],
              std::make_pair(QString::fromUtf8("10x15 błyszczący"), QString("Liczba kopii: 2")));
    EXPECT_EQ(orderCaptions["b.png"], std::make_pair(QString("13x18 matowy"), QString("Liczba kopii: 1")));
    EXPECT_EQ(orderCaptions["c.jpg"], std::make_pair(QString("10x15 jedwab"), QString("Liczba kopii: 3")));
    // The review showed the order.
    EXPECT_EQ(reviewTexts, (QStringList{"Format wymuszony", "Brak ramki"}));
    EXPECT_EQ(reviewRows,
              (QList<QStringList>{
                  {"10x15", QString::fromUtf8("Błysk"), "2"}, {"10x15", "Jedwab", "3"}, {"13x18", "Matowy", "1"}}));
    // The sending window ended as a finished send ends.
    EXPECT_EQ(sendStatus, QString::fromUtf8("Zakończono wysyłanie zdjęć."));
    EXPECT_EQ(sentCount, QString::fromUtf8("Wysłano: 3 z 3"));
    // The photos are listed, sent and numbered in the folder's order; the PNG
    // went as its converted JPEG.
    ASSERT_EQ(orderFiles.size(), 3);
    QStringList sentNames = orderFiles;
    sentNames.replaceInStrings(".png", ".jpg");
    EXPECT_EQ(stanList, sentNames);

    // What the lab stored: every photo under its number, with its thumbnail and fields.
    const std::vector<labsim::Upload> uploads = server->uploads();
    ASSERT_EQ(uploads.size(), 3u);
    std::map<std::string, const labsim::Upload*> byName;
    for (const labsim::Upload& u : uploads)
        byName[u.name] = &u;
    std::map<QString, QString> uploadName; // by the photo's own name
    for (int i = 0; i < orderFiles.size(); ++i)
        uploadName[orderFiles[i]] =
            QString("%1_%2").arg(i + 1, 3, 10, QChar('0')).arg(QFileInfo(orderFiles[i]).completeBaseName() + ".jpg");
    const QString stamp = [&] {
        const QStringList folders = QDir(home.file("Archiwum")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        return folders.size() == 1 ? folders.front() : QString();
    }();
    ASSERT_FALSE(stamp.isEmpty()) << "one archive folder";
    EXPECT_TRUE(stamp == before.toString("yyyy-MM-dd-HH-mm") || stamp == after.toString("yyyy-MM-dd-HH-mm"))
        << stamp.toStdString();
    const QString archive = home.file("Archiwum/" + stamp + "/");
    const long long order = uploads.front().order;
    EXPECT_NE(order, 0);
    EXPECT_EQ(DM->Session.SessionId, order);

    struct Expected {
        QString file;   // the photo as picked
        QString stored; // its name in the archive
        QString format, grad, surface, copies;
        QSize sent; // the photo as the lab received it
        QSize thumb;
        bool asIs; // received byte for byte as the picked file
    } expected[] = {
        {"a.jpg", "a.jpg", "10x15", "1", QString::fromUtf8("Błysk"), "2", {1200, 800}, {160, 107}, true},
        // Converted to JPEG for the send, then sent as that JPEG.
        {"b.png", "b.jpg", "13x18", "0", "Matowy", "1", {900, 600}, {160, 107}, false},
        // Limited to 1650 pixels for 10x15.
        {"c.jpg", "c.jpg", "10x15", "3", "Jedwab", "3", {825, 1650}, {50, 100}, false},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.file.toStdString());
        const std::string name = uploadName[e.file].toStdString();
        ASSERT_TRUE(byName.count(name)) << name;
        const labsim::Upload& u = *byName[name];
        const QString original = photos.filePath(e.file);
        EXPECT_EQ(u.order, order);
        EXPECT_EQ(u.user, "demo");
        if (e.asIs) {
            EXPECT_EQ(u.photo, bytesOf(original));
        }
        EXPECT_EQ(jpegSize(u.photo), e.sent);
        ASSERT_TRUE(u.thumb);
        EXPECT_EQ(jpegSize(*u.thumb), e.thumb);
        const std::vector<labsim::Field> fields = {
            {"orginalnanazwa", {name}},
            {"sesja", {std::to_string(order)}},
            {"format", {e.format.toStdString()}},
            {"grad", {e.grad.toStdString()}},
            {"papier", {"1"}},
            {"kopie", {e.copies.toStdString()}},
            {"adres", {cp1250(kPoint)}},
            {"punktid", {"LDZ1"}},
            {"faktura", {"0"}},
            {"ramka", {"0"}},
            {"wymusformat", {"1"}},
            {"chceprofil", {"1"}},
            {"szyfrowany", {"0"}},
            {"uwagi", {""}},
            {"wersja", {"367"}},
        };
        ASSERT_EQ(u.fields.size(), fields.size());
        for (size_t i = 0; i < fields.size(); ++i) {
            EXPECT_EQ(u.fields[i].name, fields[i].name);
            EXPECT_EQ(u.fields[i].lines, fields[i].lines) << fields[i].name;
        }

        // The archive: the photo as it went into the order, and its description.
        const QString kept = archive + e.stored;
        ASSERT_TRUE(QFileInfo::exists(kept));
        if (e.file.endsWith(".jpg")) {
            EXPECT_EQ(bytesOf(kept), bytesOf(original));
        } else {
            EXPECT_EQ(bytesOf(kept), u.photo); // the converted JPEG the lab received
        }
        const OrderDescriptionText d =
            ReadOrderDescription(zk::test::readAll(archive + QFileInfo(e.stored).completeBaseName() + ".ftn"));
        ASSERT_FALSE(d.lines.isEmpty());
        EXPECT_EQ(d.lines.front(), "[" + kCaption + "]");
        const std::pair<const char*, QString> values[] = {
            {"FORMAT", e.format}, {"GRAD", e.surface}, {"PAPIER", "Kodak"}, {"KOPIE", e.copies}, {"PUNKTABR", "LDZ1"},
            {"PUNKT", kPoint},    {"FAKTURA", "0"},    {"CHCEPROFIL", "1"}, {"WYMUS", "1"},      {"ZLECENIE", "0"},
        };
        for (const auto& [key, value] : values)
            EXPECT_EQ(d.value(key), value) << key;
    }
    EXPECT_EQ(QDir(archive).entryList(QDir::Files, QDir::Name),
              (QStringList{"a.ftn", "a.jpg", "b.ftn", "b.jpg", "c.ftn", "c.jpg"}));
    // After the login's requests: one order session, then one POST per photo,
    // each naming the program by the main window's caption.
    std::vector<std::string> sendRequests;
    const std::vector<labsim::Request> requests = server->requests();
    for (size_t i = loginRequests; i < requests.size(); ++i) {
        sendRequests.push_back(requests[i].method + " " + requests[i].script);
        EXPECT_EQ(requests[i].header("User-Agent"), kCaption.toStdString()) << requests[i].target;
    }
    EXPECT_EQ(sendRequests,
              (std::vector<std::string>{"GET index.php", "POST upload.php", "POST upload.php", "POST upload.php"}));

    // Clean: no work files, no order, the main window back, a new login needed.
    EXPECT_TRUE(tempFiles().isEmpty()) << tempFiles().join(' ').toStdString();
    EXPECT_EQ(A->Multi->count(), 0);
    EXPECT_EQ(A->IleLab->text(), "0"); // the count the customer sees
    EXPECT_TRUE(A->isVisible());
    EXPECT_TRUE(A->FileLab->text().isEmpty());
    EXPECT_FALSE(FWybrane->isVisible());
    EXPECT_FALSE(FLeci->isVisible());
    EXPECT_FALSE(FLogin->LoggedIn);
    EXPECT_TRUE(DM->SendFinished);
}

TEST_F(OrderRoad, ARefusedSendIsCancelledAndTheOrderStays)
{
    makePhotos();
    addFolder();
    keepInArchive = false;
    labsim::Rule refuse = labsim::Rule::answer(500, "przepełniony");
    server->setRule("upload.php", refuse);
    int queuedAfterCancel = 0;
    duringSend = [&] {
        // The lab refuses every photo; the customer interrupts, then closes.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                int n = 0;
                for (const labsim::Request& r : server->requests())
                    n += r.script == "upload.php";
                return n >= 3;
            },
            20000));
        press(FLeci->WrocBtn);
        EXPECT_TRUE(QTest::qWaitFor([] { return !A->SendThread->running(); }, 20000));
        QTest::qWait(20); // the run's last queued calls
        queuedAfterCancel = int(FLeci->Multi->count());
        press(FLeci->WrocBtn);
    };
    struct AfterSend {
        bool formWindowShown = false;
        int photos = 0;
        QStringList temp;
        QString bFile;
    } left;
    afterSend = [&] {
        left = {FWybrane->isVisible(), FWybrane->Multi->count(), tempFiles(), {}};
        for (int i = 0; i < FWybrane->Multi->count(); ++i)
            if (FWybrane->Multi->caption(i, Caption::Bottom).startsWith("b."))
                left.bFile = FWybrane->Multi->fileName(i);
        // Back to the main window, giving up the format settings.
        press(FWybrane->WrocBtn);
    };

    A->DalejBtnClick();

    EXPECT_EQ(shown, (QStringList{"FLogin", "FWersja", "FWymus", "FProfil", "FWybrane", "FOdbior", "FDoWyslania",
                                  "FZachowac", "FLeci", "FStan", "FPowrot", "FPowrot"}));
    EXPECT_TRUE(server->uploads().empty());
    EXPECT_EQ(queuedAfterCancel, 3); // nothing was accepted
    // The customer asked to delete what the lab had: the session's order.
    EXPECT_EQ(server->deletions(), std::vector<long long>{DM->Session.SessionId});
    // The order stayed in the format window, its description files gone; the
    // converted PNG stays the order's photo.
    EXPECT_TRUE(left.formWindowShown);
    EXPECT_EQ(left.photos, 3);
    EXPECT_EQ(left.temp, QStringList{"b.jpg"});
    EXPECT_EQ(left.bFile, home.file("Temp/b.jpg"));
    EXPECT_TRUE(QDir(home.file("Archiwum")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_FALSE(FLogin->LoggedIn);
    // Going back put the photos into the main window's order list.
    EXPECT_TRUE(A->isVisible());
    EXPECT_EQ(A->Multi->count(), 3);
    EXPECT_FALSE(FWybrane->isVisible());
}

TEST_F(OrderRoad, APhotoEditedInTheFormatWindowGoesToTheLabAsItsEditedCopy)
{
    makePhotos();
    addFolder();
    const std::string original = bytesOf(photos.filePath("a.jpg"));
    QString edited;
    beforeFormats = [&] {
        editPhoto("a.jpg");
        TFWybrane* w = FWybrane;
        for (int i = 0; i < w->Multi->count(); ++i)
            if (w->Multi->caption(i, Caption::Bottom) == "a0.jpg")
                edited = w->Multi->fileName(i);
    };
    inEditor = [] {
        press(FEdit->EZ90);    // a quarter turn clockwise
        press(FEdit->WrocBtn); // leaving asks; "tak" saves
    };
    // The photo is the edited copy now: the customer's wishes follow it.
    wishes[0].file = "a0.jpg";

    A->DalejBtnClick();

    EXPECT_EQ(shown, (QStringList{"FLogin", "FWersja", "FWymus", "FProfil", "FWybrane", "FEdit", "FPytanie", "FOdbior",
                                  "FDoWyslania", "FZachowac", "FLeci", "FStan"}));
    EXPECT_EQ(edited, home.file("Temp/a0.jpg"));
    ASSERT_EQ(orderFiles.size(), 3);
    EXPECT_TRUE(orderFiles.contains("a0.jpg"));
    EXPECT_FALSE(orderFiles.contains("a.jpg"));
    EXPECT_EQ(sentCount, QString::fromUtf8("Wysłano: 3 z 3"));
    // The customer's own file is as it was.
    EXPECT_EQ(bytesOf(photos.filePath("a.jpg")), original);

    // The lab received the turned copy under the copy's name, with the photo's order data.
    const labsim::Upload* upload = nullptr;
    const std::vector<labsim::Upload> uploads = server->uploads();
    for (const labsim::Upload& u : uploads)
        if (u.name == QString("%1_a0.jpg").arg(orderFiles.indexOf("a0.jpg") + 1, 3, 10, QChar('0')).toStdString())
            upload = &u;
    ASSERT_TRUE(upload);
    const auto received = zk::decodeJpeg(QByteArray::fromStdString(upload->photo));
    const auto picked = zk::decodeJpeg(QByteArray::fromStdString(original));
    ASSERT_TRUE(received && picked);
    const QImage turned = compose::TurnQuarterClockwise(picked->image);
    ASSERT_EQ(received->image.size(), QSize(800, 1200));
    qint64 difference = 0;
    for (int y = 0; y < 1200; ++y)
        for (int x = 0; x < 800 * 3; ++x)
            difference += std::abs(received->image.constScanLine(y)[x] - turned.constScanLine(y)[x]);
    EXPECT_LT(double(difference) / (800.0 * 1200 * 3), 2.0); // quality 95: close to the turned photo
    std::map<std::string, std::vector<std::string>> fields;
    for (const labsim::Field& f : upload->fields)
        fields[f.name] = f.lines;
    EXPECT_EQ(fields["format"], std::vector<std::string>{"10x15"});
    EXPECT_EQ(fields["kopie"], std::vector<std::string>{"2"});
    // The archive kept the edited copy; Temp/ was cleaned after the send.
    const QStringList folders = QDir(home.file("Archiwum")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(folders.size(), 1);
    EXPECT_EQ(bytesOf(home.file("Archiwum/" + folders.front() + "/a0.jpg")), upload->photo);
    EXPECT_TRUE(tempFiles().isEmpty()) << tempFiles().join(' ').toStdString();
}

TEST_F(OrderRoad, APhotoKeepsItsOrientationOnTheWayToTheLabUnlessTheEditorTurnedIt)
{
    // A camera's portrait photo: stored 3000 x 2000 with orientation 6, three
    // times over: ordered as it is, turned once in the editor, made grey there.
    const QByteArray photo = zk::encodeJpeg(zk::test::photoImage({3000, 2000}, 5), 90, 6).value();
    for (const char* name : {"o.jpg", "t.jpg", "g.jpg"})
        zk::test::writeAll(photos.filePath(name), photo);
    addPhotosFolder(3);
    ASSERT_EQ(A->Multi->count(), 3);
    std::map<QString, QByteArray> editorCopies;
    beforeFormats = [&editorCopies] {
        editPhoto("t.jpg");
        editPhoto("g.jpg");
        for (int i = 0; i < FWybrane->Multi->count(); ++i)
            editorCopies[FWybrane->Multi->caption(i, Caption::Bottom)] =
                zk::test::readAll(FWybrane->Multi->fileName(i));
    };
    int openings = 0;
    inEditor = [&openings] {
        press(openings++ == 0 ? FEdit->EZ90 : FEdit->BW);
        press(FEdit->DalejBtn);
    };
    wishes = {{"o.jpg", "matowy", "10x15", 1}, {"t0.jpg", "matowy", "10x15", 1}, {"g0.jpg", "matowy", "10x15", 1}};

    A->DalejBtnClick();

    EXPECT_EQ(openings, 2);
    EXPECT_EQ(sentCount, QString::fromUtf8("Wysłano: 3 z 3"));
    const struct {
        const char* file;
        QSize size;
        int orientation; // 0: no orientation tag
    } expected[] = {
        {"o.jpg", {1650, 1100}, 6},
        {"t0.jpg", {1100, 1650}, 0},
        {"g0.jpg", {1650, 1100}, 6},
    };
    const std::vector<labsim::Upload> uploads = server->uploads();
    ASSERT_EQ(uploads.size(), 3u);
    for (const auto& e : expected) {
        SCOPED_TRACE(e.file);
        const labsim::Upload* upload = nullptr;
        for (const labsim::Upload& u : uploads)
            if (QString::fromStdString(u.name).endsWith(QString("_") + e.file))
                upload = &u;
        ASSERT_TRUE(upload);
        EXPECT_EQ(jpegSize(upload->photo), e.size);
        EXPECT_TRUE(zk::test::carriesOrientation(QByteArray::fromStdString(upload->photo), e.orientation));
        ASSERT_TRUE(upload->thumb);
        EXPECT_TRUE(zk::test::carriesOrientation(QByteArray::fromStdString(*upload->thumb), e.orientation));
        // The photos in the format window: the original and the editor's copies.
        EXPECT_TRUE(zk::test::carriesOrientation(editorCopies[e.file], e.orientation));
    }
}

} // namespace

namespace {

// Pixels whose three channels are equal: what red-eye reduction paints.
int greyPixels(const QImage& img)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y) {
        const uchar* p = img.constScanLine(y);
        for (int x = 0; x < img.width(); ++x, p += 3)
            n += p[0] == p[1] && p[1] == p[2];
    }
    return n;
}

TEST_F(OrderRoad, APhotoCroppedAndFreedOfRedEyeGoesToTheLabAsTheEditorShowedIt)
{
    makePhotos();
    addFolder();
    const std::string original = bytesOf(photos.filePath("a.jpg"));
    QImage shownInEditor;
    beforeFormats = [] { editPhoto("a.jpg"); };
    inEditor = [&] {
        // Crop: the first frame made smaller and moved, then confirmed.
        press(FEdit->Kadr);
        for (int i = 0; i < 20; ++i)
            press(FEdit->WCButton3);
        for (int i = 0; i < 5; ++i)
            press(FEdit->WCButton9);
        // The crop panel's own button: the red-eye panel's one is hidden now.
        EXPECT_TRUE(FEdit->WCButton4->isVisible());
        EXPECT_FALSE(FEdit->ZatwierdzBtn->isVisible());
        press(FEdit->WCButton4);
        // Red-eye: the loupe over the middle of the photo, a stroke painted on it, confirmed.
        press(FEdit->Redukcja);
        const QSize photo = FEdit->Image->fullSize();
        QTest::mouseMove(FEdit->Image->viewport(),
                         FEdit->Image->fromPhoto(QPointF(photo.width() / 2.0, photo.height() / 2.0)).toPoint());
        const QPoint mid = FEdit->Prev->rect().center();
        QTest::mousePress(FEdit->Prev, Qt::LeftButton, {}, mid - QPoint(30, 0));
        for (int x = -30; x <= 30; x += 2)
            QTest::mouseMove(FEdit->Prev, mid + QPoint(x, x / 3));
        QTest::mouseRelease(FEdit->Prev, Qt::LeftButton, {}, mid + QPoint(30, 10));
        press(FEdit->ZatwierdzBtn);
        shownInEditor = FEdit->edit().photo().copy();
        press(FEdit->WrocBtn); // leaving asks; "tak" saves
    };
    wishes[0].file = "a0.jpg";

    A->DalejBtnClick();

    ASSERT_TRUE(orderFiles.contains("a0.jpg"));
    EXPECT_EQ(sentCount, QString::fromUtf8("Wysłano: 3 z 3"));
    EXPECT_EQ(bytesOf(photos.filePath("a.jpg")), original);
    // The editor cut the photo to a smaller frame and painted grey blocks on it.
    const auto picked = zk::decodeJpeg(QByteArray::fromStdString(original));
    ASSERT_TRUE(picked);
    ASSERT_FALSE(shownInEditor.isNull());
    ASSERT_EQ(shownInEditor.format(), QImage::Format_RGB888);
    EXPECT_LT(shownInEditor.width(), picked->image.width());
    EXPECT_LT(shownInEditor.height(), picked->image.height());
    EXPECT_GE(greyPixels(shownInEditor), 16 * 10);

    // The lab received the photo as the editor showed it.
    const labsim::Upload* upload = nullptr;
    const std::vector<labsim::Upload> uploads = server->uploads();
    for (const labsim::Upload& u : uploads)
        if (u.name == QString("%1_a0.jpg").arg(orderFiles.indexOf("a0.jpg") + 1, 3, 10, QChar('0')).toStdString())
            upload = &u;
    ASSERT_TRUE(upload);
    const auto received = zk::decodeJpeg(QByteArray::fromStdString(upload->photo));
    ASSERT_TRUE(received);
    ASSERT_EQ(received->image.size(), shownInEditor.size());
    qint64 difference = 0;
    for (int y = 0; y < shownInEditor.height(); ++y)
        for (int x = 0; x < shownInEditor.width() * 3; ++x)
            difference += std::abs(received->image.constScanLine(y)[x] - shownInEditor.constScanLine(y)[x]);
    EXPECT_LT(double(difference) / (double(shownInEditor.width()) * shownInEditor.height() * 3), 2.0);
}

} // namespace
