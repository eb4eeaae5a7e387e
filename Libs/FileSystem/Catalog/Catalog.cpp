/*
 * Indexes files by bare name, so equal names in different folders compete for one entry and the
 * flags decide which stays. Mount and AddFolder walk folders and AddFiles expands a pattern; both
 * routes end in AddFile, which takes an entry from the catalog's pool and puts it in the hash
 * table. Entries refer to folder and name strings held by the shared name tables, so those tables
 * must live as long as the entries are used. FindEntry and Enumerate hand out pointers into the
 * pool, which Reset and the destructor free.
 */
#include "FileSystem/Catalog/Catalog.h"

#include <string>
#include <sys/stat.h>
#include <utility>

#include "FileSystem/Path.h"
#include "Platform/Directories.h"
#include "Platform/FileOps.h"
#include "Platform/Memory.h"
#include "Platform/Utf.h"
#include "Platform/WideString.h"
#include "Platform/Wildcard.h"

namespace FileSystem
{
namespace
{

constexpr uint32_t kPoolBlockBytes = 4096;
// Each block begins with a pointer to the previous block. With 8-byte pointers 4088 bytes remain,
// so entries of 40 bytes give 102, while entries of 48 would give 85 and fail the assert.
constexpr uint32_t kEntriesPerBlock = (kPoolBlockBytes - sizeof(void*)) / sizeof(CatalogEntry);
static_assert(kEntriesPerBlock >= 100, "a pool block holds about a hundred entries");

// Decides whether a new file may take the place of an existing one. The loose flag is tested first
// and settles it for an entry with no packed offset. Otherwise bits 1 to 3 count: none set
// refuses, 4 or 6 replaces a packed entry but keeps a loose one, and any other mix replaces. With
// flags 0 the first file registered under a name therefore stays.
bool ShouldReplace(uint32_t flags, const CatalogEntry& existing)
{
    const bool packed = existing.m_uiPackedOffset != 0;
    if ((flags & kCatalogReplaceLoose) != 0 && !packed)
        return true;
    const uint32_t m = flags & 0xE;
    if (m == 0)
        return false;
    if (m == 4 || m == 6)
        return packed;
    return true;
}

// Copies path into a path buffer and normalises it; false for null, overlong, or when the
// trailing '/' does not fit.
bool CopyNormalized(const char16_t* path, bool trailing, char16_t (&out)[PathBuffer::kCapacity])
{
    if (path == nullptr)
        return false;
    uint32_t length = 0;
    // The length is checked before the copy, because the target is a fixed buffer on the caller's
    // stack.
    while (path[length] != 0)
        if (++length > PathBuffer::kMaxLength)
            return false;
    Platform::memcpy(out, path, (length + 1) * sizeof(char16_t));
    if (!Path::Normalize(out, PathBuffer::kCapacity, trailing))
        return false;
    if (!trailing)
    {
        // "a/b/" names the folder b; strip the slash, but leave "/" and "//" alone.
        uint32_t n = static_cast<uint32_t>(Platform::wcslen(out));
        while (n > 2 && out[n - 1] == u'/')
            out[--n] = 0;
    }
    return true;
}

struct Item
{
    std::u16string path;
    int kind;
};

// Stores the hits, so that the caller can recurse or add files once the listing is over.
void CollectItem(const char16_t* path, int kind, void* data)
{
    static_cast<std::vector<Item>*>(data)->push_back(Item{path, kind});
}

} // namespace

// Folders already entered during one AddFolder, by device and inode, so a linked folder is
// walked once and a link loop ends.
struct Catalog::Walk
{
    std::vector<std::pair<dev_t, ino_t>> visited;

    // Returns true the first time a folder is met. Since stat follows links, a link and its target
    // give the same device and inode: if "a/loop" points back to "a", the second visit is refused.
    // A path that cannot be converted, or is not a folder, is refused as well.
    bool Enter(const char16_t* folder)
    {
        bool ok = false;
        const std::string osPath = Platform::Utf16ToUtf8(folder, &ok);
        struct stat st
        {
        };
        if (!ok || ::stat(osPath.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return false;
        for (const auto& v : visited)
            if (v.first == st.st_dev && v.second == st.st_ino)
                return false;
        visited.emplace_back(st.st_dev, st.st_ino);
        return true;
    }
};

const char16_t* CatalogEntry::GetFolder() const
{
    return GetFolderPath(GetFolderIndex());
}

// Joins folder and name without adding a separator, so the registered folder must end in one. "./"
// and "a.xml" need 2 + 5 + 1 = 8 characters. If the space is too small, out is left as an empty
// string.
bool CatalogEntry::GetFullPath(char16_t* out, uint32_t outChars) const
{
    if (out == nullptr || outChars == 0)
        return false;
    out[0] = 0;
    const char16_t* folder = GetFolder();
    if (folder == nullptr || m_pName == nullptr)
        return false;
    const size_t folderLength = Platform::wcslen(folder);
    const size_t nameLength = Platform::wcslen(m_pName);
    if (folderLength + nameLength + 1 > outChars)
        return false;
    Platform::memcpy(out, folder, folderLength * sizeof(char16_t));
    Platform::memcpy(out + folderLength, m_pName, (nameLength + 1) * sizeof(char16_t));
    return true;
}

// Reset has to run first, since Mount adds to the table it creates. The result of Mount is not
// passed on, so a root that cannot be used leaves an empty catalog.
Catalog::Catalog(const char16_t* root, uint32_t flags)
{
    Reset();
    if (root != nullptr && root[0] != 0)
        Mount(root, flags);
}

Catalog::~Catalog()
{
    m_Table.Free();
    FreePool();
}

// Invalidates every entry pointer handed out before. The table goes before the pool because its
// nodes point into the pool.
void Catalog::Reset()
{
    m_Table.Free();
    FreePool();
    m_Table.Init(4096, 16383, 4096);
    // AddFile stores names in these tables, so they must exist by now. Tables already created are
    // left alone, as their contents may be in use elsewhere.
    if (!NameTables::IsCreated())
        NameTables::Initialize(0, 0, 0);
}

void Catalog::SetName(const char16_t* name)
{
    m_Name.Clear();
    if (name == nullptr)
        return;
    // An overlong name is cut at kMaxLength rather than refused; null leaves the name empty.
    uint32_t length = 0;
    while (name[length] != 0 && length < PathBuffer::kMaxLength)
        ++length;
    m_Name.Assign(name, length);
}

void Catalog::FreePool()
{
    while (m_pBlocks != nullptr)
    {
        // The link sits in the block itself, so it is read before the block is freed.
        void* next = *static_cast<void**>(m_pBlocks);
        Platform::Free(m_pBlocks);
        m_pBlocks = next;
    }
    // The free list runs through the blocks just released, so it must be dropped with them.
    m_pFreeEntries = nullptr;
}

// Hands out a free entry, allocating another block when none is left, and gives null if that
// fails. The caller must fill in the fields, since a recycled entry still holds old values.
CatalogEntry* Catalog::TakeEntry()
{
    if (m_pFreeEntries == nullptr)
    {
        void* block = Platform::AllocateAligned(kPoolBlockBytes, 8);
        if (block == nullptr)
            return nullptr;
        Platform::MemZero(block, kPoolBlockBytes);
        *static_cast<void**>(block) = m_pBlocks;
        m_pBlocks = block;
        CatalogEntry* entries = reinterpret_cast<CatalogEntry*>(static_cast<char*>(block) + sizeof(void*));
        // Pushing from the last entry to the first leaves entries[0] at the head, so a new block
        // is handed out in address order.
        for (uint32_t i = kEntriesPerBlock; i-- > 0;)
        {
            entries[i].m_uiFreeMark = 1;
            entries[i].m_pNextFree = m_pFreeEntries;
            m_pFreeEntries = &entries[i];
        }
    }
    CatalogEntry* entry = m_pFreeEntries;
    m_pFreeEntries = entry->m_pNextFree;
    entry->m_uiFreeMark = 0;
    return entry;
}

// The memory stays in the pool and is the first to be reused, so a pointer still held to this
// entry will soon show another file.
void Catalog::ReturnEntry(CatalogEntry* entry)
{
    entry->m_uiFreeMark = 1;
    entry->m_pNextFree = m_pFreeEntries;
    m_pFreeEntries = entry;
}

// Different names can share a hash, so each node under it is compared by name, without regard to
// case.
CatalogEntry* Catalog::FindByName(uint32_t hash, const char16_t* name) const
{
    for (CatalogHashTable::Node* node = m_Table.FindNode(hash); node != nullptr;
         node = CatalogHashTable::NextNode(node))
    {
        CatalogEntry* entry = static_cast<CatalogEntry*>(node->value);
        if (Platform::wcsicmp(entry->m_pName, name) == 0)
            return entry;
    }
    return nullptr;
}

// Returns 1 when the file was entered and 0 otherwise, which lets callers add the results up as a
// count. Under kCatalogReplaceOnly a name that is not yet present is turned away.
int Catalog::AddFile(FolderIndex folderIndex, const char16_t* name, uint64_t size, uint32_t flags)
{
    if (!m_Table.IsCreated() || folderIndex >= kMaxFolders || name == nullptr || name[0] == 0)
        return 0;
    const uint32_t hash = HashFileName(name);
    if (CatalogEntry* existing = FindByName(hash, name))
    {
        if (!ShouldReplace(flags, *existing))
            return 0;
        m_Table.Remove(hash, existing);
        ReturnEntry(existing);
    }
    else if ((flags & kCatalogReplaceOnly) != 0)
    {
        return 0;
    }

    const char16_t* stored = nullptr;
    // The entry keeps the stored copy of the name, so the caller's buffer may be temporary. The
    // returned hash must equal the one used for the search, or later lookups would miss the entry.
    if (RegisterName(name, &stored) != hash || stored == nullptr)
        return 0;
    CatalogEntry* entry = TakeEntry();
    if (entry == nullptr)
        return 0;
    entry->m_pName = stored;
    entry->m_uiNameHash = hash;
    // The folder index occupies the bits from 20 up: folder 3 becomes 0x300000. In 32 bits that
    // leaves room for indexes below 4096.
    entry->m_uiLocation = folderIndex << 20;
    entry->m_uiSize = size;
    // An offset of 0 marks the file as loose, which is what ShouldReplace tests.
    entry->m_uiPackedOffset = 0;
    if (m_Table.Insert(hash, entry) == 0)
    {
        ReturnEntry(entry);
        return 0;
    }
    return 1;
}

int Catalog::AddFilePath(const char16_t* path, uint32_t flags)
{
    char16_t normalized[PathBuffer::kCapacity];
    if (!CopyNormalized(path, false, normalized) || !Platform::FileExists(normalized))
        return 0;
    const char16_t* name = Path::FindFileName(normalized);
    if (name[0] == 0)
        return 0;
    char16_t folder[PathBuffer::kCapacity];
    // FindFileName points into the string it is given, so a result equal to the start means there
    // is no folder part. Otherwise the folder keeps its slash: "/data/a.xml" splits into "/data/"
    // and "a.xml".
    if (name == normalized)
        Platform::wcscpy(folder, u"./");
    else
    {
        const size_t folderLength = static_cast<size_t>(name - normalized);
        Platform::memcpy(folder, normalized, folderLength * sizeof(char16_t));
        folder[folderLength] = 0;
    }
    const FolderIndex index = RegisterFolder(folder);
    if (index == kInvalidFolder)
        return 0;
    Platform::FileInfo info;
    if (Platform::GetFileInfo(normalized, info) != 0)
        return 0;
    return AddFile(index, name, info.m_uiSize, flags);
}

int Catalog::AddPath(const char16_t* path, uint32_t flags)
{
    char16_t normalized[PathBuffer::kCapacity];
    if (!CopyNormalized(path, false, normalized))
        return 0;
    char16_t folder[PathBuffer::kCapacity];
    const int32_t folderLength = Path::GetDirectory(normalized, folder, PathBuffer::kCapacity);
    if (folderLength > 0 && folder[folderLength - 1] == u'/')
    {
        bool known = false;
        // A folder below a known root needs no root of its own: with "/data/" known, "/data/ui/"
        // matches on the first six characters and is not added.
        for (const PathBuffer& root : m_Roots)
            if (Platform::wcsnicmp(folder, root.c_str(), root.Length()) == 0)
            {
                known = true;
                break;
            }
        if (!known)
            m_Roots.emplace_back(folder);
    }
    if (AddFilePath(normalized, flags) == 0)
        return 0;
    const char16_t* extension = Path::FindExtension(normalized);
    // A packed file is entered like any other and then also offered as a catalog. The outcome of
    // that offer does not change the return value.
    if (Platform::wcsicmp(extension, u".fpk") == 0)
        OpenPackedCatalog(normalized, flags);
    return 1;
}

uint32_t Catalog::AddFiles(const char16_t* path, uint32_t flags)
{
    if (path == nullptr)
        return 0;
    const char16_t* pattern = Path::FindFileName(path);
    // The pattern is looked for in the last part of the path alone. Without a '*' the path is
    // taken as a single file.
    if (Platform::wcschr(pattern, u'*') == nullptr)
        return static_cast<uint32_t>(AddPath(path, flags));

    char16_t folder[PathBuffer::kCapacity];
    const size_t folderLength = static_cast<size_t>(pattern - path);
    if (folderLength > PathBuffer::kMaxLength)
        return 0;
    if (folderLength == 0)
        Platform::wcscpy(folder, u"./");
    else
    {
        Platform::memcpy(folder, path, folderLength * sizeof(char16_t));
        folder[folderLength] = 0;
    }
    std::vector<Item> items;
    Platform::FindFiles(folder, pattern, false, &CollectItem, &items);
    uint32_t added = 0;
    for (const Item& item : items)
        if (item.kind == Platform::FIND_KIND_FILE)
            added += static_cast<uint32_t>(AddPath(item.path.c_str(), flags));
    return added;
}

uint32_t Catalog::AddFolder(const char16_t* folder, uint32_t flags, const char16_t* exclusions,
                            const char16_t* overrides)
{
    // One Walk serves the whole recursion, so a folder is entered once per call, while a later
    // call may visit it again.
    Walk walk;
    return AddFolderWalk(folder, flags, exclusions, overrides, walk);
}

uint32_t Catalog::AddFolderWalk(const char16_t* folder, uint32_t flags, const char16_t* exclusions,
                                const char16_t* overrides, Walk& walk)
{
    if (folder == nullptr || folder[0] == 0)
        return 0;
    char16_t normalized[PathBuffer::kCapacity];
    if (!CopyNormalized(folder, true, normalized) || !Platform::FileExists(normalized))
        return 0;
    // Exclusions are matched against the normalised path with its trailing slash. The test comes
    // before Enter, so an excluded path does not mark the folder as visited and it can still be
    // reached by another path.
    if (exclusions != nullptr && Platform::WildcardMatchList(normalized, exclusions, false))
        return 0;
    if (!walk.Enter(normalized))
        return 0;
    const FolderIndex index = RegisterFolder(normalized);

    std::vector<Item> items;
    Platform::FindFiles(normalized, u"*.*", false, &CollectItem, &items);
    uint32_t added = 0;
    for (const Item& item : items)
    {
        if (item.kind == Platform::FIND_KIND_DIRECTORY)
        {
            added += AddFolderWalk(item.path.c_str(), flags, exclusions, overrides, walk);
            continue;
        }
        // When the folder could not be registered its own files are skipped, but its subfolders
        // are still walked.
        if (index == kInvalidFolder || item.path.size() > PathBuffer::kMaxLength)
            continue;
        Platform::FileInfo info;
        if (Platform::GetFileInfo(item.path.c_str(), info) != 0)
            continue;
        const char16_t* name = Path::FindFileName(item.path.c_str());
        uint32_t fileFlags = flags;
        // A name on the override list replaces an existing entry whatever replace mode the caller
        // chose. The replace-only flag is kept, so such a name still has to be present already.
        if (overrides != nullptr && Platform::WildcardMatchList(name, overrides, false))
            fileFlags = (flags & kCatalogReplaceOnly) | kCatalogReplace;
        added += static_cast<uint32_t>(AddFile(index, name, info.m_uiSize, fileFlags));
    }
    return added;
}

namespace
{
struct PackedOffer
{
    Catalog* catalog;
    uint32_t flags;
};

void OfferPacked(const char16_t* path, int kind, void* data)
{
    if (kind != Platform::FIND_KIND_FILE)
        return;
    PackedOffer* offer = static_cast<PackedOffer*>(data);
    offer->catalog->OpenPackedCatalog(path, offer->flags);
}
} // namespace

// Returns 0 for success and 1 for failure, the reverse of the Add methods. After the walk, the
// *.fpk files found by listing the root are offered as packed catalogs with the same flags.
int Catalog::Mount(const char16_t* root, uint32_t flags, const char16_t* exclusions, const char16_t* overrides)
{
    char16_t normalized[PathBuffer::kCapacity];
    if (!CopyNormalized(root, true, normalized))
        return 1;
    m_Roots.emplace_back(root);
    AddFolder(normalized, flags, exclusions, overrides);
    PackedOffer offer{this, flags};
    return Platform::FindFiles(normalized, u"*.fpk", false, &OfferPacked, &offer) != 0 ? 1 : 0;
}

// The folder part of the path is ignored: "a/x.xml" and "b/x.xml" find the same entry. An overlong
// path, or one ending in a separator, finds nothing.
CatalogEntry* Catalog::FindEntry(const char16_t* path, PackedCatalog** packed) const
{
    if (packed != nullptr)
        *packed = nullptr;
    if (path == nullptr || !m_Table.IsCreated())
        return nullptr;
    uint32_t length = 0;
    while (path[length] != 0)
        if (++length > PathBuffer::kMaxLength)
            return nullptr;
    const char16_t* name = Path::FindFileName(path);
    if (name[0] == 0)
        return nullptr;
    return FindByName(HashFileName(name), name);
}

// Appends to the vector without clearing it and returns how many entries were added. Null patterns
// match everything. The order is that of the hash table, so callers must not expect sorted names.
uint32_t Catalog::Enumerate(std::vector<CatalogEntry*>& outEntries, const char16_t* patterns) const
{
    uint32_t added = 0;
    m_Table.ForEach([&](uint32_t, void* value) {
        CatalogEntry* entry = static_cast<CatalogEntry*>(value);
        if (patterns == nullptr || Platform::WildcardMatchList(entry->m_pName, patterns, false))
        {
            outEntries.push_back(entry);
            ++added;
        }
    });
    return added;
}

int Catalog::OpenPackedCatalog(const char16_t*, uint32_t)
{
    return 0;
}

PackedCatalog* Catalog::FindPackedCatalog(const char16_t*) const
{
    return nullptr;
}

} // namespace FileSystem
