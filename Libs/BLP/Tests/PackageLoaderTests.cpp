// The package loader over package files written by the test: load passes, re-reads, failures,
// the library's entry table and references, and the order of the library's calls.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "BLP/Loader/LoaderArena.h"
#include "BLP/Loader/PackageLoader.h"
#include "BLP/Package/Hash.h"
#include "LoaderTestSupport.h"
#include "PackageTestSupport.h"
#include "Platform/TextHash.h"

namespace PackageLoaderTests
{
using LoaderTest::BuildBody;
using LoaderTest::BuildFile;
using LoaderTest::Count;
using LoaderTest::IndexOf;
using LoaderTest::RecordingLibrary;

// Write puts a package file in the folder, Pass runs it through the loader to the end, and
// VersionOf tells which version a name now reaches. Members are destroyed in reverse order, so the
// loader goes before the libraries it calls and the folder goes last.
struct LoaderFixture : testing::Test
{
    LoaderTest::TempFolder folder;
    RecordingLibrary library;
    RecordingLibrary first;
    RecordingLibrary second;
    BLP::PackageLoader loader;

    // The body runs before any member is destroyed, so whatever the loader still calls while
    // shutting down reaches libraries that are alive. It also runs after an ASSERT has ended a
    // test early.
    ~LoaderFixture() override { loader.Shutdown(); }

    // Writes a package of the given entries (content version = version) at name.
    std::u16string Write(const std::string& name, const std::vector<LoaderTest::EntryRow>& entries,
                         uint64_t version = 1)
    {
        // Writing the same name again replaces the file, which is how the re-read tests make a new
        // version. The empty second argument is the list of texture blocks.
        LoaderTest::WriteBytes(folder.File(name), BuildFile(LoaderTest::FileLayout(BuildBody(entries, {}, version))));
        return folder.Wide(name);
    }
    // One complete pass: issue, wait, close. The parameter hides the fixture's own library member,
    // so a test can name any of the three libraries. With reload set, the list is the complete set
    // to keep, and an empty list unloads the library's packages.
    void Pass(BLP::PackageLibrary& library, const std::vector<std::u16string>& paths, bool reload = false)
    {
        // The pointers borrow from the strings in paths, so those strings must stay alive and
        // unchanged until the call is done.
        std::vector<const char16_t*> list;
        for (const std::u16string& path : paths)
            list.push_back(path.c_str());
        if (reload)
            loader.ReloadPackages(&library, list.data(), uint32_t(list.size()));
        else
            loader.LoadPackages(&library, list.data(), uint32_t(list.size()));
        // WaitForLoads is the step that installs what was read; the files are closed only after
        // it. A test that wants to look at the state in between must call the loader itself
        // instead of using Pass.
        loader.WaitForLoads();
        loader.CloseFiles();
        EXPECT_EQ(loader.GetPendingCount(), 0);
    }
    // Returns 0 both for a name the library does not know and for a reference that resolves to
    // nothing, so the tests number their versions from 1 to keep the cases apart.
    static uint64_t VersionOf(const RecordingLibrary& library, const char* name)
    {
        const BLP::PackageEntryRef* reference = library.FindEntry(name);
        if (reference == nullptr || reference->Resolve() == nullptr)
            return 0;
        return reference->m_pRecord->m_pHeaderObject->m_nContentVersionNumber;
    }
};

TEST(PackageLoaderHash, PathHashIsFnvOverTheUnitsLowByteFirst)
{
    // One unit above 0x7F and one above 0xFF make both bytes matter: U+00E9 gives E9 00 and U+4E2D
    // gives 2D 4E. The nine units become 18 bytes.
    const char16_t path[] = u"Pl\u00e9/\u4e2d.blp";
    std::vector<uint8_t> bytes;
    for (const char16_t* p = path; *p != 0; ++p)
    {
        // Splitting by mask and shift fixes the byte order whatever the host's own order is. The
        // loop stops at the terminator, so the final zero unit is not part of the hash.
        bytes.push_back(uint8_t(*p & 0xFF));
        bytes.push_back(uint8_t(*p >> 8));
    }
    EXPECT_EQ(BLP::HashPath(path), Platform::HashBytesFNV1a(bytes.data(), bytes.size()));
    EXPECT_NE(BLP::HashPath(u"a/B"), BLP::HashPath(u"a/b")) << "no case folding";
    EXPECT_NE(BLP::HashPath(u"a/b"), BLP::HashPath(u"a\\b")) << "no separator change";
}

// Entry names take the published FNV-1a (bytes unsigned), as the package writers store it;
// the values are worked out from that definition.
TEST(PackageLoaderHash, NameHashIsThePublishedFnvOfTheBytes)
{
    struct Case
    {
        const char* name;
        uint32_t hash;
    };
    // Null and the empty string differ: null gives 0, while no bytes at all leave the FNV start
    // value. The last two cases hold bytes above 0x7F, which would be sign-extended and give
    // another hash if char were taken as signed.
    for (const Case c : {Case{nullptr, 0u}, Case{"", 0x811c9dc5u}, Case{"Lamp", 0xec1d3b5bu},
                         Case{"W\xC3\xA4rme", 0xdb6e295bu}, Case{"\xFF", 0x7a0b824eu}})
        EXPECT_EQ(BLP::HashName(c.name), c.hash) << (c.name ? c.name : "null");
}

TEST(PackageLoaderArena, PagesAreSizedForTheRequest)
{
    BLP::LoaderArena arena(BLP::LoaderArena::kLoaderPageSize);
    auto* a = static_cast<uint8_t*>(arena.Allocate(1));
    // The first request of 1 byte uses up 16, so this piece starts at a + 16, still in the first
    // page.
    auto* b = static_cast<uint8_t*>(arena.Allocate(20));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
    EXPECT_EQ(b - a, 16) << "pieces are rounded to 16";
    EXPECT_EQ(arena.GetPageCount(), 1u);
    // This request does not fit beside the two small pieces, so the page count goes from 1 to 2
    // and the new page must hold all 102400 bytes.
    void* large = arena.Allocate(100 * 1024);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(arena.GetPageCount(), 2u);
    std::memset(large, 0xAB, 100 * 1024); // the whole piece is usable (ASan checks the page)
    arena.Release();
    EXPECT_EQ(arena.GetPageCount(), 0u);
}

TEST_F(LoaderFixture, APassLinksTheEntriesAndCallsTheLibraryInOrder)
{
    // The second field of a row names the entry it shares, so Scout2 is another name for Scout's
    // entry. That makes three names over two entry objects.
    const std::u16string path = Write("a.blp", {{"Scout"}, {"Scout2", "Scout"}, {"Ghost-free"}});
    // Listed twice: read once, one record.
    uint32_t headerReads = 0;
    // The trace takes a plain function and a context pointer, so the lambda captures nothing and
    // reaches the counter through context.
    loader.SetReadTrace(
        [](void* context, BLP::PackageLoader::ReadEvent event, const BLP::PackageRecord*) {
            if (event == BLP::PackageLoader::ReadEvent::HeaderIssued)
                ++*static_cast<uint32_t*>(context);
        },
        &headerReads);
    Pass(library, {path, path});
    EXPECT_EQ(headerReads, 1u);
    EXPECT_EQ(loader.GetRecordCount(), 1u);

    // Take hands over the calls recorded so far and starts a new list, so it can be used to
    // separate one pass from the next.
    const std::vector<std::string> calls = library.Take();
    EXPECT_EQ(calls.front(), "AcceptPackage");
    EXPECT_EQ(Count(calls, "AllocateEntry"), 2u) << "two entry objects, three names";
    EXPECT_LT(IndexOf(calls, "LoadResources"), IndexOf(calls, "AllocateEntry"));
    EXPECT_LT(IndexOf(calls, "AllocateEntry"), IndexOf(calls, "CreateEntry"));
    EXPECT_EQ(calls.back(), "FinishLoad");

    BLP::PackageEntryRef* scout = library.FindEntry("Scout");
    ASSERT_NE(scout, nullptr);
    EXPECT_EQ(library.FindEntry("Scout2"), scout) << "two names of one entry share a reference";
    // The count is one for each name that leads to the entry, here Scout and Scout2.
    EXPECT_EQ(scout->m_nCount, 2);
    EXPECT_STREQ(scout->m_pName, "Scout");
    EXPECT_EQ(library.Resolve("Ghost-free"), "Ghost-free");
    EXPECT_EQ(library.FindEntry("Nobody"), nullptr);
    EXPECT_GT(loader.GetMemoryFootprint(), 0u);
    EXPECT_EQ(library.GetSharedDataManager(), &loader.GetSharedDataManager());
}

TEST_F(LoaderFixture, AReReadResolvesToTheOldVersionUntilInstalled)
{
    const std::u16string path = Write("a.blp", {{"Scout"}}, 1);
    Pass(library, {path});
    BLP::PackageEntryRef* before = library.FindEntry("Scout");
    // Kept for comparing addresses only. The second version's installation frees this entry, so it
    // must not be read after WaitForLoads.
    const BLP::PackageAssetEntry* oldEntry = before->Resolve();
    // Drops the calls of the first pass, so the exact list compared below holds the re-read alone.
    library.Take();

    Write("a.blp", {{"Scout"}}, 2);
    const char16_t* list[] = {path.c_str()};
    // Called directly because Pass would also wait, and the state between issuing and installing
    // is what is checked here.
    loader.LoadPackages(&library, list, 1);
    EXPECT_EQ(loader.GetPendingCount(), 1);
    EXPECT_EQ(before->Resolve(), oldEntry) << "the previous version stays until WaitForLoads";
    EXPECT_EQ(VersionOf(library, "Scout"), 1u);
    loader.WaitForLoads();
    loader.CloseFiles();
    EXPECT_EQ(VersionOf(library, "Scout"), 2u);

    const std::vector<std::string> calls = library.Take();
    // The library accepts the new header before anything of the old version is touched, so a
    // refusal can still leave the old one in place. Then the old version is taken down completely
    // before the new one is built. With one entry on each side, every call appears once.
    const std::vector<std::string> expected = {"AcceptPackage", "BeforePackageUnload", "ReleaseEntry",
                                               "FreeEntry",     "UnloadPackage",       "LoadResources",
                                               "AllocateEntry", "CreateEntry",         "FinishLoad"};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(library.liveReferences, 1);
}

struct BadFile
{
    const char* what;
    void (*make)(const std::string& path);
};

// Each row spoils the file in its own way at a different stage: opening it, the container's magic,
// the body, or the library's own check. The lambdas capture nothing, so they convert to the plain
// function pointer.
const BadFile kBadFiles[] = {
    {"bad magic",
     [](const std::string& path) {
         LoaderTest::FileLayout wanted(BuildBody({{"Scout"}}, {}, 9));
         // The body is a valid one, so only the magic can be the reason for the failure.
         wanted.magic = "VLQBLX";
         LoaderTest::WriteBytes(path, BuildFile(wanted));
     }},
    {"missing file", [](const std::string& path) { std::remove(path.c_str()); }},
    {"invalid body",
     [](const std::string& path) {
         // The container around these 300 bytes is built as usual; it is the body inside that
         // cannot be read as a package.
         LoaderTest::FileLayout wanted(std::vector<uint8_t>(300, 0x5A));
         LoaderTest::WriteBytes(path, BuildFile(wanted));
     }},
    {"refused header",
     [](const std::string& path) {
         LoaderTest::FileLayout wanted(BuildBody({{"Scout"}}, {}, 9));
         // This has an effect only with requireZeroWord40 set in the library, as the test does
         // before each case.
         wanted.word40 = 1;
         LoaderTest::WriteBytes(path, BuildFile(wanted));
     }},
};

TEST_F(LoaderFixture, AFailedFirstLoadLeavesNoRecordAndAFailedReReadKeepsTheOldVersion)
{
    for (const BadFile& bad : kBadFiles)
    {
        SCOPED_TRACE(bad.what);
        library.requireZeroWord40 = true;
        const std::string file = folder.File("bad.blp");
        bad.make(file);
        // First half: there is no earlier version to fall back on, so the failure must leave no
        // record, no row and no package. The row that UnloadAll left from the case before is also
        // dropped by this pass.
        Pass(library, {folder.Wide("bad.blp")});
        EXPECT_EQ(loader.GetRecordCount(), 0u);
        EXPECT_EQ(loader.GetRecordsInUse(), 0u);
        EXPECT_EQ(library.GetEntryTable().Size(), 0u);
        EXPECT_EQ(library.GetPackages().Size(), 0u);

        const std::u16string path = Write("bad.blp", {{"Scout"}}, 1);
        Pass(library, {path});
        BLP::PackageEntryRef* reference = library.FindEntry("Scout");
        ASSERT_NE(reference, nullptr);
        const BLP::PackageAssetEntry* entry = reference->Resolve();
        library.Take();
        // Second half: the same damage is done to a file whose good version is already loaded. The
        // reference, the entry behind it and the count must all stay as they were.
        bad.make(file);
        Pass(library, {path});
        EXPECT_EQ(loader.GetRecordCount(), 1u);
        EXPECT_EQ(library.FindEntry("Scout"), reference) << "references unchanged";
        EXPECT_EQ(reference->Resolve(), entry);
        EXPECT_EQ(reference->m_nCount, 1);
        // No release call means the old version was never taken down, not that it was taken down
        // and built again.
        EXPECT_EQ(Count(library.Take(), "ReleaseEntry"), 0u);
        loader.UnloadAll();
        EXPECT_EQ(library.liveReferences, 0);
    }
}

TEST_F(LoaderFixture, UnloadingLeavesRowsUntilTheNextLinkAndOnlyTheNamedLibraryLoses)
{
    const std::u16string a = Write("a.blp", {{"Alpha"}});
    const std::u16string b = Write("b.blp", {{"Beta"}});
    Pass(first, {a});
    Pass(second, {b});

    // A record asked for by a second library stays with the first.
    Pass(second, {a, b});
    // The second library asked for both paths but gains nothing from a, because that record
    // already belongs to the first.
    EXPECT_EQ(first.GetPackages().Size(), 1u);
    EXPECT_EQ(second.GetPackages().Size(), 1u);
    EXPECT_EQ(second.FindEntry("Alpha"), nullptr);
    EXPECT_EQ(first.Resolve("Alpha"), "Alpha");

    // An empty reload list unloads that library's packages and no other.
    Pass(second, {}, true);
    // Unlike the plain UnloadAll below, this is a pass and so ends in a link, which is why the
    // table is empty at once.
    EXPECT_EQ(second.GetPackages().Size(), 0u);
    EXPECT_EQ(second.GetEntryTable().Size(), 0u);
    EXPECT_EQ(second.liveReferences, 0);
    EXPECT_EQ(first.Resolve("Alpha"), "Alpha");
    EXPECT_EQ(loader.GetRecordCount(), 1u);

    loader.UnloadAll();
    EXPECT_EQ(loader.GetMemoryFootprint(), 0u);
    EXPECT_EQ(loader.GetRecordsInUse(), 0u);
    ASSERT_EQ(first.GetEntryTable().Size(), 1u) << "rows stay until the next link";
    // The row is still there but its record pointer is cleared, so whoever walks the table between
    // an unload and the next link must expect null.
    EXPECT_EQ(first.GetEntryTable()[0].record, nullptr);
    EXPECT_EQ(first.liveReferences, 0);
    // A pass with no paths still links: the orphaned rows go.
    Pass(first, {});
    EXPECT_EQ(first.GetEntryTable().Size(), 0u);
}

TEST_F(LoaderFixture, ALibraryThatGoesFirstLeavesNoRecordTheLoaderWouldCallItFor)
{
    const std::u16string a = Write("a.blp", {{"Alpha"}});
    const std::u16string b = Write("b.blp", {{"Beta"}});
    Pass(first, {a});
    // Held by pointer so that it can be destroyed while the loader lives on, which the fixture's
    // own members cannot be.
    auto leaving = std::make_unique<RecordingLibrary>();
    Pass(*leaving, {b});
    leaving->Take();

    // This has to come before the library is destroyed, since the loader calls into the library
    // while it unloads the packages.
    loader.UnloadLibrary(leaving.get());
    const std::vector<std::string> calls = leaving->Take();
    EXPECT_EQ(Count(calls, "BeforePackageUnload"), 1u) << "its resources go while it is there";
    EXPECT_EQ(leaving->liveReferences, 0);
    EXPECT_EQ(loader.GetRecordCount(), 1u);
    EXPECT_EQ(first.Resolve("Alpha"), "Alpha") << "the other library keeps its package";
    // The library goes; the loader's release at the end must not reach it (ASan sees a call).
    leaving.reset();
    loader.UnloadAll();
    EXPECT_EQ(loader.GetRecordsInUse(), 0u);
}

TEST_F(LoaderFixture, TheLaterCompletionWinsANameTwoPackagesDefine)
{
    const std::u16string a = Write("a.blp", {{"Shared"}, {"OnlyA"}}, 1);
    const std::u16string b = Write("b.blp", {{"Shared"}}, 2);
    // The differing versions show whose entry won: a is listed first with version 1 and b second
    // with version 2. Shared takes one row, so the table has two rows for three definitions.
    Pass(library, {a, b});
    EXPECT_EQ(VersionOf(library, "Shared"), 2u);
    EXPECT_EQ(VersionOf(library, "OnlyA"), 1u);
    EXPECT_EQ(library.GetEntryTable().Size(), 2u);
}

TEST_F(LoaderFixture, TwoPathsWithOneHashAreOnePackage)
{
    // Two relative paths with one hash (0x0706ee20), read from inside the test folder.
    const std::u16string one = u"canx8i.blp";
    const std::u16string other = u"capuka.blp";
    // Guards the premise: if the hash function changed, the two names would no longer collide and
    // the rest would prove nothing.
    ASSERT_EQ(BLP::HashPath(one.c_str()), BLP::HashPath(other.c_str()));
    char saved[4096];
    ASSERT_NE(::getcwd(saved, sizeof(saved)), nullptr);
    // The names collide only as bare relative paths; a folder in front would change the hashes.
    // The working directory belongs to the whole process, so it is put back below, and no ASSERT
    // stands in between that could skip that.
    ASSERT_EQ(::chdir(folder.Path().c_str()), 0);
    LoaderTest::WriteBytes("canx8i.blp", BuildFile(LoaderTest::FileLayout(BuildBody({{"Scout"}}, {}, 1))));
    Pass(library, {one});
    LoaderTest::WriteBytes("canx8i.blp", BuildFile(LoaderTest::FileLayout(BuildBody({{"Scout"}}, {}, 2))));
    Pass(library, {other}); // no file of that name: the first path's record is re-read
    EXPECT_EQ(::chdir(saved), 0);
    EXPECT_EQ(loader.GetRecordCount(), 1u);
    EXPECT_EQ(VersionOf(library, "Scout"), 2u);
}

TEST_F(LoaderFixture, EveryHeaderReadOfAPassIsIssuedBeforeTheFirstCompletion)
{
    std::vector<std::u16string> paths;
    for (int i = 0; i < 4; ++i)
        paths.push_back(Write("p" + std::to_string(i) + ".blp", {{"E" + std::to_string(i)}}));
    std::vector<BLP::PackageLoader::ReadEvent> events;
    loader.SetReadTrace(
        [](void* context, BLP::PackageLoader::ReadEvent event, const BLP::PackageRecord*) {
            static_cast<std::vector<BLP::PackageLoader::ReadEvent>*>(context)->push_back(event);
        },
        &events);
    Pass(library, paths);
    using Event = BLP::PackageLoader::ReadEvent;
    // Four packages with four trace events each make 16. The first four must all be issued
    // headers, so no package waits for another one to finish before its reading starts.
    ASSERT_EQ(events.size(), 16u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(events[i], Event::HeaderIssued) << i;
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(library.Resolve(("E" + std::to_string(i)).c_str()), "E" + std::to_string(i));
}

TEST_F(LoaderFixture, DependencyBitsTakeOnlyPairsThatNameABlock)
{
    using BLP::BigDataType;
    // Only texture 1 is a usable pair. The others name an unknown kind (9 and -1), an index far
    // past the two textures, or a vertex buffer where the package has none.
    const std::vector<LoaderTest::EntryRow> entries = {
        {"Model", "", {{BigDataType::TEXTURE, 1}, {BigDataType(9), 0}, {BigDataType::TEXTURE, 1000000}}},
        {"Other", "", {{BigDataType::VB, 0}, {BigDataType(-1), 0}}},
    };
    const std::vector<LoaderTest::BlockDesc> textures = {{"t0", 0, 4}, {"t1", 4, 4}};
    LoaderTest::WriteBytes(folder.File("m.blp"), BuildFile(LoaderTest::FileLayout(BuildBody(entries, textures))));
    Pass(library, {folder.Wide("m.blp")});
    const BLP::PackageRecord* record = loader.FindRecord(BLP::HashPath(folder.Wide("m.blp").c_str()));
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(record->TestBigDataBit(BigDataType::TEXTURE, 0));
    EXPECT_TRUE(record->TestBigDataBit(BigDataType::TEXTURE, 1));
    // bitCount is the number of texture blocks in the package, not the number of bits set: it is 2
    // although only bit 1 is on.
    EXPECT_EQ(record->GetBigDataBits(BigDataType::TEXTURE).bitCount, 2u);
    EXPECT_EQ(record->GetBigDataBits(BigDataType::VB).bitCount, 0u) << "no vertex buffers: VB 0 is ignored";
    // Pairs that name no block are skipped and do not make the load fail.
    EXPECT_EQ(library.Resolve("Model"), "Model");
}
} // namespace PackageLoaderTests
