#pragma once
// The order description file (".ftn"): one per photo of an order, telling the
// lab what to do with it. Logical lines "KEY=value" after a first line
// "[" + caption + "]", joined with CR LF (the last line ended too), encoded as
// Windows-1250 and stored as Base64 in 76-character lines each ended by CR LF.
#include "order/rules/Order.h"
#include "order/rules/OrderOptions.h"
#include "order/rules/Place.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// Which writer the file is for. The sending thread's file goes to Temp/ and
// the archive; the disc writer's goes onto the disc and differs in its lines:
// FORMAT with the placeholder resolved, fewer paper names, the cleaned remarks
// as a bare line after the paper, RAMKA=0 when no border and no RAMKAKOLOR,
// CHCEPROFIL 1 or 0 only, and SZYFROWANY before WYMUS.
enum class OrderDescriptionWriter { Sending, Disc };

// Fixed place text of a pick-up at the lab itself (place code "PKS").
inline const QString& kLabPickUpText = kLabOwnPlaceText;

// The place code (PUNKTABR, upload field "punktid") and text (PUNKT, "adres").
using OrderPlace = PickUpPlace;

// The place code and text of an order, taken once per run from the options'
// delivery choice; a later rule replaces what an earlier one set.
// Sending: "PKS" with `labText`; the point's code and text when a point code is
// set; post: "XXX" ("PARTNER" in price variant 2) with "Odbiór na poczcie";
// another address: "YYY" with the typed address.
// Disc: the point code (possibly empty) with the city's text (Miasto); post:
// "XXX" with "Odbiór na poczcie"; another address: "YYY" with the typed address.
OrderPlace TakeOrderPlace(const OrderOptions& options, OrderDescriptionWriter writer, int priceVariant = 0,
                          const QString& labText = kLabPickUpText);

// What one photo's file is made of beside the order's options.
struct OrderDescriptionInput {
    OrderDescriptionWriter writer = OrderDescriptionWriter::Sending;
    QString Caption;          // the main window's caption (login suffix included)
    QString FormatCaption;    // the photo's order item
    QString CopiesCaption;    // the photo's order item
    QString carriedSurface;   // the previous photo's surface value in this run; empty for the first
    OrderPlace place;         // TakeOrderPlace, once per run
    bool WantProfile = false; // the photo's TOpis
    QDateTime written;        // local time of writing: DATA
};

struct OrderDescription {
    QStringList lines; // the logical lines as written
    QString surface;   // the surface value to carry to the next photo
    QByteArray bytes;  // the stored file
};

// Builds the photo's file. Values never hold a line end (each CR or LF becomes
// a blank) and characters Windows-1250 lacks become "?", so no typed text can
// add a line or hide a key; the disc's remarks line gets no "=" either.
// The remarks (Uwagi) go onto the disc writer's files only.
OrderDescription WriteOrderDescription(const OrderOptions& options, const OrderDescriptionInput& input);

// Lines -> stored bytes: each line ended by CR LF, Windows-1250, Base64 lines.
QByteArray EncodeOrderDescription(const QStringList& lines);

// Saves the bytes under `path` through the checked writer, so a failed write
// (a full disk) never leaves a half-written file and keeps an old one as it
// was. False when the file could not be written.
bool SaveOrderDescription(const QString& path, const QByteArray& bytes);

// A read order description file.
struct OrderDescriptionText {
    QStringList lines;
    // The text after the first "=" of the first line whose name (the text before
    // that "=") equals `key` regardless of case; empty when there is none.
    QString value(const QString& key) const;
};

// Plain text when the first byte is "[", otherwise Base64 (characters outside
// the alphabet are skipped, so damaged text gives what it decodes to); then
// Windows-1250, split at CR LF, CR or LF.
OrderDescriptionText ReadOrderDescription(const QByteArray& bytes);
