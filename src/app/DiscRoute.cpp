/*
 * Adapts the program's global windows to the DiscHost interface of the disc window. TakeOrder
 * copies the main window's title and options and each item of the order list into a DiscOrder;
 * RepointPhoto points one listed item at another file; ShowDone opens the done dialog;
 * PictureButton makes a picture button whose click runs the given callback. The globals are read
 * at each call, and the order methods do nothing with them when they are null.
 */
#include "app/DiscRoute.h"

#include "app/Globals.h"
#include "app/Main.h"
#include "disc/Cdunit.h"
#include "order/HandOff.h"
#include "order/Wybrane.h"
#include "order/rules/Opis.h"
#include "platform/ui/ThumbList.h"
#include "widgets/ButtonFaces.h"
#include "widgets/Questions.h"
#include "widgets/Wcbutton.h"

namespace {

class AppDiscHost final : public DiscHost {
public:
    DiscOrder TakeOrder() override
    {
        DiscOrder order;
        if (A)
            order.Caption = A->windowTitle();
        order.options = TakeOrderOptions(A && A->ProfessionalMode, A && A->MoreSaturation);
        if (zk::ThumbList* list = orderList()) {
            for (int i = 0; i < list->count(); ++i) {
                DiscPhoto p;
                p.path = list->fileName(i);
                p.FormatCaption = list->caption(i, zk::Caption::Info);
                p.CopiesCaption = list->caption(i, zk::Caption::Top);
                // An item without a TOpis payload keeps DiscPhoto's default WantProfile.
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
        // The button is the connection's context, so the callback is dropped with the button.
        QObject::connect(b, &TWCButton::OnClick, b, std::move(click));
        return b;
    }

private:
    // A null list makes TakeOrder return no photos and RepointPhoto do nothing.
    static zk::ThumbList* orderList() { return FWybrane ? FWybrane->Multi : nullptr; }
};

} // namespace

std::unique_ptr<DiscHost> makeDiscHost()
{
    return std::make_unique<AppDiscHost>();
}
