/*
 * Refreshes the catalogue files kept beside the program after a login. RefreshCatalogues first
 * fetches the messages document with no date check, or writes an empty messages file when the
 * edition has none. It then walks DatedCatalogues in order through RefreshIfNewer. RefreshIfNewer
 * sends a HEAD only when a local file exists, and downloads when there is no file or the server
 * copy is strictly newer. It converts the body to its stored form and checks that those exact
 * bytes read back as the expected catalogue before StoreCatalogue touches the disk. Status texts
 * go to an optional callback.
 */
#include "lab/rules/CatalogueRefresh.h"

#include "lab/rules/UploadServers.h"
#include "order/rules/FormatCatalogue.h"
#include "order/rules/PointCatalogue.h"
#include "platform/Files.h"
#include "platform/text/Base64.h"
#include "platform/text/Xml.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// Status lines for the HEAD (searching) and GET (downloading) step of each dated catalogue; the
// points pair serves both the points and the gadget-points documents.
const QString kServersSearching = QStringLiteral("Szukanie nowej listy serwerów...");
const QString kServersDownloading = QStringLiteral("Pobieranie nowej listy serwerów...");
const QString kPointsSearching = QStringLiteral("Szukanie nowej listy punktów...");
const QString kPointsDownloading = QStringLiteral("Pobieranie nowej listy punktów...");
const QString kFormatsSearching = QStringLiteral("Szukanie nowej listy formatów...");
const QString kFormatsDownloading = QStringLiteral("Pobieranie nowej listy formatów...");

// StatusText is a std::function, so an empty one is allowed and simply means no status is shown.
void say(const StatusText& status, const QString& text)
{
    if (status)
        status(text);
}

// A file time never lies ahead of the clock: a server clock far in the future
// would otherwise make every later copy look older than the file.
QDateTime notLaterThanNow(const QDateTime& when)
{
    // QDateTime compares instants across time specs, so a local-time file time is clamped
    // correctly against this UTC now; a server date a year ahead is stored as the current moment
    // instead.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return when > now ? now : when;
}

// The file is opened read-only only to get a handle for setFileTime; false when either step fails,
// which the caller only logs.
bool setModified(const QString& path, const QDateTime& when)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return f.setFileTime(when, QFileDevice::FileModificationTime);
}

// Attribute names match in any case, as the readers match them.
bool carriesAny(const zk::XmlNode& entry, const QStringList& names)
{
    return std::any_of(names.begin(), names.end(), [&](const QString& name) { return entry.hasAttribute(name); });
}

// True when at least one entry carries one of the names; an empty entry list gives false.
bool anyCarries(const std::vector<zk::XmlNode>& entries, const QStringList& names)
{
    return std::any_of(entries.begin(), entries.end(),
                       [&](const zk::XmlNode& entry) { return carriesAny(entry, names); });
}

// The received text in its stored form, when that reads back as the catalogue.
// Judging the stored bytes refuses what the line-end conversion breaks (a
// UTF-16 text) or makes too large for the reader.
std::optional<QByteArray> storableCatalogue(CatalogueKind kind, CatalogueForm form, const QByteArray& received,
                                            const QString& document, const QString& localName)
{
    // The check runs on what would land on disk: the Base64 form is decoded again before reading,
    // and the text form is judged with its CR LF lines, so a conversion that damages the document
    // is caught here.
    QByteArray stored = StoredCatalogue(received, form);
    if (ReadsAsCatalogue(kind, StoredDocument(stored, form)))
        return stored;
    qWarning("catalogue: %s is not a catalogue; %s kept", qPrintable(document), qPrintable(localName));
    return std::nullopt;
}

} // namespace

// Only the lab brand has a messages document; priceVariant 1 selects the "f" file and every other
// value the "p" file.
QString MessagesDocument(bool labBrand, int priceVariant)
{
    if (!labBrand)
        return {};
    return priceVariant == 1 ? QStringLiteral("wiadomoscif.xml") : QStringLiteral("wiadomoscip.xml");
}

std::vector<CatalogueDocument> DatedCatalogues(bool labBrand, int priceVariant)
{
    // RefreshCatalogues follows this order: servers (dated by the Date header), points, gadget
    // points (lab brand only), formats. The two points documents are stored as Base64.
    std::vector<CatalogueDocument> docs;
    docs.push_back({QStringLiteral("serwery.xml"), QStringLiteral("serwery.php"), CatalogueDate::Date,
                    CatalogueForm::Text, kServersSearching, kServersDownloading, CatalogueKind::Servers});
    docs.push_back({QStringLiteral("punkty.xml"), QStringLiteral("punkty.xml"), CatalogueDate::LastModified,
                    CatalogueForm::Base64, kPointsSearching, kPointsDownloading, CatalogueKind::Points});
    if (labBrand)
        docs.push_back({QStringLiteral("punktyGadzety.xml"), QStringLiteral("punktyGadzety.xml"),
                        CatalogueDate::LastModified, CatalogueForm::Base64, kPointsSearching, kPointsDownloading,
                        CatalogueKind::GadgetPoints});
    // Only the lab brand with price variant 1 or 2 gets the "f" formats document; the second lab
    // with variant 1 still gets the "p" one. The local name is always kFormatsFile.
    const bool fullPrice = labBrand && (priceVariant == 1 || priceVariant == 2);
    docs.push_back({kFormatsFile, fullPrice ? QStringLiteral("formaty2f.xml") : QStringLiteral("formaty2p.xml"),
                    CatalogueDate::LastModified, CatalogueForm::Text, kFormatsSearching, kFormatsDownloading,
                    CatalogueKind::Formats});
    return docs;
}

QByteArray CatalogueTextLines(const QByteArray& received)
{
    QByteArray out;
    // Room for roughly one added CR per 32 bytes plus a final CR LF, so typical texts append
    // without reallocating.
    out.reserve(received.size() + received.size() / 32 + 2);
    qsizetype lineStart = 0;
    const qsizetype n = received.size();
    // Each CR or LF ends a line: the bytes since lineStart are copied and CR LF is appended, and a
    // CR directly followed by LF is consumed as one end. Example: "a\rb\nc" becomes
    // "a\r\nb\r\nc\r\n", and "a\r\n\r\n" stays "a\r\n\r\n" with its empty line kept.
    for (qsizetype i = 0; i < n; ++i) {
        const char c = received[i];
        if (c != '\r' && c != '\n')
            continue;
        out.append(received.constData() + lineStart, i - lineStart);
        out.append("\r\n");
        if (c == '\r' && i + 1 < n && received[i + 1] == '\n')
            ++i;
        lineStart = i + 1;
    }
    // After a final line end lineStart equals n and nothing is added, so empty input gives empty
    // output and no extra empty line appears.
    if (lineStart < n) {
        out.append(received.constData() + lineStart, n - lineStart);
        out.append("\r\n");
    }
    return out;
}

QByteArray StoredCatalogue(const QByteArray& received, CatalogueForm form)
{
    return form == CatalogueForm::Base64 ? zk::base64Lines(received) : CatalogueTextLines(received);
}

QByteArray StoredDocument(const QByteArray& stored, CatalogueForm form)
{
    return form == CatalogueForm::Base64 ? zk::base64Decode(stored) : stored;
}

bool ReadsAsCatalogue(CatalogueKind kind, const QByteArray& document)
{
    // Well-formed, and not the page a captive portal or a proxy answers with.
    const std::optional<zk::XmlNode> root = zk::parseXml(document);
    // An unparsable document, or a root named html in any letter case, fails before any
    // kind-specific test.
    if (!root || root->name.compare(QLatin1String("html"), Qt::CaseInsensitive) == 0)
        return false;
    if (!root->trimmedText().isEmpty())
        return false;
    const std::vector<zk::XmlNode>& top = root->children;
    // Only the root's direct children are tested for text; deeper elements may hold text freely.
    for (const zk::XmlNode& child : top)
        if (!child.trimmedText().isEmpty())
            return false;
    switch (kind) {
    case CatalogueKind::Messages:
        // Element names compare exactly, as the messages' reader compares them.
        return top.empty() || std::any_of(top.begin(), top.end(), [](const zk::XmlNode& message) {
                   return message.name == kWarningElement || message.name == kInfoElement;
               });
    // Only the root's first child is taken as the server list, so servers placed under later
    // children are never looked at.
    case CatalogueKind::Servers:
        return top.empty() || top.front().children.empty() || anyCarries(top.front().children, kServerAttributes);
    // any_of over an empty root is false, so an empty points document never replaces the file,
    // unlike gadget points and servers.
    case CatalogueKind::Points:
        return std::any_of(top.begin(), top.end(),
                           [](const zk::XmlNode& city) { return anyCarries(city.children, kPointAttributes); });
    // With an empty root all_of is already true; otherwise one attribute on a city is enough, even
    // when its points carry none.
    case CatalogueKind::GadgetPoints:
        // Cities without points are an empty list, whatever they carry.
        return std::all_of(top.begin(), top.end(), [](const zk::XmlNode& city) { return city.children.empty(); }) ||
               std::any_of(top.begin(), top.end(), [](const zk::XmlNode& city) {
                   return carriesAny(city, kCityAttributes) || anyCarries(city.children, kPointAttributes);
               });
    // The first list must have entries, but the attribute may come from the second list alone:
    // format entries without attributes plus one availability entry with one is accepted.
    case CatalogueKind::Formats:
        return !top.empty() && !top[0].children.empty() &&
               (anyCarries(top[0].children, kFormatAttributes) ||
                (top.size() >= 2 && anyCarries(top[1].children, kAvailabilityAttributes)));
    }
    // Reached only for a value outside the enumeration, which is treated as not a catalogue.
    return false;
}

bool ServerCopyIsNewer(const std::optional<QDateTime>& serverDate, const QDateTime& fileTime)
{
    // A missing or invalid server date never triggers a download; an invalid file time lets any
    // valid server date through.
    if (!serverDate || !serverDate->isValid())
        return false;
    if (!fileTime.isValid())
        return true;
    // Compared in whole seconds: a server time of 12:00:00 against a file time of 12:00:00.900
    // counts as equal, so the file is kept.
    return serverDate->toSecsSinceEpoch() > fileTime.toSecsSinceEpoch();
}

StoreOutcome StoreCatalogue(const QString& path, const QByteArray& bytes, const std::optional<QDateTime>& modified)
{
    // An existing file with the same size and the same bytes is left unwritten as Unchanged. A
    // file that exists but cannot be opened is treated as Written and rewritten.
    StoreOutcome outcome = StoreOutcome::Written;
    QFile old(path);
    if (old.exists() && old.open(QIODevice::ReadOnly)) {
        if (old.size() == bytes.size() && old.readAll() == bytes)
            outcome = StoreOutcome::Unchanged;
        old.close();
    }
    if (outcome == StoreOutcome::Written) {
        const zk::FileWrite written = zk::writeFileChecked(path, bytes);
        // On a failed write the function returns before the time step, so the old file keeps both
        // its content and its time.
        if (!written) {
            qWarning("catalogue: cannot write %s (%s)", qPrintable(path), qPrintable(written.error));
            return StoreOutcome::Failed;
        }
    }
    // The time is applied to Unchanged files as well, so the next HEAD compares against the
    // server's date. A failure here is only logged and does not change the outcome.
    if (modified && modified->isValid() && !setModified(path, notLaterThanNow(*modified)))
        qWarning("catalogue: cannot set the time of %s", qPrintable(path));
    return outcome;
}

RefreshOutcome RefreshIfNewer(const CatalogueDocument& document, const QString& folder, CatalogueSource& source,
                              const StatusText& status)
{
    const QString path = folder + QLatin1Char('/') + document.localName;
    const QFileInfo local(path);
    // Without a local file no HEAD is sent and no searching text is shown; the download starts at
    // once.
    if (local.exists()) {
        // A time ahead of the clock (written by an older version from a server
        // clock in the future) counts as now, so the file can be refreshed again.
        const QDateTime fileTime = notLaterThanNow(local.lastModified());
        say(status, document.searchingText);
        // A HEAD that yields no date (no answer or no header) keeps an existing file, so such a
        // server never refreshes it.
        if (!ServerCopyIsNewer(source.headDate(document.serverDocument, document.date), fileTime))
            return RefreshOutcome::Kept;
    }
    say(status, document.downloadingText);
    // A failed GET returns before anything is converted or written, leaving the old file
    // untouched.
    const std::optional<CatalogueAnswer> answer = source.get(document.serverDocument);
    if (!answer)
        return RefreshOutcome::Failed;
    const std::optional<QByteArray> stored =
        storableCatalogue(document.kind, document.form, answer->body, document.serverDocument, document.localName);
    if (!stored)
        return RefreshOutcome::Failed;
    switch (StoreCatalogue(path, *stored, answer->lastModified)) {
    case StoreOutcome::Failed:
        return RefreshOutcome::Failed;
    case StoreOutcome::Unchanged:
        return RefreshOutcome::Unchanged;
    case StoreOutcome::Written:
        return RefreshOutcome::Written;
    }
    // Reached only if StoreCatalogue returned a value outside its enumeration.
    return RefreshOutcome::Failed;
}

bool RefreshCatalogues(bool labBrand, int priceVariant, const QString& folder, CatalogueSource& source,
                       const StatusText& status)
{
    // Messages are fetched on every call, with no HEAD, and stored without a modification time.
    say(status, kMessagesStatus);
    const QString messagesPath = folder + QLatin1Char('/') + kMessagesFile;
    const QString messages = MessagesDocument(labBrand, priceVariant);
    // For the second lab the messages file is made empty by writing no bytes; an already empty
    // file stays Unchanged.
    if (messages.isEmpty()) {
        StoreCatalogue(messagesPath, {}, std::nullopt);
    } else if (const auto answer = source.get(messages)) {
        if (const auto stored =
                storableCatalogue(CatalogueKind::Messages, CatalogueForm::Text, answer->body, messages, kMessagesFile))
            StoreCatalogue(messagesPath, *stored, std::nullopt);
    }

    bool formatsWritten = false;
    // A failed document does not stop the loop; only the formats file's outcome feeds the result.
    for (const CatalogueDocument& document : DatedCatalogues(labBrand, priceVariant)) {
        const RefreshOutcome outcome = RefreshIfNewer(document, folder, source, status);
        if (document.localName == kFormatsFile && outcome == RefreshOutcome::Written)
            formatsWritten = true;
    }
    // A download that matched the old content (Unchanged) yields false, as does Kept or Failed.
    return formatsWritten;
}
