#pragma once
// The game sound triggers: while a game runs, game events become one-shot sounds on the map
// miner's camera object, a unit's emitter or a plot's emitter (selection, moves, combat,
// deaths, formations, founding, pillage, discoveries, diplomacy, barbarians, lenses). They
// also keep the lens sound state, switch the view bank group (group 3 "2D" in the strategic
// view, group 4 "3D" in the world view) with the render view and refresh the keyboard
// lighting's war alert. The lens and keyboard-light fields and the view group travel in the
// saved game (AudioSaveSection.h).
//
// Threads: the handlers on the main thread while the audio job does not run;
// UpdateKeyboardLight in the audio job.
#include <cstdint>

namespace GameSoundTriggers
{
constexpr uint8_t kViewGroup2D = 0;
constexpr uint8_t kViewGroup3D = 1;

// The trigger block of the saved game. The keyboard-light counter is carried as read; the
// running frame count is kept apart (it depends on the frame rate).
struct SavedFields
{
    uint8_t lensViewActive = 0;
    uint64_t lensLayerMask = 0;
    uint8_t viewGroup = kViewGroup3D;
    uint32_t keyboardLightCounter = 0;
};

// Game set-up: loads the view group of the game view's render view, resets the selection and
// the lenses and subscribes the 36 listeners.
void Init(bool strategicView);
// Game end: removes the listeners, stops the units' and the advisors' sounds and unloads the
// view groups.
void Stop();
// Loads the group of the view and unloads the other.
void LoadViewGroup(bool strategicView);
void UnloadViewGroups();
// Every audio update: each 60th, while a game runs in the game view, refreshes the keyboard
// light.
void UpdateKeyboardLight();

SavedFields& Saved();

// The local player is at war with a human player still in the game.
bool IsLocalPlayerAtWar();

namespace Test
{
void SetLocalPlayerAtWar(bool atWar);
void Reset();
} // namespace Test
} // namespace GameSoundTriggers
