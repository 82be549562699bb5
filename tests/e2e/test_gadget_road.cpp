// A gadget order travels to the test lab: the service chooser answers a
// gadget category, the designer makes two products from two photos on one
// design, one of them three times, and the products (not the photos) reach
// the lab with their format, grade, paper and quantity.
#include "RoadFixture.h"
#include "app/MinorWindows.h"
#include "app/Options.h"
#include "compose/Gadzety.h"
#include "lab/Data.h"
#include "lab/Leci.h"
#include "order/rules/Opis.h"
#include "platform/image/Codecs.h"
#include "platform/ui/Messages.h"
#include "smoke/GadgetFixtures.h"
#include "widgets/Questions.h"

#include <QLabel>
#include <QSet>

#include <map>
#include <string>

namespace {

using road::clickItem;
using road::press;

const QColor kRed{220, 30, 30};
const QColor kGreen{30, 200, 40};

class GadgetRoad : public road::LabRoadFixture {
protected:
    void SetUp() override
    {
        LabRoadFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        pickUpCity = QString::fromUtf8("Kraków");

        ASSERT_TRUE(gad::writeCatalogue(home.path()));
        ASSERT_TRUE(gad::writePhoto(photos.filePath("a.jpg"), kRed));
        ASSERT_TRUE(gad::writePhoto(photos.filePath("b.jpg"), kGreen));

        start();
    }

    std::optional<int> answer(zk::Form& f) override
    {
        if (&f == FWyborGadzetow) {
            whenWaiting(FWyborGadzetow, [] { FWyborGadzetow->WCButton4Click(); }); // frames: category 2
            return std::nullopt;
        }
        if (&f == FGadzety) {
            whenWaiting(FGadzety, [this] { design(); });
            return std::nullopt;
        }
        if (&f == FOdbior) {
            for (QWidget* c : pickUpExtras())
                hiddenInPickUp = hiddenInPickUp && c->isHidden();
        }
        return LabRoadFixture::answer(f);
    }

    static QList<QWidget*> pickUpExtras()
    {
        TFOdbior* w = FOdbior;
        return {w->Nagraj, w->Label2, w->Ramka4Box, w->Ramka10Box, w->Label6, w->RamkaKolor, w->Label9};
    }

    // Two products of the first design, from the two photos; the first three times.
    void design()
    {
        TFGadzety* w = FGadzety;
        ASSERT_EQ(w->Kategorie->count(), 2);
        ASSERT_EQ(w->Wzory->count(), 2);
        ASSERT_EQ(w->Multi->count(), 2);
        press(w->ZatwierdzBtn);
        press(w->ZatwierdzBtn);
        ASSERT_EQ(w->Zrobione->count(), 2);
        clickItem(w->Zrobione, 0);
        press(w->Plus);
        press(w->Plus);
        for (int i = 0; i < 2; ++i) {
            products << zk::test::readAll(w->Zrobione->fileName(i));
            sources << QFileInfo(w->Zrobione->payload<TOpis>(i)->SourceFile).fileName();
        }
        prices << w->Zrobione->caption(0, zk::Caption::Info) << w->Zrobione->caption(1, zk::Caption::Info);
        press(w->DalejBtn);
    }

    QList<QByteArray> products;
    QStringList sources; // the photo of each product
    QStringList prices;
    bool hiddenInPickUp = true;
};

TEST_F(GadgetRoad, TwoProductsReachTheLabAsFramesWithTheirQuantities)
{
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    ASSERT_NO_FATAL_FAILURE(addPhotosFolder(2));
    zk::test::editEdition([&](Edition& e) { e.ShowServiceChooser = true; });

    A->DalejBtnClick(); // the chooser, the designer and the send happen in here
    QLocale::setDefault(QLocale::c());

    EXPECT_EQ(shown, (QStringList{"FLogin", "FWyborGadzetow", "FGadzety", "FOdbior", "FLeci", "FStan"}));
    EXPECT_TRUE(hiddenInPickUp);
    for (QWidget* c : pickUpExtras())
        EXPECT_FALSE(c->isHidden()) << c->objectName().toStdString();
    EXPECT_EQ(FWybrane->PaperCode, 20);
    EXPECT_EQ(prices, (QStringList{"Cena: 28,5", "Cena: 12,5"}));
    EXPECT_TRUE(DM->SendFinished);
    EXPECT_EQ(messages, QStringList{QString::fromUtf8("Aplikacja zaktualizowała listę dostępnych formatów.")});
    EXPECT_FALSE(FLogin->LoggedIn);
    EXPECT_FALSE(FGadzety->isVisible());
    EXPECT_TRUE(A->isVisible());
    EXPECT_EQ(A->Multi->count(), 0);
    EXPECT_TRUE(QDir(home.file("Temp")).entryList({"*.jpg", "*.ftn"}, QDir::Files).isEmpty());
    EXPECT_FALSE(QDir(home.file("Archiwum")).exists() &&
                 !QDir(home.file("Archiwum")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());

    // The lab received the two products, each with its own fields.
    const std::vector<labsim::Upload> uploads = server->uploads();
    ASSERT_EQ(uploads.size(), 2u);
    ASSERT_EQ(products.size(), 2);
    // The products in their list's order, each from its own photo.
    ASSERT_EQ(QSet<QString>(sources.begin(), sources.end()), (QSet<QString>{"a.jpg", "b.jpg"}));
    const char* copies[] = {"3", "1"};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const labsim::Upload& u = uploads[i];
        const QString stem = sources[int(i)].chopped(4);
        EXPECT_EQ(QString::fromStdString(u.name), QStringLiteral("00%1_").arg(i + 1) + stem + "0.jpg");
        const QColor colour = stem == "a" ? kRed : kGreen;
        EXPECT_EQ(QByteArray::fromStdString(u.photo), products[int(i)]);
        std::map<std::string, std::vector<std::string>> fields;
        for (const labsim::Field& f : u.fields)
            fields[f.name] = f.lines;
        EXPECT_EQ(fields["format"], std::vector<std::string>{"KUBEK"});
        EXPECT_EQ(fields["grad"], std::vector<std::string>{"10"});
        EXPECT_EQ(fields["papier"], std::vector<std::string>{"20"});
        EXPECT_EQ(fields["kopie"], std::vector<std::string>{copies[i]});
        EXPECT_EQ(fields["punktid"], std::vector<std::string>{"KRK1"});
        EXPECT_EQ(fields["ramka"], std::vector<std::string>{"0"});

        // The design over the photo laid at (60, 10), cut to the design.
        const auto received = zk::decodeJpeg(QByteArray::fromStdString(u.photo));
        ASSERT_TRUE(received);
        ASSERT_EQ(received->image.size(), gad::kDesignSize);
        for (const QPoint p : {QPoint(20, 40), QPoint(55, 4), QPoint(80, 40)})
            EXPECT_TRUE(gad::near(received->image.pixelColor(p), gad::expectedProductPixel(p, {60, 10}, colour)))
                << p.x() << "," << p.y();
    }
}

} // namespace
