#pragma once
// The combat visualisation: every combat the gameplay library reports and the player may see
// becomes a staged scene in the 3D view, announced by a begin and an end event; in the
// strategic view, or when no scene takes the combat, the pair is posted at once. Main thread
// only: the listeners run while the queues publish, Update from the game view's tick.
#include "Events/Queues/Reservation.h"
#include "Events/Systems/SerialPayloads.h"
#include "Types/Math/TinyMT.h"

#include <cstdint>
#include <memory>
#include <span>

namespace GameCoreEvent
{
struct CombatPayload;
}

namespace Simulation
{
class CombatParticipant;
struct ParticipantRef;

// The game view's clock for one tick: application time and the frame's duration, seconds.
struct CombatFrameClock
{
    double now = 0.0;
    float frameTime = 0.0f;
};

// The base of every staged combat: its id, its scene clock and its own random generator,
// seeded from the start time so that a combat replays identically.
class CombatScene
{
public:
    CombatScene();
    virtual ~CombatScene();
    CombatScene(const CombatScene&) = delete;
    CombatScene& operator=(const CombatScene&) = delete;

    // Takes the combat or declines it; the base declines.
    virtual bool Accept(const GameCoreEvent::CombatPayload& record);
    // Once, on the first real tick.
    virtual void Begin() {}
    // Waits out the delay frames (false), then advances the clock and answers true; derived
    // scenes call it first and answer their own "finished".
    virtual bool Tick(const CombatFrameClock& clock);
    // Once, when the scene is removed.
    virtual void End() {}
    virtual void OnActionTrigger(const void* record) { (void)record; }
    virtual void OnTransferTrigger(const void* record) { (void)record; }
    virtual bool IsFast() const { return false; }
    // The scene's participant for a reference; the base has none.
    virtual CombatParticipant* FindParticipant(const ParticipantRef& ref);

    // A uniform draw in [0, 1] from the scene's generator.
    float NextRandom() { return m_Random.NextFloat(); }

    uint32_t m_nId = 0;
    float m_fElapsed = 0.0f;
    float m_fStep = 0.0f;
    double m_dStartTime = 0.0;
    Math::TinyMT m_Random;
    uint32_t m_nDelayFrames = 0;
};
} // namespace Simulation

namespace CombatVis
{
using Simulation::CombatFrameClock;
using Simulation::CombatScene;

// The flag word after the fields the shared payload names: which combatants the scene revealed.
inline constexpr uint32_t kFlagsOffset = 60;
inline constexpr uint32_t kPayloadBytes = 112;
// Key of the combat result that says whether the combat is to be shown.
inline constexpr uint32_t kShowCombatKey = 0x19CC5583u;

void Startup();
// The clock of a game-view tick of frameTime seconds: the wall clock's, or on a fixed tick
// length the ticks' own running sum (ticks, the caller's), so two such runs seed their
// combats' random generators alike.
CombatFrameClock MakeFrameClock(double& ticks, float frameTime, bool fixedTick);
void Update(const CombatFrameClock& clock);
void Shutdown();

// A scene for the combat; its id, or 0 when none was started.
uint32_t CreateScene(const GameCoreEvent::CombatPayload& record);
// The listeners (plain functions on the record).
void OnCombat(const void* record);
void OnUnitSimActionTrigger(const void* record);
void OnUnitSimTransferTrigger(const void* record);

// Reserves an announcement with its defaults (ids {-1, 0, -1}, plot -9999, the rest 0); empty
// when the queue half is full. The record is posted when the reservation goes.
Events::Reservation<SerialEvent::CombatVisData> PostCombatVisBegin();
Events::Reservation<SerialEvent::CombatVisData> PostCombatVisEnd();
void SetRevealFlags(SerialEvent::CombatVisData* payload, uint32_t flags);
uint32_t GetRevealFlags(const SerialEvent::CombatVisData* payload);

// The running scenes, oldest first (entries may be null until the next update).
std::span<const std::unique_ptr<CombatScene>> Scenes();
// Appends a scene as CreateScene does after it accepted (tests, benchmarks, replays).
void AddScene(std::unique_ptr<CombatScene> scene);
// Makes the scene CreateScene builds; null restores the phased scene.
using SceneFactory = std::unique_ptr<CombatScene> (*)();
void SetSceneFactoryForTests(SceneFactory factory);
// The id the next scene takes (tests and replays start runs from 1).
void ResetSceneIdsForTests();
} // namespace CombatVis
