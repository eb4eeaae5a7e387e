#pragma once
// The server connection's cipher: whole 16-byte blocks with Twofish, the 1-15 byte tail with
// ARC4+, whose keystream advances only by tail bytes.
#include "OmbrelLive/Core/Cipher.h"

namespace OmbrelLive
{
class OmbrelCipher final : public ICipher
{
public:
    OmbrelCipher();
    bool Encrypt(uint8_t* data, uint32_t length) override;
    bool Decrypt(uint8_t* data, uint32_t length) override;
    // The block cipher is keyed first; its refusal leaves the stream cipher as it was.
    Result SetKey(const uint8_t* key, uint32_t length) override;
    const char* GetName() const override { return "OmbrelCipher"; }
    int32_t GetType() const override { return kOmbrel; }
    int32_t GetBlockSize() const override { return 1; }
    int32_t GetKeySizeCount() const override { return m_blockCipher->GetKeySizeCount(); }
    int32_t GetKeySize(int32_t index) const override { return m_blockCipher->GetKeySize(index); }

private:
    using Run = bool (ICipher::*)(uint8_t*, uint32_t);
    bool Split(uint8_t* data, uint32_t length, Run run);

    std::shared_ptr<ICipher> m_streamCipher;
    std::shared_ptr<ICipher> m_blockCipher;
};
} // namespace OmbrelLive
