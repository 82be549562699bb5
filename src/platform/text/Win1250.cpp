#include "platform/text/Win1250.h"

#include <QHash>
#include <QStringDecoder>

#include <array>

namespace zk {
namespace {

// Both directions as tables, built once from Qt's own decoder: fast, and
// safe to use from several threads at once.
struct Tables {
    std::array<char16_t, 256> toUnicode{};
    QHash<char16_t, char> fromUnicode;

    Tables()
    {
        QByteArray all(256, '\0');
        for (int i = 0; i < 256; ++i)
            all[i] = char(i);
        QStringDecoder decoder("windows-1250");
        const QString decoded = decoder.decode(all);
        const bool usable = decoder.isValid() && !decoder.hasError() && decoded.size() == 256;
        for (int i = 0; i < 256; ++i) {
            // Without the codec (Qt built without ICU) fall back to Latin-1,
            // which at least keeps ASCII intact.
            toUnicode[i] = usable ? decoded.at(i).unicode() : char16_t(i);
            fromUnicode.insert(toUnicode[i], char(i));
        }
    }
};

const Tables& tables()
{
    static const Tables t;
    return t;
}

} // namespace

QByteArray toWin1250(const QString& text)
{
    const Tables& t = tables();
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x80) {
            out.append(char(c));
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i; // one code point outside the BMP: one '?'
        const auto it = t.fromUnicode.constFind(c);
        out.append(it != t.fromUnicode.cend() ? *it : '?');
    }
    return out;
}

QString fromWin1250(const QByteArray& bytes)
{
    const Tables& t = tables();
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* dst = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        dst[i] = QChar(t.toUnicode[uchar(bytes.at(i))]);
    return out;
}

} // namespace zk
