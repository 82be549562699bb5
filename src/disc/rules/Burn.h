#pragma once
// Rules of burning an order to a disc: the write speeds offered, the order's
// photos and what each one puts on the disc, the progress text.
#include "lab/rules/OrderDescription.h"
#include "order/rules/Order.h"
#include "order/rules/OrderOptions.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// --- speeds ---------------------------------------------------------------------

inline const QString kMaxSpeed = QStringLiteral("Max");

// kB/s of one "X": 176 for the CD kinds (disc type below 4), 1232 for the rest.
int SpeedUnit(int discType);

// The speed entries of a recorder: "Max", then for every asked speed from
// `maxWriteSpeed` down to 1 in steps of 176 the speed the recorder takes up
// (takenUp) in whole units, as "<m>X", each entry once, fastest first.
QStringList SpeedList(int maxWriteSpeed, int unit, const std::function<int(int)>& takenUp);

// The entry to select after the list was rebuilt: the one selected before
// (-1: none) when the new list still has it, else the first.
int ReselectSpeed(int remembered, int count);

// The write speed of an entry: 0 for "Max" (the recorder's greatest), else
// the number before its "X" times the unit of the disc in the recorder.
int SpeedTextToKBps(const QString& entry, int discType);

// --- the order on the disc --------------------------------------------------------

struct DiscPhoto {
    QString path; // the order item's file
    QString FormatCaption;
    QString CopiesCaption;
    bool WantProfile = false; // the photo's TOpis
};

// The order as the disc window reads it when a burn starts.
struct DiscOrder {
    QString Caption; // the main window's caption
    OrderOptions options;
    std::vector<DiscPhoto> photos;
};

// A photo goes onto the disc as it is only when its file name ends in ".jpg"
// in any case; every other photo is converted to a JPEG first.
bool DiscConverts(const QString& photoPath);

// The order description file of one photo on the disc. `place` is taken once
// for the order (TakeOrderPlace with the disc writer), `carriedSurface` is the
// surface of the photo before it in this burn.
OrderDescription DiscDescription(const DiscOrder& order, const OrderPlace& place, const DiscPhoto& photo,
                                 const QString& carriedSurface, const QDateTime& written);

// --- progress -------------------------------------------------------------------

// "<written MB>/<image MB> MB", each a whole number of mebibytes shown with
// grouped thousands and two decimals in `locale`.
QString BurnSizeText(qint64 bytesWritten, qint64 imageBlocks, const QLocale& locale);
