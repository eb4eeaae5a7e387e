#pragma once
// Least form of the game sound triggers, until the in-game audio work completes it: the view
// bank group (group 3 "2D" in the strategic view, group 4 "3D" in the world view) loaded while
// a game runs, the lens and keyboard-light fields the saved game carries, and whether the
// local player is at war.
#include <cstdint>

namespace GameSoundTriggers
{
constexpr uint8_t kViewGroup2D = 0;
constexpr uint8_t kViewGroup3D = 1;

struct SavedFields
{
    uint8_t lensViewActive = 0;
    uint64_t lensLayerMask = 0;
    uint8_t viewGroup = kViewGroup3D;
    uint32_t keyboardLightCounter = 0;
};

// Game set-up: loads the view group of the game view's render view.
void Init(bool strategicView);
// Game end: unloads the view groups.
void Stop();
// Loads the group of the view and unloads the other.
void LoadViewGroup(bool strategicView);
void UnloadViewGroups();
// One stage of the audio update (the keyboard light follows the war state there later).
void UpdateKeyboardLight();

SavedFields& Saved();

// The local player is hostile with a player still in the game (never, unless a test says so).
bool IsLocalPlayerAtWar();

namespace Test
{
void SetLocalPlayerAtWar(bool atWar);
void Reset();
} // namespace Test
} // namespace GameSoundTriggers
