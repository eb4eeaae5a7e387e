#pragma once
// RC6-32/20/b as published by its authors.
#include "OmbrelLive/Core/Cipher.h"

namespace OmbrelLive
{
class RC6Cipher final : public BlockCipher16
{
public:
    const char* GetName() const override { return "RC6"; }
    int32_t GetType() const override { return kRc6; }

private:
    void Schedule(const uint8_t* key, uint32_t length) override;
    void EncryptBlock(uint8_t* block) const override;
    void DecryptBlock(uint8_t* block) const override;

    uint32_t m_subkeys[44] = {};
};
} // namespace OmbrelLive
