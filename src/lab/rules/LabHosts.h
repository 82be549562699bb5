#pragma once
#include <QString>

// The lab's built-in server hosts, in one place. The environment variable
// ZENKAVO_LAB_SERVER ("host:port") replaces every one of them, so the client
// can be pointed at a test lab.
enum class LabServer {
    Login,        // login and catalogue downloads
    MainOrder,    // print orders, deletion of interrupted orders
    ThetaPrint,   // Theta paper
    XeroxPrint,   // Xerox paper
    SecondLab,    // the second lab's bare-domain host
    MailOrder,    // the mail-only edition's server
};

QString LabHost(LabServer server);

// A host read from a catalogue, unless ZENKAVO_LAB_SERVER replaces it.
QString LabHostOverride(const QString& host);
