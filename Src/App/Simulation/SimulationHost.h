#pragma once
// What the simulation reads of the game and the game view that live above it: the game view
// fills one host at start-up, tests a fake. Without a host the answers are those of a
// single-player game with default settings.
#include <cstdint>

namespace Data
{
class TypedVariantMap;
}

namespace AppSimulation
{
class SimulationHost
{
public:
    virtual ~SimulationHost() = default;

    // The configuration's player range: ids 0 to GetMaxPlayers() - 1.
    virtual int32_t GetMaxPlayers() const { return 64; }
    virtual int32_t GetLocalPlayerId() const { return -1; }

    // The user configuration's movement and combat shortcuts.
    virtual bool IsQuickMovement() const { return false; }
    virtual bool IsQuickCombat() const { return false; }

    // What the combat scenes read: whether a game view runs and shows the 3D world (render
    // view 0), the gameplay library's combat result by its store id, and the game-core hashes
    // of an era and of a weapon of mass destruction by their index (0 when unknown).
    virtual bool HasGameView() const { return false; }
    virtual bool IsWorldView3D() const { return false; }
    virtual const Data::TypedVariantMap* FindCombatResult(uint32_t id) const
    {
        (void)id;
        return nullptr;
    }
    virtual uint32_t GetEraHash(int32_t era) const
    {
        (void)era;
        return 0;
    }
    virtual uint32_t GetWMDHash(int32_t wmd) const
    {
        (void)wmd;
        return 0;
    }
    // The game's hash of a gameplay type (a GameCore::GameplayTypeKind and a row index); 0
    // when there is no game or no such row.
    virtual uint32_t GetGameplayTypeHash(int32_t kind, int32_t index) const
    {
        (void)kind;
        (void)index;
        return 0;
    }
};

// Null restores the built-in answers. The host must outlive its use.
void SetSimulationHost(SimulationHost* host);
const SimulationHost& GetSimulationHost();
} // namespace AppSimulation
