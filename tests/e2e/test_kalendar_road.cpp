// A calendar page composed from an order's photo travels to the test lab as
// a print: the format window holds the photo, its surface and format, the
// composer is shown as a caller shows it, and the rest of the order's road
// runs through the program's real windows and sending thread.
#include "RoadFixture.h"
#include "app/MinorWindows.h"
#include "app/Options.h"
#include "compose/Kalendar.h"
#include "compose/KalendarViews.h"
#include "lab/Data.h"
#include "lab/Leci.h"
#include "lab/rules/OrderDescription.h"
#include "platform/image/Codecs.h"
#include "platform/ui/Messages.h"
#include "smoke/KalendarFixtures.h"
#include "widgets/Questions.h"

#include <string>

namespace {

using road::clickItem;
using road::indexOfCaption;
using road::press;

class KalendarRoad : public road::LabRoadFixture {
protected:
    void SetUp() override
    {
        LabRoadFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());

        ASSERT_TRUE(kal::writeTemplate(home.file("Kalendarze/20x30"), kal::kLato));
        ASSERT_TRUE(zk::saveJpeg(kal::gradientPhoto({400, 300}), 95, photos.filePath("a.jpg")));

        start();
    }

    std::optional<int> answer(zk::Form& f) override
    {
        auto by = [&f](const char* button) { return static_cast<TBorderlessDialog&>(f).answerByButton(button); };
        if (&f == FWersja)
            return by("WCButton1"); // standard
        if (&f == FWymus)
            return by("WCButton1"); // forced format
        if (&f == FWybrane) {
            whenWaiting(FWybrane, [this] { workFormatWindow(); });
            return std::nullopt;
        }
        if (&f == FKal) {
            whenWaiting(FKal, [this] { compose(); });
            return std::nullopt;
        }
        if (&f == FZachowac)
            return by("DodajBtn"); // keep the order in the archive
        return LabRoadFixture::answer(f);
    }

    // Matt 20x30 for the photo, then the composer as a caller shows it: the
    // photo selected, the format chosen in the format chooser, calendars.
    void workFormatWindow()
    {
        TFWybrane* w = FWybrane;
        ASSERT_EQ(w->Multi->count(), 1);
        clickItem(w->Multi, 0);
        const int matt = indexOfCaption(w->Papier, "matowy");
        ASSERT_GE(matt, 0);
        clickItem(w->Papier, matt);
        const int format = indexOfCaption(w->Formaty, "20x30");
        ASSERT_GE(format, 0);
        clickItem(w->Formaty, format);
        clickItem(w->Multi, 0); // choosing a format deselected it

        FFormat->Formaty->clear();
        const int chosen = FFormat->Formaty->appendItem();
        FFormat->Formaty->setCaption(chosen, zk::Caption::Bottom, "20x30");
        FFormat->Formaty->select(chosen);
        FKal->CardsMode = false;
        composerResult = FKal->ShowModal();

        composedFile = w->Multi->fileName(0);
        composedBytes = zk::test::readAll(composedFile);
        captions = {w->Multi->caption(0, zk::Caption::Info), w->Multi->caption(0, zk::Caption::Bottom)};
        press(w->DalejBtn);
    }

    // The photo put in as selected, moved 20 px right, and saved.
    void compose()
    {
        ASSERT_EQ(FKal->Wybor->count(), 1);
        press(FKal->DodajBtn);
        press(FKal->EZButton3);
        press(FKal->DalejBtn);
    }

    int composerResult = -1;
    QString composedFile;
    QByteArray composedBytes;
    QStringList captions;
};

TEST_F(KalendarRoad, AComposedMattCalendarPageReachesTheLabAsKalend20x30)
{
    ASSERT_NO_FATAL_FAILURE(addPhotosFolder(1));

    A->DalejBtnClick(); // the order, the composer and the send happen in here

    EXPECT_EQ(shown, (QStringList{"FLogin", "FWersja", "FWymus", "FWybrane", "FKal", "FOdbior", "FDoWyslania",
                                  "FZachowac", "FLeci", "FStan"}));
    EXPECT_EQ(composerResult, zk::mrOk);
    EXPECT_EQ(composedFile, home.file("Temp/a0.jpg"));
    EXPECT_EQ(captions, (QStringList{"KALEND20x30 matowy", "a0.jpg"}));
    ASSERT_FALSE(composedBytes.isEmpty());

    // The lab received the composition itself, as a matt KALEND20x30 print.
    const std::vector<labsim::Upload> uploads = server->uploads();
    ASSERT_EQ(uploads.size(), 1u);
    const labsim::Upload& u = uploads.front();
    EXPECT_EQ(u.name, "001_a0.jpg");
    EXPECT_EQ(QByteArray::fromStdString(u.photo), composedBytes);
    std::map<std::string, std::vector<std::string>> fields;
    for (const labsim::Field& f : u.fields)
        fields[f.name] = f.lines;
    EXPECT_EQ(fields["format"], std::vector<std::string>{"KALEND20x30"});
    EXPECT_EQ(fields["grad"], std::vector<std::string>{"0"});
    EXPECT_EQ(fields["papier"], std::vector<std::string>{"1"});

    // The composition: the template's size, the photo's middle half 20 px to
    // the right in the template's window, the template elsewhere.
    const auto received = zk::decodeJpeg(QByteArray::fromStdString(u.photo));
    ASSERT_TRUE(received);
    ASSERT_EQ(received->image.size(), kal::kLato.size);
    const QImage photo = zk::loadImage(photos.filePath("a.jpg"))->image;
    EXPECT_LE(kal::colourDistance(received->image.pixel(5, 50), qRgb(255, 255, 255)), 8);
    EXPECT_LE(kal::colourDistance(received->image.pixel(60, 50), photo.pixel(100 + 60 - 20, 75 + 50)), 8);
    EXPECT_LE(kal::colourDistance(received->image.pixel(180, 130), kal::kLato.ink.rgb()), 8);

    // The order description kept in the archive says the same.
    const QStringList folders = QDir(home.file("Archiwum")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(folders.size(), 1);
    const QString archive = home.file("Archiwum/" + folders.front() + "/");
    EXPECT_EQ(zk::test::readAll(archive + "a0.jpg"), composedBytes);
    const OrderDescriptionText d = ReadOrderDescription(zk::test::readAll(archive + "a0.ftn"));
    EXPECT_EQ(d.value("FORMAT"), "KALEND20x30");
    EXPECT_EQ(d.value("GRAD"), "Matowy");
    EXPECT_EQ(d.value("PAPIER"), "Kodak");

    EXPECT_TRUE(DM->SendFinished);
    EXPECT_EQ(messages, QStringList{QString::fromUtf8("Aplikacja zaktualizowała listę dostępnych formatów.")});
}

} // namespace
