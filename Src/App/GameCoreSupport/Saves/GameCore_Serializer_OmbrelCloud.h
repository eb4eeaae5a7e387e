#pragma once
// Cloud save slots in the online service's key/value storage. A save takes one numbered slot:
// the slot key holds the whole game-state stream, "<slot key>_META" only its header, so cloud
// save lists show names and details without fetching whole games. Every storage call answers
// later as a local-machine event; everything here runs on the main thread.
#include <cstdint>
#include <string>

#include "App/GameCoreSupport/Saves/GameCore_Serializer.h"

struct SaveListEntry;

namespace GameCoreSerializer
{
constexpr uint32_t kMaxCloudSaves = 20;
constexpr int64_t kCloudListingTimeoutSeconds = 60;
constexpr int64_t kCloudSaveTimeoutSeconds = 60;

// Prefix plus "_%02d" of the slot (the prefix alone for slot -1); false without a prefix.
bool GetCloudSlotKey(const SaveRequest& request, std::string& out);
// The decimal number of the key's trailing digits (0 without any); false for more than 9.
bool ParseCloudSlotNumber(const std::string& key, uint32_t& slot);

// 1 when both updates went out, 4 failed (a metadata key already written is removed again).
// The save is stored only when the store accepts both: their answers end the request
// (CompleteSave) with 0, or with 4 after removing the keys the store took.
int CloudSave(const uint8_t* data, uint64_t size, const char16_t* name, const SaveRequest& request,
              uint64_t headerSize);
// Fails a cloud save whose answers have not all come within the timeout.
void CheckCloudSaveTimeout();
// Forgets a cloud save that waits (its late answers are ignored).
void DropCloudSave();
void OnKeyTransferResult(const void* payload);
bool ChooseCloudSlot(std::string& keyOut, const char16_t* name, const SaveRequest& request);
// Starts the listing of the current query; true when it has already finished (the caller
// then finishes the query): a listing that cannot start ends at once with no entries.
bool StartCloudListing();
// Finishes a listing that has waited longer than the timeout for its answers.
void CheckCloudListingTimeout();
// Reads a "_META" value (outside bytes) into the entry: an empty header unless it reads whole.
void ReadCloudMetadata(SaveListEntry& entry, const void* data, uint32_t size);
void OnKeyListResult(const void* payload);
void OnKeyDataResult(const void* payload);
void OnKeyDataError(const void* payload);
// 1 when the fetch went out, 3 otherwise.
int CloudOpen(const char16_t* name, const SaveRequest& request, const OpenHandler& handler);
// 0 deleted, 6 a remove failed, 11 no such slot or no client, 12 not cloud, 13 no completed query.
int CloudDelete(const char16_t* name, const SaveRequest& request);
// Seconds since 1970 from the newest completed query's header of the slot; 0 when none.
uint64_t GetCloudSaveTime(const char16_t* name, const SaveRequest& request);
bool IsCloudFull();
// The UI's IsAtMaxSaveCount(request table): true when the table cannot be read, IsCloudFull
// for a cloud request, false for every other location.
int LuaIsAtMaxSaveCount(lua_State* state);

void SubscribeCloudListeners();
void UnsubscribeCloudListeners();
// 0 idle, 1 key list requested, 2 fetching metadata.
int32_t GetCloudState();
// Returns listing and pending open to idle (with CloseAllQueries).
void ResetCloudState();

using CloudClockFn = int64_t (*)();
// Seconds of the listing timeout; null restores the steady clock.
void SetCloudClockForTests(CloudClockFn clock);
} // namespace GameCoreSerializer
