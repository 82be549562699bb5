#pragma once
// The order summary: one entry per format and surface with its copies, and
// the text the format window shows and the pick-up window copies.
#include <QChar>
#include <QList>
#include <QString>

// The captions of one photo of the order.
struct OrderItemCaptions {
    QString format; // FormatCaption ("10x15 błyszczący", "Album1")
    QString copies; // CopiesCaption ("Liczba kopii: 3")
};

// One entry of the summary.
struct OrderSummaryEntry {
    QString key;       // format + surface letter as first met ("10x15B"), or a caption without a surface
    QString format;    // the key without its surface letter ("10x15"), or the whole caption
    QChar letter;      // 'M' matt, 'B' gloss, 'E' metallic, 'J' silk; null when the caption names no surface
    qint64 copies = 0; // the sum of the copies of the entry's photos

    QString text() const { return key + '=' + QString::number(copies); }
};

struct OrderSummaryData {
    QString header;                   // "Papier: Theta", "Fotoksiążka" or empty
    QList<OrderSummaryEntry> entries; // in the order of the text
    QString text;                     // the whole summary
};

// The header line a paper code gives; empty for codes without one.
QString SummaryHeader(int paperCode);

// The surface letter of a format caption and the caption without its surface
// word. Captions without a surface word give a null letter and stay whole.
QChar SurfaceLetter(const QString& formatCaption, QString* formatOut = nullptr);

// Builds the summary. Photos whose keys differ only in letter case count as
// one entry, which keeps the case of the first. Copies that are no integer
// count 0. Entries sort by their text ("10x15B=7") case-insensitively in the
// Polish collation. The text is the header and CR LF (when there is a header),
// then "[" + entry + "]" and four blanks for each entry, on one line.
OrderSummaryData OrderSummary(const QList<OrderItemCaptions>& items, int paperCode);
