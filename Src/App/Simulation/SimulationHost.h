#pragma once
// What the simulation reads of the game and the game view that live above it: the game view
// fills one host at start-up, tests a fake. Without a host the answers are those of a
// single-player game with default settings.
#include <cstdint>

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
