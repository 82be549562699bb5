#pragma once
// The upload servers: `serwery.xml` (written by the login), the built-in
// default rows, the choice of the server an order goes to, and the addresses
// of the scripts on it. Every address is "http://" + host + path + script.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// One server of `ServerList`. Port and priority are kept as read; neither
// takes part in the address or the choice.
struct ServerRow {
    QString address; // host (ZENKAVO_LAB_SERVER replaces it when set)
    QString path;    // script folder with a leading and a trailing "/": "/~proto3/"
    QString port;
    QString name;
    QString priority;

    bool operator==(const ServerRow&) const = default;
};

using ServerList = std::vector<ServerRow>;

// The attributes the reader takes from a server; it ignores any other.
inline const QStringList kServerAttributes{QStringLiteral("Adres"), QStringLiteral("sciezka"), QStringLiteral("port"),
                                           QStringLiteral("Nazwa"), QStringLiteral("prio")};

// The servers of `serwery.xml` in document order: one row per child element of
// the root's first child element (element names are not examined); the
// attributes Adres, sciezka, port, Nazwa and prio, a missing one read as "".
// A leading "http://" of Adres is removed, in any letter case. A root without
// children gives an empty list. nullopt when the document is empty or not
// well-formed.
std::optional<ServerList> ReadServerList(const QByteArray& xml);
// The same from a file; nullopt also when the file is missing or unreadable.
std::optional<ServerList> LoadServerList(const QString& path);

// The built-in row for the edition and paper: Theta (paper code 4) and Xerox
// (5) to their print servers, any other paper to the main order server; the
// second lab's host when `labBrand` is clear. Port "80", priority "0".
ServerRow DefaultServerRow(bool labBrand, int paperCode);

// `ServerList` as the upload uses it: the rows read from the file, dropped for
// Theta and Xerox paper, and the default row appended for prints
// (`serviceKind` 0).
ServerList CompleteServerList(ServerList fromFile, int paperCode, int serviceKind, bool labBrand);

// The server an order goes to: row 0 of the completed list. nullopt when the
// list is empty (a product order with no server in the file): nothing is sent.
std::optional<ServerRow> ChooseUploadServer(const ServerList& fromFile, int paperCode, int serviceKind, bool labBrand);

// The order session: "index.php?sesja=new&ver=" + version when a new order
// session is wanted, else "index.php?ver=" + version.
QString SessionUrl(const ServerRow& server, bool newOrderSession, int programVersion);
// The photo upload: "upload.php".
QString UploadUrl(const ServerRow& server);
// Deletion of an interrupted order on the main order server ("/~proto3/"), or
// on the second lab's host ("/~proto/") when `labBrand` is clear.
QString SessionDeleteUrl(int sessionId, bool labBrand);
