#pragma once
// The catalogue files that an accepted login refreshes beside the program:
// which server document feeds which file, the date rule that decides a
// download, and the form in which a file is stored. A catalogue is never lost
// to a failed download: the old file is replaced only by a complete answer
// that reads as that catalogue, written completely.
#include "order/rules/CustomerMessages.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

inline const QString kFormatsFile = QStringLiteral("formaty.xml");
inline const QString kMessagesStatus = QStringLiteral("Pobieranie nowych wiadomości...");

// The answer header whose date a HEAD request compares with the local file.
enum class CatalogueDate { Date, LastModified };
// How the received text is written.
enum class CatalogueForm {
    Text,   // lines ended by CR LF, the last one included
    Base64, // the received bytes in Base64, 76 characters and CR LF per line
};

// Which catalogue a document is, for the check of what the server sent.
enum class CatalogueKind { Messages, Servers, Points, GadgetPoints, Formats };

struct CatalogueDocument {
    QString localName;      // beside the program
    QString serverDocument; // in the login server's script folder
    CatalogueDate date;
    CatalogueForm form;
    QString searchingText;   // shown while the HEAD request runs
    QString downloadingText; // shown while the GET request runs
    CatalogueKind kind;
};

// The messages document of the edition; empty for the second lab, whose
// messages file is written empty.
QString MessagesDocument(bool labBrand, int priceVariant);

// The catalogues refreshed by date after the messages, in their order.
std::vector<CatalogueDocument> DatedCatalogues(bool labBrand, int priceVariant);

// The received text as CR LF lines: CR LF, a lone LF and a lone CR each end
// a line; a last line without an end gets one. Empty text stays empty.
QByteArray CatalogueTextLines(const QByteArray& received);
QByteArray StoredCatalogue(const QByteArray& received, CatalogueForm form);
// The document a reader finds in a file stored in that form: the bytes
// themselves, or what the Base64 lines decode to.
QByteArray StoredDocument(const QByteArray& stored, CatalogueForm form);

// Whether a document reads as that catalogue. It is a well-formed XML
// document whose root is not an HTML page, with no text of its own in the
// root or the root's children (where the lab's catalogues hold only
// elements, and a proxy's error page its message), and it holds:
// - formats: a format list (the root's first child) of at least one entry,
//   and an entry of either list that carries an attribute its reader takes;
// - points: a point (a child of a city) that carries an attribute its reader takes;
// - gadget points: no point at all, or a city or point that carries one;
// - servers: no server at all, or a server that carries one;
// - messages: no child of the root at all, or a "warning" or "info" one.
// Entries may lack any attribute: their readers give the defaults. Anything
// else (an empty body, a portal's or a proxy's page, an unrelated document)
// never replaces a catalogue.
bool ReadsAsCatalogue(CatalogueKind kind, const QByteArray& document);

// Only a server date strictly later than the file's time (both taken in
// whole seconds) means a newer copy; no date never does.
bool ServerCopyIsNewer(const std::optional<QDateTime>& serverDate, const QDateTime& fileTime);

enum class StoreOutcome {
    Failed,    // the file could not be written; an old file is untouched
    Unchanged, // the file already held these bytes
    Written,   // the file is new or its content changed
};

// Writes bytes to path through a temporary file that replaces the old one
// only once it is completely on the disk. When given, modified becomes the
// file's modification time (also for an unchanged file), never later than now.
StoreOutcome StoreCatalogue(const QString& path, const QByteArray& bytes, const std::optional<QDateTime>& modified);

// A complete answer of the server.
struct CatalogueAnswer {
    QByteArray body;
    std::optional<QDateTime> lastModified;
};

// The server side of a refresh.
class CatalogueSource {
public:
    virtual ~CatalogueSource() = default;
    // The date header of a HEAD answer; nullopt when absent or when no answer came.
    virtual std::optional<QDateTime> headDate(const QString& document, CatalogueDate header) = 0;
    // A GET answer; nullopt unless it is a 2xx answer whose whole body arrived.
    virtual std::optional<CatalogueAnswer> get(const QString& document) = 0;
};

using StatusText = std::function<void(const QString&)>;

enum class RefreshOutcome {
    Kept,      // the local file exists and the server's copy is not newer
    Failed,    // the download, the check of the answer or the write failed; the old file stays
    Unchanged, // downloaded, same content as before
    Written,   // downloaded and stored: a new file or a changed one
};

// One dated catalogue: with a local file, a HEAD first and a download only
// when the server's copy is newer; without one, a download.
RefreshOutcome RefreshIfNewer(const CatalogueDocument& document, const QString& folder, CatalogueSource& source,
                              const StatusText& status);

// The whole refresh after an accepted login, in order: the messages, then
// every dated catalogue; a failed document never stops the next. Returns
// true when formaty.xml was written (new or changed).
bool RefreshCatalogues(bool labBrand, int priceVariant, const QString& folder, CatalogueSource& source,
                       const StatusText& status);
