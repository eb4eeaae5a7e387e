#pragma once
// Stand-in for the cloud save slots, replaced by "Cloud save slots over a folder-backed
// key/value client, and WorldBuilder map files": no slot is ever stored or found. A cloud
// save-list query ends with no entries, at once, or when a test lets it go (so a cloud save
// filed meanwhile can be seen waiting for it).
#include <cstdint>

namespace GameCoreSerializer
{
int SaveToCloud();                   // 3
int OpenFromCloud();                 // 3
int DeleteFromCloud();               // 12
uint64_t GetCloudModificationTime(); // 0
// Starts the listing of the current query; true when it has already finished (the caller
// then finishes the query).
bool StartCloudListing();

void HoldCloudListingsForTests(bool hold);
// Finishes a held listing (FinishQuery), if one is held.
void ReleaseCloudListingForTests();
} // namespace GameCoreSerializer
