#include "LogCapture.h"
#include "OmbrelLive/Core/Compress/ICompress.h"
#include "OracleSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <random>

using namespace OmbrelLive;

namespace CompressTests
{
// Text-like bytes: compressible, but not trivially.
std::vector<uint8_t> Sample(size_t length, uint32_t seed)
{
    static const char* const kWords[] = {"river ", "hill ", "forest ", "plain ", "coast ", "ridge ", "marsh "};
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes;
    while (bytes.size() < length)
    {
        const char* word = kWords[random() % 7];
        bytes.insert(bytes.end(), word, word + std::strlen(word));
        if (random() % 5 == 0)
            bytes.push_back(uint8_t(random()));
    }
    bytes.resize(length);
    return bytes;
}

std::vector<uint8_t> DirectCompress(const std::vector<uint8_t>& input, int level)
{
    uLongf size = compressBound(uLong(input.size()));
    std::vector<uint8_t> out(size);
    EXPECT_EQ(compress2(out.data(), &size, input.data(), uLong(input.size()), level), Z_OK);
    out.resize(size);
    return out;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
}

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    const std::string text = OmbrelLiveTest::ReadWhole(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}
} // namespace CompressTests

using namespace CompressTests;

TEST(OmbrelLiveCompress, FactoryAndNames)
{
    {
        OmbrelLiveTest::LogCapture log;
        auto fallback = ICompress::Create(7);
        EXPECT_EQ(fallback->GetType(), 0u);
        EXPECT_STREQ(fallback->GetName(), "None");
        EXPECT_EQ(log->Count("Invalid commpression type spedified 7! The NoCompress interface is being used!"), 1u);
    }
    auto zlibCompressor = ICompress::Create(1);
    EXPECT_EQ(zlibCompressor->GetType(), 1u);
    char expected[128];
    std::snprintf(expected, sizeof(expected), "%s Flags=0x%08lx", zlibVersion(), zlibCompileFlags());
    EXPECT_STREQ(zlibCompressor->GetName(), expected);
    EXPECT_EQ(ICompress::Create(0)->GetType(), 0u);
}

TEST(OmbrelLiveCompress, NoCompressCopies)
{
    auto none = ICompress::Create(0);
    std::vector<uint8_t> out = {9, 9, 9};
    EXPECT_TRUE(none->Compress(out, std::vector<uint8_t>{}, 5).ok);
    EXPECT_TRUE(out.empty());
    const std::vector<uint8_t> data = Sample(40, 1);
    EXPECT_TRUE(none->Uncompress(out, data.data(), data.size()).ok);
    EXPECT_EQ(out, data);
    struct Refusal
    {
        bool compress;
        const uint8_t* data;
        size_t length;
        const char* text;
    };
    const Refusal refusals[] = {{true, nullptr, 4, "NULL 'data' pointer"},
                                {true, data.data(), 0, "Empty 'data' buffer"},
                                {false, nullptr, 4, "NULL 'compressedData' pointer"},
                                {false, data.data(), 0, "Empty 'compressedData' buffer"}};
    for (const Refusal& refusal : refusals)
    {
        const Result result = refusal.compress ? none->Compress(out, refusal.data, refusal.length, 1)
                                               : none->Uncompress(out, refusal.data, refusal.length);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.code, -1);
        EXPECT_STREQ(result.message, refusal.text);
    }
}

TEST(OmbrelLiveCompress, LevelsMapToZlib)
{
    auto zlibCompressor = ICompress::Create(1);
    const std::vector<uint8_t> data = Sample(20000, 2);
    struct Level
    {
        uint32_t ours;
        int zlib;
    };
    const Level levels[] = {{0, 0},
                            {1, Z_DEFAULT_COMPRESSION},
                            {2, 1},
                            {5, 4},
                            {9, 8},
                            {10, Z_DEFAULT_COMPRESSION},
                            {0xFFFFFFFF, Z_DEFAULT_COMPRESSION}};
    for (const Level& level : levels)
    {
        std::vector<uint8_t> out;
        ASSERT_TRUE(zlibCompressor->Compress(out, data, level.ours).ok);
        EXPECT_EQ(out, DirectCompress(data, level.zlib)) << level.ours;
    }
    // Level 0: a zlib header, then a stored block (its type bits 00).
    std::vector<uint8_t> stored;
    ASSERT_TRUE(zlibCompressor->Compress(stored, data, 0).ok);
    ASSERT_GT(stored.size(), data.size());
    EXPECT_EQ(stored[0], 0x78);
    EXPECT_EQ((stored[2] >> 1) & 3, 0);
}

TEST(OmbrelLiveCompress, RoundTripAndRefusals)
{
    auto zlibCompressor = ICompress::Create(1);
    const std::vector<uint8_t> data = Sample(5000, 3);
    std::vector<uint8_t> packed;
    ASSERT_TRUE(zlibCompressor->Compress(packed, data.data(), data.size(), 6).ok);
    std::vector<uint8_t> out(data.size());
    ASSERT_TRUE(zlibCompressor->Uncompress(out, packed).ok);
    EXPECT_EQ(out, data);

    std::vector<uint8_t> larger(data.size() + 100);
    ASSERT_TRUE(zlibCompressor->Uncompress(larger, packed).ok);
    EXPECT_EQ(larger, data) << "shrunk to what was produced";

    std::vector<uint8_t> half(data.size() / 2);
    EXPECT_STREQ(zlibCompressor->Uncompress(half, packed).message, "Zlib Error: Z_BUF_ERROR");
    EXPECT_EQ(half.size(), data.size() / 2);

    std::vector<uint8_t> room(100);
    EXPECT_STREQ(zlibCompressor->Uncompress(room, data).message, "Zlib Error: Z_DATA_ERROR");
    EXPECT_STREQ(zlibCompressor->Compress(room, nullptr, 4, 1).message, "Nothing to Compress");
    EXPECT_STREQ(zlibCompressor->Compress(room, std::vector<uint8_t>{}, 1).message, "Nothing to Compress");
    EXPECT_STREQ(zlibCompressor->Uncompress(room, nullptr, 4).message, "Nothing to Uncompress");
    EXPECT_STREQ(zlibCompressor->Uncompress(room, packed.data(), 0).message, "The decompress buffer is empty");
    std::vector<uint8_t> none;
    const Result noRoom = zlibCompressor->Uncompress(none, packed);
    EXPECT_FALSE(noRoom.ok);
    EXPECT_EQ(std::string(noRoom.message).rfind("Zlib Error: ", 0), 0u) << noRoom.message;
}

TEST(OmbrelLiveCompress, PythonZlibAgrees)
{
    OmbrelLiveTest::ScratchFolder folder("ombrel-zlib");
    auto zlibCompressor = ICompress::Create(1);
    const std::vector<uint8_t> data = Sample(30000, 4);
    const uint32_t levels[] = {0, 1, 6, 9};
    std::string pairs;
    for (uint32_t level : levels)
    {
        std::vector<uint8_t> packed;
        ASSERT_TRUE(zlibCompressor->Compress(packed, data, level).ok);
        const std::string name = "ours." + std::to_string(level);
        WriteBytes(folder.File(name), packed);
        pairs += " '" + folder.File(name) + "' '" + folder.File(name + ".inflated") + "'";
    }
    ASSERT_EQ(OmbrelLiveTest::RunOracle("zlib_check.py", "inflate" + pairs), 0);
    for (uint32_t level : levels)
        EXPECT_EQ(ReadBytes(folder.File("ours." + std::to_string(level) + ".inflated")), data) << level;
    WriteBytes(folder.File("plain"), data);
    ASSERT_EQ(OmbrelLiveTest::RunOracle("zlib_check.py",
                                        "deflate '" + folder.File("plain") + "' '" + folder.File("theirs") + "'"),
              0);
    for (int level = 0; level <= 9; ++level)
    {
        std::vector<uint8_t> out(data.size());
        ASSERT_TRUE(zlibCompressor->Uncompress(out, ReadBytes(folder.File("theirs." + std::to_string(level)))).ok);
        EXPECT_EQ(out, data) << level;
    }
}

TEST(OmbrelLiveCompressHostile, CutCorruptAndOversizedStreams)
{
    auto zlibCompressor = ICompress::Create(1);
    const std::vector<uint8_t> data = Sample(100 * 1024, 5);
    std::vector<uint8_t> packed;
    ASSERT_TRUE(zlibCompressor->Compress(packed, data, 6).ok);
    // Exact-size heap copies, so reading past the stream's end would be caught.
    auto inflate = [&](const std::vector<uint8_t>& stream, size_t room) {
        std::unique_ptr<uint8_t[]> copy(new uint8_t[stream.size()]);
        std::memcpy(copy.get(), stream.data(), stream.size());
        std::vector<uint8_t> out(room);
        out.shrink_to_fit();
        return zlibCompressor->Uncompress(out, copy.get(), stream.size());
    };
    for (size_t cut = 1; cut < packed.size(); cut += 64)
    {
        const Result result = inflate(std::vector<uint8_t>(packed.begin(), packed.begin() + long(cut)), data.size());
        ASSERT_FALSE(result.ok) << cut;
        ASSERT_EQ(std::string(result.message).rfind("Zlib Error: ", 0), 0u) << cut;
    }
    std::mt19937 random(300);
    int failures = 0;
    for (int round = 0; round < 300; ++round)
    {
        std::vector<uint8_t> corrupt = packed;
        for (int flips = 1 + int(random() % 4); flips > 0; --flips)
            corrupt[random() % corrupt.size()] ^= uint8_t(1 + random() % 255);
        const Result result = inflate(corrupt, data.size());
        if (!result.ok)
        {
            ++failures;
            ASSERT_EQ(std::string(result.message).rfind("Zlib Error: ", 0), 0u) << round;
        }
    }
    EXPECT_GT(failures, 250) << "the Adler-32 check catches nearly every corruption";

    std::vector<uint8_t> badCheck = packed;
    badCheck[1] ^= 1;
    EXPECT_STREQ(inflate(badCheck, data.size()).message, "Zlib Error: Z_DATA_ERROR");

    // A size stated by a message (0xFFFFFFFF) or just past the limit is refused before the
    // output is reserved; at or under the limit the stream itself decides.
    for (size_t stated : {size_t(0xFFFFFFFFu), ICompress::kMaxUncompressedSize + 1})
    {
        std::vector<uint8_t> out;
        EXPECT_STREQ(zlibCompressor->UncompressSized(out, packed.data(), packed.size(), stated).message,
                     "Zlib Error: Z_MEM_ERROR");
        EXPECT_EQ(out.capacity(), 0u);
    }
    std::vector<uint8_t> exact;
    ASSERT_TRUE(zlibCompressor->UncompressSized(exact, packed.data(), packed.size(), data.size()).ok);
    EXPECT_EQ(exact, data);
}
