// Memory and file streams: views versus copies, short reads, completion callbacks, growth.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

#include "Platform/Allocator.h"
#include "Platform/MemoryBuffer.h"
#include "Platform/Utf.h"
#include "Serialization/Streams/FileInputStream.h"
#include "Serialization/Streams/FileOutputStream.h"
#include "Serialization/Streams/MemoryOutputStream.h"
#include "Serialization/Streams/PackageMemoryStream.h"
#include "StreamTestSupport.h"

using namespace Serialization;

namespace
{
// Starts the size at the largest uint64_t so that a completion reporting 0 bytes looks different
// from one that never ran.
struct CompletionLog
{
    int m_iCalls = 0;
    uint64_t m_uiLastSize = ~0ull;
    // Receives as user the log pointer that WithCompletion put into the request. The size recorded
    // is the buffer's used size at the moment of the call, so it shows what the stream had
    // delivered by then.
    static void Callback(void* user, Platform::MemoryBuffer& buffer)
    {
        auto* log = static_cast<CompletionLog*>(user);
        ++log->m_iCalls;
        log->m_uiLastSize = buffer.Size();
    }
};

// The request keeps a plain pointer to log, so the log must stay alive until the read has
// finished. A position of -1 leaves the read at the stream's current position.
// RoundTripWithUsedSizeAndCompletion relies on this when its second read goes on at 4000.
ReadRequest WithCompletion(uint64_t size, CompletionLog& log, int64_t position = -1, uint64_t alignment = 0)
{
    ReadRequest request(size, position, alignment);
    request.m_pUserValue = &log;
    request.m_pfnCompletion = &CompletionLog::Callback;
    return request;
}

// Element i holds (i + 1) modulo 256: the bytes start 1, 2, 3, element 255 is 0 and element 256 is
// 1 again. Starting at 1 rather than 0 lets a test tell delivered bytes from a zeroed destination.
std::vector<uint8_t> Sequence(size_t count)
{
    std::vector<uint8_t> bytes(count);
    std::iota(bytes.begin(), bytes.end(), uint8_t(1));
    return bytes;
}
} // namespace

// Both reads use one stream, so the second also proves that a view moves the position just as a
// copy does.
TEST(StreamMemory, ViewWithoutCopyAndCopyWhenForced)
{
    alignas(16) uint8_t data[64];
    std::iota(data, data + 64, uint8_t(0));
    PackageMemoryStream stream(data, sizeof(data));
    EXPECT_TRUE(stream.IsValid());
    EXPECT_TRUE(stream.IsMemoryBacked());

    Platform::MemoryBuffer view;
    // A view needs a suitably aligned source and a caller that does not force a copy. Here data is
    // aligned to 16 and the read starts at 0, so the address already meets the requested
    // alignment. The null allocator checked below shows that the buffer does not own the bytes it
    // points at.
    EXPECT_EQ(16u, stream.Read(ReadRequest(16, 0, 16), view, false));
    EXPECT_EQ(data, view.Data()) << "an aligned read into an empty buffer points at the stream";
    EXPECT_EQ(nullptr, view.GetAllocator());
    EXPECT_EQ(16u, stream.GetPosition());

    Platform::MemoryBuffer copy(Platform::GetDefaultAllocator(), 0);
    // The request names no position, so it goes on at 16, where the view ended. The last argument
    // forces the copy, and the position then moves on to 16 + 8 = 24.
    EXPECT_EQ(8u, stream.Read(ReadRequest(8), copy, true));
    EXPECT_NE(data + 16, copy.Data());
    EXPECT_EQ(0, std::memcmp(copy.Data(), data + 16, 8));
    EXPECT_EQ(24u, stream.GetPosition());
}

TEST(StreamMemory, MisalignedSourceIsCopiedIntoAlignedMemory)
{
    alignas(16) uint8_t data[64] = {};
    PackageMemoryStream stream(data, sizeof(data));
    Platform::MemoryBuffer buffer(Platform::GetDefaultAllocator(), 0);
    // The array is aligned to 16, so data + 8 lies 8 bytes past a boundary and cannot serve a
    // request for alignment 16. The stream has to copy although the caller did not ask for it.
    EXPECT_EQ(16u, stream.Read(ReadRequest(16, 8, 16), buffer, false));
    EXPECT_NE(data + 8, buffer.Data());
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(buffer.Data()) % 16);
}

TEST(StreamMemory, ShortReadsAndCompletion)
{
    const std::vector<uint8_t> bytes = Sequence(10);
    PackageMemoryStream stream(bytes.data(), bytes.size());

    CompletionLog log;
    Platform::MemoryBuffer buffer(Platform::GetDefaultAllocator(), 0);
    // Of the 10 bytes, 10 - 6 = 4 are left at position 6, so a request for 100 succeeds with 4
    // instead of failing.
    EXPECT_EQ(4u, stream.Read(WithCompletion(100, log, 6), buffer, true)) << "delivers the remainder";
    EXPECT_EQ(10u, stream.GetPosition());
    EXPECT_EQ(1, log.m_iCalls);
    EXPECT_EQ(4u, log.m_uiLastSize);

    // The buffer still holds 4 bytes from the read before. The logged size of 0 shows that a read
    // at the end also resets the used size before the completion runs.
    EXPECT_EQ(0u, stream.Read(WithCompletion(4, log, 10), buffer, true)) << "at the end nothing is read";
    EXPECT_EQ(2, log.m_iCalls) << "the completion still runs";
    EXPECT_EQ(0u, log.m_uiLastSize);

    // ReadInto never writes past the destination and reports what it delivered.
    uint8_t small[3] = {};
    // The reads above left the position at 10, and the next request carries none of its own.
    // Without the rewind, ReadInto would find nothing to deliver.
    stream.SetPosition(0);
    EXPECT_EQ(3u, stream.ReadInto(ReadRequest(8), small, sizeof(small)));
    EXPECT_EQ(1, small[0]);
    EXPECT_EQ(3, small[2]);
}

TEST(StreamMemory, FailedReservationDeliversNothing)
{
    const std::vector<uint8_t> bytes = Sequence(32);
    PackageMemoryStream stream(bytes.data(), bytes.size());
    uint8_t storage[4];
    Platform::MemoryBuffer tooSmall(storage, sizeof(storage)); // caller memory cannot grow
    // The 16 bytes are available in the stream, but the buffer has room for 4. The read gives 0
    // and leaves the buffer empty rather than delivering the 4 bytes that would fit.
    EXPECT_EQ(0u, stream.Read(ReadRequest(16), tooSmall, true));
    EXPECT_EQ(0u, tooSmall.Size());
}

TEST(StreamMemory, OutputGrowthIncrement)
{
    // Starts with room for 100 bytes and grows in steps of 4096. The first write fills the 100
    // exactly without growing; the next needs 110, so one step takes the capacity to 100 + 4096 =
    // 4196.
    MemoryOutputStream stream(Platform::GetDefaultAllocator(), 100, 4096);
    const std::vector<uint8_t> first = Sequence(100);
    ASSERT_EQ(0, stream.Write(first.data(), first.size()));
    EXPECT_EQ(100u, stream.GetBuffer().Capacity());
    ASSERT_EQ(0, stream.Write(first.data(), 10));
    EXPECT_EQ(4196u, stream.GetBuffer().Capacity());
    EXPECT_EQ(110u, stream.GetPosition());

    // Without a growth step the capacity follows the need exactly: 7 bytes written, 7 reserved.
    MemoryOutputStream exact(Platform::GetDefaultAllocator(), 0);
    ASSERT_EQ(0, exact.Write(first.data(), 7));
    EXPECT_EQ(7u, exact.GetBuffer().Capacity());

    // A default-constructed stream has been given no allocator, and its Write reports the failure
    // as a nonzero result, where 0 means success.
    MemoryOutputStream unopened;
    EXPECT_FALSE(unopened.IsValid());
    EXPECT_EQ(1, unopened.Write(first.data(), 1));
}

TEST(StreamFile, RoundTripWithUsedSizeAndCompletion)
{
    // Declared first and therefore destroyed last, so the folder is removed after both file
    // streams are gone.
    StreamTest::TempDir dir;
    const std::u16string path = Platform::Utf8ToUtf16(dir.File("data.bin"));
    const std::vector<uint8_t> bytes = Sequence(5000);

    FileOutputStream out;
    ASSERT_EQ(0, out.Open(path.c_str()));
    Platform::MemoryBuffer buffer(Platform::GetDefaultAllocator(), bytes.size());
    buffer.Append(bytes.data(), bytes.size());
    // The two Write overloads append one after the other: 5000 bytes from the buffer, then 10 raw
    // bytes, 5010 in total.
    EXPECT_EQ(0, out.Write(buffer));
    EXPECT_EQ(0, out.Write(bytes.data(), 10));
    EXPECT_EQ(5010u, out.GetPosition());
    out.Close();

    FileInputStream in;
    // A failed open must leave the stream usable, since the same object opens the real file next.
    EXPECT_EQ(1, in.Open(u""));
    ASSERT_EQ(0, in.Open(path.c_str()));
    EXPECT_EQ(5010u, in.GetSize());
    EXPECT_FALSE(in.IsMemoryBacked());

    CompletionLog log;
    Platform::MemoryBuffer read(Platform::GetDefaultAllocator(), 0);
    EXPECT_EQ(4000u, in.Read(WithCompletion(4000, log), read, false));
    EXPECT_EQ(4000u, read.Size()) << "the used size is the bytes read";
    EXPECT_EQ(1, log.m_iCalls);
    EXPECT_EQ(0, std::memcmp(read.Data(), bytes.data(), 4000));
    EXPECT_EQ(4000u, in.GetPosition());

    // 5010 - 4000 = 1010 bytes remain. The buffer is reused from the read before, so its used size
    // has to shrink from 4000 to 1010.
    EXPECT_EQ(1010u, in.Read(WithCompletion(4000, log), read, false)) << "short read at the end";
    EXPECT_EQ(1010u, log.m_uiLastSize);
    EXPECT_EQ(5010u, in.GetPosition());

    uint8_t head[6] = {};
    // An explicit position of 0 takes the stream back from the end of the file. The read leaves it
    // at 6, which is why 5010 - 6 = 5004 bytes are left below.
    EXPECT_EQ(6u, in.ReadInto(ReadRequest(6, 0), head, sizeof(head)));
    EXPECT_EQ(1, head[0]);
    EXPECT_EQ(6, head[5]);

    uint64_t left = 0;
    ASSERT_TRUE(in.GetBytesLeft(left));
    EXPECT_EQ(5004u, left);
}

TEST(StreamFile, MissingFileFailsToOpen)
{
    StreamTest::TempDir dir;
    FileInputStream in;
    const std::u16string path = Platform::Utf8ToUtf16(dir.File("absent.bin"));
    EXPECT_NE(0, in.Open(path.c_str()));
    EXPECT_FALSE(in.IsValid());
    Platform::MemoryBuffer buffer(Platform::GetDefaultAllocator(), 0);
    // Reading from a stream that failed to open is allowed and delivers 0 bytes.
    EXPECT_EQ(0u, in.Read(ReadRequest(4), buffer, true));
}
