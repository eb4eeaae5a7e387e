#pragma once
// AES in CBC mode over OpenSSL: one derived key and IV held in an encrypting and a decrypting
// context. The response cache uses 256 bits with padding, the ids 128 bits without.
#include <cstdint>

struct evp_cipher_ctx_st;

namespace tamber {

class cipherAesCbc {
public:
    static constexpr int32_t eMode_128Bits = 0;
    static constexpr int32_t eMode_256Bits = 1;

    cipherAesCbc() = default;
    cipherAesCbc(int32_t mode, bool padding) : m_mode(mode), m_padding(padding) {}
    cipherAesCbc(const cipherAesCbc&) = delete;
    cipherAesCbc& operator=(const cipherAesCbc&) = delete;
    virtual ~cipherAesCbc();

    // Key and IV from the password and the first 8 salt bytes (SHA-1, count rounds). False,
    // and the cipher unusable, for a null text, a length or count below 1 or an unknown mode.
    bool init(const char* password, int32_t passwordLength, const char* salt, int32_t count);
    // A new buffer of the SDK allocator (length + 16 bytes; the caller frees it) and the bytes
    // produced in length; null for no data, a cipher not initialised or a failed step.
    uint8_t* encrypt(const uint8_t* data, int32_t& length);
    uint8_t* decrypt(const uint8_t* data, int32_t& length);

    void setMode(int32_t mode) { m_mode = mode; }
    void setPadding(bool on) { m_padding = on; }
    int32_t getMode() const { return m_mode; }
    bool isPaddingEnabled() const { return m_padding; }
    bool isInitialised() const { return m_initialised; }

private:
    void cleanup();
    uint8_t* run(evp_cipher_ctx_st* context, bool encrypting, const uint8_t* data, int32_t& length);

    evp_cipher_ctx_st* m_encrypt = nullptr;
    evp_cipher_ctx_st* m_decrypt = nullptr;
    int32_t m_mode = eMode_128Bits;
    bool m_padding = false;
    bool m_initialised = false;
};

} // namespace tamber
