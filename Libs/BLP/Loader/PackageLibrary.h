#pragma once
// The base of every asset library: the packages a loader loaded for it, an entry table from
// name hashes to their entries, and the counted references it hands out. The loader links the
// table after each pass; derived libraries fill the ten operations (in this slot order).
#include <cstdint>

#include "BLP/Loader/LoaderArena.h"

namespace BLP
{
class PackageAssetEntry;
class PackageRecord;
class SharedDataManager;
struct PackageEntryRef;

class PackageLibrary
{
public:
    struct EntrySlot
    {
        uint32_t nameHash;
        PackageRecord* record;    // null once the row's package was unlinked
        PackageAssetEntry* entry; // inside the record's package memory
        PackageEntryRef* reference;
    };

    PackageLibrary();
    // Releases neither references nor packages: the owner unloads first.
    virtual ~PackageLibrary();
    PackageLibrary(const PackageLibrary&) = delete;
    PackageLibrary& operator=(const PackageLibrary&) = delete;

    // After the magic check of every header read; false refuses the package.
    virtual bool AcceptPackage(const uint8_t* header);
    virtual PackageEntryRef* AllocateEntry(PackageAssetEntry* entry);
    virtual void FreeEntry(PackageEntryRef* reference);
    virtual void LoadResources() {}
    virtual void FinishLoad() {}
    virtual void BeforePackageUnload(PackageRecord*) {}
    virtual void CreateEntry(PackageEntryRef*, PackageAssetEntry*) {}
    virtual void ReleaseEntry(PackageEntryRef*) {}
    virtual void UnloadPackage(PackageRecord*) {}
    // Never called by the loader: the library's owner frees its reference pool.
    virtual void Clear() {}

    PackageEntryRef* FindEntry(const char* name) const;
    // The reference of the first row with the hash; null when none (or not linked yet).
    PackageEntryRef* FindEntryByHash(uint32_t hash) const;

    void AddPackage(PackageRecord* record);
    void RemovePackage(PackageRecord* record);

    // Called by the loader only.
    void Link();
    void UnlinkPackage(PackageRecord* record);

    const ArenaArray<EntrySlot>& GetEntryTable() const { return m_Entries; }
    const ArenaArray<PackageRecord*>& GetPackages() const { return m_Packages; }
    SharedDataManager* GetSharedDataManager() const { return m_pSharedData; }
    void SetSharedDataManager(SharedDataManager* manager) { m_pSharedData = manager; }

private:
    void DropReference(PackageEntryRef* reference);

    LoaderArena m_Arena{LoaderArena::kLibraryPageSize};
    ArenaArray<EntrySlot> m_Entries{m_Arena};
    ArenaArray<PackageRecord*> m_Packages{m_Arena};
    SharedDataManager* m_pSharedData = nullptr;
};
} // namespace BLP
