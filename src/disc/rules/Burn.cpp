/*
 * Builds the disc window's write-speed entries and turns a chosen entry back into kB/s, decides
 * which photos need converting to JPEG, fills each photo's order description and formats the burn
 * progress text. SpeedList and SpeedTextToKBps share the "<m>X" form and kMaxSpeed, and SpeedUnit
 * ties them together: an entry's multiple times the unit of the disc type gives the requested
 * speed.
 */
#include "disc/rules/Burn.h"

#include <QFileInfo>

namespace {

constexpr int kStep = 176;

} // namespace

int SpeedUnit(int discType)
{
    // Any type below 4, negatives included, counts as a CD kind.
    return discType < 4 ? 176 : 1232;
}

QStringList SpeedList(int maxWriteSpeed, int unit, const std::function<int(int)>& takenUp)
{
    QStringList entries{kMaxSpeed};
    if (unit <= 0)
        return entries;
    // The step stays 176 for DVD kinds too: the recorder rounds each asked
    // speed to one it can write, and repeats are dropped.
    for (int n = maxWriteSpeed; n >= 1; n -= kStep) {
        // Integer division truncates: if takenUp(1000) gives 1056, then 1056 / 176 = 6 and the
        // entry is "6X"; a taken-up speed under one unit gives "0X".
        const QString entry = QString::number(takenUp(n) / unit) + QLatin1Char('X');
        if (!entries.contains(entry))
            entries << entry;
    }
    return entries;
}

int ReselectSpeed(int remembered, int count)
{
    return remembered >= 0 && remembered < count ? remembered : 0;
}

int SpeedTextToKBps(const QString& entry, int discType)
{
    if (entry == kMaxSpeed)
        return 0;
    const qsizetype x = entry.indexOf(QLatin1Char('X'));
    bool ok = false;
    // Text without an "X" is read whole; "8X" on disc type 2 gives 8 * 176 = 1408, while "abc" or
    // "0X" fall to 0 like "Max".
    const int multiple = entry.left(x < 0 ? entry.size() : x).trimmed().toInt(&ok);
    return ok && multiple > 0 ? multiple * SpeedUnit(discType) : 0;
}

bool DiscConverts(const QString& photoPath)
{
    return QFileInfo(photoPath).fileName().right(4).toLower() != QLatin1String(".jpg");
}

OrderDescription DiscDescription(const DiscOrder& order, const OrderPlace& place, const DiscPhoto& photo,
                                 const QString& carriedSurface, const QDateTime& written)
{
    OrderDescriptionInput in;
    in.writer = OrderDescriptionWriter::Disc;
    in.Caption = order.Caption;
    in.FormatCaption = photo.FormatCaption;
    in.CopiesCaption = photo.CopiesCaption;
    in.carriedSurface = carriedSurface;
    in.place = place;
    in.WantProfile = photo.WantProfile;
    in.written = written;
    return WriteOrderDescription(order.options, in);
}

QString BurnSizeText(qint64 bytesWritten, qint64 imageBlocks, const QLocale& locale)
{
    constexpr qint64 kMiB = 1'048'576;
    // Thousands grouped as the locale groups them, also where it would omit it.
    QLocale grouped = locale;
    grouped.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    // v / kMiB divides integers before the conversion to double, so the decimals always read .00:
    // 3,000,000 bytes show as "2.00".
    const auto mb = [&grouped](qint64 v) { return grouped.toString(double(v / kMiB), 'f', 2); };
    // Each image block counts 2048 bytes.
    return mb(bytesWritten) + QLatin1Char('/') + mb(imageBlocks * 2048) + QStringLiteral(" MB");
}
