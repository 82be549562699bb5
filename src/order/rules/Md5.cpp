/*
 * Computes MD5 digests in init, update, final order. MD5Update keeps a running bit count and a
 * 64-byte buffer in TMD5Context, hands each full block to MD5Transform and keeps the remainder.
 * MD5Final pads, appends the count and writes the digest. GetMD5 runs that sequence over one
 * buffer through MD5UpdateBuffer and writes the digest as upper-case hex; StrMD5 does the same for
 * a byte array. A context must pass through MD5Init before MD5Update and is cleared by MD5Final.
 */
#include "order/rules/Md5.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr std::uint32_t F(std::uint32_t x, std::uint32_t y, std::uint32_t z)
{
    return (x & y) | (~x & z);
}
constexpr std::uint32_t G(std::uint32_t x, std::uint32_t y, std::uint32_t z)
{
    return (x & z) | (y & ~z);
}
constexpr std::uint32_t H(std::uint32_t x, std::uint32_t y, std::uint32_t z)
{
    return x ^ y ^ z;
}
constexpr std::uint32_t I(std::uint32_t x, std::uint32_t y, std::uint32_t z)
{
    return y ^ (x | ~z);
}

// Every call passes n between 4 and 23, so neither shift reaches 32.
constexpr std::uint32_t rotl(std::uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

// One MD5 operation: adds the round function of the other three words, a message word and a
// constant to a, rotates it, then adds b.
template <std::uint32_t (*Fn)(std::uint32_t, std::uint32_t, std::uint32_t)>
inline void step(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t x, int s,
                 std::uint32_t ac)
{
    a += Fn(b, c, d) + x + ac;
    a = rotl(a, s) + b;
}

// Little-endian words to bytes and back.
void encode(std::uint8_t* out, const std::uint32_t* in, std::size_t bytes)
{
    // bytes must be a multiple of 4; each word gives its lowest byte first.
    for (std::size_t i = 0, j = 0; j < bytes; ++i, j += 4) {
        out[j] = std::uint8_t(in[i]);
        out[j + 1] = std::uint8_t(in[i] >> 8);
        out[j + 2] = std::uint8_t(in[i] >> 16);
        out[j + 3] = std::uint8_t(in[i] >> 24);
    }
}

void decode(std::uint32_t* out, const std::uint8_t* in, std::size_t bytes)
{
    for (std::size_t i = 0, j = 0; j < bytes; ++i, j += 4)
        out[i] = std::uint32_t(in[j]) | (std::uint32_t(in[j + 1]) << 8) | (std::uint32_t(in[j + 2]) << 16) |
                 (std::uint32_t(in[j + 3]) << 24);
}

// The MD5 pad: a single 0x80 byte followed by zeros.
const std::uint8_t Padding[64] = {0x80};

} // namespace

void MD5Init(TMD5Context& context)
{
    // Clears the bit count and the buffer; the four state words take the MD5 initial values.
    std::memset(&context, 0, sizeof context);
    context.State[0] = 0x67452301;
    context.State[1] = 0xefcdab89;
    context.State[2] = 0x98badcfe;
    context.State[3] = 0x10325476;
}

void MD5Update(TMD5Context& context, const void* input, std::size_t count)
{
    const auto* bytes = static_cast<const std::uint8_t*>(input);
    // Counts the bytes already waiting in Buffer: the bit count divided by 8, modulo 64. Example:
    // after 70 bytes Count[0] is 560, 560 >> 3 is 70, and 70 & 63 is 6.
    std::size_t index = (context.Count[0] >> 3) & 0x3F;

    // The bit count grows by count * 8 modulo 2^64: the low word with its
    // carry, the high word by the bits that do not fit the low one.
    const std::uint32_t lowBits = std::uint32_t(count << 3);
    context.Count[0] += lowBits;
    if (context.Count[0] < lowBits)
        ++context.Count[1];
    context.Count[1] += std::uint32_t(count >> 29);

    const std::size_t partLen = 64 - index;
    std::size_t i = 0;
    // Example: index 6 and count 130. partLen is 58, so the buffer is completed and transformed.
    // The loop then transforms input bytes 58 to 121 straight from the input, leaving i at 122,
    // and the last 8 bytes go to Buffer[0].
    if (count >= partLen) {
        std::memcpy(&context.Buffer[index], bytes, partLen);
        MD5Transform(context.State, context.Buffer);
        for (i = partLen; i + 63 < count; i += 64)
            MD5Transform(context.State, &bytes[i]);
        index = 0;
    }
    if (count > i)
        std::memcpy(&context.Buffer[index], &bytes[i], count - i);
}

void MD5Final(TMD5Digest& digest, TMD5Context& context)
{
    std::uint8_t bits[8];
    // The count is encoded before padding, because the padding's own MD5Update calls raise it.
    encode(bits, context.Count, 8);

    // Pad to 56 bytes modulo 64, then append the bit count.
    const std::size_t index = (context.Count[0] >> 3) & 0x3F;
    // Example: index 60 gives 60 pad bytes and index 55 gives 1. Either way, the 8 count bytes
    // then complete a 64-byte block.
    const std::size_t padLen = index < 56 ? 56 - index : 120 - index;
    MD5Update(context, Padding, padLen);
    MD5Update(context, bits, 8);

    encode(digest.data(), context.State, 16);
    std::memset(&context, 0, sizeof context);
}

void MD5Transform(std::uint32_t state[4], const std::uint8_t block[64])
{
    // Each step updates one word, and the next step rotates the roles of a, b, c and d.
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint32_t x[16];
    decode(x, block, 64);

    // Round 1
    step<F>(a, b, c, d, x[0], 7, 0xd76aa478);
    step<F>(d, a, b, c, x[1], 12, 0xe8c7b756);
    step<F>(c, d, a, b, x[2], 17, 0x242070db);
    step<F>(b, c, d, a, x[3], 22, 0xc1bdceee);
    step<F>(a, b, c, d, x[4], 7, 0xf57c0faf);
    step<F>(d, a, b, c, x[5], 12, 0x4787c62a);
    step<F>(c, d, a, b, x[6], 17, 0xa8304613);
    step<F>(b, c, d, a, x[7], 22, 0xfd469501);
    step<F>(a, b, c, d, x[8], 7, 0x698098d8);
    step<F>(d, a, b, c, x[9], 12, 0x8b44f7af);
    step<F>(c, d, a, b, x[10], 17, 0xffff5bb1);
    step<F>(b, c, d, a, x[11], 22, 0x895cd7be);
    step<F>(a, b, c, d, x[12], 7, 0x6b901122);
    step<F>(d, a, b, c, x[13], 12, 0xfd987193);
    step<F>(c, d, a, b, x[14], 17, 0xa679438e);
    step<F>(b, c, d, a, x[15], 22, 0x49b40821);

    // Round 2
    step<G>(a, b, c, d, x[1], 5, 0xf61e2562);
    step<G>(d, a, b, c, x[6], 9, 0xc040b340);
    step<G>(c, d, a, b, x[11], 14, 0x265e5a51);
    step<G>(b, c, d, a, x[0], 20, 0xe9b6c7aa);
    step<G>(a, b, c, d, x[5], 5, 0xd62f105d);
    step<G>(d, a, b, c, x[10], 9, 0x02441453);
    step<G>(c, d, a, b, x[15], 14, 0xd8a1e681);
    step<G>(b, c, d, a, x[4], 20, 0xe7d3fbc8);
    step<G>(a, b, c, d, x[9], 5, 0x21e1cde6);
    step<G>(d, a, b, c, x[14], 9, 0xc33707d6);
    step<G>(c, d, a, b, x[3], 14, 0xf4d50d87);
    step<G>(b, c, d, a, x[8], 20, 0x455a14ed);
    step<G>(a, b, c, d, x[13], 5, 0xa9e3e905);
    step<G>(d, a, b, c, x[2], 9, 0xfcefa3f8);
    step<G>(c, d, a, b, x[7], 14, 0x676f02d9);
    step<G>(b, c, d, a, x[12], 20, 0x8d2a4c8a);

    // Round 3
    step<H>(a, b, c, d, x[5], 4, 0xfffa3942);
    step<H>(d, a, b, c, x[8], 11, 0x8771f681);
    step<H>(c, d, a, b, x[11], 16, 0x6d9d6122);
    step<H>(b, c, d, a, x[14], 23, 0xfde5380c);
    step<H>(a, b, c, d, x[1], 4, 0xa4beea44);
    step<H>(d, a, b, c, x[4], 11, 0x4bdecfa9);
    step<H>(c, d, a, b, x[7], 16, 0xf6bb4b60);
    step<H>(b, c, d, a, x[10], 23, 0xbebfbc70);
    step<H>(a, b, c, d, x[13], 4, 0x289b7ec6);
    step<H>(d, a, b, c, x[0], 11, 0xeaa127fa);
    step<H>(c, d, a, b, x[3], 16, 0xd4ef3085);
    step<H>(b, c, d, a, x[6], 23, 0x04881d05);
    step<H>(a, b, c, d, x[9], 4, 0xd9d4d039);
    step<H>(d, a, b, c, x[12], 11, 0xe6db99e5);
    step<H>(c, d, a, b, x[15], 16, 0x1fa27cf8);
    step<H>(b, c, d, a, x[2], 23, 0xc4ac5665);

    // Round 4
    step<I>(a, b, c, d, x[0], 6, 0xf4292244);
    step<I>(d, a, b, c, x[7], 10, 0x432aff97);
    step<I>(c, d, a, b, x[14], 15, 0xab9423a7);
    step<I>(b, c, d, a, x[5], 21, 0xfc93a039);
    step<I>(a, b, c, d, x[12], 6, 0x655b59c3);
    step<I>(d, a, b, c, x[3], 10, 0x8f0ccc92);
    step<I>(c, d, a, b, x[10], 15, 0xffeff47d);
    step<I>(b, c, d, a, x[1], 21, 0x85845dd1);
    step<I>(a, b, c, d, x[8], 6, 0x6fa87e4f);
    step<I>(d, a, b, c, x[15], 10, 0xfe2ce6e0);
    step<I>(c, d, a, b, x[6], 15, 0xa3014314);
    step<I>(b, c, d, a, x[13], 21, 0x4e0811a1);
    step<I>(a, b, c, d, x[4], 6, 0xf7537e82);
    step<I>(d, a, b, c, x[11], 10, 0xbd3af235);
    step<I>(c, d, a, b, x[2], 15, 0x2ad7d2bb);
    step<I>(b, c, d, a, x[9], 21, 0xeb86d391);

    // The block's result is added to the incoming state instead of replacing it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void MD5UpdateBuffer(TMD5Context& context, const void* buffer, std::size_t length)
{
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    // Freed on every way out.
    const auto scratch = std::make_unique<std::uint8_t[]>(MD5ChunkSize);
    std::size_t done = 0;
    for (;;) {
        // Example: 20000 bytes give a full chunk of 16384, then 3616, and the loop ends. Exactly
        // 16384 bytes need a second pass with chunk 0 to stop, and length 0 feeds nothing.
        const std::size_t chunk = std::min(length - done, MD5ChunkSize);
        if (chunk > 0) {
            std::memcpy(scratch.get(), bytes + done, chunk);
            MD5Update(context, scratch.get(), chunk);
            done += chunk;
        }
        if (chunk < MD5ChunkSize)
            break;
    }
}

QString GetMD5(const void* buffer, std::size_t length)
{
    TMD5Context context;
    MD5Init(context);
    MD5UpdateBuffer(context, buffer, length);
    TMD5Digest digest;
    MD5Final(digest, context);

    static const char hex[] = "0123456789ABCDEF";
    QString text;
    text.reserve(32);
    // Writes the high nibble first, so the text is 32 upper-case hex digits in digest byte order.
    for (const std::uint8_t b : digest) {
        text += QLatin1Char(hex[b >> 4]);
        text += QLatin1Char(hex[b & 0x0F]);
    }
    return text;
}

QString StrMD5(const QByteArray& text)
{
    return GetMD5(text.constData(), std::size_t(text.size()));
}
