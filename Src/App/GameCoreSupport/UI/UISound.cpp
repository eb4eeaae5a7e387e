// The UI table's sound and music functions: ids come from names through the sound-engine
// layer; sounds play on the camera game object, notification sounds go through their queue,
// and the switch tables answer the era and aurevant look-ups.
#include "App/Audio/AudioApp.h"
#include "App/Audio/AudioMiner.h"
#include "App/Audio/AudioMusic.h"
#include "App/Audio/AudioSoundbanks.h"
#include "App/Audio/GameAudioXref.h"
#include "App/Audio/NotificationSoundQueue.h"
#include "App/GameCoreSupport/Context/ApplicationServices.h"
#include "App/GameCoreSupport/Context/GameViewServices.h"
#include "App/GameCoreSupport/UI/UIArgs.h"
#include "App/GameCoreSupport/UI/UIFunctions.h"
#include "Audio/LLAudio.h"
#include "LuaSystem/Lua/Read.h"
#include "LuaVM/LuaVM.h"

namespace App::UIFunctions
{
namespace
{
// The one sound that plays at the emitter of the last plot the UI named.
constexpr int32_t kLastPlotEmitterSound = 0x5088EC38;

// The sound id of a name argument; -1 for an absent or non-text argument.
int32_t SoundId(lua_State* state, int index)
{
    if (!UIArgs::IsPresent(state, index))
        return -1;
    const int type = lua_type(state, index);
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
        return -1;
    return static_cast<int32_t>(LLAudio::GetIDFromString(lua_tostring(state, index)));
}

// An id argument: a number taken as an id, or a name turned into one; false for anything
// else.
bool IdArgument(lua_State* state, int index, int32_t& id)
{
    if (!UIArgs::IsPresent(state, index))
        return false;
    if (lua_type(state, index) == LUA_TNUMBER)
    {
        id = Lua::HashFromNumber(lua_tonumber(state, index));
        return true;
    }
    if (lua_type(state, index) == LUA_TSTRING)
    {
        id = static_cast<int32_t>(LLAudio::GetIDFromString(lua_tostring(state, index)));
        return true;
    }
    return false;
}

// A type argument: a number, or a name's hash; false for anything else.
bool TypeArgument(lua_State* state, int index)
{
    if (!UIArgs::IsPresent(state, index))
        return false;
    const int type = lua_type(state, index);
    return type == LUA_TNUMBER || type == LUA_TSTRING;
}

int PushNumber(lua_State* state, int32_t value)
{
    lua_pushnumber(state, value);
    return 1;
}
} // namespace

int PlaySound(lua_State* state)
{
    const int32_t id = SoundId(state, 1);
    if (id == -1)
        return 0;
    if (id == kLastPlotEmitterSound)
        AudioMiner::PlayAtLastPlotEmitter(static_cast<uint32_t>(id));
    else
        LLAudio::PostEvent(AudioMiner::GetCameraObject(), static_cast<uint32_t>(id));
    return 0;
}

int EnqueueNotificationSound(lua_State* state)
{
    const int32_t id = SoundId(state, 1);
    if (id != -1)
        NotificationSoundQueue::Enqueue(static_cast<uint32_t>(id));
    return 0;
}

// The gameplay library offers no type-to-index lookup for these tables yet, so every type
// answers -1 (no entry); other arguments answer nothing.
int GetAurevantSoundSwitchValue(lua_State* state)
{
    if (!TypeArgument(state, 1))
        return 0;
    return PushNumber(state, -1);
}

int GetAurevantSoundSwitchValueByLeader(lua_State* state)
{
    if (!TypeArgument(state, 1))
        return 0;
    return PushNumber(state, -1);
}

int GetEraSoundSwitchValue(lua_State* state)
{
    return PushNumber(state, GameAudio::GetEraAudioId(static_cast<uint32_t>(UIArgs::Integer(state, 1))));
}

int GetNormalEraSoundSwitchValue(lua_State* state)
{
    return PushNumber(state, GameAudio::GetPlayerAudioEntry(UIArgs::Integer(state, 1)));
}

int SetSoundSwitchValue(lua_State* state)
{
    int32_t group = -1;
    int32_t value = -1;
    if (IdArgument(state, 1, group) && IdArgument(state, 2, value))
        LLAudio::SetSwitch(AudioMiner::GetCameraObject(), static_cast<uint32_t>(group), static_cast<uint32_t>(value));
    return 0;
}

int SetSoundStateValue(lua_State* state)
{
    int32_t group = -1;
    int32_t value = -1;
    if (IdArgument(state, 1, group) && IdArgument(state, 2, value))
        LLAudio::SetState(static_cast<uint32_t>(group), static_cast<uint32_t>(value));
    return 0;
}

int StartStopMenuMusic(lua_State* state)
{
    AudioMusic::SetMenuMusic(UIArgs::Truthy(state, 1));
    return 0;
}

int SkipSong(lua_State*)
{
    AudioMusic::SkipTrack();
    return 0;
}

int StopInGameMusic(lua_State*)
{
    AudioMusic::StopGameMusic();
    return 0;
}

int HotReloadSounds(lua_State*)
{
    const ApplicationServices* app = ApplicationServices::Get();
    const GameViewServices* game = app != nullptr ? app->GetGameView() : nullptr;
    const bool inGameView = game != nullptr && app->IsGameViewCurrent();
    // The view group of the game view's last render view, whichever view state is current.
    AudioApp::HotReload(inGameView,
                        game == nullptr || game->GetRenderViewSelection() == GameViewServices::kStrategicView);
    return 0;
}

int LoadSoundBankGroup(lua_State* state)
{
    const int32_t group = UIArgs::Integer(state, 1);
    if (group >= 0)
        AudioSoundbanks::LoadTextTable(static_cast<uint32_t>(group));
    return 0;
}

int UnloadSoundBankGroup(lua_State* state)
{
    const int32_t group = UIArgs::Integer(state, 1);
    if (group >= 0 && group <= static_cast<int32_t>(AudioSoundbanks::kGroupFMV))
        AudioSoundbanks::UnloadBankGroup(static_cast<uint32_t>(group));
    return 0;
}

int GetAmbienceClipDistance(lua_State* state)
{
    return PushNumber(state, AudioMiner::GetClipDistance());
}

int SetAmbienceClipDistance(lua_State* state)
{
    AudioMiner::SetClipDistance(UIArgs::Integer(state, 1));
    return 0;
}
} // namespace App::UIFunctions
