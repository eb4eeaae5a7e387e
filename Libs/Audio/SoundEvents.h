#pragma once
// Stand-in for the sound engine's events, game objects, bank groups and the front-end music
// switch, and the bank lists; replaced by the audio system. With audio off (the stand-in's normal answer):
// no ids (-1), a posted event returns its id, bank groups load. In recorder mode (tests)
// ids are handed out from 1 and every call is recorded in the stand-in trace.
#include <cstdint>

namespace LLAudio
{
// -1 when audio is off or the name is empty.
int32_t GetIDFromString(const char* name);
// The playing id (the event id itself when audio is off).
int32_t PostEvent(int32_t gameObject, int32_t eventId);

// What the end of a posted event calls: function(object).
struct EventCallback
{
    void (*m_pfnFunction)(void* object);
    void* m_pObject;
};
// The callback bit that asks for the end-of-event callback.
constexpr uint32_t kEndOfEventCallback = 4;
// PostEvent, and with kEndOfEventCallback in flags the callback is queued for the event's
// end: the stand-in's events end at once, so the callback fires at the next audio update
// (Audio::Update) or FireEndedEvents. Nothing is queued for an event without an id or a
// null callback. Recorded as "PostEvent <name> on <object> with callback".
int32_t PostEventWithCallback(int32_t gameObject, int32_t eventId, uint32_t flags, const EventCallback* callback);
// Fires the callbacks queued so far (not those they queue in turn); returns how many fired.
uint32_t FireEndedEvents();
// -1 when audio is off.
int32_t RegisterGameObject();
// Nothing for -1 or 0.
void UnregisterGameObject(int32_t gameObject);
// Sets a game parameter globally; nothing for -1: "SetRTPCValue <id> <value>".
void SetRTPCValue(int32_t id, float value);
// The master volume (0 to 100) and the mute-when-unfocused switch: "SetMasterVolume <value>",
// "SetMuteFocus <0|1>".
void SetMasterVolume(int32_t volume);
void SetMuteFocus(bool mute);
} // namespace LLAudio

namespace AudioSoundbanks
{
// Groups: 0 "Global", 1 "Menu", 2 "InGame", 3 "2D", 4 "3D", 5 "FMV".
constexpr int32_t kGroupFMV = 5;
bool LoadBankGroup(int32_t group);
// Also marks the group's banks not loaded (the bank lists below).
void UnloadBankGroup(int32_t group);

// The bank lists (BankLists.cpp). A bank list file has section lines ("[Global]", "[Menu]",
// "[InGame]", "[2D]", "[3D]", "[FMV]", case-sensitive) and one bank file name per line; ';'
// starts a comment. Each group lists its banks newest first. The file is looked up through
// the file catalogs first, then taken as a path. Without append every list is emptied first.
// False when the file cannot be read. globalOrMenu (may be null) is set when a bank lands in
// group 0 or 1.
bool ReadBankList(const char16_t* file, bool append, bool* globalOrMenu = nullptr);
// Finds each bank of the group that is not loaded through the file catalogs and marks it
// loaded; true when none is missing.
bool LoadTextTable(int32_t group);

struct BankEntry
{
    char16_t name[128];
    bool loaded;
};
// The group's entries in list order (empty for an unknown group).
uint32_t GetBankCount(int32_t group);
bool GetBank(int32_t group, uint32_t index, BankEntry& entry);
} // namespace AudioSoundbanks

namespace GameAudio
{
void BeginFrontEnd();
void EndFrontEnd();
// The game's music and ambience state.
void BeginGame();
void EndGame();
// The local player is hostile with a player still in the game (never, unless a test says so).
bool IsLocalPlayerAtWar();
// Registers "Audio" through the art-definition manager's registration (manager, name).
using ConsumerRegistration = uint32_t (*)(void* manager, const char* name);
void RegisterArtDefConsumers(ConsumerRegistration registration, void* manager);
} // namespace GameAudio

namespace AudioMusic
{
// "Play_Menu_Music" unless the menu music already plays.
void PlayMenuMusic();
// The in-game music took over: the next PlayMenuMusic plays the menu music again.
void EndMenuMusic();
// "Stop_Main_Menu_Music"; the menu music counts as stopped.
void StopMenuMusic();
bool IsMenuMusicPlaying();
} // namespace AudioMusic

namespace Audio
{
namespace Test
{
// On: ids are handed out and calls recorded; off: the audio-off answers. Either way the
// queued end-of-event callbacks are dropped.
void SetRecorder(bool on);
void SetLocalPlayerAtWar(bool atWar);
} // namespace Test
} // namespace Audio
