/*
 * Checks the two predicates on paper codes, IsPrintPaper and IsPhotoOrder, over the named print
 * papers, the unnamed code 9, the codes ProductPaperCode gives for three services, the photo book
 * and 41. Every print paper is also a photo order. The photo book is a photo order without being a
 * print paper. The service product codes and 41 are neither.
 */
#include "order/rules/Order.h"

#include <gtest/gtest.h>

namespace {

TEST(OrderValues, PhotoOrdersAreThePrintPapersAndThePhotoBook)
{
    const struct {
        int paperCode;
        bool printPaper;
        bool photoOrder;
    } cases[] = {
        {PaperAgfa, true, true},
        {PaperKodak, true, true},
        {PaperNone, true, true},
        {PaperFuji, true, true},
        {PaperTheta, true, true},
        {PaperXerox, true, true},
        {9, true, true},
        {ProductPaperCode(ServiceGadgets), false, false},
        {ProductPaperCode(ServiceFrames), false, false},
        {ProductPaperCode(ServiceCalendars), false, false},
        {PaperPhotoBook, false, true},
        {41, false, false},
    };
    // Both predicates are checked for every code, and the code is streamed so a failure shows
    // which one.
    for (const auto& c : cases) {
        EXPECT_EQ(IsPrintPaper(c.paperCode), c.printPaper) << c.paperCode;
        EXPECT_EQ(IsPhotoOrder(c.paperCode), c.photoOrder) << c.paperCode;
    }
}

} // namespace
