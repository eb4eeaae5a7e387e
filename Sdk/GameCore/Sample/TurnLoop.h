#pragma once
// The sample library's turn loop: the least a game needs to run turn after turn, on the map
// of the library's size (SampleMapSize.h). Player 0..n
// end their turns through the turn-complete message; every player but the local one ends at
// once. When the local player has ended, the update step closes the turn (TURN_END), moves
// every unit one plot east (wrapping in X), opens the next turn (TURN_BEGIN) and clears the
// ended marks. The units the game was told of (the message player's notes) move with them: each
// turn's end sends, between TURN_END and TURN_BEGIN, every one's move one plot east (UNIT_MOVED,
// animated, then UNIT_MOVE_COMPLETE). The loop runs only once the host announced a started game,
// so a context that never starts a game behaves as before.
//
// Its state (turn, seed, unit plots) goes to the end of the saved state as one record, read
// back when a game is loaded; a record that does not read leaves the loop where it was and
// makes the read fail.
#include <cstdint>
#include <mutex>
#include <vector>

#include "MessagePlayer.h"

namespace GameCore
{
class IHostServices;
class IStateInput;
class IStateOutput;
} // namespace GameCore

namespace GameCoreSample
{
class TurnLoop
{
public:
    static constexpr int32_t kPlayers = 2;
    static constexpr int32_t kUnits = 3;
    static constexpr int32_t kMapUnits = 16;

    // The game's seed (context 56): places the units of a new game.
    void SetSeed(uint32_t seed);
    // Context 61: a new game starts at turn 1; a loaded one keeps what ReadRecord restored.
    // Either way the next update step announces the current turn.
    void Start(bool loaded, int32_t localPlayer);
    // Context 7: the game is over; the loop sends nothing more.
    void Stop();
    // Context 8 (turn complete) from the host: marks the player's turn as ended.
    void EndTurn(int32_t player);
    // Where a unit of the game stands (or that it left the map); units off the map are not
    // kept, nor more than kMapUnits.
    void NoteUnitPlot(const UnitPlotNote& note);
    static void NoteUnitPlot(void* loop, const UnitPlotNote& note);
    // The units on the map, as noted and moved.
    std::vector<UnitPlotNote> MapUnits() const;
    // Context 62: sends the turn messages that are due; returns how many.
    int32_t Step(GameCore::IHostServices* host);

    bool IsRunning() const;
    int32_t GetTurn() const;

    // The record after the rest of the state; false when it could not be written.
    bool WriteRecord(GameCore::IStateOutput* output) const;
    // A record as read, before the loop takes it.
    struct SavedTurn
    {
        int32_t turn;
        uint32_t seed;
        int32_t plots[kPlayers * kUnits * 2];
    };
    // 1: a record was read into saved (the loop is unchanged); 0: no record (the state ends
    // first); -1: damaged.
    static int32_t ReadRecord(GameCore::IStateInput* input, SavedTurn& saved);
    void TakeRecord(const SavedTurn& saved);

private:
    struct Plot
    {
        int32_t x;
        int32_t y;
    };
    struct MapUnit
    {
        int16_t player;
        int32_t id;
        Plot plot;
    };
    void PlaceUnitsLocked();

    mutable std::mutex m_Lock;
    bool m_bRunning = false;
    bool m_bAnnounce = false;
    bool m_bEnded[kPlayers] = {};
    int32_t m_iLocalPlayer = 0;
    int32_t m_iTurn = 1;
    uint32_t m_uSeed = 0;
    Plot m_Units[kPlayers][kUnits] = {};
    MapUnit m_MapUnits[kMapUnits] = {};
    int32_t m_iMapUnits = 0;
};
} // namespace GameCoreSample
