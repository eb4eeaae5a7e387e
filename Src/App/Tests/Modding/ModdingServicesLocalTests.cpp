// Modding's filler of ModdingServices: there exactly while the application is, and each
// member answers what the modding call it replaces answers, with no framework, with a
// framework of stored mods, and with the application's modding object.
#include "App/Tests/GameCoreSupport/GameCoreTestSupport.h"

#include "App/GameCoreSupport/Configuration/ConfigurationKeys.h"
#include "App/GameCoreSupport/Configuration/ConfigurationValue.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/GameCoreSupport/Context/ModdingServices.h"
#include "App/Modding/AppModdingFramework.h"
#include "App/Modding/ModListJson.h"
#include "App/Modding/ModdingMetaData.h"
#include "App/Vlq6App.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "Database/Database.h"
#include "Modding/Framework.h"
#include "Modding/Tests/ModFixtures.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
using App::ModdingServices;

// Building a std::string from a null pointer is undefined, so null becomes visible text. It stays
// distinct from an empty string, which comes back empty, and a mismatch between the two is
// reported.
std::string Text(const char* text)
{
    return text ? text : "<null>";
}

// Every member against the call it replaces, in the setting the test made; rowIds are the
// mod rows whose records both sides append. The mod list JSON of those records.
std::string ExpectMembersAnswerAsTheCalls(const std::vector<int64_t>& rowIds)
{
    // The ASSERT macros need a function returning void, so this one uses EXPECT and returns by
    // hand before the pointer is used.
    ModdingServices* services = ModdingServices::Get();
    EXPECT_NE(services, nullptr);
    if (!services)
        return {};

    EXPECT_EQ(services->GetFramework(), AppModdingFramework::GetFramework());
    {
        // The block releases the lock before the later checks. The direct Lock call runs while
        // this thread holds the first lock, so the comparison relies on a mutex its owner may lock
        // again.
        const ModdingServices::ScopedLock lock = services->Lock();
        EXPECT_TRUE(lock.owns_lock());
        EXPECT_EQ(lock.mutex(), AppModdingFramework::Lock().mutex());
    }

    // Cleared first so that an earlier mark cannot satisfy the check, and again afterwards so that
    // this mark does not reach a later test.
    AppModdingFramework::ClearConfigurationDirty();
    services->SetConfigurationDirty();
    EXPECT_TRUE(AppModdingFramework::IsConfigurationDirty());
    AppModdingFramework::ClearConfigurationDirty();

    // The second name differs from the first only in letter case. The direct call supplies the
    // expected answer, so the test itself fixes no rule about case.
    for (const char* name : {"WorldBuilder/SerializationSchema", "worldbuilder/serializationschema", "Other", ""})
    {
        std::vector<std::u16string> expected, actual;
        const uint32_t expectedCount = AppModdingFramework::ListContentFiles(name, expected);
        EXPECT_EQ(services->ListContentFiles(name, actual), expectedCount) << name;
        EXPECT_EQ(actual, expected) << name;
    }

    const AppModdingFramework* modding = AppModdingFramework::GetInstance();
    const size_t scripts = modding ? modding->GetGameplayScripts().size() : 0;
    EXPECT_EQ(services->GetGameplayScriptCount(), scripts);
    for (uint32_t i = 0; i <= scripts; ++i) // one past the end answers null
    {
        // gtest compares const char16_t pointers by address, so the service has to return the
        // stored path's own pointer, not a copy of the text. With two scripts, indexes 0 and 1
        // give paths and 2 gives null; without an instance only index 0 is tried.
        const char16_t* expected = i < scripts ? modding->GetGameplayScripts()[i].scriptPath.GetWide() : nullptr;
        EXPECT_EQ(services->GetGameplayScriptPath(i), expected) << i;
    }

    // Each side appends to its own configuration, so a record written by one cannot hide a record
    // the other left out.
    GameCoreConfiguration viaFace, viaCall;
    Data::TypedVariantMap& face = *viaFace.GetGameMap();
    Data::TypedVariantMap& call = *viaCall.GetGameMap();
    for (const int64_t row : rowIds)
    {
        EXPECT_EQ(services->GetModRecord(face, ConfigKey::ENABLED_MODS, row),
                  ModdingMetaData::GetModRecord(call, ConfigKey::ENABLED_MODS, row))
            << row;
    }
    const uint32_t count = ConfigurationValue::GetArrayCount(call, ConfigKey::ENABLED_MODS);
    EXPECT_EQ(ConfigurationValue::GetArrayCount(face, ConfigKey::ENABLED_MODS), count);
    for (uint32_t i = 0; i < count; ++i)
        for (const uint32_t member :
             {ConfigKey::MOD_ID, ConfigKey::MOD_VERSION, ConfigKey::MOD_TITLE_KEY, ConfigKey::MOD_SUBSCRIPTION_ID})
        {
            EXPECT_EQ(Text(ConfigurationValue::GetArrayElementString(face, ConfigKey::ENABLED_MODS, i, member)),
                      Text(ConfigurationValue::GetArrayElementString(call, ConfigKey::ENABLED_MODS, i, member)))
                << i << " " << member;
        }

    Data::TypedVariantMap keyHolder;
    const Data::TypedVariant* key = keyHolder.SetUInt(0, ConfigKey::ENABLED_MODS);
    EXPECT_NE(key, nullptr);
    if (!key)
        return {};
    // The service's output starts with text and the direct call's starts empty, so they match only
    // if WriteModListJson replaces what was there.
    std::string expectedJson, actualJson = "stale";
    ModListJson::Write(expectedJson, call, *key);
    services->WriteModListJson(actualJson, face, *key);
    EXPECT_EQ(actualJson, expectedJson);
    return expectedJson;
}

TEST(ModdingServicesLocal, InstalledExactlyWhileTheApplicationLives)
{
    EXPECT_EQ(ModdingServices::Get(), nullptr);
    {
        App::Vlq6App app;
        EXPECT_NE(ModdingServices::Get(), nullptr);
    }
    EXPECT_EQ(ModdingServices::Get(), nullptr);
}

// Code that runs without the application (tools, tests) hears of no mods and marks nothing.
TEST(ModdingServicesLocal, WithoutTheApplicationCallersAnswerNoMods)
{
    ASSERT_EQ(ModdingServices::Get(), nullptr);
    // The flag is cleared before the configuration calls and read after the last one, so the final
    // check covers them all.
    AppModdingFramework::ClearConfigurationDirty();
    GameCoreConfiguration configuration;
    configuration.AddEnabledMod(1);
    configuration.AddRequiredMod(1);
    EXPECT_EQ(configuration.GetEnabledModCount(), 0u);
    EXPECT_EQ(configuration.GetRequiredModCount(), 0u);
    std::string json = "stale";
    configuration.GetEnabledModsJson(json);
    EXPECT_EQ(json, "");
    configuration.RebuildModLists();
    configuration.ResolveRequiredMods();
    EXPECT_FALSE(AppModdingFramework::IsConfigurationDirty());
}

class ModdingServicesLocalTest : public GameCoreTest::GameCoreFixture
{
protected:
    void TearDown() override
    {
        // The framework is withdrawn from AppModdingFramework before it is deleted, so callers
        // cannot reach a dead object through it. The bootstrap connection outlives the framework
        // initialized from it, and the database layer closes after both. The guards let this run
        // after a start that an ASSERT cut short.
        AppModdingFramework::SetFrameworkForTests(nullptr);
        delete m_pFramework;
        if (m_pBootstrap)
            m_pBootstrap->Release();
        if (m_bDatabase)
            Database::Shutdown();
        GameCoreFixture::TearDown();
    }

    // A framework over a fresh mods database, started from the shipped bootstrap.
    void StartTestFramework()
    {
        ASSERT_TRUE(Database::Initialize());
        m_bDatabase = true;
        // lexically_normal folds the ".." parts as text, without looking at the disk. If
        // AUREVANT6_PATH were /r/out/bin/app, its folder would be /r/out/bin and the result
        // /r/Assets/Database/Modding.sqlite.
        const std::string bootstrap =
            (std::filesystem::path(AUREVANT6_PATH).parent_path() / "../../Assets/Database/Modding.sqlite")
                .lexically_normal()
                .string();
        m_pBootstrap = Database::CreateConnection(bootstrap.c_str(), Database::kReadOnly, nullptr);
        ASSERT_NE(m_pBootstrap, nullptr);
        // Kept in the member before Initialize, so TearDown deletes it even when that fails.
        m_pFramework = new Modding::Framework();
        ASSERT_TRUE(m_pFramework->Initialize(m_pBootstrap, (m_Home + "/Mods.sqlite").c_str()));
        AppModdingFramework::SetFrameworkForTests(m_pFramework);
    }

    // The id also makes the path and the title: river-mod gives Mods/river-mod/river-mod.modinfo
    // under m_Home and the name "river-mod title". Needs StartTestFramework to have run.
    uint32_t StoreMod(const char* modId, bool enabled)
    {
        ModdingTests::FixtureMod mod;
        mod.metadataPath = m_Home + "/Mods/" + modId + "/" + modId + ".modinfo";
        mod.modId = modId;
        mod.enabled = enabled;
        mod.properties = {{"Name", std::string(modId) + " title"}};
        return ModdingTests::StoreFixtureMod(m_pFramework->GetDatabase(), mod).modRowId;
    }

    Database::IDatabaseConnection1* m_pBootstrap = nullptr;
    Modding::Framework* m_pFramework = nullptr;
    bool m_bDatabase = false;
};

TEST_F(ModdingServicesLocalTest, NoFramework)
{
    ASSERT_EQ(AppModdingFramework::GetFramework(), nullptr);
    // Schema files where the content listing looks for them, relative to the working folder.
    const std::filesystem::path schema = std::filesystem::path(m_Home) / "Assets/WorldBuilder/Data/Schema";
    const std::filesystem::path working = std::filesystem::path(m_Home) / "Game/Bin";
    // std::ofstream creates files but no folders, so these have to exist first.
    std::filesystem::create_directories(schema / "Parts");
    std::filesystem::create_directories(working);
    for (const char* name : {"Map.xml", "Parts/Plots.xml"})
        std::ofstream(schema / name) << "<Schema/>";
    // The working folder belongs to the whole process, so it is saved here and put back at the
    // end.
    char savedFolder[4096] = {};
    ASSERT_NE(getcwd(savedFolder, sizeof savedFolder), nullptr);
    ASSERT_EQ(chdir(working.c_str()), 0);
    std::vector<std::u16string> files;
    // One file lies in the schema folder and one in Parts, so a count of 2 shows that subfolders
    // are listed and that the comparison below has real entries.
    EXPECT_EQ(AppModdingFramework::ListContentFiles("WorldBuilder/SerializationSchema", files), 2u);

    ExpectMembersAnswerAsTheCalls({0, 1, 2});
    EXPECT_EQ(chdir(savedFolder), 0);
}

TEST_F(ModdingServicesLocalTest, FrameworkOfStoredMods)
{
    StartTestFramework();
    // Both ids also go into river + hill + 10, a row above either of them: ids 1 and 2 would give
    // 13. UINT32_MAX + 1 is 4294967296, which would turn into 0 if cut to 32 bits.
    const uint32_t river = StoreMod("river-mod", true);
    const uint32_t hill = StoreMod("hill-mod", false);
    ASSERT_NE(river, 0u);
    ASSERT_NE(hill, 0u);
    // Rows outside the mods table's range name no mod.
    const std::string json =
        ExpectMembersAnswerAsTheCalls({river, hill, 0, -1, int64_t(UINT32_MAX) + 1, river + hill + 10});
    // Finding both ids shows that the helper did not merely compare two empty lists, and that a
    // disabled mod gets a record too.
    EXPECT_NE(json.find("\"river-mod\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"hill-mod\""), std::string::npos) << json;
}

TEST_F(ModdingServicesLocalTest, ApplicationModdingObject)
{
    char savedFolder[4096] = {};
    ASSERT_NE(getcwd(savedFolder, sizeof savedFolder), nullptr);
    // On Linux this link names the running program, whose folder becomes the working folder for
    // SetupDatabase.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
    ASSERT_EQ(chdir(program.parent_path().c_str()), 0);
    ASSERT_TRUE(m_pApp->SetupDatabase());
    AppModdingFramework::CreateInstance();
    AppModdingFramework* modding = AppModdingFramework::GetInstance();
    ASSERT_NE(modding, nullptr);
    modding->AddGameplayScript(3, Modding::FilePath(u"/mods/river/Rivers.lua"));
    modding->AddGameplayScript(4, Modding::FilePath(u"/mods/hill/Hills.lua"));

    // A fixed count makes sure that the helper's script loop sees real entries.
    EXPECT_EQ(ModdingServices::Get()->GetGameplayScriptCount(), 2u);
    ExpectMembersAnswerAsTheCalls({1, 2, 0});

    // Undone in reverse order: the modding object goes before the databases that were set up ahead
    // of it.
    AppModdingFramework::DestroyInstance();
    m_pApp->ReleaseDatabases();
    EXPECT_EQ(chdir(savedFolder), 0);
}
} // namespace
