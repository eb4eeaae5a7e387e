#pragma once
// The RC4-family stream cipher of the key/value cache's file headers and of message tails.
#include "OmbrelLive/Core/Cipher.h"

namespace OmbrelLive
{
class Arc4PlusCipher final : public ICipher
{
public:
    // Encrypt and Decrypt are the same XOR; the keystream runs on across calls.
    bool Encrypt(uint8_t* data, uint32_t length) override { return Apply(data, length); }
    bool Decrypt(uint8_t* data, uint32_t length) override { return Apply(data, length); }
    Result SetKey(const uint8_t* key, uint32_t length) override;
    const char* GetName() const override { return "ARC4+"; }
    int32_t GetType() const override { return kArc4Plus; }
    int32_t GetBlockSize() const override { return 1; }
    int32_t GetKeySizeCount() const override { return 1; }
    int32_t GetKeySize(int32_t) const override { return -1; }

private:
    bool Apply(uint8_t* data, uint32_t length);
    uint8_t NextByte();

    uint8_t m_s[256] = {};
    uint8_t m_i = 0;
    uint8_t m_j = 0;
    bool m_keyed = false;
};
} // namespace OmbrelLive
