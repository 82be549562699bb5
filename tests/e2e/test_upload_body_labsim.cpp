// The client's upload bodies read back by the test lab server's strict parser:
// every body the builder makes, and every golden body, is accepted, and each
// field reads back as the client meant it.
#include "UploadParser.h"

#include "lab/rules/Upload.h"
#include "platform/text/Win1250.h"

#include "TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Converts a UTF-8 literal to the Windows-1250 bytes the body carries, so the expected field lines
// compare byte for byte with what the parser reads back.
std::string cp1250(const char* utf8)
{
    return zk::toWin1250(QString::fromUtf8(utf8)).toStdString();
}

// Gives the input's bytes as a std::string, the type the parsed photo and thumbnail come back in.
std::string str(const QByteArray& bytes)
{
    return bytes.toStdString();
}

// The fields list is compared whole with EXPECT_EQ, so its order matters and a field a case leaves
// out must be absent from the body; its first entry must be the upload name, because the test
// reads the name from there.
struct Case {
    const char* what;
    OrderOptions options;
    UploadBodyInput input;
    std::vector<labsim::Field> fields; // every field, in body order
};

OrderOptions baseOptions()
{
    OrderOptions o;
    o.PaperCode = 1;
    return o;
}

// Shared input for every case; each case then changes only what it tests.
UploadBodyInput baseInput(const char* path, int sourceIndex)
{
    UploadBodyInput in;
    in.uploadName = UploadName(QString::fromUtf8(path), sourceIndex);
    // sizeof photo - 1 drops only the terminator the literal adds and keeps the embedded zero
    // byte; a QByteArray built from the pointer alone would stop at that zero. The test later
    // requires the parser to return these bytes, CR LF pairs and dashes included, unchanged.
    static const char photo[] = "\xFF\xD8\xFF\xE0\r\n--77tordex77\r\n\0\xFF\xD9";
    in.photo = QByteArray(photo, sizeof photo - 1);
    // Only a path IsJpegUpload accepts gets a thumbnail, so the PDF case goes without one, and the
    // test expects the parsed thumbnail's presence to match.
    if (IsJpegUpload(QString::fromUtf8(path)))
        in.thumbnail = QByteArray("\xFF\xD8small\xFF\xD9");
    in.SessionId = 1001;
    // The caption is split into format and surface; in every case without a FormatName the format
    // reads back as "10x15".
    const UploadFormat f = SplitUploadFormat(QString::fromUtf8("10x...30 błyszczący"), {});
    in.format = f.format;
    in.surface = f.surface;
    // The count is read out of the caption text: "Liczba kopii: 2" reads back as kopie "2", and
    // the product case's "Ilość: 5" as "5".
    in.CopiesCaption = QStringLiteral("Liczba kopii: 2");
    in.place = {QStringLiteral("KRK1"), QString::fromUtf8("Foto Rynek, ul. Floriańska 12")};
    in.ProgramVersion = 367;
    return in;
}

std::vector<Case> cases()
{
    std::vector<Case> out;
    {
        // Source index 6 becomes the "007_" prefix; in the expected name ą, ż, ó and ł turn into
        // a, z, o and l while Ł stays.
        UploadBodyInput in = baseInput("/home/jan/Łąka żółta.JPG", 6);
        OrderOptions o = baseOptions();
        // Both frame boxes on give two ramka lines, "1" then "2"; RamkaKolor 2 adds ramkakolor,
        // which the other cases leave out.
        o.Ramka4Box = true;
        o.Ramka10Box = true;
        o.RamkaKolor = 2;
        o.FakturaBox = true;
        o.WymusBox = true;
        o.ProfessionalMode = true;
        o.MoreSaturation = true;
        o.SzyfrBox = true;
        // CR and LF each become a space, so "Proszę\r\nszybko" reads back as "Prosze  szybko" with
        // two spaces.
        o.Uwagi = QString::fromUtf8("Proszę\r\nszybko");
        const std::string name = cp1250("007_Łaka zolta.JPG");
        out.push_back({"print, every field",
                       o,
                       in,
                       {{"orginalnanazwa", {name}},
                        {"sesja", {"1001"}},
                        {"format", {"10x15"}},
                        {"grad", {"1"}},
                        {"papier", {"1"}},
                        {"kopie", {"2"}},
                        {"adres", {cp1250("Foto Rynek, ul. Floriańska 12")}},
                        {"punktid", {"KRK1"}},
                        {"faktura", {"1"}},
                        {"ramka", {"1", "2"}},
                        {"ramkakolor", {"2"}},
                        {"wymusformat", {"1"}},
                        {"chceprofil", {"0"}},
                        {"szyfrowany", {"1"}},
                        {"uwagi", {"Prosze  szybko"}},
                        {"wersja", {"367"}}}});
    }
    {
        // Index 0 gives the "001_" prefix, and the PDF name gets no thumbnail part.
        UploadBodyInput in = baseInput("/home/jan/Cennik.pdf", 0);
        OrderOptions o = baseOptions();
        // With PaperCode 2 and the surface cleared, grad and papier read back as fields with no
        // lines at all, not as empty strings.
        o.PaperCode = 2;
        in.surface.clear();
        in.WantProfile = true;
        // The newline in the address reads back as a single space.
        in.place = {QStringLiteral("YYY"), QString::fromUtf8("ul. Długa 5\n31-147 Kraków")};
        out.push_back({"PDF, paper without code, no surface",
                       o,
                       in,
                       {{"orginalnanazwa", {"001_Cennik.pdf"}},
                        {"sesja", {"1001"}},
                        {"format", {"10x15"}},
                        {"grad", {}},
                        {"papier", {}},
                        {"kopie", {"2"}},
                        {"adres", {cp1250("ul. Długa 5 31-147 Kraków")}},
                        {"punktid", {"YYY"}},
                        {"faktura", {"0"}},
                        {"ramka", {"0"}},
                        {"wymusformat", {"0"}},
                        {"chceprofil", {"1"}},
                        {"szyfrowany", {"0"}},
                        {"uwagi", {""}},
                        {"wersja", {"367"}}}});
    }
    {
        UploadBodyInput in = baseInput("/home/jan/kubek.jpg", 1);
        OrderOptions o = baseOptions();
        // PaperCode 10 reads back as both grad and papier "10"; with ProfessionalMode on,
        // chceprofil reads "2" here, while the first case, also professional but with no
        // FormatName, reads "0".
        o.PaperCode = 10;
        in.FormatName = QString::fromUtf8("Kubek biały");
        in.CopiesCaption = QString::fromUtf8("Ilość: 5");
        // A zero session id is still written, as "0".
        in.SessionId = 0;
        o.ProfessionalMode = true;
        out.push_back({"product",
                       o,
                       in,
                       {{"orginalnanazwa", {"002_kubek.jpg"}},
                        {"sesja", {"0"}},
                        {"format", {cp1250("Kubek biały")}},
                        {"grad", {"10"}},
                        {"papier", {"10"}},
                        {"kopie", {"5"}},
                        {"adres", {cp1250("Foto Rynek, ul. Floriańska 12")}},
                        {"punktid", {"KRK1"}},
                        {"faktura", {"0"}},
                        {"ramka", {"0"}},
                        {"wymusformat", {"0"}},
                        {"chceprofil", {"2"}},
                        {"szyfrowany", {"0"}},
                        {"uwagi", {""}},
                        {"wersja", {"367"}}}});
    }
    return out;
}

TEST(UploadBodyLabsim, TheLabReadsBackEveryField)
{
    for (const Case& c : cases()) {
        const UploadBodyResult built = BuildUploadBody(c.options, c.input);
        ASSERT_TRUE(built.ok()) << c.what << ": " << built.error.toStdString();
        const QByteArray body = built.body->toByteArray();
        const labsim::ParseResult parsed = labsim::parseUploadBody(std::string_view(body.constData(), body.size()));
        ASSERT_TRUE(parsed.upload.has_value()) << c.what << ": " << parsed.error;
        const labsim::ParsedUpload& up = *parsed.upload;
        // The name is checked against the first expected field's first line, so every case must
        // list orginalnanazwa first.
        EXPECT_EQ(up.name, c.fields.front().lines.front()) << c.what;
        EXPECT_EQ(up.photo, str(c.input.photo)) << c.what;
        EXPECT_EQ(up.thumb.has_value(), c.input.thumbnail.has_value()) << c.what;
        if (up.thumb && c.input.thumbnail) {
            EXPECT_EQ(*up.thumb, str(*c.input.thumbnail)) << c.what;
        }
        // The whole list is compared, so an extra, missing or reordered field fails the case.
        EXPECT_EQ(up.fields, c.fields) << c.what;
    }
}

TEST(UploadBodyLabsim, TheLabAcceptsEveryGoldenBody)
{
    const QDir dir(QStringLiteral(ZK_FIXTURES "/upload"));
    const QStringList files = dir.entryList({QStringLiteral("*.body")}, QDir::Files, QDir::Name);
    // The floor of eight keeps the test from passing on an empty or misplaced fixture folder,
    // where the loop would check nothing.
    ASSERT_GE(files.size(), 8);
    for (const QString& file : files) {
        const QByteArray body = zk::test::readAll(dir.filePath(file));
        const labsim::ParseResult parsed = labsim::parseUploadBody(std::string_view(body.constData(), body.size()));
        ASSERT_TRUE(parsed.upload.has_value()) << file.toStdString() << ": " << parsed.error;
        // The thumbnail part goes with a JPEG name only.
        EXPECT_EQ(parsed.upload->thumb.has_value(), IsJpegUpload(QString::fromStdString(parsed.upload->name)))
            << file.toStdString();
        // Every golden body carries program version 367.
        EXPECT_EQ(parsed.upload->values("wersja"), std::vector<std::string>{"367"}) << file.toStdString();
    }
}

} // namespace
