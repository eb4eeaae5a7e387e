/*
 * Holds Twofish and RC6 to fixed expected ciphertexts, so that both stay compatible with other
 * implementations and not merely with themselves. One helper runs a single vector and also
 * decrypts it again; the other chains many Twofish encryptions, so that an error in any round
 * spreads into the final block. Hex text goes in and out, and results are compared as strings. The
 * helpers return values, so they report with EXPECT, because ASSERT works only in functions
 * returning void.
 */
#include "LogCapture.h"
#include "OmbrelLive/Core/Cipher.h"

#include <gtest/gtest.h>

using namespace OmbrelLive;
using OmbrelLiveTest::FromHex;
using OmbrelLiveTest::ToHex;

namespace CipherKnownAnswerTests
{
// Encrypts in place, and so takes the hex result before decrypting the same buffer. The plaintext
// must be given in upper case, as the round trip compares it with ToHex output as text.
std::string EncryptHex(uint32_t type, const std::string& keyHex, const std::string& plainHex)
{
    auto cipher = ICipher::Create(type);
    const std::vector<uint8_t> key = FromHex(keyHex);
    std::vector<uint8_t> block = FromHex(plainHex);
    EXPECT_TRUE(cipher->SetKey(key.data(), uint32_t(key.size())).ok);
    EXPECT_TRUE(cipher->Encrypt(block.data(), uint32_t(block.size())));
    const std::string result = ToHex(block.data(), block.size());
    EXPECT_TRUE(cipher->Decrypt(block.data(), uint32_t(block.size())));
    EXPECT_EQ(ToHex(block.data(), block.size()), plainHex);
    return result;
}

// The published iterated table: each plaintext is the ciphertext before, each key the
// plaintext before followed by the leading bytes of the key before.
std::string TwofishIterated(size_t keyLength, int count)
{
    // The key length must be at least 16, since the next key is the 16-byte plaintext plus
    // keyLength - 16 bytes of the old key.
    std::vector<uint8_t> key(keyLength, 0), plain(16, 0), cipherText(16, 0);
    for (int n = 1; n <= count; ++n)
    {
        auto cipher = ICipher::Create(ICipher::kTwofish);
        EXPECT_TRUE(cipher->SetKey(key.data(), uint32_t(keyLength)).ok);
        cipherText = plain;
        EXPECT_TRUE(cipher->Encrypt(cipherText.data(), 16));
        // The next key is built while plain still holds this round's input; replacing plain first
        // would feed the ciphertext into the key. With a 24-byte key it is 16 bytes of plaintext
        // and the first 8 of the old key; with 16 bytes nothing of the old key remains.
        std::vector<uint8_t> nextKey(plain);
        nextKey.insert(nextKey.end(), key.begin(), key.begin() + long(keyLength - 16));
        key = nextKey;
        plain = cipherText;
    }
    return ToHex(cipherText.data(), 16);
}
} // namespace CipherKnownAnswerTests

using namespace CipherKnownAnswerTests;

TEST(OmbrelLiveCipher, TwofishKnownAnswers)
{
    // Two hex digits make a byte: 32 digits are the 16-byte block, and keys of 32, 48 and 64
    // digits are 16, 24 and 32 bytes.
    const std::string zero16(32, '0');
    EXPECT_EQ(EncryptHex(ICipher::kTwofish, std::string(32, '0'), zero16), "9F589F5CF6122C32B6BFEC2F2AE8C35A");
    EXPECT_EQ(EncryptHex(ICipher::kTwofish, std::string(48, '0'), zero16), "EFA71F788965BD4453F860178FC19101");
    EXPECT_EQ(EncryptHex(ICipher::kTwofish, std::string(64, '0'), zero16), "57FF739D4DC92C1BD7FC01700CC8216F");
    // Entries 2, 3 and 49 of the published iterated tables for each key length.
    EXPECT_EQ(TwofishIterated(16, 2), "D491DB16E7B1C39E86CB086B789F5419");
    // Entry 3 encrypts the result of entry 2, D491DB16 and so on, under the ciphertext of entry 1
    // as its key.
    EXPECT_EQ(TwofishIterated(16, 3), "019F9809DE1711858FAAC3A3BA20FBC3");
    EXPECT_EQ(TwofishIterated(16, 49), "5D9D4EEFFA9151575524F115815A12E0");
    EXPECT_EQ(TwofishIterated(24, 2), "88B2B2706B105E36B446BB6D731A1E88");
    EXPECT_EQ(TwofishIterated(24, 3), "39DA69D6BA4997D585B6DC073CA341B2");
    EXPECT_EQ(TwofishIterated(24, 49), "E75449212BEEF9F4A390BD860A640941");
    EXPECT_EQ(TwofishIterated(32, 2), "D43BB7556EA32E46F2A282B7D45B4E0D");
    EXPECT_EQ(TwofishIterated(32, 3), "90AFE91BB288544F2C32DC239B2635E6");
    EXPECT_EQ(TwofishIterated(32, 49), "37FE26FF1CF66175F5DDF4C33B97A205");
}

// Two vectors for each key size of 16, 24 and 32 bytes. EncryptHex checks decryption too, and the
// key is printed to tell which row failed.
TEST(OmbrelLiveCipher, Rc6PublishedVectors)
{
    struct Case
    {
        const char* key;
        const char* plain;
        const char* cipher;
    };
    const Case cases[] = {
        {"00000000000000000000000000000000", "00000000000000000000000000000000", "8FC3A53656B1F778C129DF4E9848A41E"},
        {"0123456789ABCDEF0112233445566778", "02132435465768798A9BACBDCEDFE0F1", "524E192F4715C6231F51F6367EA43F18"},
        {"000000000000000000000000000000000000000000000000", "00000000000000000000000000000000",
         "6CD61BCB190B30384E8A3F168690AE82"},
        {"0123456789ABCDEF0112233445566778899AABBCCDDEEFF0", "02132435465768798A9BACBDCEDFE0F1",
         "688329D019E505041E52E92AF95291D4"},
        {"0000000000000000000000000000000000000000000000000000000000000000", "00000000000000000000000000000000",
         "8F5FBD0510D15FA893FA3FDA6E857EC2"},
        {"0123456789ABCDEF0112233445566778899AABBCCDDEEFF01032547698BADCFE", "02132435465768798A9BACBDCEDFE0F1",
         "C8241816F0D7E48920AD16A1674E5D48"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EncryptHex(ICipher::kRc6, c.key, c.plain), c.cipher) << c.key;
}
