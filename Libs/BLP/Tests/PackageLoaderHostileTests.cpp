// Package files that lie or are cut short: every case ends with the record dropped (first load)
// or the previous version kept (re-read), nothing pending and nothing leaked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "BLP/Loader/PackageLoader.h"
#include "BLP/Package/Hash.h"
#include "LoaderTestSupport.h"
#include "Platform/TempHeap.h"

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
};

const Lie kLies[] = {
    {"empty file", [](std::vector<uint8_t>& f) { f.clear(); }},
    {"10-byte header", [](std::vector<uint8_t>& f) { f.resize(10); }},
    {"51-byte header", [](std::vector<uint8_t>& f) { f.resize(51); }},
    {"52-byte header", [](std::vector<uint8_t>& f) { f.resize(52); }},
    {"511-byte header", [](std::vector<uint8_t>& f) { f.resize(511); }},
    {"body past the end", [](std::vector<uint8_t>& f) { Put<uint32_t>(f, 8, uint32_t(f.size()) - 100); }},
    {"body offset wraps", [](std::vector<uint8_t>& f) { Put<uint32_t>(f, 8, 0xFFFFFF00u); }},
    {"body size 0", [](std::vector<uint8_t>& f) { Put<uint32_t>(f, 12, 0); }},
    {"body size 0xFFFFFFFF", [](std::vector<uint8_t>& f) { Put<uint32_t>(f, 12, 0xFFFFFFFFu); }},
    {"body cut by one byte",
     [](std::vector<uint8_t>& f)
     {
         uint32_t size = 0;
         std::memcpy(&size, f.data() + 12, 4);
         f.resize(512 + size - 1);
     }},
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
    for (const Lie& lie : kLies)
    {
        SCOPED_TRACE(lie.what);
        std::vector<uint8_t> bytes = GoodFile(2);
        lie.apply(bytes);
        LoaderTest::WriteBytes(file, bytes);
        Pass(path);
        EXPECT_EQ(loader.GetRecordCount(), 0u);
        EXPECT_EQ(library.GetEntryTable().Size(), 0u);

        LoaderTest::WriteBytes(file, GoodFile(1));
        Pass(path);
        ASSERT_EQ(Version(), 1u);
        LoaderTest::WriteBytes(file, bytes);
        Pass(path);
        EXPECT_EQ(Version(), 1u) << "the previous version stays";
        loader.UnloadAll();
        Pass(path); // a pass with nothing loaded drops the rows
        EXPECT_EQ(library.liveReferences, 0);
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
