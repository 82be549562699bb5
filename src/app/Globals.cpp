/*
 * Defines the main window's globals and creates every window once, in a fixed order, wiring each
 * to its hosts, roads and order objects as soon as what it needs exists. Each global made through
 * create() also pushes a destroyer onto a static list. This lets destroyGlobals() free them in the
 * reverse order and reset each pointer to nullptr. A doubles as the marker that creation has
 * already happened, so a repeated createGlobals() call does nothing.
 */
#include "app/Globals.h"
#include "order/rules/Edition.h"

#include "app/DiscRoute.h"
#include "app/GadgetOrder.h"
#include "app/KalendarOrder.h"
#include "app/Main.h"
#include "app/MinorWindows.h"
#include "app/Options.h"
#include "app/OrderRoad.h"
#include "app/Warn.h"
#include "compose/Edycja.h"
#include "compose/Gadzety.h"
#include "compose/Kalendar.h"
#include "disc/Arch.h"
#include "disc/Cdunit.h"
#include "lab/Data.h"
#include "lab/Leci.h"
#include "lab/Logowanie.h"
#include "order/Odbior.h"
#include "order/Wybrane.h"
#include "widgets/Prev.h"
#include "widgets/Questions.h"

#include <functional>
#include <vector>

TA* A = nullptr;
TFOption* FWymus = nullptr;
TFOption* FPapier = nullptr;
TFOption* FProfil = nullptr;
TFOption* FWyborGadzetow = nullptr;
TFWarn* FWarn = nullptr;
TFAbout* FAbout = nullptr;
TFFormat* FFormat = nullptr;
TFWait* FWait = nullptr;
TFPodgladFormatu* FPodgladFormatu = nullptr;
TDruk* Druk = nullptr;
TForm1* Form1 = nullptr;
TFOption* FWersja = nullptr;
TFOption* FSaturacja = nullptr;

namespace {

// How to free each global, in the order of creation.
std::vector<std::function<void()>>& destroyers()
{
    // A function-local static, so the list exists before the first global is created, whatever the
    // order of static initialisation.
    static std::vector<std::function<void()>> d;
    return d;
}

template <typename T, typename... Args> void create(T*& global, Args&&... args)
{
    global = new T(std::forward<Args>(args)...);
    // Captures the global pointer by reference, so the destroyer deletes whatever the pointer
    // holds at destruction time and leaves it nullptr for any later check.
    destroyers().push_back([&global] {
        delete global;
        global = nullptr;
    });
}

} // namespace

void createGlobals()
{
    if (A)
        return;
    // The main window comes first because later windows take its hosts and its settings, for
    // example FOdbior reads *A->Settings.
    create(A);
    create(FLogin);
    FLogin->setHost(A->labWindowHost());
    create(DM);
    create(FWybrane);
    FWybrane->setRoad(formatWindowRoad());
    create(FOdbior);
    FOdbior->setSettings(*A->Settings);
    create(FCD, makeDiscHost());
    create(FEdit, EditorEdition{CurrentEdition().PriceVariant, CurrentEdition().LabBrand});
    create(FLeci);
    FLeci->setHost(A->labWindowHost());
    create(FArchiwum);
    FArchiwum->setHost(A->archiveHost());
    create(FPrev);
    create(FStan);
    create(FAbout);
    create(FFormat);
    create(FWymus, "FWymus", "Format");
    create(FPapier, "FPapier", "Papier");
    create(FPowrot);
    create(FProsze);
    create(FWait);
    create(FPytanie);
    create(FProfil, "FProfil", "Profil");
    create(FDoWyslania);
    create(FZaznacz);
    create(FZachowac);
    create(FZalogowac);
    create(FZamknac);
    create(FGotowe);
    create(FWarn);
    create(FWyborGadzetow, "FWyborGadzetow", "Wybór usługi");
    create(FGadzety);
    // The designer gets its road only after it exists, and after FOdbior and FWybrane, which that
    // road uses.
    FGadzety->setRoad(designerOrderRoad());
    create(FPodgladFormatu);
    create(Druk);
    create(FKal);
    FKal->setOrder(formatWindowOrder());
    create(FWersja, "FWersja", "Wersja programu");
    create(FSaturacja, "FSaturacja", "Nasycenie kolorów");
    create(Form1);
    // The editor's openers and its question.
    FEdit->FormatWindow = FWybrane;
    FGadzety->AttachEditor(FEdit);
    // Without FPytanie the editor's question answers mrCancel.
    FEdit->KeepQuestion = [] { return FPytanie ? FPytanie->ShowModal() : int(zk::mrCancel); };
}

zk::ThumbList* GadgetProducts()
{
    return FGadzety ? FGadzety->Zrobione : nullptr;
}

void destroyGlobals()
{
    // The main window stops its threads before anything is deleted. FormDestroy remembers that it
    // ran, so the later delete of A does not repeat it.
    if (A)
        A->FormDestroy();
    auto& d = destroyers();
    // Each destroyer is moved out and popped before it runs. The list ends empty, so a second call
    // frees nothing, and A is nullptr again, so createGlobals can run anew.
    while (!d.empty()) {
        auto last = std::move(d.back());
        d.pop_back();
        last();
    }
}
