// The main window's Next: turns the order list into an order, asks the option
// dialogs and hands the list to the format window (or the gadget designer),
// taking it back when that window closes.
#include "app/Globals.h"
#include "app/Main.h"
#include "app/Options.h"
#include "compose/Gadzety.h"
#include "lab/Data.h"
#include "lab/Leci.h"
#include "lab/Logowanie.h"
#include "order/Wybrane.h"
#include "order/rules/Captions.h"
#include "order/rules/Edition.h"
#include "order/rules/Opis.h"
#include "order/rules/Order.h"
#include "platform/AppDir.h"
#include "platform/Guarded.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ThumbList.h"
#include "widgets/Questions.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>

namespace {

// Runs its action when it goes out of scope, unless dismissed.
class ScopeGuard {
public:
    explicit ScopeGuard(std::function<void()> action) : action_(std::move(action)) {}
    // The action runs through zk::guarded, as the window's handlers do, whenever the guard is
    // destroyed while still holding it.
    ~ScopeGuard()
    {
        if (action_)
            zk::guarded("ScopeGuard", action_);
    }
    // Clearing the action leaves the destructor nothing to do; callers dismiss once they restore
    // the list themselves.
    void dismiss() { action_ = nullptr; }

private:
    std::function<void()> action_;
};

void setAllCaptions(zk::ThumbList* list, zk::Caption which, const QString& text)
{
    for (int i = 0; i < list->count(); ++i)
        list->setCaption(i, which, text);
}

} // namespace

// Undoes either handover: the format window releases the list only if it holds it, the designer's
// pointer is cleared, and the list is reparented only when it sits elsewhere, so a repeat call
// does not add it to the layout twice.
void TA::takeOrderListBack()
{
    if (FWybrane && FWybrane->Multi == Multi)
        FWybrane->releaseOrderList();
    if (FGadzety)
        FGadzety->Multi = nullptr;
    if (Multi->parentWidget() != PanelPrawo) {
        Multi->setParent(PanelPrawo);
        PanelPrawo->layout()->addWidget(Multi);
    }
    Multi->setSingleRow(false);
    Multi->setMouseSelection(true);
    Multi->show();
    BindOrderList();
    // The window it comes back from may have removed photos, or sent them all.
    IleLab->setText(QString::number(Multi->count()));
}

void TA::DalejBtnClick()
{
    // The mail-only edition goes straight to sending, before the adding check; StartSending makes
    // that check itself.
    if (CurrentEdition().MailOnlyEdition) {
        StartSending();
        return;
    }
    if (AddingPhotos)
        return;
    if (Multi->count() == 0) {
        if (FProsze)
            FProsze->ShowModal();
        return;
    }
    // Both files must exist before an order can be set up; without either, Next stops with a
    // message.
    if (!QFileInfo::exists(zk::AppFile("formaty.xml"))) {
        zk::ShowMessage("Brak pliku z dostępnymi formatami. Proszę się zalogować do systemu.");
        return;
    }
    if (!QFileInfo::exists(zk::AppFile("punkty.xml"))) {
        zk::ShowMessage("Brak pliku z punktami odbioru. Proszę się zalogować do systemu.");
        return;
    }

    zk::guarded("TA::DalejBtnClick", [this] {
        int serviceKind = ServicePrints;
        // A repeat from the archive keeps the paper code set through setArchiveSettings; a fresh
        // order starts from PaperKodak.
        if (!RepeatFromArchive)
            FWybrane->PaperCode = PaperKodak;
        if (CurrentEdition().ShowServiceChooser) {
            FWyborGadzetow->ServiceKind = ServicePrints;
            FWyborGadzetow->ShowModal();
            serviceKind = FWyborGadzetow->ServiceKind;
        }
        if (zk::Form::quitRequested())
            return;
        FWybrane->ServiceKind = serviceKind;
        // Prints, photo books and any kind below ServicePrints go to the format window; every
        // other kind goes to the gadget designer.
        if (serviceKind == ServicePrints || serviceKind == ServicePhotoBook || serviceKind < ServicePrints)
            nextForPrints(serviceKind);
        else
            nextForGadgets();
        FormResize();
    });
}

void TA::nextForPrints(int serviceKind)
{
    TFWybrane* w = FWybrane;
    // Photo books, and any kind below prints, skip the print questions: fixed paper, the box
    // unchecked and no default profile.
    if (serviceKind == ServicePhotoBook || serviceKind < ServicePrints) {
        w->PaperCode = PaperPhotoBook;
        w->WymusBox->setChecked(false);
        w->DefaultProfile = false;
    } else {
        w->StartPrintOrder();
        FWersja->ShowModal();
        // The paper question is asked only for a fresh order in an edition with a price variant;
        // otherwise the code set in DalejBtnClick stays.
        if (!RepeatFromArchive && CurrentEdition().PriceVariant != 0) {
            FPapier->ShowModal();
            w->PaperCode = FPapier->Answer;
        }
        // Gadget paper forces the box on without asking; otherwise a fresh order asks FWymus,
        // seeded with the box's state, and a repeat keeps it as restored.
        if (w->PaperCode == PaperGadgets) {
            w->WymusBox->setChecked(true);
        } else if (!RepeatFromArchive) {
            FWymus->Answer = w->WymusBox->isChecked() ? 1 : 0;
            FWymus->ShowModal();
            w->WymusBox->setChecked(FWymus->Answer == 1);
        }
        w->Ostrz->setVisible(w->WymusBox->isChecked());
        // Theta paper never takes the default profile; professional mode asks, seeded with the
        // current value; every other case gets none.
        if (w->PaperCode == PaperTheta) {
            w->DefaultProfile = false;
        } else if (ProfessionalMode) {
            FProfil->Answer = w->DefaultProfile ? 1 : 0;
            FProfil->ShowModal();
            w->DefaultProfile = FProfil->Answer != 0;
        } else {
            w->DefaultProfile = false;
        }
    }
    if (zk::Form::quitRequested())
        return;

    // From here on the list lives in the format window: whatever happens, it
    // comes back and the main window is shown again.
    UnbindOrderList();
    // On any early return or exception the guard puts the list back and shows the main window,
    // unless the program is quitting.
    ScopeGuard restore([this] {
        takeOrderListBack();
        if (!zk::Form::quitRequested())
            show();
    });
    w->adoptOrderList(Multi);

    // Starting format for a fresh order: Theta paper gives 15x21, a checked box 10x15, otherwise
    // the range label, each with the gloss surface word. A repeat keeps the restored captions.
    if (!RepeatFromArchive) {
        const QString start = w->PaperCode == PaperTheta ? "15x21" + SurfaceWord(SurfaceGloss)
                              : w->WymusBox->isChecked() ? "10x15" + SurfaceWord(SurfaceGloss)
                                                         : "10x...30" + SurfaceWord(SurfaceGloss);
        setAllCaptions(Multi, zk::Caption::Info, start);
    }
    // Each photo starts at one copy, photo books get the album caption, and every record takes the
    // chosen default profile.
    for (int i = 0; i < Multi->count(); ++i) {
        if (serviceKind == ServicePhotoBook)
            Multi->setCaption(i, zk::Caption::Info, "Album1");
        Multi->setCaption(i, zk::Caption::Top, kCopiesPrefix + "1");
        if (TOpis* opis = Multi->payload<TOpis>(i))
            opis->WantProfile = w->DefaultProfile;
    }

    hide();
    w->ShowModal();
    // The repeat flag lasts for one pass through the format window.
    RepeatFromArchive = false;
    if (zk::Form::quitRequested())
        return; // the program is ending: the guard puts the list back, nothing is shown
    show();

    // Back in the main window the format and copies captions are cleared; the guard is then
    // dismissed and the list taken back explicitly.
    setAllCaptions(Multi, zk::Caption::Info, QString());
    setAllCaptions(Multi, zk::Caption::Top, QString());
    restore.dismiss();
    takeOrderListBack();
}

void TA::nextForGadgets()
{
    UnbindOrderList();
    ScopeGuard restore([this] {
        takeOrderListBack();
        show();
    });
    // The list moves into the designer's panel as a single row and keeps the main window's
    // handlers except drag-over.
    Multi->setParent(FGadzety->Panel3);
    FGadzety->Multi = Multi;
    Multi->setSingleRow(true);
    Multi->show();
    // The designer keeps the main window's handlers but the drag-over.
    BindOrderList();
    disconnect(Multi, &zk::ThumbList::dragOver, this, nullptr);
    setAllCaptions(Multi, zk::Caption::Info, QString());
    setAllCaptions(Multi, zk::Caption::Top, QString());
    FGadzety->FormResize();
    FGadzety->KategorieClick();
    hide();
    FGadzety->ShowModal();
    // On return every photo gets 10x15 gloss and one copy, unlike the format-window path, which
    // clears both captions.
    setAllCaptions(Multi, zk::Caption::Info, "10x15" + SurfaceWord(SurfaceGloss));
    setAllCaptions(Multi, zk::Caption::Top, kCopiesPrefix + "1");
    show();
    restore.dismiss();
    takeOrderListBack();
}

void TA::StartSending()
{
    if (AddingPhotos)
        return;
    if (Multi->count() == 0) {
        FProsze->ShowModal();
        return;
    }
    // Sending needs a login: if the login dialog does not end logged in, a notice is shown and
    // nothing is sent.
    if (!FLogin->LoggedIn) {
        FLogin->ShowModal();
        if (!FLogin->LoggedIn) {
            FZalogowac->ShowModal();
            return;
        }
    }
    FLeci->PrepareFreshSend(false);
    FLeci->ShowModal();
    // The login flag is reset after each send, so the next send asks again.
    FLogin->LoggedIn = false;
    IleLab->setText(QString::number(Multi->count()));
}
