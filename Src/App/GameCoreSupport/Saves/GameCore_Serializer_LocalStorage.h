#pragma once
// Saved games as files: the save folders of a request, writing a stream so that the old
// save survives any failure, reading one back, and the autosaves with their rotation.
//
// Folders: DEFAULT and USER saves live under <documents>/Saves/<type>[/auto[/prev]|/quick];
// BENCHMARK, AUTOMATION and DEMO saves are read from the installation. Other folders have no
// place, so nothing outside the save folders is ever touched for them.
#include <cstdint>
#include <string>

#include "App/GameCoreSupport/Saves/GameCore_Serializer.h"

namespace Serialization
{
class MemoryOutputStream;
}

namespace GameCoreSerializer
{
constexpr uint32_t kMaxPathLength = 259;

// One row per Type: its subfolder and file extension.
struct SaveTypeFolder
{
    int32_t m_iType;
    const char16_t* m_pszFolder;
    const char16_t* m_pszExtension;
};
// The row of a type (unknown types use the single-player row).
const SaveTypeFolder& GetSaveTypeFolder(int32_t type);

// The folder of a request ("" when the request's folder has no place or does not fit); with
// create every missing level of the documents tree is made.
std::u16string BuildSaveFolder(const SaveRequest& request, bool create);
// The file of a request's name: the part after the last '/' or '\', with the extension added
// unless it already ends with it (letter case ignored). "" when nothing is left.
std::u16string BuildSaveFileName(const char16_t* name, const SaveRequest& request);

// 0 written; 3 the file cannot be created; 4 writing failed or not LOCAL_STORAGE.
int WriteLocal(const Serialization::MemoryOutputStream& stream, const char16_t* name, const SaveRequest& request);
int OpenLocal(const char16_t* name, const SaveRequest& request, const OpenHandler& handler);
int LocalSaveExists(const char16_t* name, const SaveRequest& request);
int SaveExists(const char16_t* name, const SaveRequest& request);
// Only saves below <documents>/Saves can be deleted: 0, 11, or 12 not LOCAL_STORAGE.
int DeleteLocal(const char16_t* name, const SaveRequest& request);
int DeleteSave(const char16_t* name, const SaveRequest& request);
uint64_t GetLocalModificationTime(const char16_t* name, const SaveRequest& request);
uint64_t GetModificationTime(const char16_t* name, const SaveRequest& request);
std::u16string GetTempFilePath(const char16_t* name);

// The autosave of a turn: rotation (once per game), expiry, then a save request.
void Autosave(int32_t turn);
// The pre-turn listener's test: autosaves on, and the turn is one to save.
void OnPreTurnBegin(int32_t turn);
} // namespace GameCoreSerializer
