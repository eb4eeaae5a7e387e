#include "Tamber/Framework/CipherAesCbc.h"

#include <openssl/evp.h>

#include "Tamber/Framework/Asserter.h"
#include "Tamber/Framework/Memory.h"

namespace tamber {

cipherAesCbc::~cipherAesCbc()
{
    cleanup();
}

void cipherAesCbc::cleanup()
{
    EVP_CIPHER_CTX_free(m_encrypt);
    EVP_CIPHER_CTX_free(m_decrypt);
    m_encrypt = nullptr;
    m_decrypt = nullptr;
    m_initialised = false;
}

bool cipherAesCbc::init(const char* password, int32_t passwordLength, const char* salt, int32_t count)
{
    if (password == nullptr || salt == nullptr || passwordLength < 1 || count < 1)
        return false;
    cleanup();
    const EVP_CIPHER* cipher = nullptr;
    int expectedKeySize = 0;
    if (m_mode == eMode_128Bits) {
        cipher = EVP_aes_128_cbc();
        expectedKeySize = 16;
    } else if (m_mode == eMode_256Bits) {
        cipher = EVP_aes_256_cbc();
        expectedKeySize = 32;
    } else {
        return false;
    }
    unsigned char key[EVP_MAX_KEY_LENGTH] = {};
    unsigned char iv[EVP_MAX_IV_LENGTH] = {};
    const int keySize =
        EVP_BytesToKey(cipher, EVP_sha1(), reinterpret_cast<const unsigned char*>(salt),
                       reinterpret_cast<const unsigned char*>(password), passwordLength, count, key, iv);
    if (keySize != expectedKeySize) {
        if (expectedKeySize == 16)
            Asserter::fail("keySize == 16", __LINE__, "CipherAesCbc.cpp", "%s", "");
        else
            Asserter::fail("keySize == 32", __LINE__, "CipherAesCbc.cpp", "%s", "");
        return false;
    }
    m_encrypt = EVP_CIPHER_CTX_new();
    m_decrypt = EVP_CIPHER_CTX_new();
    const bool ready = m_encrypt != nullptr && m_decrypt != nullptr &&
                       EVP_EncryptInit_ex(m_encrypt, cipher, nullptr, key, iv) == 1 &&
                       EVP_DecryptInit_ex(m_decrypt, cipher, nullptr, key, iv) == 1;
    OPENSSL_cleanse(key, sizeof(key));
    OPENSSL_cleanse(iv, sizeof(iv));
    if (!ready) {
        cleanup();
        return false;
    }
    if (!m_padding) {
        EVP_CIPHER_CTX_set_padding(m_encrypt, 0);
        EVP_CIPHER_CTX_set_padding(m_decrypt, 0);
    }
    m_initialised = true;
    return true;
}

uint8_t* cipherAesCbc::run(evp_cipher_ctx_st* context, bool encrypting, const uint8_t* data, int32_t& length)
{
    // Room for one more block than the input, the most padding can add.
    if (data == nullptr || length <= 0 || !m_initialised || length > INT32_MAX - 16)
        return nullptr;
    auto* out = static_cast<uint8_t*>(allocateWithRetry(static_cast<uint64_t>(length) + 16));
    if (out == nullptr)
        return nullptr;
    // A null cipher restarts with the key and IV set by init.
    int produced = 0;
    int last = 0;
    const bool done = (encrypting ? EVP_EncryptInit_ex(context, nullptr, nullptr, nullptr, nullptr)
                                  : EVP_DecryptInit_ex(context, nullptr, nullptr, nullptr, nullptr)) == 1 &&
                      EVP_CIPHER_CTX_set_padding(context, m_padding ? 1 : 0) == 1 &&
                      (encrypting ? EVP_EncryptUpdate(context, out, &produced, data, length)
                                  : EVP_DecryptUpdate(context, out, &produced, data, length)) == 1 &&
                      (encrypting ? EVP_EncryptFinal_ex(context, out + produced, &last)
                                  : EVP_DecryptFinal_ex(context, out + produced, &last)) == 1;
    if (!done) {
        freeMemory(out);
        return nullptr;
    }
    length = produced + last;
    return out;
}

uint8_t* cipherAesCbc::encrypt(const uint8_t* data, int32_t& length)
{
    return run(m_encrypt, true, data, length);
}
uint8_t* cipherAesCbc::decrypt(const uint8_t* data, int32_t& length)
{
    return run(m_decrypt, false, data, length);
}

} // namespace tamber
