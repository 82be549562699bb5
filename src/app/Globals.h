#pragma once
// The windows and the data module exist once each, created at start-up in the
// system's order by createGlobals(). The windows of the libraries below the
// main window are declared in their own headers; the main window's own here.

class TA;
class TFOption;
class TFWarn;
class TFAbout;
class TFFormat;
class TFWait;
class TFPodgladFormatu;
class TDruk;
class TForm1;

extern TA* A;
extern TFOption* FWymus;
extern TFOption* FPapier;
extern TFOption* FProfil;
extern TFOption* FWyborGadzetow;
extern TFWarn* FWarn;
extern TFAbout* FAbout;
extern TFFormat* FFormat;
extern TFWait* FWait;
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
