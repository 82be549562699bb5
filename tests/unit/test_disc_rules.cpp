// Rules of the disc window: write speeds, which photos are converted, what
// each photo's description file on the disc holds, and the size text.
#include "disc/rules/Burn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// A recorder that takes up the fastest of its speeds not above the one
// asked for, and its slowest for anything below that.
std::function<int(int)> recorder(std::vector<int> speeds, int* asked = nullptr)
{
    // Sorting puts the slowest speed at the front. The loop's last match is then the fastest speed
    // not above the request.
    std::sort(speeds.begin(), speeds.end());
    // `asked`, when given, counts how many times SpeedList calls the recorder.
    return [speeds, asked](int kBps) {
        if (asked)
            ++*asked;
        // Starting from the slowest covers requests below every speed. For example, with speeds
        // {704, 1760}, both 500 and 1000 give 704, and 2000 gives 1760.
        int taken = speeds.front();
        for (int s : speeds)
            if (s <= kBps)
                taken = s;
        return taken;
    };
}

// The list is "Max" followed by each distinct speed the recorder takes up, expressed as a multiple
// of `unit`, fastest first. For the CD row, 8448 / 176 = 48 and 704 / 176 = 4. For the DVD row,
// 19712 / 1232 = 16. With a maximum of 0, only "Max" remains.
TEST(DiscSpeeds, ListRunsFromTheFastestDownEachOnce)
{
    struct Case {
        const char* name;
        int max;
        int unit;
        std::vector<int> speeds;
        QStringList expected;
    };
    // In the rounding row, every request below 1700 returns 1700. 1700 / 176 = 9.66 is listed as
    // "9X", so the multiple is cut down rather than rounded.
    const Case cases[] = {
        {"no capabilities", 0, 176, {1}, {"Max"}},
        {"CD", 8448, 176, {704, 1760, 4224, 5632, 7040, 8448}, {"Max", "48X", "40X", "32X", "24X", "10X", "4X"}},
        {"DVD", 19712, 1232, {4928, 9856, 19712}, {"Max", "16X", "8X", "4X"}},
        // Speeds that round to the same multiple appear once.
        {"rounding", 1760, 176, {1700, 1760}, {"Max", "10X", "9X"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SpeedList(c.max, c.unit, recorder(c.speeds)), c.expected);
    }
}

TEST(DiscSpeeds, AsksEverySpeedInStepsOf176ForEveryDiscKind)
{
    // 19712 / 176 = 112 asks, on a DVD as on a CD.
    int asked = 0;
    // The step stays at 176 even though the unit here is 1232.
    SpeedList(19712, 1232, recorder({19712}, &asked));
    EXPECT_EQ(asked, 112);
    asked = 0;
    // A maximum of 175 is below one step, yet the recorder is still asked once.
    SpeedList(175, 176, recorder({175}, &asked));
    EXPECT_EQ(asked, 1);
}

// A remembered index is kept only when 0 <= index < count; anything else falls back to the first
// entry. For example, 5 of 5 gives 0 and 4 of 5 gives 4.
TEST(DiscSpeeds, ReselectAndTextToKBps)
{
    struct Reselect {
        int remembered, count, expected;
    };
    for (const Reselect& c :
         {Reselect{-1, 5, 0}, Reselect{2, 5, 2}, Reselect{4, 5, 4}, Reselect{5, 5, 0}, Reselect{7, 1, 0}}) {
        SCOPED_TRACE(testing::Message() << c.remembered << " of " << c.count);
        EXPECT_EQ(ReselectSpeed(c.remembered, c.count), c.expected);
    }

    struct Speed {
        const char* entry;
        int discType;
        int kBps;
    };
    // "Max", "X" and "" give 0. Otherwise n × unit: types 0, 2 and 3 use 176 (48 × 176 = 8448),
    // and types 4, 5 and 11 use 1232 (16 × 1232 = 19712).
    const Speed speeds[] = {
        {"Max", 2, 0},     {"Max", 5, 0},     {"48X", 2, 8448}, {"10X", 3, 1760}, {"4X", 0, 704},
        {"16X", 5, 19712}, {"16X", 4, 19712}, {"8X", 11, 9856}, {"X", 2, 0},      {"", 2, 0},
    };
    for (const Speed& c : speeds) {
        SCOPED_TRACE(testing::Message() << c.entry << " on " << c.discType);
        EXPECT_EQ(SpeedTextToKBps(c.entry, c.discType), c.kBps);
    }
}

// Only a file whose own name ends in .jpg, in any case, goes unconverted. ".jpeg" converts, and a
// folder named "p.jpg" does not count.
TEST(DiscPhotos, OnlyJpgFilesGoAsTheyAre)
{
    struct Case {
        const char* path;
        bool converts;
    };
    const Case cases[] = {
        {"/p/IMG_0001.jpg", false}, {"/p/PICT.JPG", false}, {"/p/a.Jpg", false},          {"/p/obraz.png", true},
        {"/p/x.jpeg", true},        {"/p/skan.tif", true},  {"/p.jpg/zdjecie.bmp", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(DiscConverts(c.path), c.converts);
    }
}

// Each field of the order reaches its own line of the disc's file.
TEST(DiscPhotos, DescriptionTakesEveryFieldOfTheOrder)
{
    // A fixed moment, so the DATA line can be compared exactly.
    const QDateTime at(QDate(2026, 3, 4), QTime(5, 6, 7));
    DiscOrder base;
    base.Caption = "Zenkavo Client 3.67p";
    base.options.PaperCode = 1;
    base.options.Miasto = QString::fromUtf8("Łódź");
    base.options.delivery.PointSymbol = "LDZ1";
    const DiscPhoto photo{"/p/a.jpg", QString::fromUtf8("10x...30 błyszczący"), "Liczba kopii: 2", false};
    // The cases below edit this list by position: 4 is the remarks, 6 and 7 are the pickup point,
    // 8 to 12 are the yes/no flags. PAPIER comes from PaperCode 1, and KOPIE from the photo's
    // copies text.
    const QStringList plain{"[Zenkavo Client 3.67p]",
                            "FORMAT=10x15",
                            QString::fromUtf8("GRAD=Błysk"),
                            "PAPIER=Kodak",
                            "",
                            "KOPIE=2",
                            "PUNKTABR=LDZ1",
                            QString::fromUtf8("PUNKT=Łódź"),
                            "FAKTURA=0",
                            "RAMKA=0",
                            "CHCEPROFIL=0",
                            "SZYFROWANY=0",
                            "WYMUS=0",
                            "ZLECENIE=0",
                            "DATA=2026-03-04 05:06:07"};

    struct Case {
        const char* name;
        std::function<void(DiscOrder&, DiscPhoto&)> change;
        std::function<void(QStringList&)> expect;
    };
    // Both borders add a second RAMKA line. A different address and post pickup replace the point
    // code with YYY and XXX. In the remarks, "=" becomes "_", CR and LF each become a space, and
    // Polish letters lose their marks. A paper code with no disc name drops the PAPIER line.
    const Case cases[] = {
        {"plain", [](DiscOrder&, DiscPhoto&) {}, [](QStringList&) {}},
        {"invoice", [](DiscOrder& o, DiscPhoto&) { o.options.FakturaBox = true; },
         [](QStringList& l) { l[8] = "FAKTURA=1"; }},
        {"both borders", [](DiscOrder& o, DiscPhoto&) { o.options.Ramka4Box = o.options.Ramka10Box = true; },
         [](QStringList& l) { l.replace(9, "RAMKA=1"), l.insert(10, "RAMKA=2"); }},
        {"profile", [](DiscOrder&, DiscPhoto& p) { p.WantProfile = true; },
         [](QStringList& l) { l[10] = "CHCEPROFIL=1"; }},
        {"encryption box", [](DiscOrder& o, DiscPhoto&) { o.options.SzyfrBox = true; },
         [](QStringList& l) { l[11] = "SZYFROWANY=1"; }},
        {"forced format", [](DiscOrder& o, DiscPhoto&) { o.options.WymusBox = true; },
         [](QStringList& l) { l[12] = "WYMUS=1"; }},
        {"other address",
         [](DiscOrder& o, DiscPhoto&) { o.options.delivery.InnyBox = true, o.options.delivery.Adres = "ul. Polna 1"; },
         [](QStringList& l) { l[6] = "PUNKTABR=YYY", l[7] = "PUNKT=ul. Polna 1"; }},
        {"post", [](DiscOrder& o, DiscPhoto&) { o.options.delivery.PocztaBox = true; },
         [](QStringList& l) { l[6] = "PUNKTABR=XXX", l[7] = QString::fromUtf8("PUNKT=Odbiór na poczcie"); }},
        {"remarks", [](DiscOrder& o, DiscPhoto&) { o.options.Uwagi = QString::fromUtf8("Proszę = szybko\r\nżółć"); },
         [](QStringList& l) { l[4] = "Prosze _ szybko  zolc"; }},
        {"paper without a disc name", [](DiscOrder& o, DiscPhoto&) { o.options.PaperCode = 4; },
         [](QStringList& l) { l.removeAt(3); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DiscOrder order = base;
        DiscPhoto p = photo;
        c.change(order, p);
        QStringList expected = plain;
        c.expect(expected);
        // The pickup place is taken from the options for the disc writer and then passed to
        // DiscDescription.
        const OrderPlace place = TakeOrderPlace(order.options, OrderDescriptionWriter::Disc);
        const OrderDescription d = DiscDescription(order, place, p, QString(), at);
        EXPECT_EQ(d.lines, expected);
        // The written bytes must read back to the same lines.
        EXPECT_EQ(ReadOrderDescription(d.bytes).lines, expected);
    }
}

// A format text with no surface takes the surface passed in from the previous photo. `surface`
// returns it so it can be passed on to the next photo.
TEST(DiscPhotos, SurfaceCarriesOverFromThePhotoBefore)
{
    DiscOrder order;
    const DiscPhoto bare{"/p/b.jpg", "13x18", "Liczba kopii: 1", false};
    const OrderDescription d = DiscDescription(order, {}, bare, "Matowy", QDateTime::currentDateTime());
    EXPECT_EQ(d.lines.value(1), "FORMAT=13x18");
    EXPECT_EQ(d.lines.value(2), "GRAD=Matowy");
    EXPECT_EQ(d.surface, "Matowy");
}

// The first argument is bytes written, cut to whole MiB. The second is the image size in 2048-byte
// blocks: 358400 × 2048 bytes = 700 MiB.
TEST(DiscProgress, SizeTextInWholeMegabytes)
{
    const QLocale c(QLocale::C);
    const QLocale pl(QLocale::Polish, QLocale::Poland);
    EXPECT_EQ(BurnSizeText(0, 0, c), "0.00/0.00 MB");
    // 1.5 MiB written of a 700 MiB image: whole mebibytes only.
    EXPECT_EQ(BurnSizeText(1572864, 358400, c), "1.00/700.00 MB");
    // 4400 × 512 blocks × 2048 bytes = 4400 MiB. Grouping separators and the decimal mark come
    // from the locale.
    EXPECT_EQ(BurnSizeText(qint64(1234) * 1048576, qint64(4400) * 512, c), "1,234.00/4,400.00 MB");
    // The Polish locale groups digits with a no-break space and uses a decimal comma.
    EXPECT_EQ(BurnSizeText(qint64(12345) * 1048576, 0, pl), QString::fromUtf8("12\u00a0345,00/0,00 MB"));
}

} // namespace
