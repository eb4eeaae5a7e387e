// AES-CBC and the id cipher: encrypted ids against an oracle that shares no code with ours
// (Python's hashlib for the key, the openssl command for the block), round trips, the
// cipher's refusals and the key texts' setter.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "Tamber/Framework/CipherAesCbc.h"
#include "Tamber/Framework/IdCipher.h"
#include "Tamber/Framework/KeyMaterial.h"
#include "Tamber/Framework/Memory.h"
#include "TamberTestSupport.h"

namespace IdCipherTests {

std::string TestsFolder()
{
    const std::string file = __FILE__;
    return file.substr(0, file.rfind('/'));
}

const char* const kIds[] = {
    "0123456789abcdef0123456789abcdef", "00000000000000000000000000000000", "ffffffffffffffffffffffffffffffff",
    "deadbeef00112233445566778899aabb", "0123456789abcdef01234567",
};

TEST(TamberIdCipher, EncryptedIdsMatchAnIndependentOracle)
{
#ifndef TAMBER_OPENSSL
    GTEST_SKIP() << "no openssl command";
#else
    // Named by the process: test binaries of other trees may run at the same time.
    const std::string out = ::testing::TempDir() + "/tamber_id_cipher_oracle_" + std::to_string(::getpid()) + ".txt";
    std::string command = "python3 '" + TestsFolder() + "/Fixtures/id_cipher_oracle.py' '" TAMBER_OPENSSL "' " +
                          tamber::getIdKeyText() + " " + tamber::getIdSaltText() + " 5";
    for (const char* id : kIds)
        command += std::string(" ") + id;
    command += " > '" + out + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::map<std::string, std::string> expected;
    std::ifstream file(out);
    for (std::string id, encrypted; file >> id >> encrypted;)
        expected[id] = encrypted;
    std::remove(out.c_str());
    ASSERT_EQ(expected.size(), std::size(kIds));
    for (const char* id : kIds) {
        const tamber::string encrypted = tamber::Utility::encryptID(id, false);
        EXPECT_EQ(std::string(encrypted.c_str()), expected[id]) << id;
        EXPECT_EQ(std::string(tamber::Utility::encryptID(id, true).c_str()), expected[id]) << id;
    }
#endif
}

TEST(TamberIdCipher, RoundTripsAndShortIds)
{
    for (const char* id : kIds) {
        tamber::string encrypted = tamber::Utility::encryptID(id, true);
        ASSERT_EQ(encrypted.size(), 32u) << id;
        EXPECT_NE(std::string(encrypted.c_str()), id);
        const tamber::string plain = tamber::Utility::decryptID(encrypted, true, true);
        // A 24-digit id comes back as 32: its missing group reads as eight zeros.
        const std::string full = std::string(32 - std::strlen(id), '0') + id;
        EXPECT_EQ(std::string(plain.c_str()), full) << id;
        EXPECT_EQ(std::string(encrypted.c_str()), full) << "overwritten in place";
    }
    tamber::string untouched("0123456789abcdef0123456789abcdef");
    const tamber::string decrypted = tamber::Utility::decryptID(untouched, false, false);
    EXPECT_EQ(std::string(untouched.c_str()), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(decrypted.size(), 32u);
}

TEST(TamberIdCipher, IdBitsRows)
{
    TamberTest::captureAsserts();
    uint32_t bits[4] = {1, 1, 1, 1};
    ASSERT_TRUE(tamber::idToBits("0123456789abcdef0123456789abcdef", false, bits));
    EXPECT_EQ(bits[0], 0x01234567u);
    EXPECT_EQ(bits[3], 0x89abcdefu);
    EXPECT_STREQ(tamber::bitsToText(bits).c_str(), "0123456789abcdef0123456789abcdef");

    const struct {
        const char* id;
        bool playerId;
        const char* assertion;
    } refused[] = {
        {"0123456789abcdef0123456789abcdeF", false, "Utility::isValidID(id)"},
        {"0123456789ab", true, "Utility::isValidPlayerID(id)"},
        {"", false, "Utility::isValidID(id)"},
    };
    for (const auto& row : refused) {
        EXPECT_FALSE(tamber::idToBits(row.id, row.playerId, bits)) << row.id;
        EXPECT_TRUE(tamber::Utility::encryptID(row.id, row.playerId).empty()) << row.id;
        ASSERT_FALSE(TamberTest::assertExpressions().empty());
        EXPECT_EQ(TamberTest::assertExpressions().back(), row.assertion) << row.id;
    }
}

TEST(TamberIdCipher, CipherModesPaddingAndRefusals)
{
    const uint8_t block[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const struct {
        int32_t mode;
        bool padding;
        int32_t producedLength;
    } rows[] = {{0, true, 32}, {0, false, 16}, {1, true, 32}, {1, false, 16}};
    for (const auto& row : rows) {
        tamber::cipherAesCbc cipher(row.mode, row.padding);
        ASSERT_TRUE(cipher.init("password", 8, "saltsalt", 5));
        for (int pass = 0; pass < 2; ++pass) { // each call restarts from the same IV
            int32_t length = sizeof(block);
            uint8_t* encrypted = cipher.encrypt(block, length);
            ASSERT_NE(encrypted, nullptr);
            EXPECT_EQ(length, row.producedLength) << row.mode << row.padding;
            uint8_t* plain = cipher.decrypt(encrypted, length);
            ASSERT_NE(plain, nullptr);
            EXPECT_EQ(length, 16);
            EXPECT_EQ(std::memcmp(plain, block, sizeof(block)), 0);
            tamber::freeMemory(encrypted);
            tamber::freeMemory(plain);
        }
    }

    tamber::cipherAesCbc unknown(2, false);
    EXPECT_FALSE(unknown.init("password", 8, "saltsalt", 5));
    int32_t length = sizeof(block);
    EXPECT_EQ(unknown.encrypt(block, length), nullptr);

    tamber::cipherAesCbc cipher(0, false);
    EXPECT_FALSE(cipher.init(nullptr, 8, "saltsalt", 5));
    EXPECT_FALSE(cipher.init("password", 0, "saltsalt", 5));
    EXPECT_FALSE(cipher.init("password", 8, nullptr, 5));
    EXPECT_FALSE(cipher.init("password", 8, "saltsalt", 0));
    EXPECT_FALSE(cipher.isInitialised());
    ASSERT_TRUE(cipher.init("password", 8, "saltsalt", 5));
    length = 0;
    EXPECT_EQ(cipher.encrypt(block, length), nullptr);
    length = 16;
    EXPECT_EQ(cipher.encrypt(nullptr, length), nullptr);
    // Without padding a partial block cannot be finished.
    length = 15;
    EXPECT_EQ(cipher.encrypt(block, length), nullptr);

    // The id functions refuse a padded cipher.
    TamberTest::captureAsserts();
    tamber::cipherAesCbc padded(0, true);
    ASSERT_TRUE(padded.init("password", 8, "saltsalt", 5));
    EXPECT_TRUE(tamber::encryptIdWith("0123456789abcdef0123456789abcdef", padded, false).empty());
    ASSERT_FALSE(TamberTest::assertExpressions().empty());
    EXPECT_EQ(TamberTest::assertExpressions().back(), "len == ( int )sizeof( bits )");
}

TEST(TamberIdCipher, KeyTextsAreReplacedOnlyByTextsOfTheirForm)
{
    const std::string before = tamber::Utility::encryptID("0123456789abcdef0123456789abcdef", false).c_str();
    tamber::KeyTexts texts;
    texts.idKey = "ffffffffffffffffffffffffffffffff";
    texts.idSalt = "0000000000000000";
    texts.cacheKey = "1111111111111111111111111111111111111111111111111111111111111111";
    texts.cachePayloadKey1 = "2222222222222222222222222222222222222222222222222222222222222222";
    texts.cachePayloadKey2 = "3333333333333333333333333333333333333333333333333333333333333333";
    texts.cacheSalt = "4444444444444444";
    tamber::KeyTexts wrong = texts;
    wrong.cacheSalt = "444444444444444G";
    EXPECT_FALSE(tamber::setKeyTexts(wrong));
    EXPECT_STRNE(tamber::getIdKeyText(), texts.idKey);
    ASSERT_TRUE(tamber::setKeyTexts(texts));
    EXPECT_STREQ(tamber::getIdKeyText(), texts.idKey);
    EXPECT_STREQ(tamber::getCachePayloadKeyText2(), texts.cachePayloadKey2);
    const std::string after = tamber::Utility::encryptID("0123456789abcdef0123456789abcdef", false).c_str();
    tamber::resetKeyTexts();
    EXPECT_NE(before, after);
    EXPECT_EQ(before, tamber::Utility::encryptID("0123456789abcdef0123456789abcdef", false).c_str());
}

} // namespace IdCipherTests
