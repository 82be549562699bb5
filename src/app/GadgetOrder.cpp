/*
 * Supplies the gadget designer with the order steps it cannot take itself. The steps reach the
 * shared windows through the globals: FProsze when there are no products, the format window for
 * the service kind and paper code, the pick-up window, the login, the send and the main window.
 * Each step checks its global first, so a window that does not exist yet makes the step do nothing
 * or return a default.
 */
#include "app/GadgetOrder.h"

#include "app/Globals.h"
#include "app/Main.h"
#include "app/Options.h"
#include "app/OrderRoad.h"
#include "compose/Gadzety.h"
#include "order/Odbior.h"
#include "order/Wybrane.h"
#include "order/rules/Order.h"
#include "platform/ui/Form.h"
#include "widgets/Questions.h"
#include "widgets/Wcbutton.h"

#include <QLabel>
#include <QWidget>

namespace {

class DesignerRoad : public GadgetOrderRoad {
public:
    void noProducts() override
    {
        if (FProsze)
            FProsze->ShowModal();
    }

    // Without the format window the service kind falls back to ServicePrints.
    int serviceKind() const override { return FWybrane ? FWybrane->ServiceKind : ServicePrints; }

    void setPaperCode(int code) override
    {
        if (FWybrane)
            FWybrane->PaperCode = code;
    }

    int pickUp() override
    {
        // Returns 0 when the pick-up window does not exist; otherwise it returns the route chosen
        // in that window.
        TFOdbior* w = FOdbior;
        if (!w)
            return 0;
        // A product order is never burnt and has no borders.
        const QList<QWidget*> hidden{w->Nagraj, w->Label2,     w->Ramka4Box, w->Ramka10Box,
                                     w->Label6, w->RamkaKolor, w->Label9};
        // The controls stay hidden only while the modal pick-up window runs, and are shown again
        // after it, so a later print order finds them visible.
        for (QWidget* c : hidden)
            if (c)
                c->setVisible(false);
        // Without the format window the paper code falls back to PaperAgfa.
        w->setOrderContext(FWybrane ? FWybrane->PaperCode : PaperAgfa, QString(), serviceKind());
        w->ShowModal();
        for (QWidget* c : hidden)
            if (c)
                c->setVisible(true);
        return w->OrderRoute;
    }

    bool logIn() override { return logInToSend(); }

    // Product orders are never copied into the archive.
    bool send() override { return sendFreshOrder(false); }

    void showMainWindow() override
    {
        if (A)
            A->Show();
    }
};

} // namespace

// Each call makes a new, independent road; createGlobals gives one to the gadget designer right
// after creating it.
std::unique_ptr<GadgetOrderRoad> designerOrderRoad()
{
    return std::make_unique<DesignerRoad>();
}
