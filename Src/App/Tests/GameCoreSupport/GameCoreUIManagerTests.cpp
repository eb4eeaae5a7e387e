// The game-core UI manager over the sample's fixed world: selections and their events, the
// frame update (cycle rebuilds, the cycle-advance timer, the end-turn refresh), the reset of
// cycles and focus, held game-core events, and replacing the instance.
#include "GameCoreTestSupport.h"

#include "App/GameCoreSupport/Configuration/UserConfiguration.h"
#include "App/GameCoreSupport/Context/GameCore_Interfaces.h"
#include "App/GameCoreSupport/UI/GameCoreUIManager.h"
#include "AppHost/Config.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Systems/EventSystem_LocalMachine.h"
#include "Events/Systems/EventSystem_Serial.h"
#include "KilnUI/Events/UIEventSystem.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
using App::GameCoreUIManager;
using GameCore::ComponentRef;

// What the manager posted, in posting order per queue.
struct ManagerSeen
{
    std::vector<std::string> serial;
    std::vector<std::string> camera;
    int endTurnDirty = 0;
};

ManagerSeen& Seen()
{
    static ManagerSeen seen;
    return seen;
}

template <typename E> void NoteSerial(void*, const void* payload)
{
    std::string text = E::kName;
    if constexpr (std::is_same_v<typename E::Data, SerialEvent::UnitSelectionData>)
    {
        const auto* data = static_cast<const SerialEvent::UnitSelectionData*>(payload);
        text += " " + std::to_string(data->m_Unit.m_sKey) + "," + std::to_string(data->m_Unit.m_iID) + " " +
                std::to_string(data->m_bSelected);
    }
    else if constexpr (std::is_same_v<typename E::Data, SerialEvent::SelectionData>)
    {
        const auto* data = static_cast<const SerialEvent::SelectionData*>(payload);
        text += " " + std::to_string(data->m_iOwner) + "," + std::to_string(data->m_iID) + " " +
                std::to_string(data->m_bSelected);
    }
    else if constexpr (std::is_same_v<typename E::Data, SerialEvent::LensClearData>)
    {
        const auto* data = static_cast<const SerialEvent::LensClearData*>(payload);
        text += " " + std::to_string(data->m_uLayer) + " " + std::to_string(data->m_bWholeLayer);
    }
    Seen().serial.push_back(text);
}

void NoteCamera(void*, const void* payload)
{
    const auto* data = static_cast<const LocalMachineEvent::CameraSetPositionData*>(payload);
    Seen().camera.push_back(std::to_string(data->m_uFlags) + " " + std::to_string(data->m_iHexX) + "," +
                            std::to_string(data->m_iHexY));
}

void NoteEndTurnDirty(void*, const void*)
{
    ++Seen().endTurnDirty;
}

template <typename E> void ListenSerial()
{
    Events::Subscribe<E>(Events::ListenerDelegate(nullptr, &NoteSerial<E>));
}

class GameCoreUIManagerTest : public GameCoreTest::GameCoreFixture
{
protected:
    static AppHost::Config* Store() { return s_pStore; }
    void SetUp() override
    {
        GameCoreFixture::SetUp();
        setenv("AUREVANT_SAMPLE_LOCAL_PLAYER", "0", 1);
        GameCore::GameContext* context = LoadSample();
        ASSERT_NE(context, nullptr);
        m_pStats = Stats(context);
        GameCore::SetGameInterfaces(context);
        ASSERT_EQ(GameCore::GetLocalPlayerID(), 0);
        // Units 0, 1, 2 of player 0 at x 5, 7, 2; city 0 at (9, 9).
        const int32_t xs[] = {5, 7, 2};
        for (int32_t u = 0; u < 3; ++u)
        {
            m_pStats->unitX[0][u] = xs[u];
            m_pStats->unitY[0][u] = 5;
        }
        m_pStats->cityX[0][0] = 9;
        m_pStats->cityY[0][0] = 9;

        ::UserConfiguration::DeclareUserOptions(m_Store);
        s_pStore = &m_Store;
        ::UserConfiguration::SetStoreSourceForTests(&GameCoreUIManagerTest::Store);
        SetAutoCycle(true);

        EventSystem_Serial::Discard();
        ListenSerial<SerialEvent::UnitSelectionChanged>();
        ListenSerial<SerialEvent::CitySelectionChanged>();
        ListenSerial<SerialEvent::AllUnitsDeselected>();
        ListenSerial<SerialEvent::AllCitiesDeselected>();
        ListenSerial<SerialEvent::CycleUnitSelectionRequest>();
        ListenSerial<SerialEvent::LensClear>();
        Events::Subscribe<LocalMachineEvent::Camera_SetPosition>(Events::ListenerDelegate(nullptr, &NoteCamera));
        Events::Subscribe<GameCoreEvent::EndTurnDirty>(Events::ListenerDelegate(nullptr, &NoteEndTurnDirty));
        Seen() = ManagerSeen{};

        GameCoreUIManager::SetInstance(new GameCoreUIManager());
        m_pManager = GameCoreUIManager::GetInstance();
        m_pManager->BeginGameView();
    }
    void TearDown() override
    {
        GameCoreUIManager::SetInstance(nullptr);
        EventSystem_Serial::Discard();
        ::UserConfiguration::SetStoreSourceForTests(nullptr);
        ::UserConfiguration::Get()->ResetForTests();
        s_pStore = nullptr;
        GameCore::ClearGameInterfaces();
        GameCoreFixture::TearDown();
    }
    void SetAutoCycle(bool on)
    {
        AppHost::Config options;
        ::UserConfiguration::DeclareUserOptions(options);
        options.SetInt(AppHost::Config::SectionId("Gameplay"), AppHost::Config::KeyId("AutoUnitCycle"), on ? 1 : 0);
        ::UserConfiguration* user = ::UserConfiguration::Get();
        user->ResetForTests();
        user->Initialize();
        user->LoadOptions(options);
        ASSERT_EQ(user->IsAutoUnitCycle(), on);
    }
    // Everything posted since the last call, delivered.
    static ManagerSeen Delivered()
    {
        EventSystem_Serial::Publish();
        g_EventSystemLocalMachine.Publish();
        EventSystem_GameCore::Publish();
        ManagerSeen seen = Seen();
        Seen() = ManagerSeen{};
        return seen;
    }
    static ComponentRef Unit(int32_t id) { return ComponentRef{0, GameCore::kComponentUnit, id}; }
    static ComponentRef City(int32_t id) { return ComponentRef{0, GameCore::kComponentCity, id}; }
    std::vector<int32_t> SelectedUnitIds() const
    {
        std::vector<int32_t> ids;
        for (const ComponentRef& unit : m_pManager->GetSelectedUnits())
            ids.push_back(unit.id);
        return ids;
    }

    AppHost::Config m_Store;
    static inline AppHost::Config* s_pStore = nullptr;
    GameCoreSample::SampleStats* m_pStats = nullptr;
    GameCoreUIManager* m_pManager = nullptr;
};

TEST_F(GameCoreUIManagerTest, SelectionEventsComeInOrder)
{
    Delivered();
    m_pManager->SelectCity(City(0), true);
    ManagerSeen seen = Delivered();
    EXPECT_EQ(seen.serial, (std::vector<std::string>{"SerialEvent::CitySelectionChanged 0,0 1"}));
    EXPECT_EQ(seen.camera, (std::vector<std::string>{"1 9,9"}));

    // Selecting a unit deselects the city first; selecting it again posts nothing.
    m_pManager->SelectUnit(Unit(1), false);
    m_pManager->SelectUnit(Unit(1), false);
    seen = Delivered();
    EXPECT_EQ(seen.serial, (std::vector<std::string>{"SerialEvent::CitySelectionChanged 0,0 0",
                                                     "SerialEvent::UnitSelectionChanged 0,1 1"}));
    EXPECT_TRUE(seen.camera.empty());
    EXPECT_TRUE(m_pManager->GetSelectedCities().empty());

    // A unit deselection clears the selection layer before it says so.
    EXPECT_TRUE(m_pManager->DeselectUnit(Unit(1)));
    EXPECT_FALSE(m_pManager->DeselectUnit(Unit(1)));
    seen = Delivered();
    EXPECT_EQ(seen.serial,
              (std::vector<std::string>{"SerialEvent::LensClear 41 1", "SerialEvent::UnitSelectionChanged 0,1 0"}));

    // (-1, -1) deselects all and says so, even when nothing was selected.
    m_pManager->SelectUnit(ComponentRef{-1, GameCore::kComponentUnit, -1}, false);
    EXPECT_EQ(Delivered().serial, (std::vector<std::string>{"SerialEvent::AllUnitsDeselected"}));
    // Only the local player's cities can be selected.
    m_pManager->SelectCity(ComponentRef{1, GameCore::kComponentCity, 7}, false);
    EXPECT_TRUE(m_pManager->GetSelectedCities().empty());
}

TEST_F(GameCoreUIManagerTest, ResetCyclesAndFocusSelectsAndFocuses)
{
    // AutoUnitCycle off: the lists are rebuilt, bit 0 set, nothing selected.
    SetAutoCycle(false);
    EXPECT_FALSE(m_pManager->ResetCyclesAndFocus(true));
    EXPECT_EQ(m_pManager->GetUnitCycleList().GetCount(), 3);
    EXPECT_EQ(m_pManager->GetCityCycleList().GetEntries().size(), 1u);
    EXPECT_TRUE(m_pManager->GetFlags() & GameCoreUIManager::kEndTurnDirty);
    EXPECT_TRUE(m_pManager->GetSelectedUnits().empty());

    // With it on: the first unit of the cycle is selected and the camera goes to it.
    SetAutoCycle(true);
    Delivered();
    EXPECT_TRUE(m_pManager->ResetCyclesAndFocus(true));
    EXPECT_EQ(SelectedUnitIds(), (std::vector<int32_t>{0}));
    EXPECT_EQ(Delivered().camera, (std::vector<std::string>{"33 5,5"}));

    // A wonder reveal suppresses exactly one camera move.
    m_pManager->SetFlags(GameCoreUIManager::kWonderReveal);
    EXPECT_FALSE(m_pManager->ResetCyclesAndFocus(true));
    EXPECT_TRUE(Delivered().camera.empty());
    EXPECT_TRUE(m_pManager->ResetCyclesAndFocus(true));
    EXPECT_EQ(Delivered().camera.size(), 1u);

    // A player who cannot act looks at the first city.
    setenv("AUREVANT_SAMPLE_CANNOT_ACT", "1", 1);
    EXPECT_TRUE(m_pManager->ResetCyclesAndFocus(false));
    unsetenv("AUREVANT_SAMPLE_CANNOT_ACT");
    EXPECT_EQ(Delivered().camera, (std::vector<std::string>{"1 9,9"}));
}

TEST_F(GameCoreUIManagerTest, UpdateReplacesALostSelectionAndRunsTheTimer)
{
    m_pManager->ResetCyclesAndFocus(true);
    ASSERT_EQ(SelectedUnitIds(), (std::vector<int32_t>{0}));
    // The end-turn refresh goes out once at the next frame.
    m_pManager->Update(0.0f);
    m_pManager->Update(0.0f);
    EXPECT_EQ(Delivered().endTurnDirty, 1);

    // The only selected unit leaves the map: the next frame selects the first of a new cycle.
    m_pStats->unitX[0][0] = -9999;
    m_pManager->DeselectUnit(Unit(0));
    m_pManager->SetFlags(GameCoreUIManager::kSelectedUnitLost);
    m_pManager->Update(0.0f);
    EXPECT_EQ(SelectedUnitIds(), (std::vector<int32_t>{1}));
    EXPECT_EQ(m_pManager->GetUnitCycleList().GetCount(), 2);
    // A selected unit that stops being a candidate does the same.
    m_pStats->unitExcluded[0][1] = true;
    m_pManager->Update(0.0f);
    EXPECT_EQ(SelectedUnitIds(), (std::vector<int32_t>{2}));
    Delivered();

    // The timer: reaching exactly 0 asks for the next unit once; 0 is never counted down.
    m_pManager->SetCycleAdvanceTimer(0.5f);
    m_pManager->Update(0.25f);
    EXPECT_TRUE(Delivered().serial.empty());
    m_pManager->Update(0.25f);
    m_pManager->Update(0.25f);
    EXPECT_EQ(Delivered().serial, (std::vector<std::string>{"SerialEvent::CycleUnitSelectionRequest"}));
    EXPECT_EQ(m_pManager->GetCycleAdvanceTimer(), 0.0f);
}

void HoldWhileDispatched(void*, const void* payload)
{
    const uint32_t sequence = *static_cast<const uint32_t*>(payload);
    GameCoreUIManager::GetInstance()->ReferenceEvent(sequence);
}

TEST_F(GameCoreUIManagerTest, HeldEventsStayUntilReleased)
{
    GameCoreEvent::EndTurnBlockingChanged::Data payload{};
    uint32_t first = 0;
    {
        GameCoreEventQueue::Posted<GameCoreEvent::EndTurnBlockingChanged> posted(g_EventSystemGameCore.CurrentQueue(),
                                                                                 payload);
        ASSERT_TRUE(posted);
        first = posted->m_uSequence;
    }
    Events::Subscribe<GameCoreEvent::EndTurnBlockingChanged>(Events::ListenerDelegate(nullptr, &HoldWhileDispatched));
    EventSystem_GameCore::Publish();
    ASSERT_EQ(m_pManager->GetReferencedEvents(), (std::vector<uint32_t>{first}));
    EventSystem_GameCore::RemoveListener(GameCoreEvent::EndTurnBlockingChanged::kNumber,
                                         Events::ListenerDelegate(nullptr, &HoldWhileDispatched),
                                         &g_EventSystemGameCore);
    // The held record survives the next publish.
    EventSystem_GameCore::Publish();
    GameCoreEventKey* key = GameCoreEventQueue::FindBySequence(&g_EventSystemGameCore.m_Queue, first);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->m_iHoldCount, 1);

    // An id that is not on the read side is not remembered; releasing it changes no count
    // but clears a matching pause id.
    m_pManager->SetPauseEvent(first + 1000);
    EXPECT_EQ(m_pManager->GetPauseEvent(), first + 1000);
    EXPECT_EQ(m_pManager->GetReferencedEvents(), (std::vector<uint32_t>{first}));
    m_pManager->ReleaseEvent(first + 1000);
    EXPECT_EQ(m_pManager->GetPauseEvent(), 0u);
    m_pManager->SetPauseEvent(0);
    EXPECT_EQ(key->m_iHoldCount, 1);

    // Released twice: the count stops at 0 and the record goes at the next publish.
    m_pManager->ReleaseEvent(first);
    m_pManager->ReleaseEvent(first);
    EXPECT_EQ(key->m_iHoldCount, 0);
    EXPECT_TRUE(m_pManager->GetReferencedEvents().empty());
    EventSystem_GameCore::Publish();
    EXPECT_EQ(GameCoreEventQueue::FindBySequence(&g_EventSystemGameCore.m_Queue, first), nullptr);
}

TEST_F(GameCoreUIManagerTest, ReplacingTheInstanceLeavesNothingOfTheOld)
{
    m_pManager->ReferenceEvent(1);
    m_pManager->SelectUnit(Unit(2), false);
    // Twice in a row, as bootstrap does it; the old lenses' listener and art registration go
    // with the old manager (ASan would report a later call into it).
    GameCoreUIManager::SetInstance(nullptr);
    GameCoreUIManager::SetInstance(new GameCoreUIManager());
    GameCoreUIManager::SetInstance(new GameCoreUIManager());
    m_pManager = GameCoreUIManager::GetInstance();
    EXPECT_TRUE(m_pManager->GetSelectedUnits().empty());
    EXPECT_FALSE(m_pManager->GetLensManager().IsEnabled());
    EXPECT_EQ(m_pManager->GetDefaultCycleAdvanceDelay(), 0.0f);
    UIEvent::UIE_SystemUpdateUIData update{};
    Events::Raise<UIEvent::SystemUpdateUI>(update);
    // The turn bits the message bridge writes (6 and 7) outlive a game view's start.
    m_pManager->SetFlags(0xFF);
    m_pManager->BeginGameView();
    EXPECT_EQ(m_pManager->GetFlags(), GameCoreUIManager::kSkipNextAutoEndTurn | GameCoreUIManager::kCanEndTurn);
    EXPECT_TRUE(m_pManager->GetLensManager().IsEnabled());
    EXPECT_EQ(m_pManager->GetInterfaceMode(), GameCoreUIManager::kSelectionInterfaceMode);
    EXPECT_EQ(m_pManager->GetDefaultCycleAdvanceDelay(), 0.7f);
    EXPECT_TRUE(m_pManager->IsMovementPathOn());
    m_pManager->EndGameView();
    EXPECT_FALSE(m_pManager->GetLensManager().IsListening());
}
// Posts a game-core record whose data bytes the caller fills (offsets as the listeners read
// them, the sequence word at 0 included).
template <typename E> void PostGameCoreRecord(const std::function<void(uint8_t*)>& fill)
{
    typename E::Data payload{};
    fill(reinterpret_cast<uint8_t*>(&payload));
    GameCoreEventQueue::Posted<E> posted(g_EventSystemGameCore.CurrentQueue(), payload);
    ASSERT_TRUE(posted);
}

void PublishAll()
{
    EventSystem_GameCore::Publish();
    g_EventSystemLocalMachine.Publish();
    EventSystem_Serial::Publish();
}

TEST_F(GameCoreUIManagerTest, ListenersFollowTheGame)
{
    ASSERT_TRUE(m_pManager->IsSubscribed());
    m_pManager->ResetCyclesAndFocus(true);
    m_pManager->Update(0.0f);
    ASSERT_EQ(SelectedUnitIds(), (std::vector<int32_t>{0}));
    PublishAll();
    Seen() = ManagerSeen{};

    // The cursor: a valid position, then one off the map.
    for (bool valid : {true, false})
    {
        if (auto record = Events::Queue<LocalMachineEvent::CursorHexPositionChanged>())
        {
            record->m_iX = 3;
            record->m_iY = 4;
            record->m_iPlot = 323;
            record->m_bOnMap = valid ? 1 : 0;
        }
        PublishAll();
        int32_t x = 0, y = 0, plot = 0;
        m_pManager->GetCursorPlot(x, y, plot);
        EXPECT_EQ(x, valid ? 3 : -9999);
        EXPECT_EQ(y, valid ? 4 : -9999);
        EXPECT_EQ(plot, valid ? 323 : -1);
    }

    // End-turn blocking: one EndTurnDirty at the next frame, none at the one after.
    PostGameCoreRecord<GameCoreEvent::EndTurnBlockingChanged>([](uint8_t*) {});
    PublishAll();
    m_pManager->Update(0.0f);
    m_pManager->Update(0.0f);
    PublishAll();
    EXPECT_EQ(Seen().endTurnDirty, 1);

    // The selected unit leaves the map: deselected now, replaced at the next frame.
    m_pStats->unitX[0][0] = -9999;
    PostGameCoreRecord<GameCoreEvent::UnitRemovedFromMap>([](uint8_t* data) {
        const int16_t player = 0, type = GameCore::kComponentUnit;
        const int32_t id = 0;
        std::memcpy(data + 8, &player, 2);
        std::memcpy(data + 10, &type, 2);
        std::memcpy(data + 12, &id, 4);
    });
    PublishAll();
    EXPECT_TRUE(m_pManager->GetSelectedUnits().empty());
    EXPECT_TRUE(m_pManager->GetFlags() & GameCoreUIManager::kSelectedUnitLost);
    m_pManager->Update(0.0f);
    EXPECT_EQ(SelectedUnitIds(), (std::vector<int32_t>{1}));

    // Another local player: units of other players are deselected.
    m_pManager->GetSelectedUnits().push_back(ComponentRef{1, GameCore::kComponentUnit, 2});
    PostGameCoreRecord<GameCoreEvent::LocalPlayerChanged>([](uint8_t* data) {
        const int32_t player = 0;
        std::memcpy(data + 4, &player, 4);
    });
    PublishAll();
    EXPECT_EQ(SelectedUnitIds(), (std::vector<int32_t>{1}));

    // A wonder reveal is remembered until the next reset.
    if (Events::Queue<LocalMachineEvent::BeginWonderReveal>())
    {
    }
    PublishAll();
    EXPECT_TRUE(m_pManager->GetFlags() & GameCoreUIManager::kWonderReveal);

    // Stopped: nothing reaches the manager any more.
    m_pManager->EndGameView();
    EXPECT_FALSE(m_pManager->IsSubscribed());
    if (auto record = Events::Queue<LocalMachineEvent::CursorHexPositionChanged>())
        record->m_bOnMap = 1;
    PublishAll();
    int32_t x = 0, y = 0, plot = 0;
    m_pManager->GetCursorPlot(x, y, plot);
    EXPECT_EQ(x, -9999);
}

TEST_F(GameCoreUIManagerTest, AReplacedManagerHearsNothing)
{
    ASSERT_TRUE(m_pManager->IsSubscribed());
    GameCoreUIManager::SetInstance(nullptr);
    GameCoreUIManager::SetInstance(new GameCoreUIManager());
    m_pManager = GameCoreUIManager::GetInstance();
    // Records for the old manager's listeners: ASan reports any call into it.
    PostGameCoreRecord<GameCoreEvent::EndTurnBlockingChanged>([](uint8_t*) {});
    if (auto record = Events::Queue<LocalMachineEvent::CursorHexPositionChanged>())
        record->m_bOnMap = 1;
    PublishAll();
    EXPECT_FALSE(m_pManager->GetFlags() & GameCoreUIManager::kEndTurnDirty);
}
TEST_F(GameCoreUIManagerTest, CyclingWalksTheListWithWrap)
{
    // Units at x 5, 7, 2: the cycle from unit 0 is 0, 1 (7), 2 (2).
    m_pManager->ResetCyclesAndFocus(true);
    ASSERT_EQ(SelectedUnitIds(), (std::vector<int32_t>{0}));
    const ComponentRef none{-1, GameCore::kComponentUnit, -1};
    struct Step
    {
        bool forward, ready;
        bool found;
        int32_t selected;
    };
    m_pStats->unitReady[0][2] = true;
    const Step steps[] = {
        {true, false, true, 1},  {true, false, true, 2}, {true, false, true, 0}, // wraps
        {false, false, true, 2},                                                 // back, wrapping
        {true, true, true, 2},                                                   // only unit 2 is ready
    };
    for (const Step& step : steps)
    {
        EXPECT_EQ(m_pManager->SelectCycledUnit(none, step.forward, step.ready), step.found);
        EXPECT_EQ(SelectedUnitIds(), (std::vector<int32_t>{step.selected}));
    }
    m_pStats->unitReady[0][2] = false;
    EXPECT_FALSE(m_pManager->SelectCycledUnit(none, true, true));
    // The camera follows each cycled selection.
    Delivered();
    EXPECT_TRUE(m_pManager->SelectCycledUnit(none, true, false));
    EXPECT_EQ(Delivered().camera, (std::vector<std::string>{"1 5,5"}));

    // Cities: the one on the map is selected (and the unit deselected).
    EXPECT_TRUE(m_pManager->SelectCycledCity(ComponentRef{-1, GameCore::kComponentCity, -1}, true));
    EXPECT_EQ(m_pManager->GetSelectedCities().size(), 1u);
    EXPECT_TRUE(m_pManager->GetSelectedUnits().empty());
}
} // namespace

// Rules A and C wait for the game view: without it (no application here) the head's wait
// and move records leave the timer and the selection layer alone. Inside a game the
// application scenarios drive them.
TEST_F(GameCoreUIManagerTest, UnitRulesAIdleOutsideTheGameView)
{
    m_pManager->SelectUnit(Unit(0), false);
    PublishAll();
    Seen() = ManagerSeen{};
    m_pManager->SetSelectedUnitUIArt(0xC0FFEEu);
    m_pManager->SetCycleAdvanceTimer(1.2f);
    GameCoreEvent::UnitActivityChanged::Data activity{};
    const int16_t player = 0, type = GameCore::kComponentUnit;
    const uint32_t wait = 0x490CC8E1u, operation = 0x1D60E778u;
    std::memcpy(reinterpret_cast<uint8_t*>(&activity) + 8, &player, 2);
    std::memcpy(reinterpret_cast<uint8_t*>(&activity) + 10, &type, 2);
    std::memcpy(reinterpret_cast<uint8_t*>(&activity) + 16, &wait, 4);
    std::memcpy(reinterpret_cast<uint8_t*>(&activity) + 20, &operation, 4);
    Events::Raise<GameCoreEvent::UnitActivityChanged>(activity);
    EXPECT_EQ(m_pManager->GetCycleAdvanceTimer(), 1.2f);
    m_pManager->GetSelectedUnits().clear();
    SerialEvent::UnitSimPositionChanged::Data moved{};
    Events::Raise<SerialEvent::UnitSimPositionChanged>(moved);
    EXPECT_EQ(m_pManager->GetCycleAdvanceTimer(), 1.2f);
    EXPECT_TRUE(Delivered().serial.empty());
}
