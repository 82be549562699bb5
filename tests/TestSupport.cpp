/*
 * Test helpers: a temporary program folder that ZENKAVO_HOME points to while it lives, whole-file
 * reads and writes, synthetic pictures, damaged variants of a baseline JPEG, encoding through Qt's
 * JPEG writer, and a loopback port with nothing listening on it.
 */
#include "TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>

#include <algorithm>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zk::test {

TempHome::TempHome() : previous_(qgetenv("ZENKAVO_HOME"))
{
    qputenv("ZENKAVO_HOME", dir_.path().toUtf8());
}

TempHome::~TempHome()
{
    // Puts back the value that was saved when the object was built.
    qputenv("ZENKAVO_HOME", previous_);
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    // Missing parent folders are created first; if the file still cannot be opened, nothing is
    // written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

QImage solidImage(QSize size, QColor colour, QImage::Format format)
{
    QImage img(size, format);
    img.fill(colour);
    return img;
}

int closedPort()
{
    // A port the system hands out for a socket bound but never listening,
    // then given back.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // sin_port stays zero from the value-initialisation, so bind lets the system pick the port,
    // and getsockname then reads it back.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = -1;
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(s);
    return port;
}

QImage photoImage(QSize size, int seed, int low, int high)
{
    QImage img(size, QImage::Format_RGB888);
    // xorshift32 state, one step per pixel (shifts 13, 17, 5), so each seed gives its own noise.
    quint32 state = 0x9E3779B9u ^ quint32(seed * 7919);
    const int span = high - low;
    for (int y = 0; y < size.height(); ++y) {
        uchar* row = img.scanLine(y);
        for (int x = 0; x < size.width(); ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            // Noise between -4 and +4.
            const int noise = int(state % 9) - 4;
            // Red rises from low to high across the row. With width 101 and range 0..255, x = 50
            // gives 255*50/100 = 127. The max(1, …) guards a one-pixel width.
            row[3 * x] = uchar(std::clamp(low + span * x / std::max(1, size.width() - 1) + noise, 0, 255));
            row[3 * x + 1] = uchar(std::clamp(low + span * y / std::max(1, size.height() - 1) + noise, 0, 255));
            // Blue is constant for a given seed: seed 3 gives 3*37%100 = 11, so 255*11/100 = 28
            // before noise.
            row[3 * x + 2] = uchar(std::clamp(low + span * (seed * 37 % 100) / 100 + noise, 0, 255));
        }
    }
    return img;
}

QImage gradient(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y) {
        uchar* p = img.scanLine(y);
        for (int x = 0; x < w; ++x) {
            *p++ = uchar(255 * x / std::max(1, w - 1));
            *p++ = uchar(255 * y / std::max(1, h - 1));
            *p++ = uchar(128 + 100 * (x - y) / std::max(1, w + h));
        }
    }
    return img;
}

QByteArray spoiltJpeg(const QByteArray& jpeg, JpegFault fault)
{
    const qsizetype sos = jpeg.indexOf("\xFF\xDA");
    // Only a file that ends in EOI and has a scan is spoilt; any other input gives an empty array.
    if (sos < 0 || !jpeg.endsWith("\xFF\xD9"))
        return {};
    // Start of the coded data: the SOS marker's two bytes plus its header length.
    const qsizetype data = sos + 2 + ((uchar(jpeg[sos + 2]) << 8) | uchar(jpeg[sos + 3]));
    const qsizetype end = jpeg.size() - 2;
    // Places in the coded data that do not follow a 0xFF, so nothing put
    // there joins it into a marker: half-way, and near the end, where
    // libjpeg-turbo decodes with the care that notices a bad code (its fast
    // path, taken while kilobytes lie ahead, reads one as zeros unreported).
    const auto after = [&jpeg](qsizetype at) {
        while (uchar(jpeg[at - 1]) == 0xFF)
            ++at;
        return at;
    };
    const qsizetype mid = after(data + (end - data) / 2);
    // Lies 600 bytes before the end, but never before mid.
    const qsizetype late = after(std::max(mid, end - 600));
    switch (fault) {
    case JpegFault::StrayBytes:
        // The bytes go just before the SOS marker, after the last header segment.
        return jpeg.left(sos) + "stray" + jpeg.mid(sos);
    case JpegFault::NoEndMarker:
        return jpeg.chopped(2);
    case JpegFault::CutShort:
        return jpeg.left(mid);
    case JpegFault::ClosedEarly:
        return jpeg.left(mid) + "\xFF\xD9";
    case JpegFault::BadCode: {
        // Stuffed 0xFF bytes: 128 one bits, where any code is 16 at most.
        QByteArray spoilt = jpeg;
        QByteArray ones;
        for (int i = 0; i < 16; ++i)
            ones.append("\xFF\x00", 2);
        // The replacement has the same size, so the file length stays the same.
        spoilt.replace(late, ones.size(), ones);
        return spoilt;
    }
    case JpegFault::ZeroedEnd: {
        QByteArray spoilt = jpeg.chopped(2);
        // For example, a 10,000-byte file is chopped to 9,998 bytes, and its last 1,999 bytes
        // become zeros.
        const qsizetype zeros = spoilt.size() / 5;
        spoilt.replace(spoilt.size() - zeros, zeros, QByteArray(zeros, '\0'));
        return spoilt;
    }
    }
    return {};
}

QByteArray qtJpeg(const QImage& image, int quality, bool progressive, bool optimized)
{
    QByteArray bytes;
    // The QBuffer writes straight into bytes.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(progressive);
    writer.setOptimizedWrite(optimized);
    // Gives an empty array when the writer fails.
    return writer.write(image) ? bytes : QByteArray();
}

} // namespace zk::test
