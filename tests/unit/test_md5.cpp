/*
 * Checks the MD5 routines three ways: against fixed digest strings, against Qt's MD5 over many
 * input lengths, and through the MD5Init, MD5Update and MD5Final sequence fed in uneven pieces.
 * StrMD5 is compared as upper-case hex. The last tests look inside TMD5Context, at the clearing
 * done by MD5Final and at the carry between the two words of the 32-bit bit count.
 */
#include "order/rules/Md5.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

// Qt's digest, upper-cased, so it compares directly with StrMD5's upper-case hex string.
QString oracle(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper());
}

QByteArray randomBytes(std::mt19937& rng, qsizetype n)
{
    // Uninitialized skips the zero fill because every byte is overwritten. Each byte is the low
    // eight bits of one draw, so the same seed always gives the same bytes.
    QByteArray b(n, Qt::Uninitialized);
    for (char& c : b)
        c = char(rng() & 0xFF);
    return b;
}

TEST(Md5, Rfc1321Vectors)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (const auto& [text, digest] : cases)
        EXPECT_EQ(StrMD5(QByteArray(text)), digest) << text;
    // A default QByteArray is null rather than merely empty, and it must still hash like the empty
    // string.
    EXPECT_EQ(StrMD5(QByteArray()), "D41D8CD98F00B204E9800998ECF8427E");
}

// Every length up to 300 (all block boundaries and padding cases up to four
// blocks) and lengths around the 16384-byte chunks of MD5UpdateBuffer.
TEST(Md5, MatchesQtOverManyLengths)
{
    // A fixed seed makes any failing length reproducible from run to run.
    std::mt19937 rng(1321);
    std::vector<qsizetype> lengths;
    for (qsizetype n = 0; n <= 300; ++n)
        lengths.push_back(n);
    // 49152 + 55 is three full chunks plus 55 bytes. That is the longest tail whose padding byte
    // and 8-byte length still fit one 64-byte block (55 + 1 + 8 = 64).
    for (qsizetype n : {16383, 16384, 16385, 32767, 32768, 32769, 49152 + 55, 1 << 20, (1 << 20) + 121})
        lengths.push_back(n);
    for (const qsizetype n : lengths) {
        const QByteArray bytes = randomBytes(rng, n);
        const QString digest = StrMD5(bytes);
        ASSERT_EQ(digest, oracle(bytes)) << "length " << n;
    }
}

// Feeding the bytes in uneven pieces must give the one-piece digest: the
// partial block carried between calls is where a fault would hide.
TEST(Md5, PiecewiseUpdateMatchesOnePiece)
{
    std::mt19937 rng(64);
    for (int round = 0; round < 50; ++round) {
        const QByteArray bytes = randomBytes(rng, qsizetype(rng() % 2000));
        TMD5Context context;
        MD5Init(context);
        qsizetype pos = 0;
        while (pos < bytes.size()) {
            // rng() % 140 can be 0, so MD5Update must accept zero-length pieces. The loop then
            // simply draws another size.
            const qsizetype piece = std::min<qsizetype>(bytes.size() - pos, qsizetype(rng() % 140));
            MD5Update(context, bytes.constData() + pos, std::size_t(piece));
            pos += piece;
        }
        TMD5Digest digest;
        MD5Final(digest, context);
        const QByteArray raw(reinterpret_cast<const char*>(digest.data()), 16);
        ASSERT_EQ(raw, QCryptographicHash::hash(bytes, QCryptographicHash::Md5)) << "length " << bytes.size();

        // Final clears the whole context.
        const TMD5Context zero{};
        EXPECT_EQ(std::memcmp(&context, &zero, sizeof context), 0);
    }
}

TEST(Md5, BitCountCarriesIntoTheHighWord)
{
    TMD5Context context;
    MD5Init(context);
    // Put the low word 256 below its wrap point. 64 bytes add 0x200 bits, so 0xFFFFFF00 + 0x200
    // overflows to 0x100 and carries 1 into Count[1], which Init leaves at zero.
    context.Count[0] = 0xFFFFFF00u;
    const char block[64] = {};
    MD5Update(context, block, sizeof block); // 512 more bits
    EXPECT_EQ(context.Count[0], 0x100u);
    EXPECT_EQ(context.Count[1], 1u);
}

} // namespace
