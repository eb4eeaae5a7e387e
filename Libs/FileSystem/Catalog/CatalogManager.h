#pragma once
// The process-wide set of catalogs: one base catalog and any number of further catalogs
// (the modding catalog among them). Lookups and enumeration try the most recently
// registered catalog first and the base catalog last. Built on one thread; lookups from
// other threads must not overlap with changes.
#include <cstdint>
#include <string>
#include <vector>

namespace FileSystem
{

class Catalog;
struct CatalogEntry;

namespace CatalogManager
{

// Each 0 means the default (131072, 262144, 4096).
bool InitializeNameTables(uint32_t nameBlockChars, uint32_t folderBlockChars, uint32_t nameTableCapacity);
void ShutdownNameTables();

// Deletes any earlier base catalog and every registered catalog, then creates the base
// catalog (mounting root when given) named "Base".
Catalog* CreateBaseCatalog(const char16_t* root = nullptr, uint32_t flags = 0);
Catalog* GetBaseCatalog();
// A new catalog (mounting root when given), registered; returns it.
Catalog* CreateCatalog(const char16_t* root = nullptr, uint32_t flags = 0);
// Appends to the registered catalogs; nothing when already there.
void Register(Catalog* catalog);
// Unlinks a registered catalog and deletes it when deleteIt; a catalog that is not
// registered is left alone.
void DestroyCatalog(Catalog* catalog, bool deleteIt);
// Deletes every registered catalog; freeList also releases the list itself.
void DestroyAll(bool freeList);
// Deletes the base catalog and everything registered (only when a base catalog exists).
void Shutdown();

// The full path of the first catalog entry named like path's file name; 1 or 0. 0 also
// when there is no base catalog, the path is longer than 259 characters, or the answer
// does not fit in outChars (out is then empty).
int FindFile(const char16_t* path, char16_t* out, uint32_t outChars);
// Appends the entries whose names match patterns (null: all) of every catalog, newest
// first and the base catalog last; returns how many. 0 without a base catalog.
uint32_t Enumerate(std::vector<CatalogEntry*>& outEntries, const char16_t* patterns);
// The root folders mounted in every catalog, in search order (as mounted, not resolved).
std::vector<std::u16string> GetMountedRoots();

} // namespace CatalogManager
} // namespace FileSystem
