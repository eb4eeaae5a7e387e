/*
 * Computes MD5 incrementally. Update collects input in a 64-byte block and passes full blocks to
 * Transform, which folds them into the four state words; Final pads through Update itself, stores
 * the digest and wipes the rest. The bit count doubles as the fill level of the block, so the two
 * must change together. Call order is Init (also run by the constructor), Update as often as
 * needed, then Final.
 */
#include "Platform/Hash/MD5.h"

#include <cstring>

namespace Hash
{
namespace
{

constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr uint8_t kShift[64] = {7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 5,  9,  14, 20, 5,  9,
                                14, 20, 5,  9,  14, 20, 5,  9,  14, 20, 4,  11, 16, 23, 4,  11, 16, 23, 4,  11, 16, 23,
                                4,  11, 16, 23, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21};

// Valid for 1 to 31 bits; 0 would shift by 32, which is undefined. The values in kShift run from 4
// to 23.
inline uint32_t RotateLeft(uint32_t value, unsigned bits)
{
    return (value << bits) | (value >> (32 - bits));
}

// Assembled byte by byte, so the result depends on neither the host's byte order nor the alignment
// of p.
inline uint32_t LoadLE(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline void StoreLE(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

} // namespace

void MD5::Init()
{
    m_State[0] = 0x67452301;
    m_State[1] = 0xefcdab89;
    m_State[2] = 0x98badcfe;
    m_State[3] = 0x10325476;
    m_BitCount[0] = m_BitCount[1] = 0;
    std::memset(m_Block, 0, sizeof(m_Block));
    std::memset(m_Digest, 0, sizeof(m_Digest));
    m_bFinalised = false;
}

void MD5::Transform(const uint8_t block[64])
{
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = LoadLE(block + 4 * i);

    uint32_t a = m_State[0], b = m_State[1], c = m_State[2], d = m_State[3];
    for (int i = 0; i < 64; ++i)
    {
        // f mixes three state words and g picks the message word. The rule changes every 16 steps,
        // and within each group g visits all 16 words once: steps 16, 17 and 18 take words 1, 6
        // and 11.
        uint32_t f;
        int g;
        if (i < 16)
        {
            f = (b & c) | (~b & d);
            g = i;
        }
        else if (i < 32)
        {
            f = (b & d) | (c & ~d);
            g = (5 * i + 1) & 15;
        }
        else if (i < 48)
        {
            f = b ^ c ^ d;
            g = (3 * i + 5) & 15;
        }
        else
        {
            f = c ^ (b | ~d);
            g = (7 * i) & 15;
        }
        // Computed before the registers rotate, because it needs the old a and b.
        const uint32_t next = b + RotateLeft(a + f + kSine[i] + x[g], kShift[i]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    m_State[0] += a;
    m_State[1] += b;
    m_State[2] += c;
    m_State[3] += d;
}

void MD5::Update(const void* bytes, size_t count)
{
    if (count == 0 || bytes == nullptr)
        return;
    const uint8_t* input = static_cast<const uint8_t*>(bytes);
    // Bytes already waiting in m_Block, taken before the count grows: after 70 bytes the count is
    // 560 bits and the index 6.
    size_t index = (m_BitCount[0] >> 3) & 0x3F;

    const uint64_t bits = (uint64_t(m_BitCount[1]) << 32 | m_BitCount[0]) + (uint64_t(count) << 3);
    m_BitCount[0] = uint32_t(bits);
    m_BitCount[1] = uint32_t(bits >> 32);

    const size_t room = 64 - index;
    size_t i = 0;
    // With 10 bytes waiting and 150 arriving, 54 complete the block, the next 64 are transformed
    // straight from the input and the last 32 are kept for later.
    if (count >= room)
    {
        std::memcpy(m_Block + index, input, room);
        Transform(m_Block);
        for (i = room; i + 63 < count; i += 64)
            Transform(input + i);
        index = 0;
    }
    std::memcpy(m_Block + index, input + i, count - i);
}

void MD5::Final()
{
    // The length is saved first because the padding also passes through Update and raises the bit
    // count.
    uint8_t lengthBytes[8];
    StoreLE(lengthBytes, m_BitCount[0]);
    StoreLE(lengthBytes + 4, m_BitCount[1]);

    static const uint8_t kPadding[64] = {0x80};
    const size_t index = (m_BitCount[0] >> 3) & 0x3F;
    // Padding ends at byte 56 of a block, leaving 8 for the length. With 55 bytes waiting 1 is
    // added; with 56 there is no room, so 64 are added and a further block is used.
    const size_t padLength = index < 56 ? 56 - index : 120 - index;
    Update(kPadding, padLength);
    Update(lengthBytes, 8);

    for (int i = 0; i < 4; ++i)
        StoreLE(m_Digest + 4 * i, m_State[i]);
    m_bFinalised = true;

    // The running state may hold key material of the caller; do not leave it behind.
    std::memset(m_State, 0, sizeof(m_State));
    std::memset(m_BitCount, 0, sizeof(m_BitCount));
    std::memset(m_Block, 0, sizeof(m_Block));
}

namespace
{

// Stops in the middle of a byte when space runs out: a digest starting AB CD with outputSize 4
// gives three digits, "abc" in lower case. A null output or a size of 0 writes nothing, not even
// the terminator.
void WriteHex(const uint8_t digest[16], const char* digits, char* output, size_t outputSize)
{
    if (output == nullptr || outputSize == 0)
        return;
    // Bounded like an append of the given size: at most outputSize - 1 digits and a terminator.
    const size_t limit = outputSize - 1 < 32 ? outputSize - 1 : 32;
    size_t written = 0;
    for (int i = 0; i < 16 && written < limit; ++i)
    {
        output[written++] = digits[digest[i] >> 4];
        if (written < limit)
            output[written++] = digits[digest[i] & 0xF];
    }
    output[written] = '\0';
}

} // namespace

void MD5::ToHexString(const uint8_t digest[16], char* output, size_t outputSize)
{
    WriteHex(digest, "0123456789abcdef", output, outputSize);
}

void MD5::ToUpperHexString(const uint8_t digest[16], char* output, size_t outputSize)
{
    WriteHex(digest, "0123456789ABCDEF", output, outputSize);
}

} // namespace Hash
