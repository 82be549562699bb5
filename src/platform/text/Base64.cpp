/*
 * Encodes with Qt's toBase64 and cuts the text into CR LF-ended lines; decodes by hand, packing
 * sextets into a 32-bit accumulator and emitting three bytes per full group of four.
 */
#include "platform/text/Base64.h"

namespace zk {
namespace {

constexpr qsizetype LineLength = 76;

// Value of one alphabet character, or -1 for anything else, so the decoder can skip it.
int sextet(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

} // namespace

QByteArray base64Lines(const QByteArray& data)
{
    const QByteArray encoded = data.toBase64();
    QByteArray out;
    // Reserves two bytes per line end; one extra line is counted so the last partial line fits.
    out.reserve(encoded.size() + (encoded.size() / LineLength + 1) * 2);
    for (qsizetype pos = 0; pos < encoded.size(); pos += LineLength) {
        out.append(encoded.constData() + pos, qMin(LineLength, encoded.size() - pos));
        out.append("\r\n", 2);
    }
    return out;
}

QByteArray base64Decode(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size() * 3 / 4);
    quint32 bits = 0;
    int count = 0; // sextets held in bits

    // Emits the whole bytes a partial group holds: 2 sextets -> 1 byte, 3 -> 2.
    auto flush = [&] {
        if (count >= 2)
            out.append(char((bits >> (6 * count - 8)) & 0xFF));
        if (count == 3)
            out.append(char((bits >> 2) & 0xFF));
        bits = 0;
        count = 0;
    };

    for (const char c : text) {
        if (c == '=') {
            flush();
            continue;
        }
        const int v = sextet(c);
        if (v < 0)
            continue;
        bits = (bits << 6) | quint32(v);
        if (++count == 4) {
            out.append(char((bits >> 16) & 0xFF));
            out.append(char((bits >> 8) & 0xFF));
            out.append(char(bits & 0xFF));
            bits = 0;
            count = 0;
        }
    }
    flush();
    return out;
}

} // namespace zk
