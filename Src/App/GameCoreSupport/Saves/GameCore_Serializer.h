#pragma once
// The saving layer: one save or load request at a time, carried out once the Game Core may
// be serialized, with the diagnostic trail in "net_connection_debug.log".
//
// Load sequence (the load-game view drives it): GetActiveRequestType() == 2 -> StartLoad();
// while GetLastResult() == 1 keep waiting; on 0 -> LoadGameConfiguration(nullptr); the game is
// created; Unserialize(0, nullptr); after a successful read SetAutosaveHousekeepingDone(true)
// and ReleaseLoadedStream(); later Reset().
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "App/GameCoreSupport/Saves/GameCore_SaveStream.h"
#include "Serialization/Streams/PackageMemoryStream.h"

struct lua_State;

namespace Serialization
{
class InputStream;
class OutputStream;
} // namespace Serialization

// Request kinds, locations, folders and options; the values travel in events and Lua.
enum SaveTypes : int32_t
{
    SAVE_TYPE_DEFAULT = 0,
    SAVE_TYPE_SINGLE_PLAYER = 1,
    SAVE_TYPE_NETWORK_MULTIPLAYER = 2,
    SAVE_TYPE_HOTSEAT = 3,
    SAVE_TYPE_WORLDBUILDER_MAP = 4,
};

enum SaveLocations : int32_t
{
    SAVE_LOCATION_DEFAULT = 0,
    SAVE_LOCATION_LOCAL_STORAGE = 1,
    SAVE_LOCATION_STEAM_CLOUD = 2, // named, never served
    SAVE_LOCATION_OMBREL_CLOUD = 3,
    SAVE_LOCATION_IO_STREAM = 4,
};

enum SaveDirectories : int32_t
{
    SAVE_DIRECTORY_DEFAULT = 0,
    SAVE_DIRECTORY_USER = 1,
    SAVE_DIRECTORY_BENCHMARK = 2,
    SAVE_DIRECTORY_AUTOMATION = 3,
    SAVE_DIRECTORY_TUTORIAL = 4,
    SAVE_DIRECTORY_DEMO = 5,
};

enum SaveLocationOptions : uint32_t
{
    SAVE_OPTION_NONE = 0,
    SAVE_OPTION_NORMAL = 0x01,
    SAVE_OPTION_QUICKSAVE = 0x02,
    SAVE_OPTION_AUTOSAVE = 0x04,
    SAVE_OPTION_PREVIOUS = 0x08,
    SAVE_OPTION_CONFIGURATION_LOADED = 0x10, // internal
    SAVE_OPTION_LOAD_METADATA = 0x20,
    SAVE_OPTION_MOST_RECENT_ONLY = 0x40,
    SAVE_OPTION_RESYNC_LOAD = 0x80, // internal
};

struct SaveRequest
{
    int32_t m_iType = SAVE_TYPE_DEFAULT;
    int32_t m_iLocation = SAVE_LOCATION_DEFAULT;
    int32_t m_iDirectory = SAVE_DIRECTORY_DEFAULT;
    uint32_t m_uiOptions = SAVE_OPTION_NONE;
    int32_t m_iSlot = -1;

    // "V6GAME" and the type's suffix (and "_QUICK" for a quick save); false for a type that
    // cannot go to the cloud.
    bool GetCloudKeyPrefix(std::string& out) const;
};
static_assert(sizeof(SaveRequest) == 20, "five 32-bit fields");

// One row of the Lua names of the request values.
struct SaveEnumName
{
    const char* m_pszGroup; // "SaveTypes", "SaveLocations", "SaveDirectories", "SaveLocationOptions"
    const char* m_pszName;
    int64_t m_iValue;
};
// Every published name, grouped; the Lua request readers and the UI's enum tables walk it.
const SaveEnumName* GetSaveEnumNames(uint32_t& count);

namespace GameCoreSerializer
{
constexpr uint32_t kNameCapacity = 260; // 259 characters and the terminator

enum RequestKind : uint32_t
{
    REQUEST_NONE = 0,
    REQUEST_SAVE = 1,
    REQUEST_LOAD = 2,
};

// A stream being loaded: its bytes, a reader over them, and the result of its one check.
class LoadedStream
{
public:
    explicit LoadedStream(std::vector<uint8_t> bytes);
    LoadedStream(const LoadedStream&) = delete;
    LoadedStream& operator=(const LoadedStream&) = delete;
    Serialization::PackageMemoryStream& GetStream() { return m_Stream; }
    const std::vector<uint8_t>& GetBytes() const { return m_Bytes; }
    // Checks the whole stream the first time; later calls give the same answer.
    const StreamCheck& Check();

private:
    std::vector<uint8_t> m_Bytes;
    Serialization::PackageMemoryStream m_Stream;
    StreamCheck m_Check;
    bool m_bChecked = false;
};

// Called with (user value, stream or null, request type, result, accepted or null); sets
// *accepted when it keeps the stream (it then owns it).
using OpenHandlerFn = int (*)(void* user, LoadedStream* stream, int32_t type, int result, bool* accepted);
struct OpenHandler
{
    OpenHandlerFn m_pfnFunction = nullptr;
    void* m_pUser = nullptr;
};

void Initialize();
void Shutdown();

bool Request(const char16_t* name, uint32_t kind, const SaveRequest& request, Serialization::OutputStream* saveTarget,
             Serialization::InputStream* loadSource);
bool RequestSave(const char16_t* name, const SaveRequest& request, Serialization::OutputStream* saveTarget);
bool RequestLoad(const char16_t* name, const SaveRequest& request, Serialization::InputStream* loadSource);
uint32_t Update();

int StartLoad();
int OpenFromSource(const char16_t* name, const SaveRequest& request, const OpenHandler& handler);
int OnLoadOpened(void* user, LoadedStream* stream, int32_t type, int result, bool* accepted);
int OnNetworkLoadOpened(void* user, LoadedStream* stream, int32_t type, int result, bool* accepted);
// A null stream means the loaded stream.
int LoadGameConfiguration(LoadedStream* stream);
int Unserialize(int32_t type, LoadedStream* stream);
int UnserializeGameState(LoadedStream* stream);
int LoadFromIOStream(const char16_t* name, const SaveRequest& request);
// Ends the running load: the request is cleared and result becomes the last result.
void EndLoadRequest(int result);
// Ends the save in progress whose storage answers later (the cloud): SaveComplete carries
// result. Nothing without a save in progress.
void CompleteSave(int result);
void Reset();

uint32_t GetLastResult();
LoadedStream* GetLoadedStream();
void ReleaseLoadedStream();
uint32_t GetActiveRequestType();
bool IsRequestPending();
void SetAutosaveHousekeepingDone(bool done);
bool IsAutosaveHousekeepingDone();
bool IsLoadActive();
bool IsResyncLoadInProgress();
int32_t GetSaveTypeForCurrentGame();
// The current request (a copy) and its name.
SaveRequest GetCurrentRequest();
void GetCurrentName(char16_t* out, uint32_t capacity);
// The last logged wait reason.
int32_t GetWaitReason();

// Lua request tables: {Location, Type, Slot, Directory, IsAutosave, IsQuicksave, IsPrevious}
// and, for the named form, Name (UTF-8; false when absent or not valid UTF-8).
bool ReadRequestFromLuaTable(lua_State* state, int table, SaveRequest& request);
bool ReadNamedRequestFromLuaTable(lua_State* state, int table, char16_t* name, SaveRequest& request);

// Test seam: whether the load-game view is the current view state (default: never).
using ViewQueryFn = bool (*)();
void SetViewQueriesForTests(ViewQueryFn isGameView, ViewQueryFn isLoadGameView);
} // namespace GameCoreSerializer

namespace GameCore
{
// A save or load request is pending or a load is running.
bool IsSaveOrLoadInProgress();
} // namespace GameCore
