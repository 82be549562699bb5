// The catalogue refresh without a network: documents per edition, the date
// rule, the stored forms, and a refresh that never loses a catalogue.
#include "lab/rules/CatalogueRefresh.h"
#include "order/rules/PointCatalogue.h"
#include "platform/text/Base64.h"
#include "platform/text/Xml.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <map>

namespace {

// A fixed UTC modification time for the files the tests write; the server dates in the cases are
// set relative to it.
const QDateTime kFileTime(QDate(2024, 5, 1), QTime(12, 0, 0), Qt::UTC);

// The smallest catalogues their readers accept.
const QByteArray kPoints =
    "<punkty><miasto Nazwa=\"Opole\"><punkt Adr=\"Rynek 1\" Abr=\"OP1\" Partner=\"1\"/></miasto></punkty>\n";
// One lista entry and one dostepne entry. Several rows below derive variants from it by replacing
// an attribute or a name. It has no final line end, so its stored text form is kFormats + "\r\n".
const QByteArray kFormats = "<formaty><lista><f Papier=\"1\" Dynamik=\"0\" Mini=\"\" Nazwa=\"10x15\" MinIlosc=\"-1\" "
                            "MaxIlosc=\"-1\"/></lista><dostepne><p Nazwa=\"10x15\" grad=\"0\" Papier=\"1\"/></dostepne>"
                            "</formaty>";

// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one; the tests that care check existence separately.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The modification time is set after the bytes are written and flushed, so each test controls the
// local date the refresh compares server dates against.
void writeFile(const QString& path, const QByteArray& bytes, const QDateTime& modified = kFileTime)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.flush();
    ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
}

// Answers as a test sets them; records every request.
class FakeSource : public CatalogueSource {
public:
    std::map<QString, QDateTime> heads;      // absent: no date
    std::map<QString, CatalogueAnswer> gets; // absent: the download fails
    QStringList calls;

    // The call is recorded before the lookup, so requests that find no answer still show up in
    // calls.
    std::optional<QDateTime> headDate(const QString& document, CatalogueDate header) override
    {
        calls << QStringLiteral("HEAD %1 %2").arg(document, header == CatalogueDate::Date ? "Date" : "Last-Modified");
        const auto it = heads.find(document);
        return it == heads.end() ? std::nullopt : std::optional<QDateTime>(it->second);
    }
    std::optional<CatalogueAnswer> get(const QString& document) override
    {
        calls << "GET " + document;
        const auto it = gets.find(document);
        return it == gets.end() ? std::nullopt : std::optional<CatalogueAnswer>(it->second);
    }
};

TEST(CatalogueRefresh, DocumentsFollowTheEdition)
{
    struct Row {
        bool labBrand;
        int priceVariant;
        QString messages;
        QStringList documents; // local <- server, in order
    };
    // The messages document follows the price variant: p for 0 and 2, f for 1. The formats
    // document is formaty2p only for variant 0. Without the lab brand there is neither a messages
    // document nor a gadget points list, and variant 1 then gets formaty2p.
    const Row rows[] = {
        {true,
         0,
         "wiadomoscip.xml",
         {"serwery.xml<-serwery.php", "punkty.xml<-punkty.xml", "punktyGadzety.xml<-punktyGadzety.xml",
          "formaty.xml<-formaty2p.xml"}},
        {true,
         1,
         "wiadomoscif.xml",
         {"serwery.xml<-serwery.php", "punkty.xml<-punkty.xml", "punktyGadzety.xml<-punktyGadzety.xml",
          "formaty.xml<-formaty2f.xml"}},
        {true,
         2,
         "wiadomoscip.xml",
         {"serwery.xml<-serwery.php", "punkty.xml<-punkty.xml", "punktyGadzety.xml<-punktyGadzety.xml",
          "formaty.xml<-formaty2f.xml"}},
        {false, 1, "", {"serwery.xml<-serwery.php", "punkty.xml<-punkty.xml", "formaty.xml<-formaty2p.xml"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(QStringLiteral("labBrand %1, variant %2").arg(r.labBrand).arg(r.priceVariant).toStdString());
        EXPECT_EQ(MessagesDocument(r.labBrand, r.priceVariant), r.messages);
        QStringList got;
        for (const CatalogueDocument& d : DatedCatalogues(r.labBrand, r.priceVariant)) {
            // Joining "local<-server" lets one comparison check both names and the order of the
            // documents.
            got << d.localName + "<-" + d.serverDocument;
            // serwery.xml goes by the Date header, the others by Last-Modified;
            // the point lists are stored as Base64.
            EXPECT_EQ(d.date == CatalogueDate::Date, d.localName == "serwery.xml");
            EXPECT_EQ(d.form == CatalogueForm::Base64, d.localName.startsWith("punkty"));
        }
        EXPECT_EQ(got, r.documents);
    }
}

TEST(CatalogueRefresh, TextIsStoredAsCrLfLines)
{
    // Each of a lone LF, a lone CR and an existing CR LF counts as one line end and becomes CR LF,
    // so "a\r\r\nb" has two ends and gains an empty line. A last line without an end gets one, and
    // empty input stays empty.
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"", ""},
        {"a", "a\r\n"},
        {"a\nb", "a\r\nb\r\n"},
        {"a\r\nb\r\n", "a\r\nb\r\n"},
        {"a\rb", "a\r\nb\r\n"},
        {"a\n\nb\n", "a\r\n\r\nb\r\n"},
        {"a\r\r\nb", "a\r\n\r\nb\r\n"},
        {"\xb3\xb9\xea\n", "\xb3\xb9\xea\r\n"}, // bytes pass untouched
    };
    for (const auto& [received, stored] : cases) {
        SCOPED_TRACE(received.toStdString());
        EXPECT_EQ(StoredCatalogue(received, CatalogueForm::Text), stored);
    }
}

TEST(CatalogueRefresh, Base64IsStoredInLinesOf76)
{
    // Every byte value 0..255 plus mixed line ends, so the stored form must carry bytes that the
    // text form would rewrite, such as the lone LF.
    QByteArray received;
    for (int i = 0; i < 300; ++i)
        received.append(static_cast<char>(i & 0xFF));
    received.append("\r\nlast line\n");
    const QByteArray stored = StoredCatalogue(received, CatalogueForm::Base64);
    EXPECT_EQ(stored, zk::base64Lines(received));
    // The 312 received bytes encode to 416 Base64 characters: five lines of 76 and one of 36.
    // Splitting on LF gives six lines ending in CR and an empty seventh element, and every line
    // but the last text line is 77 bytes with its CR.
    const QList<QByteArray> lines = stored.split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines.last().isEmpty()); // the last line has its CR LF too
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        EXPECT_TRUE(lines[i].endsWith('\r'));
        EXPECT_EQ(lines[i].size(), i + 2 < lines.size() ? 77 : lines[i].size());
    }
    EXPECT_EQ(zk::base64Decode(stored), received); // byte for byte
}

TEST(CatalogueRefresh, OnlyAStrictlyLaterServerDateIsNewer)
{
    // A server date must be strictly after the file time: no date, an earlier date and an equal
    // one keep the file, while a single second later is enough. QDateTime compares instants, so
    // kFileTime shown at a 7200-second offset is equal, not later.
    const std::pair<std::optional<QDateTime>, bool> cases[] = {
        {std::nullopt, false},
        {kFileTime.addSecs(3600), true},
        {kFileTime.addDays(-1), false},
        {kFileTime, false},
        {kFileTime.addSecs(1), true},
        {kFileTime.toTimeZone(QTimeZone(7200)), false}, // the same instant in another zone
    };
    for (const auto& [server, newer] : cases) {
        SCOPED_TRACE(server ? server->toString(Qt::ISODate).toStdString() : "none");
        EXPECT_EQ(ServerCopyIsNewer(server, kFileTime), newer);
    }
    // A file written half a second after the server's time is not older.
    EXPECT_FALSE(ServerCopyIsNewer(kFileTime, kFileTime.addMSecs(500)));
}

TEST(CatalogueRefresh, RefreshIfNewerKeepsOrReplacesTheFile)
{
    // DatedCatalogues(true, 0) lists serwery.xml first, so index 1 is the points list, which is
    // stored as Base64; the ASSERT guards that index.
    const CatalogueDocument punkty = DatedCatalogues(true, 0)[1];
    ASSERT_EQ(punkty.localName, "punkty.xml");
    const QByteArray oldStored = "old catalogue\r\n";
    // The Last-Modified time every successful download in this test reports, an hour after the
    // local file time.
    const QDateTime serverTime = kFileTime.addSecs(3600);

    struct Row {
        const char* name;
        bool localFile;
        std::optional<QDateTime> head;
        std::optional<QByteArray> download; // nullopt: the GET fails
        RefreshOutcome outcome;
        QStringList calls;
        std::optional<QByteArray> fileAfter; // nullopt: no file
    };
    // The exact strings FakeSource records for this document, which is dated by Last-Modified.
    const QString head = "HEAD punkty.xml Last-Modified";
    const QString get = "GET punkty.xml";
    const QByteArray fresh = kPoints;
    // Without a local file there is nothing to compare, so the refresh downloads at once with no
    // HEAD. With a file, only a strictly later date leads to a GET, and a failed GET leaves the
    // old file in place.
    const Row rows[] = {
        {"no file: downloaded", false, std::nullopt, fresh, RefreshOutcome::Written, {get}, zk::base64Lines(fresh)},
        {"no file, failed download: none",
         false,
         std::nullopt,
         std::nullopt,
         RefreshOutcome::Failed,
         {get},
         std::nullopt},
        {"no date: kept", true, std::nullopt, fresh, RefreshOutcome::Kept, {head}, oldStored},
        {"a day earlier: kept", true, kFileTime.addDays(-1), fresh, RefreshOutcome::Kept, {head}, oldStored},
        {"an hour later: replaced",
         true,
         serverTime,
         fresh,
         RefreshOutcome::Written,
         {head, get},
         zk::base64Lines(fresh)},
        {"an hour later, failed download: old file stays",
         true,
         serverTime,
         std::nullopt,
         RefreshOutcome::Failed,
         {head, get},
         oldStored},
        {"an hour later, same content", true, serverTime, fresh, RefreshOutcome::Unchanged, {head, get}, std::nullopt},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("punkty.xml");
        QByteArray before = oldStored;
        // For the unchanged row the local file already holds the Base64 form of the download, so
        // the refresh finds identical bytes.
        if (r.outcome == RefreshOutcome::Unchanged)
            before = zk::base64Lines(*r.download);
        if (r.localFile)
            writeFile(path, before);
        FakeSource source;
        if (r.head)
            source.heads["punkty.xml"] = *r.head;
        if (r.download)
            source.gets["punkty.xml"] = {*r.download, serverTime};
        QStringList status;
        // The status callback collects each announced text, so the test can check what the user
        // would be told.
        const RefreshOutcome outcome =
            RefreshIfNewer(punkty, dir.path(), source, [&](const QString& t) { status << t; });
        EXPECT_EQ(outcome, r.outcome);
        EXPECT_EQ(source.calls, r.calls);
        // A date check is made and announced only when a local file exists; a download is
        // announced whenever a GET is made, even one that fails.
        QStringList expectedStatus;
        if (r.localFile)
            expectedStatus << "Szukanie nowej listy punktów...";
        if (r.calls.contains(get))
            expectedStatus << "Pobieranie nowej listy punktów...";
        EXPECT_EQ(status, expectedStatus);
        // Unchanged is the only outcome with no listed file content, and the file must keep what
        // was written before. The failed row without a file must leave no file at all.
        const QByteArray after = r.fileAfter ? *r.fileAfter : before;
        if (r.fileAfter || r.outcome == RefreshOutcome::Unchanged)
            EXPECT_EQ(readFile(path), after);
        else
            EXPECT_FALSE(QFileInfo::exists(path));
        // A download takes the server's Last-Modified as the file's time.
        if (r.outcome == RefreshOutcome::Written || r.outcome == RefreshOutcome::Unchanged) {
            EXPECT_EQ(QFileInfo(path).lastModified().toSecsSinceEpoch(), serverTime.toSecsSinceEpoch());
        }
        // One file remains when the catalogue exists and none otherwise, hidden files included, so
        // a refresh leaves nothing else beside the catalogue.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), QFileInfo::exists(path) ? 1 : 0);
    }
}

TEST(CatalogueRefresh, WholeRefreshInOrderAndFormatsOnlyWhenChanged)
{
    QTemporaryDir dir;
    FakeSource source;
    const QDateTime modified = kFileTime;
    // The messages answer has no Last-Modified. It is stored under the local name wiadomosci.xml
    // in text form.
    source.gets["wiadomoscip.xml"] = {"<wiadomosci>\n</wiadomosci>", std::nullopt};
    source.gets["serwery.php"] = {"<serwery/>", modified};
    source.gets["punkty.xml"] = {kPoints, modified};
    // punktyGadzety.xml fails: the refresh goes on with the formats.
    source.gets["formaty2p.xml"] = {kFormats, modified};
    QStringList status;
    const auto say = [&](const QString& t) { status << t; };

    // With no local files every document is fetched with GET in the order messages, servers,
    // points, gadget points, formats. The result is true here, where the formats file is new, and
    // false below, where the formats stay the same.
    EXPECT_TRUE(RefreshCatalogues(true, 0, dir.path(), source, say));
    EXPECT_EQ(source.calls, QStringList({"GET wiadomoscip.xml", "GET serwery.php", "GET punkty.xml",
                                         "GET punktyGadzety.xml", "GET formaty2p.xml"}));
    // The gadget points list announces itself with the same points text as punkty.xml, hence the
    // repeated line.
    EXPECT_EQ(status, QStringList({"Pobieranie nowych wiadomości...", "Pobieranie nowej listy serwerów...",
                                   "Pobieranie nowej listy punktów...", "Pobieranie nowej listy punktów...",
                                   "Pobieranie nowej listy formatów..."}));
    // Text documents gain CR LF line ends, including a final one, while the points list is kept as
    // Base64 lines.
    EXPECT_EQ(readFile(dir.filePath("wiadomosci.xml")), "<wiadomosci>\r\n</wiadomosci>\r\n");
    EXPECT_EQ(readFile(dir.filePath("serwery.xml")), "<serwery/>\r\n");
    EXPECT_EQ(readFile(dir.filePath("punkty.xml")), zk::base64Lines(kPoints));
    // A failed download of a document with no local copy leaves no file, and the formats after it
    // are still fetched.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("punktyGadzety.xml")));
    EXPECT_EQ(readFile(dir.filePath("formaty.xml")), kFormats + "\r\n");

    // Next login: the server's formats are newer by date but hold the same
    // text, so nothing restarts; a failed messages download keeps the old file.
    source.calls.clear();
    source.gets.erase("wiadomoscip.xml");
    source.heads["formaty2p.xml"] = modified.addSecs(3600);
    // Messages are fetched with GET and no date check, and this time the GET fails. Servers and
    // points have no server date, so a HEAD alone keeps them. The gadget points still have no
    // file, so they are fetched again. The formats are dated an hour later, downloaded and found
    // identical, so the run returns false.
    EXPECT_FALSE(RefreshCatalogues(true, 0, dir.path(), source, say));
    EXPECT_EQ(source.calls,
              QStringList({"GET wiadomoscip.xml", "HEAD serwery.php Date", "HEAD punkty.xml Last-Modified",
                           "GET punktyGadzety.xml", "HEAD formaty2p.xml Last-Modified", "GET formaty2p.xml"}));
    EXPECT_EQ(readFile(dir.filePath("wiadomosci.xml")), "<wiadomosci>\r\n</wiadomosci>\r\n");

    // Changed formats restart.
    QByteArray changed = kFormats;
    changed.replace("10x15", "13x18");
    // The head date is now later than the file time and the body differs, so the formats file is
    // rewritten and the run returns true.
    source.gets["formaty2p.xml"] = {changed, modified.addSecs(3600)};
    source.heads["formaty2p.xml"] = modified.addSecs(7200);
    EXPECT_TRUE(RefreshCatalogues(true, 0, dir.path(), source, say));
    EXPECT_EQ(readFile(dir.filePath("formaty.xml")), changed + "\r\n");
}

TEST(CatalogueRefresh, OnlyAnAnswerThatReadsAsTheCatalogueIsStored)
{
    using K = CatalogueKind;
    // Answers that could arrive in place of a catalogue; every kind must refuse each of them, and
    // the empty body as well.
    const QByteArray portal = "<html><head><title>Hotspot</title></head><body><p>Zaloguj</p></body></html>";
    const QByteArray proxyError = "<!DOCTYPE html>\n<html><body><h1>502 Bad Gateway</h1><hr>nginx</body></html>\n";
    // Well-formed, but no catalogue: each reader would fill it in with defaults.
    const QByteArray unrelated = "<a><b><c/></b></a>";
    const QByteArray proxyXml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<error>\n <details>\n"
                                "  <message code=\"403\">Access denied by policy</message>\n </details>\n</error>\n";
    // Read for their elements alone, these would pass as empty servers, messages or gadget points.
    const QByteArray proxyFlat = "<error><code>502</code><message>Bad Gateway</message></error>";
    const QByteArray proxyText = "<?xml version=\"1.0\"?><error>Access denied</error>";
    struct Row {
        CatalogueKind kind;
        QByteArray body;
        bool stored;
    };
    // Formats need a list holding an f element with an attribute the reader knows, with names
    // matched in any case. Points need a punkt with such an attribute. Gadget points accept an
    // empty list but not a bare punkt. Servers accept an empty list but not an s with only unknown
    // attributes. Messages refuse a document whose only child is an unknown element.
    std::vector<Row> rows = {
        {K::Formats, kFormats, true},
        // Every attribute may be absent and take its default; names match in any case.
        {K::Formats,
         "<formaty><lista><f Nazwa=\"10x15\" Papier=\"1\"/></lista><dostepne><p Nazwa=\"10x15\" Papier=\"1\"/>"
         "</dostepne></formaty>",
         true},
        {K::Formats, "<formaty><lista><f NAZWA=\"10x15\" papier=\"1\"/></lista></formaty>", true},
        {K::Formats, "<formaty><lista><f mini=\"10x15.jpg\"/></lista></formaty>", true},
        {K::Formats, "<formaty><lista><f/><f Dynamik=\"1\"/></lista></formaty>", true},
        {K::Formats, "<formaty><lista><f/></lista><dostepne><p GRAD=\"1\"/></dostepne></formaty>", true},
        {K::Formats, QByteArray(kFormats).replace(" grad=\"0\"", ""), true},
        {K::Formats,
         "<formaty><lista><f Papier=\"1\" Dynamik=\"0\" Mini=\"\" MinIlosc=\"-1\" MaxIlosc=\"-1\"/></lista></formaty>",
         true}, // a format without its name
        {K::Formats, QByteArray(kFormats).replace("</lista>", "<f Papier=\"1\" Nazwa=\"13x18\"/></lista>"), true},
        {K::Formats, "<formaty/>", false},
        {K::Formats, "<formaty><lista/><dostepne/></formaty>", false}, // an empty format list
        {K::Formats, "<formaty><lista/><dostepne><p Nazwa=\"10x15\"/></dostepne></formaty>", false}, // no format
        {K::Formats, "<formaty><lista><f/></lista></formaty>", false}, // nothing the reader takes
        {K::Formats, "<formaty><lista><f nazwa2=\"10x15\" x:Papier=\"1\"/></lista></formaty>", false},
        {K::Formats, "<formaty><lista><f Nazwa=\"10x15\"/></lista>", false}, // cut short
        {K::Points, kPoints, true},
        {K::Points, QByteArray(kPoints).replace(" Partner=\"1\"", ""), true},
        {K::Points, QByteArray(kPoints).replace(" Nazwa=\"Opole\"", ""), true},
        {K::Points, "<punkty><miasto Nazwa=\"Opole\"/><miasto><punkt ABR=\"OP1\"/><punkt/></miasto></punkty>", true},
        {K::Points, "<punkty/>", false},
        {K::Points, "<punkty><miasto Nazwa=\"Opole\"/></punkty>", false}, // no point
        {K::Points, "<punkty><miasto Nazwa=\"Opole\"><punkt/></miasto></punkty>", false},
        {K::GadgetPoints, kPoints, true},
        {K::GadgetPoints, "<punkty/>", true},
        {K::GadgetPoints, "<punkty>\r\n</punkty>\r\n", true},
        {K::GadgetPoints, "<punkty><miasto Nazwa=\"Opole\"/></punkty>", true},
        {K::GadgetPoints, "<punkty><miasto/><miasto/></punkty>", true},
        {K::GadgetPoints, "<punkty><miasto><punkt adr=\"Rynek 1\"/></miasto></punkty>", true},
        {K::GadgetPoints, QByteArray(kPoints).replace(" Abr=\"OP1\"", ""), true},
        {K::GadgetPoints, "<punkty><miasto><punkt/></miasto></punkty>", false},
        {K::Servers, "<serwery><lista><s Adres=\"lab\" sciezka=\"/~p/\"/></lista></serwery>", true},
        {K::Servers,
         "<serwery><lista><s Adres=\"lab\" sciezka=\"/~p/\" port=\"80\" Nazwa=\"lab\" prio=\"0\"/></lista></serwery>",
         true},
        {K::Servers, "<serwery><lista><s Adres=\"lab\"/></lista></serwery>", true},
        {K::Servers, "<serwery><lista><s Adres=\"lab\" sciezka=\"/~p/\" port=\"80\" prio=\"0\"/></lista></serwery>",
         true}, // a server without its name
        {K::Servers, "<serwery><lista><s/><s ADRES=\"lab\"/></lista></serwery>", true},
        {K::Servers, "<serwery/>", true},
        {K::Servers, "<serwery><lista/></serwery>", true},
        {K::Servers, "<serwery><lista><s host=\"lab\"/></lista></serwery>", false},
        {K::Messages, "<wiadomosci/>", true},
        {K::Messages,
         "<wiadomosci><info validfrom=\"2009-08-01 00:00\" validto=\"2009-09-01 00:00\"/>"
         "<warning validfrom=\"2009-08-01 00:00\" validto=\"2009-09-01 00:00\"><topic>T</topic><body>B</body>"
         "</warning></wiadomosci>",
         true},
        {K::Messages, "<wiadomosci><warning validfrom=\"2009-08-01 00:00\"><topic>T</topic></warning></wiadomosci>",
         true},
        {K::Messages, "<wiadomosci><info/></wiadomosci>", true},
        {K::Messages, "<wiadomosci><info><topic>T</topic></info><inne/></wiadomosci>", true},
        {K::Messages, "<wiadomosci><wiadomosc/></wiadomosci>", false},
        {K::Messages, "Service Unavailable", false},
    };
    // Each bad body is added once per kind, so every reader is checked against every one of them.
    const K kinds[] = {K::Messages, K::Servers, K::Points, K::GadgetPoints, K::Formats};
    for (const QByteArray& body : {QByteArray(), portal, proxyError, unrelated, proxyXml, proxyFlat, proxyText})
        for (const K kind : kinds)
            rows.push_back({kind, body, false});
    // The lab's own documents, as the test lab serves them.
    const std::pair<const char*, K> labFiles[] = {
        {"wiadomoscip.xml", K::Messages}, {"wiadomoscif.xml", K::Messages}, {"serwery.php", K::Servers},
        {"punkty.xml", K::Points},        {"punkty.xml", K::GadgetPoints},  {"punktyGadzety.xml", K::GadgetPoints},
        {"punktyGadzety.xml", K::Points}, {"formaty2p.xml", K::Formats},    {"formaty2f.xml", K::Formats},
    };
    // The demo documents of the lab simulator must all be accepted, and each points file under
    // both points kinds; an empty read means the file could not be opened.
    for (const auto& [name, kind] : labFiles) {
        const QByteArray body = readFile(QStringLiteral(ZK_SOURCE_DIR "/tools/labsim/demo/") + name);
        ASSERT_FALSE(body.isEmpty()) << name;
        rows.push_back({kind, body, true});
    }
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << int(r.kind) << " " << r.body.toStdString());
        EXPECT_EQ(ReadsAsCatalogue(r.kind, r.body), r.stored);
    }

    // A refused answer is a failed refresh: the old file stays byte for byte,
    // with its time, and the program does not restart.
    for (const CatalogueDocument& document : DatedCatalogues(true, 0)) {
        for (const Row& r : rows) {
            // Only refused rows of the document's own kind are replayed, each against a fresh
            // directory holding an old file.
            if (r.kind != document.kind || r.stored)
                continue;
            SCOPED_TRACE(testing::Message() << document.localName.toStdString() << " " << r.body.toStdString());
            QTemporaryDir dir;
            const QString path = dir.filePath(document.localName);
            writeFile(path, "old catalogue\r\n");
            FakeSource source;
            // Both the date and the download are an hour newer, so the refresh downloads, and the
            // refusal must come after the download but before anything is written.
            source.heads[document.serverDocument] = kFileTime.addSecs(3600);
            source.gets[document.serverDocument] = {r.body, kFileTime.addSecs(3600)};
            // An empty callback is passed, so the refresh must work without a status receiver.
            EXPECT_EQ(RefreshIfNewer(document, dir.path(), source, {}), RefreshOutcome::Failed);
            EXPECT_EQ(readFile(path), "old catalogue\r\n");
            EXPECT_EQ(QFileInfo(path).lastModified(), kFileTime);
        }
    }
    QTemporaryDir dir;
    writeFile(dir.filePath("wiadomosci.xml"), "<wiadomosci>stare</wiadomosci>\r\n");
    FakeSource source;
    // Messages and formats answer with the portal page and the other GETs fail. The old messages
    // file stays, no formats file appears and the run reports no change.
    source.gets["wiadomoscip.xml"] = {portal, std::nullopt};
    source.gets["formaty2p.xml"] = {portal, std::nullopt};
    EXPECT_FALSE(RefreshCatalogues(true, 0, dir.path(), source, {}));
    EXPECT_EQ(readFile(dir.filePath("wiadomosci.xml")), "<wiadomosci>stare</wiadomosci>\r\n");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("formaty.xml")));
}

TEST(CatalogueRefresh, TheAnswerIsJudgedAsItWillBeStored)
{
    const std::vector<CatalogueDocument> documents = DatedCatalogues(true, 0);
    const CatalogueDocument& punkty = documents[1];
    const CatalogueDocument& formaty = documents.back();
    ASSERT_EQ(punkty.localName, "punkty.xml");
    ASSERT_EQ(formaty.localName, "formaty.xml");
    // Encodes as UTF-16LE with a byte order mark, which an XML reader can detect, so the body
    // reads as a catalogue as received.
    const auto utf16 = [](const QByteArray& utf8) {
        QStringEncoder encode(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
        return QByteArray(encode(QString::fromUtf8(utf8)));
    };
    // Within the reader's size limit as received, beyond it once every line
    // end is CR LF.
    QByteArray longLines = kFormats;
    // Pads kFormats with LFs inside the list until it is exactly zk::kMaxXmlBytes long. Storing
    // turns each added LF into CR LF and appends a final CR LF, so the stored form grows by more
    // than kMaxXmlBytes − kFormats.size() bytes and passes the limit.
    longLines.replace("</lista>", QByteArray(zk::kMaxXmlBytes - kFormats.size(), '\n') + "</lista>");
    ASSERT_EQ(longLines.size(), zk::kMaxXmlBytes);

    struct Row {
        const char* name;
        const CatalogueDocument& document;
        QByteArray body;
        RefreshOutcome outcome;
    };
    const Row rows[] = {
        // The line ends of the text form are converted byte by byte and cut
        // UTF-16 characters apart; Base64 keeps every byte.
        {"formats in UTF-16", formaty, utf16(kFormats + "\n"), RefreshOutcome::Failed},
        {"points in UTF-16", punkty, utf16(kPoints), RefreshOutcome::Written},
        {"formats of long lines", formaty, longLines, RefreshOutcome::Failed},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Each body first reads correctly as received, so a Failed outcome can only come from
        // judging the stored form.
        EXPECT_TRUE(ReadsAsCatalogue(r.document.kind, r.body)) << "reads as the catalogue as received";
        QTemporaryDir dir;
        FakeSource source;
        source.gets[r.document.serverDocument] = {r.body, kFileTime};
        EXPECT_EQ(RefreshIfNewer(r.document, dir.path(), source, {}), r.outcome);
        const QString path = dir.filePath(r.document.localName);
        // A file exists exactly when the outcome is Written; a refused answer for a new document
        // writes nothing.
        EXPECT_EQ(QFileInfo::exists(path), r.outcome == RefreshOutcome::Written);
    }
    // What was stored reads back.
    QTemporaryDir dir;
    FakeSource source;
    source.gets["punkty.xml"] = {utf16(kPoints), kFileTime};
    ASSERT_EQ(RefreshIfNewer(punkty, dir.path(), source, {}), RefreshOutcome::Written);
    // The Base64 file of a UTF-16 answer must load through the points reader with its one city and
    // its point intact.
    const CatalogueRead read = ReadPointCatalogue(dir.filePath("punkty.xml"));
    ASSERT_EQ(read.status, CatalogueStatus::Loaded);
    ASSERT_EQ(read.catalogue.cities.size(), 1u);
    EXPECT_EQ(read.catalogue.cities[0].points.at(0).Abr, "OP1");

    // The messages too: a UTF-16 answer keeps the old file.
    writeFile(dir.filePath("wiadomosci.xml"), "<wiadomosci/>\r\n");
    // The messages document is judged the same way: its text form would break the UTF-16 bytes, so
    // the old file stays.
    source.gets["wiadomoscip.xml"] = {utf16("<wiadomosci>\n<info/>\n</wiadomosci>\n"), std::nullopt};
    RefreshCatalogues(true, 0, dir.path(), source, {});
    EXPECT_EQ(readFile(dir.filePath("wiadomosci.xml")), "<wiadomosci/>\r\n");
}

TEST(CatalogueRefresh, AServerClockInTheFutureNeverFreezesTheCatalogue)
{
    const CatalogueDocument formaty = DatedCatalogues(true, 0).back();
    ASSERT_EQ(formaty.localName, "formaty.xml");
    const QDateTime year2100(QDate(2100, 1, 1), QTime(0, 0), Qt::UTC);
    QTemporaryDir dir;
    const QString path = dir.filePath("formaty.xml");
    FakeSource source;
    // A Last-Modified in 2100, far ahead of any local clock; the written file must still not be
    // stamped after now.
    source.gets["formaty2p.xml"] = {kFormats, year2100};
    ASSERT_EQ(RefreshIfNewer(formaty, dir.path(), source, {}), RefreshOutcome::Written);
    EXPECT_LE(QFileInfo(path).lastModified(), QDateTime::currentDateTimeUtc()) << "never a file time after now";

    // The lab's next catalogue, an hour from now, is fetched.
    QByteArray next = kFormats;
    next.replace("10x15", "13x18");
    // A date an hour ahead of now is later than the stamped time, which is at most now, so the
    // next catalogue is downloaded and replaces the file.
    const QDateTime inAnHour = QDateTime::currentDateTimeUtc().addSecs(3600);
    source.heads["formaty2p.xml"] = inAnHour;
    source.gets["formaty2p.xml"] = {next, inAnHour};
    EXPECT_EQ(RefreshIfNewer(formaty, dir.path(), source, {}), RefreshOutcome::Written);
    EXPECT_EQ(readFile(path), next + "\r\n");

    // A file stamped in 2100 by an older version is refreshed all the same.
    writeFile(path, "old catalogue\r\n", year2100);
    // The local time is after the server's date, yet the refresh must download rather than keep
    // the file, and afterwards the stamp is again not after now.
    EXPECT_EQ(RefreshIfNewer(formaty, dir.path(), source, {}), RefreshOutcome::Written);
    EXPECT_LE(QFileInfo(path).lastModified(), QDateTime::currentDateTimeUtc());
}

TEST(CatalogueRefresh, SecondLabWritesEmptyMessages)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("wiadomosci.xml"), "old messages\r\n");
    FakeSource source;
    // With the lab brand off no messages document is requested; no answers are set, so every GET
    // fails and the result is false.
    EXPECT_FALSE(RefreshCatalogues(false, 0, dir.path(), source, {}));
    EXPECT_EQ(source.calls, QStringList({"GET serwery.php", "GET punkty.xml", "GET formaty2p.xml"}));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("wiadomosci.xml")));
    // The old messages are replaced by an empty file rather than being left in place or deleted.
    EXPECT_EQ(readFile(dir.filePath("wiadomosci.xml")), QByteArray());
}

} // namespace
