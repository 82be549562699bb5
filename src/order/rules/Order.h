#pragma once
// The values that say what an order is: its paper code and its service kind.
// Both travel as plain ints between the windows, the send and the archive.

// The order's paper, printing device or product (the format window's PaperCode).
inline constexpr int PaperAgfa = 0;
inline constexpr int PaperKodak = 1; // device "d-lab. 3"; every new print order starts here
inline constexpr int PaperNone = 2;
inline constexpr int PaperFuji = 3;
inline constexpr int PaperTheta = 4; // device "durst Theta 76"
inline constexpr int PaperXerox = 5;
// Product categories: the service kind times ten.
inline constexpr int PaperGadgets = 10;
inline constexpr int PaperFrames = 20;
inline constexpr int PaperCalendars = 30;
inline constexpr int PaperPhotoBook = 40;

// The kind of service the order is (the service chooser's ServiceKind).
// Below ServicePrints counts as the photo book where the order starts.
inline constexpr int ServicePrints = 0;
inline constexpr int ServiceGadgets = 1;
inline constexpr int ServiceFrames = 2;
inline constexpr int ServiceCalendars = 3;
inline constexpr int ServicePhotoBook = 4;

// The paper code of a product category.
constexpr int ProductPaperCode(int serviceKind)
{
    return serviceKind * 10;
}

// A print paper: every code below the product categories.
constexpr bool IsPrintPaper(int paperCode)
{
    return paperCode < PaperGadgets;
}

// The order is made of the customer's photos (prints or the photo book), not of
// designed products: its items are the order list's photos and their copies
// captions count "Liczba kopii".
constexpr bool IsPhotoOrder(int paperCode)
{
    return IsPrintPaper(paperCode) || paperCode == PaperPhotoBook;
}
