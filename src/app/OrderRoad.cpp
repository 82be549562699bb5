/*
 * Carries a finished order from the format window either to a disc or to a send. next() shows the
 * pick-up window with the order's paper code, summary and service kind, then branches on its
 * OrderRoute. Route 1 passes through the disc window. Route 2 passes through the send review,
 * logInToSend, the archive question and sendFreshOrder. Each global window is checked for null
 * first, and a missing one ends the step with a warning. After each modal step, a requested quit
 * stops the road.
 */
#include "app/OrderRoad.h"

#include "app/Globals.h"
#include "app/Main.h"
#include "disc/Cdunit.h"
#include "lab/Data.h"
#include "lab/Leci.h"
#include "lab/Logowanie.h"
#include "order/Odbior.h"
#include "order/Wybrane.h"
#include "platform/AppDir.h"
#include "platform/Files.h"
#include "platform/ui/Messages.h"
#include "widgets/Questions.h"
#include "widgets/Wcbutton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

namespace {

// Deletes the files of the work folder Temp/ that match a pattern, in any letter case.
void removeTempFiles(const QString& pattern)
{
    zk::removeMatching(zk::AppFile(QStringLiteral("Temp")), pattern);
}

// The border line of the send review.
QString frameText(const TFOdbior& pickUp)
{
    // The text is "Brak ramki" with neither box down. Otherwise it is the size prefix followed by
    // the text of the colour item at RamkaKolor's selected index.
    const bool four = pickUp.Ramka4Box->Down();
    const bool ten = pickUp.Ramka10Box->Down();
    if (!four && !ten)
        return QStringLiteral("Brak ramki");
    // With both down, 10 mm wins.
    const QString size = ten ? QStringLiteral("Ramka 10mm - ") : QStringLiteral("Ramka 4mm - ");
    return size + pickUp.RamkaKolor->Items().value(pickUp.RamkaKolor->ItemIndex());
}

class FormatWindowRoad final : public FormatOrderRoad {
public:
    void next(TFWybrane& window) override
    {
        TFOdbior* pickUp = FOdbior;
        if (!pickUp) {
            qWarning("FWybrane: no pick-up window");
            return;
        }
        // The context must be set before ShowModal, because the pick-up window shows this order.
        pickUp->setOrderContext(window.PaperCode, window.orderSummary().text, window.ServiceKind);
        pickUp->ShowModal();
        if (zk::Form::quitRequested())
            return;
        switch (pickUp->OrderRoute) {
        case 1:
            burnToDisc();
            break;
        case 2:
            send(window, *pickUp);
            break;
        default:
            // Back: the format window stays.
            break;
        }
    }

    void showMainWindow() override
    {
        if (A)
            A->Show();
    }

    // Closing the main window ends the program.
    void endProgram() override
    {
        if (A)
            A->close();
    }

private:
    // The disc window writes the order; the format window stays in every case.
    static void burnToDisc()
    {
        TFCD* disc = FCD;
        if (!disc || !disc->Burn) {
            qWarning("FWybrane: no disc window");
            return;
        }
        // When InitializeASPI fails, Devices() is not asked and the case is treated as having no
        // recorders.
        const QStringList recorders = disc->Burn->InitializeASPI() ? disc->Burn->Devices() : QStringList();
        if (recorders.isEmpty()) {
            zk::ShowMessage(QStringLiteral("Brak dostępnych nagrywarek !!!"));
            return;
        }
        // The list is refilled and the first recorder selected. DrivesChange is then called
        // directly, so the disc window updates for it before showing.
        disc->Drives->clear();
        disc->Drives->addItems(recorders);
        disc->Drives->setCurrentIndex(0);
        disc->DrivesChange();
        disc->ShowModal();
    }

    static void send(TFWybrane& window, const TFOdbior& pickUp)
    {
        TFDoWyslania* review = FDoWyslania;
        // Every window the send needs is checked up front, so a missing one cannot stop the send
        // halfway through.
        if (!review || !FLogin || !FZalogowac || !FZachowac || !FLeci || !DM) {
            qWarning("FWybrane: the send's windows are missing");
            return;
        }
        review->Dynamik->setText(window.WymusBox->isChecked() ? QStringLiteral("Format wymuszony")
                                                              : QStringLiteral("Format dynamiczny"));
        review->Ramka->setText(frameText(pickUp));
        review->setRows(window.SummaryRows());
        // Any result other than OK leaves the format window with the order unchanged.
        if (review->ShowModal() != zk::mrOk)
            return;
        if (!logInToSend())
            return;

        FZachowac->ShowModal();
        if (zk::Form::quitRequested())
            return;
        // A nonzero KeepInArchive from the archive question asks for the order to be kept.
        const bool finished = sendFreshOrder(FZachowac->KeepInArchive != 0);
        if (zk::Form::quitRequested())
            return;
        if (finished) {
            finishSentOrder(window);
        } else {
            // The order stays, so that the customer can send it again; its
            // description files go.
            removeTempFiles(QStringLiteral("*.ftn"));
        }
    }

    static void finishSentOrder(TFWybrane& window)
    {
        // On success, the photos in Temp/ are deleted, the sent order is cleared from the window,
        // and the main window is shown with its FileLab cleared.
        removeTempFiles(QStringLiteral("*.jpg"));
        window.ClearSentOrder();
        if (A) {
            A->Show();
            A->FileLab->clear();
        }
        // No question: the order was sent.
        window.close();
    }
};

} // namespace

std::unique_ptr<FormatOrderRoad> formatWindowRoad()
{
    return std::make_unique<FormatWindowRoad>();
}

bool logInToSend()
{
    // Without the login windows no send can start.
    if (!FLogin || !FZalogowac)
        return false;
    // An existing login is reused and no window is shown.
    if (FLogin->LoggedIn)
        return true;
    FLogin->ShowModal();
    if (zk::Form::quitRequested())
        return false;
    // After a failed login, FZalogowac is shown and the send stops.
    if (!FLogin->LoggedIn) {
        FZalogowac->ShowModal();
        return false;
    }
    return true;
}

bool sendFreshOrder(bool keepInArchive)
{
    // The result is DM->SendFinished, read after the send window closes. The login is cleared
    // whatever the outcome.
    if (!FLeci || !DM)
        return false;
    FLeci->PrepareFreshSend(keepInArchive);
    FLeci->ShowModal();
    // Every order needs a new login.
    if (FLogin)
        FLogin->LoggedIn = false;
    return DM->SendFinished;
}
