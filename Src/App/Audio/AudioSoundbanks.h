#pragma once
// The sound-bank catalogue: starts and stops the sound-engine layer, reads "Banks.ini" into
// six bank groups, loads "Init.bnk", loads and unloads whole groups, and finds events by the
// hash of their name in "SoundbanksInfo.xml".
#include "Types/Math/ZhqVector.h"

#include <cstdint>
#include <string>

namespace AudioSoundbanks
{
// Groups: 0 "Global", 1 "Menu", 2 "InGame", 3 "2D", 4 "3D", 5 "FMV".
constexpr uint32_t kGroupCount = 6;
constexpr uint32_t kGroupGlobal = 0;
constexpr uint32_t kGroupFMV = 5;
constexpr uint32_t kNoId = 0xFFFFFFFFu;

bool Start();
void Stop();
bool IsReady();

// True when every bank of the group is loaded; loads only those that are not yet. The
// callers check readiness.
bool LoadTextTable(uint32_t group);
// False only for a group above 5.
bool UnloadBankGroup(uint32_t group);
void ReloadGlobalBanks();
// Each new line goes in front of its group. False when the file cannot be read.
bool ReadBankList(const char16_t* fileName, bool append, bool* globalOrMenu = nullptr);
void ReadSoundbanksInfo();
uint32_t LoadBank(const char16_t* bankFileName);
// The first event whose name hash (FNV-1a of the name as written) matches; -1 when none.
uint32_t FindSwitchFlags(uint32_t nameHash);
void RenderAudio();
uint32_t AcquireGameObject();
void ReleaseGameObject(uint32_t gameObject);
void SetGameObjectPosition(uint32_t gameObject, const ZhqVector3& position);

// The group's entries in list order, for tests and the console.
uint32_t GetBankCount(uint32_t group);
bool GetBank(uint32_t group, uint32_t index, std::u16string& name, uint32_t& bankId);
uint32_t GetInitBankId();
} // namespace AudioSoundbanks
