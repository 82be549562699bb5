#pragma once
#include <QString>

// The lab's built-in server hosts, in one place. The environment variable
// ZENKAVO_LAB_SERVER ("host:port") replaces every one of them, so the client
// can be pointed at a test lab.
enum class LabServer {
    Login,         // login and catalogue downloads
    MainOrder,     // print orders, deletion of interrupted orders
    ThetaPrint,    // Theta paper
    XeroxPrint,    // Xerox paper
    SecondLab,     // the second lab's bare-domain host
    MailOrder,     // the mail-only edition's server
    SecondLabMain, // the second lab's main server (its login and catalogues)
};

QString LabHost(LabServer server);

// A host read from a catalogue, unless ZENKAVO_LAB_SERVER replaces it.
QString LabHostOverride(const QString& host);

// The server and script folder of the login and the catalogue downloads,
// by edition: URLs are "http://" + host + folder + document.
struct LoginServerRow {
    QString host;
    QString folder;
};
LoginServerRow LoginServer(bool mailOnlyEdition, bool labBrand);

// The lab's web pages, opened in the customer's browser. They are not lab
// servers: ZENKAVO_LAB_SERVER does not replace their hosts.
enum class LabPage {
    ChangePassword,
    Registration,
    Gallery,         // the customer's sent photos
    Help,            // the help page of the main window's logo button
    KeyHelp,         // the help page of the F1 key
    Payment,         // the card payment page after a finished send
    ComposerHelp,    // the help page of the calendar and card composer, on the old site
    VersionScript,   // the update check's version script (never requested)
    Installer,       // the installer of a newer version
    EditorHelp,      // the photo editor's help
    EditorAlbumHelp, // the photo editor's help in a photo-book order
    RedEyeHelp,      // the photo editor's help while reducing red eyes
};
QString LabPageUrl(LabPage page, bool labBrand);
