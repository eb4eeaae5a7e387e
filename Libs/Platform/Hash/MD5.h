#pragma once
// MD5 (RFC 1321) with lower- and upper-case hexadecimal forms, used for content and cache keys.
#include <cstddef>
#include <cstdint>

namespace Hash
{

class MD5
{
public:
    MD5() { Init(); }

    void Init();
    void Update(const void* bytes, size_t count);
    // Pads, writes the digest and wipes the running state; Update needs Init again after it.
    void Final();

    const uint8_t* GetDigest() const { return m_Digest; }
    bool IsFinalised() const { return m_bFinalised; }

    // Writes 32 lower-case hex digits and a terminator; output must hold at least 33 bytes.
    static void ToHexString(const uint8_t digest[16], char* output, size_t outputSize);
    // The same in upper case, as the publisher SDK's digests are written.
    static void ToUpperHexString(const uint8_t digest[16], char* output, size_t outputSize);

private:
    void Transform(const uint8_t block[64]);

    uint32_t m_State[4];
    uint32_t m_BitCount[2]; // low, high
    uint8_t m_Block[64];
    uint8_t m_Digest[16];
    bool m_bFinalised;
};

} // namespace Hash
