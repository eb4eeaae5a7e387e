#pragma once
// Process-wide tables shared by every catalog: the registered file names (by name hash,
// several names per hash when their hashes collide), the folder table, and the arenas that
// hold their text. Built and changed on one thread; lookups from other threads must not
// overlap with changes.
#include <cstdint>

namespace FileSystem
{

class CatalogHashTable;

using FolderIndex = uint32_t;
inline constexpr uint32_t kMaxFolders = 4096;
inline constexpr FolderIndex kInvalidFolder = 0xFFFFFFFFu;

inline constexpr uint32_t kDefaultNameBlockChars = 131072;
inline constexpr uint32_t kDefaultFolderBlockChars = 262144;
inline constexpr uint32_t kDefaultNameTableCapacity = 4096;

// Wide strings stored back to back in blocks; nothing is freed before the arena is.
class NameArena
{
public:
    explicit NameArena(uint32_t firstBlockChars) : m_uiFirstBlockChars(firstBlockChars) {}
    ~NameArena() { Free(); }
    NameArena(const NameArena&) = delete;
    NameArena& operator=(const NameArena&) = delete;

    // Copies length characters and a terminator; null when a block cannot be allocated.
    const char16_t* Store(const char16_t* text, uint32_t length);
    void Free();

private:
    struct Block;
    Block* m_pBlocks = nullptr;
    uint32_t m_uiFirstBlockChars;
};

// CRC-32 (reflected, polynomial 0xEDB88320, start 0xFFFFFFFF, no final complement) of the
// UTF-16LE bytes of the name's first 259 characters, lower-cased. "abc" and "ABC" give
// 0x526A854F.
uint32_t HashFileName(const char16_t* name);

// Registers a file name (case kept as first registered) and returns its hash; 0 when the
// tables are missing, the name is empty or storage runs out. *stored receives the
// registered text, which equals name ignoring case.
uint32_t RegisterName(const char16_t* name, const char16_t** stored = nullptr);
// The registered text equal to name (ignoring case), or null.
const char16_t* FindRegisteredName(uint32_t hash, const char16_t* name);

// Index of an equal stored folder path (compared case-sensitively), else stores it at the
// next index. kInvalidFolder when the path is empty, the tables are missing, storage runs
// out or all 4096 slots are taken (the first refusal is logged to "FileSystem.log").
FolderIndex RegisterFolder(const char16_t* path);
// The stored folder path, or null when the index is not below the folder count.
const char16_t* GetFolderPath(FolderIndex index);
uint32_t GetFolderCount();

namespace NameTables
{
// Each 0 means the default. Creates what does not exist yet; a later call changes only the
// default node capacity. False when storage cannot be had.
bool Initialize(uint32_t nameBlockChars, uint32_t folderBlockChars, uint32_t nameTableCapacity);
void Shutdown();
bool IsCreated();
CatalogHashTable* GetNameTable();
} // namespace NameTables

} // namespace FileSystem
