// Native exposure: the global registry, describers, TypeInfo and IsNull, the exposure tables
// and DIra.
#include "LuaTestSupport.h"

#include "LuaSystem/Exposure/AppInstances.h"
#include "LuaSystem/Exposure/DIra.h"
#include "LuaSystem/Exposure/GlobalRegistry.h"
#include "LuaSystem/Exposure/LiveObjects.h"
#include "LuaSystem/Exposure/Reflection.h"
#include "LuaSystem/Exposure/TypeInfo.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaThread.h"
#include "LuaSystem/NativeGuard.h"
#include "LuaSystem/Sandbox.h"

#include <memory>

namespace
{
int g_iMarker = 0;

int Marker(lua_State* state)
{
    lua_pushinteger(state, ++g_iMarker);
    return 1;
}

class Exposure : public LuaTest::ScriptSystemTest
{
protected:
    void SetUp() override
    {
        static const bool s_registered = [] {
            TypeExposures::AddGlobalFunction("TypeInfo", &LuaSystem::Guarded<LuaSystem::LuaTypeInfo>,
                                             &LuaSystem::DescribeTypeInfo);
            TypeExposures::AddGlobalFunction("IsNull", &LuaSystem::Guarded<LuaSystem::LuaIsNull>,
                                             &LuaSystem::DescribeIsNull);
            TypeExposures::AddGlobalFunction("Marker", &Marker, nullptr);
            return true;
        }();
        (void)s_registered;
        ScriptSystemTest::SetUp();
    }
    void TearDown() override
    {
        m_Threads.clear();
        ScriptSystemTest::TearDown();
    }

    lua_State* Thread()
    {
        m_Threads.emplace_back(m_pSystem->CreateContext(0));
        m_Threads.back()->SetupEnvironment(LuaSystem::kSandboxRestricted);
        EXPECT_TRUE(LuaSystem::InstallDIra(m_Threads.back()->GetThread())) << AllReports();
        return m_Threads.back()->GetThread();
    }

    std::string Eval(lua_State* thread, const std::string& expression)
    {
        const std::string code = "r = tostring(" + expression + ")";
        if (!Run(code.c_str(), thread))
            return "<failed: " + AllReports() + ">";
        return Global("r", thread);
    }

    std::vector<std::unique_ptr<LuaSystem::LuaThread>> m_Threads;
};

TEST_F(Exposure, TypeInfoIsNullAndDescribers)
{
    lua_State* thread = Thread();
    {
        // Two native types: Widget derives from Base; Loop is its own base.
        LuaSystem::ScopedLock lock;
        lua_State* L = Main();
        static int s_object = 0;
        lua_pushlightuserdata(thread, nullptr);
        lua_setglobal(thread, "nullPointer");
        lua_pushlightuserdata(thread, &s_object);
        lua_setglobal(thread, "pointer");
        lua_newtable(L); // Base
        lua_pushliteral(L, "Base");
        lua_setfield(L, -2, "CTypeName");
        lua_newtable(L); // Widget
        lua_pushliteral(L, "Widget");
        lua_setfield(L, -2, "CTypeName");
        lua_pushvalue(L, -2);
        lua_setfield(L, -2, "BaseType");
        Lua::Reflection::PushExposedMembers(L);
        lua_pushvalue(L, -2);
        lua_newtable(L);
        lua_pushcfunction(L, &LuaSystem::Guarded<LuaSystem::LuaIsNull>);
        lua_setfield(L, -2, "Check");
        lua_rawset(L, -3);
        lua_pop(L, 1);
        lua_xmove(L, thread, 2);
        lua_setglobal(thread, "widgetType");
        lua_pop(thread, 1);
        ASSERT_TRUE(Run("loopType = {CTypeName = 'Loop'} loopType.BaseType = loopType", thread));
    }
    const struct
    {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"IsNull({CData = nullPointer})", "true"},
        {"IsNull({})", "true"},
        {"IsNull({CData = 5})", "true"},
        {"IsNull({CData = pointer})", "false"},
        {"IsNull(5)", "false"},
        {"IsNull(pointer)", "false"},
        {"IsNull(coroutine.create(function() end))", "false"},
        {"select('#', IsNull())", "0"},
        {"select('#', TypeInfo(1, 2))", "0"},
        {"TypeInfo(5)", "number"},
        {"TypeInfo(setmetatable({}, {}))", "table"},
        {"TypeInfo(pointer)", "userdata"},
        {"TypeInfo(coroutine.create(function() end))", "thread"},
        {"TypeInfo(setmetatable({}, widgetType))",
         "table representing C++ Object: Widget\nMember Functions:\nfunction: "},
        {"string.find(TypeInfo(setmetatable({}, widgetType)), '\\nParent Type: Base$') ~= nil", "true"},
        {"string.find(TypeInfo(setmetatable({}, loopType)), 'Loop', 1, true)", "32"},
        {"IsNull", "CFunction: IsNull"},
        {"TypeInfo", "CFunction: TypeInfo"},
        {"Marker", "function: 0x"},
        {"function() end", "function: 0x"},
        {"getmetatable(print)", "false"},
        {"select(2, pcall(function() ExposedTypes.X = 1 end))", "Attempt to modify read-only table"},
        {"select(2, pcall(function() ExposedMembers.X = 1 end))", "Attempt to modify read-only table"},
        {"select(2, pcall(function() Scriptpal[1][print] = 'x' end))", "Attempt to modify read-only table"},
        {"type(ExposedTypes[1])", "table"},
    };
    for (const auto& c : cases)
    {
        const std::string result = Eval(thread, c.expression);
        EXPECT_NE(result.find(c.expected), std::string::npos) << c.expression << " gave " << result;
    }
    EXPECT_NE(AllReports().find("IsNull could not be called: requires 1 argument but received 0."), std::string::npos);
    EXPECT_NE(AllReports().find("TypeInfo could not be called: requires 1 argument but received 2."),
              std::string::npos);
}

TEST_F(Exposure, RegistryIgnoresEntriesBeyondItsCapacity)
{
    TypeExposures::GlobalRegistry& registry = TypeExposures::GetGlobalRegistry();
    const uint64_t before = registry.m_uEntryCount;
    for (uint64_t i = before; i < TypeExposures::GlobalRegistry::kCapacity; ++i)
        ASSERT_TRUE(TypeExposures::AddGlobalFunction("Filler", &Marker, nullptr));
    EXPECT_FALSE(TypeExposures::AddGlobalFunction("OneTooMany", &Marker, nullptr));
    EXPECT_EQ(registry.m_uEntryCount, TypeExposures::GlobalRegistry::kCapacity);
    EXPECT_STRNE(registry.m_aEntries[TypeExposures::GlobalRegistry::kCapacity - 1].m_pName, "OneTooMany");
    EXPECT_EQ(registry.m_aEntries[before].m_iIndex, -1);
    registry.m_uEntryCount = before;
}

TEST_F(Exposure, DIraIsBuiltOnceAndCopiedPerThread)
{
    const int builds = LuaSystem::DIraBuildCount();
    lua_State* one = Thread();
    lua_State* two = Thread();
    EXPECT_EQ(LuaSystem::DIraBuildCount(), builds + 1);
    ASSERT_TRUE(Run("IsNull = nil Marker = 5", one)) << AllReports();
    EXPECT_EQ(Eval(two, "IsNull"), "CFunction: IsNull");
    EXPECT_EQ(Eval(two, "type(Marker)"), "function");
    EXPECT_EQ(Eval(two, "type(ExposedTypes)"), "table");
    // The temporary thread is gone again: only the two contexts remain.
    LuaSystem::ScopedLock lock;
    lua_getglobal(Main(), "Threads");
    int count = 0;
    lua_pushnil(Main());
    while (lua_next(Main(), -2))
    {
        lua_pop(Main(), 1);
        ++count;
    }
    lua_pop(Main(), 1);
    EXPECT_EQ(count, 2);
}
} // namespace

namespace
{
struct Gadget
{
    int pokes = 0;
};

int Poke(lua_State* state)
{
    auto* gadget = static_cast<Gadget*>(LuaSystem::AppInstances::GetInstance(state, 1, "Gadget", true));
    ++gadget->pokes;
    return 0;
}

int PokeOther(lua_State* state)
{
    LuaSystem::AppInstances::GetInstance(state, 1, "Gadget", true);
    auto* other = static_cast<Gadget*>(LuaSystem::AppInstances::GetInstance(state, 2, "Gadget", true));
    ++other->pokes;
    return 0;
}

TEST_F(Exposure, ApplicationInstancesTrustOnlyLiveObjectsOfTheirType)
{
    Gadget gadget;
    Gadget destroyed;
    int widget = 0;
    LuaSystem::LiveObjects::Register(&gadget, "Gadget");
    LuaSystem::LiveObjects::Register(&widget, "Widget");
    LuaSystem::LiveObjects::Register(&widget, "Gizmo"); // one object, two exposed types
    {
        LuaSystem::ScopedLock lock;
        lua_State* L = Main();
        LuaSystem::AppInstances::PushTypeTable(L, "Gadget");
        lua_pushcfunction(L, &LuaSystem::Guarded<Poke>);
        lua_setfield(L, -2, "Poke");
        lua_pushcfunction(L, &LuaSystem::Guarded<PokeOther>);
        lua_setfield(L, -2, "PokeOther");
        lua_pop(L, 1);
        LuaSystem::AppInstances::PushInstance(L, "Gadget", &gadget);
        LuaSystem::AppInstances::PushInstance(L, "Gadget", &gadget);
        EXPECT_TRUE(lua_rawequal(L, -1, -2)); // one table per object
        lua_setglobal(L, "g");
        lua_pop(L, 1);
        LuaSystem::AppInstances::PushInstance(L, "Widget", &widget);
        lua_setglobal(L, "w");
        LuaSystem::AppInstances::PushInstance(L, "Gadget", &destroyed); // never registered
        lua_setglobal(L, "gone");
        LuaSystem::AppInstances::PushInstance(L, "Gadget", nullptr);
        EXPECT_TRUE(lua_isnil(L, -1));
        lua_pop(L, 1);
    }
    const char* kNotValid = "Not a valid instance.  Either the instance is NULL or you used '.' instead of ':'.";
    const struct
    {
        const char* code;
        const char* error; // null: runs
        int pokes;
    } cases[] = {
        {"g:Poke()", nullptr, 1},
        {"g.Poke()", kNotValid, 0},
        {"g:PokeOther(g)", nullptr, 1},
        {"g:PokeOther(5)", "Instance does not exist.", 0},
        {"setmetatable({__instance = w.__instance}, getmetatable(g)):Poke()", kNotValid, 0},
        {"gone:Poke()", kNotValid, 0},
        {"g.Poke({__instance = g.__instance})", kNotValid, 0},
    };
    for (const auto& c : cases)
    {
        ClearReports();
        const int before = gadget.pokes;
        const bool ran = Run(c.code);
        EXPECT_EQ(ran, c.error == nullptr) << c.code;
        if (c.error)
        {
            EXPECT_NE(AllReports().find(c.error), std::string::npos) << c.code << ": " << AllReports();
        }
        EXPECT_EQ(gadget.pokes - before, c.pokes) << c.code;
        EXPECT_EQ(destroyed.pokes, 0);
    }
    LuaSystem::LiveObjects::Unregister(&widget, "Gizmo");
    EXPECT_TRUE(LuaSystem::LiveObjects::IsLive(&widget, "Widget"));
    LuaSystem::LiveObjects::UnregisterAll(&gadget);
    EXPECT_FALSE(Run("g:Poke()"));
    EXPECT_EQ(gadget.pokes, 2);
    LuaSystem::LiveObjects::UnregisterAll(&widget);
}
} // namespace
