#pragma once
// The edition switches: which lab the client sends to, which price list it
// offers and which windows it shows. Fixed when the program starts (the main
// window sets them once); every window reads them from here.
#include <QString>

struct Edition {
    int ProgramVersion = 367;        // sent to the lab at login
    QString VersionText = " 3.67";   // shown in the main window's caption
    bool LabBrand = true;            // the first lab's servers and pages
    bool MailOnlyEdition = false;    // Next sends the order list at once
    bool MailOnlyNotice = false;     // the start-up notice of that edition
    bool ShowServiceChooser = false; // Next asks for the kind of service
    int PriceVariant = 0;            // 0..2: the price list's letter
    bool BrandedInstall = false;     // a lab's own "logo.jpg" is installed
};

// The edition of this run.
const Edition& CurrentEdition();
// Sets the edition; called once at start-up (and by tests before they act).
void SetEdition(const Edition& edition);
