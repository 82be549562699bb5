// The disc route for real: the format window's Next, the pick-up window
// worked like a customer, the disc window burning through libisofs and
// libburn onto an image file (a "stdio:" recorder), the done dialog; then the
// image is read back: its labels, every file name, every description file
// line by line and every JPEG byte for byte.
#include "IsoRead.h"
#include "RoadFixture.h"
#include "disc/Cdunit.h"
#include "lab/rules/OrderDescription.h"
#include "order/rules/Captions.h"
#include "order/rules/Opis.h"
#include "platform/image/Codecs.h"
#include "platform/text/Base64.h"
#include "platform/ui/Messages.h"
#include "widgets/Questions.h"

#include <QCheckBox>

namespace {

using zk::Caption;

// Each test builds its own thumbnail list with addPhoto, hands it to the format window in burn(),
// and drives the windows that follow through answer(). The disc image path lives in the test's
// home and is read back with readIso after each burn.
class DiscRoad : public road::RoadFixture {
protected:
    void SetUp() override
    {
        image = home.file("plyta.iso");
        // The variable is set before the base SetUp and createGlobals run, and TearDown removes it
        // only after the base TearDown, so it is present for the fixture's whole life.
        qputenv("ZENKAVO_DISC_IMAGE", image.toUtf8());
        // The points list is copied from the demo folder into the home and stored Base64-encoded
        // in lines.
        zk::test::writeAll(home.file("punkty.xml"), zk::base64Lines(zk::test::readAll(road::kDemo + "/punkty.xml")));
        RoadFixture::SetUp();
        createGlobals();
        A->FirstActivation = false;
        // The list gets no parent here. burn() hands it to the format window, and TearDown takes
        // it back with releaseOrderList and deletes it.
        list = new zk::ThumbList;
        list->setMultiSelect(true);
    }
    void TearDown() override
    {
        // Deletes the adopted list before the base TearDown runs.
        delete FWybrane->releaseOrderList();
        RoadFixture::TearDown();
        qunsetenv("ZENKAVO_DISC_IMAGE");
    }

    // The pick-up and disc windows are worked through whenWaiting and return nullopt, so they
    // close by their own buttons. Any other borderless dialog is answered with DodajBtn, and every
    // other form with mrCancel.
    std::optional<int> answer(zk::Form& f) override
    {
        if (&f == FOdbior) {
            road::whenWaiting(FOdbior, [this] {
                // plainPickUp picks between the full customer run in workPickUpWindow and just the
                // city plus "nagraj".
                if (!plainPickUp) {
                    workPickUpWindow();
                    return;
                }
                chooseCity(QString::fromUtf8("Łódź"));
                if (!HasFatalFailure())
                    road::press(FOdbior->Nagraj);
            });
            return std::nullopt;
        }
        if (&f == FCD) {
            road::whenWaiting(FCD, [] { road::press(FCD->WCButton1); });
            return std::nullopt;
        }
        // qobject_cast gives null for a form that is not a TBorderlessDialog, which falls through
        // to mrCancel.
        if (auto* dialog = qobject_cast<TBorderlessDialog*>(&f))
            return dialog->answerByButton("DodajBtn");
        return zk::mrCancel;
    }

    // Łódź's point, an invoice, the 10 mm border, remarks, then "nagraj".
    static void workPickUpWindow()
    {
        TFOdbior* w = FOdbior;
        chooseCity(QString::fromUtf8("Łódź"));
        // An ASSERT in this void helper returns only from the helper, so the caller must still
        // check HasFatalFailure.
        ASSERT_FALSE(HasFatalFailure());
        road::press(w->FakturaBox);
        road::press(w->Ramka10Box);
        // F10 is what brings up the remarks memo; the next line fails the helper if it did not
        // appear.
        QTest::keyClick(w, Qt::Key_F10);
        ASSERT_TRUE(w->Uwagi->isVisible());
        // Typed key by key, Polish letters too, over two lines: the line break
        // is the memo's CR LF, as the send reads it.
        for (const QChar c : QString::fromUtf8("Proszę = szybko"))
            QTest::sendKeyEvent(QTest::Click, w->Uwagi, Qt::Key_unknown, QString(c), Qt::NoModifier);
        // The expected description line is "Prosze _ szybko  pilnie": the typed '=' reads as '_',
        // 'ę' as 'e', and the Return as two spaces.
        QTest::keyClick(w->Uwagi, Qt::Key_Return);
        QTest::keyClicks(w->Uwagi, "pilnie");
        road::press(w->Nagraj);
    }

    // Writes a real file (PNG when the name ends in .png, JPEG at quality 90 otherwise) and
    // appends it with a 30x20 thumbnail. It sets the format, copies and name captions and attaches
    // a TOpis carrying WantProfile. It returns the file's path.
    QString addPhoto(const QString& name, const QString& formatCaption, int copies, bool profile, QSize size)
    {
        const QString path = home.file("zdjecia/" + name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        // The second argument is list->count() + 1, so each photo of one list is made with a
        // different value.
        const QImage picture = zk::test::photoImage(size, list->count() + 1);
        if (name.endsWith(".png"))
            EXPECT_TRUE(picture.save(path, "PNG"));
        else
            zk::test::writeAll(path, *zk::encodeJpeg(picture, 90));
        // appendItem returns the new row's index, which the caption and payload calls use.
        const int i = list->appendItem(picture.scaled(30, 20), path);
        list->setCaption(i, Caption::Info, formatCaption);
        list->setCaption(i, Caption::Top, kCopiesPrefix + QString::number(copies));
        list->setCaption(i, Caption::Bottom, name);
        auto opis = std::make_unique<TOpis>();
        opis->WantProfile = profile;
        list->setPayload(i, std::move(opis));
        return path;
    }

    // The format window's Next with the order list, through to the end of the
    // burn (the whole road runs inside the click).
    void burn()
    {
        // On the first call the list is adopted and the window is shown. On a later call, such as
        // the second run of the repeat test, the window is still visible and only Next is clicked
        // again.
        if (!FWybrane->isVisible()) {
            FWybrane->adoptOrderList(list);
            A->hide();
            // The count is taken before Show, so the wait sees this activation and not an earlier
            // one.
            const int activations = FWybrane->activateCount();
            FWybrane->Show();
            ASSERT_TRUE(QTest::qWaitFor([&] { return FWybrane->activateCount() > activations; }, 5000));
        }
        QTest::mouseClick(FWybrane->DalejBtn, Qt::LeftButton);
    }

    QString image;
    zk::ThumbList* list = nullptr;
    bool plainPickUp = false; // the pick-up window: the city and "nagraj", nothing else
};

TEST_F(DiscRoad, AnOrderIsBurntToAnImageFileThatReadsBackAsTheOrder)
{
    const QString jpg = addPhoto("IMG_0001.JPG", QString::fromUtf8("10x15 błyszczący"), 2, false, {640, 480});
    const QString png = addPhoto("wakacje.png", "13x18 matowy", 1, true, {300, 200});
    // This caption is not a plain format, yet the description below expects FORMAT=10x15 and
    // GRAD=Błysk for it.
    const QString jpeg =
        addPhoto(QString::fromUtf8("zdjęcie.jpeg"), QString::fromUtf8("10x...30 błyszczący"), 3, false, {200, 300});
    FWybrane->PaperCode = 1;
    FWybrane->WymusBox->setChecked(true);

    // DATA= and the Joliet times have one-second resolution, so a second of slack is taken on each
    // side of the burn.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    burn();
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);

    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(shown, QStringList({"FOdbior", "FCD", "FGotowe"}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(" | ").toStdString();
    EXPECT_FALSE(FCD->isVisible());
    EXPECT_TRUE(FWybrane->isVisible());
    // The converted photos are the order's JPEG files now; the rest stays.
    const QString temp = home.file("Temp/");
    ASSERT_EQ(list->count(), 3);
    // The JPEG keeps its own path. The other two are converted into Temp/ under a five-digit index
    // prefix. "zdjęcie.jpeg" becomes "00002_zdjęcie..jpg" because the stem keeps its dot.
    EXPECT_EQ(list->fileName(0), jpg);
    EXPECT_EQ(list->fileName(1), temp + "00001_wakacje.jpg");
    EXPECT_EQ(list->fileName(2), temp + QString::fromUtf8("00002_zdjęcie..jpg"));
    // On screen they keep the customer's names.
    EXPECT_EQ(list->caption(1, Caption::Bottom), "wakacje.png");
    EXPECT_EQ(list->caption(2, Caption::Bottom), QString::fromUtf8("zdjęcie.jpeg"));

    // readIso gives nullopt when the image cannot be parsed, which fails the next assertion.
    const std::optional<zk::test::IsoVolume> iso = zk::test::readIso(image);
    ASSERT_TRUE(iso.has_value());
    EXPECT_EQ(iso->volumeId, "ZENKAVO");
    EXPECT_EQ(iso->publisherId, "TORDEX");
    EXPECT_EQ(iso->systemId, "WINDOWS");
    EXPECT_EQ(iso->applicationId, "ZENKAVO 3.0");
    EXPECT_TRUE(iso->creationTime.startsWith("77770707")) << iso->creationTime.toStdString();
    // The form's date is the volume's alone: the files are dated by the burn.
    for (auto it = iso->jolietTimes.cbegin(); it != iso->jolietTimes.cend(); ++it)
        EXPECT_TRUE(it.value() >= before && it.value() <= after) << it.key().toStdString();
    // All files sit in the root directory of the volume.
    EXPECT_EQ(iso->folders, 0);
    EXPECT_EQ(QStringList(iso->files.keys()),
              QStringList({"00000_IMG_0001.ftn", "00000_IMG_0001.jpg", "00001_wakacje.ftn", "00001_wakacje.jpg",
                           QString::fromUtf8("00002_zdjęcie..ftn"), QString::fromUtf8("00002_zdjęcie..jpg")}));

    // Every description, line by line.
    const QString caption = A->windowTitle();
    // Builds the expected lines of one description file, in order, without its final DATA= line.
    const auto lines = [&](const char* format, const char* surface, int copies, int profile) {
        return QStringList{"[" + caption + "]",
                           QString("FORMAT=") + format,
                           QString::fromUtf8("GRAD=") + QString::fromUtf8(surface),
                           "PAPIER=Kodak",
                           "Prosze _ szybko  pilnie",
                           "KOPIE=" + QString::number(copies),
                           "PUNKTABR=LDZ1",
                           QString::fromUtf8("PUNKT=Łódź"),
                           "FAKTURA=1",
                           "RAMKA=2",
                           "CHCEPROFIL=" + QString::number(profile),
                           "SZYFROWANY=0",
                           "WYMUS=1",
                           "ZLECENIE=0"};
    };
    const std::map<QString, QStringList> expected{
        {"00000_IMG_0001.ftn", lines("10x15", "Błysk", 2, 0)},
        {"00001_wakacje.ftn", lines("13x18", "Matowy", 1, 1)},
        {QString::fromUtf8("00002_zdjęcie..ftn"), lines("10x15", "Błysk", 3, 0)},
    };
    // Each stored description must be Base64 rather than a raw "[" header. Decoding and
    // re-encoding it must give the same bytes. Read back, it must hold the expected lines plus a
    // last DATA= line.
    for (const auto& [name, want] : expected) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray stored = iso->files.value(name);
        EXPECT_FALSE(stored.startsWith('[')) << "stored as Base64";
        EXPECT_EQ(stored, zk::base64Lines(zk::base64Decode(stored))) << "76-character CR LF lines";
        QStringList got = ReadOrderDescription(stored).lines;
        // One more than expected: the DATA= line, taken off next.
        ASSERT_EQ(got.size(), want.size() + 1);
        const QString data = got.takeLast();
        EXPECT_EQ(got, want);
        ASSERT_TRUE(data.startsWith("DATA=")) << data.toStdString();
        // mid(5) skips the "DATA=" prefix.
        const QDateTime written = QDateTime::fromString(data.mid(5), "yyyy-MM-dd HH:mm:ss");
        EXPECT_TRUE(written >= before && written <= after) << data.toStdString();
    }

    // Every JPEG byte for byte: the JPEG as it was, the others as converted.
    EXPECT_EQ(iso->files.value("00000_IMG_0001.jpg"), zk::test::readAll(jpg));
    EXPECT_EQ(iso->files.value("00001_wakacje.jpg"), zk::test::readAll(temp + "00001_wakacje.jpg"));
    EXPECT_EQ(iso->files.value(QString::fromUtf8("00002_zdjęcie..jpg")),
              zk::test::readAll(temp + QString::fromUtf8("00002_zdjęcie..jpg")));
    const auto converted = zk::decodeJpeg(iso->files.value("00001_wakacje.jpg"));
    ASSERT_TRUE(converted.has_value());
    // The converted PNG keeps its 300x200 size.
    EXPECT_EQ(converted->fullSize, QSize(300, 200));
    // An ISO 9660 image is made of 2048-byte sectors.
    EXPECT_EQ(QFileInfo(image).size() % 2048, 0);
}

TEST_F(DiscRoad, TheSameOrderBurntTwiceGivesTheSameDiscFromOneCopyPerPhoto)
{
    const QString jpg = addPhoto("PICT.JPG", QString::fromUtf8("10x15 błyszczący"), 1, false, {320, 240});
    const QString png = addPhoto("wakacje.png", "13x18 matowy", 2, false, {300, 200});
    // This test only needs the city and "nagraj" in the pick-up window.
    plainPickUp = true;
    std::vector<zk::test::IsoVolume> discs;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        burn();
        ASSERT_FALSE(HasFatalFailure());
        // Each run must end in its own done dialog: one FGotowe after the first burn, two after
        // the second.
        EXPECT_EQ(shown.count("FGotowe"), run + 1) << shown.join(", ").toStdString();
        EXPECT_TRUE(messages.isEmpty()) << messages.join(" | ").toStdString();
        const std::optional<zk::test::IsoVolume> iso = zk::test::readIso(image);
        ASSERT_TRUE(iso.has_value());
        discs.push_back(*iso);
    }
    EXPECT_EQ(QStringList(discs[0].files.keys()),
              QStringList({"00000_PICT.ftn", "00000_PICT.jpg", "00001_wakacje.ftn", "00001_wakacje.jpg"}));
    EXPECT_EQ(QStringList(discs[1].files.keys()), QStringList(discs[0].files.keys()));
    for (const char* photo : {"00000_PICT.jpg", "00001_wakacje.jpg"})
        EXPECT_EQ(discs[1].files.value(photo), discs[0].files.value(photo)) << photo;
    EXPECT_EQ(discs[1].files.value("00000_PICT.jpg"), zk::test::readAll(jpg));
    // One copy of each photo in Temp/, and the photos keep their names on screen.
    EXPECT_EQ(QDir(home.file("Temp")).entryList(QDir::Files, QDir::Name),
              QStringList({"00000_PICT.ftn", "00000_PICT.jpg", "00001_wakacje.ftn", "00001_wakacje.jpg"}));
    // After the burn the PNG's row points at its converted JPEG in Temp/.
    EXPECT_EQ(list->fileName(1), home.file("Temp/00001_wakacje.jpg"));
    EXPECT_EQ(list->caption(0, Caption::Bottom), "PICT.JPG");
    EXPECT_EQ(list->caption(1, Caption::Bottom), "wakacje.png");
    // The customer's original PNG is left in place.
    EXPECT_TRUE(QFileInfo::exists(png));
}

} // namespace
