#pragma once
#include <QImage>

// Pictures without text of their own, drawn once at start-up.

// Thumbnail of a folder photo while previews are off (150 x 140).
QImage placeholderPicture();
// Thumbnail of a PDF file in the folder view (150 x 140).
QImage pdfPicture();
// The default face of the logo button (100 x 100).
QImage logoPicture();
// The small yellow warning sign of the notice dialogs and the message window (29 x 28).
QImage warningPicture();
