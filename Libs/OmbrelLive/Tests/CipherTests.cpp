/*
 * Checks the ciphers that ICipher::Create hands out: their reported properties, what they accept
 * and refuse, and what state they keep between calls. Twofish is compared with libgcrypt, and the
 * composite cipher with separately keyed Twofish and ARC4+ objects. Pattern supplies repeatable
 * bytes and Keyed a fresh object with a key already set. Encryption works in place, so the tests
 * keep a copy of the plaintext. For the stream ciphers the number of bytes already processed
 * matters, so objects that are compared must go through the same calls in the same order.
 */
#include "LogCapture.h"
#include "OmbrelLive/Core/Cipher.h"

#include <gcrypt.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>

using namespace OmbrelLive;

namespace CipherTests
{
// The same length and seed give the same bytes on every run, as the standard fixes the output of
// mt19937; a failing case can therefore be repeated.
std::vector<uint8_t> Pattern(size_t length, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(length);
    for (uint8_t& byte : bytes)
        byte = uint8_t(random());
    return bytes;
}

// Makes a new object each time, so a stream cipher from here starts at the first byte of its
// keystream.
std::shared_ptr<ICipher> Keyed(uint32_t type, const std::vector<uint8_t>& key)
{
    auto cipher = ICipher::Create(type);
    EXPECT_TRUE(cipher->SetKey(key.data(), uint32_t(key.size())).ok) << type;
    return cipher;
}

// libgcrypt's Twofish in ECB, the independent oracle (it has 16- and 32-byte keys only).
std::vector<uint8_t> GcryptTwofish(const std::vector<uint8_t>& key, const std::vector<uint8_t>& plain)
{
    // Any size other than 16 selects the 32-byte variant, so a 24-byte key must not be passed
    // here.
    const int algorithm = key.size() == 16 ? GCRY_CIPHER_TWOFISH128 : GCRY_CIPHER_TWOFISH;
    gcry_cipher_hd_t handle = nullptr;
    EXPECT_EQ(gcry_cipher_open(&handle, algorithm, GCRY_CIPHER_MODE_ECB, 0), 0u);
    EXPECT_EQ(gcry_cipher_setkey(handle, key.data(), key.size()), 0u);
    std::vector<uint8_t> out(plain.size());
    // ECB has no padding: the plaintext must be whole 16-byte blocks, and the output has the same
    // size.
    EXPECT_EQ(gcry_cipher_encrypt(handle, out.data(), out.size(), plain.data(), plain.size()), 0u);
    gcry_cipher_close(handle);
    return out;
}
} // namespace CipherTests

using namespace CipherTests;

TEST(OmbrelLiveCipher, FactoryTable)
{
    struct Row
    {
        uint32_t id;
        const char* name;
        int32_t block;
        int32_t keyCount;
        // One entry more than the largest key count, so the loop below also asks for an index past
        // the end. Ciphers with a list of sizes answer 0 there; those without fixed sizes answer
        // -1 at every index.
        int32_t keySizes[4];
    };
    const Row rows[] = {
        {0, "NoCipher1ByteBlock", 1, 1, {-1, -1, -1, -1}},
        {1, "NoCipher16ByteBlock", 16, 1, {-1, -1, -1, -1}},
        {2, "OmbrelCipher", 1, 3, {16, 24, 32, 0}},
        {3, "ARC4+", 1, 1, {-1, -1, -1, -1}},
        {4, "TwoFish", 16, 3, {16, 24, 32, 0}},
        {5, "RC6", 16, 3, {16, 24, 32, 0}},
    };
    for (const Row& row : rows)
    {
        auto cipher = ICipher::Create(row.id);
        EXPECT_STREQ(cipher->GetName(), row.name);
        EXPECT_EQ(cipher->GetType(), int32_t(row.id));
        EXPECT_EQ(cipher->GetBlockSize(), row.block) << row.name;
        EXPECT_EQ(cipher->GetKeySizeCount(), row.keyCount) << row.name;
        for (int32_t index = 0; index < 4; ++index)
            EXPECT_EQ(cipher->GetKeySize(index), row.keySizes[index]) << row.name << " " << index;
        // A shared object would let one user's SetKey or keystream position change another's.
        EXPECT_NE(cipher, ICipher::Create(row.id)) << "each call makes its own object";
    }
    // The first id past the table and the largest possible one. Both fall back to the pass-through
    // cipher of type 0 and do not yield a null pointer, so the log line is the sign that the id
    // was wrong.
    for (uint32_t unknown : {6u, 0xFFFFFFFFu})
    {
        OmbrelLiveTest::LogCapture log;
        auto cipher = ICipher::Create(unknown);
        EXPECT_EQ(cipher->GetType(), 0);
        EXPECT_STREQ(cipher->GetName(), "NoCipher1ByteBlock");
        // Compared letter for letter with what is logged, the spelling included. The capture is
        // made anew for each id, so the count of 1 belongs to this call.
        const std::string expected =
            "Invalid cipher type spedified " + std::to_string(unknown) + "! The NoCipher interface is being used!";
        EXPECT_EQ(log->Count(expected), 1u);
    }
    const std::string constant = GetKeyExchangeConstant();
    // The 65 characters are "0x" and 63 lower-case hex digits. The digit check starts at index 2
    // to pass over the x.
    ASSERT_EQ(constant.size(), 65u);
    EXPECT_EQ(constant.substr(0, 2), "0x");
    EXPECT_EQ(constant.find_first_not_of("0123456789abcdef", 2), std::string::npos);
}

// A length of 37 is two blocks of 16 and 5 bytes over, so type 1 takes partial blocks although it
// reports a block size of 16. A null buffer of length 0 succeeds, which the block ciphers and
// ARC4+ refuse.
TEST(OmbrelLiveCipher, NoCipherLeavesBytes)
{
    for (uint32_t id : {0u, 1u})
    {
        auto cipher = ICipher::Create(id);
        std::vector<uint8_t> data = Pattern(37, id);
        const std::vector<uint8_t> before = data;
        EXPECT_TRUE(cipher->SetKey(nullptr, 0).ok);
        EXPECT_TRUE(cipher->Encrypt(data.data(), 37));
        EXPECT_TRUE(cipher->Decrypt(data.data(), 37));
        EXPECT_TRUE(cipher->Encrypt(nullptr, 0));
        EXPECT_EQ(data, before);
    }
}

TEST(OmbrelLiveCipher, TwofishAgreesWithLibgcrypt)
{
    // libgcrypt asks for this call before any other use, as it initialises the library.
    ASSERT_TRUE(gcry_check_version(nullptr));
    std::mt19937 random(2026);
    for (int round = 0; round < 500; ++round)
    {
        // Odd rounds use 32-byte keys and even ones 16. The plaintext has 1 + round % 4 blocks, so
        // 16-byte keys meet 16 and 48 bytes, and 32-byte keys meet 32 and 64.
        const std::vector<uint8_t> key = Pattern(round % 2 ? 32 : 16, random());
        const std::vector<uint8_t> plain = Pattern(16 * (1 + round % 4), random());
        std::vector<uint8_t> ours = plain;
        ASSERT_TRUE(Keyed(ICipher::kTwofish, key)->Encrypt(ours.data(), uint32_t(ours.size())));
        ASSERT_EQ(ours, GcryptTwofish(key, plain)) << "round " << round;
    }
}

TEST(OmbrelLiveCipher, KeyRefusalsKeepThePreviousKey)
{
    const uint8_t key16[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    struct Refusal
    {
        uint32_t type;
        const uint8_t* key;
        uint32_t length;
        const char* text;
    };
    // A null key or a length of 0 is reported before the size is looked at. The rows with length
    // 20 point at an array of 16 bytes, so the length has to be refused before any key byte past
    // the 16th is read.
    const Refusal refusals[] = {
        {ICipher::kArc4Plus, nullptr, 8, "Invalid key params"}, {ICipher::kArc4Plus, key16, 0, "Invalid key params"},
        {ICipher::kArc4Plus, key16, 3, "key too small"},        {ICipher::kTwofish, nullptr, 16, "Invalid key params"},
        {ICipher::kTwofish, key16, 20, "Invalid key length"},   {ICipher::kRc6, key16, 0, "Invalid key params"},
        {ICipher::kRc6, key16, 20, "Invalid key length"},       {ICipher::kOmbrel, key16, 12, "Invalid key length"},
    };
    for (const Refusal& refusal : refusals)
    {
        auto keyed = ICipher::Create(refusal.type);
        // The twin gets the same first key and never sees the refused one. Equal output afterwards
        // shows that the refusal changed neither the key nor, for the stream ciphers, the place in
        // the keystream.
        auto fresh = ICipher::Create(refusal.type);
        ASSERT_TRUE(keyed->SetKey(key16, 16).ok);
        ASSERT_TRUE(fresh->SetKey(key16, 16).ok);
        const Result result = keyed->SetKey(refusal.key, refusal.length);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.code, -1);
        EXPECT_STREQ(result.message, refusal.text) << refusal.type << " " << refusal.length;
        // 32 bytes are whole blocks, so the same buffer suits every type in the table.
        std::vector<uint8_t> a(32, 7), b(32, 7);
        keyed->Encrypt(a.data(), 32);
        fresh->Encrypt(b.data(), 32);
        EXPECT_EQ(a, b) << "a refused key leaves the one before in force: " << refusal.type;
    }
    auto arc4 = ICipher::Create(ICipher::kArc4Plus);
    // 4 bytes is the shortest key ARC4+ takes; the table above has 3 refused as too small.
    EXPECT_TRUE(arc4->SetKey(key16, 4).ok);
    EXPECT_TRUE(arc4->SetKey(Pattern(600, 1).data(), 600).ok) << "bytes past the 256th are never read";
}

TEST(OmbrelLiveCipher, BlockModeRefusalsLeaveTheBuffer)
{
    const std::vector<uint8_t> key = Pattern(24, 3);
    for (uint32_t type : {ICipher::kTwofish, ICipher::kRc6})
    {
        std::vector<uint8_t> data = Pattern(32, 4);
        const std::vector<uint8_t> before = data;
        auto unkeyed = ICipher::Create(type);
        EXPECT_FALSE(unkeyed->Encrypt(data.data(), 16));
        EXPECT_FALSE(unkeyed->Decrypt(data.data(), 16));
        auto cipher = Keyed(type, key);
        // Zero, a length short of one block and one just past it are all refused. The buffer holds
        // 32 bytes, so even 17 lies inside it and the refusal is about the block size alone.
        EXPECT_FALSE(cipher->Encrypt(data.data(), 0));
        EXPECT_FALSE(cipher->Encrypt(data.data(), 15));
        EXPECT_FALSE(cipher->Decrypt(data.data(), 17));
        EXPECT_FALSE(cipher->Encrypt(nullptr, 16));
        EXPECT_EQ(data, before);

        std::vector<uint8_t> twice(32, 0x5A);
        ASSERT_TRUE(cipher->Encrypt(twice.data(), 32));
        EXPECT_TRUE(std::equal(twice.begin(), twice.begin() + 16, twice.begin() + 16)) << "ECB: equal blocks";
        // Without this the comparison before it would also hold for a cipher that did nothing.
        EXPECT_NE(twice[0], 0x5A);
    }
}

// Encrypting 10 bytes at once must equal encrypting 4 and then 6, as the object carries its
// keystream position from call to call. Two parties therefore have to process the same bytes in
// the same order.
TEST(OmbrelLiveCipher, Arc4PlusKeystreamRunsOnAcrossCalls)
{
    const std::vector<uint8_t> key = Pattern(13, 5);
    std::vector<uint8_t> whole = Pattern(10, 6), split = whole;
    const std::vector<uint8_t> plain = whole;
    ASSERT_TRUE(Keyed(ICipher::kArc4Plus, key)->Encrypt(whole.data(), 10));
    auto cipher = Keyed(ICipher::kArc4Plus, key);
    ASSERT_TRUE(cipher->Encrypt(split.data(), 4));
    ASSERT_TRUE(cipher->Encrypt(split.data() + 4, 6));
    EXPECT_EQ(whole, split);
    EXPECT_NE(whole, plain);
    EXPECT_FALSE(ICipher::Create(ICipher::kArc4Plus)->Encrypt(split.data(), 10)) << "no key";
    EXPECT_FALSE(cipher->Encrypt(split.data(), 0));
    EXPECT_FALSE(cipher->Encrypt(nullptr, 4));
    // Re-keying restarts the keystream.
    ASSERT_TRUE(cipher->SetKey(key.data(), uint32_t(key.size())).ok);
    // Decryption has to begin at keystream byte 0, where the encryption of these bytes began.
    // Without the new SetKey the object would go on from byte 10 and give other bytes.
    ASSERT_TRUE(cipher->Decrypt(split.data(), 10));
    EXPECT_EQ(split, plain);
}

// The composite runs Twofish over the whole blocks and XORs the bytes left over with ARC4+ output,
// both under the same key.
TEST(OmbrelLiveCipher, OmbrelCipherSplitsBlocksAndTail)
{
    const std::vector<uint8_t> key = Pattern(32, 7);
    auto ombrel = Keyed(ICipher::kOmbrel, key);
    auto twofish = Keyed(ICipher::kTwofish, key);
    auto keystream = Keyed(ICipher::kArc4Plus, key);
    // Encrypting zero bytes lays the keystream itself bare, since XOR with 0 changes nothing.
    uint8_t stream[2] = {0, 0};
    ASSERT_TRUE(keystream->Encrypt(stream, 2));
    // 17 bytes are one block and one tail byte. The Twofish part starts afresh for each message,
    // but the tail's keystream runs on: message 0 uses stream[0] and message 1 uses stream[1].
    for (int message = 0; message < 2; ++message)
    {
        const std::vector<uint8_t> plain = Pattern(17, 8 + message);
        std::vector<uint8_t> ours = plain, blocks = plain;
        ASSERT_TRUE(ombrel->Encrypt(ours.data(), 17));
        ASSERT_TRUE(twofish->Encrypt(blocks.data(), 16));
        EXPECT_TRUE(std::equal(blocks.begin(), blocks.begin() + 16, ours.begin())) << message;
        EXPECT_EQ(ours[16], uint8_t(plain[16] ^ stream[message])) << "tail byte of message " << message;
    }
    // The composite accepts a length of 0 and does nothing, unlike either of its two parts used
    // alone.
    uint8_t untouched = 9;
    EXPECT_TRUE(ombrel->Encrypt(&untouched, 0));
    EXPECT_EQ(untouched, 9);
    EXPECT_FALSE(ICipher::Create(ICipher::kOmbrel)->Encrypt(Pattern(20, 1).data(), 20)) << "no key";
}

TEST(OmbrelLiveCipher, RoundTripEveryLength)
{
    // 16 bytes is a key length that all six types accept.
    const std::vector<uint8_t> key = Pattern(16, 11);
    for (uint32_t type = 0; type <= 5; ++type)
    {
        // One object for each side, as between two parties. Both go through the same lengths in
        // the same order, which keeps their keystreams in step over the whole loop.
        auto encrypt = Keyed(type, key);
        auto decrypt = Keyed(type, key);
        for (uint32_t length = 0; length <= 100; ++length)
        {
            const std::vector<uint8_t> plain = Pattern(length, length);
            std::vector<uint8_t> data = plain;
            // The pass-through and the composite take any length; ARC4+ any but 0; the block
            // ciphers whole blocks only.
            const bool runs = type <= 2 || (length > 0 && (type == 3 || length % 16 == 0));
            ASSERT_EQ(encrypt->Encrypt(data.data(), length), runs) << type << " " << length;
            // Shorter data is left out because a keystream may happen to leave it as it was; a
            // single byte stays the same whenever its keystream byte is 0. Types 0 and 1 never
            // change anything.
            if (runs && length >= 4 && type >= 2)
            {
                ASSERT_NE(data, plain) << type << " " << length;
            }
            ASSERT_EQ(decrypt->Decrypt(data.data(), length), runs) << type << " " << length;
            // Holds for refused lengths too, since a refusal must leave the buffer alone. At
            // length 20, for example, types 0 to 3 run, while 4 and 5 refuse twice.
            ASSERT_EQ(data, plain) << type << " " << length;
        }
    }
}

// Exact-size heap buffers, so the sanitizer sees any byte read or written past the end.
TEST(OmbrelLiveCipherHostile, ExactBuffersAndShortKeys)
{
    for (uint32_t type = 0; type <= 5; ++type)
        for (uint32_t keyLength : {0u, 1u, 3u, 4u, 15u, 16u, 24u, 32u})
        {
            auto cipher = ICipher::Create(type);
            // A length of 0 passes a null pointer, so that combination is covered for keys here
            // and for data below.
            std::unique_ptr<uint8_t[]> key(keyLength ? new uint8_t[keyLength] : nullptr);
            for (uint32_t n = 0; n < keyLength; ++n)
                key[n] = uint8_t(n * 31);
            // The result is ignored on purpose: a refused length leaves the object without a key,
            // and the calls below must cope with that as well.
            cipher->SetKey(key.get(), keyLength);
            // Lengths up to 64 reach four blocks with every possible tail length in between. No
            // result is checked, as only the memory accesses matter here.
            for (uint32_t length = 0; length <= 64; ++length)
            {
                std::unique_ptr<uint8_t[]> data(length ? new uint8_t[length] : nullptr);
                for (uint32_t n = 0; n < length; ++n)
                    data[n] = uint8_t(n);
                cipher->Encrypt(data.get(), length);
                cipher->Decrypt(data.get(), length);
            }
        }
}
