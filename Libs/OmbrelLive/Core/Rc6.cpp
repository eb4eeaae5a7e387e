#include "OmbrelLive/Core/Rc6.h"

#include "OmbrelLive/Core/CipherWords.h"

#include <algorithm>
#include <bit>

namespace OmbrelLive
{
namespace
{
constexpr uint32_t kP32 = 0xB7E15163u;
constexpr uint32_t kQ32 = 0x9E3779B9u;
constexpr int kRounds = 20;

uint32_t Mix(uint32_t x)
{
    return std::rotl(x * (2 * x + 1), 5);
}
} // namespace

void RC6Cipher::Schedule(const uint8_t* key, uint32_t length)
{
    uint32_t words[8] = {};
    const uint32_t count = length / 4;
    for (uint32_t n = 0; n < count; ++n)
        words[n] = LoadLE32(key + 4 * n);
    m_subkeys[0] = kP32;
    for (int n = 1; n < 44; ++n)
        m_subkeys[n] = m_subkeys[n - 1] + kQ32;
    uint32_t a = 0, b = 0;
    uint32_t i = 0, j = 0;
    for (uint32_t step = 0; step < 3 * std::max<uint32_t>(count, 44); ++step)
    {
        a = m_subkeys[i] = std::rotl(m_subkeys[i] + a + b, 3);
        b = words[j] = std::rotl(words[j] + a + b, int((a + b) & 31));
        i = (i + 1) % 44;
        j = (j + 1) % count;
    }
}

void RC6Cipher::EncryptBlock(uint8_t* block) const
{
    uint32_t a = LoadLE32(block), b = LoadLE32(block + 4), c = LoadLE32(block + 8), d = LoadLE32(block + 12);
    b += m_subkeys[0];
    d += m_subkeys[1];
    for (int round = 1; round <= kRounds; ++round)
    {
        const uint32_t t = Mix(b);
        const uint32_t u = Mix(d);
        a = std::rotl(a ^ t, int(u & 31)) + m_subkeys[2 * round];
        c = std::rotl(c ^ u, int(t & 31)) + m_subkeys[2 * round + 1];
        const uint32_t first = a;
        a = b;
        b = c;
        c = d;
        d = first;
    }
    a += m_subkeys[42];
    c += m_subkeys[43];
    StoreLE32(block, a);
    StoreLE32(block + 4, b);
    StoreLE32(block + 8, c);
    StoreLE32(block + 12, d);
}

void RC6Cipher::DecryptBlock(uint8_t* block) const
{
    uint32_t a = LoadLE32(block), b = LoadLE32(block + 4), c = LoadLE32(block + 8), d = LoadLE32(block + 12);
    c -= m_subkeys[43];
    a -= m_subkeys[42];
    for (int round = kRounds; round >= 1; --round)
    {
        const uint32_t last = d;
        d = c;
        c = b;
        b = a;
        a = last;
        const uint32_t u = Mix(d);
        const uint32_t t = Mix(b);
        c = std::rotr(c - m_subkeys[2 * round + 1], int(t & 31)) ^ u;
        a = std::rotr(a - m_subkeys[2 * round], int(u & 31)) ^ t;
    }
    d -= m_subkeys[1];
    b -= m_subkeys[0];
    StoreLE32(block, a);
    StoreLE32(block + 4, b);
    StoreLE32(block + 8, c);
    StoreLE32(block + 12, d);
}
} // namespace OmbrelLive
