/*
 * Tests CheckPhotoCount, which compares a photo count with the minimum and maximum of the format
 * highlighted for a paper, as read by ReadFormatCatalogue from a small XML catalogue. The verdict
 * either lets the step go on with an empty message, or stops it with a message that ends in the
 * broken limit and a full stop. The cases cover a missing highlight, exact limits, duplicate
 * names, a single limit, case in names, formats of another paper, a paper that falls back to paper
 * 0, and limits of zero.
 */
#include "order/rules/FormatCatalogue.h"
#include "order/rules/Order.h"
#include "order/rules/PhotoCountLimits.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Two Album1 entries on paper 40 with different limits test which one wins. The 13x18 entry has
// only MinIlosc, which tests a single limit. The 20x30 entry on paper 0, with both limits 0, tests
// the fallback paper and zero limits.
const QByteArray kCatalogue = QByteArray("<r><f>"
                                         "<x Papier=\"40\" Nazwa=\"Album1\" MinIlosc=\"10\" MaxIlosc=\"40\"/>"
                                         "<x Papier=\"40\" Nazwa=\"Album1\" MinIlosc=\"1\" MaxIlosc=\"2\"/>"
                                         "<x Papier=\"1\" Dynamik=\"1\" Nazwa=\"10x15\" MinIlosc=\"2\" MaxIlosc=\"5\"/>"
                                         "<x Papier=\"1\" Nazwa=\"13x18\" MinIlosc=\"10\"/>"
                                         "<x Papier=\"0\" Nazwa=\"20x30\" MinIlosc=\"0\" MaxIlosc=\"0\"/>"
                                         "</f><a/></r>");

// Expected messages are one of these prefixes followed by the limit number and ".", as in kTooFew
// + "10.".
const char* const kTooFew = "Minimalna liczba zdjęć dla wybranego albumu to ";
const char* const kTooMany = "Maksymalna liczba zdjęć dla wybranego albumu to ";

TEST(CheckPhotoCount, StopsOnlyOutsideBothLimitsOfTheHighlightedFormat)
{
    const FormatCatalogue catalogue = ReadFormatCatalogue(kCatalogue);
    const struct {
        const char* name;
        int paperCode;
        std::optional<QString> highlighted;
        int photos;
        QString message; // empty: the step goes on
    } cases[] = {
        {"nothing highlighted or no catalogue file", PaperPhotoBook, std::nullopt, 1, {}},
        {"below the least", PaperPhotoBook, QString("Album1"), 9, QString::fromUtf8(kTooFew) + "10."},
        {"exactly the least", PaperPhotoBook, QString("Album1"), 10, {}},
        {"exactly the most", PaperPhotoBook, QString("Album1"), 40, {}},
        {"above the most", PaperPhotoBook, QString("Album1"), 41, QString::fromUtf8(kTooMany) + "40."},
        {"the first entry of the name counts", PaperPhotoBook, QString("Album1"), 3,
         QString::fromUtf8(kTooFew) + "10."},
        {"whatever the format mode", PaperKodak, QString("10x15"), 6, QString::fromUtf8(kTooMany) + "5."},
        {"one limit alone is no limit", PaperKodak, QString("13x18"), 1, {}},
        {"names compare exactly", PaperPhotoBook, QString("album1"), 1, {}},
        {"another paper's format has no limits", PaperKodak, QString("Album1"), 1, {}},
        {"a paper without a catalogue paper of its own uses paper 0", PaperXerox, QString("20x30"), 1,
         QString::fromUtf8(kTooMany) + "0."},
        {"limits of 0 let an empty count through", PaperAgfa, QString("20x30"), 0, {}},
    };
    // goOn must agree with an empty expected message, so no case stops the step with empty text.
    for (const auto& c : cases) {
        const PhotoCountVerdict v = CheckPhotoCount(catalogue, c.paperCode, c.highlighted, c.photos);
        EXPECT_EQ(v.goOn, c.message.isEmpty()) << c.name;
        EXPECT_EQ(v.message, c.message) << c.name;
    }
}

} // namespace
