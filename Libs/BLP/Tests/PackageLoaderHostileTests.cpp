// Package files that lie or are cut short: every case ends with the record dropped (first load)
// or the previous version kept (re-read), nothing pending and nothing leaked, and one
// "ArtDef.log" line that names the file and why.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "BLP/BigData/BigData.h"
#include "BLP/Loader/PackageLoader.h"
#include "BLP/Package/Hash.h"
#include "LoaderTestSupport.h"
#include "Platform/Allocator.h"
#include "Platform/Log.h"
#include "Platform/TempHeap.h"

#include <mutex>
#include <regex>

namespace PackageLoaderHostileTests
{
using LoaderTest::BuildBody;
using LoaderTest::BuildFile;

// The single 16-byte texture fills the big-data area exactly, and "Scout2" maps to the entry of
// "Scout". The version number ends up in the loaded header, which lets a test tell which file a
// record came from.
std::vector<uint8_t> GoodFile(uint64_t version)
{
    return BuildFile(LoaderTest::FileLayout(
        BuildBody({{"Scout", "", {{BLP::BigDataType::TEXTURE, 0}}}, {"Scout2", "Scout"}}, {{"tex", 0, 16}}, version),
        std::vector<uint8_t>(16, 7)));
}

// Overwrites bytes in place and does not grow the vector, so `at + sizeof(T)` must lie inside it.
// The copy allows offsets that are not aligned for T.
template <class T> void Put(std::vector<uint8_t>& bytes, size_t at, T value)
{
    std::memcpy(bytes.data() + at, &value, sizeof(value));
}

struct Lie
{
    const char* what;
    void (*apply)(std::vector<uint8_t>& file);
    const char* why; // as the refusal line gives it
};

constexpr const char* kOutside = "the body its header declares lies outside the file";

// The header holds the body's offset at byte 8 and its size at byte 12, and the body starts at
// 512. 52 bytes is the shortest input accepted as a header, so that row is refused for its body
// instead. An offset of 0xFFFFFF00 plus the body size can pass 32 bits, where a 32-bit sum would
// land back inside the file. Four bytes of 0xEE read as one number give the 4008636142 in the last
// reason.
const Lie kLies[] = {
    {"empty file", [](std::vector<uint8_t>& f) { f.clear(); }, "the file is empty"},
    {"10-byte header", [](std::vector<uint8_t>& f) { f.resize(10); }, "the file is shorter than a package header"},
    {"51-byte header", [](std::vector<uint8_t>& f) { f.resize(51); }, "the file is shorter than a package header"},
    {"52-byte header", [](std::vector<uint8_t>& f) { f.resize(52); }, kOutside},
    {"511-byte header", [](std::vector<uint8_t>& f) { f.resize(511); }, kOutside},
    {"body past the end", [](std::vector<uint8_t>& f) { Put<uint32_t>(f, 8, uint32_t(f.size()) - 100); }, kOutside},
    {"body offset wraps", [](std::vector<uint8_t>& f) { Put<uint32_t>(f, 8, 0xFFFFFF00u); }, kOutside},
    {"body size 0", [](std::vector<uint8_t>& f) { Put<uint32_t>(f, 12, 0); }, "its header declares no body"},
    {"body size 0xFFFFFFFF", [](std::vector<uint8_t>& f) { Put<uint32_t>(f, 12, 0xFFFFFFFFu); }, kOutside},
    {"body cut by one byte",
     [](std::vector<uint8_t>& f) {
         uint32_t size = 0;
         std::memcpy(&size, f.data() + 12, 4);
         // Drops the big data and the last byte of the body, while the header goes on declaring
         // the full size.
         f.resize(512 + size - 1);
     },
     kOutside},
    {"another file's mark", [](std::vector<uint8_t>& f) { f[0] = 'X'; },
     "the file does not start with the package mark"},
    {"garbage body", [](std::vector<uint8_t>& f) { std::fill(f.begin() + 512, f.end(), uint8_t(0xEE)); },
     "its body does not load as a package (endian field 4008636142 (1 expected))"},
};

// The "ArtDef.log" texts written while it lives.
class RefusalLog
{
public:
    RefusalLog()
    {
        // Cleared before the callback is set, so lines left by an earlier test are gone and none
        // written from here on is lost.
        Lines().clear();
        EXP_SetLogEventCallback(&Capture);
    }
    ~RefusalLog() { EXP_SetLogEventCallback(nullptr); }
    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> guard(Lock());
        std::vector<std::string> taken;
        // The swap empties the store under the lock, so each call returns just the lines since the
        // previous one.
        taken.swap(Lines());
        return taken;
    }

private:
    static std::mutex& Lock()
    {
        static std::mutex lock;
        return lock;
    }
    // Static because the callback takes no context pointer. It also means that two of these
    // objects alive at once would share their lines.
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    static void Capture(const char16_t* name, const void* text, uint32_t length, uint32_t)
    {
        if (name == nullptr || std::u16string_view(name) != u"ArtDef.log" || text == nullptr)
            return;
        std::lock_guard<std::mutex> guard(Lock());
        // The length is passed on explicitly, so the text does not need a terminating zero.
        Lines().emplace_back(static_cast<const char*>(text), length);
    }
};

struct HostileFixture : testing::Test
{
    LoaderTest::TempFolder folder;
    BLP::PackageLoader loader;
    LoaderTest::RecordingLibrary library;

    // Runs before the members are destroyed, so the loader shuts down while the library and the
    // folder still exist. `library` is declared last and would otherwise be destroyed before the
    // loader.
    ~HostileFixture() override { loader.Shutdown(); }

    void Pass(const std::u16string& path)
    {
        const char16_t* list[] = {path.c_str()};
        loader.LoadPackages(&library, list, 1);
        // The checks below hold only once the loads have finished, so the wait comes first. They
        // run on every pass, which makes each scenario a test for leaked buffers too.
        loader.WaitForLoads();
        loader.CloseFiles();
        EXPECT_EQ(loader.GetPendingCount(), 0);
        EXPECT_EQ(Platform::GetTempHeap().GetLiveCount(), 0u) << "the body buffer went back";
    }
    // The bad file is refused with the line on a first load, and a re-read of it after a good
    // version keeps that version; the pass after the unload drops the rows.
    void ExpectRefusedAndVersionKept(const std::string& file, const std::u16string& path,
                                     const std::vector<uint8_t>& bytes, const std::vector<std::string>& refusal,
                                     RefusalLog& log)
    {
        LoaderTest::WriteBytes(file, bytes);
        Pass(path);
        EXPECT_EQ(loader.GetRecordCount(), 0u);
        EXPECT_EQ(library.GetEntryTable().Size(), 0u);
        EXPECT_EQ(log.Take(), refusal);

        LoaderTest::WriteBytes(file, GoodFile(1));
        Pass(path);
        ASSERT_EQ(Version(), 1u);
        EXPECT_TRUE(log.Take().empty()) << "a good package loads without a word";
        // The callers build the bad bytes from content version 2, so still reading version 1 after
        // this pass shows that the old record was kept and not replaced.
        LoaderTest::WriteBytes(file, bytes);
        Pass(path);
        EXPECT_EQ(Version(), 1u) << "the previous version stays";
        EXPECT_EQ(log.Take(), refusal);
        loader.UnloadAll();
        // The file on disk still holds the bad bytes, so this pass refuses them again and logs the
        // line once more. That extra line is left in `log` for the caller to take.
        Pass(path); // a pass with nothing loaded drops the rows
        EXPECT_EQ(library.liveReferences, 0);
    }
    uint64_t Version() const
    {
        const BLP::PackageEntryRef* reference = library.FindEntry("Scout");
        // Gives 0 when "Scout" is missing or does not resolve, so the files under test use
        // versions 1 and 2.
        return reference != nullptr && reference->Resolve() != nullptr
                   ? reference->m_pRecord->m_pHeaderObject->m_nContentVersionNumber
                   : 0;
    }
};

TEST_F(HostileFixture, LyingOrShortHeadersAreRefused)
{
    const std::string file = folder.File("h.blp");
    const std::u16string path = folder.Wide("h.blp");
    RefusalLog log;
    for (const Lie& lie : kLies)
    {
        SCOPED_TRACE(lie.what);
        // The captured lines are compared as a whole list, so a second line for the same file
        // would fail the test as well.
        const std::vector<std::string> refusal = {" Package '" + file + "' is refused: " + lie.why + ".\r\n"};
        std::vector<uint8_t> bytes = GoodFile(2);
        lie.apply(bytes);
        ExpectRefusedAndVersionKept(file, path, bytes, refusal, log);
        // This is the line from the helper's last pass, made after the unload.
        EXPECT_EQ(log.Take(), refusal);
    }
}

template <class T> T Get(const std::vector<uint8_t>& bytes, size_t at)
{
    T value;
    std::memcpy(&value, bytes.data() + at, sizeof(value));
    return value;
}

// Bodies that declare what the file does not hold. Big-data blocks past its end (a file cut
// short, a lying offset or size): the package loads, with one line naming the first block and
// the count of the others, and a read of such a block fails. Stripes past the body: refused,
// with the reason in the line, and a re-read keeps the previous version; so is a resource list
// that its stripe cannot hold.
TEST_F(HostileFixture, BodiesThatDeclareBytesOutsideTheFileAreNamed)
{
    const std::string file = folder.File("b.blp");
    const std::u16string path = folder.Wide("b.blp");
    const auto withTextures = [](std::vector<LoaderTest::BlockDesc> blocks, size_t bigData) {
        // `bigData` is the number of bytes really present, while `blocks` says what the entries
        // claim, so the two can disagree.
        return BuildFile(LoaderTest::FileLayout(BuildBody({{"Scout", "", {{BLP::BigDataType::TEXTURE, 0}}}}, blocks, 2),
                                                std::vector<uint8_t>(bigData, 7)));
    };
    // The body's stripe table follows its 16-byte preamble, eight bytes a stripe.
    const auto stripe = [&](uint32_t index, uint32_t field, uint32_t value) {
        std::vector<uint8_t> bytes = withTextures({{"tex", 0, 16}}, 16);
        // Field 0 is the stripe's start and field 1 its size. For the size of stripe 2 the
        // position is 512 + 16 + 16 + 4 = 548.
        Put<uint32_t>(bytes, 512 + 16 + 8 * index + 4 * field, value);
        return bytes;
    };
    // A resource list of `size` bytes after `names` bytes of type names (the body lists none).
    const auto resources = [&](uint32_t size, uint32_t names) {
        std::vector<uint8_t> bytes = stripe(0, 1, size);
        // The list begins after the type names, so this field is its offset within stripe 0.
        // Descriptors take 16 bytes: sizes 8 and 40 leave a partial one, and offset 17 lies beyond
        // a 16-byte stripe.
        Put<uint32_t>(bytes, 512 + 16 + 44, names);
        return bytes;
    };
    const auto cut = [&](size_t bytes) {
        // The 400-byte block fills the big-data area exactly, so each byte cut from the file is
        // missing from that block, and the body stays whole.
        std::vector<uint8_t> file = withTextures({{"tex", 0, 400}}, 400);
        file.resize(file.size() - bytes);
        return file;
    };
    const std::string blockLine = "' (%S bytes at %O past the big-data base %B) ends beyond the file's %F bytes";
    const std::string notRead = "; the file is cut short or its entries lie, and such blocks are not read";
    const auto outside = [&](const char* size, const char* offset) {
        // Fills in size and offset here. The base and the file size depend on the finished file,
        // so they stay as marks until the loop below.
        return std::regex_replace(std::regex_replace(blockLine, std::regex("%S"), size), std::regex("%O"), offset);
    };
    // The wrapping offset is 2^64 - 9, and adding 16 in 64 bits gives 7, which would look as if it
    // were inside the file. In the four-block case the area has 16 bytes: "a" ends at 16 and fits,
    // "b" ends at 17, "c" is far too long and "d" ends at 18. So "b" is named and two more are
    // counted.
    const struct
    {
        const char* what;
        std::vector<uint8_t> bytes;
        bool loads;
        std::string why; // after the file's name: "%B" the big-data base, "%F" the file size
    } cases[] = {
        {"cut by one byte", cut(1), true, ": its texture 'tex" + outside("400", "0") + notRead},
        {"cut by 300 bytes", cut(300), true, ": its texture 'tex" + outside("400", "0") + notRead},
        {"an offset past the end", withTextures({{"tex", uint64_t(1) << 40, 16}}, 16), true,
         ": its texture 'tex" + outside("16", "1099511627776") + notRead},
        {"an offset that wraps", withTextures({{"tex", ~uint64_t(0) - 8, 16}}, 16), true,
         ": its texture 'tex" + outside("16", "18446744073709551607") + notRead},
        {"a size past the end, and two more",
         withTextures({{"a", 0, 16}, {"b", 0, 17}, {"c", 0, 0xFFFFFFFFu}, {"d", 9, 9}}, 16), true,
         ": its texture 'b" + outside("17", "0") + ", and 2 more blocks do too" + notRead},
        {"a package block stripe that starts past the body", stripe(1, 0, 0xFFFF0000u), false,
         " is refused: its body does not load as a package (the package block stripe lies outside the "
         "package)"},
        {"a temp data stripe longer than the body", stripe(2, 1, 0xFFFF0000u), false,
         " is refused: its body does not load as a package (the temp data stripe lies outside the package)"},
        {"a type-info stripe past the body", stripe(3, 0, 0x7FFFFFFFu), false,
         " is refused: its body does not load as a package (the type-info stripe lies outside the package)"},
        {"a root name stripe longer than the body", stripe(4, 1, 0x7FFFFFFFu), false,
         " is refused: its body does not load as a package (the root type name stripe lies outside the "
         "package)"},
        {"a resource list shorter than one descriptor", resources(8, 0), false,
         " is refused: its body does not load as a package (the resource list runs past its stripe (8 bytes, not "
         "whole 16-byte descriptors))"},
        {"a resource list larger than its stripe (its last descriptor cut)", resources(40, 0), false,
         " is refused: its body does not load as a package (the resource list runs past its stripe (40 bytes, not "
         "whole 16-byte descriptors))"},
        {"a resource list that starts past its stripe", resources(16, 17), false,
         " is refused: its body does not load as a package (resource list offset 17 lies outside its stripe)"},
        {"a resource stripe past the body", stripe(0, 1, 0x10000u), false,
         " is refused: its body does not load as a package (the resource linker data stripe lies outside the "
         "package)"},
    };
    RefusalLog log;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The header keeps the big-data base at byte 16.
        std::string why = std::regex_replace(c.why, std::regex("%B"), std::to_string(Get<uint32_t>(c.bytes, 16)));
        why = std::regex_replace(why, std::regex("%F"), std::to_string(c.bytes.size()));
        const std::vector<std::string> line = {" Package '" + file + "'" + why + ".\r\n"};
        if (!c.loads)
        {
            ExpectRefusedAndVersionKept(file, path, c.bytes, line, log);
            // Takes the line that the helper's last pass left behind, so the next case starts with
            // an empty log.
            log.Take();
            continue;
        }
        LoaderTest::WriteBytes(file, c.bytes);
        Pass(path);
        EXPECT_EQ(log.Take(), line);
        ASSERT_EQ(Version(), 2u) << "the entries load";
        BLP::PackageRecord* record = loader.FindRecord(BLP::HashPath(path.c_str()));
        ASSERT_NE(record, nullptr);
        struct Result
        {
            uint32_t calls = 0;
            uint32_t failed = 0;
        } result;
        // It captures nothing and gets its counters through the context pointer. A code other than
        // 0 counts as a failed read.
        const auto heard = [](void* context, BLP::BigDataEntry*, uint32_t code) {
            auto& r = *static_cast<Result*>(context);
            ++r.calls;
            r.failed += code != 0 ? 1 : 0;
        };
        BLP::BigDataEntry& texture = record->m_pHeaderObject->m_Textures[0];
        BLP::BigDataRequest request{&result, heard, &texture, record};
        BLP::BigDataReader reader;
        // The counters are checked straight after this call with no wait, so the test relies on
        // the callback having run by the time it returns.
        BLP::LoadBigData(reader, *Platform::GetDefaultAllocator(), &request, 1);
        EXPECT_EQ(result.calls, 1u);
        // The expectation is picked by the case's title. In the "two more" case texture 0 is "a",
        // which lies inside the file and reads, while in the other loading cases texture 0 is the
        // block outside. Renaming that case would change what is expected.
        EXPECT_EQ(result.failed, std::string(c.what).find("two more") == std::string::npos ? 1u : 0u)
            << "the block outside fails; a block inside still reads";
        loader.UnloadAll();
        // A pass over a path where no file was written drops the unloaded rows without loading the
        // real file again.
        Pass(path + u".none");
        log.Take();
    }
}

TEST_F(HostileFixture, ABodyThatArrivesShortIsNeverDeserialised)
{
    // The file shrinks between the header's arrival and the body read: the header's bounds
    // check passes on the size seen at open, and the body read transfers one byte too few.
    const std::string file = folder.File("s.blp");
    LoaderTest::WriteBytes(file, GoodFile(1));
    struct Shrink
    {
        std::string file;
        size_t size;
    } shrink{file, 0};
    {
        std::vector<uint8_t> bytes = GoodFile(1);
        uint32_t body = 0;
        std::memcpy(&body, bytes.data() + 12, 4);
        // One byte less than header and body together, so the header stays intact and just the end
        // of the body is missing.
        shrink.size = 512 + body - 1;
    }
    loader.SetReadTrace(
        [](void* context, BLP::PackageLoader::ReadEvent event, const BLP::PackageRecord*) {
            auto* s = static_cast<Shrink*>(context);
            // The cut has to come at this event. Made before the file was opened, it would be
            // caught by the header's bounds check, and the short read would not be reached.
            if (event == BLP::PackageLoader::ReadEvent::HeaderCompleted)
            {
                ASSERT_EQ(::truncate(s->file.c_str(), off_t(s->size)), 0);
            }
        },
        &shrink);
    Pass(folder.Wide("s.blp"));
    EXPECT_EQ(loader.GetRecordCount(), 0u);
}

TEST_F(HostileFixture, FlippedBytesLoadOrFailCleanly)
{
    const std::string file = folder.File("f.blp");
    const std::u16string path = folder.Wide("f.blp");
    const std::vector<uint8_t> good = GoodFile(1);
    // Every header field byte, and about 250 bytes spread over the body and the big data (the
    // deserialiser's own sweeps cover the body byte by byte).
    std::vector<size_t> positions;
    // Bytes 56 to 511 are left out, and the second loop picks up again at the start of the body.
    for (size_t i = 0; i < 56; ++i)
        positions.push_back(i);
    // The `| 1` makes the step odd, so the positions do not keep hitting the same byte of aligned
    // fields. With 4000 bytes after the header, 4000 / 250 = 16 becomes 17.
    const size_t step = std::max<size_t>(1, (good.size() - 512) / 250) | 1;
    for (size_t i = 512; i < good.size(); i += step)
        positions.push_back(i);
    uint32_t loaded = 0;
    for (size_t position : positions)
    {
        SCOPED_TRACE(position);
        std::vector<uint8_t> bytes = good;
        // The mask is not zero, so the byte always changes. Four of its bits flip at once.
        bytes[position] ^= 0xA5;
        LoaderTest::WriteBytes(file, bytes);
        Pass(path);
        if (loader.GetRecordCount() == 1)
        {
            ++loaded;
            for (const char* name : {"Scout", "Scout2", "Other"})
            {
                // The results are ignored, because a changed byte may alter names or entries. The
                // calls just have to return, also for "Other", which the good file does not
                // contain.
                if (const BLP::PackageEntryRef* reference = library.FindEntry(name))
                    (void)reference->Resolve();
            }
        }
        loader.UnloadAll();
        Pass(path + u".none");
        // Checked after every position, so a leak is reported with the byte that caused it.
        EXPECT_EQ(library.liveReferences, 0);
        EXPECT_EQ(loader.GetRecordsInUse(), 0u);
    }
    EXPECT_GT(loaded, 0u) << "bytes the loader does not read change nothing";
    // The two limits keep the sweep honest: some changes must load and some must be refused.
    // Changing byte 0, for example, breaks the package mark.
    EXPECT_LT(loaded, positions.size());
}
} // namespace PackageLoaderHostileTests
