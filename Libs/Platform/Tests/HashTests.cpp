/*
 * Checks the MD5, CRC-32 and FNV-1a code against independent tools and fixed values. Tests that
 * need an oracle write their input to the temporary folder, run md5sum or a Python script on it
 * and parse the printed results in the same order. Others need no files and use known digests.
 * Several checks split the input or continue from an earlier hash, since that must give the same
 * result as one pass.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "FilesTestSupport.h"
#include "Platform/Hash/CRC32.h"
#include "Platform/Hash/FNV1a64.h"
#include "Platform/Hash/MD5.h"

namespace
{

// A piece of 0 hashes the data in one Update; any other value feeds it in chunks of that size.
// Empty data with a nonzero piece goes straight to Final without an Update.
std::string Md5Hex(const std::string& data, size_t piece = 0)
{
    Hash::MD5 md5;
    if (piece == 0)
    {
        md5.Update(data.data(), data.size());
    }
    else
    {
        // The last chunk is cut to what is left: 65 bytes in pieces of 7 make nine full chunks and
        // one of 2.
        for (size_t i = 0; i < data.size(); i += piece)
            md5.Update(data.data() + i, std::min(piece, data.size() - i));
    }
    // Final has to come before GetDigest, as it adds the padding and length that complete the
    // digest.
    md5.Final();
    char hex[40];
    Hash::MD5::ToHexString(md5.GetDigest(), hex, sizeof(hex));
    return hex;
}

std::string Pattern(size_t length)
{
    std::string data(length, '\0');
    // Gives 7, 138, 13 and so on. As 131 is odd, all 256 byte values occur before the sequence
    // repeats, and the same length gives the same bytes on each call.
    for (size_t i = 0; i < length; ++i)
        data[i] = static_cast<char>((i * 131 + 7) & 0xFF);
    return data;
}

class HashTest : public FilesTest::TempFolderTest
{
};

TEST_F(HashTest, Md5MatchesMd5sumAndHashlib)
{
    // The sizes surround MD5's padding limits: 55 bytes plus one marker byte and 8 length bytes
    // fill a 64-byte block exactly, while 56 bytes need a second block.
    const size_t sizes[] = {0, 1, 55, 56, 57, 63, 64, 65, 1000000};
    std::string files;
    for (size_t size : sizes)
    {
        const std::string path = Path("md5_" + std::to_string(size));
        FilesTest::WriteText(path, Pattern(size));
        files += " '" + path + "'";
    }
    std::istringstream md5sum(FilesTest::Run("md5sum" + files));
    std::istringstream hashlib(FilesTest::RunPython(
        m_Folder, "import hashlib, sys\nfor p in sys.argv[1:]: print(hashlib.md5(open(p,'rb').read()).hexdigest())\n",
        files));
    for (size_t size : sizes)
    {
        std::string fromMd5sum, name, fromPython;
        // md5sum prints the file name after each digest, so it must be read as well to reach the
        // next digest; the Python script prints digests alone.
        md5sum >> fromMd5sum >> name;
        hashlib >> fromPython;
        const std::string ours = Md5Hex(Pattern(size));
        EXPECT_EQ(32u, ours.size());
        EXPECT_EQ(fromMd5sum, ours) << size << " bytes";
        EXPECT_EQ(fromPython, ours) << size << " bytes";
        // 7 does not divide 64, so a chunk crosses the block boundary: the tenth covers bytes 63
        // to 69.
        EXPECT_EQ(ours, Md5Hex(Pattern(size), 7)) << "fed in pieces";
    }
}

TEST(HashMd5, Rfc1321Suite)
{
    // The last two texts, of 62 and 80 characters, need two blocks once padded; the others fit in
    // one.
    const struct
    {
        const char* m_pText;
        const char* m_pHex;
    } kSuite[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& row : kSuite)
        EXPECT_EQ(row.m_pHex, Md5Hex(row.m_pText)) << row.m_pText;
}

TEST(HashMd5, HexKeepsLeadingZerosAndRespectsBound)
{
    const uint8_t digest[16] = {0x00, 0x01, 0x0a, 0xff, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0f};
    char hex[33];
    Hash::MD5::ToHexString(digest, hex, sizeof(hex));
    EXPECT_EQ("00010aff00000000000000000000000f", std::string(hex));
    // Filled with 'x' so that a missing terminator would show. Six bytes hold five digits and the
    // terminator, which cuts the third byte, 0a, after its first digit.
    char small[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
    Hash::MD5::ToHexString(digest, small, sizeof(small));
    EXPECT_EQ("00010", std::string(small));
}

TEST_F(HashTest, Crc32MatchesZlib)
{
    Hash::CRC32::Table table;
    Hash::CRC32::Init(table, 0xEDB88320u);
    EXPECT_EQ(0xEDB88320u, table.m_uiPolynomial);
    EXPECT_EQ(0xDEBB20E3u, table.m_uiCheck);

    // The fixed seed makes the same data on each run, so a failure can be repeated.
    std::mt19937 random(1234);
    std::string data(10000, '\0');
    for (char& c : data)
        c = static_cast<char>(random());
    FilesTest::WriteText(Path("random.bin"), data);
    // The table from zlib: entry i is the register after byte i from 0, i.e. ~crc32(i, ~0).
    const std::string oracle = FilesTest::RunPython(
        m_Folder,
        "import zlib, sys\n"
        "d = open(sys.argv[1], 'rb').read()\n"
        "print(zlib.crc32(d) ^ 0xFFFFFFFF, zlib.crc32(d[:1234]) ^ 0xFFFFFFFF)\n"
        "print(' '.join(str(zlib.crc32(bytes([i]), 0xFFFFFFFF) ^ 0xFFFFFFFF) for i in range(256)))\n",
        "'" + Path("random.bin") + "'");
    std::istringstream in(oracle);
    uint64_t whole = 0, part = 0;
    in >> whole >> part;
    // Update takes and returns the raw register, without the final inversion that zlib applies;
    // the script undoes that inversion with its XOR.
    EXPECT_EQ(whole, Hash::CRC32::Update(table, data.data(), data.size(), 0xFFFFFFFFu));
    EXPECT_EQ(part, Hash::CRC32::Update(table, data.data(), 1234, 0xFFFFFFFFu));
    for (int i = 0; i < 256; ++i)
    {
        uint64_t entry = 0;
        in >> entry;
        // Stops at the first wrong entry instead of reporting up to 256 failures.
        ASSERT_EQ(entry, table.m_Entries[i]) << "entry " << i;
    }
    // Chained updates and no bytes.
    const uint32_t first = Hash::CRC32::Update(table, data.data(), 5000, 0xFFFFFFFFu);
    // The register returned for the first half is the start value for the second.
    EXPECT_EQ(whole, Hash::CRC32::Update(table, data.data() + 5000, 5000, first));
    EXPECT_EQ(0x12345678u, Hash::CRC32::Update(table, data.data(), 0, 0x12345678u));
    EXPECT_EQ(Hash::CRC32::Update(table, "key name", 8, 0xFFFFFFFFu),
              Hash::CRC32::UpdateString(table, "key name", 0xFFFFFFFFu));
    // The published check value of "123456789".
    EXPECT_EQ(0xCBF43926u, ~Hash::CRC32::Update(table, "123456789", 9, 0xFFFFFFFFu));
}

TEST(HashFnv1a64, FoldingAndSignExtension)
{
    EXPECT_EQ(0xE71FA2190541574Bull, Hash::FNV1a64("abc").GetHash());
    // With the flag set, upper case is folded to lower case before hashing, so "ABC" gives the
    // hash of "abc".
    EXPECT_EQ(0xE71FA2190541574Bull, Hash::FNV1a64("ABC", true).GetHash());
    EXPECT_NE(0xE71FA2190541574Bull, Hash::FNV1a64("ABC", false).GetHash());
    // A null text adds nothing and leaves the start value.
    EXPECT_EQ(Hash::FNV1a64::kOffsetBasis, Hash::FNV1a64(nullptr).GetHash());
    // Bytes of 0x80 and above are sign-extended: deliberately NOT the published FNV-1a 64,
    // which gives 0xAF64644C8602D3A4 for this byte.
    EXPECT_EQ(0x509C33B379FE2EA4ull, Hash::FNV1a64("\xE9").GetHash());
    // 0xE9 enters the XOR as 0xFFFFFFFFFFFFFFE9, which also flips the upper 56 bits of the state.
    EXPECT_NE(0xAF64644C8602D3A4ull, Hash::FNV1a64("\xE9").GetHash());

    Hash::FNV1a64 session("session");
    const uint64_t before = session.GetHash();
    const uint64_t mixed = session.Add(0x0123456789ABCDEFull);
    // The 64-bit value goes in with a single XOR and multiply, not byte by byte, and Add both
    // stores and returns the new state.
    EXPECT_EQ((before ^ 0x0123456789ABCDEFull) * Hash::FNV1a64::kPrime, mixed);
    EXPECT_EQ(mixed, session.GetHash());
}

TEST(HashFnv1a64, PublishedByteFormAndContinuation)
{
    const unsigned char e9 = 0xE9;
    EXPECT_EQ(0xAF64644C8602D3A4ull, Platform::HashBytesFNV1a64(&e9, 1));
    // Agrees with the class for "abc", since sign extension changes nothing below 0x80.
    EXPECT_EQ(0xE71FA2190541574Bull, Platform::HashBytesFNV1a64("abc", 3));
    EXPECT_EQ(Platform::HashBytesFNV1a64("abc", 3),
              Platform::HashBytesFNV1a64("c", 1, Platform::HashBytesFNV1a64("ab", 2)));
    // A null pointer returns the start value, even with a length of 5.
    EXPECT_EQ(123u, Platform::HashBytesFNV1a64(nullptr, 5, 123u));
    EXPECT_EQ(Hash::FNV1a64("abc").GetHash(), Hash::FNV1a64::AddText(Hash::FNV1a64("a").GetHash(), "bc", false));
    EXPECT_EQ(Hash::FNV1a64("\xE9").GetHash(), Hash::FNV1a64::AddText(Hash::FNV1a64::kOffsetBasis, "\xE9", false));
}

} // namespace
