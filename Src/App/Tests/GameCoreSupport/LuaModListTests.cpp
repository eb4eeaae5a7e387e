// The mod lists of GameConfiguration as scripts change them, over a real modding framework.
#include "GameCoreTestSupport.h"

#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/Modding/AppModdingFramework.h"
#include "App/Scripting/AppLuaScriptSystem.h"
#include "Database/Database.h"
#include "LuaSystem/LuaThread.h"
#include "LuaSystem/ScriptLoading.h"
#include "Modding/Framework.h"
#include "Modding/Tests/ModFixtures.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace LuaModListTests
{
// Runs Lua snippets against the enabled-mod list in GameCoreConfiguration, with a real framework
// storing mods in a database under the test's home folder. SetUp builds the layers from the
// database up to the script context, and TearDown takes them down from the context back. Tests
// install mods, change the list through Run, then read it back with EnabledIds and check the
// framework's dirty flag. The configuration and the flag are shared state, so TearDown resets
// both.
class LuaModListTest : public GameCoreTest::GameCoreFixture
{
protected:
    void SetUp() override
    {
        GameCoreFixture::SetUp();
        GameCoreConfiguration::Get()->Reset();
        ASSERT_TRUE(Database::Initialize());
        // lexically_normal folds the ".." parts as text, so a parent folder of /a/b/c gives
        // /a/Assets/Database/Modding.sqlite.
        const std::string bootstrap =
            (std::filesystem::path(AUREVANT6_PATH).parent_path() / "../../Assets/Database/Modding.sqlite")
                .lexically_normal()
                .string();
        m_pBootstrap = Database::CreateConnection(bootstrap.c_str(), Database::kReadOnly, nullptr);
        ASSERT_NE(m_pBootstrap, nullptr);
        m_pFramework = new Modding::Framework();
        ASSERT_TRUE(m_pFramework->Initialize(m_pBootstrap, (m_Home + "/Mods.sqlite").c_str()));
        // Installed before the script system is created, so that scripts work with this framework.
        AppModdingFramework::SetFrameworkForTests(m_pFramework);
        m_pSystem = App::AppLuaScriptSystem::Create();
        ASSERT_NE(m_pSystem, nullptr);
        m_pContext.reset(m_pSystem->CreateContext(0));
        m_pSystem->InitializeContext(m_pContext.get());
    }
    void TearDown() override
    {
        // The context goes before the system that created it.
        m_pContext.reset();
        App::AppLuaScriptSystem::Delete();
        GameCoreConfiguration::Get()->Reset();
        // The shared pointer is cleared before the framework is deleted, so nothing can reach a
        // dead object through it.
        AppModdingFramework::SetFrameworkForTests(nullptr);
        AppModdingFramework::ClearConfigurationDirty();
        delete m_pFramework;
        // TearDown also runs after a failed assertion in SetUp, when the connection may still be
        // null.
        if (m_pBootstrap)
            m_pBootstrap->Release();
        Database::Shutdown();
        GameCoreFixture::TearDown();
    }
    // Stores a mod record in the framework's database and returns its row id, which scripts can
    // pass in place of the mod id.
    uint32_t InstallMod(const char* modId, bool enabled)
    {
        ModdingTests::FixtureMod mod;
        mod.metadataPath = m_Home + "/Mods/" + modId + "/" + modId + ".modinfo";
        mod.modId = modId;
        mod.enabled = enabled;
        return ModdingTests::StoreFixtureMod(m_pFramework->GetDatabase(), mod).modRowId;
    }
    bool Run(const std::string& code) { return LuaSystem::RunString(m_pContext->GetThread(), code.c_str()); }
    std::vector<std::string> EnabledIds() const
    {
        std::vector<std::string> ids;
        const GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
        for (uint32_t i = 0; i < configuration->GetEnabledModCount(); ++i)
        {
            const char* id = configuration->GetEnabledModId(i);
            // Building a std::string from a null pointer is undefined, so a missing id becomes
            // visible text in the comparison.
            ids.emplace_back(id ? id : "(null)");
        }
        return ids;
    }

    Database::IDatabaseConnection1* m_pBootstrap = nullptr;
    Modding::Framework* m_pFramework = nullptr;
    App::AppLuaScriptSystem* m_pSystem = nullptr;
    std::unique_ptr<LuaSystem::LuaThread> m_pContext;
};

TEST_F(LuaModListTest, AddResolvesIdsAndUpdateRebuildsOnlyOnADifference)
{
    const uint32_t first = InstallMod("mod.first", true);
    const uint32_t second = InstallMod("mod.second", true);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    ASSERT_TRUE(Run("GameConfiguration.AddEnabledMods('mod.first')"));
    // Adding a mod may have set the flag; clearing it ties the next check to the next call.
    AppModdingFramework::ClearConfigurationDirty();

    // Clear first; an unknown id adds nothing, a row id adds its mod.
    ASSERT_TRUE(Run("GameConfiguration.AddEnabledMods({'NoSuchMod', " + std::to_string(second) + "}, true)"));
    EXPECT_EQ(EnabledIds(), (std::vector<std::string>{"mod.second"}));
    EXPECT_TRUE(AppModdingFramework::IsConfigurationDirty());

    // The same ids in another order: nothing is rebuilt.
    ASSERT_TRUE(Run("GameConfiguration.AddEnabledMods('mod.first')"));
    // A later add without the clear argument appends, which puts mod.first after mod.second.
    EXPECT_EQ(EnabledIds(), (std::vector<std::string>{"mod.second", "mod.first"}));
    AppModdingFramework::ClearConfigurationDirty();
    ASSERT_TRUE(Run("GameConfiguration.UpdateEnabledMods()"));
    EXPECT_FALSE(AppModdingFramework::IsConfigurationDirty());
    EXPECT_EQ(EnabledIds(), (std::vector<std::string>{"mod.second", "mod.first"}));

    // A difference rebuilds the list from the framework.
    ASSERT_TRUE(Run("GameConfiguration.ClearEnabledMods() GameConfiguration.UpdateEnabledMods()"));
    // The flag was still clear after the previous update, so this chunk must have set it.
    EXPECT_TRUE(AppModdingFramework::IsConfigurationDirty());
    // Only the count is compared, so the test does not fix the order of the rebuilt list.
    EXPECT_EQ(EnabledIds().size(), 2u);
}
} // namespace LuaModListTests
