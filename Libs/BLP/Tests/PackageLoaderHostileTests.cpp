// Package files that lie or are cut short: every case ends with the record dropped (first load)
// or the previous version kept (re-read), nothing pending and nothing leaked, and one
// "ArtDef.log" line that names the file and why.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "BLP/Loader/PackageLoader.h"
#include "BLP/Package/Hash.h"
#include "LoaderTestSupport.h"
#include "Platform/Log.h"
#include "Platform/TempHeap.h"

#include <mutex>

namespace PackageLoaderHostileTests
{
using LoaderTest::BuildBody;
using LoaderTest::BuildFile;

std::vector<uint8_t> GoodFile(uint64_t version)
{
    return BuildFile(
        LoaderTest::FileLayout(BuildBody({{"Scout", "", {{BLP::BigDataType::TEXTURE, 0}}}, {"Scout2", "Scout"}},
                                       {{"tex", 0, 16}}, version),
                             std::vector<uint8_t>(16, 7)));
}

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
     [](std::vector<uint8_t>& f)
     {
         uint32_t size = 0;
         std::memcpy(&size, f.data() + 12, 4);
         f.resize(512 + size - 1);
     },
     kOutside},
    {"another file's mark", [](std::vector<uint8_t>& f) { f[0] = 'X'; }, "the file does not start with the package mark"},
    {"garbage body",
     [](std::vector<uint8_t>& f) { std::fill(f.begin() + 512, f.end(), uint8_t(0xEE)); },
     "its body does not load as a package (damaged, or written for another version)"},
};

// The "ArtDef.log" texts written while it lives.
class RefusalLog
{
public:
    RefusalLog()
    {
        Lines().clear();
        EXP_SetLogEventCallback(&Capture);
    }
    ~RefusalLog() { EXP_SetLogEventCallback(nullptr); }
    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> guard(Lock());
        std::vector<std::string> taken;
        taken.swap(Lines());
        return taken;
    }

private:
    static std::mutex& Lock()
    {
        static std::mutex lock;
        return lock;
    }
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
        Lines().emplace_back(static_cast<const char*>(text), length);
    }
};

struct HostileFixture : testing::Test
{
    LoaderTest::TempFolder folder;
    BLP::PackageLoader loader;
    LoaderTest::RecordingLibrary library;

    ~HostileFixture() override { loader.Shutdown(); }

    void Pass(const std::u16string& path)
    {
        const char16_t* list[] = {path.c_str()};
        loader.LoadPackages(&library, list, 1);
        loader.WaitForLoads();
        loader.CloseFiles();
        EXPECT_EQ(loader.GetPendingCount(), 0);
        EXPECT_EQ(Platform::GetTempHeap().GetLiveCount(), 0u) << "the body buffer went back";
    }
    uint64_t Version() const
    {
        const BLP::PackageEntryRef* reference = library.FindEntry("Scout");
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
        const std::vector<std::string> refusal = {" Package '" + file + "' is refused: " + lie.why + ".\r\n"};
        std::vector<uint8_t> bytes = GoodFile(2);
        lie.apply(bytes);
        LoaderTest::WriteBytes(file, bytes);
        Pass(path);
        EXPECT_EQ(loader.GetRecordCount(), 0u);
        EXPECT_EQ(library.GetEntryTable().Size(), 0u);
        EXPECT_EQ(log.Take(), refusal);

        LoaderTest::WriteBytes(file, GoodFile(1));
        Pass(path);
        ASSERT_EQ(Version(), 1u);
        EXPECT_TRUE(log.Take().empty()) << "a good package loads without a word";
        LoaderTest::WriteBytes(file, bytes);
        Pass(path);
        EXPECT_EQ(Version(), 1u) << "the previous version stays";
        EXPECT_EQ(log.Take(), refusal);
        loader.UnloadAll();
        Pass(path); // a pass with nothing loaded drops the rows
        EXPECT_EQ(library.liveReferences, 0);
        EXPECT_EQ(log.Take(), refusal);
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
        shrink.size = 512 + body - 1;
    }
    loader.SetReadTrace(
        [](void* context, BLP::PackageLoader::ReadEvent event, const BLP::PackageRecord*)
        {
            auto* s = static_cast<Shrink*>(context);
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
    for (size_t i = 0; i < 56; ++i)
        positions.push_back(i);
    const size_t step = std::max<size_t>(1, (good.size() - 512) / 250) | 1;
    for (size_t i = 512; i < good.size(); i += step)
        positions.push_back(i);
    uint32_t loaded = 0;
    for (size_t position : positions)
    {
        SCOPED_TRACE(position);
        std::vector<uint8_t> bytes = good;
        bytes[position] ^= 0xA5;
        LoaderTest::WriteBytes(file, bytes);
        Pass(path);
        if (loader.GetRecordCount() == 1)
        {
            ++loaded;
            for (const char* name : {"Scout", "Scout2", "Other"})
            {
                if (const BLP::PackageEntryRef* reference = library.FindEntry(name))
                    (void)reference->Resolve();
            }
        }
        loader.UnloadAll();
        Pass(path + u".none");
        EXPECT_EQ(library.liveReferences, 0);
        EXPECT_EQ(loader.GetRecordsInUse(), 0u);
    }
    EXPECT_GT(loaded, 0u) << "bytes the loader does not read change nothing";
    EXPECT_LT(loaded, positions.size());
}
} // namespace PackageLoaderHostileTests
