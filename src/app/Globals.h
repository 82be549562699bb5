#pragma once
// The windows and the data module exist once each, created at start-up in the
// system's order by createGlobals() and reachable through this header.

class TA;
class TDM;
class TFLogin;
class TFWybrane;
class TFOdbior;
class TFCD;
class TFEdit;
class TFLeci;
class TFArchiwum;
class TFOption;
class TFGadzety;
class TFKal;
class TFWarn;
class TFPrev;
class TFStan;
class TFAbout;
class TFFormat;
class TFPowrot;
class TFProsze;
class TFWait;
class TFPytanie;
class TFDoWyslania;
class TFZaznacz;
class TFZachowac;
class TFZalogowac;
class TFZamknac;
class TFGotowe;
class TFPodgladFormatu;
class TDruk;
class TForm1;

extern TA* A;
extern TFLogin* FLogin;
extern TDM* DM;
extern TFWybrane* FWybrane;
extern TFOdbior* FOdbior;
extern TFCD* FCD;
extern TFEdit* FEdit;
extern TFLeci* FLeci;
extern TFArchiwum* FArchiwum;
extern TFOption* FWymus;
extern TFOption* FPapier;
extern TFOption* FProfil;
extern TFOption* FWyborGadzetow;
extern TFGadzety* FGadzety;
extern TFKal* FKal;
extern TFWarn* FWarn;
extern TFPrev* FPrev;
extern TFStan* FStan;
extern TFAbout* FAbout;
extern TFFormat* FFormat;
extern TFPowrot* FPowrot;
extern TFProsze* FProsze;
extern TFWait* FWait;
extern TFPytanie* FPytanie;
extern TFDoWyslania* FDoWyslania;
extern TFZaznacz* FZaznacz;
extern TFZachowac* FZachowac;
extern TFZalogowac* FZalogowac;
extern TFZamknac* FZamknac;
extern TFGotowe* FGotowe;
extern TFPodgladFormatu* FPodgladFormatu;
extern TDruk* Druk;
extern TForm1* Form1;
extern TFOption* FWersja;
extern TFOption* FSaturacja;

namespace zk {
class ThumbList;
}
// The gadget designer's products: the items of a product order; nullptr
// before the designer exists.
zk::ThumbList* GadgetProducts();

// Creates every window once, the main window first. Called by main() and by tests.
void createGlobals();
// Stops the threads, then frees the windows in the reverse order.
void destroyGlobals();
