/*
 * Runs a combat test on a staged host and visuals, and keeps copies of the begin and end payloads
 * that the two listeners receive. SetUp registers the events, empties the list of heard events,
 * subscribes the listeners and installs the stage; TearDown takes it down again. A test adds
 * units, stores a result in the host, passes the matching record to the code under test, then
 * ticks scenes and reads the list.
 */
#pragma once
// The combat tests' fixture: a stage (CombatStage.h) with the event systems set up, and the
// begin and end announcements as the listeners heard them.
#include "App/Simulation/CombatTuning.h"
#include "App/Simulation/Simulation_CombatSystem.h"
#include "App/Simulation/Tests/CombatStage.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Events_Base.h"
#include "Events/Systems/EventSystem_Serial.h"
#include "Events/Systems/GameCorePayloads.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace CombatTest
{
struct Heard
{
    uint32_t type = 0; // 45 begin, 46 end
    std::array<uint8_t, CombatVis::kPayloadBytes> bytes{};

    // The reference points into this object's own bytes, so it dies with the object; adding to the
    // list of heard events can move its elements and invalidate it too.
    const SerialEvent::CombatVisData& Data() const
    {
        return *reinterpret_cast<const SerialEvent::CombatVisData*>(bytes.data());
    }
    uint32_t Flags() const { return CombatVis::GetRevealFlags(&Data()); }
};

inline std::vector<Heard>& HeardEvents()
{
    // A plain function serves as listener and has no fixture to write to, hence one static list.
    // It outlives the fixture, so SetUp must clear it.
    static std::vector<Heard> heard;
    return heard;
}

inline void OnBegin(const void* payload)
{
    Heard heard{45, {}};
    // Copies the full array size, so the payload must be at least that long.
    std::memcpy(heard.bytes.data(), payload, heard.bytes.size());
    HeardEvents().push_back(heard);
}

inline void OnEnd(const void* payload)
{
    Heard heard{46, {}};
    std::memcpy(heard.bytes.data(), payload, heard.bytes.size());
    HeardEvents().push_back(heard);
}

class Fixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SerialEventSystem::RegisterEvents();
        GameCoreEventSystem::RegisterEvents();
        EventSystem_Serial::Discard();
        HeardEvents().clear();
        Events::Subscribe<SerialEvent::CombatVisBegin>(Events::ListenerDelegate(&OnBegin));
        Events::Subscribe<SerialEvent::CombatVisEnd>(Events::ListenerDelegate(&OnEnd));
        AppSimulation::SetSimulationHost(&host);
        Sim::AddHandlers(&visuals.h);
        Sim::SetMapLayout(StageLayout());
        CombatVis::ResetSceneIdsForTests();
    }

    void TearDown() override
    {
        CombatVis::Shutdown();
        CombatVis::SetSceneFactoryForTests(nullptr);
        Sim::Shutdown();
        // The visuals and the host are members of the fixture and die with it, so the pointers to
        // them that SetUp handed out are withdrawn here.
        Sim::RemoveHandlers(&visuals.h);
        Sim::SetMapLayout(AppSimulation::MapGridLayout{});
        AppSimulation::SetSimulationHost(nullptr);
        CombatTuning::Reset();
        EventSystem_Serial::Discard();
        EventSystem_GameCore::Discard();
        Events::DestroySystems();
    }

    // A visible unit of n living members on the plot.
    ComponentRef AddUnit(int16_t player, int32_t id, int32_t x, int32_t y, size_t members = 2, bool visible = true)
    {
        return AddStagedUnit(visuals, player, id, x, y, members, visible);
    }

    // The record the message bridge posts for a combat whose result is stored under the id.
    static GameCoreEvent::CombatPayload Record(ComponentRef attacker, ComponentRef defender, uint32_t resultId,
                                               uint32_t sequence = 7)
    {
        GameCoreEvent::CombatPayload record;
        record.m_uSequence = sequence;
        // Attacker first, defender second; the result id must be one that StoreMelee filled.
        record.m_aCombatants[0] = {attacker.playerId, static_cast<uint16_t>(attacker.type), attacker.id};
        record.m_aCombatants[1] = {defender.playerId, static_cast<uint16_t>(defender.type), defender.id};
        record.m_uSharedID = resultId;
        return record;
    }

    // A melee between the two with the given damage after, shown.
    uint32_t StoreMelee(ComponentRef attacker, ComponentRef defender, int32_t attackerAfter, int32_t defenderAfter,
                        uint32_t id = 1, uint32_t type = Simulation::CombatTypes::kMelee)
    {
        (void)attacker;
        (void)defender;
        // The units passed in change nothing: the plots are fixed at (3, 2) and (4, 2), so tests
        // stage their units there. Storing under an id again replaces the earlier result.
        Result result;
        result.UInt(Simulation::CombatResultKeys::kCombatType, type)
            .Bool(Simulation::CombatResultKeys::kVisualize, true)
            .Plot(Simulation::CombatResultKeys::kDefenderPlot, 4, 2)
            .Plot(Simulation::CombatResultKeys::kAttackerPlot, 3, 2)
            .Side(Simulation::CombatResultKeys::kAttackerSide, SideDamage(0, attackerAfter))
            .Side(Simulation::CombatResultKeys::kDefenderSide, SideDamage(0, defenderAfter));
        host.results[id] = result.Take();
        return id;
    }

    void Publish() { EventSystem_Serial::Publish(); }

    // Ticks with frames of the given length until no scene runs; the ticks taken.
    int32_t RunScenes(float frame = 0.1f, int32_t limit = 5000)
    {
        int32_t ticks = 0;
        double now = 100.0;
        // With no scene running it returns 0 without an update. A return equal to the limit can
        // mean that scenes still run: 5000 ticks of 0.1 are 500 seconds.
        while (!CombatVis::Scenes().empty() && ticks < limit)
        {
            CombatVis::Update({now, frame});
            now += frame;
            ++ticks;
        }
        return ticks;
    }

    Host host;
    Visuals visuals;
};
} // namespace CombatTest
