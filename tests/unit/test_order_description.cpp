/*
 * Tests the order description rules. WriteOrderDescription turns an order's options plus one
 * photo's input into lines, Base64 bytes and the surface to carry to the next photo.
 * ReadOrderDescription decodes plain or Base64 bytes and looks keys up, and TakeOrderPlace chooses
 * the PUNKTABR code and PUNKT text. SaveOrderDescription stores the bytes, and the Temp/ and
 * archive naming functions pick free names. Most writer tests start from printInput, change a few
 * fields and compare the Sending and Disc writers side by side. Golden files pin the exact bytes
 * and are rewritten when ZK_UPDATE_GOLDEN is set.
 */
#include "lab/rules/OrderDescription.h"
#include "lab/rules/TempNames.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>
#include <set>

namespace {

// A fixed write time makes every DATA line identical, so expected lines and golden bytes never
// depend on the clock.
const QDateTime kWritten(QDate(2009, 8, 12), QTime(10, 30, 5));
// Written verbatim inside square brackets as the first line of every description.
const QString kCaption = QStringLiteral("Zenkavo Client 3.67p");

// Converts each UTF-8 literal to a QString, so that expected lines with non-ASCII letters compare
// exactly with the writer's output.
QStringList u8(std::initializer_list<const char*> lines)
{
    QStringList out;
    for (const char* l : lines)
        out.append(QString::fromUtf8(l));
    return out;
}

// One photo's file as the tests make it: the order's options and the photo's
// own input.
struct Described {
    OrderOptions options;
    OrderDescriptionInput photo;
};

// Every writer test goes through here, so a change to WriteOrderDescription's signature touches
// only this line.
OrderDescription write(const Described& d)
{
    return WriteOrderDescription(d.options, d.photo);
}

// The base input for the writer tests: paper code 1, a copies caption of two, a fixed point and
// the fixed write time. The writer field keeps its default, which the tests treat as the Sending
// writer; only Disc is ever set explicitly.
Described printInput()
{
    Described in;
    in.photo.Caption = kCaption;
    in.photo.FormatCaption = QString::fromUtf8("13x18 matowy");
    in.photo.CopiesCaption = QStringLiteral("Liczba kopii: 2");
    in.options.PaperCode = 1;
    // The place is set directly rather than through TakeOrderPlace, so PUNKTABR and PUNKT carry
    // exactly these two strings.
    in.photo.place = {QStringLiteral("KRK1"), QString::fromUtf8("Kraków, ul. Długa 5")};
    in.photo.written = kWritten;
    return in;
}

// ---------------------------------------------------------------------------
// The writer against golden files. The expected lines are checked by hand;
// the golden files pin the bytes (Windows-1250, Base64, line layout).

struct GoldenCase {
    // The file's name under the ftn folder of the test data.
    const char* file;
    Described input;
    // The decoded lines expected from the input, checked by hand.
    QStringList lines;
};

// The order of the cases matters, because later tests take element 0 as the fully populated
// Sending input.
std::vector<GoldenCase> goldenCases()
{
    std::vector<GoldenCase> cases;

    { // A print order with every field: login caption, both borders, invoice, forced
      // format, professional mode with more saturation, encryption.
        Described in = printInput();
        // A longer caption is not cut; the whole text goes between the brackets.
        in.photo.Caption = QStringLiteral("Zenkavo Client 3.67p (zalogowany jako jan.kowalski)");
        in.photo.place = {QStringLiteral("KRK1"), QString::fromUtf8("Kraków, ul. Długa 5 – Foto Żółw")};
        in.options.FakturaBox = true;
        in.options.Ramka4Box = true;
        in.options.Ramka10Box = true;
        // RAMKAKOLOR appears only because a border box is set; BorderLines shows it missing when
        // neither box is.
        in.options.RamkaKolor = 1;
        in.options.WymusBox = true;
        in.options.ProfessionalMode = true;
        // ProfessionalMode together with MoreSaturation, with no profile wish, gives CHCEPROFIL=2
        // in the Sending writer.
        in.options.MoreSaturation = true;
        in.options.SzyfrBox = true;
        cases.push_back({"print_full.ftn", in,
                         u8({"[Zenkavo Client 3.67p (zalogowany jako jan.kowalski)]", "FORMAT=13x18", "GRAD=Matowy",
                             "PAPIER=Kodak", "KOPIE=2", "PUNKTABR=KRK1", "PUNKT=Kraków, ul. Długa 5 – Foto Żółw",
                             "FAKTURA=1", "RAMKA=1", "RAMKA=2", "RAMKAKOLOR=1", "WYMUS=1", "CHCEPROFIL=2",
                             "SZYFROWANY=1", "ZLECENIE=0", "DATA=2009-08-12 10:30:05"})});
    }
    { // The first photo of a product run: no surface word, nothing carried; no point.
        Described in = printInput();
        // The caption has no surface word, so FORMAT keeps the whole caption. GRAD is empty
        // because nothing is carried from an earlier photo.
        in.photo.FormatCaption = QString::fromUtf8("Cena: 12,50 zł");
        in.photo.CopiesCaption = QString::fromUtf8("Ilość: 5");
        in.options.PaperCode = 10;
        // Empty options with the Sending writer fall back to the lab pickup, code PKS with
        // kLabPickUpText. With neither a wish nor professional mode, CHCEPROFIL is 3.
        in.photo.place = TakeOrderPlace({}, OrderDescriptionWriter::Sending);
        cases.push_back({"first_no_surface.ftn", in,
                         u8({"[Zenkavo Client 3.67p]", "FORMAT=Cena: 12,50 zł", "GRAD=", "PAPIER=Gadżety", "KOPIE=5",
                             "PUNKTABR=PKS", "PUNKT=Odbiór osobisty w laboratorium", "FAKTURA=0", "WYMUS=0",
                             "CHCEPROFIL=3", "SZYFROWANY=0", "ZLECENIE=0", "DATA=2009-08-12 10:30:05"})});
    }
    { // The placeholder format stays; a paper code without a name; post in price
      // variant 2; the photo's own profile wish.
        Described in = printInput();
        // The Sending writer keeps the "10x...30" placeholder as FORMAT, while the Disc case below
        // resolves the same caption to 10x15. The trailing surface word still sets GRAD.
        in.photo.FormatCaption = QString::fromUtf8("10x...30 błyszczący");
        in.photo.CopiesCaption = QStringLiteral("Liczba kopii: 1");
        // Paper code 2 has no name, so the output has no PAPIER line at all.
        in.options.PaperCode = 2;
        in.options.delivery.PointSymbol = QStringLiteral("PARTNER");
        in.options.delivery.PocztaBox = true;
        // With price variant 2, the PARTNER symbol stays as the code even though post is chosen.
        // The text becomes the post pickup text.
        in.photo.place = TakeOrderPlace(in.options, OrderDescriptionWriter::Sending, 2);
        in.photo.WantProfile = true;
        cases.push_back({"placeholder.ftn", in,
                         u8({"[Zenkavo Client 3.67p]", "FORMAT=10x...30", "GRAD=Błysk", "KOPIE=1", "PUNKTABR=PARTNER",
                             "PUNKT=Odbiór na poczcie", "FAKTURA=0", "WYMUS=0", "CHCEPROFIL=1", "SZYFROWANY=0",
                             "ZLECENIE=0", "DATA=2009-08-12 10:30:05"})});
    }
    { // Another address, typed over two lines; the surface carried from the previous
      // photo; the photo book; one border; professional mode alone.
        Described in = printInput();
        in.photo.FormatCaption = QStringLiteral("Album1");
        // "Album1" has no surface word, so GRAD takes the carried surface.
        in.photo.carriedSurface = QStringLiteral("Jedwab");
        in.photo.CopiesCaption = QStringLiteral("Liczba kopii: 3");
        in.options.PaperCode = 40;
        in.options.delivery.PointSymbol = QStringLiteral("KRK1");
        in.options.delivery.PocztaBox = true;
        in.options.delivery.InnyBox = true;
        // CR and LF each become one space, so the two-line address is written on one line with two
        // spaces at the break. InnyBox overrides PocztaBox and gives the code YYY.
        in.options.delivery.Adres = QStringLiteral("ul. Polna 1\r\n00-001 Warszawa");
        in.photo.place = TakeOrderPlace(in.options, OrderDescriptionWriter::Sending);
        in.options.Ramka10Box = true;
        in.options.RamkaKolor = 0;
        // Professional mode without saturation and without a wish gives CHCEPROFIL=0.
        in.options.ProfessionalMode = true;
        cases.push_back(
            {"other_address.ftn", in,
             u8({"[Zenkavo Client 3.67p]", "FORMAT=Album1", "GRAD=Jedwab", "PAPIER=Albumy", "KOPIE=3", "PUNKTABR=YYY",
                 "PUNKT=ul. Polna 1  00-001 Warszawa", "FAKTURA=0", "RAMKA=2", "RAMKAKOLOR=0", "WYMUS=0",
                 "CHCEPROFIL=0", "SZYFROWANY=0", "ZLECENIE=0", "DATA=2009-08-12 10:30:05"})});
    }
    { // The disc writer: placeholder resolved, cleaned remarks as a bare line,
      // RAMKA=0, its own order of lines and its own place rule.
        Described in = printInput();
        // The Disc writer's order differs from Sending. The remarks line follows PAPIER, RAMKA
        // comes before CHCEPROFIL and WYMUS after SZYFROWANY, and RAMKAKOLOR is never written.
        in.photo.writer = OrderDescriptionWriter::Disc;
        in.photo.FormatCaption = QString::fromUtf8("10x...30 błyszczący");
        in.photo.CopiesCaption = QStringLiteral("Liczba kopii: 4");
        in.options.delivery.PointSymbol = QStringLiteral("LDZ2");
        in.options.delivery.Punkt = QStringLiteral("Foto");
        in.options.Miasto = QString::fromUtf8("Łódź");
        // For Disc, the place text is the town from Miasto, not the point's Punkt text.
        in.photo.place = TakeOrderPlace(in.options, OrderDescriptionWriter::Disc);
        // The remarks become a bare line. As the expected line shows, letters are reduced to
        // ASCII, the double quotes and the '=' become '_', and CR and LF become spaces, so the
        // typed "KOPIE=99" cannot be read as a key.
        in.options.Uwagi = QString::fromUtf8("Proszę o \"szybką\" realizację\r\nKOPIE=99");
        in.options.FakturaBox = true;
        in.photo.WantProfile = true;
        in.options.ProfessionalMode = true;
        in.options.MoreSaturation = true;
        in.options.SzyfrBox = true;
        cases.push_back(
            {"disc.ftn", in,
             u8({"[Zenkavo Client 3.67p]", "FORMAT=10x15", "GRAD=Błysk", "PAPIER=Kodak",
                 "Prosze o _szybka_ realizacje  KOPIE_99", "KOPIE=4", "PUNKTABR=LDZ2", "PUNKT=Łódź", "FAKTURA=1",
                 "RAMKA=0", "CHCEPROFIL=1", "SZYFROWANY=1", "WYMUS=0", "ZLECENIE=0", "DATA=2009-08-12 10:30:05"})});
    }
    return cases;
}

// The folder comes from the ZK_FIXTURES build macro.
QString goldenPath(const char* file)
{
    return QStringLiteral(ZK_FIXTURES "/ftn/") + QLatin1String(file);
}

// The stored layout: lines of 76 Base64 characters, the last one shorter or
// equal, each ended by CR LF, no empty line.
void expectStoredLayout(const QByteArray& bytes, const char* what)
{
    ASSERT_TRUE(bytes.endsWith("\r\n")) << what;
    // Drops the final CR LF and splits on LF, so every piece except the last must still end with
    // its CR. An empty line would show up as a piece of size 0 and fail the size checks.
    const QList<QByteArray> lines = bytes.chopped(2).split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (i + 1 < lines.size()) {
            ASSERT_TRUE(line.endsWith('\r')) << what << " line " << i;
            line.chop(1);
        }
        EXPECT_FALSE(line.contains('\r')) << what;
        // Base64 comes in groups of four characters, so each line must hold whole groups.
        EXPECT_EQ(line.size() % 4, 0) << what << " line " << i;
        if (i + 1 < lines.size())
            EXPECT_EQ(line.size(), 76) << what << " line " << i;
        else
            EXPECT_TRUE(line.size() > 0 && line.size() <= 76) << what;
        for (char c : line)
            EXPECT_TRUE(QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=").contains(c))
                << what;
    }
}

TEST(OrderDescriptionWriter, MatchesGoldenFiles)
{
    // With ZK_UPDATE_GOLDEN set, the writer's output replaces each golden file before the
    // comparisons. The byte comparison then passes by construction, and only the hand-checked
    // lines still test the writer.
    const bool update = qEnvironmentVariableIsSet("ZK_UPDATE_GOLDEN");
    for (const GoldenCase& c : goldenCases()) {
        const OrderDescription out = write(c.input);
        EXPECT_EQ(out.lines, c.lines) << c.file;
        if (update)
            zk::test::writeAll(goldenPath(c.file), out.bytes);
        const QByteArray golden = zk::test::readAll(goldenPath(c.file));
        // A missing golden file reads as empty, and this stops the case before the later
        // comparisons report confusing differences.
        ASSERT_FALSE(golden.isEmpty()) << c.file;
        // Decoded first, so a difference shows as text.
        EXPECT_EQ(ReadOrderDescription(golden).lines, c.lines) << c.file;
        EXPECT_EQ(out.bytes, golden) << c.file;
        // The layout is checked on the stored golden bytes, so a bad golden file is caught even
        // when the writer matches it.
        expectStoredLayout(golden, c.file);
    }
}

TEST(OrderDescriptionWriter, PlainTextIsWindows1250WithEveryLineEnded)
{
    const OrderDescription out = write(goldenCases()[0].input);
    // The CR LF breaks are removed first so that the whole body decodes as one Base64 string.
    const QByteArray plain = QByteArray::fromBase64(QByteArray(out.bytes).replace("\r\n", ""));
    EXPECT_TRUE(plain.startsWith("[Zenkavo Client 3.67p (zalogowany jako jan.kowalski)]\r\nFORMAT=13x18\r\n"));
    EXPECT_TRUE(plain.endsWith("DATA=2009-08-12 10:30:05\r\n"));
    // Only one line end follows DATA; no empty line closes the text.
    EXPECT_FALSE(plain.endsWith("\r\n\r\n"));
    // "Kraków, ul. Długa 5 – Foto Żółw" as single bytes of code page 1250.
    EXPECT_TRUE(plain.contains("PUNKT=Krak\xF3w, ul. D\xB3uga 5 \x96 Foto \xAF\xF3\xB3w\r\n"));
}

TEST(OrderDescriptionWriter, Base64LinesAt57And58Bytes)
{
    // "[" + 53 characters + "]" + CR LF is 57 bytes of plain text.
    const QByteArray at57 =
        EncodeOrderDescription({QLatin1Char('[') + QString(53, QLatin1Char('a')) + QLatin1Char(']')});
    ASSERT_EQ(at57.size(), 78);
    EXPECT_EQ(at57.indexOf("\r\n"), 76);
    EXPECT_FALSE(at57.contains('='));

    // One byte more (58) spills the final LF alone into a second line: four characters, two of
    // them '=' padding.
    const QByteArray at58 =
        EncodeOrderDescription({QLatin1Char('[') + QString(54, QLatin1Char('a')) + QLatin1Char(']')});
    ASSERT_EQ(at58.size(), 76 + 2 + 4 + 2);
    EXPECT_EQ(at58.indexOf("\r\n"), 76);
    EXPECT_TRUE(at58.endsWith("==\r\n"));
    EXPECT_EQ(at58.mid(78, 4), QByteArray("Cg==")); // the final LF, padded

    // With no lines there is no text, so the output is empty rather than a lone CR LF.
    EXPECT_TRUE(EncodeOrderDescription({}).isEmpty());
}

TEST(OrderDescriptionWriter, SurfaceCarriesOverWithinARun)
{
    // Caption of each photo, and the GRAD value it gets in the run.
    const std::pair<const char*, const char*> run[] = {
        {"20x30", ""},
        {"10x15 matowy", "Matowy"},
        {"13x18", "Matowy"},
        {"Album1", "Matowy"},
        {"9x13 metalik", "Metalik"},
        {"", "Metalik"},
        {"15x21 jedwab", "Jedwab"},
        {"10x...30 błyszczący", "Błysk"},
        {"10x15", "Błysk"},
    };
    Described in = printInput();
    for (const auto& [caption, grad] : run) {
        in.photo.FormatCaption = QString::fromUtf8(caption);
        const OrderDescription out = write(in);
        // In the Sending writer, GRAD is the third line, after the bracketed caption and FORMAT.
        EXPECT_EQ(out.lines.at(2), QStringLiteral("GRAD=") + QString::fromUtf8(grad)) << caption;
        EXPECT_EQ(out.surface, QString::fromUtf8(grad)) << caption;
        in.photo.carriedSurface = out.surface;
    }
}

// Returns nullopt when no line starts with "PAPIER=", so an absent line can be told apart from an
// empty name.
std::optional<QString> paperLine(const OrderDescription& out)
{
    for (const QString& line : out.lines) {
        if (line.startsWith(QStringLiteral("PAPIER=")))
            return line.mid(7);
    }
    return std::nullopt;
}

TEST(OrderDescriptionWriter, PaperNamesByCode)
{
    struct Case {
        int code;
        const char* sending; // nullptr: no PAPIER line
        const char* disc;
    };
    // The Disc writer names fewer codes. Codes 4, 5, 20, 30 and 40 have a name only for Sending,
    // while 2, 6, 11 and -1 are named by neither writer.
    const Case cases[] = {
        {0, "AGFA", "AGFA"},    {1, "Kodak", "Kodak"},       {2, nullptr, nullptr},   {3, "Fuji", "Fuji"},
        {4, "Theta", nullptr},  {5, "Xerox", nullptr},       {6, nullptr, nullptr},   {10, "Gadżety", "Gadżety"},
        {20, "Ramki", nullptr}, {30, "Kalendarze", nullptr}, {40, "Albumy", nullptr}, {-1, nullptr, nullptr},
        {11, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        Described in = printInput();
        in.options.PaperCode = c.code;
        const auto sending = paperLine(write(in));
        in.photo.writer = OrderDescriptionWriter::Disc;
        const auto disc = paperLine(write(in));
        // value_or("-") lets an absent line and an expected nullptr meet as the same "-" in one
        // comparison.
        EXPECT_EQ(sending.value_or("-"), QString::fromUtf8(c.sending ? c.sending : "-")) << c.code;
        EXPECT_EQ(disc.value_or("-"), QString::fromUtf8(c.disc ? c.disc : "-")) << c.code;
    }
}

TEST(OrderDescriptionWriter, CopiesAndProfileWish)
{
    struct CopiesCase {
        int code;
        const char* caption;
        const char* copies;
    };
    // Both caption forms are tried with both writers, and in each KOPIE is the number after the
    // colon.
    const CopiesCase copies[] = {
        {1, "Liczba kopii: 12", "12"},
        {40, "Liczba kopii: 3", "3"},
        {10, "Ilość: 5", "5"},
        {30, "Ilość: 1", "1"},
    };
    for (const auto& c : copies) {
        Described in = printInput();
        in.options.PaperCode = c.code;
        in.photo.CopiesCaption = QString::fromUtf8(c.caption);
        for (auto writer : {OrderDescriptionWriter::Sending, OrderDescriptionWriter::Disc}) {
            in.photo.writer = writer;
            EXPECT_EQ(ReadOrderDescription(write(in).bytes).value("KOPIE"), c.copies) << c.caption;
        }
    }

    struct ProfileCase {
        bool want, professional, saturation;
        const char* sending;
        const char* disc;
    };
    // In the Sending writer, a wish gives 1. Otherwise professional mode with saturation gives 2,
    // professional mode alone gives 0, and no professional mode gives 3 whatever the saturation.
    // The Disc writer gives 1 for a wish and 0 in every other case.
    const ProfileCase profiles[] = {
        {true, false, false, "1", "1"}, {true, true, true, "1", "1"},    {false, true, true, "2", "0"},
        {false, true, false, "0", "0"}, {false, false, false, "3", "0"}, {false, false, true, "3", "0"},
    };
    for (const auto& p : profiles) {
        Described in = printInput();
        in.photo.WantProfile = p.want;
        in.options.ProfessionalMode = p.professional;
        in.options.MoreSaturation = p.saturation;
        EXPECT_EQ(ReadOrderDescription(write(in).bytes).value("CHCEPROFIL"), p.sending);
        in.photo.writer = OrderDescriptionWriter::Disc;
        EXPECT_EQ(ReadOrderDescription(write(in).bytes).value("CHCEPROFIL"), p.disc);
    }
}

TEST(OrderDescriptionWriter, BorderLines)
{
    struct Case {
        bool four, ten;
        QStringList sending;
        QStringList disc;
    };
    // Sending writes one RAMKA line per set box, plus RAMKAKOLOR only when some box is set. Disc
    // writes RAMKA=0 when no box is set and never writes RAMKAKOLOR.
    const Case cases[] = {
        {false, false, {}, {"RAMKA=0"}},
        {true, false, {"RAMKA=1", "RAMKAKOLOR=5"}, {"RAMKA=1"}},
        {false, true, {"RAMKA=2", "RAMKAKOLOR=5"}, {"RAMKA=2"}},
        {true, true, {"RAMKA=1", "RAMKA=2", "RAMKAKOLOR=5"}, {"RAMKA=1", "RAMKA=2"}},
    };
    for (const Case& c : cases) {
        Described in = printInput();
        in.options.Ramka4Box = c.four;
        in.options.Ramka10Box = c.ten;
        in.options.RamkaKolor = 5;
        // The pattern also matches RAMKAKOLOR lines, because they begin with RAMKA.
        const auto borders = [](const QStringList& lines) { return lines.filter(QRegularExpression("^RAMKA")); };
        EXPECT_EQ(borders(write(in).lines), c.sending) << c.four << c.ten;
        in.photo.writer = OrderDescriptionWriter::Disc;
        EXPECT_EQ(borders(write(in).lines), c.disc) << c.four << c.ten;
    }
}

TEST(OrderDescriptionWriter, TypedTextCannotAddOrHideAKey)
{
    Described in = printInput();
    // Line breaks typed into the caption, the place text and the remarks must become spaces: two
    // for CR LF, one for a lone CR or LF. No typed "KEY=" can then start a line, and the values
    // read back equal the base input's.
    in.photo.Caption = QStringLiteral("Zenkavo\r\nKOPIE=7");
    in.photo.place = {QStringLiteral("YYY"), QStringLiteral("Polna 1\nKOPIE=99\rFORMAT=1x1")};
    in.options.Uwagi = QStringLiteral("kopie=50\r\nWYMUS=1");
    for (auto writer : {OrderDescriptionWriter::Sending, OrderDescriptionWriter::Disc}) {
        in.photo.writer = writer;
        const OrderDescription out = write(in);
        const OrderDescriptionText read = ReadOrderDescription(out.bytes);
        EXPECT_EQ(read.lines, out.lines);
        EXPECT_EQ(read.value("KOPIE"), "2");
        EXPECT_EQ(read.value("FORMAT"), "13x18");
        EXPECT_EQ(read.value("WYMUS"), "0");
        EXPECT_EQ(read.value("PUNKT"), "Polna 1 KOPIE=99 FORMAT=1x1");
        EXPECT_EQ(read.lines.first(), "[Zenkavo  KOPIE=7]");
    }
    in.photo.writer = OrderDescriptionWriter::Disc;
    // After the loop the writer is still Disc, whose remarks line also has '=' replaced. This
    // catches the lower-case key, which the reader would otherwise match regardless of case.
    EXPECT_TRUE(write(in).lines.contains("kopie_50  WYMUS_1"));
}

TEST(OrderDescriptionWriter, CharactersOutsideTheCodePageBecomeQuestionMarks)
{
    Described in = printInput();
    // Characters that code page 1250 cannot hold each become a single '?', including a character
    // stored as two UTF-16 units. Characters the page holds are kept.
    in.photo.place = {QStringLiteral("KRK1"), QString::fromUtf8("Café ☺ 😀 Łódź")};
    const OrderDescriptionText read = ReadOrderDescription(write(in).bytes);
    EXPECT_EQ(read.value("PUNKT"), QString::fromUtf8("Café ? ? Łódź"));
}

// ---------------------------------------------------------------------------
// The place code and text.

TEST(TakeOrderPlace, LaterRulesReplaceEarlierOnes)
{
    struct Case {
        const char* what;
        OrderOptions choice;
        int priceVariant;
        OrderPlace sending;
        OrderPlace disc;
    };
    // Passed as the fourth argument, this is the Sending text when no point symbol is chosen.
    const QString lab = QStringLiteral("Lab, ul. Prosta 1");
    const QString post = QString::fromUtf8("Odbiór na poczcie");
    auto choice = [](const char* symbol, bool poczta, bool inny) {
        OrderOptions c;
        c.delivery.PointSymbol = QString::fromUtf8(symbol);
        c.delivery.Punkt = QStringLiteral("Foto, ul. Krótka 2");
        c.delivery.PocztaBox = poczta;
        c.delivery.InnyBox = inny;
        c.delivery.Adres = QStringLiteral("ul. Polna 1");
        c.Miasto = QStringLiteral("Kraków");
        return c;
    };
    // Sending gives PKS with the lab text when there is no symbol, and the symbol with Punkt
    // otherwise. Post gives XXX with the post text, except in price variant 2, where the symbol
    // stays. Another address gives YYY with Adres and overrides post. Disc always takes the
    // symbol, even an empty one, with Miasto as text; post gives XXX in every variant, and another
    // address matches Sending.
    const Case cases[] = {
        {"no point", choice("", false, false), 0, {"PKS", lab}, {"", "Kraków"}},
        {"point", choice("KRK1", false, false), 0, {"KRK1", "Foto, ul. Krótka 2"}, {"KRK1", "Kraków"}},
        {"partner point", choice("PARTNER", false, false), 2, {"PARTNER", "Foto, ul. Krótka 2"}, {"PARTNER", "Kraków"}},
        {"post", choice("KRK1", true, false), 0, {"XXX", post}, {"XXX", post}},
        {"post, variant 2", choice("PARTNER", true, false), 2, {"PARTNER", post}, {"XXX", post}},
        {"post, variant 1", choice("KRK1", true, false), 1, {"XXX", post}, {"XXX", post}},
        {"other address", choice("KRK1", true, true), 0, {"YYY", "ul. Polna 1"}, {"YYY", "ul. Polna 1"}},
        {"other address, variant 2", choice("PARTNER", true, true), 2, {"YYY", "ul. Polna 1"}, {"YYY", "ul. Polna 1"}},
    };
    for (const Case& c : cases) {
        const OrderPlace s = TakeOrderPlace(c.choice, OrderDescriptionWriter::Sending, c.priceVariant, lab);
        const OrderPlace d = TakeOrderPlace(c.choice, OrderDescriptionWriter::Disc, c.priceVariant, lab);
        EXPECT_EQ(s.code, c.sending.code) << c.what;
        EXPECT_EQ(s.text, c.sending.text) << c.what;
        EXPECT_EQ(d.code, c.disc.code) << c.what;
        EXPECT_EQ(d.text, c.disc.text) << c.what;
    }
    // When no lab text is passed, the Sending fallback text is kLabPickUpText.
    EXPECT_EQ(TakeOrderPlace({}, OrderDescriptionWriter::Sending).text, kLabPickUpText);
}

// ---------------------------------------------------------------------------
// The reader.

TEST(ReadOrderDescription, PlainAndBase64ReadTheSame)
{
    // GRAD holds a non-ASCII byte that the reader must decode through Windows-1250.
    const QByteArray plain = "[Zenkavo Client]\r\nFORMAT=13x18\r\nGRAD=B\xB3ysk\r\nKOPIE=2\r\n";
    const QByteArray encoded = plain.toBase64();
    QByteArray wrapped;
    for (qsizetype i = 0; i < encoded.size(); i += 10)
        wrapped += encoded.mid(i, 10) + "\r\n";
    const QStringList expected = u8({"[Zenkavo Client]", "FORMAT=13x18", "GRAD=Błysk", "KOPIE=2"});
    EXPECT_EQ(ReadOrderDescription(plain).lines, expected);
    EXPECT_EQ(ReadOrderDescription(wrapped).lines, expected);
    EXPECT_EQ(ReadOrderDescription(encoded).lines, expected);
    EXPECT_EQ(ReadOrderDescription(wrapped).value("GRAD"), QString::fromUtf8("Błysk"));

    // Plain files may end their lines any way, or not end the last one.
    EXPECT_EQ(ReadOrderDescription("[x]\nFORMAT=1\rKOPIE=2\r\n\r\nGRAD=3").lines,
              u8({"[x]", "FORMAT=1", "KOPIE=2", "", "GRAD=3"}));
    EXPECT_TRUE(ReadOrderDescription("").lines.isEmpty());
    EXPECT_TRUE(ReadOrderDescription("").value("FORMAT").isEmpty());
}

TEST(ReadOrderDescription, KeysByNameRegardlessOfCaseFirstMatchWins)
{
    // Keys compare without regard to case, and the first matching line wins. The value is
    // everything after the first '='. " GRAD" with a leading space is a different key, a line
    // without '=' gives no key, and the bracketed caption line is split at '=' like any other
    // line.
    const OrderDescriptionText read =
        ReadOrderDescription("[Caption=FORMAT]\r\nformat=13x18\r\nFORMAT=10x15\r\nKopie=2\r\nbare line\r\nPUNKT=a=b\r\n"
                             "GRAD=\r\n GRAD=x\r\nRAMKA=1\r\nRAMKA=2\r\n");
    EXPECT_EQ(read.value("FORMAT"), "13x18");
    EXPECT_EQ(read.value("format"), "13x18");
    EXPECT_EQ(read.value("KOPIE"), "2");
    EXPECT_EQ(read.value("PUNKT"), "a=b");
    EXPECT_EQ(read.value("GRAD"), "");
    EXPECT_EQ(read.value("RAMKA"), "1");
    EXPECT_EQ(read.value("WYMUS"), "");
    EXPECT_EQ(read.value("bare line"), "");
    EXPECT_EQ(read.value("[Caption"), "FORMAT]");
    EXPECT_EQ(read.value(""), "");
}

TEST(ReadOrderDescription, DamagedBase64GivesWhatItDecodesTo)
{
    const OrderDescription written = write(goldenCases()[0].input);

    // Stray characters and lost line ends are skipped.
    QByteArray noisy = written.bytes;
    // Every CR LF becomes a space, an LF and a '*', and more junk is inserted near the start. The
    // reader must skip everything outside the Base64 alphabet and still recover the same lines.
    noisy.replace("\r\n", " \n*");
    noisy.insert(10, "!!~~");
    EXPECT_EQ(ReadOrderDescription(noisy).lines, written.lines);

    // A file cut short keeps the keys before the cut; the rest read as empty.
    const OrderDescriptionText cut = ReadOrderDescription(written.bytes.left(100));
    EXPECT_EQ(cut.value("FORMAT"), "13x18");
    EXPECT_EQ(cut.value("DATA"), "");
    EXPECT_EQ(cut.value("ZLECENIE"), "");

    // Text that is neither plain nor Base64 reads without failing.
    const OrderDescriptionText junk = ReadOrderDescription(QByteArray("FORMAT=13x18\r\n\x01\xFF"));
    EXPECT_EQ(junk.value("FORMAT"), "");
}

TEST(OrderDescriptionRoundTrip, EveryKeyReadsBackAsWritten)
{
    // The fully populated first golden case, with remarks added so the Disc output has a remarks
    // line.
    Described in = goldenCases()[0].input;
    in.options.Uwagi = QString::fromUtf8("Uwaga: ź");
    struct Expect {
        const char* key;
        const char* sending;
        const char* disc;
    };
    // The columns differ only where the writers do: Disc writes no RAMKAKOLOR, and it gives
    // CHCEPROFIL=0 for professional mode with saturation but no wish. RAMKA reads as "1", the
    // first of the two RAMKA lines.
    const Expect keys[] = {
        {"FORMAT", "13x18", "13x18"}, {"GRAD", "Matowy", "Matowy"},
        {"PAPIER", "Kodak", "Kodak"}, {"KOPIE", "2", "2"},
        {"PUNKTABR", "KRK1", "KRK1"}, {"PUNKT", "Kraków, ul. Długa 5 – Foto Żółw", "Kraków, ul. Długa 5 – Foto Żółw"},
        {"FAKTURA", "1", "1"},        {"RAMKA", "1", "1"},
        {"RAMKAKOLOR", "1", ""},      {"WYMUS", "1", "1"},
        {"CHCEPROFIL", "2", "0"},     {"SZYFROWANY", "1", "1"},
        {"ZLECENIE", "0", "0"},       {"DATA", "2009-08-12 10:30:05", "2009-08-12 10:30:05"},
    };
    for (auto writer : {OrderDescriptionWriter::Sending, OrderDescriptionWriter::Disc}) {
        in.photo.writer = writer;
        const OrderDescription out = write(in);
        const OrderDescriptionText read = ReadOrderDescription(out.bytes);
        EXPECT_EQ(read.lines, out.lines);
        for (const Expect& k : keys) {
            const char* want = writer == OrderDescriptionWriter::Sending ? k.sending : k.disc;
            EXPECT_EQ(read.value(k.key), QString::fromUtf8(want)) << k.key;
        }
        EXPECT_EQ(read.lines.first(), "[Zenkavo Client 3.67p (zalogowany jako jan.kowalski)]");
    }
    // The writer is Disc after the loop. Its remarks line is at index 4, after caption, FORMAT,
    // GRAD and PAPIER, with the letter outside ASCII reduced to a plain one.
    EXPECT_EQ(ReadOrderDescription(write(in).bytes).lines.at(4), QStringLiteral("Uwaga: z"));
}

TEST(SaveOrderDescription, WritesWholeFilesOnly)
{
    // The temporary folder and everything in it are removed when the test ends.
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ftn");
    const QByteArray bytes = write(printInput()).bytes;
    ASSERT_TRUE(SaveOrderDescription(path, bytes));
    EXPECT_EQ(zk::test::readAll(path), bytes);
    // A second save replaces the file entirely, so the shorter contents leave no tail of the first
    // file.
    ASSERT_TRUE(SaveOrderDescription(path, "QQ==\r\n"));
    EXPECT_EQ(zk::test::readAll(path), QByteArray("QQ==\r\n"));

    // When the parent folder is missing, the save fails without creating that folder. The listing
    // below shows that it leaves no stray temporary or partial file beside a.ftn.
    EXPECT_FALSE(SaveOrderDescription(dir.filePath("missing/a.ftn"), bytes));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing")));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"a.ftn"});
}

// ---------------------------------------------------------------------------
// Names in Temp/ and Archiwum/.

TEST(TempNames, BasesAndStems)
{
    // The base is the file name with its last four characters dropped, and it is empty when the
    // name is four characters or shorter. For example, "x.jpeg" loses "jpeg" and keeps "x.", and
    // "abcde" keeps "a".
    const std::pair<const char*, const char*> bases[] = {
        {"/p/IMG_1.jpg", "IMG_1"}, {"/p/x.jpeg", "x."}, {"/p/a.JPG", "a"}, {"x.png", "x"},
        {"/p/abcd", ""},           {"/p/abcde", "a"},   {"/p.d/ab", ""},   {"/p/Łódź.tif", "Łódź"},
    };
    for (const auto& [path, base] : bases)
        EXPECT_EQ(PhotoBase(QString::fromUtf8(path)), QString::fromUtf8(base)) << path;

    // The number is written as five digits taken modulo 100000, then an underscore, then
    // PhotoBase: 100000 gives 00000 and 123456 gives 23456.
    EXPECT_EQ(DiscStem(0, "/p/IMG_0001.JPG"), "00000_IMG_0001");
    EXPECT_EQ(DiscStem(12, "/p/wakacje.png"), "00012_wakacje");
    EXPECT_EQ(DiscStem(0, "/p/x.jpeg"), "00000_x.");
    EXPECT_EQ(DiscStem(100000, "/p/IMG_0001.JPG"), "00000_IMG_0001");
    EXPECT_EQ(DiscStem(123456, "/p/a.jpg"), "23456_a");

    // The base plus ".ftn", so a four-letter extension leaves its dot behind: "x.jpeg" gives
    // "x..ftn".
    EXPECT_EQ(DescriptionFileName("/p/IMG_0001.JPG"), "IMG_0001.ftn");
    EXPECT_EQ(DescriptionFileName("/p/x.jpeg"), "x..ftn");
    // The path keeps its folder, loses its last three characters (all of them when shorter) and
    // gains "ftn". So "ab" becomes plain "ftn".
    EXPECT_EQ(ArchivedDescriptionPath("/a/2009-08-12-10-30/IMG_1.jpg"), "/a/2009-08-12-10-30/IMG_1.ftn");
    EXPECT_EQ(ArchivedDescriptionPath("ab"), "ftn");
}

class WorkingNamesTest : public ::testing::Test {
protected:
    // Each test gets a fresh folder holding Temp/ and src/, so names taken in one test never leak
    // into another.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        temp = dir.filePath("Temp");
        QDir().mkpath(temp);
        QDir().mkpath(dir.filePath("src"));
    }
    QString tempFile(const QString& name) { return temp + "/" + name; }
    // Creates the photo only once, with contents naming it, so different photos hold different
    // bytes.
    QString srcFile(const QString& name)
    {
        const QString path = dir.filePath("src/" + name);
        if (!QFileInfo::exists(path))
            zk::test::writeAll(path, "photo " + name.toUtf8());
        return path;
    }
    // Files put into Temp/ read "in Temp: " plus their name, so a later overwrite of any of them
    // is easy to detect.
    void put(std::initializer_list<const char*> names)
    {
        for (const char* n : names)
            zk::test::writeAll(tempFile(n), QByteArray("in Temp: ") + n);
    }

    QTemporaryDir dir;
    QString temp;
};

TEST_F(WorkingNamesTest, FirstSuffixWhereNeitherFileExists)
{
    // These files make names taken. A stem is free only when neither its .ftn nor its working copy
    // exists, and the comparison ignores case.
    put({"a.ftn", "a0.ftn", "IMG_1234.ftn", "IMG_12340.jpg", "b.jpg", "c.ftn", "c0.jpg", "c1.JPG", "d.ftn", "d0.pdf",
         "e.png", "own.ftn", "own.jpg", "F.FTN", "Own2.JPG"});
    struct Case {
        QString photo;
        bool convert;
        const char* stem;
        const char* copy; // the working copy's name in Temp/
        bool own;
    };
    // Suffixes are tried in the order none, 0, 1 and so on. For "a.jpg", a.ftn and a0.ftn are
    // taken, so the stem becomes a1. For "c.JPG", c.ftn, c0.jpg and c1.JPG are taken, so it
    // becomes c2.
    const Case cases[] = {
        {srcFile("new.jpg"), false, "new", "new.jpg", false},
        {srcFile("a.jpg"), false, "a1", "a1.jpg", false},
        // The edited copy IMG_12340.jpg belongs to another photo: never overwritten.
        {srcFile("IMG_1234.jpg"), false, "IMG_12341", "IMG_12341.jpg", false},
        {srcFile("IMG_1234.PNG"), true, "IMG_12341", "IMG_12341.jpg", false},
        // The edited copy itself keeps its name: its working copy is its own file.
        {tempFile("IMG_12340.jpg"), false, "IMG_12340", "IMG_12340.jpg", true},
        // Another photo's converted copy without a description file.
        {srcFile("b.png"), true, "b0", "b0.jpg", false},
        {srcFile("b.jpg"), false, "b0", "b0.jpg", false},
        // The working copy takes the lower-case extension.
        {srcFile("c.JPG"), false, "c2", "c2.jpg", false},
        {srcFile("d.pdf"), false, "d1", "d1.pdf", false},
        {srcFile("d.PDF"), false, "d1", "d1.pdf", false},
        // A converted photo's working copy is the JPEG, not its own extension.
        {srcFile("e.png"), true, "e", "e.jpg", false},
        {srcFile("x.jpeg"), true, "x.", "x..jpg", false},
        // A photo already in Temp/ whose description file name is taken.
        {tempFile("own.jpg"), false, "own0", "own0.jpg", false},
        // Names are taken regardless of case; a photo that differs from its
        // working copy's name only by case is that copy.
        {srcFile("f.jpg"), false, "f0", "f0.jpg", false},
        {tempFile("Own2.JPG"), false, "Own2", "Own2.JPG", true},
    };
    for (const Case& c : cases) {
        // The three-argument form uses PhotoBase of the photo as the base.
        const auto names = FindWorkingNames(temp, c.photo, c.convert);
        ASSERT_TRUE(names.has_value()) << c.photo.toStdString();
        EXPECT_EQ(names->stem, QString::fromUtf8(c.stem)) << c.photo.toStdString();
        // The suffix is exactly what the stem adds to the base.
        EXPECT_EQ(names->suffix, names->stem.mid(PhotoBase(c.photo).size()));
        EXPECT_EQ(names->description, tempFile(QString::fromUtf8(c.stem) + ".ftn"));
        EXPECT_EQ(names->workingCopy, tempFile(QString::fromUtf8(c.copy))) << c.photo.toStdString();
        EXPECT_EQ(names->ownFile, c.own) << c.photo.toStdString();
    }
    // "abcd" has an empty base, so no names are found.
    EXPECT_FALSE(FindWorkingNames(temp, srcFile("abcd"), false).has_value());
    // A trailing slash on the Temp path must not double the separator.
    EXPECT_EQ(FindWorkingNames(temp + "/", srcFile("new.jpg"), false)->description, tempFile("new.ftn"));
}

TEST_F(WorkingNamesTest, DanglingLinkCountsAsTaken)
{
    // The link's target does not exist, so a check of the target alone would miss it. The name is
    // still taken, so s.jpg cannot be the converted copy and the stem moves on to s0.
    ASSERT_TRUE(QFile::link(dir.filePath("nowhere.jpg"), tempFile("s.jpg")));
    EXPECT_EQ(FindWorkingNames(temp, srcFile("s.png"), true)->stem, "s0");
}

TEST_F(WorkingNamesTest, DiscStemAsBase)
{
    put({"00000_IMG_0001.ftn"});
    const QString photo = srcFile("IMG_0001.JPG");
    // The four-argument form takes the base explicitly. Here the disc stem's .ftn is taken, so it
    // gets suffix 0; an empty base gives no names.
    const auto names = FindWorkingNames(temp, DiscStem(0, photo), photo, false);
    ASSERT_TRUE(names.has_value());
    EXPECT_EQ(names->stem, "00000_IMG_00010");
    EXPECT_EQ(names->workingCopy, tempFile("00000_IMG_00010.jpg"));
    EXPECT_FALSE(FindWorkingNames(temp, QString(), photo, false).has_value());
}

TEST_F(WorkingNamesTest, ACopyThatAlreadyHoldsThePhotoIsTakenAsItIs)
{
    // Earlier burns' copies: of this photo, of another one, and of this photo
    // under a description file name that is taken.
    put({"00000_a.jpg", "00001_b.jpg", "00002_c.ftn", "00002_c.jpg"});
    const QString photo = srcFile("x.jpg");
    // The predicate answers whether an existing copy already holds this photo. When it does and
    // the .ftn is free, that name is used as it is and ready is set, so no copy needs making.
    const auto holds = [&](const QString& existing) {
        return existing == tempFile("00000_a.jpg") || existing == tempFile("00002_c.jpg");
    };
    struct Case {
        const char* stem;
        const char* names;
        bool ready;
    };
    // "00002_c" is passed over because its description file name is taken, even though its copy
    // holds the photo.
    const Case cases[] = {{"00000_a", "00000_a", true}, {"00001_b", "00001_b0", false}, {"00002_c", "00002_c0", false}};
    for (const Case& c : cases) {
        const auto names = FindWorkingNames(temp, c.stem, photo, false, holds);
        ASSERT_TRUE(names.has_value());
        EXPECT_EQ(names->stem, c.names);
        EXPECT_EQ(names->workingCopy, tempFile(QString(c.names) + ".jpg"));
        EXPECT_EQ(names->ready, c.ready) << c.stem;
        EXPECT_FALSE(names->ownFile);
    }
    // Without the question every copy in the way is passed over.
    EXPECT_EQ(FindWorkingNames(temp, "00000_a", photo, false)->stem, "00000_a0");
}

// A whole preparation: each photo's description file is written, then its
// working copy made. No file is ever written twice, and every photo ends
// with files of its own.
TEST_F(WorkingNamesTest, APreparationNeverReusesAName)
{
    QDir().mkpath(dir.filePath("src2"));
    QDir().mkpath(dir.filePath("src3"));
    // Writes each photo with contents naming its folder, so same-named photos in different folders
    // differ.
    const auto photoIn = [&](const char* folder, const char* name) {
        const QString path = dir.filePath(QString::fromUtf8(folder) + "/" + name);
        zk::test::writeAll(path, QByteArray(folder) + "/" + name);
        return path;
    };
    put({"IMG_12340.jpg"}); // an edited copy, itself one of the photos below
    struct Photo {
        QString path;
        bool convert;
        const char* stem;
    };
    // Same-named photos get successive suffixes because each earlier photo's .ftn exists by the
    // time the next is named. The PNG named like the edited copy skips 0, because IMG_12340.jpg is
    // in Temp/, while the edited copy itself keeps IMG_12340 as its own file.
    const Photo photos[] = {
        {photoIn("src", "a.jpg"), false, "a"},
        {photoIn("src2", "a.jpg"), false, "a0"},
        {photoIn("src3", "a.jpg"), false, "a1"},
        {photoIn("src", "p.png"), true, "p"},
        {photoIn("src2", "p.png"), true, "p0"},
        {photoIn("src", "IMG_1234.jpg"), false, "IMG_1234"},
        {photoIn("src2", "IMG_1234.png"), true, "IMG_12341"},
        {tempFile("IMG_12340.jpg"), false, "IMG_12340"},
    };
    std::set<QString> written;
    for (const Photo& p : photos) {
        const auto names = FindWorkingNames(temp, p.path, p.convert);
        ASSERT_TRUE(names.has_value());
        EXPECT_EQ(names->stem, QString::fromUtf8(p.stem)) << p.path.toStdString();
        EXPECT_FALSE(QFileInfo::exists(names->description));
        ASSERT_TRUE(SaveOrderDescription(names->description, "QQ==\r\n"));
        EXPECT_TRUE(written.insert(names->description).second);
        // Follows the preparation rule: a copy is made only for a converted photo, or for one
        // whose stem gained a suffix and is not its own working copy.
        if (p.convert || (!names->suffix.isEmpty() && !names->ownFile)) {
            EXPECT_FALSE(QFileInfo::exists(names->workingCopy)) << names->workingCopy.toStdString();
            zk::test::writeAll(names->workingCopy, "working copy of " + p.path.toUtf8());
            EXPECT_TRUE(written.insert(names->workingCopy).second);
        }
    }
    // The edited copy, named as its own working copy, is never rewritten.
    EXPECT_EQ(zk::test::readAll(tempFile("IMG_12340.jpg")), QByteArray("in Temp: IMG_12340.jpg"));
}

TEST(ArchiveFolderName, MinuteThenNumbered)
{
    // The seconds are ignored, since the folder name has minute resolution.
    const QDateTime at(QDate(2009, 8, 12), QTime(10, 30, 59));
    std::set<QString> existing;
    // Stands in for the archive folder lookup; a name counts as taken while it is in the set.
    const auto exists = [&](const QString& name) { return existing.count(name) > 0; };
    const char* expected[] = {"2009-08-12-10-30", "2009-08-12-10-30 0", "2009-08-12-10-30 1", "2009-08-12-10-30 2"};
    for (const char* name : expected) {
        const auto folder = ArchiveFolderName(at, exists);
        ASSERT_TRUE(folder.has_value());
        EXPECT_EQ(*folder, name);
        existing.insert(*folder);
    }
    // A gap is filled first.
    existing.erase("2009-08-12-10-30 0");
    // The lowest free number is chosen, not the one after the highest taken.
    EXPECT_EQ(ArchiveFolderName(at, exists), QStringLiteral("2009-08-12-10-30 0"));
    // Single digits get two places; the hour runs to 23.
    EXPECT_EQ(ArchiveFolderName(QDateTime(QDate(2010, 1, 2), QTime(21, 5)), exists),
              QStringLiteral("2010-01-02-21-05"));
    // Everything taken: no name, no hang.
    EXPECT_FALSE(ArchiveFolderName(at, [](const QString&) { return true; }).has_value());
}

} // namespace
