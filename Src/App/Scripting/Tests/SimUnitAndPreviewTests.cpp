// The "SimUnitSystem" and "AssetPreview" tables, called from a context of the script system
// over the unit visualisation and generic object stand-ins, with units and plots handed to
// scripts as marked tables.
#include "App/GameCoreSupport/GameCore_DataQueryStandIn.h"
#include "App/Scripting/AppLuaScriptSystem.h"
#include "Events/Events_Base.h"
#include "Events/Systems/EventSystem_LocalMachine.h"
#include "GameCore/GameCore_Hash.h"
#include "Graphics/WorldView/Landmarks/GenericObjectSystem.h"
#include "Graphics/WorldView/Units/SimUnitVis.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaThread.h"
#include "LuaSystem/ScriptLoading.h"
#include "Platform/Log.h"
#include "Platform/TextHash.h"

#include <gtest/gtest.h>

#include <memory>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

namespace
{
constexpr uint64_t kUnitId = 0x100000077ull; // above 32 bits: the id travels whole
constexpr uint64_t kPlotKey = 23;

class SimUnitPreviewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SimUnitVis::Test::Reset();
        GenericObjectSystem::Test::Reset();
        LocalMachineEventSystem::RegisterEvents();
        m_pSystem = App::AppLuaScriptSystem::Create();
        ASSERT_NE(m_pSystem, nullptr);
        m_pContext.reset(m_pSystem->CreateContext(0));
        m_pSystem->InitializeContext(m_pContext.get());
        ASSERT_TRUE(LuaSystem::RunString(Thread(), "unit, plot, other = {}, {}, {}"));
        Mark("unit", GameCore::DataObjectKind::Unit, kUnitId);
        Mark("plot", GameCore::DataObjectKind::Plot, kPlotKey);
    }
    void TearDown() override
    {
        m_pContext.reset();
        App::AppLuaScriptSystem::Delete();
        Events::DestroySystems();
        SimUnitVis::Test::Reset();
        GenericObjectSystem::Test::Reset();
    }

    lua_State* Thread() { return m_pContext->GetThread(); }

    // What the gameplay library's script bridge does to the tables it hands out.
    void Mark(const char* global, GameCore::DataObjectKind kind, uint64_t id)
    {
        LuaSystem::ScopedLock lock;
        lua_getglobal(Thread(), global);
        GameCore::MarkDataObject(Thread(), -1, kind, id);
        lua_pop(Thread(), 1);
    }

    // The call's results joined by ":" (a table as its sorted "key=value" pairs), prefixed
    // by their count; "error" when the call raises.
    std::string Call(const std::string& call)
    {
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
        std::string result = lua_tostring(Thread(), -1) ? lua_tostring(Thread(), -1) : "";
        lua_pop(Thread(), 1);
        return result;
    }

    App::AppLuaScriptSystem* m_pSystem = nullptr;
    std::unique_ptr<LuaSystem::LuaThread> m_pContext;
};

const std::string kUnit = std::to_string(kUnitId);

TEST_F(SimUnitPreviewTest, HeadingsTurnIntoSixDirectionsAndBack)
{
    constexpr float kPi = std::numbers::pi_v<float>;
    const struct
    {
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
        SimUnitVis::Test::AddUnit(kUnitId, 2, h.heading);
        EXPECT_EQ(Call("SimUnitSystem.GetVisHexHeading(unit)"), std::string("1:") + h.direction) << h.heading;
    }
    SimUnitVis::Test::AddUnit(kUnitId, 2, 1.25f);
    EXPECT_EQ(Call("SimUnitSystem.GetVisHeading(unit)"), "1:1.25");
    SimUnitVis::Test::TakeCalls();

    // Directions reduce into 0-5; a call without the direction does nothing.
    const struct
    {
        const char* call;
        const char* recorded; // "" for no call
    } sets[] = {
        {"SimUnitSystem.SetVisHexHeading(unit, -1)", "SetHeading 5.23599"},
        {"SimUnitSystem.SetVisHexHeading(unit, 7)", "SetHeading 1.0472"},
        {"SimUnitSystem.SetVisHexHeading(unit, 3.9)", "SetHeading 3.14159"},
        {"SimUnitSystem.SetVisHexHeading(unit, -12)", "SetHeading 0"},
        {"SimUnitSystem.SetVisHexHeading(unit)", ""},
        {"SimUnitSystem.SetVisHexHeading(other, 2)", ""},
    };
    for (const auto& set : sets)
    {
        EXPECT_EQ(Call(set.call), "0") << set.call;
        const std::vector<std::string> calls = SimUnitVis::Test::TakeCalls();
        if (*set.recorded)
        {
            const std::string op(set.recorded);
            const std::string expected =
                "0 " + op.substr(0, op.find(' ')) + " " + kUnit + op.substr(op.find(' '));
            EXPECT_EQ(calls, std::vector<std::string>{expected}) << set.call;
        }
        else
        {
            EXPECT_TRUE(calls.empty()) << set.call;
        }
    }
    EXPECT_EQ(Call("SimUnitSystem.GetVisHexHeading(unit)"), "1:0"); // the last set was -12 -> 0
}

TEST_F(SimUnitPreviewTest, SettersReachTheVisualWithWorkerZeroAndGettersReadMembers)
{
    SimUnitVis::Test::AddUnit(kUnitId, 3, 0.0f);
    SimUnitVis::MemberState charging;
    charging.animState = "Charge";
    charging.damageState = 20;
    charging.duration = 2.0f;
    charging.elapsed = 2.0f;
    charging.x = 1.0f;
    charging.y = 2.0f;
    charging.z = 3.0f;
    charging.heading = 0.5f;
    charging.pitch = 0.25f;
    charging.roll = -0.25f;
    SimUnitVis::Test::SetMemberState(kUnitId, 1, charging);
    SimUnitVis::MemberArtState art;
    art.unitType = "UNIT_SCOUT";
    art.type = "Human";
    art.culture = "North";
    art.variation = nullptr;
    art.attachments = {{"Cape", "Red", "Back"}, {"Lamp", nullptr, "Hand"}};
    SimUnitVis::Test::SetMemberArtState(kUnitId, 2, art);
    const std::string formation = std::to_string(GameCore::MakeHash("FORMATION_WEDGE"));

    const struct
    {
        const char* call;
        const char* result;
        std::string recorded; // after "0 <call> <id>"
    } cases[] = {
        {"SimUnitSystem.SetAnimationState(unit, 'Idle', -1)", "0", "SetAnimationState Idle"},
        {"SimUnitSystem.SetAnimationState(unit, 'Walk')", "0", "SetAnimationState Walk"},
        {"SimUnitSystem.SetAnimationState(unit, 'Run', 0)", "0", "SetMemberAnimationState 0 Run"},
        {"SimUnitSystem.GetVisMemberState(unit, 0).AnimState", "1:Run", ""},
        {"SimUnitSystem.SetAnimationState(unit)", "0", "SetAnimationState (null)"},
        {"SimUnitSystem.SetVisFormation(unit)", "0", "SetFormation 4294967295"},
        {"SimUnitSystem.SetVisFormation(unit, 5.7)", "0", "SetFormation 5"},
        {"SimUnitSystem.SetVisFormation(unit, 'FORMATION_WEDGE')", "0", "SetFormation " + formation},
        {"SimUnitSystem.SetVisFormation(unit, true)", "0", "SetFormation 0"},
        {"SimUnitSystem.SetVisMemberAnimationState(unit)", "0", "SetMemberAnimationState 0 (null)"},
        {"SimUnitSystem.GetVisMemberState(unit, 0).AnimState", "1:nil", ""},
        {"SimUnitSystem.SetVisMemberHeading(unit, 2, 1.5)", "0", "SetMemberHeading 2 1.5"},
        {"SimUnitSystem.SetVisMemberPitchRoll(unit, 2, 0.1, 0.2)", "0", "SetMemberPitchRoll 2 0.1 0.2"},
        {"SimUnitSystem.ChangeVisMemberArtVariation(unit, 1, 4)", "0", "ChangeMemberArtVariation 1 4"},
        {"SimUnitSystem.ChangeVisMemberArtAttachment(unit, 1, 2, 3)", "0", "ChangeMemberArtAttachment 1 2 3"},
        {"SimUnitSystem.ChangeVisMemberArtAttachmentTint(unit, 4, 5, 6)", "0",
         "ChangeMemberArtAttachmentTint 4 5 6"},
        {"SimUnitSystem.SetVisMemberDamage(unit, 0, 100)", "0", "SetMemberDamage 0 100"},
        {"SimUnitSystem.GetVisMemberState(unit, 0).IsDead", "1:1", ""},
        {"SimUnitSystem.SetVisMemberDamage(unit, 0, 99)", "0", "SetMemberDamage 0 99"},
        {"SimUnitSystem.GetVisMemberState(unit).IsDead", "1:0", ""},
        {"SimUnitSystem.GetVisMemberState(unit, 1)",
         "1:{AnimState=Charge,DamageState=20,Duration=2,Elapsed=2,Heading=0.5,IsComplete=1,IsDead=0,Pitch=0."
         "25,"
         "Roll=-0.25,x=1,y=2,z=3}",
         ""},
        {"SimUnitSystem.GetVisMemberState(unit, 2).IsComplete", "1:0", ""},
        {"SimUnitSystem.GetVisMemberState(unit, 2).Heading", "1:1.5", ""},
        {"SimUnitSystem.GetVisMemberState(unit, 3)", "0", ""},
        {"SimUnitSystem.GetVisMemberState(unit, -1)", "0", ""},
        {"SimUnitSystem.GetVisMemberArtState(unit, 2)",
         "1:{Attachments={1={Name=Cape,Point=Back,TintColor=Red},2={Name=Lamp,Point=Hand}},Culture=North,"
         "Type=Human,UnitType=UNIT_SCOUT}",
         ""},
        {"SimUnitSystem.GetVisMemberArtState(unit, 5)", "0", ""},
        {"SimUnitSystem.GetVisMemberCount(unit)", "1:3", ""},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Call(c.call), c.result) << c.call;
        const std::vector<std::string> calls = SimUnitVis::Test::TakeCalls();
        if (c.recorded.empty())
        {
            EXPECT_TRUE(calls.empty()) << c.call;
            continue;
        }
        const size_t space = c.recorded.find(' ');
        EXPECT_EQ(calls, std::vector<std::string>{"0 " + c.recorded.substr(0, space) + " " + kUnit +
                                                  c.recorded.substr(space)})
            << c.call;
    }

    // A value that is not a unit: nothing reaches the visual, getters answer 0 or nothing.
    for (const char* what : {"other", "plot", "42", "nil", "'unit'"})
    {
        const std::string w(what);
        EXPECT_EQ(Call("SimUnitSystem.SetAnimationState(" + w + ", 'Idle')"), "0") << what;
        EXPECT_EQ(Call("SimUnitSystem.SetVisFormation(" + w + ", 3)"), "0") << what;
        EXPECT_EQ(Call("SimUnitSystem.SetVisMemberDamage(" + w + ", 0, 100)"), "0") << what;
        EXPECT_EQ(Call("SimUnitSystem.GetVisHeading(" + w + ")"), "1:0") << what;
        EXPECT_EQ(Call("SimUnitSystem.GetVisHexHeading(" + w + ")"), "1:0") << what;
        EXPECT_EQ(Call("SimUnitSystem.GetVisMemberCount(" + w + ")"), "1:0") << what;
        EXPECT_EQ(Call("SimUnitSystem.GetVisMemberState(" + w + ")"), "0") << what;
        EXPECT_EQ(Call("SimUnitSystem.GetVisMemberArtState(" + w + ")"), "0") << what;
        EXPECT_TRUE(SimUnitVis::Test::TakeCalls().empty()) << what;
    }
    // A unit without a visual: its calls arrive, and change nothing.
    SimUnitVis::Test::Reset();
    EXPECT_EQ(Call("SimUnitSystem.GetVisMemberCount(unit)"), "1:0");
    EXPECT_EQ(Call("SimUnitSystem.GetVisMemberState(unit)"), "0");
    EXPECT_EQ(Call("SimUnitSystem.SetVisHexHeading(unit, 1)"), "0");
    EXPECT_TRUE(SimUnitVis::Test::TakeCalls().empty());
}

float RisingTerrain(float x, float y)
{
    return x + y;
}

void TenColumns(int32_t index, int32_t& x, int32_t& y)
{
    x = index % 10;
    y = index / 10;
}

TEST_F(SimUnitPreviewTest, PreviewObjectsAreCreatedMovedReadAndDestroyed)
{
    GenericObjectSystem::Test::AddAsset("Tower");
    GenericObjectSystem::Test::AddAsset("Well");
    GenericObjectSystem::Test::SetTerrainHeight(&RisingTerrain);
    GenericObjectSystem::SetPlotLocator(&TenColumns);
    const std::string tower = std::to_string(Platform::HashString("Tower"));
    const std::string well = std::to_string(Platform::HashString("Well"));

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
        {"AssetPreview.Create('Tower', 1, 2)", "1:1"},    // on the terrain: z = 3
        {"AssetPreview.Create('Tower', 1, 2, 9)", "1:2"}, // at the given height
        {"AssetPreview.Create('Well', plot)", "1:3"},     // plot 23: column 3, row 2
        {"AssetPreview.Create('Nothing', 4)", "1:4"},     // an unknown asset, y missing = 0
        {"AssetPreview.GetInstanceCount()", "1:4"},
        {"AssetPreview.GetInstanceInfoByIndex()", "1:{id=1,orientation=0,scale=1,type=Tower,x=1,y=2,z=3}"},
        {"AssetPreview.GetInstanceInfoByIndex(1)", "1:{id=2,orientation=0,scale=1,type=Tower,x=1,y=2,z=9}"},
        {"AssetPreview.GetInstanceInfoByID(3)", "1:{id=3,orientation=0,scale=1,type=Well,x=30,y=20,z=50}"},
        {"AssetPreview.GetInstanceInfoByID(4).type", "1:"},
        {"AssetPreview.GetInstanceInfoByIndex(4)", "0"},
        {"AssetPreview.GetInstanceInfoByIndex(-1)", "0"},
        {"AssetPreview.GetInstanceInfoByID(99)", "0"},
        {"AssetPreview.SetInstancePosition(1, 5, 6)", "0"},
        {"AssetPreview.GetInstanceInfoByID(1).z", "1:11"},
        {"AssetPreview.SetInstancePosition(1, 5, 6, 7)", "0"},
        {"AssetPreview.GetInstanceInfoByID(1).z", "1:7"},
        {"AssetPreview.SetInstanceScale(1, 2.5)", "0"},
        {"AssetPreview.SetInstanceOrientation(1, 0.5)", "0"},
        {"AssetPreview.GetInstanceInfoByID(1)", "1:{id=1,orientation=0.5,scale=2.5,type=Tower,x=5,y=6,z=7}"},
        {"AssetPreview.SetInstanceScale(99, 2)", "0"},
        {"AssetPreview.DestroyAt(other)", "0"},
        {"AssetPreview.DestroyAt(23)", "0"},
        {"AssetPreview.GetInstanceCount()", "1:4"},
        {"AssetPreview.DestroyAt(plot)", "0"},
        {"AssetPreview.GetInstanceInfoByID(3)", "0"},
        {"AssetPreview.Destroy(2)", "0"},
        {"AssetPreview.Destroy()", "0"},
        {"AssetPreview.GetInstanceCount()", "1:2"},
        {"AssetPreview.DestroyAll()", "0"},
        {"AssetPreview.GetInstanceCount()", "1:0"},
        {"AssetPreview.Create('Well', 0, 0)", "1:5"}, // ids keep counting
    };
    for (const auto& c : cases)
        EXPECT_EQ(Call(c.call), c.result) << c.call;

    const std::vector<std::string> expected = {
        "CreateAt2D 1 2 " + tower,
        "CreateAt 1 2 9 " + tower,
        "CreateAtPlot 23 " + well,
        "CreateAt2D 4 0 " + std::to_string(Platform::HashString("Nothing")),
        "SetInstancePosition2D 1 5 6",
        "SetInstancePosition 1 5 6 7",
        "SetInstanceScale 1 2.5",
        "SetInstanceOrientation 1 0.5",
        "SetInstanceScale 99 2",
        "DestroyAtPlot 23",
        "Destroy 2",
        "Destroy 0",
        "DestroyAll",
        "CreateAt2D 0 0 " + well,
    };
    EXPECT_EQ(GenericObjectSystem::Test::TakeCalls(), expected);
}

// Script input the table must survive: coordinates that are not finite, wrong argument types,
// ids out of any range and a loop that creates far too many instances.
TEST_F(SimUnitPreviewTest, PreviewRefusesHostileInputWithClearResults)
{
    GenericObjectSystem::Test::AddAsset("Tower");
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
        {"AssetPreview.Create('Tower', 1e30, 2, 3)", "1:1"}, // large but finite
        {"AssetPreview.Create({}, 'a', {})", "1:2"},         // no name, no numbers: an empty instance at 0
        {"AssetPreview.GetInstanceInfoByID(2)", "1:{id=2,orientation=0,scale=1,type=,x=0,y=0,z=0}"},
        {"AssetPreview.SetInstancePosition(1, 0/0, 5)", "0"},
        {"AssetPreview.SetInstancePosition(1, 4, 5, math.huge)", "0"},
        {"AssetPreview.SetInstanceScale(1, 0/0)", "0"},
        {"AssetPreview.SetInstanceOrientation(1, -math.huge)", "0"},
        {"AssetPreview.GetInstanceInfoByID(1)", "1:{id=1,orientation=0,scale=1,type=Tower,x=1.0000000150475e+30,y=2,z=3}"},
        {"AssetPreview.SetInstanceScale(1, -2)", "0"}, // finite: kept
        {"AssetPreview.GetInstanceInfoByID(1).scale", "1:-2"},
        {"AssetPreview.GetInstanceInfoByID(1e300)", "0"},
        {"AssetPreview.GetInstanceInfoByIndex(0/0)", "1:{id=1,orientation=0,scale=-2,type=Tower,x=1.0000000150475e+30,y=2,z=3}"},
        {"AssetPreview.Destroy(-1e300)", "0"},
        {"AssetPreview.GetAssetName('x')", "1:Tower"},
        {"AssetPreview.GetInstanceCount()", "1:2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Call(c.call), c.result) << c.call;

    static std::vector<std::string> s_log;
    s_log.clear();
    const auto previous = EXP_SetLogEventCallback([](const char16_t* name, const void* text, uint32_t length, uint32_t) {
        if (name && std::u16string_view(name) == u"Lua.log" && text)
            s_log.emplace_back(static_cast<const char*>(text), length);
    });
    // 100,000 creations stop at 65,536 live instances, with one log line.
    EXPECT_EQ(Call("(function() local refused, last = 0, 0 for i = 1, 100000 do local id = AssetPreview.Create('Tower', i, 0) "
                   "if id < 0 then refused = refused + 1 else last = id end end return refused, last end)()"),
              "2:34466:65536");
    EXP_SetLogEventCallback(previous);
    EXPECT_EQ(Call("AssetPreview.GetInstanceCount()"), "1:65536");
    size_t capLines = 0;
    for (const std::string& line : s_log)
        capLines += line.find("65536 instances exist") != std::string::npos ? 1 : 0;
    EXPECT_EQ(capLines, 1u) << "one line, not one a refusal";
    // Ids keep counting once there is room again.
    EXPECT_EQ(Call("AssetPreview.Destroy(1)"), "0");
    EXPECT_EQ(Call("AssetPreview.Create('Tower', 0, 0)"), "1:65537");
}

// The marks: only marked tables of the asked kind resolve, a plot object gives its position
// wherever plots are read, and a mark goes with its table.
TEST_F(SimUnitPreviewTest, OnlyMarkedTablesResolveAndMarksAreWeak)
{
    LuaSystem::ScopedLock lock;
    lua_State* thread = Thread();
    const struct
    {
        const char* global;
        bool unit;
        bool plot;
    } values[] = {
        {"unit", true, false}, {"plot", false, true}, {"other", false, false}, {"nothing", false, false}};
    for (const auto& v : values)
    {
        lua_getglobal(thread, v.global);
        GameCore::GameDataQuery* unit = GameCore::GetGameDataQuery(thread, -1);
        GameCore::GameDataQuery* plot = GameCore::GetPlotDataQuery(thread, lua_gettop(thread));
        EXPECT_EQ(unit != nullptr, v.unit) << v.global;
        EXPECT_EQ(plot != nullptr, v.plot) << v.global;
        if (unit)
        {
            EXPECT_EQ(unit->GetId(), kUnitId);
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
    lua_pushnumber(thread, 5);
    GameCore::MarkDataObject(thread, -1, GameCore::DataObjectKind::Unit, 1); // not a table: ignored
    EXPECT_EQ(GameCore::GetGameDataQuery(thread, -1), nullptr);
    lua_pop(thread, 1);

    // Dropping the script's last reference lets the table and its mark go.
    lua_gc(thread, LUA_GCCOLLECT, 0);
    EXPECT_EQ(GameCore::CountDataObjectMarks(thread), 2u);
    lua_pushnil(thread);
    lua_setglobal(thread, "unit");
    lua_gc(thread, LUA_GCCOLLECT, 0);
    EXPECT_EQ(GameCore::CountDataObjectMarks(thread), 1u);
}
} // namespace
