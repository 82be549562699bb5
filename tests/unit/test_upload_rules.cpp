/*
 * Tests the lab upload rules: the multipart body built for one photo, the upload name, format and
 * size rules, the session answer parser, and how servers and their script URLs are chosen. Most
 * body tests start from printInput, change one input through a setter, build with BuildUploadBody
 * and read one text part back with fieldLines, which scans for the exact text-part head and the
 * next boundary. MatchesGoldenBodies compares whole bodies with fixture files, and
 * ZK_UPDATE_GOLDEN rewrites those files before the comparison. The server tests share the kServers
 * XML text, and LabServerOverride changes an environment variable that the server functions read,
 * so it must exist before they are called.
 */
#include "lab/rules/LabHosts.h"
#include "lab/rules/Upload.h"
#include "lab/rules/UploadServers.h"

#include "TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <optional>
#include <utility>

namespace {

// Source literals are UTF-8, so each Polish letter reaches the QString as one character, not as
// two Latin-1 ones.
QString u8(const char* s)
{
    return QString::fromUtf8(s);
}

// Tiny stand-ins for JPEG data. The photo holds CR LF, a NUL byte, "--" and a
// near miss of the boundary, none of which may disturb the body.
template <size_t N> QByteArray bytes(const char (&s)[N])
{
    // N counts the literal's terminating NUL, so N - 1 keeps every byte, embedded NULs included;
    // the const char* constructor would stop at the first NUL.
    return QByteArray(s, N - 1);
}

// Its near miss of the boundary lacks the final 7, so only a check against the full boundary text
// lets this photo through.
const QByteArray kPhoto = bytes("\xFF\xD8\xFF\xE0\0JFIF\r\n--77tordex77-7\r\n\xFF\xD9");
const QByteArray kThumb = bytes("\xFF\xD8thumb\xFF\xD9");
// Holds no NUL byte, so the plain constructor, which reads up to the terminator, keeps it whole.
const QByteArray kPdf("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<<>>\nendobj\n%%EOF\n");

// One photo's body as the tests make it: the order's options and the photo's
// own input.
struct BodyInput {
    OrderOptions options;
    UploadBodyInput upload;
};

UploadBodyResult build(const BodyInput& in)
{
    return BuildUploadBody(in.options, in.upload);
}

// Baseline for every body test: paper code 1, session 4711, program version 367 and a two-copy
// caption that ends up as kopie 2. carried is the surface SplitUploadFormat falls back to when the
// caption names none.
BodyInput printInput(const QString& file, int sourceIndex, const QString& formatCaption, const QString& carried = {})
{
    BodyInput in;
    in.upload.uploadName = UploadName(file, sourceIndex);
    in.upload.photo = kPhoto;
    // Only names ending in .jpg get a thumbnail, so a PDF body has no thumb part.
    if (IsJpegUpload(file))
        in.upload.thumbnail = kThumb;
    in.upload.SessionId = 4711;
    in.options.PaperCode = 1;
    // The caption may hold a placeholder such as "10x...30", which SplitUploadFormat turns into a
    // concrete format, so format and surface come from its result, not from the raw caption.
    const UploadFormat f = SplitUploadFormat(formatCaption, carried);
    in.upload.format = f.format;
    in.upload.surface = f.surface;
    in.upload.CopiesCaption = QStringLiteral("Liczba kopii: 2");
    in.upload.place = {QStringLiteral("KRK1"), u8("Foto Rynek, ul. Floriańska 12")};
    in.upload.ProgramVersion = 367;
    return in;
}

// file names the fixture under ZK_FIXTURES/upload holding the expected body for input.
struct GoldenCase {
    const char* file;
    BodyInput input;
};

// The golden bodies, checked by hand and read back by the test lab server's
// strict parser (tests/e2e/test_upload_body_labsim.cpp). Together they give
// chceprofil each of its values: 0, 1, 2, 3.
std::vector<GoldenCase> goldenCases()
{
    // Rebuilt on each call; LayoutOfThePhotoAndThumbnailParts indexes the result as [0] and [1],
    // so this order must stay.
    std::vector<GoldenCase> cases;
    { // Every field: placeholder caption, invoice, a border with its colour,
      // forced format, professional mode with more saturation, encryption,
      // remarks with quotes, Polish letters and a line break.
        BodyInput in = printInput(QStringLiteral("/home/jan/Zdjęcia/Rynek.jpg"), 4, u8("10x...30 błyszczący"));
        // Source index 4 yields the upload name 005_Rynek.jpg that the layout test expects.
        in.options.FakturaBox = true;
        in.options.Ramka4Box = true;
        in.options.RamkaKolor = 3;
        in.options.WymusBox = true;
        // Professional mode with more saturation and no wished profile sends chceprofil 0, as the
        // profile cases in FieldValueRules show.
        in.options.ProfessionalMode = true;
        in.options.MoreSaturation = true;
        in.options.SzyfrBox = true;
        // The layout test expects this as one line: quotes become underscores, CR and LF become a
        // space each, and these letters lose their marks.
        in.options.Uwagi = u8("Proszę o \"szybką\" realizację.\r\nDziękuję");
        cases.push_back({"print_full.body", in});
    }
    { // A PDF: no thumbnail part, still image/jpeg; the profile wished for.
        BodyInput in = printInput(QStringLiteral("/home/jan/Cennik.pdf"), 0, u8("13x18 matowy"));
        in.upload.photo = kPdf;
        in.options.PaperCode = 0;
        // A wished profile sends chceprofil 1 whatever the other two profile flags are set to.
        in.upload.WantProfile = true;
        in.upload.place = TakeOrderPlace({}, OrderDescriptionWriter::Sending);
        cases.push_back({"pdf.body", in});
    }
    { // Polish letters in the name, Fuji paper, professional mode only.
        BodyInput in = printInput(u8("/home/jan/Łąka żółta.jpg"), 0, u8("15x21 jedwab"));
        // Paper code 3 is sent as papier 2, so the stored code and the sent value differ here.
        in.options.PaperCode = 3;
        in.options.ProfessionalMode = true;
        cases.push_back({"polish_name.body", in});
    }
    { // 60 characters: the last 50 stay; the 1000th photo; Theta paper.
        // Source index 999 gives the prefix 1000_, which is four digits wide because it is not
        // padded beyond three.
        BodyInput in = printInput(u8("/tmp/Wakacje 09 - Śniardwy, Mikołajki o zachodzie słońca 0017.jpg"), 999,
                                  u8("9x13 metalik"));
        in.options.PaperCode = 4;
        cases.push_back({"long_name.body", in});
    }
    { // The first photo of a run, its caption without a surface word: no grad line.
        BodyInput in = printInput(QStringLiteral("/home/jan/a.jpg"), 0, QStringLiteral("20x30"));
        in.options.PaperCode = 5;
        in.upload.SessionId = 0;
        cases.push_back({"first_no_surface.body", in});
    }
    { // A paper without a code: papier without a value line.
        BodyInput in = printInput(QStringLiteral("/home/jan/b.jpg"), 1, u8("10x15 matowy"));
        // The papier part is present with no value line, so fieldLines returns an empty list, not
        // nullopt.
        in.options.PaperCode = 2;
        cases.push_back({"paper_without_code.body", in});
    }
    { // Both borders: ramka 1 and 2, then ramkakolor.
        BodyInput in = printInput(QStringLiteral("/home/jan/c.jpg"), 2, u8("10x15 matowy"));
        in.options.Ramka4Box = true;
        in.options.Ramka10Box = true;
        in.options.RamkaKolor = 1;
        cases.push_back({"both_borders.body", in});
    }
    { // A gadget product: its own format name, grad 10, quantity from "Ilość: ".
        BodyInput in = printInput(QStringLiteral("/home/jan/kubek.jpg"), 0, u8("Cena: 12,50 zł"));
        // Code 10 sends grad 10 whatever the surface, and kopie takes its number from the "Ilość:
        // " caption.
        in.options.PaperCode = 10;
        in.upload.FormatName = u8("Kubek biały");
        in.upload.CopiesCaption = u8("Ilość: 5");
        cases.push_back({"product.body", in});
    }
    return cases;
}

QString goldenPath(const char* file)
{
    // ZK_FIXTURES has to expand to a string literal, since it is pasted next to "/upload/" inside
    // QStringLiteral.
    return QStringLiteral(ZK_FIXTURES "/upload/") + QLatin1String(file);
}

// The value lines of a text part, read from a body; nullopt when the part is absent.
std::optional<QList<QByteArray>> fieldLines(const QByteArray& body, const char* field)
{
    // The head must match byte for byte, including the lower-case "Content-disposition" and
    // "Content-type" of text parts; the image parts use "Content-Type", so they never match.
    const QByteArray head = QByteArray("--77tordex77-77\r\nContent-disposition: form-data; name=\"") + field +
                            "\"\r\nContent-type: text/plain\r\nContent-Transfer-Encoding: 8bit\r\n\r\n";
    qsizetype at = body.indexOf(head);
    if (at < 0)
        return std::nullopt;
    at += head.size();
    QList<QByteArray> lines;
    // Collects the lines ending in CRLF until the next boundary; for example
    // "367\r\n--77tordex77-77--" gives {"367"}, and a part whose data runs straight into the
    // boundary gives an empty list.
    while (!body.mid(at).startsWith("--77tordex77-77")) {
        const qsizetype end = body.indexOf("\r\n", at);
        // A part that reaches the end of the body without a line end is reported as absent.
        if (end < 0)
            return std::nullopt;
        lines.append(body.mid(at, end - at));
        at = end + 2;
    }
    return lines;
}

// On a failed build the EXPECT records the error text and an empty array comes back, so the
// caller's own checks fail without touching a missing body.
QByteArray bodyOf(const BodyInput& in)
{
    const UploadBodyResult r = build(in);
    EXPECT_TRUE(r.ok()) << r.error.toStdString();
    return r.ok() ? r.body->toByteArray() : QByteArray();
}

// Sets ZENKAVO_LAB_SERVER while it lives.
class LabServerOverride {
public:
    explicit LabServerOverride(const char* hostPort) { qputenv("ZENKAVO_LAB_SERVER", hostPort); }
    // Destruction unsets the variable rather than restoring a value set before the test.
    ~LabServerOverride() { qunsetenv("ZENKAVO_LAB_SERVER"); }
};

// ---------------------------------------------------------------------------
// The body

TEST(UploadBody, MatchesGoldenBodies)
{
    // With ZK_UPDATE_GOLDEN set, each fixture is rewritten from the current output before it is
    // read, so the comparison passes by construction; without it, a missing fixture fails the
    // ASSERT below and ends the loop.
    const bool update = qEnvironmentVariableIsSet("ZK_UPDATE_GOLDEN");
    for (const GoldenCase& c : goldenCases()) {
        const QByteArray body = bodyOf(c.input);
        if (update)
            zk::test::writeAll(goldenPath(c.file), body);
        const QByteArray golden = zk::test::readAll(goldenPath(c.file));
        ASSERT_FALSE(golden.isEmpty()) << c.file;
        EXPECT_EQ(body, golden) << c.file;
    }
}

TEST(UploadBody, LayoutOfThePhotoAndThumbnailParts)
{
    // Case 0 has a .jpg name and source index 4, so the body starts with plik then thumb, both
    // named 005_Rynek.jpg, before the first text part.
    const QByteArray body = bodyOf(goldenCases()[0].input);
    const QByteArray head = "\r\nContent-Type: image/jpeg\r\nContent-Transfer-Encoding: 8bit\r\n\r\n";
    // The photo and thumbnail bytes sit right after the blank line of their heads and are followed
    // directly by the CRLF before the next boundary, with nothing added or escaped.
    EXPECT_TRUE(body.startsWith(
        "--77tordex77-77\r\nContent-disposition: form-data; name=\"plik\"; filename=\"005_Rynek.jpg\"" + head + kPhoto +
        "\r\n--77tordex77-77\r\n"
        "Content-disposition: form-data; name=\"thumb\"; filename=\"005_Rynek.jpg\"" +
        head + kThumb +
        "\r\n--77tordex77-77\r\n"
        "Content-disposition: form-data; name=\"orginalnanazwa\"\r\n"));
    // The last part is wersja with 367 from printInput, then the closing boundary with two
    // trailing dashes and a final CRLF.
    EXPECT_TRUE(body.endsWith("name=\"wersja\"\r\nContent-type: text/plain\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
                              "367\r\n--77tordex77-77--\r\n"));
    // Remarks cleaned to one line of Windows-1250.
    EXPECT_EQ(fieldLines(body, "uwagi"), QList<QByteArray>{"Prosze o _szybka_ realizacje.  Dziekuje"});
    // Unlike the remarks, the address keeps its accented letter, as a single Windows-1250 byte.
    EXPECT_EQ(fieldLines(body, "adres"), QList<QByteArray>{"Foto Rynek, ul. Floria\xF1ska 12"});

    // Case 1 is a PDF: no thumb part, yet its photo part is still typed image/jpeg, and source
    // index 0 gives the prefix 001_.
    const QByteArray pdf = bodyOf(goldenCases()[1].input);
    EXPECT_FALSE(pdf.contains("name=\"thumb\""));
    EXPECT_TRUE(pdf.contains("filename=\"001_Cennik.pdf\"\r\nContent-Type: image/jpeg\r\n"));
}

TEST(UploadBody, FieldValueRules)
{
    using Lines = QList<QByteArray>;
    struct Case {
        const char* what;
        std::function<void(BodyInput&)> set;
        const char* field;
        // An empty list instead means the part exists but carries no value line.
        std::optional<Lines> expected; // nullopt: no such part
    };
    // Each helper returns a setter capturing its argument by value, so the table can store them as
    // std::function after the helper call has returned.
    const auto surface = [](const char* s) { return [s](BodyInput& in) { in.upload.surface = u8(s); }; };
    const auto paper = [](int code) { return [code](BodyInput& in) { in.options.PaperCode = code; }; };
    const auto profile = [](bool want, bool pro, bool more) {
        return [=](BodyInput& in) {
            in.upload.WantProfile = want;
            in.options.ProfessionalMode = pro;
            in.options.MoreSaturation = more;
        };
    };
    // Points to note: paper code 3 is sent as 2 and codes 2 and 7 give an empty papier part; codes
    // 20 and 40 give grad 10 whatever the surface; chceprofil is 1, 0, 2 or 3 for a wished
    // profile, pro with saturation, pro alone and standard.
    const Case cases[] = {
        {"matt", surface("Matowy"), "grad", Lines{"0"}},
        {"gloss", surface("Błysk"), "grad", Lines{"1"}},
        {"metallic", surface("Metalik"), "grad", Lines{"2"}},
        {"silk", surface("Jedwab"), "grad", Lines{"3"}},
        {"no surface", surface(""), "grad", Lines{}},
        {"product ignores surface",
         [](BodyInput& in) {
             // The product code overrides the Matowy surface, which would otherwise send grad 0.
             in.options.PaperCode = 20;
             in.upload.surface = u8("Matowy");
         },
         "grad", Lines{"10"}},
        {"photo book", paper(40), "grad", Lines{"10"}},
        {"AGFA", paper(0), "papier", Lines{"0"}},
        {"Kodak", paper(1), "papier", Lines{"1"}},
        {"Fuji", paper(3), "papier", Lines{"2"}},
        {"Theta", paper(4), "papier", Lines{"4"}},
        {"Xerox", paper(5), "papier", Lines{"5"}},
        {"gadgets", paper(10), "papier", Lines{"10"}},
        {"frames", paper(20), "papier", Lines{"20"}},
        {"calendars", paper(30), "papier", Lines{"30"}},
        {"albums", paper(40), "papier", Lines{"40"}},
        {"code 2", paper(2), "papier", Lines{}},
        {"code 7", paper(7), "papier", Lines{}},
        {"wished profile", profile(true, true, true), "chceprofil", Lines{"1"}},
        {"pro and saturation", profile(false, true, true), "chceprofil", Lines{"0"}},
        {"pro only", profile(false, true, false), "chceprofil", Lines{"2"}},
        {"standard", profile(false, false, true), "chceprofil", Lines{"3"}},
        {"no border", [](BodyInput&) {}, "ramka", Lines{"0"}},
        {"no border, no colour", [](BodyInput& in) { in.options.RamkaKolor = 2; }, "ramkakolor", std::nullopt},
        {"10 mm border",
         [](BodyInput& in) {
             // Colour 0 is still sent here because a border is on, while "no border, no colour"
             // shows ramkakolor is left out entirely without one.
             in.options.Ramka10Box = true;
             in.options.RamkaKolor = 0;
         },
         "ramka", Lines{"2"}},
        {"10 mm border colour",
         [](BodyInput& in) {
             in.options.Ramka10Box = true;
             in.options.RamkaKolor = 0;
         },
         "ramkakolor", Lines{"0"}},
        {"print format", paper(3), "format", Lines{"10x15"}},
        {"photo book format", paper(40), "format", Lines{"10x15"}},
        {"product format",
         [](BodyInput& in) {
             in.options.PaperCode = 30;
             in.upload.FormatName = u8("Kalendarz A3");
         },
         "format", Lines{"Kalendarz A3"}},
        {"product quantity",
         [](BodyInput& in) {
             in.options.PaperCode = 10;
             in.upload.CopiesCaption = u8("Ilość: 12");
         },
         "kopie", Lines{"12"}},
        {"print copies", [](BodyInput&) {}, "kopie", Lines{"2"}},
        {"empty remarks", [](BodyInput&) {}, "uwagi", Lines{""}},
        {"empty place text", [](BodyInput& in) { in.upload.place.text.clear(); }, "adres", Lines{""}},
        {"session", [](BodyInput& in) { in.upload.SessionId = 2147483647; }, "sesja", Lines{"2147483647"}},
        {"invoice", [](BodyInput& in) { in.options.FakturaBox = true; }, "faktura", Lines{"1"}},
        {"forced", [](BodyInput& in) { in.options.WymusBox = true; }, "wymusformat", Lines{"1"}},
        {"encrypted", [](BodyInput& in) { in.options.SzyfrBox = true; }, "szyfrowany", Lines{"1"}},
        // Line ends never reach a value; characters Windows-1250 lacks become "?".
        {"typed address", [](BodyInput& in) { in.upload.place.text = u8("ul. Długa 5\r\n31-147 Kraków\n€ ✓"); },
         "adres", Lines{"ul. D\xB3uga 5  31-147 Krak\xF3w \x80 ?"}},
        {"product name",
         [](BodyInput& in) {
             in.options.PaperCode = 10;
             in.upload.FormatName = u8("Kubek\r\nbiały");
         },
         "format", Lines{"Kubek  bia\xB3y"}},
        {"name", [](BodyInput& in) { in.upload.uploadName = u8("001_a\r\n\"b\".jpg"); }, "orginalnanazwa",
         Lines{"001_a___b_.jpg"}},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh baseline, so no setter leaks into the next case.
        BodyInput in = printInput(QStringLiteral("/home/jan/a.jpg"), 0, u8("10x15 matowy"));
        c.set(in);
        // Comparing the optionals separates a missing part (nullopt) from a part with no value
        // line (empty list).
        EXPECT_EQ(fieldLines(bodyOf(in), c.field), c.expected) << c.what;
    }
}

TEST(UploadBody, TheUploadNameIsTheSameInEveryPart)
{
    BodyInput in = printInput(QStringLiteral("/home/jan/a.jpg"), 0, u8("10x15 matowy"));
    // Both quotes and the tab each become an underscore and ż becomes z, giving 001__z__.jpg in
    // the plik and thumb filename attributes and in orginalnanazwa.
    in.upload.uploadName = u8("001_\"ż\"\t.jpg");
    const QByteArray body = bodyOf(in);
    EXPECT_EQ(body.count("filename=\"001__z__.jpg\"\r\n"), 2);
    EXPECT_EQ(fieldLines(body, "orginalnanazwa"), QList<QByteArray>{"001__z__.jpg"});
}

TEST(UploadBody, APartHoldingTheBoundaryIsNotSendable)
{
    const QByteArray boundary = "--77tordex77-77";
    struct Case {
        const char* what;
        std::function<void(BodyInput&)> set;
    };
    // The bare photo case has no leading dashes, so the build rejects the boundary token anywhere
    // in any part, not only as a full delimiter line.
    const Case cases[] = {
        {"photo", [&](BodyInput& in) { in.upload.photo = kPhoto + "\r\n" + boundary + "--\r\n" + kPhoto; }},
        {"photo, bare",
         [](BodyInput& in) {
             in.upload.photo = "\xFF\xD8"
                               "77tordex77-77\xFF\xD9";
         }},
        {"thumbnail", [&](BodyInput& in) { in.upload.thumbnail = boundary + "\r\n"; }},
        {"name", [](BodyInput& in) { in.upload.uploadName = QStringLiteral("001_77tordex77-77.jpg"); }},
        {"remarks", [&](BodyInput& in) { in.options.Uwagi = QString::fromLatin1(boundary); }},
        {"address", [](BodyInput& in) { in.upload.place.text = QStringLiteral("x 77tordex77-77 y"); }},
    };
    for (const Case& c : cases) {
        BodyInput in = printInput(QStringLiteral("/home/jan/a.jpg"), 0, u8("10x15 matowy"));
        c.set(in);
        const UploadBodyResult r = build(in);
        // A rejected build still carries a non-empty error message that the caller can show.
        EXPECT_FALSE(r.ok()) << c.what;
        EXPECT_FALSE(r.error.isEmpty()) << c.what;
    }
}

TEST(UploadBody, StreamsTheSharedPhotoInAnyChunkSize)
{
    // A photo of a realistic size, not a multiple of any chunk size below.
    QByteArray photo(3'000'017, Qt::Uninitialized);
    for (qsizetype i = 0; i < photo.size(); ++i)
        photo[i] = char((i * 131 + i / 7) & 0xFF);
    // Removes any chance occurrence of the boundary token, which would make the build fail like
    // the cases of the previous test.
    photo.replace("77tordex77-77", "xxxxxxxxxxxxx");
    BodyInput in = printInput(QStringLiteral("/home/jan/a.jpg"), 0, u8("10x15 matowy"));
    in.upload.photo = photo;

    const UploadBodyResult r = build(in);
    ASSERT_TRUE(r.ok());
    const UploadBody& body = *r.body;
    const QByteArray whole = body.toByteArray();
    EXPECT_EQ(body.size(), whole.size());
    // The photo data begins right after the first blank line, which ends the plik part head.
    EXPECT_EQ(whole.mid(whole.indexOf("\r\n\r\n") + 4, photo.size()), photo);

    // The photo is referenced, not copied.
    bool shared = false;
    // Comparing data pointers shows that a segment points at the caller's photo buffer rather than
    // at a copy.
    for (const QByteArray& seg : body.segments())
        shared = shared || seg.constData() == photo.constData();
    EXPECT_TRUE(shared);

    // 10'000'000 is larger than the whole body, so one read returns everything.
    for (qint64 chunk : {1, 7, 16384, 65536, 10'000'000}) {
        if (chunk == 1) {
            // Byte by byte around the segment edges only: the head and the tail.
            QByteArray out;
            char c = 0;
            for (qint64 at = 0; at < 200; ++at) {
                // Each single-byte read inside the body returns exactly 1.
                ASSERT_EQ(body.read(at, &c, 1), 1);
                out += c;
            }
            EXPECT_EQ(out, whole.left(200));
            continue;
        }
        QByteArray out;
        QByteArray buffer(chunk, '\0');
        for (qint64 at = 0;;) {
            const qint64 n = body.read(at, buffer.data(), chunk);
            // A read at the end returns 0, which ends the loop; a short read in between is only
            // appended, never treated as an error.
            if (n == 0)
                break;
            ASSERT_LE(n, chunk);
            out.append(buffer.constData(), n);
            at += n;
        }
        EXPECT_EQ(out, whole) << "chunk " << chunk;
    }
    char c = 0;
    // Reads at the size, at a negative offset or with zero length all return 0 rather than
    // failing.
    EXPECT_EQ(body.read(body.size(), &c, 1), 0);
    EXPECT_EQ(body.read(-1, &c, 1), 0);
    EXPECT_EQ(body.read(0, &c, 0), 0);
    // The boundary is quoted in the header, while the body's delimiters use it unquoted with the
    // two leading dashes.
    EXPECT_EQ(std::string(kUploadContentType), "multipart/form-data; boundary=\"77tordex77-77\"");
}

TEST(UploadBody, AnEmptyPhotoStillGivesAWellFormedBody)
{
    // A .pdf name, so no thumb part sits between the photo and the first text part.
    BodyInput in = printInput(QStringLiteral("/home/jan/a.pdf"), 0, u8("10x15 matowy"));
    in.upload.photo.clear();
    const QByteArray body = bodyOf(in);
    // With no photo bytes the blank line ending the head is followed directly by the CRLF and
    // boundary that open orginalnanazwa.
    EXPECT_TRUE(body.contains("Content-Transfer-Encoding: 8bit\r\n\r\n\r\n--77tordex77-77\r\n"
                              "Content-disposition: form-data; name=\"orginalnanazwa\""));
}

// ---------------------------------------------------------------------------
// Names, formats and sizes

TEST(UploadNames, CleanUploadName)
{
    // Going by the cases, lower-case Polish letters lose their marks except ń, capitals keep
    // theirs, quotes, backquotes, apostrophes and control characters become underscores, and
    // *\?<>| are kept.
    const std::pair<const char*, const char*> cases[] = {
        {"Łąka żółta.jpg", "Łaka zolta.jpg"},
        {"źżśęćółą ŹŻŚĘĆÓŁĄ ń Ń.jpg", "zzsecola ŹŻŚĘĆÓŁĄ ń Ń.jpg"},
        {"it's `a` \"b\".jpg", "it_s _a_ _b_.jpg"},
        {"a\tb\rc\nd\x01"
         "e\x7F"
         "f.jpg",
         "a_b_c_d_e_f.jpg"},
        {"a\u0085b.jpg", "a_b.jpg"}, // a C1 control
        {"*\\?<>|.jpg", "*\\?<>|.jpg"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(CleanUploadName(u8(in)), u8(out)) << in;
        // Cleaning twice gives the same result, so a name already cleaned can safely pass through
        // again.
        EXPECT_EQ(CleanUploadName(CleanUploadName(u8(in))), u8(out)) << in;
    }
}

TEST(UploadNames, NumberedByThePhotosPositionInTheOrder)
{
    struct Case {
        const char* path;
        int sourceIndex;
        const char* name;
    };
    // The prefix is sourceIndex + 1 padded with zeros to three digits and wider numbers are
    // unpadded; the base name keeps its last 50 characters, so 51 digits lose the first one.
    const Case cases[] = {
        {"/home/jan/Łąka żółta.jpg", 0, "001_Łaka zolta.jpg"},
        {"/home/jan/a.jpg", 11, "012_a.jpg"},
        {"a.jpg", 98, "099_a.jpg"},
        {"/x/a.jpg", 999, "1000_a.jpg"},
        {"/x/a.jpg", 12344, "12345_a.jpg"},
        // 60 characters keep their last 50, counted as characters, not bytes.
        {"/tmp/Wakacje 09 - Śniardwy, Mikołajki o zachodzie słońca 0017.jpg", 4,
         "005_ - Śniardwy, Mikolajki o zachodzie slońca 0017.jpg"},
        {"/tmp/12345678901234567890123456789012345678901234567890", 0,
         "001_12345678901234567890123456789012345678901234567890"},
        {"/tmp/123456789012345678901234567890123456789012345678901", 0,
         "001_23456789012345678901234567890123456789012345678901"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UploadName(u8(c.path), c.sourceIndex), u8(c.name)) << c.path;
}

TEST(UploadNames, JpegByTheLastFourCharacters)
{
    // The test is the last four characters compared without case, so ".jpg" alone passes while
    // "jpg" and ".jpeg" fail.
    EXPECT_TRUE(IsJpegUpload(QStringLiteral("/a/b.jpg")));
    EXPECT_TRUE(IsJpegUpload(QStringLiteral("/a/b.JPG")));
    EXPECT_TRUE(IsJpegUpload(QStringLiteral(".jpg")));
    EXPECT_FALSE(IsJpegUpload(QStringLiteral("/a/b.jpeg")));
    EXPECT_FALSE(IsJpegUpload(QStringLiteral("/a/b.pdf")));
    EXPECT_FALSE(IsJpegUpload(QStringLiteral("jpg")));
}

TEST(UploadFormats, CaptionSplitAndPlaceholders)
{
    struct Case {
        const char* caption;
        const char* carried;
        const char* format;
        const char* surface;
    };
    // The caption's own surface word wins over carried, as "13x...25 matowy" with Jedwab carried
    // gives Matowy; carried is used only when the caption has no surface, as for "20x30".
    const Case cases[] = {
        {"10x...30 błyszczący", "", "10x15", "Błysk"}, {"13x...25 matowy", "Jedwab", "13x18", "Matowy"},
        {"11x...30 matowy", "", "11", "Matowy"},       {"20x30", "", "20x30", ""},
        {"20x30", "Metalik", "20x30", "Metalik"},      {"9x13 metalik", "", "9x13", "Metalik"},
    };
    for (const Case& c : cases) {
        const UploadFormat f = SplitUploadFormat(u8(c.caption), u8(c.carried));
        EXPECT_EQ(f.format, u8(c.format)) << c.caption;
        EXPECT_EQ(f.surface, u8(c.surface)) << c.caption;
    }
}

TEST(UploadFormats, SizeLimitOfSmallFormats)
{
    struct Case {
        const char* format;
        QSize size;
        std::optional<QSize> target;
    };
    // The long side is capped at SmallFormatLimit and the short side scaled and rounded down, at
    // least 1: 13x18 at 4000x3000 gives 1980 and 3000 × 1980 / 4000 = 1485; 9x13 at 1500x1000
    // gives 1000 × 1430 / 1500 = 953.33, so 953. Photos within the limit, other formats, captions
    // with a surface and a zero size all give nullopt.
    const Case cases[] = {
        {"10x15", {3000, 2000}, QSize(1650, 1100)},
        {"10x15", {2000, 3000}, QSize(1100, 1650)},
        {"10x15", {2000, 2000}, QSize(1650, 1650)},
        {"13x18", {1800, 1200}, std::nullopt},
        {"13x18", {4000, 3000}, QSize(1980, 1485)},
        {"9x13", {1500, 1000}, QSize(1430, 953)},
        {"9x13", {1000, 1500}, QSize(953, 1430)},
        {"10x15", {1650, 1100}, std::nullopt}, // at the limit
        {"10x15", {1651, 1100}, QSize(1650, 1099)},
        {"10x15", {6000, 4000}, QSize(1650, 1100)},
        {"10x15", {1000, 1651}, QSize(999, 1650)}, // 999.39 rounds down
        {"10x15", {100000, 10}, QSize(1650, 1)},   // never below one pixel
        {"15x21", {6000, 4000}, std::nullopt},
        {"10x15 matowy", {6000, 4000}, std::nullopt},
        {"10x...30", {6000, 4000}, std::nullopt}, // the caller resolves placeholders first
        {"10x15", {0, 0}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UploadSizeLimit(QString::fromLatin1(c.format), c.size), c.target)
            << c.format << " " << c.size.width() << "x" << c.size.height();
    EXPECT_EQ(SmallFormatLimit(QStringLiteral("10x15")), 1650);
    EXPECT_EQ(SmallFormatLimit(QStringLiteral("9x13")), 1430);
    EXPECT_EQ(SmallFormatLimit(QStringLiteral("13x18")), 1980);
}

TEST(UploadFormats, ThumbnailSize)
{
    // A wider photo gets width 160, otherwise height 100, with the other side scaled and rounded
    // to nearest, at least 1: 1650x1100 gives 1100 × 160 / 1650 = 106.67, so 107, beyond 100. A
    // zero size gives an empty QSize.
    const std::pair<QSize, QSize> cases[] = {
        {{1650, 1100}, {160, 107}}, // 106.67
        {{1100, 1650}, {67, 100}},  // 66.67
        {{1650, 1650}, {100, 100}}, {{3000, 2000}, {160, 107}},
        {{80, 50}, {160, 100}}, // a small photo is enlarged
        {{10000, 10}, {160, 1}},    {{0, 0}, {}},
    };
    for (const auto& [size, thumb] : cases)
        EXPECT_EQ(UploadThumbnailSize(size), thumb) << size.width() << "x" << size.height();
}

// ---------------------------------------------------------------------------
// Order session

TEST(UploadSession, SessionAnswer)
{
    // Only decimal digits between the first opening tag and the first closing tag count, and the
    // value must fit in an int; anything else, including signs, spaces, capital tags or an
    // overflow, gives 0, so 0 doubles as no session.
    const std::pair<const char*, int> cases[] = {
        {"<sesja>4711</sesja>", 4711},
        {"<html><body>OK<sesja>12</sesja></body></html>\r\n", 12},
        {"<sesja>0042</sesja>", 42},
        {"<sesja>1</sesja><sesja>2</sesja>", 1},
        {"<sesja>2147483647</sesja>", INT_MAX},
        {"<sesja>abc</sesja>", 0},
        {"<sesja>12a</sesja>", 0},
        {"<sesja>4711", 0},                 // no closing tag
        {"4711</sesja>", 0},                // no opening tag
        {"</sesja>4711<sesja>", 0},         // reversed
        {"</sesja><sesja>4711</sesja>", 0}, // the first closing tag comes first
        {"<sesja>$10</sesja>", 0},
        {"<sesja>0x10</sesja>", 0},
        {"<sesja>-5</sesja>", 0},
        {"<sesja>+5</sesja>", 0},
        {"<sesja> 5</sesja>", 0},
        {"<sesja>2147483648</sesja>", 0}, // over 32 bits
        {"<sesja>99999999999999999999999</sesja>", 0},
        {"<sesja></sesja>", 0},
        {"<SESJA>5</SESJA>", 0},
        {"", 0},
    };
    for (const auto& [answer, id] : cases)
        EXPECT_EQ(SessionAnswer(QByteArray(answer)), id) << answer;
}

// ---------------------------------------------------------------------------
// Servers

const char* const kServers = "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n"
                             "<dane><serwery>"
                             "<serwer Adres=\"http://upload1.example.com\" sciezka=\"/~proto3/\" port=\"8080\" "
                             "Nazwa=\"\xA3\xF3\x64\x9F\" prio=\"1\"/>"
                             "<cokolwiek Adres=\"HTTP://upload2.example.com\" sciezka=\"/~proto5/\"/>"
                             "<serwer Adres=\"xhttp://upload3.example.com\"/>"
                             "</serwery><inne><serwer Adres=\"nie.ten.pl\"/></inne></dane>";

TEST(UploadServers, ReadsTheFirstChildsServersInOrder)
{
    const std::optional<ServerList> list = ReadServerList(kServers);
    ASSERT_TRUE(list.has_value());
    const ServerList expected = {
        {QStringLiteral("upload1.example.com"), QStringLiteral("/~proto3/"), QStringLiteral("8080"), u8("Łódź"),
         QStringLiteral("1")},
        // A scheme in capitals is removed too.
        {QStringLiteral("upload2.example.com"), QStringLiteral("/~proto5/"), {}, {}, {}},
        {QStringLiteral("xhttp://upload3.example.com"), {}, {}, {}, {}},
    };
    EXPECT_EQ(*list, expected);

    // The first server of the file for prints, ahead of the default row.
    const std::optional<ServerRow> chosen = ChooseUploadServer(*list, 1, 0, true);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, expected[0]);
    // For paper 1 the default row is appended after the three file entries, while for paper 40
    // with 4 as the third argument the list is returned unchanged.
    EXPECT_EQ(CompleteServerList(*list, 1, 0, true).size(), 4u);
    EXPECT_EQ(CompleteServerList(*list, 1, 0, true).back(), DefaultServerRow(true, 1));
    EXPECT_EQ(CompleteServerList(*list, 40, 4, true), *list);
}

TEST(UploadServers, MissingMalformedAndEmptyFiles)
{
    zk::test::TempHome home;
    // A missing file, an unclosed element and empty text all give nullopt, while a well-formed
    // file without entries gives an empty list.
    EXPECT_FALSE(LoadServerList(home.file(QStringLiteral("serwery.xml"))).has_value());
    zk::test::writeAll(home.file(QStringLiteral("serwery.xml")), "<dane><serwery><serwer Adres=\"a\"></dane>");
    EXPECT_FALSE(LoadServerList(home.file(QStringLiteral("serwery.xml"))).has_value());
    EXPECT_FALSE(ReadServerList({}).has_value());

    zk::test::writeAll(home.file(QStringLiteral("serwery.xml")), kServers);
    const std::optional<ServerList> fromFile = LoadServerList(home.file(QStringLiteral("serwery.xml")));
    ASSERT_TRUE(fromFile.has_value());
    EXPECT_EQ(*fromFile, *ReadServerList(kServers));

    for (const char* empty : {"<dane/>", "<dane><serwery/></dane>", "<dane><serwery>\r\n</serwery></dane>"}) {
        const std::optional<ServerList> list = ReadServerList(empty);
        ASSERT_TRUE(list.has_value()) << empty;
        EXPECT_TRUE(list->empty()) << empty;
        // No entries: prints go to the main order server, products are not sent.
        EXPECT_EQ(ChooseUploadServer(*list, 1, 0, true),
                  (ServerRow{LabHost(LabServer::MainOrder), QStringLiteral("/~proto3/"), QStringLiteral("80"),
                             QStringLiteral("lumikor"), QStringLiteral("0")}))
            << empty;
        // Paper 40 and paper 10 get no server when the list is empty, so such photos cannot be
        // sent.
        EXPECT_FALSE(ChooseUploadServer(*list, 40, 4, true).has_value()) << empty;
        EXPECT_FALSE(ChooseUploadServer(*list, 10, 1, true).has_value()) << empty;
    }
}

TEST(UploadServers, ThetaAndXeroxGoToTheirOwnServers)
{
    const ServerList list = *ReadServerList(kServers);
    const ServerRow theta{LabHost(LabServer::ThetaPrint), QStringLiteral("/~proto3/"), QStringLiteral("80"),
                          QStringLiteral("Theta"), QStringLiteral("0")};
    const ServerRow xerox{LabHost(LabServer::XeroxPrint), QStringLiteral("/~xerox/"), QStringLiteral("80"),
                          QStringLiteral("Xerox"), QStringLiteral("0")};
    // Paper codes 4 and 5 ignore the file and go to fixed rows on their own hosts, even with an
    // empty list.
    EXPECT_EQ(ChooseUploadServer(list, 4, 0, true), theta);
    EXPECT_EQ(ChooseUploadServer(list, 5, 0, true), xerox);
    EXPECT_EQ(ChooseUploadServer({}, 4, 0, true), theta);
    // For paper 5 the completed list holds only that fixed row, dropping the file's entries.
    EXPECT_EQ(CompleteServerList(list, 5, 0, true), ServerList{xerox});
    // With the last argument false the fallback is the second lab host on /~proto/.
    EXPECT_EQ(ChooseUploadServer({}, 1, 0, false),
              (ServerRow{LabHost(LabServer::SecondLab), QStringLiteral("/~proto/"), QStringLiteral("80"),
                         QStringLiteral("lab"), QStringLiteral("0")}));
}

TEST(UploadServers, TheTestLabReplacesEveryHost)
{
    // Must be constructed before ReadServerList and ChooseUploadServer run, since they replace
    // each host with the override's host and port while keeping the path from the file.
    const LabServerOverride lab("127.0.0.1:8765");
    const ServerList list = *ReadServerList(kServers);
    ASSERT_EQ(list.size(), 3u);
    for (const ServerRow& row : list)
        EXPECT_EQ(row.address, QStringLiteral("127.0.0.1:8765"));
    EXPECT_EQ(list[1].path, QStringLiteral("/~proto5/"));
    for (int paper : {1, 4, 5})
        EXPECT_EQ(ChooseUploadServer({}, paper, 0, true)->address, QStringLiteral("127.0.0.1:8765")) << paper;
    EXPECT_EQ(UploadUrl(list[0]), QStringLiteral("http://127.0.0.1:8765/~proto3/upload.php"));
    EXPECT_EQ(SessionDeleteUrl(7, true), QStringLiteral("http://127.0.0.1:8765/~proto3/sessdel.php?id=7"));
}

TEST(UploadServers, ScriptAddresses)
{
    const ServerRow server{
        QStringLiteral("upload1.example.com"), QStringLiteral("/~proto3/"), QStringLiteral("8080"), {}, {}};
    // The second argument adds sesja=new before ver; the row's port 8080 does not appear in any of
    // these URLs.
    EXPECT_EQ(SessionUrl(server, true, 367),
              QStringLiteral("http://upload1.example.com/~proto3/index.php?sesja=new&ver=367"));
    EXPECT_EQ(SessionUrl(server, false, 367), QStringLiteral("http://upload1.example.com/~proto3/index.php?ver=367"));
    EXPECT_EQ(UploadUrl(server), QStringLiteral("http://upload1.example.com/~proto3/upload.php"));
    // SessionDeleteUrl takes no server row: true uses the main order host on /~proto3/, false the
    // second lab host on /~proto/.
    EXPECT_EQ(SessionDeleteUrl(4711, true), QStringLiteral("http://") + LabHost(LabServer::MainOrder) +
                                                QStringLiteral("/~proto3/sessdel.php?id=4711"));
    EXPECT_EQ(SessionDeleteUrl(4711, false), QStringLiteral("http://") + LabHost(LabServer::SecondLab) +
                                                 QStringLiteral("/~proto/sessdel.php?id=4711"));
}

} // namespace
