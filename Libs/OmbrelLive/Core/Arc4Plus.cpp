#include "OmbrelLive/Core/Arc4Plus.h"

#include <utility>

namespace OmbrelLive
{
Result Arc4PlusCipher::SetKey(const uint8_t* key, uint32_t length)
{
    if (!key || length == 0)
        return Result::Format("Invalid key params");
    if (length < 4)
        return Result::Format("key too small");
    for (int n = 0; n < 256; ++n)
        m_s[n] = uint8_t(n);
    m_i = 0;
    m_j = 0;
    m_keyed = true;
    uint8_t k = 0;
    for (uint32_t n = 0; n < 256; ++n)
    {
        k = uint8_t(k + m_s[n] + key[n % length]);
        std::swap(m_s[n], m_s[k]);
    }
    for (int n = 0; n < 256; ++n)
        NextByte();
    return Result::kOK;
}

uint8_t Arc4PlusCipher::NextByte()
{
    // uint8_t arithmetic: every sum is mod 256 and bits shifted out of the byte are lost.
    m_i = uint8_t(m_i + 1);
    m_j = uint8_t(m_j + m_s[m_i]);
    std::swap(m_s[m_i], m_s[m_j]);
    const uint8_t t = uint8_t(m_s[m_i] + m_s[m_j]);
    const uint8_t left = uint8_t((m_i >> 3) ^ uint8_t(m_j << 5));
    const uint8_t right = uint8_t(uint8_t(m_i << 5) ^ (m_j >> 3));
    const uint8_t u = uint8_t(uint8_t(m_s[left] + m_s[right]) ^ 0xAA);
    const uint8_t v = uint8_t(m_j + m_s[m_j]);
    const uint8_t z = uint8_t(uint8_t(m_s[u] + m_s[t]) ^ m_s[v]);
    return m_s[z];
}

bool Arc4PlusCipher::Apply(uint8_t* data, uint32_t length)
{
    if (!data || length == 0 || !m_keyed)
        return false;
    for (uint32_t n = 0; n < length; ++n)
        data[n] ^= NextByte();
    return true;
}
} // namespace OmbrelLive
