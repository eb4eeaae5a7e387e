// The chunked zlib streams of saved games, checked against Python's zlib.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <zlib.h>

#include "Platform/Allocator.h"
#include "Platform/MemoryBuffer.h"
#include "Serialization/Streams/DeflateOutputStream.h"
#include "Serialization/Streams/InflateInputStream.h"
#include "Serialization/Streams/MemoryOutputStream.h"
#include "Serialization/Streams/PackageMemoryStream.h"
#include "StreamTestSupport.h"

using namespace Serialization;

namespace
{
// The seed fixes the bytes, so a failure can be repeated. Each byte is the low 8 bits of one
// generator output, which deflate can hardly shrink; that is what gets a stream past one
// 65536-byte chunk.
std::vector<uint8_t> RandomBytes(size_t count, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(count);
    for (uint8_t& b : bytes)
        b = uint8_t(random());
    return bytes;
}

// Repeats the 47-character sentence without its terminating zero and raises the characters by 0, 1
// or 2, changing every 4096 bytes. At i = 4096 the index is 4096 % 47 = 7, a ':', and the shift of
// 1 makes it ';'.
std::vector<uint8_t> CompressibleText(size_t count)
{
    static const char kWords[] = "Turn 42: the city of Rome completed a granary. ";
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = uint8_t(kWords[i % (sizeof(kWords) - 1)] + (i / 4096) % 3);
    return bytes;
}

// Compresses input in writes of pieceSize bytes, the last one shorter if needed; 70000 bytes make
// seven writes of 10000. Empty input makes no write, just the Close.
std::vector<uint8_t> Compress(const std::vector<uint8_t>& input, size_t pieceSize = 10000)
{
    MemoryOutputStream memory(Platform::GetDefaultAllocator(), 0);
    {
        DeflateOutputStream deflate(memory);
        for (size_t pos = 0; pos < input.size(); pos += pieceSize)
        {
            const size_t n = std::min(pieceSize, input.size() - pos);
            EXPECT_EQ(0, deflate.Write(input.data() + pos, n));
        }
        // Close has to come before the bytes are read from memory: it writes out what is still
        // held back, including the end marker.
        EXPECT_EQ(0, deflate.Close());
    }
    return std::vector<uint8_t>(memory.GetData(), memory.GetData() + memory.GetSize());
}

// The older, finished form (final block and Adler-32), chunked the same way.
std::vector<uint8_t> CompressFinished(const std::vector<uint8_t>& input)
{
    // compressBound gives the worst case, so the call has room. size goes in as the capacity and
    // comes back as the real length, hence the resize.
    uLongf size = compressBound(uLong(input.size()));
    std::vector<uint8_t> packed(size);
    EXPECT_EQ(Z_OK, compress2(packed.data(), &size, input.data(), uLong(input.size()), Z_DEFAULT_COMPRESSION));
    packed.resize(size);
    std::vector<uint8_t> stream;
    for (size_t pos = 0; pos < packed.size(); pos += DeflateOutputStream::kChunkSize)
    {
        const size_t n = std::min<size_t>(DeflateOutputStream::kChunkSize, packed.size() - pos);
        // The chunk length goes low byte first: n = 5000 (0x1388) gives 88 13 00 00.
        for (int i = 0; i < 4; ++i)
            stream.push_back(uint8_t(n >> (8 * i)));
        stream.insert(stream.end(), packed.begin() + long(pos), packed.begin() + long(pos + n));
    }
    return stream;
}

// The chunk lengths of a stream, in order.
std::vector<uint32_t> ChunkLengths(const std::vector<uint8_t>& stream)
{
    std::vector<uint32_t> lengths;
    for (size_t pos = 0; pos + 4 <= stream.size();)
    {
        uint32_t length;
        // Copied with memcpy because pos need not be a multiple of 4, so the address may be
        // unaligned for a uint32_t.
        std::memcpy(&length, stream.data() + pos, 4);
        lengths.push_back(length);
        pos += 4 + length;
    }
    return lengths;
}

struct InflateResult
{
    std::vector<uint8_t> m_Bytes;
    bool m_bFinished = false;
    bool m_bFailed = false;
};

// Reads requestSize bytes at a time until a short read or until limit is reached. limit is tested
// just before each read, so the last one may go past it. With requestSize 1000 and limit 70000, a
// 70000-byte stream takes 70 full reads and no attempt past the end.
InflateResult Inflate(const std::vector<uint8_t>& stream, uint64_t requestSize, size_t limit)
{
    PackageMemoryStream inner(stream.data(), stream.size());
    InflateInputStream inflate(inner);
    InflateResult result;
    Platform::MemoryBuffer buffer(Platform::GetDefaultAllocator(), 0);
    while (result.m_Bytes.size() < limit)
    {
        const uint64_t got = inflate.Read(ReadRequest(requestSize), buffer, true);
        EXPECT_EQ(got, buffer.Size());
        result.m_Bytes.insert(result.m_Bytes.end(), buffer.Data(), buffer.Data() + got);
        if (got < requestSize)
            break;
    }
    result.m_bFinished = inflate.IsFinished();
    result.m_bFailed = inflate.HasFailed();
    return result;
}

void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}
} // namespace

TEST(StreamCompressed, RoundTripOf70000Bytes)
{
    const std::vector<uint8_t> input = RandomBytes(70000, 7);
    const std::vector<uint8_t> stream = Compress(input);
    ASSERT_GE(stream.size(), 8u);
    uint32_t firstLength;
    std::memcpy(&firstLength, stream.data(), 4);
    EXPECT_EQ(65536u, firstLength) << "random data compresses to more than one chunk";
    // The zlib header starts after the 4-byte chunk length; 0x78 0x9C means deflate with a 32 KB
    // window at the default level.
    EXPECT_EQ(0x78, stream[4]);
    EXPECT_EQ(0x9C, stream[5]);

    const InflateResult result = Inflate(stream, 70000, 70000);
    EXPECT_EQ(input, result.m_Bytes);

    // Reading on past the end: a short read; a sync-flushed stream never finishes.
    const InflateResult more = Inflate(stream, 80000, 80000);
    EXPECT_EQ(input, more.m_Bytes);
    EXPECT_FALSE(more.m_bFinished);
    EXPECT_FALSE(more.m_bFailed);
}

TEST(StreamCompressed, EndsWithTheSyncFlushMarkerInAShortChunk)
{
    // Random data fills several full chunks; text and a single byte end in the first.
    const std::vector<uint8_t> inputs[] = {RandomBytes(300000, 5), CompressibleText(70000), {'x'}};
    for (const std::vector<uint8_t>& input : inputs)
    {
        SCOPED_TRACE(input.size());
        const std::vector<uint8_t> stream = Compress(input);
        const std::vector<uint32_t> lengths = ChunkLengths(stream);
        ASSERT_FALSE(lengths.empty());
        for (size_t i = 0; i + 1 < lengths.size(); ++i)
            EXPECT_EQ(DeflateOutputStream::kChunkSize, lengths[i]) << "chunk " << i;
        EXPECT_LT(lengths.back(), DeflateOutputStream::kChunkSize);
        ASSERT_GE(stream.size(), 4u);
        EXPECT_EQ(0, std::memcmp(stream.data() + stream.size() - 4, DeflateOutputStream::kSyncFlushMarker, 4));
        // Asks for one byte more than was put in, so extra output after the input would make the
        // comparison fail.
        EXPECT_EQ(input, Inflate(stream, input.size() + 1, input.size() + 1).m_Bytes);
    }
}

TEST(StreamCompressed, SmallOutputIsOneChunk)
{
    const std::vector<uint8_t> input = CompressibleText(70000);
    const std::vector<uint8_t> stream = Compress(input);
    uint32_t firstLength;
    std::memcpy(&firstLength, stream.data(), 4);
    EXPECT_EQ(stream.size() - 4, firstLength);
    // Seventy reads of 1000 bytes, so the decompression state has to carry over from one call to
    // the next.
    EXPECT_EQ(input, Inflate(stream, 1000, 70000).m_Bytes);
}

TEST(StreamCompressed, WriteOfBufferCompressesItsUsedBytes)
{
    Platform::MemoryBuffer buffer(Platform::GetDefaultAllocator(), 4096);
    const std::vector<uint8_t> input = CompressibleText(100);
    // Fills 100 of the 4096 bytes; writing the whole capacity would add bytes that the comparison
    // below would catch.
    buffer.Append(input.data(), input.size());
    MemoryOutputStream memory(Platform::GetDefaultAllocator(), 0);
    DeflateOutputStream deflate(memory);
    EXPECT_EQ(0, deflate.Write(buffer));
    EXPECT_EQ(0, deflate.Close());
    const std::vector<uint8_t> stream(memory.GetData(), memory.GetData() + memory.GetSize());
    const InflateResult result = Inflate(stream, 8192, 8192);
    EXPECT_EQ(input, result.m_Bytes);
    EXPECT_FALSE(result.m_bFailed);
}

TEST(StreamCompressed, PythonReadsOurStreams)
{
    StreamTest::TempDir dir;
    const std::vector<uint8_t> inputs[] = {RandomBytes(70000, 11), CompressibleText(1000000), {'x'}};
    std::string args = "check";
    for (size_t i = 0; i < std::size(inputs); ++i)
    {
        const std::string stream = dir.File(("stream" + std::to_string(i)).c_str());
        const std::string expected = dir.File(("expected" + std::to_string(i)).c_str());
        // 65553 bytes per write is a little over one chunk, so writes and chunks don't line up.
        StreamTest::WriteFile(stream, Compress(inputs[i], 65536 + 17));
        StreamTest::WriteFile(expected, inputs[i]);
        args += " " + stream + " " + expected;
    }
    std::string output;
    EXPECT_EQ(0, StreamTest::RunPython(__FILE__, "stream_chunks.py", args, output)) << output;
}

TEST(StreamCompressed, WeReadPythonStreams)
{
    StreamTest::TempDir dir;
    const std::vector<uint8_t> input = RandomBytes(150000, 3);
    StreamTest::WriteFile(dir.File("input.bin"), input);
    std::string output;
    // Fatal on failure, because the loop below reads the two files the script writes.
    ASSERT_EQ(0, StreamTest::RunPython(__FILE__, "stream_chunks.py",
                                       "make " + dir.File("input.bin") + " " + dir.File("sync.bin") + " " +
                                           dir.File("finish.bin"),
                                       output))
        << output;
    for (const char* mode : {"sync", "finish"})
    {
        SCOPED_TRACE(mode);
        // 150000 bytes come as 65536, 65536 and 18928; the short third read ends the loop long
        // before the 1 MB limit.
        const InflateResult result =
            Inflate(StreamTest::ReadFile(dir.File((std::string(mode) + ".bin").c_str())), 65536, 1u << 20);
        EXPECT_EQ(input, result.m_Bytes);
        EXPECT_FALSE(result.m_bFailed);
        EXPECT_EQ(std::string(mode) == "finish", result.m_bFinished) << "sync-flushed streams never finish";
    }
}

TEST(StreamCompressed, DamagedFramingDeliversNothing)
{
    const std::vector<uint8_t> good = CompressFinished(CompressibleText(5000));
    const uint32_t goodLength = uint32_t(good.size() - 4);

    std::vector<uint8_t> tooLong;
    // One above the largest chunk length, with that many bytes really following, so the stream can
    // be refused for its length alone.
    PutU32(tooLong, 65537);
    tooLong.insert(tooLong.end(), 65537, 0);

    std::vector<uint8_t> shortChunk;
    // Promises ten bytes more than follow. The compressed data itself is complete, yet none of it
    // may be delivered.
    PutU32(shortChunk, goodLength + 10);
    shortChunk.insert(shortChunk.end(), good.begin() + 4, good.end());

    std::vector<uint8_t> partialLength(good);
    partialLength.insert(partialLength.end(), {1, 0});

    std::vector<uint8_t> withEmptyChunk;
    PutU32(withEmptyChunk, 0);
    withEmptyChunk.insert(withEmptyChunk.end(), good.begin(), good.end());

    const struct
    {
        const char* m_pszName;
        const std::vector<uint8_t>* m_pStream;
        uint64_t m_uiExpected;
        bool m_bFailed;
    } cases[] = {
        {"length 65537", &tooLong, 0, true},
        {"chunk shorter than its length", &shortChunk, 0, true},
        {"empty chunk is skipped", &withEmptyChunk, 5000, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_pszName);
        // New streams per row, since a failed one stays failed.
        PackageMemoryStream inner(c.m_pStream->data(), c.m_pStream->size());
        InflateInputStream inflate(inner);
        Platform::MemoryBuffer buffer(Platform::GetDefaultAllocator(), 0);
        EXPECT_EQ(c.m_uiExpected, inflate.Read(ReadRequest(5000), buffer, true));
        EXPECT_EQ(c.m_bFailed, inflate.HasFailed());
        if (c.m_bFailed)
        {
            EXPECT_EQ(0u, inflate.Read(ReadRequest(10), buffer, true)) << "stays failed";
        }
    }

    // A length field cut short after a finished stream is never used as a length.
    const InflateResult trailing = Inflate(partialLength, 6000, 6000);
    EXPECT_EQ(5000u, trailing.m_Bytes.size());
}

TEST(StreamCompressed, PrefixesAndCorruptionsFailCleanly)
{
    const std::vector<uint8_t> input = CompressibleText(3000);
    for (const std::vector<uint8_t>& whole : {Compress(input), CompressFinished(input)})
    {
        // From the empty stream to one byte short of the whole. The finished form ends with its
        // Adler-32, so each cut takes away at least part of the checksum and it cannot count as
        // finished.
        for (size_t length = 0; length < whole.size(); ++length)
        {
            const std::vector<uint8_t> prefix(whole.begin(), whole.begin() + long(length));
            const InflateResult result = Inflate(prefix, 4096, 4096);
            EXPECT_FALSE(result.m_bFinished) << "prefix " << length;
            EXPECT_LE(result.m_Bytes.size(), input.size());
        }
    }
    // Only the finished form carries a checksum to catch damage with.
    const std::vector<uint8_t> stream = CompressFinished(input);
    int detected = 0;
    for (size_t at = 0; at < stream.size(); ++at)
    {
        std::vector<uint8_t> corrupt = stream;
        // XOR with a non-zero value changes the byte in each case, and the fresh copy keeps the
        // damage to one byte at a time.
        corrupt[at] ^= 0x5A;
        const InflateResult result = Inflate(corrupt, 4096, 4096);
        if (result.m_bFinished)
        {
            EXPECT_EQ(input, result.m_Bytes) << "a finished stream passed its checksum, byte " << at;
        }
        else
            ++detected;
    }
    // Flips that leave the output intact may still finish, so not all need to be detected. For a
    // 200-byte stream the bound is 180, so at least 181 must be.
    EXPECT_GT(detected, int(stream.size()) * 9 / 10);
}
