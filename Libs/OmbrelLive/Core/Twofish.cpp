#include "OmbrelLive/Core/Twofish.h"

#include "OmbrelLive/Core/CipherWords.h"

#include <bit>

namespace OmbrelLive
{
namespace
{
// The 4-bit tables t0..t3 of q0 and of q1.
constexpr uint8_t kQTables[2][4][16] = {
    {{0x8, 0x1, 0x7, 0xD, 0x6, 0xF, 0x3, 0x2, 0x0, 0xB, 0x5, 0x9, 0xE, 0xC, 0xA, 0x4},
     {0xE, 0xC, 0xB, 0x8, 0x1, 0x2, 0x3, 0x5, 0xF, 0x4, 0xA, 0x6, 0x7, 0x0, 0x9, 0xD},
     {0xB, 0xA, 0x5, 0xE, 0x6, 0xD, 0x9, 0x0, 0xC, 0x8, 0xF, 0x3, 0x2, 0x4, 0x7, 0x1},
     {0xD, 0x7, 0xF, 0x4, 0x1, 0x2, 0x6, 0xE, 0x9, 0xB, 0x3, 0x0, 0x8, 0x5, 0xC, 0xA}},
    {{0x2, 0x8, 0xB, 0xD, 0xF, 0x7, 0x6, 0xE, 0x3, 0x1, 0x9, 0x4, 0x0, 0xA, 0xC, 0x5},
     {0x1, 0xE, 0x2, 0xB, 0x4, 0xC, 0x3, 0x7, 0x6, 0xD, 0xA, 0x5, 0xF, 0x9, 0x0, 0x8},
     {0x4, 0xC, 0x7, 0x5, 0x1, 0x6, 0x9, 0xA, 0x0, 0xE, 0xD, 0x8, 0x2, 0xB, 0x3, 0xF},
     {0xB, 0x9, 0x5, 0x1, 0xC, 0x3, 0xD, 0xE, 0x6, 0x4, 0x7, 0xF, 0x2, 0x0, 0x8, 0xA}}};

constexpr uint8_t kMds[4][4] = {
    {0x01, 0xEF, 0x5B, 0x5B}, {0x5B, 0xEF, 0xEF, 0x01}, {0xEF, 0x5B, 0x01, 0xEF}, {0xEF, 0x01, 0xEF, 0x5B}};
constexpr uint8_t kRs[4][8] = {{0x01, 0xA4, 0x55, 0x87, 0x5A, 0x58, 0xDB, 0x9E},
                               {0xA4, 0x56, 0x82, 0xF3, 0x1E, 0xC6, 0x68, 0xE5},
                               {0x02, 0xA1, 0xFC, 0xC1, 0x47, 0xAE, 0x3D, 0x19},
                               {0xA4, 0x55, 0x87, 0x5A, 0x58, 0xDB, 0x9E, 0x03}};
// Which permutation (0: q0, 1: q1) each byte position passes through at each key word of h,
// key word 0 last, and after it.
constexpr uint8_t kLevelQ[4][4] = {{0, 0, 1, 1}, {0, 1, 0, 1}, {1, 1, 0, 0}, {1, 0, 0, 1}};
constexpr uint8_t kFinalQ[4] = {1, 0, 1, 0};
constexpr uint32_t kMdsPolynomial = 0x169;
constexpr uint32_t kRsPolynomial = 0x14D;
constexpr uint32_t kRho = 0x01010101u;

// Multiplication in GF(2^8) modulo the given polynomial.
uint8_t GfMultiply(uint8_t a, uint8_t b, uint32_t polynomial)
{
    uint32_t product = 0;
    uint32_t x = a;
    for (int bit = 0; bit < 8; ++bit)
    {
        if (b & (1u << bit))
            product ^= x;
        x <<= 1;
        if (x & 0x100)
            x ^= polynomial;
    }
    return uint8_t(product);
}

uint8_t Rotate4(uint8_t nibble)
{
    return uint8_t(((nibble >> 1) | (nibble << 3)) & 0xF);
}

uint8_t Permute(const uint8_t (&tables)[4][16], uint8_t x)
{
    uint8_t a = x >> 4, b = x & 0xF;
    for (int stage = 0; stage < 2; ++stage)
    {
        const uint8_t nextA = a ^ b;
        const uint8_t nextB = uint8_t(a ^ Rotate4(b) ^ ((8 * a) & 0xF));
        a = tables[2 * stage][nextA];
        b = tables[2 * stage + 1][nextB];
    }
    return uint8_t(b << 4 | a);
}

uint8_t ByteOf(uint32_t word, int index)
{
    return uint8_t(word >> (8 * index));
}
} // namespace

TwoFishCipher::TwoFishCipher()
{
    for (int q = 0; q < 2; ++q)
        for (int x = 0; x < 256; ++x)
            m_q[q][x] = Permute(kQTables[q], uint8_t(x));
    for (int column = 0; column < 4; ++column)
        for (int y = 0; y < 256; ++y)
        {
            uint32_t word = 0;
            for (int row = 0; row < 4; ++row)
                word |= uint32_t(GfMultiply(kMds[row][column], uint8_t(y), kMdsPolynomial)) << (8 * row);
            m_mds[column][y] = word;
        }
}

uint8_t TwoFishCipher::Chain(int position, uint8_t x, const uint32_t* keyWords, int words) const
{
    for (int level = words - 1; level >= 0; --level)
        x = m_q[kLevelQ[level][position]][x] ^ ByteOf(keyWords[level], position);
    return m_q[kFinalQ[position]][x];
}

uint32_t TwoFishCipher::H(uint32_t x, const uint32_t* keyWords, int words) const
{
    uint32_t result = 0;
    for (int position = 0; position < 4; ++position)
        result ^= m_mds[position][Chain(position, ByteOf(x, position), keyWords, words)];
    return result;
}

void TwoFishCipher::Schedule(const uint8_t* key, uint32_t length)
{
    const int words = int(length / 8);
    uint32_t even[4] = {}, odd[4] = {}, sboxKey[4] = {};
    for (int n = 0; n < words; ++n)
    {
        even[n] = LoadLE32(key + 8 * n);
        odd[n] = LoadLE32(key + 8 * n + 4);
        // The S-box key words come from the RS code, in reverse order.
        uint32_t word = 0;
        for (int row = 0; row < 4; ++row)
        {
            uint8_t sum = 0;
            for (int column = 0; column < 8; ++column)
                sum ^= GfMultiply(kRs[row][column], key[8 * n + column], kRsPolynomial);
            word |= uint32_t(sum) << (8 * row);
        }
        sboxKey[words - 1 - n] = word;
    }
    m_keyWords = words;
    for (uint32_t n = 0; n < 20; ++n)
    {
        const uint32_t a = H(2 * n * kRho, even, words);
        const uint32_t b = std::rotl(H((2 * n + 1) * kRho, odd, words), 8);
        m_subkeys[2 * n] = a + b;
        m_subkeys[2 * n + 1] = std::rotl(a + 2 * b, 9);
    }
    // Full keying: g works byte by byte, so each position's chain and MDS column fold into
    // one table.
    for (int position = 0; position < 4; ++position)
        for (int x = 0; x < 256; ++x)
            m_sbox[position][x] = m_mds[position][Chain(position, uint8_t(x), sboxKey, words)];
}

uint32_t TwoFishCipher::G(uint32_t x) const
{
    return m_sbox[0][ByteOf(x, 0)] ^ m_sbox[1][ByteOf(x, 1)] ^ m_sbox[2][ByteOf(x, 2)] ^ m_sbox[3][ByteOf(x, 3)];
}

void TwoFishCipher::EncryptBlock(uint8_t* block) const
{
    uint32_t r[4];
    for (int n = 0; n < 4; ++n)
        r[n] = LoadLE32(block + 4 * n) ^ m_subkeys[n];
    for (int round = 0; round < 16; ++round)
    {
        const uint32_t t0 = G(r[0]);
        const uint32_t t1 = G(std::rotl(r[1], 8));
        const uint32_t f0 = t0 + t1 + m_subkeys[2 * round + 8];
        const uint32_t f1 = t0 + 2 * t1 + m_subkeys[2 * round + 9];
        const uint32_t next2 = std::rotr(r[2] ^ f0, 1);
        const uint32_t next3 = std::rotl(r[3], 1) ^ f1;
        r[2] = r[0];
        r[3] = r[1];
        r[0] = next2;
        r[1] = next3;
    }
    for (int n = 0; n < 4; ++n)
        StoreLE32(block + 4 * n, r[(n + 2) % 4] ^ m_subkeys[n + 4]);
}

void TwoFishCipher::DecryptBlock(uint8_t* block) const
{
    uint32_t r[4];
    for (int n = 0; n < 4; ++n)
        r[(n + 2) % 4] = LoadLE32(block + 4 * n) ^ m_subkeys[n + 4];
    for (int round = 15; round >= 0; --round)
    {
        // r[2], r[3] hold the round's inputs R0, R1; r[0], r[1] its outputs.
        const uint32_t t0 = G(r[2]);
        const uint32_t t1 = G(std::rotl(r[3], 8));
        const uint32_t f0 = t0 + t1 + m_subkeys[2 * round + 8];
        const uint32_t f1 = t0 + 2 * t1 + m_subkeys[2 * round + 9];
        const uint32_t previous2 = std::rotl(r[0], 1) ^ f0;
        const uint32_t previous3 = std::rotr(r[1] ^ f1, 1);
        r[0] = r[2];
        r[1] = r[3];
        r[2] = previous2;
        r[3] = previous3;
    }
    for (int n = 0; n < 4; ++n)
        StoreLE32(block + 4 * n, r[n] ^ m_subkeys[n]);
}
} // namespace OmbrelLive
