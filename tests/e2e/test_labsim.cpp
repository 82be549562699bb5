// The test lab server over real HTTP on 127.0.0.1: login and session answers,
// catalogue dates, the strict upload body reader, fault rules, deletion, and
// the program with its demo data.
#include "Server.h"

#include <httplib.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

using labsim::Rule;

// Every part opens with this line; the same token, quoted, goes in the content type, and the body
// ends with the token followed by two dashes.
const char* const kBoundaryLine = "--77tordex77-77\r\n";
// The boundary must be quoted here; the refusal case "boundary without quotes" expects the
// unquoted form to be rejected with a content-type reason.
const char* const kContentType = "multipart/form-data; boundary=\"77tordex77-77\"";

// Converts a UTF-8 literal to the Windows-1250 bytes the lab reads, so field values and file names
// with Polish letters go on the wire in that encoding.
std::string cp1250(const char* utf8)
{
    return labsim::toCp1250(QString::fromUtf8(utf8));
}

// One photo's upload body, laid out as the lab expects it.
struct Photo {
    // File name written in both the plik and thumb dispositions; tests keep the orginalnanazwa
    // field equal to it, since a mismatch is refused.
    std::string name;
    // Raw photo content, written as-is between the part headers and the CR LF that ends the part.
    std::string bytes;
    // When set, a thumb part follows the photo. The server expects one for a .jpg in any letter
    // case and refuses one for a .pdf.
    std::optional<std::string> thumb;
    // Text parts in send order. Each line is written followed by CR LF, so an empty vector gives a
    // part with no lines and {""} gives one empty line.
    std::vector<labsim::Field> fields;
};

// The fifteen text fields of a plain print, in the order the lab requires. The refusal cases show
// that swapping two, dropping one or changing a checked value is rejected.
std::vector<labsim::Field> printFields(const std::string& name)
{
    return {{"orginalnanazwa", {name}},
            {"sesja", {"1001"}},
            {"format", {"10x15"}},
            {"grad", {"1"}},
            {"papier", {"1"}},
            {"kopie", {"2"}},
            {"adres", {cp1250("Foto Rynek, ul. Floriańska 12")}},
            {"punktid", {"KRK1"}},
            {"faktura", {"0"}},
            {"ramka", {"0"}},
            {"wymusformat", {"0"}},
            {"chceprofil", {"3"}},
            {"szyfrowany", {"0"}},
            {"uwagi", {""}},
            {"wersja", {"367"}}};
}

// Lays out the multipart body: the photo part, an optional thumb part with the same filename, one
// text part per field, then the closing line. Photo parts say "Content-Type" and text parts
// "Content-type"; the server checks this casing, so GoldenUploadIsStored pins the output byte for
// byte.
std::string buildBody(const Photo& p)
{
    // Closes the filename quote, then carries the photo part's headers and the blank line; the
    // photo and thumb parts share it.
    const std::string fileHead = "\"\r\nContent-Type: image/jpeg\r\nContent-Transfer-Encoding: 8bit\r\n\r\n";
    std::string out = kBoundaryLine;
    // The photo bytes are followed by CR LF before the next boundary line; dropping it is refused
    // as "no CR LF after the photo".
    out += "Content-disposition: form-data; name=\"plik\"; filename=\"" + p.name + fileHead + p.bytes + "\r\n";
    if (p.thumb) {
        out += kBoundaryLine;
        out += "Content-disposition: form-data; name=\"thumb\"; filename=\"" + p.name + fileHead + *p.thumb + "\r\n";
    }
    for (const labsim::Field& f : p.fields) {
        out += kBoundaryLine;
        out += "Content-disposition: form-data; name=\"" + f.name +
               "\"\r\nContent-type: text/plain\r\nContent-Transfer-Encoding: 8bit\r\n\r\n";
        // Each line, the last included, ends with CR LF, so a field with N lines adds N pairs
        // after the blank line.
        for (const std::string& line : f.lines)
            out += line + "\r\n";
    }
    // The closing line is 19 bytes: the boundary, two trailing dashes and CR LF. The "no closing
    // line" case strips exactly this with substr.
    return out + "--77tordex77-77--\r\n";
}

// The explicit lengths fix the photo at 17 bytes and the thumbnail at 5. The photo holds a CR LF
// followed by a dash, and the server must store it unchanged.
Photo printPhoto(const std::string& name = "001_a.jpg")
{
    return {name, std::string("\xFF\xD8PHOTO\r\n-bytes\xFF\xD9", 17), std::string("\xFF\xD8T\xFF\xD9", 5),
            printFields(name)};
}

// Replaces the lines of every field with that name. A name that is not in the list is not added,
// so the border cases insert ramkakolor themselves.
void setField(Photo& p, const std::string& name, std::vector<std::string> lines)
{
    for (auto& f : p.fields)
        if (f.name == name)
            f.lines = std::move(lines);
}

// Formats a Unix time as an HTTP date in UTC. Tests compare it with the Last-Modified and Date
// headers after overriding them.
std::string httpDate(std::time_t t)
{
    return QDateTime::fromSecsSinceEpoch(t, Qt::UTC).toString(u"ddd, dd MMM yyyy hh:mm:ss 'GMT'").toStdString();
}

// Each test gets a fresh temporary data folder and a server started on it. Stored uploads are
// reached through storeDir.
class LabsimTest : public ::testing::Test {
protected:
    // Writes the three files the server reads, then starts it. users.txt holds a comment line and
    // then user:password lines. The second password itself contains a colon, and a login case
    // shows it is still accepted. serwery.php holds @SELF@, which the catalogue test shows
    // replaced with the server's own address and port.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        write("users.txt", "# accounts\ndemo:demo\njan:ta:jne\n");
        write("punkty.xml", "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n<punkty/>\n");
        write("serwery.php", "<s><l><x Adres=\"@SELF@\" sciezka=\"/~proto3/\"/></l></s>\n");
        // start returns the listening port; every request below needs it to be positive.
        port = server.start();
        ASSERT_GT(port, 0);
    }

    // Creates or truncates a file in the data folder. An ASSERT inside a void helper returns only
    // from the helper, so a failed open ends write but not the calling test.
    void write(const QString& name, const QByteArray& bytes)
    {
        QFile f(dir.path() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    // Each call returns a new client. A null user sends no credentials, which the server answers
    // with 401. Tests that need a shorter or longer wait than the 30 s read timeout set their own.
    std::unique_ptr<httplib::Client> client(const char* user = "demo", const char* pass = "demo")
    {
        auto c = std::make_unique<httplib::Client>("127.0.0.1", port);
        if (user)
            c->set_basic_auth(user, pass);
        c->set_read_timeout(30, 0);
        return c;
    }

    httplib::Result post(const std::string& body, const std::string& contentType = kContentType)
    {
        // Every upload goes to upload.php under /~proto3/, authenticated as demo, so the stored
        // upload records demo as its user.
        return client()->Post("/~proto3/upload.php", body, contentType.c_str());
    }

    // The data folder; QTemporaryDir removes it when the fixture is destroyed.
    QTemporaryDir dir;
    // Declared after dir, so dir's path already exists when the server is built; swapping the two
    // members would break this.
    labsim::Server server{dir.path()};
    // Set in SetUp, and again after the server is restarted.
    int port = 0;
};

// Expected answers: 200 for good credentials and a version at or above minversion.txt; 401 with
// WWW-Authenticate for bad or missing credentials; 402 for a lower version; 400 for a missing or
// non-numeric version or for sesja=old.
TEST_F(LabsimTest, LoginAnswersByCredentialsAndVersion)
{
    // With a minimum of 367, ver=366 is refused with 402 while 367 and 400 pass.
    write("minversion.txt", "367\n");
    struct Case {
        const char* user;
        const char* pass;
        const char* target;
        int status;
    } cases[] = {
        {"demo", "demo", "/~proto3/index.php?ver=367", 200},
        {"jan", "ta:jne", "/~proto3/index.php?ver=400", 200}, // a colon inside the password
        {"demo", "wrong", "/~proto3/index.php?ver=367", 401},
        {"nobody", "demo", "/~proto3/index.php?ver=367", 401},
        {nullptr, nullptr, "/~proto3/index.php?ver=367", 401},
        {"demo", "demo", "/~proto3/index.php?ver=366", 402},
        {"demo", "wrong", "/~proto3/index.php?ver=1", 401}, // credentials are checked first
        {"demo", "demo", "/~proto3/index.php?ver=abc", 400},
        {"demo", "demo", "/~proto3/index.php?sesja=old&ver=367", 400},
        {"demo", "demo", "/~proto3/index.php", 400},
    };
    // SCOPED_TRACE adds the user and target to any failure in this case; a null user prints as
    // (none).
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user ? c.user : "(none)") + " " + c.target);
        auto res = client(c.user, c.pass)->Get(c.target);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
        if (c.status == 401) {
            EXPECT_TRUE(res->has_header("WWW-Authenticate"));
        }
    }
    // Without minversion.txt every version is accepted.
    QFile::remove(dir.path() + "/minversion.txt");
    EXPECT_EQ(client()->Get("/~proto3/index.php?ver=1")->status, 200);
}

// Session numbers start at 1001 and grow by one for each sesja=new request, across users. A
// request that carries the cookie but no sesja gets back the session the cookie last received:
// 1001, then 1002 twice, then 1003 for the other account.
TEST_F(LabsimTest, SessionNumbersAndCookie)
{
    auto c = client();
    auto login = c->Get("/~proto3/index.php?ver=367");
    ASSERT_TRUE(login);
    EXPECT_NE(login->body.find("<sesja>1001</sesja>"), std::string::npos) << login->body;
    const std::string setCookie = login->get_header_value("Set-Cookie");
    // rfind from position 0 returns 0 only when the header starts with labsess=.
    ASSERT_EQ(setCookie.rfind("labsess=", 0), 0u) << setCookie;
    // Keeps only name=value, cutting at the first semicolon, so it can be sent back as a Cookie
    // header.
    const std::string cookie = setCookie.substr(0, setCookie.find(';'));

    httplib::Headers withCookie{{"Cookie", cookie}};
    // The user folder in the path differs from /~proto3/; the server still answers and records the
    // script as index.php.
    auto fresh = c->Get("/~xerox/index.php?sesja=new&ver=367", withCookie);
    auto same = c->Get("/~proto3/index.php?ver=367", withCookie);
    auto other = client("jan", "ta:jne")->Get("/~proto3/index.php?sesja=new&ver=367");
    EXPECT_NE(fresh->body.find("<sesja>1002</sesja>"), std::string::npos);
    EXPECT_NE(same->body.find("<sesja>1002</sesja>"), std::string::npos);
    EXPECT_NE(other->body.find("<sesja>1003</sesja>"), std::string::npos);
    EXPECT_FALSE(fresh->has_header("Set-Cookie")); // the cookie came back, so no new one

    // All four requests are recorded in order. reqs[1] is read with a lower-case name, so the
    // header lookup ignores case.
    const auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 4u);
    EXPECT_FALSE(reqs[0].hasHeader("Cookie"));
    EXPECT_EQ(reqs[1].header("cookie"), cookie);
    EXPECT_EQ(reqs[1].target, "/~xerox/index.php?sesja=new&ver=367");
    EXPECT_EQ(reqs[1].script, "index.php");
    EXPECT_EQ(reqs[1].status, 200);
}

// HEAD on a catalogue gives no body, a Date header and a Last-Modified taken from the file's time.
// setLastModified and setDate override each header, nullopt drops it, and clearDates goes back to
// the file's time.
TEST_F(LabsimTest, CataloguesCarryDatesAndTheirOwnAddress)
{
    const std::time_t fileTime = 1709634030; // Tue, 05 Mar 2024 10:20:30 GMT
    {
        QFile f(dir.path() + "/punkty.xml");
        // setFileTime works only on an open file, hence ReadWrite. The inner scope closes the file
        // before the server reads it.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // fromSecsSinceEpoch without a zone gives local time for the same instant, so the header
        // still shows the UTC form.
        ASSERT_TRUE(f.setFileTime(QDateTime::fromSecsSinceEpoch(fileTime), QFileDevice::FileModificationTime));
    }
    auto c = client();
    auto head = c->Head("/~proto3/punkty.xml");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    EXPECT_EQ(head->get_header_value("Last-Modified"), "Tue, 05 Mar 2024 10:20:30 GMT");
    EXPECT_TRUE(head->has_header("Date"));
    EXPECT_TRUE(head->body.empty());

    // An hour later. Comparing through httpDate keeps the expected string derived rather than
    // written out.
    server.setLastModified("punkty.xml", fileTime + 3600);
    EXPECT_EQ(c->Head("/~proto3/punkty.xml")->get_header_value("Last-Modified"), httpDate(fileTime + 3600));
    server.setLastModified("punkty.xml", std::nullopt);
    EXPECT_FALSE(c->Head("/~proto3/punkty.xml")->has_header("Last-Modified"));
    // A day earlier, for the Date header only.
    server.setDate("punkty.xml", fileTime - 86400);
    EXPECT_EQ(c->Head("/~proto3/punkty.xml")->get_header_value("Date"), httpDate(fileTime - 86400));
    server.setDate("punkty.xml", std::nullopt);
    EXPECT_FALSE(c->Head("/~proto3/punkty.xml")->has_header("Date"));
    server.clearDates("punkty.xml");
    EXPECT_EQ(c->Head("/~proto3/punkty.xml")->get_header_value("Last-Modified"), "Tue, 05 Mar 2024 10:20:30 GMT");

    auto servers = c->Get("/~any/folder/serwery.php");
    ASSERT_TRUE(servers);
    EXPECT_EQ(servers->body,
              "<s><l><x Adres=\"127.0.0.1:" + std::to_string(port) + "\" sciezka=\"/~proto3/\"/></l></s>\n");

    EXPECT_EQ(c->Get("/~proto3/formaty2p.xml")->status, 404); // not in the data folder
    EXPECT_EQ(c->Get("/~proto3/users.txt")->status, 404);     // not a catalogue
    EXPECT_EQ(c->Get("/~proto3/")->status, 404);
    // A wrong password on a catalogue also yields 401.
    EXPECT_EQ(client("demo", "x")->Get("/~proto3/punkty.xml")->status, 401);
}

// The golden body of one print photo, byte for byte.
TEST_F(LabsimTest, GoldenUploadIsStored)
{
    // The same body written out in full, so any change to buildBody or printPhoto shows up here
    // before it reaches the server.
    const std::string golden =
        std::string("--77tordex77-77\r\n"
                    "Content-disposition: form-data; name=\"plik\"; filename=\"001_a.jpg\"\r\n"
                    "Content-Type: image/jpeg\r\n"
                    "Content-Transfer-Encoding: 8bit\r\n"
                    "\r\n"
                    "\xFF\xD8PHOTO\r\n-bytes\xFF\xD9\r\n"
                    "--77tordex77-77\r\n"
                    "Content-disposition: form-data; name=\"thumb\"; filename=\"001_a.jpg\"\r\n"
                    "Content-Type: image/jpeg\r\n"
                    "Content-Transfer-Encoding: 8bit\r\n"
                    "\r\n"
                    "\xFF\xD8T\xFF\xD9\r\n") +
        "--77tordex77-77\r\nContent-disposition: form-data; name=\"orginalnanazwa\"\r\nContent-type: text/plain\r\n"
        "Content-Transfer-Encoding: 8bit\r\n\r\n001_a.jpg\r\n"
        "--77tordex77-77\r\nContent-disposition: form-data; name=\"sesja\"\r\nContent-type: text/plain\r\n"
        "Content-Transfer-Encoding: 8bit\r\n\r\n1001\r\n"
        "--77tordex77-77\r\nContent-disposition: form-data; name=\"format\"\r\nContent-type: text/plain\r\n"
        "Content-Transfer-Encoding: 8bit\r\n\r\n10x15\r\n"
        "--77tordex77-77\r\nContent-disposition: form-data; name=\"grad\"\r\nContent-type: text/plain\r\n"
        "Content-Transfer-Encoding: 8bit\r\n\r\n1\r\n"
        "--77tordex77-77\r\nContent-disposition: form-data; name=\"papier\"\r\nContent-type: text/plain\r\n"
        "Content-Transfer-Encoding: 8bit\r\n\r\n1\r\n"
        "--77tordex77-77\r\nContent-disposition: form-data; name=\"kopie\"\r\nContent-type: text/plain\r\n"
        "Content-Transfer-Encoding: 8bit\r\n\r\n2\r\n"
        "--77tordex77-77\r\nContent-disposition: form-data; name=\"adres\"\r\nContent-type: text/plain\r\n"
        "Content-Transfer-Encoding: 8bit\r\n\r\nFoto Rynek, ul. Floria\xF1ska 12\r\n"
        "--77tordex77-77\r\nContent-disposition: form-data; name=\"punktid\"\r\nContent-type: text/plain\r\n"
        "Content-Transfer-Encoding: 8bit\r\n\r\nKRK1\r\n"
        "--77tordex77-77\r\nContent-disposition: form-data; name=\"faktura\"\r\nContent-type: text/plain\r\n"
        "Content-Transfer-Encoding: 8bit\r\n\r\n0\r\n"
        "--77tordex77-77\r\nContent-disposition: form-data; name=\"ramka\"\r\nContent-type: text/plain\r\n"
        "Content-Transfer-Encoding: 8bit\r\n\r\n0\r\n"
        "--77tordex77-77\r\nContent-disposition: form-data; name=\"wymusformat\"\r\nContent-type: text/plain\r\n"
        "Content-Transfer-Encoding: 8bit\r\n\r\n0\r\n"
        "--77tordex77-77\r\nContent-disposition: form-data; name=\"chceprofil\"\r\nContent-type: text/plain\r\n"
        "Content-Transfer-Encoding: 8bit\r\n\r\n3\r\n"
        "--77tordex77-77\r\nContent-disposition: form-data; name=\"szyfrowany\"\r\nContent-type: text/plain\r\n"
        "Content-Transfer-Encoding: 8bit\r\n\r\n0\r\n"
        "--77tordex77-77\r\nContent-disposition: form-data; name=\"uwagi\"\r\nContent-type: text/plain\r\n"
        "Content-Transfer-Encoding: 8bit\r\n\r\n\r\n"
        "--77tordex77-77\r\nContent-disposition: form-data; name=\"wersja\"\r\nContent-type: text/plain\r\n"
        "Content-Transfer-Encoding: 8bit\r\n\r\n367\r\n"
        "--77tordex77-77--\r\n";
    // Checks the helper first; the other upload tests build their bodies with it.
    ASSERT_EQ(buildBody(printPhoto()), golden);

    // The server answers 200 OK, records the body unchanged and stores one upload. Its order is
    // the sesja value and its user is the authenticated account.
    auto res = post(golden);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->reason, "OK");

    const auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].body, golden);
    EXPECT_EQ(reqs[0].header("Content-Type"), kContentType);

    const auto ups = server.uploads();
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(ups[0].order, 1001);
    EXPECT_EQ(ups[0].user, "demo");
    EXPECT_EQ(ups[0].name, "001_a.jpg");
    EXPECT_EQ(ups[0].photo, printPhoto().bytes);
    EXPECT_EQ(ups[0].thumb, printPhoto().thumb);
    EXPECT_EQ(ups[0].fields, printFields("001_a.jpg"));

    // Stored layout: the photo in a folder named after the order, the thumbnail under thumbs/, and
    // the fields as name=value lines in fields/<name>.txt, decoded to UTF-8.
    const QString order = server.storeDir() + "/1001/";
    QFile photo(order + "001_a.jpg"), thumb(order + "thumbs/001_a.jpg"), fields(order + "fields/001_a.jpg.txt");
    ASSERT_TRUE(photo.open(QIODevice::ReadOnly) && thumb.open(QIODevice::ReadOnly) && fields.open(QIODevice::ReadOnly));
    EXPECT_EQ(photo.readAll().toStdString(), printPhoto().bytes);
    EXPECT_EQ(thumb.readAll().toStdString(), *printPhoto().thumb);
    const QString text = QString::fromUtf8(fields.readAll());
    EXPECT_TRUE(text.startsWith("orginalnanazwa=001_a.jpg\nsesja=1001\n")) << text.toStdString();
    EXPECT_TRUE(text.contains(u"adres=Foto Rynek, ul. Floriańska 12\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("uwagi=\nwersja=367\n")) << text.toStdString();
}

// Bodies the lab accepts besides the plain print photo.
TEST_F(LabsimTest, UploadVariantsAccepted)
{
    // Each case changes a fresh default photo, and the server must store exactly what was sent.
    // Uploads build up across cases, so each case checks the last one.
    struct Case {
        const char* what;
        std::function<void(Photo&)> change;
    } cases[] = {
        {"PDF without thumbnail part",
         [](Photo& p) {
             // A .pdf is sent with no thumb part.
             p.name = "002_plan.pdf";
             p.thumb.reset();
             p.bytes = "%PDF-1.4 x";
             setField(p, "orginalnanazwa", {p.name});
         }},
        {"capital .JPG has a thumbnail",
         [](Photo& p) {
             // The extension check ignores case: .JPG still needs its thumbnail.
             p.name = "003_B.JPG";
             setField(p, "orginalnanazwa", {p.name});
         }},
        {"Polish name",
         [](Photo& p) {
             // Sent in Windows-1250; after the loop the file is found under its UTF-8 name.
             p.name = cp1250("004_Łaka zolta.jpg");
             setField(p, "orginalnanazwa", {p.name});
         }},
        {"first photo without surface", [](Photo& p) { setField(p, "grad", {}); }},
        {"paper without a code", [](Photo& p) { setField(p, "papier", {}); }},
        {"both borders with a colour",
         [](Photo& p) {
             setField(p, "ramka", {"1", "2"});
             // Index 10 is just after ramka, so ramkakolor sits between ramka and wymusformat.
             // With ramka {"1","2"} the upload is accepted.
             p.fields.insert(p.fields.begin() + 10, labsim::Field{"ramkakolor", {"3"}});
         }},
        {"gadget product",
         [](Photo& p) {
             // grad 10 passes only together with papier 10; on paper 1 it is refused in the next
             // test.
             setField(p, "grad", {"10"});
             setField(p, "papier", {"10"});
             setField(p, "format", {"Kubek"});
         }},
        {"session 0 and remarks",
         [](Photo& p) {
             setField(p, "sesja", {"0"});
             // Remarks with Polish letters, sent in Windows-1250, alongside session 0.
             setField(p, "uwagi", {cp1250("Proszę szybko")});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Photo p = printPhoto();
        c.change(p);
        auto res = post(buildBody(p));
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200) << res->body;
        const auto ups = server.uploads();
        ASSERT_FALSE(ups.empty());
        EXPECT_EQ(ups.back().name, p.name);
        EXPECT_EQ(ups.back().photo, p.bytes);
        EXPECT_EQ(ups.back().thumb, p.thumb);
        EXPECT_EQ(ups.back().fields, p.fields);
    }
    // The Polish-named photo is stored in order 1001 under its UTF-8 name.
    EXPECT_TRUE(QFile::exists(server.storeDir() + QString::fromUtf8("/1001/004_Łaka zolta.jpg")));
}

// Any deviation from the layout is refused with a reason, and nothing is stored.
TEST_F(LabsimTest, UploadDeviationsRefused)
{
    const std::string good = buildBody(printPhoto());
    // Copies the good body and replaces the nth match of from, counting from zero. With nth 1 on
    // the filename, the first match is in the plik part and the second in the thumb part, so only
    // the thumbnail's name changes. A missing match fails the expectation and returns the body
    // unchanged.
    const auto replaced = [&](const std::string& from, const std::string& to, size_t nth = 0) {
        std::string body = good;
        size_t at = body.find(from);
        // Each pass searches from one byte past the previous match.
        while (nth-- > 0 && at != std::string::npos)
            at = body.find(from, at + 1);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? body : body.replace(at, from.size(), to);
    };
    // Builds a body from a changed default photo; used where the change is to the field list
    // rather than to bytes.
    const auto rebuilt = [](const std::function<void(Photo&)>& change) {
        Photo p = printPhoto();
        change(p);
        return buildBody(p);
    };
    struct Case {
        const char* what;
        std::string body;
        std::string contentType;
        const char* reason; // part of the recorded reason
    } cases[] = {
        {"boundary without quotes", good, "multipart/form-data; boundary=77tordex77-77", "content type"},
        {"photo type in lower case", replaced("Content-Type: image/jpeg", "Content-type: image/jpeg"), kContentType,
         "Content-Type: image/jpeg"},
        {"text type in capitals", replaced("Content-type: text/plain", "Content-Type: text/plain"), kContentType,
         "Content-type: text/plain"},
        {"LF for CR LF", replaced("Content-Transfer-Encoding: 8bit\r\n", "Content-Transfer-Encoding: 8bit\n"),
         kContentType, "bare CR or LF"},
        {"no CR LF after the photo", replaced("\xFF\xD9\r\n--77", "\xFF\xD9--77"), kContentType, "expected"},
        {"trailing blank in a disposition", replaced("name=\"sesja\"", "name=\"sesja\" "), kContentType, "sesja"},
        {"fields out of order", rebuilt([](Photo& p) { std::swap(p.fields[1], p.fields[2]); }), kContentType,
         "expected the part \"sesja\""},
        {"a field missing", rebuilt([](Photo& p) { p.fields.erase(p.fields.begin() + 5); }), kContentType, "kopie"},
        {"no thumbnail for a .jpg", rebuilt([](Photo& p) { p.thumb.reset(); }), kContentType, "thumb"},
        {"thumbnail for a .pdf", rebuilt([](Photo& p) {
             p.name = "001_a.pdf";
             setField(p, "orginalnanazwa", {p.name});
         }),
         kContentType, "only for a .jpg"},
        {"thumbnail under another name", replaced("filename=\"001_a.jpg\"", "filename=\"001_b.jpg\"", 1), kContentType,
         "thumb"},
        {"orginalnanazwa differs", rebuilt([](Photo& p) { setField(p, "orginalnanazwa", {"001_b.jpg"}); }),
         kContentType, "differs"},
        {"faktura 2", rebuilt([](Photo& p) { setField(p, "faktura", {"2"}); }), kContentType, "faktura"},
        {"sesja not a number", rebuilt([](Photo& p) { setField(p, "sesja", {"$10"}); }), kContentType, "sesja"},
        {"colour without a border", rebuilt([](Photo& p) {
             // A colour with ramka still 0: the recorded reason names wymusformat, the field
             // expected after a border of 0.
             p.fields.insert(p.fields.begin() + 10, labsim::Field{"ramkakolor", {"0"}});
         }),
         kContentType, "wymusformat"},
        {"border without a colour", rebuilt([](Photo& p) { setField(p, "ramka", {"1"}); }), kContentType, "ramkakolor"},
        {"borders in the wrong order", rebuilt([](Photo& p) {
             // The same two borders are accepted as {"1","2"} with a colour, so the order is
             // checked.
             setField(p, "ramka", {"2", "1"});
         }),
         kContentType, "ramka"},
        {"remarks on two lines", rebuilt([](Photo& p) {
             setField(p, "uwagi", {"a", "b"});
         }),
         kContentType, "uwagi"},
        {"product grad on print paper", rebuilt([](Photo& p) { setField(p, "grad", {"10"}); }), kContentType, "papier"},
        {"bytes after the closing line", good + "\r\n", kContentType, "after the closing line"},
        {"no closing line", good.substr(0, good.size() - 19), kContentType, "the body ends"},
        {"empty body", "", kContentType, "the body ends"},
    };
    // Requests are cleared for each case, so exactly one is recorded. It keeps the body as sent,
    // and its note holds the reason.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.clearRequests();
        auto res = post(c.body, c.contentType);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400);
        const auto reqs = server.requests();
        ASSERT_EQ(reqs.size(), 1u);
        EXPECT_EQ(reqs[0].body, c.body);
        EXPECT_NE(reqs[0].note.find(c.reason), std::string::npos) << reqs[0].note;
    }
    // No refused body leaves an upload or creates the order's folder.
    EXPECT_TRUE(server.uploads().empty());
    EXPECT_FALSE(QDir(server.storeDir() + "/1001").exists());
}

// Rules are keyed by script or file name. answer sets the status, body and headers and is noted.
// count limits how many matching requests it serves before normal answers return. method restricts
// it, and requests with other methods leave the count alone. delay answers normally after the
// wait.
TEST_F(LabsimTest, RulesAnswerCountAndFilterByMethod)
{
    auto c = client();
    server.setRule("punkty.xml", Rule::answer(503, "busy", {{"Retry-After", "1"}}));
    auto res = c->Get("/~proto3/punkty.xml");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 503);
    EXPECT_EQ(res->body, "busy");
    EXPECT_EQ(res->get_header_value("Retry-After"), "1");
    EXPECT_EQ(server.requests().back().note, "rule: answer 503");

    // With count 2: two 500s, then 200.
    Rule twice = Rule::answer(500);
    twice.count = 2;
    server.setRule("punkty.xml", twice);
    EXPECT_EQ(c->Get("/~proto3/punkty.xml")->status, 500);
    EXPECT_EQ(c->Get("/~proto3/punkty.xml")->status, 500);
    EXPECT_EQ(c->Get("/~proto3/punkty.xml")->status, 200);

    Rule getOnly = Rule::answer(500);
    getOnly.method = "GET";
    getOnly.count = 1;
    server.setRule("punkty.xml", getOnly);
    EXPECT_EQ(c->Head("/~proto3/punkty.xml")->status, 200); // not covered, so the count stays
    EXPECT_EQ(c->Get("/~proto3/punkty.xml")->status, 500);
    EXPECT_EQ(c->Get("/~proto3/punkty.xml")->status, 200);

    server.setRule("index.php", Rule::delay(20));
    res = c->Get("/~proto3/index.php?ver=367");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    // The note shows the normal answer, the delay and the order the login was given.
    EXPECT_EQ(server.requests().back().note, "rule: normal, delay 20 ms; order 1001");
    // clearRules removes every rule; clearRule, used below, removes one script's rule.
    server.clearRules();
    EXPECT_EQ(c->Get("/~proto3/index.php?ver=367")->status, 200);
}

// reset closes without answering: the client gets no result, and the request is recorded with
// status 0.
TEST_F(LabsimTest, ResetCutsWithoutAnswer)
{
    server.setRule("punkty.xml", Rule::reset());
    auto res = client()->Get("/~proto3/punkty.xml");
    EXPECT_FALSE(res);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].status, 0);
    EXPECT_EQ(server.requests()[0].note, "rule: reset");

    // Mid-body: half of a large photo is read, then the connection is cut.
    Photo big = printPhoto();
    // 4 MiB of photo. The recorded body must be a prefix of what was sent, at least half of it and
    // shorter than all of it.
    big.bytes = std::string(4 << 20, 'x');
    const std::string body = buildBody(big);
    server.setRule("upload.php", Rule::reset(true));
    EXPECT_FALSE(post(body));
    const auto last = server.requests().back();
    EXPECT_EQ(last.note, "rule: reset mid-body");
    EXPECT_GE(last.body.size(), body.size() / 2);
    EXPECT_LT(last.body.size(), body.size());
    EXPECT_EQ(body.compare(0, last.body.size(), last.body), 0);
    EXPECT_TRUE(server.uploads().empty());

    // The rule stays until cleared; afterwards the same body is accepted.
    server.clearRule("upload.php");
    auto ok = post(body);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 200);
    ASSERT_EQ(server.uploads().size(), 1u);
    EXPECT_EQ(server.uploads()[0].photo, big.bytes);
}

// stall holds the answer. The client gives up after 0.1 s, and within 20 s the server must note
// "client left" and store nothing.
TEST_F(LabsimTest, StallEndsWhenTheClientLeaves)
{
    server.setRule("upload.php", Rule::stall());
    auto c = client();
    c->set_read_timeout(0, 100000); // gives up after 0.1 s of silence
    EXPECT_FALSE(c->Post("/~proto3/upload.php", buildBody(printPhoto()), kContentType));
    // qWaitFor keeps processing events and polling the predicate until it holds or 20000 ms pass.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return server.requests().back().note.find("client left") != std::string::npos; }, 20000))
        << server.requests().back().note;
    EXPECT_TRUE(server.uploads().empty());
}

TEST_F(LabsimTest, StallDoesNotHoldStop)
{
    server.setRule("index.php", Rule::stall());
    // Starts true, so only a failed Get makes it false; it is written by the waiting thread.
    std::atomic<bool> answered{true};
    std::thread waiting([&] {
        auto c = client();
        // A 120 s timeout, so only the server's stop can end this request quickly.
        c->set_read_timeout(120, 0);
        answered = static_cast<bool>(c->Get("/~proto3/index.php?ver=367"));
    });
    // Waits until the request is recorded, so stop comes after the stall has begun.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.requests().empty(); }, 20000));
    server.stop(); // must end the held connection instead of waiting for the client
    waiting.join();
    EXPECT_FALSE(answered);
    EXPECT_EQ(server.requests()[0].note, "rule: stall; server stopped");

    // The server starts again on a fresh port.
    port = server.start();
    ASSERT_GT(port, 0);
    EXPECT_EQ(client()->Get("/~proto3/punkty.xml")->status, 200);
}

// A random rule with a fraction of 1/3, seed 7 and a choice of answer (seen as 500) or reset. Each
// run sets the rule again, and two runs of 30 requests must give the same outcomes. The expected
// counts keep between 15 and 27 of the 30 requests normal.
TEST_F(LabsimTest, SeededFractionIsReproducible)
{
    const auto run = [&] {
        server.setRule("punkty.xml", Rule::random(1.0 / 3, 7, {Rule::Action::Answer, Rule::Action::Reset}));
        std::vector<int> outcome; // status, or 0 for a cut connection
        for (int i = 0; i < 30; ++i) {
            auto res = client()->Get("/~proto3/punkty.xml");
            outcome.push_back(res ? res->status : 0);
        }
        return outcome;
    };
    const std::vector<int> first = run();
    EXPECT_EQ(run(), first);
    const auto count = [&](int status) { return std::count(first.begin(), first.end(), status); };
    EXPECT_GE(count(500), 1);
    EXPECT_GE(count(0), 1);
    EXPECT_GE(count(200), 15);
    EXPECT_LE(count(200), 27);
}

// sessdel.php?id= deletes one order's folder and its uploads and records the id. A non-numeric id
// gives 400 and missing credentials give 401; neither adds a deletion.
TEST_F(LabsimTest, SessdelDeletesOneOrder)
{
    const std::pair<const char*, const char*> photos[] = {
        {"1001", "001_a.jpg"}, {"1001", "002_b.jpg"}, {"1002", "001_c.jpg"}};
    // Two photos in order 1001 and one in 1002, each posted with its own sesja.
    for (const auto& [order, name] : photos) {
        Photo p = printPhoto(name);
        setField(p, "sesja", {order});
        ASSERT_EQ(post(buildBody(p))->status, 200);
    }
    ASSERT_TRUE(QFile::exists(server.storeDir() + "/1001/002_b.jpg"));

    auto res = client()->Get("/~proto3/sessdel.php?id=1001");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_FALSE(QDir(server.storeDir() + "/1001").exists());
    EXPECT_TRUE(QFile::exists(server.storeDir() + "/1002/001_c.jpg"));
    ASSERT_EQ(server.uploads().size(), 1u);
    EXPECT_EQ(server.uploads()[0].order, 1002);
    EXPECT_EQ(server.deletions(), std::vector<long long>{1001});

    EXPECT_EQ(client()->Get("/~proto3/sessdel.php?id=x")->status, 400);
    EXPECT_EQ(client(nullptr)->Get("/~proto3/sessdel.php?id=1002")->status, 401);
    EXPECT_EQ(server.deletions().size(), 1u);
}

// The demo data kept in the repository: well-formed Windows-1250 catalogues.
TEST(LabsimDemo, CataloguesAreWellFormed)
{
    // ZK_SOURCE_DIR is a string literal, joined to the path by literal concatenation.
    const QString demo = ZK_SOURCE_DIR "/tools/labsim/demo/";
    // Each file must start with the Windows-1250 XML declaration and parse without error once
    // decoded. Nazwa attributes are collected in document order.
    for (const char* name : {"serwery.php", "punkty.xml", "punktyGadzety.xml", "formaty2p.xml", "formaty2f.xml",
                             "wiadomoscip.xml", "wiadomoscif.xml"}) {
        SCOPED_TRACE(name);
        QFile f(demo + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"windows-1250\"?>"));
        // Decodes from Windows-1250 before parsing, so the reader never sees the raw bytes.
        QStringDecoder decode("windows-1250");
        QXmlStreamReader xml(QString(decode(bytes)));
        QStringList names; // Nazwa attributes in document order
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.attributes().hasAttribute("Nazwa"))
                names << xml.attributes().value("Nazwa").toString();
        }
        EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
        if (QString(name) == "punkty.xml") {
            // mid(0, 1) gives an empty list when no Nazwa was found, so the comparison fails
            // instead of reading past the end.
            EXPECT_EQ(names.mid(0, 1), QStringList{QString::fromUtf8("Kraków")});
        }
        if (QString(name) == "formaty2p.xml") {
            // formaty2p.xml must name both formats.
            EXPECT_TRUE(names.contains("10x15") && names.contains("10x...30"));
        }
    }
}

// The program itself, on the demo data: prints its port, serves, ends on SIGTERM.
TEST(LabsimProgram, ServesDemoDataAndEndsOnTerm)
{
    QTemporaryDir store;
    QProcess labsim;
    // --port 0 lets the program pick a port, which it reports on its first output line.
    labsim.start(ZK_BINARY_DIR "/tools/labsim/zenkavo-labsim",
                 {"--port", "0", "--data", ZK_SOURCE_DIR "/tools/labsim/demo", "--store", store.path()});
    ASSERT_TRUE(labsim.waitForStarted());
    // Waits up to 20 s for that first line.
    ASSERT_TRUE(labsim.waitForReadyRead(20000));
    const QString line = QString::fromUtf8(labsim.readLine()).trimmed();
    ASSERT_TRUE(line.startsWith("listening on 127.0.0.1:")) << line.toStdString();
    // The port is the text after the last colon.
    const int port = line.section(':', -1).toInt();

    httplib::Client c("127.0.0.1", port);
    c.set_basic_auth("demo", "demo");
    auto login = c.Get("/~proto3/index.php?ver=367");
    ASSERT_TRUE(login);
    EXPECT_EQ(login->status, 200);
    auto servers = c.Get("/~proto3/serwery.php");
    ASSERT_TRUE(servers);
    // The serwery.php answer names the port the program actually took.
    EXPECT_NE(servers->body.find("Adres=\"127.0.0.1:" + std::to_string(port) + "\""), std::string::npos);

    // terminate sends SIGTERM on Unix. The program must exit normally with code 0 and leave
    // requests.log in the store folder.
    labsim.terminate();
    ASSERT_TRUE(labsim.waitForFinished(20000));
    EXPECT_EQ(labsim.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(labsim.exitCode(), 0);
    EXPECT_TRUE(QFile::exists(store.path() + "/requests.log"));
}

} // namespace
