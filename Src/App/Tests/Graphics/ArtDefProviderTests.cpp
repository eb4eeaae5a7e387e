// The art provider over art roots written by the tests and the fixture root: requirement
// order, removal, resolved files and folders, name hashing, hostile dependency files, and one
// load pass of the real manager over the provider.
#include "App/Graphics/ArtDefProvider.h"
#include "Graphics/ArtDefs/ArtDefManager.h"
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"

#include "BLP/AssetObjects/ArtDefSet.h"
#include "BLP/AssetObjects/Dependencies.h"
#include "Platform/Utf.h"

#include <gtest/gtest.h>

namespace ArtDefProviderTests
{
using ArtTest::ConsumerDep;
using ArtTest::DepText;
using ArtTest::LibraryDep;

// Each test gets its own folder, log capture and provider, so nothing loaded in one is seen by the
// next. A test writes .dep files, parses them with Load, merges them into the provider with
// LoadAll, then looks records up by hashed name under a read lock.
struct ProviderFixture : testing::Test
{
    // Writes "<name>/<name>.dep" and returns its path.
    std::u16string Dep(const std::string& folderName, const std::string& text)
    {
        // The .dep file sits at the top of its own folder, and the tests put its content beneath
        // that folder: Core/Core.dep goes with Core/ArtDefs/Units.artdef.
        return Platform::Utf8ToUtf16(folder.Write(folderName + "/" + folderName + ".dep", text));
    }
    // The result can be shorter than the path list, since files that cannot be parsed are left
    // out. Check the size before indexing into it.
    std::vector<ArtFile> Load(const std::vector<std::u16string>& paths)
    {
        return LoadArtFiles(paths.data(), uint32_t(paths.size()));
    }
    // Takes the write lock for the load alone and releases it on return, before a caller takes a
    // read lock. False means that nothing was added, whether because all of it was active already
    // or because requirements were missing; only the errors text tells these apart.
    bool LoadAll(std::vector<ArtFile>& files, std::string* errors = nullptr)
    {
        const std::unique_ptr<ArtDefLockGuard> lock = provider.AcquireWriteLock();
        return provider.LoadArtContent(files.data(), files.data() + files.size(), errors);
    }
    // The lock ends with this call, so read the record before the provider is next changed. The
    // cast is there because taking the lock needs a non-const provider.
    const ConsumerDependencyRecord* Consumer(const char* name) const
    {
        const std::unique_ptr<ArtDefLockGuard> lock = const_cast<ArtDefProvider&>(provider).AcquireReadLock();
        return provider.FindConsumerDependencies(provider.HashName(name));
    }

    // Members are destroyed in reverse order, so the provider goes while the log capture and the
    // files on disk still exist.
    ArtTest::TempFolder folder;
    ArtTest::LogCapture log;
    ArtDefProvider provider;
};

TEST_F(ProviderFixture, AnArtFileFollowsTheArtFilesItRequires)
{
    // Mod is passed first although it requires Core by name and id, so the expected order Core,
    // Mod can only come from the requirement and not from the input.
    std::vector<ArtFile> files = Load({Dep("Mod", DepText("Mod", "m1", {{"Core", "c1"}}, {{"Units", {}, {}}})),
                                       Dep("Core", DepText("Core", "c1", {}, {{"Units", {}, {}}}))});
    ASSERT_EQ(files.size(), 2u);
    EXPECT_TRUE(LoadAll(files));
    EXPECT_EQ(provider.GetArtFileOrder(), (std::vector<uint32_t>{provider.HashName("Core"), provider.HashName("Mod")}));
    EXPECT_EQ(log.Count(" Added art file 'Core: c1' to the ArtDefProvider.\r\n"), 1u);
    EXPECT_EQ(log.Count(" Added art file 'Mod: m1' to the ArtDefProvider.\r\n"), 1u);
    // A find result below npos means found: the first logged line is Core's, so it was added
    // before Mod.
    EXPECT_LT(log.Lines()[0].find("Core"), std::string::npos);
    EXPECT_FALSE(LoadAll(files)) << "nothing new the second time";
}

TEST_F(ProviderFixture, MissingAndCircularRequirementsLeaveTheArtFilesOut)
{
    // Messages for several art files are joined without a separator, in input order. Left and
    // Right each wait for the other, so neither can go first and both are reported as missing
    // dependencies.
    const struct
    {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files; // name, required name
        std::string errors;
    } cases[] = {
        {"missing", {{"Lonely", "Absent"}}, "Unable to load art for content 'Lonely'.  It has missing dependencies."},
        {"each other",
         {{"Left", "Right"}, {"Right", "Left"}},
         "Unable to load art for content 'Left'.  It has missing dependencies."
         "Unable to load art for content 'Right'.  It has missing dependencies."},
    };
    // Both cases share one provider. The count of zero after each holds because no case ever adds
    // anything.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<std::u16string> paths;
        for (const auto& [name, required] : c.files)
            paths.push_back(Dep(name, DepText(name, "1", {{required, "1"}}, {})));
        std::vector<ArtFile> files = Load(paths);
        std::string errors;
        EXPECT_FALSE(LoadAll(files, &errors));
        EXPECT_EQ(errors, c.errors);
        EXPECT_EQ(provider.GetActiveArtFileCount(), 0u);
    }
}

TEST_F(ProviderFixture, RecordsJoinNamesWithoutCaseAndListEachFileOnce)
{
    folder.Write("Core/ArtDefs/Units.artdef", "x");
    folder.Write("Core/Platforms/Windows/BLPs/units.blp", "p");
    folder.Write("Mod/Platforms/Windows/BLPs/units.blp", "p");
    // After name, id and requirements come the consumers (name, art definitions, libraries,
    // whether libraries are loaded) and then the libraries with their packages. Mod spells "units"
    // and "unitlibrary" in lower case, so its entries must join Core's records by hash.
    std::vector<ArtFile> files = Load(
        {Dep("Core", DepText("Core", "c1", {}, {{"Units", {"Units.artdef", "Missing.artdef"}, {"UnitLibrary"}}},
                             {{"UnitLibrary", {"units.blp", "units.blp", "ghost.blp"}}})),
         Dep("Mod", DepText("Mod", "m1", {}, {{"units", {"../../outside.artdef"}, {"unitlibrary", "Extra"}, false}},
                            {{"UnitLibrary", {"units.blp"}}}))});
    // From Mod/ArtDefs, "../../outside.artdef" leads to exactly this file. It exists, yet the
    // record must list no file, because the name climbs out of Mod's folder.
    folder.Write("outside.artdef", "x");
    ASSERT_TRUE(LoadAll(files));
    const std::unique_ptr<ArtDefLockGuard> lock = provider.AcquireReadLock();
    const ConsumerDependencyRecord* units = provider.FindConsumerDependencies(provider.HashName("UNITS"));
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(units->name, "Units") << "the first spelling names the record";
    // Units.artdef and Missing.artdef from Core, plus the outside name from Mod: unresolved names
    // are counted too.
    EXPECT_EQ(units->artDefHashes.size(), 3u);
    EXPECT_EQ(units->libraryHashes.size(), 1u) << "the mod's LoadsLibraries is false";
    const ArtDefFilesRecord* artDef = provider.FindArtDef(provider.HashName("units.artdef"));
    ASSERT_NE(artDef, nullptr);
    EXPECT_EQ(artDef->files, std::vector<std::u16string>{folder.WidePath("Core/ArtDefs/Units.artdef")});
    const ArtDefFilesRecord* outside = provider.FindArtDef(provider.HashName("../../outside.artdef"));
    ASSERT_NE(outside, nullptr) << "the name stays known";
    EXPECT_TRUE(outside->files.empty());
    EXPECT_EQ(log.Count("Unable to resolve ArtDef '../../outside.artdef' from Project 'Mod'"), 1u);
    EXPECT_EQ(log.Count("Unable to resolve ArtDef 'Missing.artdef' from Project 'Core'"), 1u);
    EXPECT_EQ(log.Count("Unable to resolve Package 'ghost.blp' from Project 'Core'"), 1u);

    const LibraryDataRecord* library = provider.FindLibraryData(provider.HashName("unitlibrary"));
    ASSERT_NE(library, nullptr);
    // units.blp and ghost.blp. Core's repeated units.blp and Mod's entry of the same name add no
    // further hash.
    EXPECT_EQ(library->packageHashes.size(), 2u);
    const PackageFilesRecord* package = provider.FindPackage(provider.HashName("UNITS.BLP"));
    ASSERT_NE(package, nullptr);
    ASSERT_EQ(package->files.size(), 2u) << "named twice by Core, once by Mod";
    EXPECT_EQ(package->files[0].path, folder.WidePath("Core/Platforms/Windows/BLPs/units.blp"));
    // Each file remembers the art file that brought it.
    EXPECT_EQ(package->files[1].artFileHash, provider.HashName("Mod"));

    std::vector<FileSystem::PathBuffer> folders;
    provider.GetPackageFolders(folders);
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(Platform::Utf16ToUtf8(folders[0].c_str()), folder.Path() + "/Mod/Platforms/Windows/BLPs")
        << "the last added art file's folder first";
}

TEST_F(ProviderFixture, RemovingTakesBackOnlyWhatTheArtFileBrought)
{
    folder.Write("Core/Platforms/Windows/BLPs/units.blp", "p");
    folder.Write("Mod/Platforms/Windows/BLPs/units.blp", "p");
    folder.Write("Mod/ArtDefs/Units.artdef", "x");
    std::vector<ArtFile> files =
        Load({Dep("Core", DepText("Core", "c1", {}, {}, {{"Lib", {"units.blp"}}})),
              Dep("Mod", DepText("Mod", "m1", {}, {{"Units", {"Units.artdef"}, {}}}, {{"Lib", {"units.blp"}}}))});
    ASSERT_TRUE(LoadAll(files));
    log.Clear();
    // The name is that of an active art file but the id is not, so a match on the name alone must
    // not remove Mod.
    AssetObjects::GameArtID absent;
    absent.name.Assign("Mod");
    absent.id.Assign("other-id");
    EXPECT_FALSE(provider.RemoveArtFile(absent));
    EXPECT_TRUE(log.Lines().empty()) << "an inactive art file is removed silently";
    EXPECT_TRUE(provider.RemoveArtFile(files[1].m_pDependencies->ID));
    EXPECT_EQ(log.Count(" Removed art file 'Mod: m1' from the ArtDefProvider.\r\n"), 1u);
    const std::unique_ptr<ArtDefLockGuard> lock = provider.AcquireReadLock();
    // Core's units.blp is the one left; only Mod's entry was taken out of the shared record.
    EXPECT_EQ(provider.FindPackage(provider.HashName("units.blp"))->files.size(), 1u);
    EXPECT_TRUE(provider.FindArtDef(provider.HashName("Units.artdef"))->files.empty());
    EXPECT_NE(provider.FindConsumerDependencies(provider.HashName("Units")), nullptr) << "records stay";
    std::vector<FileSystem::PathBuffer> folders;
    provider.GetPackageFolders(folders);
    EXPECT_EQ(folders.size(), 1u);
}

TEST_F(ProviderFixture, RescanTakesTheBaseFolderAndUpdateKeepsOnlyBaseArt)
{
    provider.Initialize(Platform::Utf8ToUtf16(ArtTest::FixtureFolder()).c_str());
    EXPECT_EQ(provider.GetActiveArtFileCount(), 2u) << "Base.dep and Extras.dep; hidden and nested files skipped";
    EXPECT_EQ(log.Count("Unable to resolve ArtDef 'Shades.artdef' from Project 'FixtureExtras'"), 1u);
    const ConsumerDependencyRecord* lamps = Consumer("LAMPS");
    ASSERT_NE(lamps, nullptr);
    EXPECT_EQ(lamps->artDefHashes.size(), 2u);

    // The base art's files of an art definition lead its list and are counted as base content.
    const auto lampsFiles = [&]() {
        // The lock is taken inside the lambda and dropped on each return, so it is never still
        // held when the test loads or updates. An unknown name gives (0, 0).
        const std::unique_ptr<ArtDefLockGuard> lock = provider.AcquireReadLock();
        const ArtDefFilesRecord* record = provider.FindArtDef(provider.HashName("Lamps.artdef"));
        return record != nullptr ? std::pair(record->files.size(), record->baseFileCount) : std::pair(size_t(0), 0u);
    };
    const auto baseLamps = lampsFiles();
    EXPECT_GE(baseLamps.first, 1u);
    EXPECT_EQ(baseLamps.second, baseLamps.first);

    folder.Write("Mod/ArtDefs/Lamps.artdef", ArtTest::ArtDefText("Lamps", "Lamps", {{"Desk", "Glow", 1.0f}}));
    // The required FixtureBase is not in this batch: an art file that is already active satisfies
    // the requirement.
    std::vector<ArtFile> mods =
        Load({Dep("Mod", DepText("Mod", "m1", {{"FixtureBase", "b001"}}, {{"Lamps", {"Lamps.artdef"}, {}}}))});
    ASSERT_TRUE(LoadAll(mods));
    EXPECT_EQ(provider.GetActiveArtFileCount(), 3u);
    // With one base file, for example, (1, 1) becomes (2, 1): the list grows while the base count
    // stays.
    EXPECT_EQ(lampsFiles(), std::pair(baseLamps.first + 1, baseLamps.second)) << "a mod's file is not base content";
    std::string errors;
    {
        // The caller holds the write lock for the update. The block ends it before lampsFiles
        // takes the read lock. An empty range asks for no mods, so Mod is dropped and the two base
        // art files remain.
        const std::unique_ptr<ArtDefLockGuard> lock = provider.AcquireWriteLock();
        EXPECT_TRUE(provider.UpdateActiveArt(nullptr, nullptr, errors));
    }
    EXPECT_EQ(provider.GetActiveArtFileCount(), 2u);
    EXPECT_EQ(lampsFiles(), baseLamps);
    EXPECT_TRUE(errors.empty());
    // Closing drops the base art files as well, which an update keeps.
    provider.Close();
    EXPECT_EQ(provider.GetActiveArtFileCount(), 0u);
}

TEST_F(ProviderFixture, HostileDependencyFilesAreSkippedWithALine)
{
    const std::string good = DepText("Good", "g1", {}, {{"Units", {"Units.artdef"}, {}}});
    std::vector<std::u16string> paths;
    // Cuts the document at every length from empty to one character short, each in a folder of its
    // own so that no prefix overwrites another.
    for (size_t length = 0; length < good.size(); ++length)
        paths.push_back(
            Platform::Utf8ToUtf16(folder.Write("P" + std::to_string(length) + "/p.dep", good.substr(0, length))));
    // A well-formed document of another kind, so it is the root element that gets it rejected and
    // not the parsing.
    paths.push_back(Platform::Utf8ToUtf16(folder.Write("Other/o.dep", ArtTest::ArtDefText("Units", "Scouts", {}))));
    paths.push_back(folder.WidePath("Nowhere/n.dep"));
    const std::vector<ArtFile> files = Load(paths);
    // Only the prefix missing the final newline still holds the whole document.
    EXPECT_LE(files.size(), 1u);
    // Exactly one line for each rejected path: with 500 paths and one file loaded, 499 lines.
    EXPECT_EQ(log.Count(" Art file '"), paths.size() - files.size());
    EXPECT_EQ(log.Count(" Art file '" + folder.Path() + "/Other/o.dep' has the wrong root element"), 1u);
    EXPECT_EQ(log.Count(" Art file '" + folder.Path() + "/Nowhere/n.dep' cannot be read"), 1u);
}

TEST_F(ProviderFixture, TenThousandPackageNamesLoad)
{
    // None of these packages is on disk. Every name must still keep its hash in the library
    // record, and each logs one line of its own.
    std::vector<std::string> packages;
    for (int i = 0; i < 10000; ++i)
        packages.push_back("p" + std::to_string(i));
    std::vector<ArtFile> files = Load({Dep("Big", DepText("Big", "b", {}, {}, {{"Lib", packages}}))});
    ASSERT_EQ(files.size(), 1u);
    ASSERT_TRUE(LoadAll(files));
    const std::unique_ptr<ArtDefLockGuard> lock = provider.AcquireReadLock();
    EXPECT_EQ(provider.FindLibraryData(provider.HashName("Lib"))->packageHashes.size(), 10000u);
    EXPECT_EQ(log.Count("Unable to resolve Package '"), 10000u);
}

// One pass of the real manager over the fixture root.
class HeightConsumer final : public IArtDefConsumer
{
public:
    // The fallback values tell failures apart: -1 means the lamp was found without a Height field,
    // -2 that the element itself is absent.
    void Configure(AssetObjects::ArtDefSet& set) override
    {
        const AssetObjects::ArtDefElement* lamp = set.FindElement("Fixtures", "DeskLamp");
        height = lamp != nullptr ? lamp->m_Fields.GetFloat("Height", -1.0f) : -2.0f;
    }
    // Still zero after the loads if Configure was never called.
    float height = 0.0f;
};

TEST_F(ProviderFixture, TheManagerConfiguresFromTheProvidersFiles)
{
    provider.Initialize(Platform::Utf8ToUtf16(ArtTest::FixtureFolder()).c_str());
    // The manager works on the fixture's provider, so it must be shut down before the test ends.
    // The checks in between are EXPECTs, which do not return early and so cannot skip the
    // shutdown.
    ArtDefManager* manager = ArtDefManager::Setup(&provider);
    HeightConsumer lamps;
    manager->RegisterConsumer("Lamps", &lamps, 1);
    manager->IssueAllLoads(0);
    // The height may be read only after this wait, since issuing the loads does not promise that
    // Configure has run.
    manager->WaitForLoads();
    EXPECT_FLOAT_EQ(lamps.height, 0.25f);
    EXPECT_EQ(log.Count(" Consumer 'Lamps' configured in "), 1u);
    ArtDefManager::Shutdown();
    EXPECT_EQ(log.Count(" **** Shutdown ****"), 1u);
}
} // namespace ArtDefProviderTests
