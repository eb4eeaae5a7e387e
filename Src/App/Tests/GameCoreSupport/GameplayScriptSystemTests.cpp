// The gameplay script system: argument lists, and the operations the gameplay library calls
// (driven here through the sample library, which gets the object from host services).
#include "GameCoreTestSupport.h"

#include "App/GameCoreSupport/Host/GameCoreController.h"
#include "App/GameCoreSupport/Host/GameCoreHostServices.h"
#include "App/GameCoreSupport/Host/GameCore_Library.h"
#include "App/GameCoreSupport/Host/GameCore_ScriptSystem.h"
#include "App/Scripting/AppLuaScriptSystem.h"
#include "App/Scripting/ContextInstallation.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "LuaSystem/ErrorReporting.h"
#include "LuaSystem/LuaLock.h"
#include "LuaVM/LuaVM.h"
#include "Platform/TempHeap.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace GameplayScriptSystemTests
{
// Counts destructor calls in an int that the test owns. Several objects may share one counter, so
// it shows the total, and the counter must outlive every list that still holds such an object.
struct CountedObject final : GameCore::ScriptArgumentObject
{
    explicit CountedObject(int& destroyed) : m_rDestroyed(destroyed) {}
    ~CountedObject() override { ++m_rDestroyed; }
    int& m_rDestroyed;
};

TEST(GameplayArgumentLists, KindsGettersOwnershipAndGrowth)
{
    // Runs without the fixture and works on the host's own object, so the test itself has to
    // destroy the instance at its end.
    GameCoreScriptSystem* scripts = GameCoreScriptSystem::Get();
    auto* list = static_cast<TypedDataVariantParameters*>(scripts->CreateEmptyArgumentList());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCapacity(), 0u);
    // Kind 0 is the answer for a position that holds no value. In an empty list that is already so
    // for position 0.
    EXPECT_EQ(list->GetValueKind(0), 0u);

    int destroyed = 0;
    auto* object = new CountedObject(destroyed);
    // Each push answers the position of the new value, so the expected 0 to 6 also check that
    // nothing is skipped, nil included.
    EXPECT_EQ(list->PushInt(-7), 0u);
    EXPECT_EQ(list->PushFloat(2.5f), 1u);
    EXPECT_EQ(list->PushString("abcdef", 3), 2u); // only the given length, terminated
    EXPECT_EQ(list->PushBool(true), 3u);
    EXPECT_EQ(list->PushNil(), 4u);
    EXPECT_EQ(list->PushObject(object), 5u);
    EXPECT_EQ(list->PushString(nullptr, 9), 6u); // no bytes: the empty text
    // Kinds in push order: integer 4, float 5, text 3, bool 2, nil 1, object 6, and text 3 again
    // for the push without bytes.
    const uint32_t kinds[] = {4, 5, 3, 2, 1, 6, 3};
    for (uint32_t i = 0; i < 7; ++i)
        EXPECT_EQ(list->GetValueKind(i), kinds[i]) << i;
    EXPECT_EQ(list->GetValueKind(7), 0u); // index = count

    // The start values differ from everything pushed, so a getter that wrote its output before
    // failing would show.
    int32_t integer = 99;
    float number = 9.f;
    bool flag = false;
    const char* text = nullptr;
    GameCore::ScriptArgumentObject* got = nullptr;
    EXPECT_FALSE(list->GetInt(1, &integer)); // a float is not an integer
    EXPECT_FALSE(list->GetFloat(0, &number));
    EXPECT_FALSE(list->GetBool(7, &flag));
    EXPECT_EQ(integer, 99); // outputs untouched on failure
    EXPECT_EQ(number, 9.f);
    ASSERT_TRUE(list->GetInt(0, &integer));
    ASSERT_TRUE(list->GetFloat(1, &number));
    ASSERT_TRUE(list->GetString(2, &text));
    ASSERT_TRUE(list->GetBool(3, &flag));
    ASSERT_TRUE(list->GetObject(5, &got));
    EXPECT_EQ(integer, -7);
    EXPECT_EQ(number, 2.5f);
    EXPECT_STREQ(text, "abc");
    EXPECT_TRUE(flag);
    EXPECT_EQ(got, object);
    ASSERT_TRUE(list->GetString(6, &text));
    EXPECT_STREQ(text, "");

    // Position 0 without freeing the block: values released, the list usable again.
    list->Destroy(false);
    // The list owns a pushed object: releasing the values runs its destructor, which takes the
    // counter from 0 to 1.
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(list->GetCount(), 0u);
    // The first object is gone by now, so a second one is needed to see that the reused list still
    // frees what it holds.
    list->PushObject(new CountedObject(destroyed));
    scripts->DestroyArgumentList(list);
    EXPECT_EQ(destroyed, 2); // each object's destructor ran once
    // A null list is accepted and ignored.
    scripts->DestroyArgumentList(nullptr);

    // Capacity expected after a number of pushes. From 0 the first push moves to the inline 16,
    // the 17th doubles that to 32 and the 33rd to 64. A list reserved for 4 keeps 4 until the
    // fifth push, which takes it to the inline 16.
    struct GrowthCase
    {
        uint32_t reserved;
        uint32_t pushes;
        uint32_t capacity;
        bool inlineRoom;
    } const growth[] = {
        {0, 17, 32, false}, // past the inline room: twice the old capacity
        {4, 5, 16, true},   // requests up to 16 use the inline room
        {4, 4, 4, true},    // exactly the room asked for
        {40, 3, 40, false}, // an exact request beyond the inline room
        {0, 33, 64, false},
    };
    for (const GrowthCase& c : growth)
    {
        auto* grown = static_cast<TypedDataVariantParameters*>(scripts->CreateArgumentList(c.reserved));
        ASSERT_NE(grown, nullptr);
        // Even positions get text and odd ones three times their index, so position 5 holds 15.
        // Growth therefore has to carry over both text and plain numbers.
        for (uint32_t i = 0; i < c.pushes; ++i)
            ASSERT_EQ(i % 2 ? grown->PushInt(int32_t(i) * 3) : grown->PushString("v", 1), i);
        EXPECT_EQ(grown->GetCapacity(), c.capacity) << c.reserved << "/" << c.pushes;
        EXPECT_EQ(grown->UsesInlineRoom(), c.inlineRoom) << c.reserved << "/" << c.pushes;
        // Reads everything back after the last growth. A value lost or damaged by a move to larger
        // storage shows up here with its index.
        for (uint32_t i = 0; i < c.pushes; ++i)
        {
            const bool same = i % 2 ? grown->GetInt(i, &integer) && integer == int32_t(i) * 3
                                    : grown->GetString(i, &text) && std::strcmp(text, "v") == 0;
            EXPECT_TRUE(same) << i;
        }
        scripts->DestroyArgumentList(grown);
    }
    GameCoreScriptSystem::DestroyInstance();
}

TEST(GameplayArgumentLists, SixteenPlainValuesNeedOnlyTheListsBlock)
{
    Platform::TempHeap& heap = Platform::GetTempHeap();
    // The heap has to be ready before the list is created, because the live count below is meant
    // to see the list's block.
    ASSERT_GT(heap.Init(64 * 1024, nullptr), 0u);
    GameCoreScriptSystem* scripts = GameCoreScriptSystem::Get();
    auto* list = static_cast<TypedDataVariantParameters*>(scripts->CreateEmptyArgumentList());
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(heap.Contains(list));
    int destroyed = 0;
    // Position 3 gets an object and the other fifteen get integers, which fills the inline room
    // exactly. One more push would outgrow it.
    for (int32_t i = 0; i < 16; ++i)
        i == 3 ? list->PushObject(new CountedObject(destroyed)) : list->PushInt(i);
    // No storage of its own beyond the block: the values sit in the inline room.
    EXPECT_TRUE(list->UsesInlineRoom());
    EXPECT_EQ(heap.GetLiveCount(), 1u);
    scripts->DestroyArgumentList(list);
    EXPECT_EQ(heap.GetLiveCount(), 0u); // the block went back to the temp heap
    EXPECT_EQ(destroyed, 1);
    GameCoreScriptSystem::DestroyInstance();
    // The heap is closed last, after the list's block has gone back and the script system is
    // destroyed.
    EXPECT_TRUE(heap.Shutdown());
}

// Brings up the Lua system, an error sink and the sample library, then takes the script system
// from the library and not from the host, so that the tests use the pointer the library itself was
// given.
class GameplayScriptSystemTest : public GameCoreTest::GameCoreFixture
{
protected:
    void SetUp() override
    {
        GameCoreFixture::SetUp();
        ASSERT_NE(App::AppLuaScriptSystem::Create(), nullptr);
        // Script errors are collected in m_Reports. The sink keeps a pointer to this fixture, so
        // the previous sink has to be put back before the fixture ends.
        m_Previous =
            LuaSystem::SetErrorSink({this, [](void* self, const char* text) {
                                         static_cast<GameplayScriptSystemTest*>(self)->m_Reports.emplace_back(text);
                                     }});
        m_pContext = LoadSample();
        ASSERT_NE(m_pContext, nullptr);
        // Query answers an untyped pointer. The cast is right only for the id that belongs to
        // SampleScripts.
        m_pSample = static_cast<GameCoreSample::SampleScripts*>(m_pContext->Query(GameCoreSample::kSampleScriptsId));
        ASSERT_NE(m_pSample, nullptr);
        m_pScripts = m_pSample->ScriptSystem();
        ASSERT_NE(m_pScripts, nullptr);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse. The listener is cleared first because its user pointer may
        // refer to a test's local variable. The gameplay script system goes while the Lua system
        // is still there.
        App::SetInstallationListener(nullptr, nullptr);
        GameCoreScriptSystem::DestroyInstance();
        LuaSystem::RestoreErrorSink(m_Previous);
        App::AppLuaScriptSystem::Delete();
        GameCoreFixture::TearDown();
    }
    // Writes the text under the test's home folder and answers the path in UTF-16. The characters
    // are widened one by one, so names have to be ASCII. The temporary stream closes at the end of
    // its statement, so the file is complete before anyone loads it.
    std::u16string WriteScript(const std::string& name, const std::string& text) const
    {
        const std::string path = m_Home + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return std::u16string(path.begin(), path.end());
    }
    // Reads a global as text under the Lua lock. The text is copied before the pop, since Lua
    // keeps it only while the value is on the stack. Numbers arrive as text, while nil, booleans
    // and tables all give "(nil)".
    static std::string Global(lua_State* state, const char* name)
    {
        LuaSystem::ScopedLock lock;
        lua_getglobal(state, name);
        const char* text = lua_tostring(state, -1);
        std::string value = text ? text : "(nil)";
        lua_pop(state, 1);
        return value;
    }

    // The fixture deletes none of these three pointers. They are good only while the sample
    // library is loaded.
    GameCore::GameContext* m_pContext = nullptr;
    GameCoreSample::SampleScripts* m_pSample = nullptr;
    GameCore::IGameCoreScriptSystem* m_pScripts = nullptr;
    LuaSystem::ErrorSink m_Previous;
    std::vector<std::string> m_Reports;
};

TEST_F(GameplayScriptSystemTest, ContextsFilesAndStacks)
{
    // The library's pointer and the host's instance have to be one object. The cast makes both
    // sides the interface type before they are compared.
    EXPECT_EQ(m_pScripts, static_cast<GameCore::IGameCoreScriptSystem*>(GameCoreScriptSystem::Get()));
    std::vector<std::string> steps;
    // The callback is a plain function pointer and cannot capture, so the vector travels as the
    // user pointer. The listener is removed right after the one CreateContext call, which keeps
    // the later contexts out of the list.
    App::SetInstallationListener(
        [](void* user, const App::InstallStep& step) {
            static_cast<std::vector<std::string>*>(user)->push_back(step.name);
        },
        &steps);
    lua_State* state = m_pScripts->CreateContext("GameplayScripts");
    App::SetInstallationListener(nullptr, nullptr);
    ASSERT_NE(state, nullptr);
    // Comparing whole vectors makes the order of the steps part of the check, as well as their
    // names.
    EXPECT_EQ(steps, (std::vector<std::string>{"SetupEnvironment", "InstallEvents", "DIra", "LuaEvents",
                                               "UIEnumsLibrary", "AppUIEnumsLibrary", "Achievements", "DB", "GameInfo",
                                               "GlobalParameters", "Path", "Locale", "GameCore", "GameEvents"}));

    // The script joins three globals that the installation has to provide: the context's name, a
    // table and a number. If PopupPriority were absent, indexing it would raise an error and the
    // load would fail.
    const std::u16string probe = WriteScript(
        "Probe.lua", "Seen = StateName .. ' ' .. type(ButtonStates) .. ' ' .. tostring(PopupPriority.High)\n");
    ASSERT_TRUE(m_pScripts->LoadFile(state, probe.c_str()));
    EXPECT_EQ(Global(state, "Seen"), "GameplayScripts table 1000");
    // Checked before the broken script is loaded, so that only the good script can have caused a
    // report.
    EXPECT_TRUE(m_Reports.empty()) << m_Reports.front();
    const std::u16string broken = WriteScript("Broken.lua", "function (");
    EXPECT_FALSE(m_pScripts->LoadFile(state, broken.c_str()));
    EXPECT_FALSE(m_pScripts->LoadFile(nullptr, probe.c_str()));

    // A path longer than the buffer names no file, even when its first 259 characters do.
    std::u16string longPath = probe;
    // Pads the existing path with x to 300 characters, so its beginning still looks like the real
    // file.
    longPath.resize(300, u'x');
    struct ExistsCase
    {
        std::u16string path;
        bool resolve;
        bool exists;
    } const exists[] = {
        {probe, false, true},     {probe, true, true},     {probe + u"x", false, false},
        {longPath, false, false}, {longPath, true, false}, {u"", false, false},
    };
    // The probe is found with and without resolving, while one extra letter, an empty path or an
    // overlong one is not found.
    for (const ExistsCase& c : exists)
        EXPECT_EQ(m_pScripts->FileExists(c.path.c_str(), c.resolve), c.exists) << c.path.size() << c.resolve;
    EXPECT_FALSE(m_pScripts->FileExists(nullptr, true));

    // No modding framework: no gameplay scripts.
    EXPECT_EQ(m_pScripts->GetGameplayScriptCount(), 0u);
    EXPECT_EQ(m_pScripts->GetGameplayScriptPath(0), nullptr);

    char buffer[256];
    m_pScripts->DumpStack(state, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "Empty Stack");
    {
        LuaSystem::ScopedLock lock;
        lua_pushnil(state);
        lua_pushliteral(state, "a longer text than fits");
        char small[16];
        // The filler makes a missing terminator visible. Of the 16 bytes, 15 hold text and the
        // last one holds the terminator. The listing begins at the top of the stack, index -1.
        std::memset(small, '#', sizeof small);
        m_pScripts->DumpStack(state, small, sizeof small);
        EXPECT_EQ(std::string(small), "-1: string(a lo"); // cut, terminated, not overwritten
        // Clears the nil and the text, so that the following steps find the stack empty.
        lua_settop(state, 0);
    }

    // Two contexts of one name: dropping one leaves the other running; unknown states are
    // ignored.
    auto* system = GameCoreScriptSystem::Get();
    lua_State* first = m_pScripts->CreateContext("Twin");
    lua_State* second = m_pScripts->CreateContext("Twin");
    ASSERT_TRUE(first && second && first != second);
    // Three contexts: GameplayScripts from above and the two twins.
    EXPECT_EQ(system->GetContextCount(), 3u);
    // The main state was not created through this system, so the call must leave it and the count
    // alone.
    m_pScripts->DestroyContext(App::AppLuaScriptSystem::Get()->GetMainState());
    m_pScripts->DestroyContext(nullptr);
    EXPECT_EQ(system->GetContextCount(), 3u);
    m_pScripts->DestroyContext(first);
    EXPECT_EQ(system->GetContextCount(), 2u);
    // Running a script in the second twin proves that its state survived, which the count alone
    // would not.
    ASSERT_TRUE(m_pScripts->LoadFile(second, probe.c_str()));
    EXPECT_EQ(Global(second, "Seen"), "Twin table 1000");

    // Destroyed with host services when the library is unloaded: the library's contexts go
    // with it and the next library's system starts empty.
    GameCoreController::Get()->ClearGameContext();
    ASSERT_TRUE(GameCore::UnloadGameplayDll());
    EXPECT_EQ(GameCoreScriptSystem::Get()->GetContextCount(), 0u);
}

TEST_F(GameplayScriptSystemTest, TheLibrarysThreadCallsEventsLogsAndCollects)
{
    lua_State* state = m_pScripts->CreateContext("GameplayScripts");
    ASSERT_NE(state, nullptr);
    // The Lua event handler joins its arguments into Got. It uses select('#') because a trailing
    // nil would be lost in a table's length, and tostring because table.concat refuses nil and
    // booleans. The game event handler only counts its arguments and returns true.
    const std::u16string handler = WriteScript(
        "Handler.lua", "LuaEvents.SampleProbe.Add(function(...)\n"
                       "  local parts = {}\n"
                       "  for i = 1, select('#', ...) do parts[i] = tostring(select(i, ...)) end\n"
                       "  Got = table.concat(parts, ' ')\n"
                       "end)\n"
                       "GameEvents.SampleTurn.Add(function(...) GameGot = select('#', ...) return true end)\n");
    ASSERT_TRUE(m_pScripts->LoadFile(state, handler.c_str()));

    // The capture has to start before the probe runs, or the probe's log line would be missed.
    GameCoreTest::SinkCapture log(u"Lua.log");
    GameCoreSample::ScriptProbeResult result;
    m_pSample->RunFromOwnThread("SampleTurn", "SampleProbe", &result);
    EXPECT_TRUE(result.locked);
    EXPECT_EQ(result.count, 5u);
    // Integer, float, text, bool and object, in the order in which the script sees them as 7, 2.5,
    // probe, true and nil.
    EXPECT_EQ(std::vector<uint32_t>(result.kinds, result.kinds + 5), (std::vector<uint32_t>{4, 5, 3, 2, 6}));
    EXPECT_TRUE(result.gameEventRan);
    EXPECT_TRUE(result.luaEventReturned);
    // The object passed through two events but was destroyed once, so calling an event does not
    // free the arguments.
    EXPECT_EQ(result.objectsDestroyed, 1);
    EXPECT_EQ(Global(state, "Got"), "7 2.5 probe true nil"); // objects reach scripts as nil
    // The object that arrives as nil still counts as an argument, hence 5 and not 4.
    EXPECT_EQ(Global(state, "GameGot"), "5");
    const std::vector<std::string> lines = log.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Sample script probe 5\n"), lines.end());
    EXPECT_FALSE(LuaSystem::IsHeldByThisThread());

    // Kinds other than 0 to 2 do nothing and still answer true.
    {
        // Got still holds the text from the probe. Setting it to nil is what lets the next check
        // tell that no handler ran.
        LuaSystem::ScopedLock lock;
        lua_pushnil(state);
        lua_setglobal(state, "Got");
    }
    GameCore::ITypedDataVariantParameters* list = m_pScripts->CreateEmptyArgumentList();
    list->PushInt(1);
    EXPECT_TRUE(m_pScripts->CallLuaEvent(3, "SampleProbe", list));
    EXPECT_EQ(Global(state, "Got"), "(nil)");
    // The same list serves a second call, so the caller keeps it and frees it below. Kind 2
    // reaches the handler, which turns the single integer into "1".
    EXPECT_TRUE(m_pScripts->CallLuaEvent(2, "SampleProbe", list));
    EXPECT_EQ(Global(state, "Got"), "1");
    // An event without listeners and a null list are both accepted, and the answer is still true.
    EXPECT_TRUE(m_pScripts->CallLuaEvent(0, "NobodyListens", nullptr));
    m_pScripts->DestroyArgumentList(list);
    EXPECT_TRUE(m_Reports.empty()) << m_Reports.front();
}

TEST_F(GameplayScriptSystemTest, ValuesToAndFromLua)
{
    lua_State* state = m_pScripts->CreateContext("Values");
    ASSERT_NE(state, nullptr);
    // Held for the rest of the test, since nearly every step works directly on the state's stack.
    LuaSystem::ScopedLock lock;
    Data::TypedVariantMap map;
    map.SetInt(5, -3);
    map.SetString(6, "six");
    const float floats[] = {0.5f, 1.5f};
    // Two floats of 4 bytes each under one key. In Lua they become a table with the indices 1 and
    // 2.
    map.SetData(7, Data::dvt_Float, floats, 4, 2, Data::VF_Owned);
    // The outer map takes over the inner one, so the test does not delete it.
    Data::TypedVariantMap* inner = new Data::TypedVariantMap;
    inner->SetBool(1, true);
    map.SetMap(8, inner);
    m_pScripts->PushMap(state, &map, false);
    lua_setglobal(state, "M");
    m_pScripts->PushValue(state, map.Find(5));
    lua_setglobal(state, "V");
    // An empty map is pushed as nil and a filled one as a table.
    Data::TypedVariantMap empty;
    m_pScripts->PushMapOrNil(state, &empty, false);
    EXPECT_TRUE(lua_isnil(state, -1));
    m_pScripts->PushMapOrNil(state, &map, false);
    EXPECT_TRUE(lua_istable(state, -1));
    lua_settop(state, 0);
    // The numeric keys of the map are used as they are in Lua, and the nested map is a nested
    // table. The bool goes through tostring because table.concat accepts only text and numbers.
    ASSERT_EQ(luaL_dostring(state, "Shape = table.concat({M[5], M[6], M[7][1], M[7][2], tostring(M[8][1]), V}, ',')"),
              0);
    lua_getglobal(state, "Shape");
    EXPECT_STREQ(lua_tostring(state, -1), "-3,six,0.5,1.5,true,-3");
    lua_settop(state, 0);

    // One Lua value and what reading it must give. Tables and nil are refused and leave the type
    // at none. 3000000000 is above 2147483647, the largest 32-bit integer, and so comes back as a
    // float.
    struct ReadCase
    {
        const char* chunk;
        bool read;
        uint16_t type;
        double number; // Int and Float values; Bool 1 for true
        const char* text;
    } const reads[] = {
        {"return 2", true, Data::dvt_Int32, 2, nullptr},
        {"return -2.5", true, Data::dvt_Float, -2.5, nullptr},
        {"return true", true, Data::dvt_Bool, 1, nullptr},
        {"return 'x y'", true, Data::dvt_char8, 0, "x y"},
        {"return 3000000000", true, Data::dvt_Float, 3e9, nullptr}, // not a 32-bit integer
        {"return {}", false, Data::dvt_None, 0, nullptr},
        {"return nil", false, Data::dvt_None, 0, nullptr},
    };
    for (const ReadCase& c : reads)
    {
        // The chunk's result is left on top of the stack, which is why it is read at index -1.
        ASSERT_EQ(luaL_dostring(state, c.chunk), 0);
        // A fresh value for each row, so a refused read cannot show the type of the row before.
        Data::TypedVariant value;
        EXPECT_EQ(m_pScripts->ReadValue(state, &value, nullptr, -1), c.read) << c.chunk;
        EXPECT_EQ(value.m_eType, c.type) << c.chunk;
        const Data::Variant::Payload& payload = value.m_Value.m_Payload;
        if (c.type == Data::dvt_Int32)
        {
            EXPECT_EQ(payload.m_iValue, int32_t(c.number)) << c.chunk;
        }
        else if (c.type == Data::dvt_Float)
        {
            EXPECT_FLOAT_EQ(payload.m_fValue, float(c.number)) << c.chunk;
        }
        else if (c.type == Data::dvt_Bool)
        {
            EXPECT_EQ(payload.m_bValue, c.number != 0) << c.chunk;
        }
        else if (c.text)
        {
            EXPECT_STREQ(payload.m_pText, c.text) << c.chunk;
        }
        // Released only after the comparisons, since the payload's text is read through a pointer
        // in the value.
        value.Release(nullptr);
        lua_settop(state, 0);
    }
    Data::TypedVariant untouched;
    // The stack is empty here, so index 1 names no value and the read has to fail.
    EXPECT_FALSE(m_pScripts->ReadValue(state, &untouched, nullptr, 1)); // above the top
}
} // namespace GameplayScriptSystemTests
