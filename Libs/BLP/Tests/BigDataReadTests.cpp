// Big-data blocks read from loaded package files: buffer sizing, spans and batches of the span
// reader, the direct reader's overlapped reads, and blocks that do not lie inside the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

#include "BLP/BigData/BigData.h"
#include "BLP/Loader/PackageLoader.h"
#include "BLP/Package/BigDataStorage.h"
#include "BLP/Package/Hash.h"
#include "LoaderTestSupport.h"
#include "Platform/Allocator.h"
#include "Platform/Jobs/JobManager.h"
#include "Platform/Thread.h"

namespace BigDataReadTests
{
// Hands out real blocks and remembers what was asked for.
class CountingAllocator final : public Platform::Allocator
{
public:
    // A test that compares the whole `sizes` vector with one value also proves that there was a
    // single allocation. `last` stays set after Free.
    void* Allocate(size_t size, size_t alignment) override
    {
        sizes.push_back(size);
        last = static_cast<uint8_t*>(Platform::GetDefaultAllocator()->Allocate(size, alignment));
        return last;
    }
    void Free(void* pointer) override
    {
        ++frees;
        Platform::GetDefaultAllocator()->Free(pointer);
    }
    std::vector<size_t> sizes;
    uint8_t* last = nullptr;
    uint32_t frees = 0;
};

// What one callback saw. The span reader has freed its buffer by the time a test looks here, so
// `storage` may be compared as an address but not read. That is why bytesMatch is worked out
// inside the callback.
struct Seen
{
    uint32_t index;
    uint32_t result;
    const uint8_t* storage;
    bool bytesMatch;
    uint32_t thread;
};

struct BigDataFixture : testing::Test
{
    LoaderTest::TempFolder folder;
    LoaderTest::RecordingLibrary library;
    LoaderTest::RecordingLibrary later;
    BLP::PackageLoader loader;
    BLP::PackageRecord* record = nullptr;
    std::vector<uint8_t> area; // the big-data area as written (empty for sparse files)
    std::mutex mutex;
    std::vector<Seen> seen;

    BigDataFixture() { Platform::JobManager::Init(4); }
    ~BigDataFixture() override
    {
        loader.Shutdown();
        Platform::JobManager::Shutdown();
    }

    // A package whose textures are the given blocks; the big-data area holds `area` and is
    // then extended (sparse) to sparseSize bytes when that is larger.
    void Load(const std::vector<LoaderTest::BlockDesc>& blocks, std::vector<uint8_t> bytes, uint64_t sparseSize = 0)
    {
        // Keep a copy first, as `bytes` is moved into the file below. OnBlock compares what was
        // read with this copy.
        area = bytes;
        std::vector<uint8_t> file =
            LoaderTest::BuildFile(LoaderTest::FileLayout(LoaderTest::BuildBody({{"Model"}}, blocks), std::move(bytes)));
        const std::string path = folder.File("big.blp");
        LoaderTest::WriteBytes(path, file);
        // A 20 MiB block with no bytes leaves area.size() at 0, so the file grows to its base + 20
        // MiB. The added part is a hole that reads as zeros. With the default of 0 the file stays
        // as built.
        if (sparseSize > area.size())
        {
            ASSERT_EQ(::truncate(path.c_str(), off_t(LoaderTest::BigDataBaseOf(file) + sparseSize)), 0);
        }
        const std::u16string wide = folder.Wide("big.blp");
        const char16_t* list[] = {wide.c_str()};
        loader.LoadPackages(&library, list, 1);
        loader.WaitForLoads();
        // With the files closed again, a reader under test has to open the package itself.
        loader.CloseFiles();
        record = loader.FindRecord(BLP::HashPath(wide.c_str()));
        ASSERT_NE(record, nullptr);
    }
    BLP::TextureEntry& Texture(uint32_t index) { return record->m_pHeaderObject->m_Textures[index]; }
    // The subtraction works because the textures lie in one array and the requests made here hold
    // nothing but textures. The result is the block's place in the list given to Load.
    uint32_t IndexOf(const BLP::BigDataEntry* entry)
    {
        return uint32_t(static_cast<const BLP::TextureEntry*>(entry) - &Texture(0));
    }
    // Requests follow the order of the textures, not of their offsets, and hold raw pointers into
    // the current record. They must be built again after UnloadAll and a new Load.
    std::vector<BLP::BigDataRequest> Requests(uint32_t count)
    {
        std::vector<BLP::BigDataRequest> requests;
        for (uint32_t i = 0; i < count; ++i)
            requests.push_back({this, &OnBlock, &Texture(i), record});
        return requests;
    }
    // Runs for failed requests too, where the storage can be null. The bytes are looked at only
    // when the result is 0, and otherwise bytesMatch stays false.
    static void OnBlock(void* context, BLP::BigDataEntry* entry, uint32_t result)
    {
        auto& self = *static_cast<BigDataFixture*>(context);
        const auto* storage = static_cast<const uint8_t*>(entry->GetStorage());
        bool match = false;
        if (result == 0 && storage != nullptr)
        {
            if (entry->m_nOffset + entry->m_nSize <= self.area.size())
                match = std::memcmp(storage, self.area.data() + entry->m_nOffset, entry->m_nSize) == 0;
            else // a sparse area reads as zeros
                match = std::all_of(storage, storage + entry->m_nSize, [](uint8_t b) { return b == 0; });
        }
        std::lock_guard<std::mutex> lock(self.mutex);
        self.seen.push_back({self.IndexOf(entry), result, storage, match, Platform::GetCurrentThreadId()});
    }
    std::vector<Seen> SeenByIndex()
    {
        std::vector<Seen> sorted = seen;
        std::sort(sorted.begin(), sorted.end(), [](const Seen& a, const Seen& b) { return a.index < b.index; });
        return sorted;
    }
};

// i * 7 alone repeats after 256 bytes, and i / 251 shifts the later rounds so that a block read
// from the wrong offset shows. Byte 0 is 0, while byte 256 is 1792 + 1, which is 1 in eight bits.
std::vector<uint8_t> Pattern(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(i * 7 + i / 251);
    return bytes;
}

// Blocks of `size` bytes one after the other, named b0, b1, ...
std::vector<LoaderTest::BlockDesc> Consecutive(uint32_t count, uint32_t size)
{
    std::vector<LoaderTest::BlockDesc> blocks;
    for (uint32_t i = 0; i < count; ++i)
        blocks.push_back({"b" + std::to_string(i), uint64_t(i) * size, size});
    return blocks;
}

// The expected buffer is twice the largest block, but at least 32 MiB: 20 MiB gives 40 MiB, and
// three blocks of 100 bytes give 32 MiB.
TEST_F(BigDataFixture, OneLargeBlockGetsTwiceItsSizeAndSmallBlocksTheMinimum)
{
    constexpr uint32_t kLarge = 20u << 20;
    Load({{"huge", 0, kLarge}}, {}, kLarge);
    CountingAllocator allocator;
    BLP::BigDataReader reader;
    std::vector<BLP::BigDataRequest> requests = Requests(1);
    BLP::LoadBigData(reader, allocator, requests.data(), 1);
    ASSERT_EQ(allocator.sizes, std::vector<size_t>{size_t(40) << 20});
    EXPECT_EQ(allocator.frees, 1u);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].result, 0u);
    EXPECT_TRUE(seen[0].bytesMatch);
    EXPECT_FALSE(record->IsFileOpen(0)) << "the reader closes what it opened";

    // Unload before loading again: Load writes the same big.blp anew, and the old requests point
    // into the old record.
    seen.clear();
    loader.UnloadAll();
    Load(Consecutive(3, 100), Pattern(300));
    CountingAllocator small;
    requests = Requests(3);
    BLP::LoadBigData(reader, small, requests.data(), 3);
    EXPECT_EQ(small.sizes, std::vector<size_t>{size_t(32) << 20});
    EXPECT_EQ(seen.size(), 3u);
}

// Spans start at the base of a half; the requests that follow in a span lie after it.
TEST_F(BigDataFixture, SpansHoldAtMostAQuarterOfTheRequestsBetweenFourAndSixtyFour)
{
    // The expected split is a quarter of the count, held between 4 and 64. 300 / 4 = 75 becomes
    // 64, giving four full spans and one of 44. 10 / 4 = 2 becomes 4, giving 4 + 4 + 2. 40 / 4 =
    // 10 gives four spans of 10.
    struct Case
    {
        uint32_t requests;
        uint32_t spans;
        uint32_t largestSpan;
    };
    for (const Case& c : {Case{300, 5, 64}, Case{10, 3, 4}, Case{40, 4, 10}})
    {
        SCOPED_TRACE(c.requests);
        seen.clear();
        loader.UnloadAll();
        // Blocks of 32 bytes keep size out of play: 64 of them fill 2 KiB of a 16 MiB half, so the
        // request count is what ends a span.
        Load(Consecutive(c.requests, 32), Pattern(size_t(c.requests) * 32));
        CountingAllocator allocator;
        BLP::BigDataReader reader;
        std::vector<BLP::BigDataRequest> requests = Requests(c.requests);
        std::reverse(requests.begin(), requests.end()); // the reader sorts by offset
        BLP::LoadBigData(reader, allocator, requests.data(), c.requests);
        ASSERT_EQ(seen.size(), c.requests);
        const uint8_t* halves[2] = {allocator.last, allocator.last + (size_t(32) << 19)};
        uint32_t spans = 0;
        uint32_t largest = 0;
        uint32_t current = 0;
        // Block i lies at offset i * 32, so going by index is going by offset. The blocks of one
        // span come out next to each other whatever order the callbacks ran in.
        for (const Seen& s : SeenByIndex())
        {
            EXPECT_EQ(s.result, 0u);
            EXPECT_TRUE(s.bytesMatch) << s.index;
            const bool startsSpan = s.storage == halves[0] || s.storage == halves[1];
            if (startsSpan)
            {
                EXPECT_EQ(s.storage, halves[spans % 2]) << "spans alternate between the halves";
                ++spans;
                current = 0;
            }
            largest = std::max(largest, ++current);
        }
        EXPECT_EQ(spans, c.spans);
        EXPECT_EQ(largest, c.largestSpan);
    }
}

TEST_F(BigDataFixture, BlocksTooLargeForOneHalfGoToTwoSpansInOffsetOrder)
{
    constexpr uint32_t kBlock = 12u << 20; // two of them exceed half of the 32 MiB buffer
    // Twice 12 MiB is 24 MiB, so the buffer stays at the 32 MiB minimum. Index 0 has the higher
    // offset, which makes index order and read order differ.
    Load({{"second", kBlock, kBlock}, {"first", 0, kBlock}}, {}, uint64_t(2) * kBlock);
    CountingAllocator allocator;
    BLP::BigDataReader reader;
    std::vector<BLP::BigDataRequest> requests = Requests(2);
    BLP::LoadBigData(reader, allocator, requests.data(), 2);
    ASSERT_EQ(allocator.sizes, std::vector<size_t>{size_t(32) << 20});
    const std::vector<Seen> byIndex = SeenByIndex();
    ASSERT_EQ(byIndex.size(), 2u);
    EXPECT_EQ(byIndex[1].storage, allocator.last) << "the lower offset is read first, into the first half";
    EXPECT_EQ(byIndex[0].storage, allocator.last + (size_t(16) << 20));
    EXPECT_TRUE(byIndex[0].bytesMatch && byIndex[1].bytesMatch);
}

TEST_F(BigDataFixture, ABlockPastTheFileEndFailsOnlyItsOwnRequest)
{
    std::vector<LoaderTest::BlockDesc> blocks = Consecutive(5, 64);
    blocks[2].offset = 1000; // the area is 5 x 64 bytes
    // This offset is 2^64 - 9. Adding the size of 64 wraps round to 55, which a plain test of
    // offset + size against the 320-byte area would accept.
    blocks.push_back({"wraps", ~uint64_t(0) - 8, 64});
    Load(blocks, Pattern(320));
    CountingAllocator allocator;
    BLP::BigDataReader reader;
    std::vector<BLP::BigDataRequest> requests = Requests(6);
    BLP::LoadBigData(reader, allocator, requests.data(), 6);
    const std::vector<Seen> byIndex = SeenByIndex();
    ASSERT_EQ(byIndex.size(), 6u);
    for (const Seen& s : byIndex)
    {
        // Index 5 is the wrapping block added last. Both bad requests must still reach their
        // callback, with a non-zero result and null storage.
        const bool bad = s.index == 2 || s.index == 5;
        EXPECT_EQ(s.result != 0, bad) << s.index;
        EXPECT_EQ(s.storage == nullptr, bad) << s.index;
        EXPECT_EQ(s.bytesMatch, !bad) << s.index;
    }
    EXPECT_EQ(allocator.sizes, std::vector<size_t>{size_t(32) << 20});
}

TEST_F(BigDataFixture, DirectReadsFillTheEntriesOwnStorageOnTheCallingThread)
{
    std::vector<LoaderTest::BlockDesc> blocks = Consecutive(7, 48);
    blocks[4].offset = 5000; // past the end
    Load(blocks, Pattern(7 * 48));
    std::vector<BLP::BigDataRequest> requests = Requests(7);
    for (uint32_t i = 0; i < 7; ++i)
    {
        // LoadBigDataDirect takes no allocator, so the destination must exist before the call.
        // Entry 4 has storage but lies past the end, and entry 6 lies inside but has no storage,
        // which gives two separate ways to fail.
        if (i != 6) // entry 6 owns no storage
        {
            ASSERT_NE(BLP::BigDataStorage::Allocate(Texture(i), Platform::GetDefaultAllocator(), 16), nullptr);
        }
    }
    BLP::BigDataReader reader;
    BLP::LoadBigDataDirect(reader, requests.data(), 7);
    const std::vector<Seen> byIndex = SeenByIndex();
    ASSERT_EQ(byIndex.size(), 7u);
    for (const Seen& s : byIndex)
    {
        const bool bad = s.index == 4 || s.index == 6;
        EXPECT_EQ(s.result != 0, bad) << s.index;
        EXPECT_EQ(s.bytesMatch, !bad) << s.index;
        EXPECT_EQ(s.result & ~0xFFu, 0u) << "an 8-bit code";
        EXPECT_EQ(s.thread, Platform::GetCurrentThreadId());
    }
    EXPECT_FALSE(record->IsFileOpen(1));
}
// A load pass on a job worker while this thread reads an earlier package's blocks: the two
// touch different records (run under ThreadSanitizer by hand too).
TEST_F(BigDataFixture, APassOnAWorkerRunsBesideTheBlocksOfAnEarlierPackage)
{
    Load(Consecutive(200, 256), Pattern(200 * 256));
    LoaderTest::WriteBytes(folder.File("later.blp"),
                           LoaderTest::BuildFile(LoaderTest::FileLayout(LoaderTest::BuildBody({{"Later"}}))));
    // Runs a whole load pass on a worker. `list` points into the job's own path string, so the
    // text lives as long as the job does.
    struct PassJob final : Platform::Job
    {
        BLP::PackageLoader* loader = nullptr;
        BLP::PackageLibrary* library = nullptr;
        std::u16string path;
        void Execute(int32_t) override
        {
            const char16_t* list[] = {path.c_str()};
            loader->LoadPackages(library, list, 1);
            loader->WaitForLoads();
            loader->CloseFiles();
        }
    } pass;
    pass.loader = &loader;
    pass.library = &later;
    pass.path = folder.Wide("later.blp");
    Platform::JobSet set;
    Platform::JobManager::AddJob(&pass, &set, Platform::JobDescriptor{"Pass", 0});
    CountingAllocator allocator;
    BLP::BigDataReader reader;
    std::vector<BLP::BigDataRequest> requests = Requests(200);
    BLP::LoadBigData(reader, allocator, requests.data(), 200);
    Platform::JobManager::DestroyJobSet(&set); // waits for the pass
    // The wait above must come before these checks and before the function returns: `pass` is a
    // local object, and `later` is filled by the worker without a lock.
    ASSERT_EQ(seen.size(), 200u);
    for (const Seen& s : seen)
        EXPECT_TRUE(s.result == 0 && s.bytesMatch) << s.index;
    EXPECT_EQ(later.Resolve("Later"), "Later");
}
} // namespace BigDataReadTests
