#include "app/DiscRoute.h"

#include "app/Globals.h"
#include "app/Main.h"
#include "disc/Cdunit.h"
#include "order/Odbior.h"
#include "order/Wybrane.h"
#include "order/rules/Opis.h"
#include "platform/ui/ThumbList.h"
#include "widgets/ButtonFaces.h"
#include "widgets/Questions.h"
#include "widgets/Wcbutton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>

namespace {

class AppDiscHost final : public DiscHost {
public:
    DiscOrder TakeOrder() override
    {
        DiscOrder order;
        if (A)
            order.Caption = A->windowTitle();
        if (FWybrane) {
            order.PaperCode = FWybrane->PaperCode;
            order.WymusBox = FWybrane->WymusBox->isChecked();
        }
        if (FDoWyslania)
            order.SzyfrBox = FDoWyslania->SzyfrBox->isChecked();
        if (FOdbior) {
            const DeliveryChoice d = FOdbior->deliveryChoice();
            order.pickUp.PointSymbol = d.PointSymbol;
            order.pickUp.Punkt = d.Punkt;
            order.pickUp.PocztaBox = d.PocztaBox;
            order.pickUp.InnyBox = d.InnyBox;
            order.pickUp.Adres = d.Adres;
            order.pickUp.Miasto = FOdbior->Miasto->currentText();
            order.FakturaBox = FOdbior->FakturaBox->Down();
            order.Ramka4Box = FOdbior->Ramka4Box->Down();
            order.Ramka10Box = FOdbior->Ramka10Box->Down();
            order.Uwagi = FOdbior->Uwagi->toPlainText();
        }
        if (zk::ThumbList* list = orderList()) {
            for (int i = 0; i < list->count(); ++i) {
                DiscPhoto p;
                p.path = list->fileName(i);
                p.FormatCaption = list->caption(i, zk::Caption::Info);
                p.CopiesCaption = list->caption(i, zk::Caption::Top);
                if (const TOpis* opis = list->payload<TOpis>(i))
                    p.WantProfile = opis->WantProfile;
                order.photos.push_back(std::move(p));
            }
        }
        return order;
    }

    void RepointPhoto(int index, const QString& from, const QString& to) override
    {
        zk::ThumbList* list = orderList();
        // Only the item the burn meant: a list changed meanwhile is left alone.
        if (!list || index < 0 || index >= list->count() || list->fileName(index) != from)
            return;
        list->setFileName(index, to);
        list->setCaption(index, zk::Caption::Bottom, QFileInfo(to).fileName());
    }

    void ShowDone() override
    {
        if (FGotowe)
            FGotowe->ShowModal();
    }

    QWidget* PictureButton(QWidget* parent, const QString& name, const QString& face, QPoint at,
                           std::function<void()> click) override
    {
        TWCButton* b = pictureButton(parent, name, face, at);
        QObject::connect(b, &TWCButton::OnClick, b, std::move(click));
        return b;
    }

private:
    static zk::ThumbList* orderList() { return FWybrane ? FWybrane->Multi : nullptr; }
};

} // namespace

std::unique_ptr<DiscHost> makeDiscHost()
{
    return std::make_unique<AppDiscHost>();
}
