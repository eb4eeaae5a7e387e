/*
 * Supplies the surroundings of a combat scene so that a fight can run without a game. Host answers
 * queries from plain fields and maps filled in beforehand. Visuals installs handlers that read its
 * member lists and write the scene's orders back into those lists or into its logs, while Result
 * builds the variant map that Host hands out by id. Unit keys tie the parts together:
 * AddStagedUnit puts a unit under one key into both the unit simulation and Visuals. Stage units
 * before the scene asks about them, because an unknown key reads as a unit with no members.
 */
#pragma once
// What a staged fight needs around it outside a game: a host with the game view's answers,
// unit visuals that know each unit's members and record what the scene tells them, and
// combat results built key by key. The combat tests and the replay tool share it.
#include "App/Simulation/CombatIds.h"
#include "App/Simulation/CombatSide.h"
#include "App/Simulation/SimUnitSystem.h"
#include "App/Simulation/SimulationHost.h"
#include "App/Simulation/Simulation_PhasedCombat.h"
#include "DataVariant/Data_TypedVariantMap.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace CombatTest
{
namespace Sim = AppSimulation::SimUnitSystem;
using GameCore::ComponentRef;

// The maps in Visuals are indexed by this packed form. CreateUnit unpacks a key, changes the id
// and packs it again here, so both directions must agree.
inline uint64_t Key(ComponentRef id)
{
    return Simulation::ToUnitKey(id);
}

class Host final : public AppSimulation::SimulationHost
{
public:
    int32_t GetMaxPlayers() const override { return maxPlayers; }
    int32_t GetLocalPlayerId() const override { return localPlayer; }
    bool IsQuickCombat() const override { return quickCombat; }
    bool HasGameView() const override { return gameView; }
    bool IsWorldView3D() const override { return worldView3D; }
    // The map stays owned by results, so the pointer is good only until that entry is replaced or
    // the host goes away. An unknown id gives null, which is how a combat without a result is
    // staged.
    const Data::TypedVariantMap* FindCombatResult(uint32_t id) const override
    {
        const auto found = results.find(id);
        return found == results.end() ? nullptr : found->second.get();
    }
    // Uses find because the method is const and a miss must not add an entry. A hash of 0
    // therefore means the index is not in the table; the weapon lookup below follows the same
    // rule.
    uint32_t GetEraHash(int32_t era) const override
    {
        const auto found = eras.find(era);
        return found == eras.end() ? 0 : found->second;
    }
    uint32_t GetWMDHash(int32_t wmd) const override
    {
        const auto found = weapons.find(wmd);
        return found == weapons.end() ? 0 : found->second;
    }

    // Read afresh on every query, so a test may change one between two calls. The defaults
    // describe a local player 0 in a normal combat with the game view present and the 3D world
    // showing.
    int32_t maxPlayers = 64;
    int32_t localPlayer = 0;
    bool quickCombat = false;
    bool gameView = true;
    bool worldView3D = true;
    std::map<uint32_t, std::unique_ptr<Data::TypedVariantMap>> results;
    // The game's data: era and weapon indices to their game-core hashes.
    std::map<int32_t, uint32_t> eras;
    std::map<int32_t, uint32_t> weapons;
};

// The unit visuals: members per unit, spawned proxies, and a log of the orders the scene gives.
class Visuals
{
public:
    using SimMemberState = AppSimulation::SimMemberState;

    // Each handler pairs this object's address with a captureless lambda, which gets the address
    // back as its first argument. The table keeps the raw address, so the object must stay where
    // it is while handlers can be called, and a copy's handlers would still act on the source
    // object.
    Visuals()
    {
        h.MemberCount = {this, [](void* o, uint32_t, uint64_t k, AppSimulation::SimUnit*) {
                             const auto found = Self(o)->members.find(k);
                             return found == Self(o)->members.end() ? 0u : static_cast<uint32_t>(found->second.size());
                         }};
        // Hands out a copy of the stored state, so later pushes show only when it is read again.
        // For an unknown unit or an index outside the list it returns false and leaves the output
        // untouched.
        h.MemberState = {
            this, [](void* o, uint32_t, uint64_t k, AppSimulation::SimUnit*, int32_t m, SimMemberState* out) {
                const auto found = Self(o)->members.find(k);
                if (found == Self(o)->members.end() || m < 0 || static_cast<size_t>(m) >= found->second.size())
                    return false;
                *out = found->second[static_cast<size_t>(m)];
                return true;
            }};
        // Keeps the last value per member without checking that the unit or member exists. The
        // DamageState in the member list stays as staged, so a pushed damage value is seen here
        // and not through MemberState.
        h.MemberDamage = {this, [](void* o, uint32_t, uint64_t k, AppSimulation::SimUnit*, int32_t m, int32_t d) {
                              Self(o)->damage[k][m] = d;
                          }};
        // The pose a participant pushes is what the member state reads back, as with the
        // unit visuals; the animation names are logged per member.
        h.MemberPosition2D = {this,
                              [](void* o, uint32_t, uint64_t k, AppSimulation::SimUnit*, int32_t m, float x, float y) {
                                  // Only X and Y change and Z keeps its earlier value, unlike the
                                  // full position handler below. A push to a unit or member that
                                  // does not exist is dropped.
                                  if (SimMemberState* state = Self(o)->Find(k, m))
                                      state->X = x, state->Y = y;
                              }};
        h.MemberPosition = {this,
                            [](void* o, uint32_t, uint64_t k, AppSimulation::SimUnit*, int32_t m, const ZhqVector3* p) {
                                if (SimMemberState* state = Self(o)->Find(k, m))
                                    state->X = p->x, state->Y = p->y, state->Z = p->z;
                            }};
        h.MemberHeading = {this, [](void* o, uint32_t, uint64_t k, AppSimulation::SimUnit*, int32_t m, float heading) {
                               if (SimMemberState* state = Self(o)->Find(k, m))
                                   state->Heading = heading;
                           }};
        h.MemberPitchRoll = {
            this, [](void* o, uint32_t, uint64_t k, AppSimulation::SimUnit*, int32_t m, float pitch, float roll) {
                if (SimMemberState* state = Self(o)->Find(k, m))
                    state->Pitch = pitch, state->Roll = roll;
            }};
        // Units given a flight height fly: their members are aircraft.
        h.MemberMovement = {this, [](void* o, uint64_t k, int32_t, AppSimulation::SimMemberMovement* out) {
                                // Having an entry is what makes a flyer, not its height: a stored
                                // 0 still returns true. Only FlightHeight is written to the
                                // output.
                                const auto found = Self(o)->flightHeight.find(k);
                                if (found == Self(o)->flightHeight.end())
                                    return false;
                                out->FlightHeight = found->second;
                                return true;
                            }};
        // A null name is logged as an empty string, because building a std::string from a null
        // pointer is undefined.
        h.AnimationState = {this, [](void* o, uint32_t, uint64_t k, AppSimulation::SimUnit*, int32_t m,
                                     const char* name) { Self(o)->animations[k][m].push_back(name ? name : ""); }};
        h.CreateUnit = {this, [](void* o, uint32_t, uint64_t requested, uint64_t plot, uint32_t art, uint32_t dealt,
                                 uint32_t, uint32_t, uint32_t) {
                            Visuals* self = Self(o);
                            // Logged before the refusal check, so the log shows refused requests
                            // too.
                            self->log.push_back("spawn " + std::to_string(art));
                            if (self->refuseSpawns)
                                return requested;
                            // Only the id changes; the other parts of the requested key carry over
                            // to the spawned one. With the default counter the first two spawns
                            // get ids 900 and 901. A refused spawn returns the requested key
                            // unchanged and creates no members.
                            ComponentRef id = Simulation::FromUnitKey(requested);
                            id.id = self->nextSpawnId++;
                            const uint64_t key = Key(id);
                            (void)plot;
                            (void)dealt;
                            self->spawnedArt[key] = art;
                            // Every member of a spawned unit starts undamaged at the origin with
                            // formation index 0, unlike staged members, which are numbered.
                            self->members[key] = std::vector<SimMemberState>(self->spawnMembers, Member(0, 0));
                            return key;
                        }};
        h.UnitDestroyed = {this, [](void* o, uint32_t, uint64_t k) {
                               // Logs the art and not the key, so a test can match it with the
                               // spawn line. The unit's members stay in the list, and a key that
                               // was never spawned here logs art 0.
                               Self(o)->log.push_back("destroy " + std::to_string(Self(o)->spawnedArt[k]));
                           }};
        h.UnitState = {this, [](void* o, uint32_t, uint64_t, AppSimulation::SimUnit*, uint32_t state) {
                           Self(o)->log.push_back("state " + std::to_string(state));
                       }};
        h.PointVisible = {this, [](void* o, uint32_t, const ZhqVector3*) { return Self(o)->pointsVisible; }};
        h.FormationOffsets = {this, [](void* o, uint32_t, uint64_t, uint8_t, int32_t,
                                       std::vector<AppSimulation::SimFormationOffset>* out) {
                                  // The caller sizes the list and this only fills it. The first
                                  // value grows by slotStep per slot, so the default 2 gives 0, 2,
                                  // 4 for three slots.
                                  for (size_t i = 0; i < out->size(); ++i)
                                      (*out)[i] = {Self(o)->slotStep * static_cast<float>(i), 1.0f, 0.0f};
                              }};
    }

    // The formation index travels in the field called Reserved. Fields not set here keep the
    // defaults of SimMemberState.
    static SimMemberState Member(int32_t damage, uint32_t formationIndex, float x = 0.0f, float y = 0.0f)
    {
        SimMemberState state;
        state.DamageState = damage;
        state.Reserved = formationIndex;
        state.X = x;
        state.Y = y;
        return state;
    }

    // Returns a pointer into the unit's vector, so use it at once: replacing or resizing that list
    // leaves it dangling.
    SimMemberState* Find(uint64_t k, int32_t m)
    {
        const auto found = members.find(k);
        if (found == members.end() || m < 0 || static_cast<size_t>(m) >= found->second.size())
            return nullptr;
        return &found->second[static_cast<size_t>(m)];
    }
    AppSimulation::SimUnitHandlers h;
    std::map<uint64_t, std::vector<SimMemberState>> members;
    // Member -1: the whole unit.
    std::map<uint64_t, std::map<int32_t, std::vector<std::string>>> animations;
    std::map<uint64_t, float> flightHeight;
    std::map<uint64_t, std::map<int32_t, int32_t>> damage;
    std::map<uint64_t, uint32_t> spawnedArt;
    // One shared list for spawns, destructions and unit states, so their relative order can be
    // checked. State lines carry no unit key.
    std::vector<std::string> log;
    // Staged units of the same player need other ids than the ones counted from here, or a spawn
    // would replace their member list.
    int32_t nextSpawnId = 900;
    size_t spawnMembers = 1;
    bool refuseSpawns = false;
    bool pointsVisible = true;
    float slotStep = 2.0f;

private:
    static Visuals* Self(void* o) { return static_cast<Visuals*>(o); }
};

// A combat result, key by key.
class Result
{
public:
    Result() : m_Map(std::make_unique<Data::TypedVariantMap>()) {}
    // The setters return a reference to the same object so that calls chain. They need the map to
    // be present, so none may be called after Take or after the result went into Side.
    Result& Int(uint32_t key, int32_t value)
    {
        m_Map->SetInt(key, value);
        return *this;
    }
    Result& UInt(uint32_t key, uint32_t value)
    {
        m_Map->SetUInt(key, value);
        return *this;
    }
    Result& Bool(uint32_t key, bool value)
    {
        m_Map->SetBool(key, value);
        return *this;
    }
    Result& Plot(uint32_t key, int32_t x, int32_t y)
    {
        // The cell is created with the pair type first, then both 32-bit numbers are copied into
        // its payload, x before y.
        Data::TypedVariant& cell = m_Map->GetOrAdd(key, Data::dvt_PairInt32, 0);
        const int32_t xy[2] = {x, y};
        std::memcpy(cell.m_Value.m_Payload.m_aBytes, xy, sizeof xy);
        return *this;
    }
    Result& Component(uint32_t key, ComponentRef id)
    {
        m_Map->SetData(key, 1024, &id, sizeof id, 1, Data::VF_Owned);
        return *this;
    }
    // Takes the side by value and gives its map away through release, leaving the side empty.
    // Result holds a unique_ptr and cannot be copied, so pass a temporary or move a named one in.
    Result& Side(uint32_t key, Result side)
    {
        m_Map->SetMap(key, side.m_Map.release());
        return *this;
    }
    // Moves ownership to the caller and leaves a null map, so it belongs at the end of a chain.
    // Get below lends the map and keeps ownership.
    std::unique_ptr<Data::TypedVariantMap> Take() { return std::move(m_Map); }
    Data::TypedVariantMap* Get() { return m_Map.get(); }

private:
    std::unique_ptr<Data::TypedVariantMap> m_Map;
};

// A side result: damage before and after out of the hit points.
inline Result SideDamage(int32_t before, int32_t after, int32_t maxHitPoints = 100)
{
    // A named local is returned because the setters yield an lvalue reference, and a Result cannot
    // be copied from that.
    Result side;
    side.Int(Simulation::SideResultKeys::kDamageBefore, before)
        .Int(Simulation::SideResultKeys::kDamageAfter, after)
        .Int(Simulation::SideResultKeys::kMaxHitPoints, maxHitPoints);
    return side;
}

// A unit of n living members on the plot, in the unit simulation and known to the visuals.
inline ComponentRef AddStagedUnit(Visuals& visuals, int16_t player, int32_t id, int32_t x, int32_t y, size_t members,
                                  bool visible)
{
    // The same key must reach the simulation and the visuals, or the scene would find a unit
    // without members. Staging the same key again replaces its member list.
    const ComponentRef unit{player, Simulation::kComponentUnit, id};
    Sim::AddUnit(0, Key(unit), Sim::MakePlotKey(x, y), AppSimulation::kSimSpawnedState);
    Sim::SetUnitVisible(0, Key(unit), visible);
    // Members stand in a line one unit apart: three members on x = 3 get (30, 0), (30, 1) and (30,
    // 2). The factor 10 matches the spacing in StageLayout. The plot's y enters only the plot key
    // and not these positions.
    std::vector<AppSimulation::SimMemberState> states;
    for (size_t i = 0; i < members; ++i)
        states.push_back(
            Visuals::Member(0, static_cast<uint32_t>(i), static_cast<float>(x * 10), static_cast<float>(i)));
    visuals.members[Key(unit)] = states;
    return unit;
}

// The map grid the combat tests stage on: 10 units a plot, 40 plots wide.
inline AppSimulation::MapGridLayout StageLayout()
{
    // Both axes are 10 long and 60 degrees apart, since 5² + 8.66² is about 100, so neighbouring
    // plots along either axis are one PlotSpacing apart.
    AppSimulation::MapGridLayout layout;
    layout.PlotSpacing = 10.0f;
    layout.AxisQ = {10.0f, 0.0f, 0.0f};
    layout.AxisR = {5.0f, 8.66f, 0.0f};
    layout.Width = 40;
    return layout;
}
} // namespace CombatTest
