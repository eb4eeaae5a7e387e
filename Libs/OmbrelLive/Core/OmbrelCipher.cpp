#include "OmbrelLive/Core/OmbrelCipher.h"

namespace OmbrelLive
{
OmbrelCipher::OmbrelCipher() : m_streamCipher(ICipher::Create(kArc4Plus)), m_blockCipher(ICipher::Create(kTwofish))
{
}

Result OmbrelCipher::SetKey(const uint8_t* key, uint32_t length)
{
    const Result block = m_blockCipher->SetKey(key, length);
    if (!block.ok)
        return block;
    return m_streamCipher->SetKey(key, length);
}

bool OmbrelCipher::Split(uint8_t* data, uint32_t length, Run run)
{
    const uint32_t tail = length % uint32_t(m_blockCipher->GetBlockSize());
    const uint32_t whole = length - tail;
    if (whole > 0 && !((*m_blockCipher).*run)(data, whole))
        return false;
    if (tail > 0 && !((*m_streamCipher).*run)(data + whole, tail))
        return false;
    return true;
}

bool OmbrelCipher::Encrypt(uint8_t* data, uint32_t length)
{
    return Split(data, length, &ICipher::Encrypt);
}

bool OmbrelCipher::Decrypt(uint8_t* data, uint32_t length)
{
    return Split(data, length, &ICipher::Decrypt);
}
} // namespace OmbrelLive
