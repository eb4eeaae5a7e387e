#include "Tamber/Framework/IdCipher.h"

#include <cstdio>
#include <cstring>

#include "Tamber/Framework/Asserter.h"
#include "Tamber/Framework/CipherAesCbc.h"
#include "Tamber/Framework/KeyMaterial.h"
#include "Tamber/Framework/Memory.h"
#include "Tamber/Framework/TextTests.h"

namespace tamber {

namespace {

uint32_t parseGroup(const char* digits)
{
    uint32_t value = 0;
    for (int i = 0; i < 8; ++i) {
        const char c = digits[i];
        value = value << 4 | static_cast<uint32_t>(c <= '9' ? c - '0' : c - 'a' + 10);
    }
    return value;
}

void toBytes(const uint32_t (&bits)[4], uint8_t (&bytes)[16])
{
    for (int word = 0; word < 4; ++word)
        for (int b = 0; b < 4; ++b)
            bytes[word * 4 + b] = static_cast<uint8_t>(bits[word] >> (8 * b));
}

void fromBytes(const uint8_t* bytes, uint32_t (&bits)[4])
{
    for (int word = 0; word < 4; ++word) {
        bits[word] = 0;
        for (int b = 0; b < 4; ++b)
            bits[word] |= static_cast<uint32_t>(bytes[word * 4 + b]) << (8 * b);
    }
}

string transformId(const char* id, cipherAesCbc& cipher, bool playerId, bool encrypting)
{
    if (cipher.getMode() != cipherAesCbc::eMode_128Bits || cipher.isPaddingEnabled())
        Asserter::fail("cipher.getMode() == cipherAesCbc::eMode_128Bits && !cipher.isPaddingEnabled()", __LINE__,
                       "IdCipher.cpp", "%s", "");
    uint32_t bits[4] = {};
    if (!idToBits(id, playerId, bits))
        return string();
    uint8_t block[16];
    toBytes(bits, block);
    int32_t length = sizeof(block);
    uint8_t* out = encrypting ? cipher.encrypt(block, length) : cipher.decrypt(block, length);
    string result;
    if (out != nullptr && length == static_cast<int32_t>(sizeof(bits))) {
        fromBytes(out, bits);
        result = bitsToText(bits);
    } else if (out != nullptr) {
        Asserter::fail("len == ( int )sizeof( bits )", __LINE__, "IdCipher.cpp", "%s", "");
    }
    if (out != nullptr)
        freeMemory(out);
    return result;
}

} // namespace

bool idToBits(const char* id, bool playerId, uint32_t (&bits)[4])
{
    bits[0] = bits[1] = bits[2] = bits[3] = 0;
    const bool valid = playerId ? Utility::isValidPlayerID(id) : Utility::isValidID(id);
    if (!valid) {
        if (playerId)
            Asserter::fail("Utility::isValidPlayerID(id)", __LINE__, "IdCipher.cpp", "%s", "");
        else
            Asserter::fail("Utility::isValidID(id)", __LINE__, "IdCipher.cpp", "%s", "");
        return false;
    }
    const size_t length = std::strlen(id);
    for (size_t group = 0; group < 4 && (group + 1) * 8 <= length; ++group)
        bits[3 - group] = parseGroup(id + length - (group + 1) * 8);
    return true;
}

string bitsToText(const uint32_t (&bits)[4])
{
    char text[33];
    std::snprintf(text, sizeof(text), "%08x%08x%08x%08x", bits[0], bits[1], bits[2], bits[3]);
    return string(text);
}

string encryptIdWith(const char* id, cipherAesCbc& cipher, bool playerId)
{
    return transformId(id, cipher, playerId, true);
}

string decryptIdWith(string& id, cipherAesCbc& cipher, bool overwrite, bool playerId)
{
    string result = transformId(id.c_str(), cipher, playerId, false);
    if (overwrite && !result.empty())
        id = result;
    return result;
}

namespace Utility {

namespace {

bool makeIdCipher(cipherAesCbc& cipher)
{
    return cipher.init(getIdKeyText(), 32, getIdSaltText(), 5);
}

} // namespace

string encryptID(const char* id, bool playerId)
{
    cipherAesCbc cipher(cipherAesCbc::eMode_128Bits, false);
    return makeIdCipher(cipher) ? encryptIdWith(id, cipher, playerId) : string();
}

string decryptID(string& id, bool overwrite, bool playerId)
{
    cipherAesCbc cipher(cipherAesCbc::eMode_128Bits, false);
    return makeIdCipher(cipher) ? decryptIdWith(id, cipher, overwrite, playerId) : string();
}

} // namespace Utility

} // namespace tamber
