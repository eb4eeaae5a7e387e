#pragma once
// A catalog: an index from a file's bare name (letter case ignored) to the folder that
// holds it. Two files of one name compete for one entry; the replacement flags given when
// a folder or file is added decide which wins. Names whose hashes collide stay separate
// entries: every lookup compares the names themselves once the hash matches.
#include <cstdint>
#include <vector>

#include "FileSystem/Catalog/CatalogHashTable.h"
#include "FileSystem/Catalog/NameTables.h"
#include "FileSystem/PathBuffer.h"

namespace FileSystem
{

// Replacement flags. With an entry E of the same name already present, let m = flags & 0xE:
// bit 0x1 replaces a loose E; else m == 0 keeps E; m == 4 or 6 replaces only a packed E;
// any other m replaces E. With no entry, the file is added unless kCatalogReplaceOnly.
enum CatalogFlags : uint32_t
{
    kCatalogKeepFirst = 0x0,
    kCatalogReplaceLoose = 0x1,
    kCatalogReplace = 0x2,
    kCatalogReplaceOnly = 0x10,
};

// One registered file; pooled by its catalog. An in-memory record, not a file format.
struct CatalogEntry
{
    union
    {
        const char16_t* m_pName;   // the registered name (case as first registered)
        CatalogEntry* m_pNextFree; // while in the pool's free list
    };
    uint32_t m_uiNameHash;
    uint32_t m_uiLocation;     // folder index in bits 20-31; bits 0-19 are 0
    uint64_t m_uiSize;         // bytes; 64-bit so files over 4 GiB keep their size
    uint64_t m_uiPackedOffset; // 0 for a loose file (the only kind registered here)
    uint8_t m_uiFreeMark;      // 1 while in the free list

    FolderIndex GetFolderIndex() const { return m_uiLocation >> 20; }
    const char16_t* GetName() const { return m_pName; }
    // The folder path (normalised, ending in '/'), or null for an unknown index.
    const char16_t* GetFolder() const;
    // Folder path + name into out. False with an empty out when it does not fit (a cut path
    // would name another file).
    bool GetFullPath(char16_t* out, uint32_t outChars) const;
};
static_assert(sizeof(CatalogEntry) == 40, "name, hash, location, size, packed offset, mark");

class PackedCatalog;

class Catalog
{
public:
    // With a root that is not empty: Reset, then Mount(root, flags).
    explicit Catalog(const char16_t* root = nullptr, uint32_t flags = 0);
    ~Catalog();
    Catalog(const Catalog&) = delete;
    Catalog& operator=(const Catalog&) = delete;

    // Drops every entry and makes sure the shared name tables exist.
    void Reset();
    // At most 259 characters are kept; null empties the name.
    void SetName(const char16_t* name);
    const char16_t* GetName() const { return m_Name.c_str(); }

    // Adds the root folder and everything below it, then offers the root's packed catalogs.
    // 1 when the root cannot be listed or its path is longer than 259 characters; else 0.
    int Mount(const char16_t* root, uint32_t flags, const char16_t* exclusions = nullptr,
              const char16_t* overrides = nullptr);
    // Registers the files of folder and its subfolders; returns the number added. Folders
    // whose normalised path ("/a/b/") matches exclusions are skipped with all beneath them;
    // files whose name matches overrides are added with (flags & 0x10) | 2. Patterns are
    // ';'-separated wildcards, letter case ignored. Linked folders are entered once.
    uint32_t AddFolder(const char16_t* folder, uint32_t flags, const char16_t* exclusions = nullptr,
                       const char16_t* overrides = nullptr);
    // With a '*' in the file-name part: AddPath for every matching file of the folder (not
    // recursive), returning how many succeeded; else AddPath.
    uint32_t AddFiles(const char16_t* path, uint32_t flags);
    // Records the file's folder among the roots and adds the file; 1 or 0.
    int AddPath(const char16_t* path, uint32_t flags);
    // 1 when the file exists and was added.
    int AddFilePath(const char16_t* path, uint32_t flags);
    // 1 when added under the replacement rule.
    int AddFile(FolderIndex folderIndex, const char16_t* name, uint64_t size, uint32_t flags);

    // The entry named like path's file-name part, or null. *packed receives the packed
    // catalog holding it (always null here).
    CatalogEntry* FindEntry(const char16_t* path, PackedCatalog** packed = nullptr) const;
    // Appends the entries whose names match patterns (null: all), in table order; returns
    // how many.
    uint32_t Enumerate(std::vector<CatalogEntry*>& outEntries, const char16_t* patterns) const;

    // Packed catalogs (".fpk") are recognised but not read: nothing is registered.
    int OpenPackedCatalog(const char16_t* path, uint32_t flags);
    PackedCatalog* FindPackedCatalog(const char16_t* name) const;

    uint32_t GetEntryCount() const { return m_Table.Count(); }
    uint32_t GetRootCount() const { return static_cast<uint32_t>(m_Roots.size()); }
    const char16_t* GetRoot(uint32_t index) const { return m_Roots[index].c_str(); }

private:
    struct Walk;
    uint32_t AddFolderWalk(const char16_t* folder, uint32_t flags, const char16_t* exclusions,
                           const char16_t* overrides, Walk& walk);
    CatalogEntry* FindByName(uint32_t hash, const char16_t* name) const;
    CatalogEntry* TakeEntry();
    void ReturnEntry(CatalogEntry* entry);
    void FreePool();

    CatalogHashTable m_Table;
    void* m_pBlocks = nullptr; // 4096-byte pool blocks, linked through their first word
    CatalogEntry* m_pFreeEntries = nullptr;
    std::vector<PathBuffer> m_Roots;
    PathBuffer m_Name;
};

} // namespace FileSystem
