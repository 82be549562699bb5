#pragma once
// The MD5 message digest (RFC 1321) and its text form: 32 upper-case
// hexadecimal digits. The settings file keys the lab's messages by it.
#include <QByteArray>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>

struct TMD5Context {
    std::uint32_t State[4];  // A, B, C, D
    std::uint32_t Count[2];  // bits fed so far, modulo 2^64, low word first
    std::uint8_t Buffer[64]; // bytes of the block not yet transformed
};

using TMD5Digest = std::array<std::uint8_t, 16>;

// MD5UpdateBuffer feeds its input in chunks of this many bytes.
inline constexpr std::size_t MD5ChunkSize = 16384;

void MD5Init(TMD5Context& context);
void MD5Update(TMD5Context& context, const void* input, std::size_t count);
// Pads, writes the digest and clears the whole context.
void MD5Final(TMD5Digest& digest, TMD5Context& context);
void MD5Transform(std::uint32_t state[4], const std::uint8_t block[64]);

// Feeds a buffer of any length through a scratch block of MD5ChunkSize bytes.
void MD5UpdateBuffer(TMD5Context& context, const void* buffer, std::size_t length);

// The digest text of length bytes.
QString GetMD5(const void* buffer, std::size_t length);
// The digest text of the bytes of an 8-bit text; the empty text digests no bytes.
QString StrMD5(const QByteArray& text);
