#include "OmbrelLive/Core/Cipher.h"

#include "OmbrelLive/Core/Arc4Plus.h"
#include "OmbrelLive/Core/Log.h"
#include "OmbrelLive/Core/OmbrelCipher.h"
#include "OmbrelLive/Core/Rc6.h"
#include "OmbrelLive/Core/Twofish.h"

#include <cstdio>

#ifndef AUREVANT_KEY_EXCHANGE_CONSTANT
#define AUREVANT_KEY_EXCHANGE_CONSTANT "0x0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcde"
#endif

namespace OmbrelLive
{
static_assert(sizeof(AUREVANT_KEY_EXCHANGE_CONSTANT) == 66, "0x and 63 hexadecimal digits, with the NUL");

// Only peers' shared ids pick a class here. Key material or nonces for anything new come
// from getrandom, never from MTRand.
std::shared_ptr<ICipher> ICipher::Create(uint32_t type)
{
    switch (type)
    {
    case kNoCipher:
    case kNoCipher16:
        return std::make_shared<NoCipher>(type);
    case kOmbrel:
        return std::make_shared<OmbrelCipher>();
    case kArc4Plus:
        return std::make_shared<Arc4PlusCipher>();
    case kTwofish:
        return std::make_shared<TwoFishCipher>();
    case kRc6:
        return std::make_shared<RC6Cipher>();
    default:
        Log("LIBs/ombCore/ICipher", __LINE__, 0,
            "Invalid cipher type spedified %u! The NoCipher interface is being used!", type);
        return std::make_shared<NoCipher>(kNoCipher);
    }
}

NoCipher::NoCipher(uint32_t type) : m_blockSize(type == kNoCipher16 ? 16 : 1), m_type(int32_t(type))
{
    char text[32];
    std::snprintf(text, sizeof(text), "NoCipher%uByteBlock", unsigned(m_blockSize));
    m_name = text;
}

bool BlockCipher16::Encrypt(uint8_t* data, uint32_t length)
{
    if (!data || length == 0 || length % 16 != 0 || !m_keyed)
        return false;
    for (uint32_t offset = 0; offset < length; offset += 16)
        EncryptBlock(data + offset);
    return true;
}

bool BlockCipher16::Decrypt(uint8_t* data, uint32_t length)
{
    if (!data || length == 0 || length % 16 != 0 || !m_keyed)
        return false;
    for (uint32_t offset = 0; offset < length; offset += 16)
        DecryptBlock(data + offset);
    return true;
}

Result BlockCipher16::SetKey(const uint8_t* key, uint32_t length)
{
    if (!key || length == 0)
        return Result::Format("Invalid key params");
    if (length != 16 && length != 24 && length != 32)
        return Result::Format("Invalid key length");
    Schedule(key, length);
    m_keyed = true;
    return Result::kOK;
}

int32_t BlockCipher16::GetKeySize(int32_t index) const
{
    static constexpr int32_t kSizes[] = {16, 24, 32};
    return index >= 0 && index < 3 ? kSizes[index] : 0;
}

std::string GetKeyExchangeConstant()
{
    return AUREVANT_KEY_EXCHANGE_CONSTANT;
}
} // namespace OmbrelLive
