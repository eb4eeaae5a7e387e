// Every method of every UI type a script can reach, called with nothing, nil, wrong types and
// extreme numbers, each inside pcall. The methods come from the binding's own tables (each
// object's type and its base types), so a new method is covered without a new line here. A
// call may raise an error or do something defined; it must never crash or trip a sanitizer.
#include "ContextTestSupport.h"

#include "LuaSystem/Exposure/Reflection.h"

#include <algorithm>
#include <set>

namespace
{
using KilnUITest::ContextTest;

// One of every control, each in a container of its own so a method that destroys children
// takes only its own subtree.
constexpr const char* kEveryControl =
    R"(<Context Name="Every">)"
    R"(<Container ID="c1"><ScrollAnim ID="ScrollAnim"/></Container><Container ID="c2"><FlipAnim ID="FlipAnim"/></Container>)"
    R"(<Container ID="c3"><SlideAnim ID="SlideAnim"/></Container><Container ID="c4"><AlphaAnim ID="AlphaAnim"/></Container>)"
    R"(<Container ID="c5"><Button ID="Button"/></Container><Container ID="c6"><TextButton ID="TextButton"/></Container>)"
    R"(<Container ID="c7"><Image ID="Image"/></Container><Container ID="c8"><Label ID="Label"/></Container>)"
    R"(<Container ID="c9"><Stack ID="Stack"><Container ID="s1"/></Stack></Container>)"
    R"(<Container ID="c10"><Context ID="Context"/></Container><Container ID="c11"><CheckBox ID="CheckBox"/></Container>)"
    R"(<Container ID="c12"><GridButton ID="GridButton" String="g"/></Container><Container ID="c13"><Grid ID="Grid"/></Container>)"
    R"(<Container ID="c14"><ScrollPanel ID="ScrollPanel" Vertical="1"><ScrollBar Length="10"/><Container ID="t"/></ScrollPanel></Container>)"
    R"(<Container ID="c15"><Meter ID="Meter"/></Container><Container ID="c16"><Bar ID="Bar"/></Container>)"
    R"(<Container ID="c17"><TextureBar ID="TextureBar"/></Container><Container ID="c18"><ColorBox ID="ColorBox"/></Container>)"
    R"(<Container ID="c19"><Drag ID="Drag"/></Container><Container ID="c20"><BoxButton ID="BoxButton"/></Container>)"
    R"(<Container ID="c21"><WorldAnchor ID="WorldAnchor"/></Container><Container ID="c22"><RadioButton ID="RadioButton"/></Container>)"
    R"(<Container ID="c23"><Slider ID="Slider"/></Container><Container ID="c24"><EditBox ID="EditBox"/></Container>)"
    R"(<Container ID="c25"><PullDown ID="PullDown"><ButtonData><Button ID="Face"/></ButtonData><GridData/>)"
    R"(<ScrollPanelData Vertical="1"/><StackData/><InstanceData Name="Row"><Button ID="Button"/></InstanceData></PullDown></Container>)"
    R"(<Container ID="c26"><SimplePullDown ID="SimplePullDown"/></Container>)"
    R"(<Container ID="c27"><TabControl ID="TabControl"><Container ID="TabContainer"><Container ID="P"/></Container></TabControl></Container>)"
    R"(<Container ID="c28"><Line ID="Line"/></Container><Container ID="c29"><Tutorial ID="Tutorial"/></Container>)"
    R"(<Container ID="c30"><Movie ID="Movie"/></Container><Container ID="c31"><Render ID="Render"/></Container>)"
    R"(<Container ID="c32"><Platform ID="Platform"/></Container>)"
    R"(<Container ID="c33"><ListBox ID="ListBox"><Stack ID="ListContainer"/><InstanceData Name="EntryInstance"><Button ID="Button"/></InstanceData></ListBox></Container>)"
    R"(<Container ID="c34"><MultiSelectListBox ID="MultiSelectListBox"><Stack ID="ListContainer"/></MultiSelectListBox></Container>)"
    R"(<Container ID="c35"><Graph ID="Graph"/></Container><Container ID="c36"><Container ID="Container"/></Container>)"
    R"(<Container ID="c37"><Box ID="Box"/></Container>)"
    R"(<Instance Name="Row"><Button ID="RowButton"/></Instance>)"
    R"(</Context>)";

// Gathers the bound objects: the named controls, then every global that is a bound object,
// then the context itself (last: some of its methods end the layout).
constexpr const char* kGather = R"(
    objects = {}
    local seen = {}
    local function add(name, value)
        local ok, data = pcall(function() return value.CData end)
        if type(value) == 'table' and ok and data ~= nil and not seen[value] then
            seen[value] = true
            objects[#objects + 1] = {name = name, object = value}
        end
    end
    local names = {}
    for name in pairs(Controls) do names[#names + 1] = name end
    table.sort(names)
    for _, name in ipairs(names) do add(name, Controls[name]) end
    local env = (getfenv and getfenv(1)) or _G or {}
    local globals = {}
    for name in pairs(env) do if name ~= 'ContextPtr' and name ~= 'Controls' then globals[#globals + 1] = name end end
    table.sort(globals)
    for _, name in ipairs(globals) do add(name, env[name]) end
    add('UIManager', UIManager)
    add('ContextPtr', ContextPtr)
    local huge = 1e308
    sets = {
        {n = 0}, {n = 1}, {n = 2}, {n = 3}, {n = 4},
        {'x', n = 1}, {'x', 'y', n = 2}, {'x', nil, n = 2}, {'x', nil, nil, n = 3},
        {{}, n = 1}, {{}, {}, n = 2}, {'x', {}, n = 2}, {print, n = 1}, {true, n = 1},
        {huge, n = 1}, {0/0, n = 1}, {-huge, huge, n = 2}, {0/0, 0/0, 0/0, n = 3}, {2^31, -2^31 - 1, n = 2},
        {'x', huge, 0/0, n = 3}, {1, 'x', n = 2}, {-1, -1, -1, -1, n = 4}, {ContextPtr, n = 1},
        {ContextPtr, 0/0, n = 2}, {{CData = 1}, n = 1},
        {'Row', nil, n = 2}, {'Row', 'x', n = 2}, {'Row', 0/0, n = 2}, {'Row', {}, 'x', n = 3},
        {'Row', {}, nil, 0/0, n = 4}, {'Row', {}, ContextPtr, huge, n = 4}, {'Row', nil, nil, n = 3},
    }
    local unpack = unpack or function(t, i, j)
        if i > j then return end
        return t[i], unpack(t, i + 1, j)
    end
    function Hammer(object, methods)
        local calls = 0
        for _, name in ipairs(methods) do
            local method = object[name]
            for _, set in ipairs(sets) do
                pcall(method, object, unpack(set, 1, set.n))
                calls = calls + 1
            end
        end
        return calls
    end
)";

// The method names of the value on top of the stack: its type's table and its base types'
// (what the type's metatable and each `BaseType` below it register).
std::vector<std::string> MethodNames(lua_State* state)
{
    std::set<std::string> names;
    if (!lua_getmetatable(state, -1))
        return {};
    for (int depth = 0; depth < 16 && lua_istable(state, -1); ++depth)
    {
        // The binding keys each type's method table by the type's metatable.
        Lua::Reflection::PushExposedMembers(state);
        lua_pushvalue(state, -2);
        lua_rawget(state, -2);
        if (lua_istable(state, -1))
        {
            lua_pushnil(state);
            while (lua_next(state, -2))
            {
                if (lua_type(state, -2) == LUA_TSTRING && lua_isfunction(state, -1))
                    names.insert(lua_tostring(state, -2));
                lua_pop(state, 1);
            }
        }
        lua_pop(state, 2);
        lua_getfield(state, -1, "BaseType");
        lua_remove(state, -2);
    }
    lua_pop(state, 1);
    std::vector<std::string> ordered(names.begin(), names.end());
    // What takes the object or its children away goes last.
    std::stable_partition(ordered.begin(), ordered.end(), [](const std::string& name) {
        return name.rfind("Destroy", 0) != 0 && name.rfind("Release", 0) != 0;
    });
    return ordered;
}

TEST_F(ContextTest, EveryMethodSurvivesHostileArguments)
{
    Platform::SetLogRoot(nullptr);
    KilnUI::LuaContext* context = Load("Every", kEveryControl, kGather);
    ASSERT_NE(context, nullptr);
    ASSERT_EQ(Global(context, "Hammer"), "function") << Reports();
    size_t objects = 0, calls = 0, methods = 0;
    std::set<std::string> types;
    for (int index = 1;; ++index)
    {
        // What the calls registered (handlers, callbacks, animations) runs once.
        Update(0.1f);
        KilnUI::ScopedUILock ui;
        LuaSystem::ScopedLock lua;
        lua_State* thread = context->GetThread()->GetThread();
        const int top = lua_gettop(thread);
        lua_getglobal(thread, "objects");
        lua_rawgeti(thread, -1, index);
        if (!lua_istable(thread, -1))
        {
            lua_settop(thread, top);
            break;
        }
        lua_getfield(thread, -1, "name");
        const std::string name = lua_tostring(thread, -1) ? lua_tostring(thread, -1) : "?";
        lua_pop(thread, 1);
        lua_getfield(thread, -1, "object");
        const std::vector<std::string> names = MethodNames(thread);
        lua_getglobal(thread, "Hammer");
        lua_pushvalue(thread, -2);
        lua_createtable(thread, static_cast<int>(names.size()), 0);
        for (size_t i = 0; i < names.size(); ++i)
        {
            lua_pushstring(thread, names[i].c_str());
            lua_rawseti(thread, -2, static_cast<int>(i + 1));
        }
        SCOPED_TRACE(name);

        ASSERT_EQ(lua_pcall(thread, 2, 1, 0), 0) << lua_tostring(thread, -1);
        calls += static_cast<size_t>(lua_tonumber(thread, -1));
        lua_settop(thread, top);
        methods += names.size();
        ++objects;
        m_Reports.clear();
    }
    // Every control of the layout and the managers were reached, each with its methods.
    EXPECT_GE(objects, 40u);
    EXPECT_GT(methods, 1000u);
    EXPECT_GT(calls, methods * 20);
    // The manager still answers.
    ASSERT_TRUE(Run(context, "alive = tostring(UIManager ~= nil)")) << Reports();
    EXPECT_EQ(Global(context, "alive"), "true");
}
} // namespace
