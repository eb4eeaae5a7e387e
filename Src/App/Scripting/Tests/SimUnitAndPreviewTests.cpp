// The "SimUnitSystem" and "AssetPreview" tables, called from a context of the script system
// over the unit simulation (a recording handler set) and the world view's generic objects (on
// a small grid with rising ground and a package of two assets), with units and plots handed
// to scripts as marked tables.
#include "App/GameCoreSupport/Host/GameCore_DataQuery.h"
#include "App/Scripting/AppLuaScriptSystem.h"
#include "App/Simulation/SimUnitSystem.h"
#include "App/Simulation/Tests/SimUnitRecordingHandlers.h"
#include "Events/Events_Base.h"
#include "Events/Systems/EventSystem_LocalMachine.h"
#include "GameCore/GameCore_Hash.h"
#include "Graphics/Scene/WorldGrid.h"
#include "Graphics/WorldView/Landmarks/GenericObjectSystem.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaThread.h"
#include "LuaSystem/ScriptLoading.h"
#include "Platform/Log.h"
#include "Platform/TextHash.h"

#include "Graphics/WorldView/Landmarks/Tests/GenericObjectTestAssets.h"

#include <gtest/gtest.h>

#include <memory>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

namespace
{
// The top 16 bits hold the owner, the next 16 the type and the low 32 the id. The simulation's key
// holds the same three values from the low end up, so the two numbers differ and an id passed on
// unconverted would not match the unit.
constexpr uint64_t kUnitId = 0x0003000100000077ull; // as scripts carry it: owner 3, type 1, id 0x77
// The simulation's key of that unit: owner, type and id in record order.
constexpr uint64_t kSimKey = 0x0000007700010003ull;
constexpr uint64_t kPlotKey = 23;

// Makes the height depend on both coordinates, so an expected z can be worked out by hand: (1, 2)
// gives 3, (5, 6) gives 11 and (30, 20) gives 50.
float RisingTerrain(const void*, float x, float y)
{
    return x + y;
}

// Plot objects: index 23 is column 3, row 2 on a map ten plots wide.
bool TenColumns(lua_State* state, int index, int32_t& x, int32_t& y)
{
    GameCore::GameDataQuery* plot = GameCore::GetPlotDataQuery(state, index);
    // Anything that is not a marked plot gives null here; x and y are then left untouched.
    if (!plot)
        return false;
    x = static_cast<int32_t>(plot->GetId() % 10);
    y = static_cast<int32_t>(plot->GetId() / 10);
    // The query is held by this function, so it is released once both coordinates have been read
    // from it.
    plot->Release();
    return true;
}

// Hexes ten units wide, rows ten apart and shifted half a hex: plot (3, 2) stands at (30, 20).
WorldGrid PreviewGrid()
{
    // The matrices work on skewed hex coordinates, with the position as a row vector. Column 3 in
    // row 2 has the skewed column 3 - 2/2 = 2, so x = 2*10 + 2*5 = 30 and y = 2*10 = 20.
    WorldGrid grid;
    grid.hexToWorld = ZhqMatrixRow::Identity();
    grid.hexToWorld.mRow0 = {10.0f, 0.0f, 0.0f, 0.0f};
    grid.hexToWorld.mRow1 = {5.0f, 10.0f, 0.0f, 0.0f};
    grid.hexToWorld.mRow2 = {0.0f, 0.0f, 0.0f, 0.0f};
    grid.worldToHex = ZhqMatrixRow::Identity();
    // The inverse gives three hex coordinates that sum to zero: (30, 20) becomes 3 - 1 = 2, then
    // 2, then -3 - 1 = -4.
    grid.worldToHex.mRow0 = {0.1f, 0.0f, -0.1f, 0.0f};
    grid.worldToHex.mRow1 = {-0.05f, 0.1f, -0.05f, 0.0f};
    grid.worldToHex.mRow2 = {0.0f, 0.0f, 0.0f, 0.0f};
    return grid;
}

// Builds what the two script tables work on, the unit simulation and the generic objects, before
// the script context that calls them. Tests then act through Call, which runs Lua text, and check
// either its text result or the calls that m_Handlers recorded.
class SimUnitPreviewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AppSimulation::SimUnitSystem::AddHandlers(m_Handlers.Set());
        GenericObjectSystem& objects = WorldView_GetGenericObjectSystem();
        objects.Init();
        // The object system is reached through a global accessor and is used by one test after
        // another, while the preview tests expect their first id to be 0.
        objects.ResetForTests(0);
        // The terrain is a context pointer with a function; the context is null because
        // RisingTerrain ignores it.
        objects.Create(PreviewGrid(), {nullptr, &RisingTerrain}, nullptr);
        GameCore::SetPlotObjectReaderForTests(&TenColumns);
        LocalMachineEventSystem::RegisterEvents();
        m_pSystem = App::AppLuaScriptSystem::Create();
        ASSERT_NE(m_pSystem, nullptr);
        m_pContext.reset(m_pSystem->CreateContext(0));
        m_pSystem->InitializeContext(m_pContext.get());
        // "other" is never marked and serves as the plain table that must not resolve. The globals
        // also keep the tables alive, and with them their marks.
        ASSERT_TRUE(LuaSystem::RunString(Thread(), "unit, plot, other = {}, {}, {}"));
        Mark("unit", GameCore::DataObjectKind::Unit, kUnitId);
        Mark("plot", GameCore::DataObjectKind::Plot, kPlotKey);
    }
    void TearDown() override
    {
        // The context must go while its system still exists. After that the events, the handlers,
        // the simulation and the objects are taken down, and the plot reader is put back to null
        // so that TenColumns does not reach later tests.
        m_pContext.reset();
        App::AppLuaScriptSystem::Delete();
        Events::DestroySystems();
        AppSimulation::SimUnitSystem::RemoveHandlers(m_Handlers.Set());
        AppSimulation::SimUnitSystem::Shutdown();
        WorldView_GetGenericObjectSystem().Shutdown(0);
        GameCore::SetPlotObjectReaderForTests(nullptr);
    }

    lua_State* Thread() { return m_pContext->GetThread(); }

    // What the gameplay library's script bridge does to the tables it hands out.
    void Mark(const char* global, GameCore::DataObjectKind kind, uint64_t id)
    {
        // Index -1 is the table just pushed. Popping it keeps the stack level, while the global
        // still refers to the table.
        LuaSystem::ScopedLock lock;
        lua_getglobal(Thread(), global);
        GameCore::MarkDataObject(Thread(), -1, kind, id);
        lua_pop(Thread(), 1);
    }

    // The call's results joined by ":" (a table as its sorted "key=value" pairs), prefixed
    // by their count; "error" when the call raises.
    std::string Call(const std::string& call)
    {
        // The keys are sorted because pairs has no fixed order. They are turned into text first,
        // so a numeric key misses at v[k] and is looked up again through tonumber: {10, 20}
        // becomes "{1=10,2=20}". select('#') counts nil results too, so a call that returns
        // nothing gives "0" while one that returns nil gives "1:nil".
        const std::string code =
            "local function one(v) if type(v) ~= 'table' then return tostring(v) end "
            "local keys = {} for k in pairs(v) do keys[#keys + 1] = tostring(k) end table.sort(keys) "
            "local out = {} for i, k in ipairs(keys) do local x = v[k] if x == nil then x = v[tonumber(k)] "
            "end "
            "out[i] = k .. '=' .. one(x) end return '{' .. table.concat(out, ',') .. '}' end "
            "local function show(...) local out = {select('#', ...)} for i = 1, select('#', ...) do "
            "out[#out + 1] = one((select(i, ...))) end return table.concat(out, ':') end "
            "r = show(" +
            call + ")";
        if (!LuaSystem::RunString(Thread(), code.c_str()))
            return "error";
        LuaSystem::ScopedLock lock;
        lua_getglobal(Thread(), "r");
        // lua_tostring can return null, from which a std::string must not be built. The text is
        // copied before the pop, because Lua owns it only as long as the value is reachable.
        std::string result = lua_tostring(Thread(), -1) ? lua_tostring(Thread(), -1) : "";
        lua_pop(Thread(), 1);
        return result;
    }

    // Not owned through this pointer; the system is ended by AppLuaScriptSystem::Delete in
    // TearDown.
    App::AppLuaScriptSystem* m_pSystem = nullptr;
    // Reset by hand in TearDown, because the fixture's members are destroyed only later, when the
    // system is already gone.
    std::unique_ptr<LuaSystem::LuaThread> m_pContext;
    // Collects one line of text for each handler call; tests fetch the lines with Take. It is also
    // the source of canned answers for the getters.
    SimUnitTest::RecordingHandlers m_Handlers;
};

// The key in the text form that the recorded lines use, for building expected lines.
const std::string kKey = SimUnitTest::Key(kSimKey);

// A unit in the simulation at heading h, with the recording handler set registered.
void AddSimUnit(float heading)
{
    // Tests call this repeatedly with the same key; each call leaves the unit to be found under
    // kSimKey with the new heading.
    AppSimulation::SimUnitSystem::AddUnit(0, kSimKey, 0, 0);
    AppSimulation::SimUnitSystem::FindUnit(kSimKey)->Heading = heading;
}

TEST_F(SimUnitPreviewTest, HeadingsTurnIntoSixDirectionsAndBack)
{
    constexpr float kPi = std::numbers::pi_v<float>;
    const struct
    {
        // A direction covers a sixth of a turn, and the fraction is cut, not rounded. pi/2 is 1.5
        // sixths and gives 1; -pi/2 wraps to 4.5 sixths and gives 4. For -10, two turns are added,
        // which leaves about 2.566 or 2.45 sixths, so 2. Headings that are not finite give 0.
        float heading;
        const char* direction;
    } headings[] = {
        {0.0f, "0"},
        {kPi / 2, "1"},
        {kPi, "3"},
        {-kPi / 2, "4"},
        {3 * kPi, "3"},
        {std::numeric_limits<float>::quiet_NaN(), "0"},
        {std::numeric_limits<float>::infinity(), "0"},
        {-10.0f, "2"}, // more than a turn below zero still lands in 0-5
        {2 * kPi, "0"},
    };
    for (const auto& h : headings)
    {
        AddSimUnit(h.heading);
        EXPECT_EQ(Call("SimUnitSystem.GetVisHexHeading(unit)"), std::string("1:") + h.direction) << h.heading;
    }
    AddSimUnit(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(Call("SimUnitSystem.GetVisHeading(unit)"), "1:0") << "a heading that is not a number reads 0";
    AddSimUnit(1.25f);
    EXPECT_EQ(Call("SimUnitSystem.GetVisHeading(unit)"), "1:1.25");
    // Drops whatever has been recorded up to here, so that the first case below sees only its own
    // call.
    m_Handlers.Take();

    // Directions reduce into 0-5; a call without the direction does nothing.
    const struct
    {
        // The direction is cut to a whole number, reduced into 0-5 and sent on as that many times
        // pi/3: -1 becomes 5 and 5.23599, 7 becomes 1 and 1.0472, 3.9 becomes 3 and 3.14159.
        const char* call;
        const char* heading; // "" for no call
    } sets[] = {
        {"SimUnitSystem.SetVisHexHeading(unit, -1)", "5.23599"},
        {"SimUnitSystem.SetVisHexHeading(unit, 7)", "1.0472"},
        {"SimUnitSystem.SetVisHexHeading(unit, 3.9)", "3.14159"},
        {"SimUnitSystem.SetVisHexHeading(unit, -12)", "0"},
        {"SimUnitSystem.SetVisHexHeading(unit)", ""},
        {"SimUnitSystem.SetVisHexHeading(other, 2)", ""},
    };
    for (const auto& set : sets)
    {
        // "0" is the count of results: the setter returns nothing to the script, whether or not it
        // took effect.
        EXPECT_EQ(Call(set.call), "0") << set.call;
        const std::vector<std::string> calls = m_Handlers.Take();
        // An empty text stands for no expected call, so its first character decides which check
        // runs.
        if (*set.heading)
            EXPECT_EQ(calls, std::vector<std::string>{"MemberHeading: 0 " + kKey + " unit -1 " + set.heading})
                << set.call;
        else
            EXPECT_TRUE(calls.empty()) << set.call;
    }
    // The heading was 1.25 before the sets, which is direction 1. Reading 0 therefore shows that
    // the setter changes the unit's own heading as well as calling the handlers.
    EXPECT_EQ(Call("SimUnitSystem.GetVisHexHeading(unit)"), "1:0"); // the last set was -12 -> 0
}

TEST_F(SimUnitPreviewTest, SettersReachTheHandlersWithWorkerZeroAndGettersReadMembers)
{
    AddSimUnit(0.0f);
    // The canned answers sit on an edge: Elapsed equals Duration, which already counts as
    // complete, while a damage of 20 is far from dead. Each member value is different where
    // possible, so swapped fields would show in the text.
    m_Handlers.memberCount = 3;
    m_Handlers.answerState = true;
    m_Handlers.state.AnimState = "Charge";
    m_Handlers.state.DamageState = 20;
    m_Handlers.state.Duration = 2.0f;
    m_Handlers.state.Elapsed = 2.0f;
    m_Handlers.state.X = 1.0f;
    m_Handlers.state.Y = 2.0f;
    m_Handlers.state.Z = 3.0f;
    m_Handlers.state.Heading = 0.5f;
    m_Handlers.state.Pitch = 0.25f;
    m_Handlers.state.Roll = -0.25f;
    m_Handlers.answerArt = true;
    m_Handlers.art.UnitType = "UNIT_SCOUT";
    m_Handlers.art.Type = "Human";
    m_Handlers.art.Culture = "North";
    m_Handlers.art.Attachments = {{"Cape", "Red", "Back"}, {"Lamp", "", "Hand"}};
    // The handlers record the formation as a signed number, so the hash is cast the same way; one
    // with its top bit set prints as negative.
    const std::string wedge = std::to_string(int32_t(GameCore::MakeHash("FORMATION_WEDGE")));
    // The common start of the expected lines: worker 0, the key and the word "unit". The member
    // count line ends there, so that row cuts the trailing space off.
    const std::string u = "0 " + kKey + " unit ";

    // The rows pin down how arguments are read. A missing member or formation becomes -1. A
    // formation may be a number, cut from 5.7 to 5, or a name, which is hashed; a boolean gives 0.
    // Damage is held within 0-100, so 250 arrives as 100 and -4 as 0. A heading, pitch or roll
    // that is not finite stops the whole call before any handler.
    const struct
    {
        const char* call;
        const char* result;
        std::string recorded; // "" for no call
    } cases[] = {
        {"SimUnitSystem.SetAnimationState(unit, 'Idle', -1)", "0", "AnimationState: " + u + "-1 Idle"},
        {"SimUnitSystem.SetAnimationState(unit, 'Walk')", "0", "AnimationState: " + u + "-1 Walk"},
        {"SimUnitSystem.SetAnimationState(unit, 'Run', 0)", "0", "AnimationState: " + u + "0 Run"},
        {"SimUnitSystem.SetAnimationState(unit)", "0", ""}, // no state name, nothing to play
        {"SimUnitSystem.SetVisMemberAnimationState(unit, 1, 'Fire')", "0", "AnimationState: " + u + "1 Fire"},
        {"SimUnitSystem.SetVisFormation(unit)", "0", "Formation: " + u + "-1"},
        {"SimUnitSystem.SetVisFormation(unit, 5.7)", "0", "Formation: " + u + "5"},
        {"SimUnitSystem.SetVisFormation(unit, 'FORMATION_WEDGE')", "0", "Formation: " + u + wedge},
        {"SimUnitSystem.SetVisFormation(unit, true)", "0", "Formation: " + u + "0"},
        {"SimUnitSystem.SetVisMemberHeading(unit, 2, 1.5)", "0", "MemberHeading: " + u + "2 1.5"},
        {"SimUnitSystem.SetVisMemberHeading(unit, 2, 0/0)", "0", ""},
        {"SimUnitSystem.SetVisMemberHeading(unit, 2, math.huge)", "0", ""},
        {"SimUnitSystem.SetVisMemberPitchRoll(unit, 2, 0.1, 0.2)", "0", "MemberPitchRoll: " + u + "2 0.1 0.2"},
        {"SimUnitSystem.SetVisMemberPitchRoll(unit, 2, 0/0, 0.2)", "0", ""},
        {"SimUnitSystem.SetVisMemberPitchRoll(unit, 2, 0.1, -math.huge)", "0", ""},
        {"SimUnitSystem.ChangeVisMemberArtVariation(unit, 1, 4)", "0", "ChangeArtVariation: " + u + "1 4"},
        {"SimUnitSystem.ChangeVisMemberArtAttachment(unit, 1, 2, 3)", "0", "ChangeArtAttachment: " + u + "1 2 3"},
        {"SimUnitSystem.ChangeVisMemberArtAttachmentTint(unit, 4, 5, 6)", "0", "ChangeAttachmentTint: " + u + "4 5 6"},
        {"SimUnitSystem.SetVisMemberDamage(unit, 0, 100)", "0", "MemberDamage: " + u + "0 100"},
        {"SimUnitSystem.SetVisMemberDamage(unit, 0, 250)", "0", "MemberDamage: " + u + "0 100"},
        {"SimUnitSystem.SetVisMemberDamage(unit, 0, -4)", "0", "MemberDamage: " + u + "0 0"},
        {"SimUnitSystem.GetVisMemberState(unit, 1)",
         "1:{AnimState=Charge,DamageState=20,Duration=2,Elapsed=2,Heading=0.5,IsComplete=1,IsDead=0,Pitch=0."
         "25,"
         "Roll=-0.25,x=1,y=2,z=3}",
         "MemberState: " + u + "1"},
        {"SimUnitSystem.GetVisMemberArtState(unit, 2)",
         "1:{Attachments={1={Name=Cape,Point=Back,TintColor=Red},2={Name=Lamp,Point=Hand}},Culture=North,"
         "Type=Human,UnitType=UNIT_SCOUT}",
         "MemberArtState: " + u + "2"},
        {"SimUnitSystem.GetVisMemberCount(unit)", "1:3", "MemberCount: " + u.substr(0, u.size() - 1)},
    };
    for (const auto& c : cases)
    {
        // The recorded calls are taken right after each script call, so a row is never charged
        // with the calls of the row before it.
        EXPECT_EQ(Call(c.call), c.result) << c.call;
        const std::vector<std::string> calls = m_Handlers.Take();
        if (c.recorded.empty())
            EXPECT_TRUE(calls.empty()) << c.call;
        else
            EXPECT_EQ(calls, std::vector<std::string>{c.recorded}) << c.call;
    }

    // "IsComplete" needs a duration that the elapsed time reached; "IsDead" a damage above 99.
    const struct
    {
        // The rows test both sides of each limit: 99 is alive and 100 dead, and an elapsed time of
        // 1 out of 2 is not complete. With a duration of 0 the member is not complete even after
        // 3.
        float duration, elapsed;
        int32_t damage;
        const char* flags;
    } states[] = {
        {2.0f, 1.0f, 99, "1:0:0"},
        {2.0f, 2.5f, 100, "1:1:1"},
        {0.0f, 0.0f, 0, "1:0:0"},
        {0.0f, 3.0f, 101, "1:0:1"},
    };
    for (const auto& t : states)
    {
        m_Handlers.state.Duration = t.duration;
        m_Handlers.state.Elapsed = t.elapsed;
        m_Handlers.state.DamageState = t.damage;
        // Both flags are joined inside one Lua function, so the text reads as result count,
        // IsComplete, IsDead: "1:0:1" is one result for a member that is dead but not complete.
        EXPECT_EQ(
            Call(
                "(function() local s = SimUnitSystem.GetVisMemberState(unit, 0) return s.IsComplete .. ':' .. s.IsDead end)()"),
            std::string(t.flags))
            << t.duration << " " << t.elapsed << " " << t.damage;
    }
    // With both answers switched off the state getters return no result at all, unlike the member
    // count and headings, which fall back to 0.
    m_Handlers.answerState = false;
    m_Handlers.answerArt = false;
    EXPECT_EQ(Call("SimUnitSystem.GetVisMemberState(unit, 3)"), "0") << "no handler answers";
    EXPECT_EQ(Call("SimUnitSystem.GetVisMemberArtState(unit, 5)"), "0");
    // The two getters above may have left recorded calls, and the loop below expects none.
    m_Handlers.Take();

    // A value that is not a unit: nothing reaches the handlers, getters answer 0 or nothing.
    for (const char* what : {"other", "plot", "42", "nil", "'unit'"})
    {
        // The values cover an unmarked table, a table marked as another kind, a number, nil and a
        // string. The quoted 'unit' is only text, not the global table of that name.
        const std::string w(what);
        EXPECT_EQ(Call("SimUnitSystem.SetAnimationState(" + w + ", 'Idle')"), "0") << what;
        EXPECT_EQ(Call("SimUnitSystem.SetVisFormation(" + w + ", 3)"), "0") << what;
        EXPECT_EQ(Call("SimUnitSystem.SetVisMemberDamage(" + w + ", 0, 100)"), "0") << what;
        EXPECT_EQ(Call("SimUnitSystem.GetVisHeading(" + w + ")"), "1:0") << what;
        EXPECT_EQ(Call("SimUnitSystem.GetVisHexHeading(" + w + ")"), "1:0") << what;
        EXPECT_EQ(Call("SimUnitSystem.GetVisMemberCount(" + w + ")"), "1:0") << what;
        EXPECT_EQ(Call("SimUnitSystem.GetVisMemberState(" + w + ")"), "0") << what;
        EXPECT_EQ(Call("SimUnitSystem.GetVisMemberArtState(" + w + ")"), "0") << what;
        EXPECT_TRUE(m_Handlers.Take().empty()) << what;
    }
    // A unit the simulation no longer holds: every call is a no-op.
    m_Handlers.answerState = true;
    // The script's table keeps its mark, so it still resolves to the unit's id; it is the lookup
    // in the simulation that now fails. State answers were switched on again just before, so an
    // empty result cannot come from the handlers refusing.
    AppSimulation::SimUnitSystem::RemoveUnit(0, kSimKey);
    EXPECT_EQ(Call("SimUnitSystem.GetVisMemberCount(unit)"), "1:0");
    EXPECT_EQ(Call("SimUnitSystem.GetVisMemberState(unit)"), "0");
    EXPECT_EQ(Call("SimUnitSystem.GetVisHeading(unit)"), "1:0");
    EXPECT_EQ(Call("SimUnitSystem.SetVisHexHeading(unit, 1)"), "0");
    EXPECT_EQ(Call("SimUnitSystem.SetVisMemberDamage(unit, 0, 50)"), "0");
    // One check covers all five calls above, since nothing was taken in between.
    EXPECT_TRUE(m_Handlers.Take().empty());
}

TEST_F(SimUnitPreviewTest, PreviewObjectsAreCreatedMovedReadAndDestroyed)
{
    // Provides the "Tower" and "Well" assets that the rows count and create, and has to live as
    // long as they run.
    GenericObjectTestAssets assets;
    assets.Add("CityBuildings", {"Tower", "Well"});

    // The rows share one object system and run in order, so each depends on those before it. Four
    // creations give ids 0 to 3. Destroying at the plot removes id 2, then 1 and 0 go by id, which
    // leaves id 3 at index 0. A position set without z goes back to the terrain, 5 + 6 = 11.
    // DestroyAt(23) removes nothing, because a bare number is not a plot object.
    const struct
    {
        const char* call;
        const char* result;
    } cases[] = {
        {"AssetPreview.GetAssetCount()", "1:2"},
        {"AssetPreview.GetAssetName()", "1:Tower"},
        {"AssetPreview.GetAssetName(1)", "1:Well"},
        {"AssetPreview.GetAssetName(2)", "1:"},
        {"AssetPreview.GetAssetName(-1)", "1:"},
        {"AssetPreview.Create('Tower', 1, 2)", "1:0"},    // ids from 0; on the terrain: z = 3
        {"AssetPreview.Create('Tower', 1, 2, 9)", "1:1"}, // at the given height
        {"AssetPreview.Create('Well', plot)", "1:2"},     // plot 23: column 3, row 2
        {"AssetPreview.Create('Nothing', 4)", "1:3"},     // an unknown asset, y missing = 0
        {"AssetPreview.GetInstanceCount()", "1:4"},
        {"AssetPreview.GetInstanceInfoByIndex()", "1:{id=0,orientation=0,scale=1,type=Tower,x=1,y=2,z=3}"},
        {"AssetPreview.GetInstanceInfoByIndex(1)", "1:{id=1,orientation=0,scale=1,type=Tower,x=1,y=2,z=9}"},
        {"AssetPreview.GetInstanceInfoByID(2)", "1:{id=2,orientation=0,scale=1,type=Well,x=30,y=20,z=50}"},
        {"AssetPreview.GetInstanceInfoByID(3).type", "1:"},
        {"AssetPreview.GetInstanceInfoByIndex(4)", "0"},
        {"AssetPreview.GetInstanceInfoByIndex(-1)", "0"},
        {"AssetPreview.GetInstanceInfoByID(99)", "0"},
        {"AssetPreview.SetInstancePosition(0, 5, 6)", "0"},
        {"AssetPreview.GetInstanceInfoByID(0).z", "1:11"},
        {"AssetPreview.SetInstancePosition(0, 5, 6, 7)", "0"},
        {"AssetPreview.GetInstanceInfoByID(0).z", "1:7"},
        {"AssetPreview.SetInstanceScale(0, 2.5)", "0"},
        {"AssetPreview.SetInstanceOrientation(0, 0.5)", "0"},
        {"AssetPreview.GetInstanceInfoByID(0)", "1:{id=0,orientation=0.5,scale=2.5,type=Tower,x=5,y=6,z=7}"},
        {"AssetPreview.SetInstanceScale(99, 2)", "0"},
        {"AssetPreview.DestroyAt(other)", "0"},
        {"AssetPreview.DestroyAt(23)", "0"},
        {"AssetPreview.GetInstanceCount()", "1:4"},
        {"AssetPreview.DestroyAt(plot)", "0"},
        {"AssetPreview.GetInstanceInfoByID(2)", "0"},
        {"AssetPreview.Destroy(1)", "0"},
        {"AssetPreview.Destroy()", "0"}, // a missing id reads 0: the first instance goes
        {"AssetPreview.GetInstanceCount()", "1:1"},
        {"AssetPreview.GetInstanceInfoByIndex(0).id", "1:3"},
        {"AssetPreview.DestroyAll()", "0"},
        {"AssetPreview.GetInstanceCount()", "1:0"},
        {"AssetPreview.Create('Well', 0, 0)", "1:4"}, // ids keep counting
    };
    for (const auto& c : cases)
        EXPECT_EQ(Call(c.call), c.result) << c.call;
}

// Script input the table must survive: coordinates that are not finite, wrong argument types,
// ids out of any range and a loop that creates far too many instances.
TEST_F(SimUnitPreviewTest, PreviewRefusesHostileInputWithClearResults)
{
    GenericObjectTestAssets assets;
    assets.Add("CityBuildings", {"Tower"});
    // Refused creations return -1 and use up no id, so the first accepted one still gets 0.
    // Coordinates are kept as floats: 1e30 reads back as 1.0000000150475e+30, while 1e300 turns
    // infinite and is refused. A setter given a value that is not finite leaves the instance as it
    // was. An index that is not a number reads as 0, while ids far out of range find nothing.
    const struct
    {
        const char* call;
        const char* result;
    } cases[] = {
        {"AssetPreview.Create('Tower', 0/0, 2)", "1:-1"},
        {"AssetPreview.Create('Tower', 1, 2, math.huge)", "1:-1"},
        {"AssetPreview.Create('Tower', -math.huge, 0)", "1:-1"},
        {"AssetPreview.Create('Tower', 1e300, 0)", "1:-1"}, // beyond a float: infinite
        {"AssetPreview.GetInstanceCount()", "1:0"},
        {"AssetPreview.Create('Tower', 1e30, 2, 3)", "1:0"}, // large but finite
        {"AssetPreview.Create({}, 'a', {})", "1:1"},         // no name, no numbers: an empty instance at 0
        {"AssetPreview.GetInstanceInfoByID(1)", "1:{id=1,orientation=0,scale=1,type=,x=0,y=0,z=0}"},
        {"AssetPreview.SetInstancePosition(0, 0/0, 5)", "0"},
        {"AssetPreview.SetInstancePosition(0, 4, 5, math.huge)", "0"},
        {"AssetPreview.SetInstanceScale(0, 0/0)", "0"},
        {"AssetPreview.SetInstanceOrientation(0, -math.huge)", "0"},
        {"AssetPreview.GetInstanceInfoByID(0)",
         "1:{id=0,orientation=0,scale=1,type=Tower,x=1.0000000150475e+30,y=2,z=3}"},
        {"AssetPreview.SetInstanceScale(0, -2)", "0"}, // finite: kept
        {"AssetPreview.GetInstanceInfoByID(0).scale", "1:-2"},
        {"AssetPreview.GetInstanceInfoByID(1e300)", "0"},
        {"AssetPreview.GetInstanceInfoByIndex(0/0)",
         "1:{id=0,orientation=0,scale=-2,type=Tower,x=1.0000000150475e+30,y=2,z=3}"},
        {"AssetPreview.Destroy(-1e300)", "0"},
        {"AssetPreview.GetAssetName('x')", "1:Tower"},
        {"AssetPreview.GetInstanceCount()", "1:2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Call(c.call), c.result) << c.call;

    // Static because the log callback captures nothing and can reach only such storage. It is
    // cleared because it would keep its lines if the test ran again in the same process.
    static std::vector<std::string> s_log;
    s_log.clear();
    const auto previous =
        EXP_SetLogEventCallback([](const char16_t* name, const void* text, uint32_t length, uint32_t) {
            // The text comes with its length, so it is copied by length without relying on a
            // terminating zero. Other log names are passed over.
            if (name && std::u16string_view(name) == u"Lua.log" && text)
                s_log.emplace_back(static_cast<const char*>(text), length);
        });
    // 100,000 creations stop at 65,536 live instances, with one log line.
    EXPECT_EQ(
        Call(
            "(function() local refused, last = 0, 0 for i = 1, 100000 do local id = AssetPreview.Create('Tower', i, 0) "
            "if id < 0 then refused = refused + 1 else last = id end end return refused, last end)()"),
        "2:34466:65535");
    // Two instances existed before the loop, so 65,534 creations fit and 100,000 - 65,534 = 34,466
    // are refused. The last id given is 2 + 65,534 - 1 = 65,535. The earlier callback is put back
    // as soon as the loop is done.
    EXP_SetLogEventCallback(previous);
    EXPECT_EQ(Call("AssetPreview.GetInstanceCount()"), "1:65536");
    // Only lines with the cap's wording count, so other output to the Lua log does not disturb the
    // result.
    size_t capLines = 0;
    for (const std::string& line : s_log)
        capLines += line.find("65536 instances exist") != std::string::npos ? 1 : 0;
    EXPECT_EQ(capLines, 1u) << "one line, not one a refusal";
    // Ids keep counting once there is room again.
    EXPECT_EQ(Call("AssetPreview.Destroy(1)"), "0");
    // The last id handed out was 65,535 and this one is the next, so the 34,466 refusals consumed
    // no ids.
    EXPECT_EQ(Call("AssetPreview.Create('Tower', 0, 0)"), "1:65536");
}

// Running ids from 0, never reused: a destroyed id is not handed out again and the instances
// after it move up an index.
TEST_F(SimUnitPreviewTest, PreviewIdsRunFromZeroAndAreNotReused)
{
    // No assets are added in this test: an instance of an unknown asset still takes an id and a
    // place in the list, which is all that the rows look at.
    const struct
    {
        const char* call;
        const char* result;
    } cases[] = {
        {"AssetPreview.Create('Nothing', 0, 0)", "1:0"},
        {"AssetPreview.Create('Nothing', 1, 0)", "1:1"},
        {"AssetPreview.Destroy(0)", "0"},
        {"AssetPreview.Create('Nothing', 2, 0)", "1:2"},
        {"AssetPreview.GetInstanceInfoByIndex(0).id", "1:1"},
        {"AssetPreview.GetInstanceInfoByIndex(1).id", "1:2"},
        {"AssetPreview.GetInstanceInfoByID(0)", "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Call(c.call), c.result) << c.call;
}

// Angles kept within a turn: a negative angle gains exactly one turn, an angle above a turn
// loses its whole turns, as the drawn transform expects.
TEST_F(SimUnitPreviewTest, PreviewOrientationsAreWrapped)
{
    // The angles below are set on id 0, so the test stops if the instance did not get that id.
    ASSERT_EQ(Call("AssetPreview.Create('Nothing', 0, 0)"), "1:0");
    const struct
    {
        // The expected values, worked out: 7 becomes about 0.717, -1 about 5.283, -10 about -3.717
        // after its single added turn, and 20 about 1.150 after losing three.
        const char* angle;
        const char* stored; // a Lua expression
    } cases[] = {
        {"0.5", "0.5"},
        {"7.0", "7.0 - 2 * math.pi"},
        {"-1.0", "2 * math.pi - 1.0"},
        {"-10.0", "-10.0 + 2 * math.pi"}, // still negative: one turn only
        {"20.0", "20.0 - 3 * 2 * math.pi"},
        {"0", "0"},
    };
    for (const auto& c : cases)
    {
        ASSERT_EQ(Call(std::string("AssetPreview.SetInstanceOrientation(0, ") + c.angle + ")"), "0");
        // Lua computes the expected angle in double precision while the stored one has passed
        // through a float, so the two are compared within 1e-5 and not for equality.
        EXPECT_EQ(
            Call(std::string("math.abs(AssetPreview.GetInstanceInfoByID(0).orientation - (") + c.stored + ")) < 1e-5"),
            "1:true")
            << c.angle << " read " << Call("AssetPreview.GetInstanceInfoByID(0).orientation");
    }
}

// The marks: only marked tables of the asked kind resolve, a plot object gives its position
// wherever plots are read, and a mark goes with its table.
TEST_F(SimUnitPreviewTest, OnlyMarkedTablesResolveAndMarksAreWeak)
{
    // Held for the whole test, because it works on the Lua stack directly.
    LuaSystem::ScopedLock lock;
    lua_State* thread = Thread();
    // The global "nothing" is never set and reads as nil, which covers a value that is not a table
    // at all.
    const struct
    {
        const char* global;
        bool unit;
        bool plot;
    } values[] = {{"unit", true, false}, {"plot", false, true}, {"other", false, false}, {"nothing", false, false}};
    for (const auto& v : values)
    {
        lua_getglobal(thread, v.global);
        GameCore::GameDataQuery* unit = GameCore::GetGameDataQuery(thread, -1);
        // Asks with the absolute index of the same slot that -1 named above, so both ways of
        // addressing the stack are covered.
        GameCore::GameDataQuery* plot = GameCore::GetPlotDataQuery(thread, lua_gettop(thread));
        EXPECT_EQ(unit != nullptr, v.unit) << v.global;
        EXPECT_EQ(plot != nullptr, v.plot) << v.global;
        if (unit)
        {
            EXPECT_EQ(unit->GetId(), kUnitId);
            // A query that was found is released by whoever asked for it, once its id has been
            // read.
            unit->Release();
        }
        if (plot)
        {
            EXPECT_EQ(plot->GetId(), kPlotKey);
            plot->Release();
        }
        int32_t x = -1, y = -1;
        EXPECT_EQ(GameCore::GetPlotPositionFromLua(thread, -1, x, y), v.plot) << v.global;
        lua_pop(thread, 1);
    }
    // A plain number takes the place of a table. Marking it has to leave no mark behind, which the
    // null query and the count of two further down both confirm.
    lua_pushnumber(thread, 5);
    GameCore::MarkDataObject(thread, -1, GameCore::DataObjectKind::Unit, 1); // not a table: ignored
    EXPECT_EQ(GameCore::GetGameDataQuery(thread, -1), nullptr);
    lua_pop(thread, 1);

    // Dropping the script's last reference lets the table and its mark go.
    lua_gc(thread, LUA_GCCOLLECT, 0);
    // The two marks are those of "unit" and "plot" from SetUp. Counting comes after a full
    // collection, because an unreferenced table can linger until then.
    EXPECT_EQ(GameCore::CountDataObjectMarks(thread), 2u);
    // Setting the global to nil drops the table's last reference. The loop above popped every
    // value it pushed; a copy left on the stack would keep the table alive and the count at 2.
    lua_pushnil(thread);
    lua_setglobal(thread, "unit");
    lua_gc(thread, LUA_GCCOLLECT, 0);
    EXPECT_EQ(GameCore::CountDataObjectMarks(thread), 1u);
}
} // namespace
