#include "lab/rules/OrderText.h"

#include "platform/text/Win1250.h"

#include <array>

namespace {

// One table for all fifteen replacements: no replacement is itself replaced,
// so a single pass gives the same text as one pass per character.
constexpr std::array<unsigned char, 256> makeTable()
{
    std::array<unsigned char, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[i] = static_cast<unsigned char>(i);
    t[0x0D] = ' ';
    t[0x0A] = ' ';
    t[0x2A] = '_'; // *
    t[0x27] = '_'; // '
    t[0x60] = '_'; // `
    t[0x5C] = '_'; // backslash
    t[0x22] = '_'; // "
    t[0x9F] = 'z'; // ź
    t[0xBF] = 'z'; // ż
    t[0x9C] = 's'; // ś
    t[0xEA] = 'e'; // ę
    t[0xE6] = 'c'; // ć
    t[0xF3] = 'o'; // ó
    t[0xB3] = 'l'; // ł
    t[0xB9] = 'a'; // ą
    return t;
}

constexpr std::array<unsigned char, 256> kTable = makeTable();

} // namespace

QByteArray CleanOrderText(QByteArray win1250)
{
    for (char& c : win1250)
        c = static_cast<char>(kTable[static_cast<unsigned char>(c)]);
    return win1250;
}

QString CleanOrderText(const QString& text)
{
    return zk::fromWin1250(CleanOrderText(zk::toWin1250(text)));
}
