#pragma once
// Small helpers shared by the tests.
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include "order/rules/Edition.h"
#include "platform/net/HttpClient.h"

#include <chrono>

namespace zk::test {

// A fresh program folder: ZENKAVO_HOME points at it while the object lives.
class TempHome {
public:
    TempHome();
    ~TempHome();
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.path() + "/" + name; }

private:
    QTemporaryDir dir_;
    QByteArray previous_;
};

QByteArray readAll(const QString& path);
void writeAll(const QString& path, const QByteArray& bytes);

// A picture of one colour throughout.
QImage solidImage(QSize size, QColor colour, QImage::Format format = QImage::Format_RGB888);

// Changes the edition switches for the test that follows.
template <typename Change> void editEdition(Change change)
{
    Edition e = CurrentEdition();
    change(e);
    SetEdition(e);
}

// A photo-like RGB888 picture: red rising from `low` to `high` across, green
// down, blue set by the seed, and a little noise that differs by seed, so that
// JPEG files of it are of a realistic size and differ from one another. A
// narrower range than 0..255 leaves automatic levels something to stretch.
QImage photoImage(QSize size, int seed, int low = 0, int high = 255);

// A smooth, colourful picture without noise: JPEG keeps it well, and any row
// or channel mix-up shows.
QImage gradient(int w, int h);

// The bytes of a whole baseline JPEG spoilt as cards, copies and downloads
// spoil them. Stray bytes between two segments (before the scan) and a
// missing end marker cost no pixel; the others leave the decoder pixels to
// fill in.
enum class JpegFault {
    StrayBytes,  // a few bytes between two segments
    NoEndMarker, // the last two bytes missing, as a copy cut short by a byte or two leaves it
    CutShort,    // the file ends in the middle of its coded data
    ClosedEarly, // the coded data ends half-way, the file's end marker follows
    BadCode,     // coded data that no Huffman code reads, near the end
    // The last fifth overwritten with zeros and the end marker gone, as a copy
    // cut short on a card or a download allocated at full length leaves it.
    ZeroedEnd,
};
QByteArray spoiltJpeg(const QByteArray& jpeg, JpegFault fault);

// The picture as Qt's JPEG writer writes it, baseline or progressive, with
// Huffman tables made for the picture when `optimized`; a quality of -1 is
// the writer's default.
QByteArray qtJpeg(const QImage& image, int quality, bool progressive, bool optimized = false);

// A port on 127.0.0.1 that nobody listens on: a connection to it is refused.
int closedPort();

// HTTP limits shortened for a test: connecting within `connect`, and every
// other wait (a body that stops moving, an answer) within `wait`.
inline HttpLimits shortLimits(std::chrono::milliseconds connect, std::chrono::milliseconds wait)
{
    HttpLimits limits;
    limits.connect = connect;
    limits.idle = wait;
    limits.answer = wait;
    limits.uploadAnswer = wait;
    return limits;
}

} // namespace zk::test
