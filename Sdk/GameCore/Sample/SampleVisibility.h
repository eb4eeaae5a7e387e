#pragma once
// What each player of the sample has seen: per plot, revealed (seen once) and visible (seen
// now). The reveals of the message fixture go to the local player, the host's visibility
// changes to the player they name. It goes to the saved state after the turn record as one
// record, read back when a game is loaded; a save without it (an older one) reveals nothing.
#include <cstdint>
#include <mutex>
#include <vector>

#include "GameCore/Sample/SampleStats.h"

namespace GameCore
{
class IStateInput;
class IStateOutput;
} // namespace GameCore

namespace GameCoreSample
{
class SampleVisibility
{
public:
    // Larger records are refused as damaged.
    static constexpr uint32_t kMaxPlots = 1u << 20;

    // A new game: nothing seen; the reveals of the fixture go to this player.
    void Reset(int32_t localPlayer);
    // 2 visible (and revealed), 1 revealed and not visible, 0 not visible; revealed stays.
    void Set(int32_t player, int32_t plotIndex, int32_t visibility);
    // The host's change: a positive delta makes the plot visible, a negative one hides it.
    void Change(int32_t player, int32_t plotIndex, int32_t delta);
    bool IsRevealed(int32_t player, int32_t plotIndex) const;
    bool IsVisible(int32_t player, int32_t plotIndex) const;
    // The message player's note of a plot-visibility message (the local player's).
    static void NoteLocal(void* visibility, int32_t x, int32_t y, int32_t value);

    bool WriteRecord(GameCore::IStateOutput* output) const;
    // 1: a record was read and taken; 0: none (the state ends first); -1: damaged (nothing
    // taken).
    int32_t ReadRecord(GameCore::IStateInput* input);

private:
    static constexpr uint8_t kRevealed = 1;
    static constexpr uint8_t kVisible = 2;
    uint8_t* PlotLocked(int32_t player, int32_t plotIndex);
    uint8_t StateOf(int32_t player, int32_t plotIndex) const;

    mutable std::mutex m_Lock;
    int32_t m_iLocalPlayer = 0;
    std::vector<uint8_t> m_Plots[kPlayerCount];
};
} // namespace GameCoreSample
