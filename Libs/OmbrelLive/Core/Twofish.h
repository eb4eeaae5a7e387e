#pragma once
// The published Twofish block cipher with full keying: SetKey folds the key into the S-box
// tables, so a block is table lookups only.
#include "OmbrelLive/Core/Cipher.h"

namespace OmbrelLive
{
class TwoFishCipher final : public BlockCipher16
{
public:
    TwoFishCipher();
    const char* GetName() const override { return "TwoFish"; }
    int32_t GetType() const override { return kTwofish; }

private:
    void Schedule(const uint8_t* key, uint32_t length) override;
    void EncryptBlock(uint8_t* block) const override;
    void DecryptBlock(uint8_t* block) const override;
    // One byte position's q-permutation chain of h, with its key bytes.
    uint8_t Chain(int position, uint8_t x, const uint32_t* keyWords, int words) const;
    // The h function over `words` 32-bit key words (2, 3 or 4).
    uint32_t H(uint32_t x, const uint32_t* keyWords, int words) const;
    uint32_t G(uint32_t x) const;

    int32_t m_keyWords = 0;
    uint32_t m_subkeys[40] = {};
    uint8_t m_q[2][256] = {};
    uint32_t m_mds[4][256] = {};
    uint32_t m_sbox[4][256] = {};
};
} // namespace OmbrelLive
