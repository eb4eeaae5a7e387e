/*
 * Runs Lua snippets against a small sample world and captures the events they post. Set-up loads
 * the sample, places its units and cities, subscribes listeners and creates a script context. A
 * snippet's events wait in the serial and local-machine queues until they are published; the
 * listeners then copy each one into a single shared list, which the fixture empties into the
 * test's hands. A test therefore sees nothing until it publishes, and leftovers have to be flushed
 * before the snippet whose records it wants.
 */
#pragma once
// Shared by the UI table tests: the sample's fixed world with a game-core UI manager, one
// script context, and the records the UI functions post, as their queues deliver them.
#include "GameCoreTestSupport.h"

#include "App/GameCoreSupport/Context/GameCore_Interfaces.h"
#include "App/GameCoreSupport/Host/GameCore_DataQuery.h"
#include "App/GameCoreSupport/UI/GameCoreUIManager.h"
#include "App/Scripting/AppLuaScriptSystem.h"
#include "Events/Systems/EventSystem_LocalMachine.h"
#include "Events/Systems/EventSystem_Serial.h"
#include "LuaSystem/LuaThread.h"
#include "LuaSystem/ScriptLoading.h"
#include "LuaVM/LuaVM.h"
#include "Platform/TextHash.h"

// Needs the Lua API declared first.
#include "App/Scripting/Tests/ScriptTestSupport.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace UITableTesting
{
struct Record
{
    std::string name;
    std::vector<uint8_t> payload;

    // Copies the bytes out, so the offset needs no alignment. A read past the end gives zero: in
    // an 8-byte payload an int32_t at 4 fits, one at 8 returns 0. An expected 0 thus does not
    // prove that the field exists.
    template <typename T> T At(size_t offset) const
    {
        T value{};
        if (offset + sizeof(T) <= payload.size())
            std::memcpy(&value, payload.data() + offset, sizeof(T));
        return value;
    }
};

// The listeners are plain functions subscribed without a context pointer, so they reach the list
// through this function.
inline std::vector<Record>& Seen()
{
    static std::vector<Record> seen;
    return seen;
}

template <typename E> void Note(void*, const void* payload)
{
    const auto* bytes = static_cast<const uint8_t*>(payload);
    std::string name = E::kName;
    // Keeps what follows the first "::", so E::kName must contain one; tests compare these short
    // names.
    name = name.substr(name.find("::") + 2);
    // The payload is copied because the record outlives the callback. Its length is kRecordSize
    // less 16: reading an int32_t at offset 28 needs 32 bytes, so a kRecordSize of at least 48.
    Seen().push_back(Record{name, std::vector<uint8_t>(bytes, bytes + E::kRecordSize - 16)});
}

template <typename E> void Listen()
{
    Events::Subscribe<E>(Events::ListenerDelegate(nullptr, &Note<E>));
}

// A plot object of the tests: a table {plotX = x, plotY = y}.
inline bool ReadTestPlot(lua_State* state, int index, int32_t& x, int32_t& y)
{
    if (!lua_istable(state, index))
        return false;
    lua_getfield(state, index, "plotX");
    // The first field now lies on the stack, so a negative index has to reach one deeper: -1
    // becomes -2. A positive index still names the same slot.
    lua_getfield(state, index < 0 ? index - 1 : index, "plotY");
    // Checks the real type, so numeric text is refused. On failure x and y stay untouched.
    const bool numbers = lua_type(state, -1) == LUA_TNUMBER && lua_type(state, -2) == LUA_TNUMBER;
    if (numbers)
    {
        x = static_cast<int32_t>(lua_tonumber(state, -2));
        y = static_cast<int32_t>(lua_tonumber(state, -1));
    }
    // Both fields are popped on either outcome, leaving the stack as it was found.
    lua_pop(state, 2);
    return numbers;
}

class UITableTest : public GameCoreTest::GameCoreFixture
{
protected:
    void SetUp() override
    {
        GameCoreFixture::SetUp();
        // Player 0 is made the local player before the sample loads; the assert further down stops
        // the set-up if that did not take effect.
        setenv("AUREVANT_SAMPLE_LOCAL_PLAYER", "0", 1);
        GameCore::GameContext* context = LoadSample();
        ASSERT_NE(context, nullptr);
        m_pStats = Stats(context);
        GameCore::SetGameInterfaces(context);
        ASSERT_EQ(GameCore::GetLocalPlayerID(), 0);
        // Units 0, 1, 2 of player 0 at x 5, 7, 2 (row 5); cities 0 and 1 at (9, 9), (3, 4).
        const int32_t xs[] = {5, 7, 2};
        for (int32_t u = 0; u < 3; ++u)
        {
            m_pStats->unitX[0][u] = xs[u];
            m_pStats->unitY[0][u] = 5;
        }
        m_pStats->cityX[0][0] = 9;
        m_pStats->cityY[0][0] = 9;
        m_pStats->cityX[0][1] = 3;
        m_pStats->cityY[0][1] = 4;
        GameCore::SetPlotObjectReaderForTests(&ReadTestPlot);

        // Drops events still queued before the listeners are added, so they cannot reach this
        // test.
        EventSystem_Serial::Discard();
        EventSystem_LocalMachine::Discard();
        Listen<SerialEvent::UnitSelectionChanged>();
        Listen<SerialEvent::CitySelectionChanged>();
        Listen<SerialEvent::DistrictSelectionChanged>();
        Listen<SerialEvent::AllUnitsDeselected>();
        Listen<SerialEvent::AllCitiesDeselected>();
        Listen<SerialEvent::AllDistrictsDeselected>();
        Listen<SerialEvent::LensClear>();
        Listen<SerialEvent::InterfaceModeChanged>();
        Listen<LocalMachineEvent::Camera_SetPosition>();
        Listen<LocalMachineEvent::Camera_SetZoom>();
        Listen<LocalMachineEvent::Camera_FocusPan>();
        Listen<LocalMachineEvent::Camera_FocusUpdate>();
        Listen<LocalMachineEvent::Camera_FocusDrag>();
        Listen<LocalMachineEvent::Camera_OrbitDrag>();
        Listen<LocalMachineEvent::Camera_SetTiltMode>();
        Listen<LocalMachineEvent::Camera_SetFixedTilt>();
        Listen<LocalMachineEvent::ToggleGrid>();
        Listen<LocalMachineEvent::SetWorldRenderView>();
        Listen<LocalMachineEvent::UserSetupWarning>();
        Seen().clear();

        App::GameCoreUIManager::SetInstance(new App::GameCoreUIManager());
        m_pManager = App::GameCoreUIManager::GetInstance();
        m_pManager->BeginGameView();

        m_pSystem = App::AppLuaScriptSystem::Create();
        ASSERT_NE(m_pSystem, nullptr);
        m_Context.reset(m_pSystem->CreateContext(0));
        m_pSystem->InitializeContext(m_Context.get());
        // Throws away whatever the set-up itself posted.
        Delivered();
    }
    void TearDown() override
    {
        // The context goes before the system that created it is deleted.
        m_Context.reset();
        App::AppLuaScriptSystem::Delete();
        App::GameCoreUIManager::SetInstance(nullptr);
        GameCore::SetPlotObjectReaderForTests(nullptr);
        EventSystem_Serial::Discard();
        EventSystem_LocalMachine::Discard();
        GameCore::ClearGameInterfaces();
        GameCoreFixture::TearDown();
    }

    bool Run(const std::string& code) { return LuaSystem::RunString(m_Context->GetThread(), code.c_str()); }
    std::string Eval(const std::string& code) { return ScriptTestSupport::EvalToString(m_Context->GetThread(), code); }
    // Everything posted since the last call, as the publishes deliver it (serial first).
    static std::vector<Record> Delivered()
    {
        // Serial events come first whatever order the script posted them in, so a selection change
        // precedes its camera move in the result.
        EventSystem_Serial::Publish();
        EventSystem_LocalMachine::Publish();
        std::vector<Record> seen;
        // The swap also empties the shared list for the next call.
        seen.swap(Seen());
        return seen;
    }
    // The records the code posts.
    std::vector<Record> Posted(const std::string& code)
    {
        // Flushes records of earlier Run and Eval calls, so the result holds only what this code
        // posts.
        Delivered();
        EXPECT_TRUE(Run(code)) << code;
        return Delivered();
    }
    static std::vector<std::string> Names(const std::vector<Record>& records)
    {
        std::vector<std::string> names;
        for (const Record& record : records)
            names.push_back(record.name);
        return names;
    }

    // Points into the loaded sample: tests write through it to change the world under a running
    // script context.
    GameCoreSample::SampleStats* m_pStats = nullptr;
    App::GameCoreUIManager* m_pManager = nullptr;
    App::AppLuaScriptSystem* m_pSystem = nullptr;
    std::unique_ptr<LuaSystem::LuaThread> m_Context;
};
} // namespace UITableTesting
