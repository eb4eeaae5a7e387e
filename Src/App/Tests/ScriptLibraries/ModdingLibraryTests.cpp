// The scripts' "Modding" library over a real modding framework and mods database holding three
// fixture mods: one enabled with texts, one that needs a mod nobody installed, one plain.
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/Modding/AppModdingFramework.h"
#include "App/Modding/ModdingLocalizedTextService.h"
#include "App/Scripting/AppLuaScriptSystem.h"
#include "App/Scripting/Libraries/LuaModdingLibrary.h"
#include "App/Tests/GameCoreSupport/GameCoreTestSupport.h"
#include "Database/Database.h"
#include "LuaSystem/LuaThread.h"
#include "LuaSystem/ScriptLoading.h"
#include "Modding/Framework.h"
#include "Modding/ModAssociationService.h"
#include "Modding/PropertiesService.h"
#include "Modding/Tests/ModFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <memory>
#include <string>

namespace ModdingLibraryTests
{
// Reports a store item only for the one mod it was given.
class OneSubscription final : public Modding::SubscriptionService
{
public:
    // Takes a pointer because the service is created before any mod is stored. The fixture fills
    // in the row id later, and the service sees it at the next call.
    explicit OneSubscription(uint32_t* modRowId) : m_modRowId(modRowId) {}
    bool Initialize(Modding::IFramework*) override { return true; }
    bool Shutdown() override { return true; }
    bool GetSubscriptionIdForMod(uint32_t modRowId, uint64_t& publishedFileId) override
    {
        // The output is set before the refusal, so a caller that ignores the result still reads 0.
        publishedFileId = 0;
        if (modRowId != *m_modRowId)
            return false;
        // This is 2^64 - 1, the largest id possible. A Lua number held as a double would round it
        // to ...616, so the exact digits in the expected text show that the id is not passed
        // through one.
        publishedFileId = 18446744073709551615ull;
        return true;
    }

private:
    // Not owned: it points at a member of the fixture, which outlives the framework holding this
    // service.
    uint32_t* m_modRowId;
};

class ModdingLibraryTest : public GameCoreTest::GameCoreFixture
{
protected:
    void SetUp() override
    {
        GameCoreFixture::SetUp();
        // The configuration is shared by the whole process. It is emptied here and again in
        // TearDown, so that the enabled mod counts depend on one test alone.
        GameCoreConfiguration::Get()->Reset();
        ASSERT_TRUE(Database::Initialize());
        const std::string bootstrap =
            (std::filesystem::path(AUREVANT6_PATH).parent_path() / "../../Assets/Database/Modding.sqlite")
                .lexically_normal()
                .string();
        // The shipped file is opened read-only; the fixture mods go into a separate Mods.sqlite
        // under the test's home folder.
        m_pBootstrap = Database::CreateConnection(bootstrap.c_str(), Database::kReadOnly, nullptr);
        ASSERT_NE(m_pBootstrap, nullptr);
        m_pFramework = new Modding::Framework();
        // The flag is read here, so a derived fixture must change it before calling this SetUp.
        // The services are set before Initialize.
        if (m_WithServices)
        {
            m_pFramework->SetModAssociationService(new Modding::ModAssociation());
            m_pFramework->SetPropertiesService(new Modding::PropertiesService());
            m_pFramework->SetLocalizationService(new App::ModdingLocalizedTextService());
            m_pFramework->SetSubscriptionService(new OneSubscription(&m_Subscribed));
        }
        ASSERT_TRUE(m_pFramework->Initialize(m_pBootstrap, (m_Home + "/Mods.sqlite").c_str()));
        // The scripts' library receives no framework from this fixture directly, so the framework
        // is registered here before the contexts are created.
        AppModdingFramework::SetFrameworkForTests(m_pFramework);

        // Alpha's name is a text key that has to be looked up, while its description is plain text
        // that has to come back unchanged. It has no teaser, so that one falls back.
        ModdingTests::FixtureMod alpha = Fixture("mod.alpha", true);
        alpha.version = 3;
        alpha.properties = {{"Name", "LOC_ALPHA_NAME"}, {"Description", "Plain words."}};
        alpha.localizedTexts = {{"LOC_ALPHA_NAME", "en_US", "Alpha Mod"}, {"LOC_ALPHA_HINT", "en_US", "Hint text"}};
        // Alpha, beta and gamma are stored in this order, and the tests that expect lists in row
        // order rely on it.
        m_Alpha = Store(alpha);
        ModdingTests::FixtureMod beta = Fixture("mod.beta", false);
        beta.properties = {{"Name", "Beta"}, {"Teaser", "Short."}};
        m_Beta = Store(beta);
        m_Gamma = Store(Fixture("mod.gamma", false));
        // No stored mod has the id mod.absent, so beta cannot be enabled. The relation needs
        // beta's row id and therefore comes after its Store.
        const std::string relation =
            "INSERT INTO ModRelationships VALUES(" + std::to_string(m_Beta) + ", 'Depends', 'mod.absent', 'Absent')";
        ASSERT_TRUE(m_pFramework->GetDatabase()->Execute(relation.c_str()));
        // From here on the subscription service answers for alpha; until now it was comparing with
        // 0.
        m_Subscribed = m_Alpha;

        m_pSystem = App::AppLuaScriptSystem::Create();
        ASSERT_NE(m_pSystem, nullptr);
        m_pContext.reset(m_pSystem->CreateContext(0));
        m_pSystem->InitializeContext(m_pContext.get());
    }
    void TearDown() override
    {
        // Teardown runs against the order of creation: script context, script system, application
        // object, framework, bootstrap connection, database. Each one goes before what it was
        // built on.
        m_pContext.reset();
        App::AppLuaScriptSystem::Delete();
        GameCoreConfiguration::Get()->Reset();
        AppModdingFramework::DestroyInstance();
        // The registration is cleared before the framework is deleted, so that no pointer to it
        // stays behind for the next test.
        AppModdingFramework::SetFrameworkForTests(nullptr);
        AppModdingFramework::ClearConfigurationDirty();
        // TearDown also runs when an assertion stopped SetUp early. Deleting null is harmless, but
        // Release is a member call and needs the check below.
        delete m_pFramework;
        if (m_pBootstrap)
            m_pBootstrap->Release();
        Database::Shutdown();
        GameCoreFixture::TearDown();
    }
    // Only fills in the description of a mod; nothing reaches the database before Store. For
    // mod.alpha the path ends in /Mods/mod.alpha/mod.alpha.modinfo.
    ModdingTests::FixtureMod Fixture(const char* modId, bool enabled) const
    {
        ModdingTests::FixtureMod mod;
        mod.metadataPath = m_Home + "/Mods/" + modId + "/" + modId + ".modinfo";
        mod.modId = modId;
        mod.enabled = enabled;
        return mod;
    }
    uint32_t Store(const ModdingTests::FixtureMod& mod)
    {
        // A row id of 0 counts as failure. It is checked with EXPECT because ASSERT returns
        // without a value and cannot be used in a function that returns one.
        const uint32_t row = ModdingTests::StoreFixtureMod(m_pFramework->GetDatabase(), mod).modRowId;
        EXPECT_NE(row, 0u);
        return row;
    }
    // Runs the chunk and returns its global "out" as text.
    std::string Eval(const std::string& code)
    {
        lua_State* state = m_pContext->GetThread();
        // Clearing the global first keeps the result of an earlier chunk from passing for this
        // one. The closing tostring turns nil and booleans into text. Since it follows the
        // caller's code, a chunk must set the global and cannot end in a return statement.
        if (!LuaSystem::RunString(state, ("out = nil " + code + " out = tostring(out)").c_str()))
            return "(error)";
        lua_getglobal(state, "out");
        const char* text = lua_tostring(state, -1);
        // The text is copied while its value is still on the stack.
        std::string result = text ? text : "nil";
        lua_pop(state, 1);
        return result;
    }
    // Gives Lua code that puts the three row ids into globals, for example "alpha, beta, gamma =
    // 1, 2, 3 ". The space at the end lets a chunk follow directly.
    std::string Handles() const
    {
        return "alpha, beta, gamma = " + std::to_string(m_Alpha) + ", " + std::to_string(m_Beta) + ", " +
               std::to_string(m_Gamma) + " ";
    }

    // Cleared by the bare fixture to leave the framework without its four services.
    bool m_WithServices = true;
    uint32_t m_Subscribed = 0;
    // Row ids in the Mods table, which the scripts use as mod handles.
    uint32_t m_Alpha = 0, m_Beta = 0, m_Gamma = 0;
    Database::IDatabaseConnection1* m_pBootstrap = nullptr;
    Modding::Framework* m_pFramework = nullptr;
    App::AppLuaScriptSystem* m_pSystem = nullptr;
    std::unique_ptr<LuaSystem::LuaThread> m_pContext;
};

// Info tables: texts through the properties and the mod's localized texts, defaults for what is
// missing, the subscription id only where the store reports one.
TEST_F(ModdingLibraryTest, InfoTablesAndLookups)
{
    // Joins the fields with bars so that one comparison covers the whole table. The leading
    // "false" means that a handle is present. Name, description and teaser are joined without
    // tostring, so a nil among them raises an error and the result becomes "(error)".
    const std::string info = Handles() + "local function show(t) return table.concat({tostring(t.Handle == nil), "
                                         "tostring(t.Id), t.Name, t.Description, t.Teaser, tostring(t.Enabled), "
                                         "tostring(t.SubscriptionId)}, '|') end ";
    EXPECT_EQ(Eval(info + "out = show(Modding.GetModInfo(alpha))"),
              "false|mod.alpha|Alpha Mod|Plain words.|This mod does not contain a description.|true|"
              "18446744073709551615");
    EXPECT_EQ(Eval(info + "out = show(Modding.GetModInfo(beta))"),
              "false|mod.beta|Beta|This mod does not contain a description.|Short.|false|nil");
    EXPECT_EQ(Eval(info + "out = show(Modding.GetModInfo(gamma))"),
              "false|mod.gamma|Unknown Mod|This mod does not contain a description.|"
              "This mod does not contain a description.|false|nil");
    // Counting the results tells a call that returns nothing, 0, from one that returns nil, 1.
    EXPECT_EQ(Eval(info + "out = select('#', Modding.GetModInfo(9999))"), "0");

    // Installed mods in row order, without holes once a mod is gone.
    const std::string removed = "DELETE FROM Mods WHERE ModRowId = " + std::to_string(m_Beta);
    // Beta is the middle row. If its place stayed empty, ipairs would stop after alpha and gamma
    // would be missing from the joined ids.
    ASSERT_TRUE(m_pFramework->GetDatabase()->Execute(removed.c_str()));
    EXPECT_EQ(Eval("local ids = {} for i, t in ipairs(Modding.GetInstalledMods()) do ids[i] = t.Id end "
                   "out = #Modding.GetInstalledMods() .. ':' .. table.concat(ids, ',')"),
              "2:mod.alpha,mod.gamma");
    // Without the application's modding object there are no active mods and no interfaces.
    EXPECT_EQ(Eval("out = #Modding.GetActiveMods() .. #Modding.GetUserInterfaces('mod.alpha')"), "00");

    struct Case
    {
        const char* code;
        const char* expected;
    };
    // The rows show three kinds of answer: a value, no value at all (a count of 0), and an error,
    // where only pcall's first result, false, is kept. IsModInstalled answers false to a table, a
    // number or no argument, while GetModInfo raises an error for a text handle.
    const Case cases[] = {
        {"out = Modding.GetModHandle('mod.gamma') == gamma", "true"},
        {"out = select('#', Modding.GetModHandle('mod.absent'))", "0"},
        {"out = Modding.IsModInstalled('mod.alpha')", "true"},
        {"out = Modding.IsModInstalled('MOD.ALPHA')", "false"},
        {"out = Modding.IsModInstalled({})", "false"},
        {"out = Modding.IsModInstalled()", "false"},
        {"out = Modding.IsModInstalled(12)", "false"},
        {"out = Modding.GetModProperty(alpha, 'Description')", "Plain words."},
        {"out = select('#', Modding.GetModProperty(alpha, 'Nothing'))", "0"},
        {"out = Modding.GetModText(alpha, 'LOC_ALPHA_HINT')", "Hint text"},
        {"out = select('#', Modding.GetModText(gamma, 'LOC_ALPHA_HINT'))", "0"},
        {"out = Modding.BundleModText(alpha, 'LOC_ALPHA_NAME')",
         "{\"LOC_ALPHA_NAME\":[{\"locale\":\"en_US\", \"text\":\"Alpha Mod\"}]}"},
        {"out = pcall(Modding.GetModInfo, 'x')", "false"},
        {"out = pcall(Modding.GetModHandle)", "false"},
        {"out = pcall(Modding.GetModText, alpha)", "false"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(Handles() + c.code), c.expected) << c.code;
}

// The application's lists: active mods without holes when one of them is gone, and the user
// interfaces of a mod matched by its exact id.
TEST_F(ModdingLibraryTest, ActiveModsAndUserInterfacesOfTheApplication)
{
    // The tests' shared mods have no components, so this one is added to have a user interface
    // whose mod can be looked up.
    ModdingTests::FixtureMod panel = Fixture("mod.panel", true);
    panel.components = {{"panel.main", "UserInterface", {}, {}}};
    const ModdingTests::StoredMod stored = ModdingTests::StoreFixtureMod(m_pFramework->GetDatabase(), panel);
    ASSERT_NE(stored.modRowId, 0u);
    ASSERT_EQ(stored.components.size(), 1u);
    ASSERT_TRUE(AppModdingFramework::CreateInstance());
    AppModdingFramework* app = AppModdingFramework::GetInstance();
    ASSERT_NE(app, nullptr);
    // Beta is listed as active, and its row is deleted further down, which leaves an active id
    // without a mod in the middle of the list.
    app->SetActiveModsForTests({m_Alpha, m_Beta, stored.modRowId});
    app->AddUserInterface(stored.components[0], "InGame", Modding::FilePath("UI/Panel.xml"), "UI/Panel");
    // No stored component has this id, so the entry belongs to no mod and must not appear in any
    // of the lists below.
    app->AddUserInterface(m_Gamma + 1000, "InGame", Modding::FilePath("UI/Nobody.xml"), "UI/Nobody");

    const std::string removed = "DELETE FROM Mods WHERE ModRowId = " + std::to_string(m_Beta);
    ASSERT_TRUE(m_pFramework->GetDatabase()->Execute(removed.c_str()));
    EXPECT_EQ(Eval("local ids = {} for i, t in ipairs(Modding.GetActiveMods()) do ids[i] = t.Id end "
                   "out = #Modding.GetActiveMods() .. ':' .. table.concat(ids, ',')"),
              "2:mod.alpha,mod.panel");
    const std::string component = std::to_string(stored.components[0]);
    // The result reads as the length, whether the component id matches the stored one, and the
    // context path.
    EXPECT_EQ(Eval("local l = Modding.GetUserInterfaces('mod.panel') out = #l .. ':' .. "
                   "tostring(l[1].Component == " +
                   component + ") .. ':' .. l[1].ContextPath"),
              "1:true:UI/Panel");
    // Different case, a space at the end and a mod without interfaces each have to give an empty
    // list, hence three zeros.
    EXPECT_EQ(Eval("out = #Modding.GetUserInterfaces('MOD.PANEL') .. #Modding.GetUserInterfaces('mod.panel ') .. "
                   "#Modding.GetUserInterfaces('mod.alpha')"),
              "000");
}

// Validation names with their two lists; enabling and disabling reach the database and the
// game configuration's mod lists.
TEST_F(ModdingLibraryTest, ValidateEnableAndDisable)
{
    // The first list names what is missing and the second the mod that needs it. The version
    // prints as nil because mod.absent is known only from the relation, which stores an id and a
    // name.
    EXPECT_EQ(Eval(Handles() + "local s, a, b = Modding.CanEnableMod(beta) "
                               "out = s .. ':' .. #a .. ':' .. #b .. ':' .. a[1].Id .. ':' .. a[1].Name .. ':' .. "
                               "tostring(a[1].Version) .. ':' .. b[1].Id .. ':' .. tostring(b[1].Handle == beta)"),
              "MissingDependencies:1:1:mod.absent:Absent:nil:mod.beta:true");
    // Success gives the status with both lists empty: "OK" followed by the lengths 0 and 0.
    EXPECT_EQ(Eval(Handles() + "local s, a, b = Modding.CanEnableMod(gamma, true) out = s .. #a .. #b"), "OK00");
    EXPECT_EQ(Eval(Handles() + "local s, a, b = Modding.CanDisableMod(alpha) out = s .. #a .. #b"), "OK00");

    EXPECT_EQ(Eval(Handles() + "Modding.EnableMod(gamma) out = tostring(Modding.GetModInfo(gamma).Enabled)"), "true");
    // Alpha was already enabled in the database and the configuration started empty. A count of 2
    // therefore shows that the whole set of enabled mods is written, not just gamma.
    EXPECT_EQ(GameCoreConfiguration::Get()->GetEnabledModCount(), 2u);
    EXPECT_EQ(Eval(Handles() + "Modding.DisableMod(alpha) out = tostring(Modding.GetModInfo(alpha).Enabled)"), "false");
    // This one is an ASSERT because the next line reads entry 0, which has to exist.
    ASSERT_EQ(GameCoreConfiguration::Get()->GetEnabledModCount(), 1u);
    EXPECT_STREQ(GameCoreConfiguration::Get()->GetEnabledModId(0), "mod.gamma");
    // A missing handle is 0: nothing changes and nothing fails.
    EXPECT_EQ(Eval("Modding.EnableMod() Modding.DisableMod('x') out = 'ran'"), "ran");

    lua_State* state = m_pContext->GetThread();
    // Paired by position with the names below. The values 6 and -1 lie just outside the known
    // range of 0 to 5, one on each side.
    const int32_t codes[] = {0, 1, 2, 3, 4, 5, 6, -1};
    const char* expected[] = {"OK",
                              "BlockedByAssociation",
                              "ContainsDuplicates",
                              "MissingDependencies",
                              "ConflictsWithExclusivity",
                              "OutdatedGameVersion",
                              "UnknownStatus",
                              "UnknownStatus"};
    for (size_t i = 0; i < std::size(codes); ++i)
    {
        LuaModdingLibrary::PushModStatus(state, codes[i]);
        // The comparison comes before the pop, while the stack still keeps the string alive.
        EXPECT_STREQ(lua_tostring(state, -1), expected[i]) << codes[i];
        lua_pop(state, 1);
    }
}

// Mod lists read from configuration strings; anything else gives an empty list.
TEST_F(ModdingLibraryTest, ModsFromConfigurationStrings)
{
    // Long brackets let the JSON keep its double quotes without escapes in Lua. They work as long
    // as the text has no two closing square brackets in a row.
    const std::string list = "out = Modding.GetModsFromConfigurationString([[{\"mods\": [{\"modid\": \"m.one\", "
                             "\"version\": \"2\", \"title\": \"One\", \"subscriptionid\": \"77\"}, {\"modid\": "
                             "\"m.two\", \"version\": \"1\", \"title\": \"Two\"}]}]]) ";
    // The second mod has no subscription id and must give an empty text: joining nil would raise
    // an error. The square brackets make the empty text visible, so the result ends in "m.two[]".
    EXPECT_EQ(Eval(list +
                   "out = #out .. out[1].ModId .. out[1].Version .. type(out[1].Name) .. out[1].SubscriptionId .. "
                   "out[2].ModId .. '[' .. out[2].SubscriptionId .. ']'"),
              "2m.one2string77m.two[]");
    // The brackets have two equal signs because the last text ends in a square bracket. With plain
    // long brackets, Lua would close the string one character early.
    for (const char* text : {"", "not json", "{\"mods\": 5}", "[1, 2]"})
        EXPECT_EQ(Eval(std::string("out = #Modding.GetModsFromConfigurationString([==[") + text + "]==])"), "0")
            << text;
    // A missing argument raises an error, unlike the empty text above, which gives an empty list.
    EXPECT_EQ(Eval("out = pcall(Modding.GetModsFromConfigurationString)"), "false");
}

// Without the framework's services the texts fall back and the service calls give no value.
class ModdingLibraryBareTest : public ModdingLibraryTest
{
protected:
    void SetUp() override
    {
        // Has to come before the base SetUp, which reads the flag while it builds the framework.
        m_WithServices = false;
        ModdingLibraryTest::SetUp();
    }
};

TEST_F(ModdingLibraryBareTest, MissingServicesGiveDefaults)
{
    // Alpha's name and texts are in the database all the same, so the defaults here come from the
    // absent services and not from missing rows.
    EXPECT_EQ(Eval(Handles() + "local t = Modding.GetModInfo(alpha) out = t.Id .. '|' .. t.Name .. '|' .. "
                               "t.Teaser .. '|' .. tostring(t.SubscriptionId)"),
              "mod.alpha|Unknown Mod|This mod does not contain a description.|nil");
    // Each call has to return no value at all; a returned nil would count as 1.
    for (const char* call : {"Modding.GetModProperty(alpha, 'Name')", "Modding.GetModText(alpha, 'LOC_ALPHA_HINT')",
                             "Modding.BundleModText(alpha, 'LOC_ALPHA_NAME')"})
        EXPECT_EQ(Eval(Handles() + "out = select('#', " + call + ")"), "0") << call;
}
} // namespace ModdingLibraryTests
