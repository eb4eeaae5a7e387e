#include "App/Audio/GameSoundTriggers.h"

#include "App/Audio/AudioSoundbanks.h"

#include <atomic>

namespace GameSoundTriggers
{
namespace
{
constexpr uint32_t kGroup2D = 3;
constexpr uint32_t kGroup3D = 4;

struct State
{
    SavedFields saved;
    std::atomic<bool> atWar{false};
};

State& GetState()
{
    static State state;
    return state;
}
} // namespace

void Init(bool strategicView)
{
    LoadViewGroup(strategicView);
}

void Stop()
{
    UnloadViewGroups();
}

void LoadViewGroup(bool strategicView)
{
    GetState().saved.viewGroup = strategicView ? kViewGroup2D : kViewGroup3D;
    AudioSoundbanks::UnloadBankGroup(strategicView ? kGroup3D : kGroup2D);
    AudioSoundbanks::LoadTextTable(strategicView ? kGroup2D : kGroup3D);
}

void UnloadViewGroups()
{
    AudioSoundbanks::UnloadBankGroup(kGroup2D);
    AudioSoundbanks::UnloadBankGroup(kGroup3D);
}

void UpdateKeyboardLight() {}

SavedFields& Saved()
{
    return GetState().saved;
}

bool IsLocalPlayerAtWar()
{
    return GetState().atWar.load();
}

namespace Test
{
void SetLocalPlayerAtWar(bool atWar)
{
    GetState().atWar = atWar;
}

void Reset()
{
    GetState().saved = SavedFields{};
    GetState().atWar = false;
}
} // namespace Test
} // namespace GameSoundTriggers
