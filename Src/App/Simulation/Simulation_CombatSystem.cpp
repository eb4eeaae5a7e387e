/*
 * Turns reported combats into running scenes and drives them tick by tick. Startup subscribes the
 * listeners; OnCombat looks up the combat's result, then either CreateScene builds a scene that
 * accepts the record or a begin and an end announcement go out back to back. Accepted scenes are
 * owned by the single list behind SceneList, which Update walks, ending and erasing those whose
 * Tick answers true. Shutdown unsubscribes before it ends what still runs. The list and the id
 * counter have no lock.
 */
#include "App/Simulation/Simulation_CombatSystem.h"

#include "App/Simulation/CombatIds.h"
#include "App/Simulation/CombatResultValues.h"
#include "App/Simulation/CombatTuning.h"
#include "App/Simulation/SimulationHost.h"
#include "App/Simulation/Simulation_PhasedCombat.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Events_Base.h"
#include "Events/Systems/EventSystem_Serial.h"
#include "Events/Systems/GameCorePayloads.h"
#include "Platform/Jobs/JobManager.h"
#include "Platform/NumberConversion.h"
#include "Platform/Time.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace Simulation
{
namespace
{
// Incremented before use, so the first scene gets 1 and 0 stays free as CreateScene's answer for
// no scene.
uint32_t g_NextSceneId = 0;
} // namespace

uint32_t CombatWorker()
{
    const int32_t worker = Platform::JobManager::GetWorkerIndex();
    return worker > 0 ? static_cast<uint32_t>(worker) : 0u;
}

CombatScene::CombatScene() : m_nId(++g_NextSceneId)
{
}

CombatScene::~CombatScene() = default;

bool CombatScene::Accept(const GameCoreEvent::CombatPayload& record)
{
    (void)record;
    return false;
}

CombatParticipant* CombatScene::FindParticipant(const ParticipantRef& ref)
{
    (void)ref;
    return nullptr;
}

bool CombatScene::Tick(const CombatFrameClock& clock)
{
    // The wait comes before the start time is taken, so waiting frames count neither towards
    // m_fElapsed nor the seed. With 5 delay frames, five ticks answer false and the sixth starts
    // the scene.
    if (m_nDelayFrames != 0)
    {
        --m_nDelayFrames;
        return false;
    }
    // A start time still near its initial 0.0 means the scene has not begun. A clock of 12.5 s
    // seeds the generator with 12500, and does so before Begin, so draws made there already come
    // from the seeded sequence.
    if (m_dStartTime < 0.005)
    {
        m_dStartTime = clock.now;
        // Milliseconds; the generator takes the low 32 bits.
        const int64_t ms = Platform::ClampToInt64(clock.now * 1000.0);
        m_Random.Seed(static_cast<uint32_t>(static_cast<uint64_t>(ms)));
        Begin();
    }
    const bool fast = IsFast() || !AppSimulation::GetSimulationHost().IsWorldView3D();
    const float factor = fast ? CombatTuning::g_FastSpeedFactor : 1.0f;
    const float frame = std::clamp(clock.frameTime, 0.0f, CombatTuning::g_MaxFrameStep);
    m_fStep = frame * factor;
    m_fElapsed += m_fStep;
    return true;
}

void ResetSceneIds()
{
    g_NextSceneId = 0;
}
} // namespace Simulation

namespace CombatVis
{
namespace
{
// Made on first use: the list lives until the program ends, whoever shuts down last.
std::vector<std::unique_ptr<CombatScene>>& SceneList()
{
    static std::vector<std::unique_ptr<CombatScene>> scenes;
    return scenes;
}
SceneFactory g_Factory = nullptr;

void OnCombatListener(const void* record)
{
    OnCombat(record);
}

template <typename Event> Events::Reservation<SerialEvent::CombatVisData> Reserve()
{
    auto reservation = Events::Queue<Event>();
    if (!reservation)
        return reservation;
    auto* bytes = reinterpret_cast<uint8_t*>(reservation.Get());
    // Clears kPayloadBytes, which reaches past the flag word at kFlagsOffset, so a record nobody
    // fills in reads as no combatant revealed.
    std::memset(bytes, 0, kPayloadBytes);
    for (GameCoreObjectRef& combatant : reservation->m_aCombatants)
        combatant = GameCoreObjectRef::Unset();
    reservation->m_iX = -9999;
    reservation->m_iY = -9999;
    return reservation;
}
} // namespace

void Startup()
{
    Events::Subscribe<GameCoreEvent::Combat>(Events::ListenerDelegate(&OnCombatListener));
    Events::Subscribe<SerialEvent::UnitSimActionTrigger>(Events::ListenerDelegate(&OnUnitSimActionTrigger));
    Events::Subscribe<SerialEvent::UnitSimTransferTrigger>(Events::ListenerDelegate(&OnUnitSimTransferTrigger));
}

void Shutdown()
{
    // Listeners go first, so no event can start a scene while the list is being ended. Each
    // delegate has to name the same function as in Startup.
    EventSystem_GameCore::RemoveListener(GameCoreEvent::Combat::kNumber, Events::ListenerDelegate(&OnCombatListener),
                                         &g_EventSystemGameCore);
    SerialEventSystem::RemoveListener(SerialEvent::UnitSimActionTrigger::kNumber,
                                      Events::ListenerDelegate(&OnUnitSimActionTrigger), &g_EventSystemSerial);
    SerialEventSystem::RemoveListener(SerialEvent::UnitSimTransferTrigger::kNumber,
                                      Events::ListenerDelegate(&OnUnitSimTransferTrigger), &g_EventSystemSerial);
    // A scene's End may post or look at the others: the list is read again after each call.
    for (size_t i = 0; i < SceneList().size(); ++i)
        if (SceneList()[i])
            SceneList()[i]->End();
    SceneList().clear();
}

CombatFrameClock MakeFrameClock(double& ticks, float frameTime, bool fixedTick)
{
    // The sum grows in both modes. A NaN, infinite, zero or negative frame time leaves it as it
    // was, since one NaN would spoil every later sum.
    if (std::isfinite(frameTime) && frameTime > 0.0f)
        ticks += frameTime;
    const double now = fixedTick ? ticks : static_cast<double>(Platform::GetSystemTimeMs(true, true)) * 0.001;
    return {now, frameTime};
}

void Update(const CombatFrameClock& clock)
{
    size_t position = 0;
    // A removed scene's successor slides into the same position, so position moves only past
    // scenes that stay. Removals count as steps too, and scenes beyond the limit wait for a later
    // update.
    for (int32_t steps = 0; position < SceneList().size() && steps < CombatTuning::g_MaxSceneStepsPerTick; ++steps)
    {
        bool remove = !SceneList()[position];
        if (!remove && SceneList()[position]->Tick(clock))
        {
            // Tick may have grown the list: find the scene by position again.
            SceneList()[position]->End();
            remove = true;
        }
        if (remove)
            SceneList().erase(SceneList().begin() + static_cast<std::ptrdiff_t>(position));
        else
            ++position;
    }
}

uint32_t CreateScene(const GameCoreEvent::CombatPayload& record)
{
    std::unique_ptr<CombatScene> scene;
    if (g_Factory)
        scene = g_Factory();
    else
        scene.reset(new (std::nothrow) Simulation::PhasedCombatScene());
    // A scene that declines is destroyed here without its End being called. Its id stays used up,
    // so the ids of running scenes can have gaps.
    if (!scene || !scene->Accept(record))
        return 0;
    const uint32_t id = scene->m_nId;
    AddScene(std::move(scene));
    return id;
}

void OnCombat(const void* record)
{
    const AppSimulation::SimulationHost& host = AppSimulation::GetSimulationHost();
    if (!record || !host.HasGameView())
        return;
    const auto& combat = *static_cast<const GameCoreEvent::CombatPayload*>(record);
    const Data::TypedVariantMap* result = host.FindCombatResult(combat.m_uSharedID);
    if (!result)
        return;
    bool show = false;
    if (!Simulation::ReadShowFlag(*result, kShowCombatKey, show) || !show)
        return;
    if (host.IsWorldView3D() && CreateScene(combat) != 0)
        return;
    // Begin and end in the same dispatch: the first reservation posts when it goes.
    PostCombatVisBegin();
    PostCombatVisEnd();
}

void OnUnitSimActionTrigger(const void* record)
{
    // Only the oldest scene hears the unit triggers; with two combats running, the second gets
    // none until the first has left the list.
    if (!SceneList().empty() && SceneList().front())
        SceneList().front()->OnActionTrigger(record);
}

void OnUnitSimTransferTrigger(const void* record)
{
    if (!SceneList().empty() && SceneList().front())
        SceneList().front()->OnTransferTrigger(record);
}

Events::Reservation<SerialEvent::CombatVisData> PostCombatVisBegin()
{
    return Reserve<SerialEvent::CombatVisBegin>();
}

Events::Reservation<SerialEvent::CombatVisData> PostCombatVisEnd()
{
    return Reserve<SerialEvent::CombatVisEnd>();
}

void SetRevealFlags(SerialEvent::CombatVisData* payload, uint32_t flags)
{
    if (payload)
        std::memcpy(reinterpret_cast<uint8_t*>(payload) + kFlagsOffset, &flags, sizeof flags);
}

uint32_t GetRevealFlags(const SerialEvent::CombatVisData* payload)
{
    uint32_t flags = 0;
    if (payload)
        std::memcpy(&flags, reinterpret_cast<const uint8_t*>(payload) + kFlagsOffset, sizeof flags);
    return flags;
}

// The view is borrowed: AddScene, Update and Shutdown change the list and can leave an older span
// pointing at freed storage.
std::span<const std::unique_ptr<CombatScene>> Scenes()
{
    return SceneList();
}

void AddScene(std::unique_ptr<CombatScene> scene)
{
    // Capacity grows by doubling: 0, 1, 2, 4 and so on. Growth moves the owning pointers but not
    // the scenes, so a scene may add another from its own Tick.
    if (SceneList().size() == SceneList().capacity())
        SceneList().reserve(std::max<size_t>(SceneList().capacity() * 2, 1));
    SceneList().push_back(std::move(scene));
}

void SetSceneFactoryForTests(SceneFactory factory)
{
    g_Factory = factory;
}

void ResetSceneIdsForTests()
{
    Simulation::ResetSceneIds();
}
} // namespace CombatVis
