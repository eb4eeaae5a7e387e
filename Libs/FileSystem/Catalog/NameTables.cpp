/*
 * Catalogs share these tables, which keep one copy of each file name and folder path. Text lives
 * in arenas that only grow, so its pointers stay valid until Shutdown. File names are found
 * through a hash table keyed by a case-insensitive CRC, folders by a linear search that yields a
 * small index. Initialize must run before anything is registered; until then RegisterName returns
 * 0 and RegisterFolder kInvalidFolder. Nothing here takes a lock, so callers must keep
 * registration from overlapping other use.
 */
#include "FileSystem/Catalog/NameTables.h"

#include "FileSystem/Catalog/CatalogHashTable.h"
#include "FileSystem/PathBuffer.h"
#include "Platform/Hash/CRC32.h"
#include "Platform/Log.h"
#include "Platform/Memory.h"
#include "Platform/Utf.h"
#include "Platform/WideString.h"

namespace FileSystem
{

// Header of an arena block; its characters follow directly behind it in the same allocation.
struct NameArena::Block
{
    Block* next;
    uint32_t capacity; // characters
    uint32_t used;
    char16_t* Text() { return reinterpret_cast<char16_t*>(this + 1); }
};

const char16_t* NameArena::Store(const char16_t* text, uint32_t length)
{
    // One extra character for the terminator: "a.txt" has length 5 and uses 6. The 64-bit sum
    // cannot wrap for any length.
    const uint64_t need = uint64_t(length) + 1;
    // Only the newest block is tried. When the text does not fit, the rest of that block stays
    // unused.
    if (m_pBlocks == nullptr || m_pBlocks->capacity - m_pBlocks->used < need)
    {
        uint64_t chars = m_pBlocks == nullptr ? m_uiFirstBlockChars : kDefaultNameBlockChars;
        // Text longer than a standard block gets a block of exactly its own size.
        if (chars < need)
            chars = need;
        void* memory = Platform::Allocate(sizeof(Block) + chars * sizeof(char16_t));
        if (memory == nullptr)
            return nullptr;
        Block* block = static_cast<Block*>(memory);
        block->next = m_pBlocks;
        block->capacity = static_cast<uint32_t>(chars);
        block->used = 0;
        m_pBlocks = block;
    }
    char16_t* out = m_pBlocks->Text() + m_pBlocks->used;
    Platform::memcpy(out, text, length * sizeof(char16_t));
    out[length] = 0;
    m_pBlocks->used += static_cast<uint32_t>(need);
    return out;
}

void NameArena::Free()
{
    while (m_pBlocks != nullptr)
    {
        Block* next = m_pBlocks->next;
        Platform::Free(m_pBlocks);
        m_pBlocks = next;
    }
}

namespace
{

struct Tables
{
    CatalogHashTable* names = nullptr;
    NameArena* nameArena = nullptr;
    NameArena* folderArena = nullptr;
    // Slots from folderCount upwards are not meaningful; readers must check the count first.
    const char16_t* folders[kMaxFolders] = {};
    uint32_t folderCount = 0;
    uint32_t nameTableCapacity = kDefaultNameTableCapacity;
    bool folderOverflowLogged = false;
};

Tables g_Tables;

const Hash::CRC32::Table& CrcTable()
{
    // Built on the first call and reused afterwards. 0xEDB88320 is the usual CRC-32 polynomial in
    // reflected form.
    static const Hash::CRC32::Table table = [] {
        Hash::CRC32::Table t;
        Hash::CRC32::Init(t, 0xEDB88320u);
        return t;
    }();
    return table;
}

} // namespace

uint32_t HashFileName(const char16_t* name)
{
    // Two bytes per character. Characters past kMaxLength do not affect the hash, so longer names
    // sharing that prefix collide and are told apart by the name comparison.
    uint8_t bytes[PathBuffer::kMaxLength * 2];
    uint32_t count = 0;
    if (name != nullptr)
        for (uint32_t i = 0; i < PathBuffer::kMaxLength && name[i] != 0; ++i)
        {
            // Lowercasing first gives "A.TXT" and "a.txt" one hash. The low byte goes first
            // whatever the machine's byte order: 'A' becomes 0x61, 0x00.
            const char16_t c = Platform::towlower(name[i]);
            bytes[count++] = static_cast<uint8_t>(c & 0xFF);
            bytes[count++] = static_cast<uint8_t>(c >> 8);
        }
    return Hash::CRC32::Update(CrcTable(), bytes, count, 0xFFFFFFFFu);
}

const char16_t* FindRegisteredName(uint32_t hash, const char16_t* name)
{
    if (g_Tables.names == nullptr || name == nullptr)
        return nullptr;
    // Equal hashes do not prove equal names, so each node with this key is compared by text. The
    // hash must come from HashFileName, or the search looks under the wrong key.
    for (CatalogHashTable::Node* node = g_Tables.names->FindNode(hash); node != nullptr;
         node = CatalogHashTable::NextNode(node))
    {
        const char16_t* stored = static_cast<const char16_t*>(node->value);
        if (Platform::wcsicmp(stored, name) == 0)
            return stored;
    }
    return nullptr;
}

uint32_t RegisterName(const char16_t* name, const char16_t** stored)
{
    if (stored != nullptr)
        *stored = nullptr;
    if (g_Tables.names == nullptr || name == nullptr || name[0] == 0)
        return 0;
    const uint32_t hash = HashFileName(name);
    // A name already known in another letter case returns the earlier text, so the first spelling
    // registered is the one kept.
    const char16_t* text = FindRegisteredName(hash, name);
    if (text == nullptr)
    {
        text = g_Tables.nameArena->Store(name, static_cast<uint32_t>(Platform::wcslen(name)));
        if (text == nullptr)
            return 0;
        if (g_Tables.names->Insert(hash, const_cast<char16_t*>(text)) == 0)
            return 0;
    }
    if (stored != nullptr)
        *stored = text;
    return hash;
}

FolderIndex RegisterFolder(const char16_t* path)
{
    if (g_Tables.folderArena == nullptr || path == nullptr || path[0] == 0)
        return kInvalidFolder;
    // The comparison is exact, letter case included, so "/a/b/" and "/A/b/" get separate indices.
    // Callers must pass paths in one normalised form.
    for (uint32_t i = 0; i < g_Tables.folderCount; ++i)
        if (Platform::wcscmp(g_Tables.folders[i], path) == 0)
            return i;
    if (g_Tables.folderCount >= kMaxFolders)
    {
        // Files below this folder go unregistered; say so once rather than lose them silently.
        if (!g_Tables.folderOverflowLogged)
        {
            g_Tables.folderOverflowLogged = true;
            const std::string text = Platform::Utf16ToUtf8(path);
            Platform::LogLinePrintf(u"FileSystem.log",
                                    " Folder table full (%u folders); files in [%s] and later new folders are "
                                    "not registered\r\n",
                                    kMaxFolders, text.c_str());
        }
        return kInvalidFolder;
    }
    const char16_t* text = g_Tables.folderArena->Store(path, static_cast<uint32_t>(Platform::wcslen(path)));
    if (text == nullptr)
        return kInvalidFolder;
    // Indices are handed out in order and not reused before Shutdown. CatalogEntry keeps an index
    // in the top 12 bits of its location, so index 3 is stored as 0x00300000 and 4095 is the
    // largest that fits.
    g_Tables.folders[g_Tables.folderCount] = text;
    return g_Tables.folderCount++;
}

const char16_t* GetFolderPath(FolderIndex index)
{
    // The bound also rejects kInvalidFolder and, after Shutdown, old pointers still in the array.
    return index < g_Tables.folderCount ? g_Tables.folders[index] : nullptr;
}

uint32_t GetFolderCount()
{
    return g_Tables.folderCount;
}

namespace NameTables
{

bool Initialize(uint32_t nameBlockChars, uint32_t folderBlockChars, uint32_t nameTableCapacity)
{
    g_Tables.nameTableCapacity = nameTableCapacity != 0 ? nameTableCapacity : kDefaultNameTableCapacity;
    // Existing tables are kept, so repeated calls do no harm to registered names. The name table
    // and its arena are created together, which lets RegisterName test only the table.
    if (g_Tables.names == nullptr)
    {
        auto* table = new CatalogHashTable;
        if (!table->Init(g_Tables.nameTableCapacity, 16383, 4096))
        {
            delete table;
            return false;
        }
        g_Tables.names = table;
        g_Tables.nameArena = new NameArena(nameBlockChars != 0 ? nameBlockChars : kDefaultNameBlockChars);
    }
    if (g_Tables.folderArena == nullptr)
    {
        g_Tables.folderArena = new NameArena(folderBlockChars != 0 ? folderBlockChars : kDefaultFolderBlockChars);
        g_Tables.folderCount = 0;
    }
    return true;
}

void Shutdown()
{
    delete g_Tables.names;
    delete g_Tables.nameArena;
    delete g_Tables.folderArena;
    g_Tables.names = nullptr;
    g_Tables.nameArena = nullptr;
    g_Tables.folderArena = nullptr;
    // A count of 0 is enough to retire the folder array; its stale pointers can no longer be
    // reached through GetFolderPath.
    g_Tables.folderCount = 0;
    g_Tables.folderOverflowLogged = false;
}

bool IsCreated()
{
    return g_Tables.names != nullptr && g_Tables.folderArena != nullptr;
}

CatalogHashTable* GetNameTable()
{
    return g_Tables.names;
}

} // namespace NameTables

} // namespace FileSystem
