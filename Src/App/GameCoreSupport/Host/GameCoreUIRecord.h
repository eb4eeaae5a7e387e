#pragma once
// What the host and the saves reach of the current game-core UI manager, which sits above
// them: its flags byte, whose end-turn bits the Game Core thread's message bridge and host
// services write, and the game parameters a saved game carries. The manager fills the record
// when it becomes the current instance and empties it when it goes; writes to the flags are
// dropped while no manager is in place (before the first content bootstrap).
#include <atomic>
#include <cstdint>

namespace Data
{
class VariantParameters;
}

namespace GameCore
{
struct GameCoreUIRecord
{
    // Skip the next automatic end of turn.
    static constexpr uint8_t kSkipNextAutoEndTurn = 0x40;
    // The turn can be ended (the end-turn query of the UI layer).
    static constexpr uint8_t kCanEndTurn = 0x80;

    // Fills the record from the new current manager (both null: none).
    static void Set(std::atomic<uint8_t>* flags, Data::VariantParameters* gameParameters);
    static void SetFlags(uint8_t bits);
    static void ClearFlags(uint8_t bits);
    // The current manager's game parameters; null without a manager.
    static Data::VariantParameters* GetGameParameters();
};
} // namespace GameCore
