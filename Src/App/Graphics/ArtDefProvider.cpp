/*
 * Keeps the registry of active art files: the consumers, libraries, art definitions and packages
 * they name, and the paths these resolve to. Rescan builds it from the dependency files under
 * Base; LoadArtContent, RemoveArtFile and UpdateActiveArt change it afterwards. Records live in
 * one arena, are found by name hash and keep their address until Clear. m_ActiveArtFiles and
 * m_AddedArtFiles run in parallel, with the same art file at the same index. Rescan and Close take
 * the write lock themselves; the lookups and the other changing methods take none, so threads
 * sharing the provider need a guard from AcquireReadLock or AcquireWriteLock.
 */
#include "App/Graphics/ArtDefProvider.h"

#include "BLP/AssetObjects/ArtDefSet.h"
#include "BLP/AssetObjects/Dependencies.h"
#include "FileSystem/Path.h"
#include "Graphics/ArtDefs/ArtDocument.h"
#include "Platform/Directories.h"
#include "Platform/Log.h"
#include "Platform/MemoryBuffer.h"
#include "Platform/TextHash.h"
#include "Platform/Utf.h"
#include "XMLSerialization/Document.h"
#include "XMLSerialization/Element.h"
#include "XMLSerialization/ReadContext.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{
constexpr const char16_t* kArtLog = u"ArtDef.log";

// Created by the first Setup and deleted by Shutdown; null before and after, so Get can return
// null.
ArtDefProvider* g_pProvider = nullptr;

// Holds the shared lock from construction to destruction, so the owner of the guard decides how
// long reading lasts. The lock is held by reference and must outlive the guard.
class ReadGuard final : public ArtDefLockGuard
{
public:
    explicit ReadGuard(Platform::ReaderWriterSpinLock& lock) : m_Lock(lock) { m_Lock.LockShared(); }
    ~ReadGuard() override { m_Lock.UnlockShared(); }

private:
    Platform::ReaderWriterSpinLock& m_Lock;
};

// The exclusive counterpart of ReadGuard. Rescan and Close keep one on the stack, so the lock is
// also released when an exception unwinds through them.
class WriteGuard final : public ArtDefLockGuard
{
public:
    explicit WriteGuard(Platform::ReaderWriterSpinLock& lock) : m_Lock(lock) { m_Lock.Lock(); }
    ~WriteGuard() override { m_Lock.Unlock(); }

private:
    Platform::ReaderWriterSpinLock& m_Lock;
};

// Turns a null string into "", because the callers build std::string objects from the result and
// compare with it, which null would break.
const char* Text(const AssetObjects::String& text)
{
    return text.c_str() != nullptr ? text.c_str() : "";
}

// Keeps the order of first insertion. The file lists rely on that, since baseFileCount counts
// entries from the front.
template <class T> void AppendUnique(std::vector<T>& list, const T& value)
{
    if (std::find(list.begin(), list.end(), value) == list.end())
        list.push_back(value);
}

// Callback for Platform::FindFiles. data must point to the vector of paths that
// ScanBaseDependencyFiles passes in; anything other than a file is skipped.
void CollectDependencyFile(const char16_t* path, int kind, void* data)
{
    if (kind == Platform::FIND_KIND_FILE)
        static_cast<std::vector<std::u16string>*>(data)->emplace_back(path);
}

// The lengths are compared first, so the character comparison never reads past the shorter path.
// Case counts.
bool SameFolder(const FileSystem::PathBuffer& a, const FileSystem::PathBuffer& b)
{
    return a.Length() == b.Length() && std::char_traits<char16_t>::compare(a.c_str(), b.c_str(), a.Length()) == 0;
}
} // namespace

ArtDefProvider::ArtDefProvider() = default;

// Clear runs the destructors of the records in the arena. It takes no lock, so nobody else may be
// using the provider by now.
ArtDefProvider::~ArtDefProvider()
{
    Clear();
}

ArtDefProvider* ArtDefProvider::Get()
{
    return g_pProvider;
}

// A second call keeps the same provider object but rescans with the new root, which ends every
// record pointer obtained before.
ArtDefProvider* ArtDefProvider::Setup(const char16_t* root)
{
    if (g_pProvider == nullptr)
        g_pProvider = new ArtDefProvider();
    g_pProvider->Initialize(root);
    return g_pProvider;
}

// Every guard must be gone before the delete, since guards refer to the provider's own m_Lock.
// Without a provider the call does nothing.
void ArtDefProvider::Shutdown()
{
    if (g_pProvider != nullptr)
        g_pProvider->Close();
    delete g_pProvider;
    g_pProvider = nullptr;
}

std::unique_ptr<ArtDefLockGuard> ArtDefProvider::AcquireReadLock()
{
    return std::make_unique<ReadGuard>(m_Lock);
}

std::unique_ptr<ArtDefLockGuard> ArtDefProvider::AcquireWriteLock()
{
    return std::make_unique<WriteGuard>(m_Lock);
}

// Uses find because operator[] would insert an entry for an unknown hash and cannot be called on a
// const map. A miss gives nullptr.
template <class Map> static auto FindIn(const Map& map, uint32_t hash) -> typename Map::mapped_type
{
    const auto found = map.find(hash);
    return found != map.end() ? found->second : nullptr;
}

// The record stays at its address while art files come and go, but its contents may change. Rescan
// and Close destroy it.
const ConsumerDependencyRecord* ArtDefProvider::FindConsumerDependencies(uint32_t nameHash) const
{
    return FindIn(m_Consumers, nameHash);
}

const ArtDefFilesRecord* ArtDefProvider::FindArtDef(uint32_t nameHash) const
{
    return FindIn(m_ArtDefs, nameHash);
}

const LibraryDataRecord* ArtDefProvider::FindLibraryData(uint32_t nameHash) const
{
    return FindIn(m_Libraries, nameHash);
}

const PackageFilesRecord* ArtDefProvider::FindPackage(uint32_t nameHash) const
{
    return FindIn(m_Packages, nameHash);
}

// The order is that of activation, so a file comes after the files it required when it was added.
std::vector<uint32_t> ArtDefProvider::GetArtFileOrder() const
{
    std::vector<uint32_t> order;
    order.reserve(m_ActiveArtFiles.size());
    for (const ActiveArtFile& file : m_ActiveArtFiles)
        order.push_back(file.nameHash);
    return order;
}

// Case is ignored, so "Grass" and "GRASS" give the same key in the record maps.
uint32_t ArtDefProvider::HashName(const char* name) const
{
    return Platform::HashStringNoCase(name);
}

// Folders come out last added first: after adding A, B and C the caller gets C, B, A. They are
// appended, and whatever out already holds stays.
void ArtDefProvider::GetPackageFolders(std::vector<FileSystem::PathBuffer>& out) const
{
    for (auto folder = m_PackageFolders.rbegin(); folder != m_PackageFolders.rend(); ++folder)
        out.push_back(*folder);
}

void ArtDefProvider::Initialize(const char16_t* root)
{
    // The root is kept so that Rescan can be repeated without it; null counts as an empty path.
    m_Root = root != nullptr ? root : u"";
    Rescan();
}

void ArtDefProvider::Rescan()
{
    WriteGuard guard(m_Lock);
    // This drops art loaded through LoadArtContent as well as base art, and only base art is read
    // back below.
    Clear();
    const std::vector<std::u16string> paths = ScanBaseDependencyFiles(m_Root.c_str());
    const std::vector<ArtFile> files = LoadArtFiles(paths.data(), uint32_t(paths.size()));
    // One pass in path order: a base file whose requirements come later stays out.
    m_bAddingBaseArt = true;
    for (const ArtFile& file : files)
    {
        // Of two base files with the same name and id, the first in path order is the one added.
        if (FindActive(Text(file.m_pDependencies->ID.name), Text(file.m_pDependencies->ID.id)) < 0 &&
            DependenciesSatisfied(file))
            AddArtFile(file);
        // The id is noted even when the file was not added, so UpdateActiveArt also treats it as
        // base art if it becomes active later.
        m_BaseArtFiles.emplace_back(Text(file.m_pDependencies->ID.id));
    }
    m_bAddingBaseArt = false;
}

void ArtDefProvider::Close()
{
    WriteGuard guard(m_Lock);
    Clear();
}

// Returns the record for a hash, creating it on first use. made tells the caller whether it still
// has to fill in fields such as the name.
template <class T> T* ArtDefProvider::FindOrMakeRecord(std::unordered_map<uint32_t, T*>& map, uint32_t hash, bool& made)
{
    // An unknown hash gets a null entry here, which is how a new record is recognised. The
    // reference lets the new address go straight into the map.
    T*& record = map[hash];
    made = record == nullptr;
    if (made)
    {
        void* memory = m_RecordArena.Allocate(sizeof(T));
        if (memory == nullptr)
            throw std::bad_alloc();
        // Built in arena memory, so the record must never be passed to delete; Clear calls its
        // destructor by hand.
        record = ::new (memory) T();
        record->nameHash = hash;
    }
    return record;
}

// Takes no lock itself; Rescan and Close hold the write lock around it. Every record pointer
// handed out earlier is invalid afterwards.
void ArtDefProvider::Clear()
{
    // The records lie in the arena: destroy each, then release the arena as a whole.
    for (auto& [hash, record] : m_Packages)
        record->~PackageFilesRecord();
    for (auto& [hash, record] : m_ArtDefs)
        record->~ArtDefFilesRecord();
    for (auto& [hash, record] : m_Libraries)
        record->~LibraryDataRecord();
    for (auto& [hash, record] : m_Consumers)
        record->~ConsumerDependencyRecord();
    // The maps still hold addresses inside the arena, so they are emptied before it is released.
    m_Packages.clear();
    m_ArtDefs.clear();
    m_Libraries.clear();
    m_Consumers.clear();
    m_ActiveArtFiles.clear();
    m_AddedArtFiles.clear();
    m_PackageFolders.clear();
    m_BaseArtFiles.clear();
    m_RecordArena.Release();
}

// Name and id must both match exactly, case included. The index also fits m_AddedArtFiles and
// holds until the next removal; -1 means not active.
int32_t ArtDefProvider::FindActive(const char* name, const char* id) const
{
    for (size_t i = 0; i < m_ActiveArtFiles.size(); ++i)
    {
        if (m_ActiveArtFiles[i].name == name && m_ActiveArtFiles[i].id == id)
            return int32_t(i);
    }
    return -1;
}

bool ArtDefProvider::IsArtFileAdded(const ArtFile& artFile) const
{
    return FindActive(Text(artFile.m_pDependencies->ID.name), Text(artFile.m_pDependencies->ID.id)) >= 0;
}

// Every requirement has to be active already, by name and id. A file that requires nothing is
// satisfied at once.
bool ArtDefProvider::DependenciesSatisfied(const ArtFile& artFile) const
{
    bool satisfied = true;
    artFile.m_pDependencies->RequiredGameArtIDs.ForEach([&](const AssetObjects::GameArtID& required) {
        if (FindActive(Text(required.name), Text(required.id)) < 0)
            satisfied = false;
    });
    return satisfied;
}

// False means either that the file is already active or that a requirement is missing; the result
// does not say which.
bool ArtDefProvider::AddArtFileIfReady(const ArtFile& artFile)
{
    if (IsArtFileAdded(artFile) || !DependenciesSatisfied(artFile))
        return false;
    AddArtFile(artFile);
    return true;
}

// Adds without checking: the caller must have made sure that the file is not active yet and that
// its requirements are.
void ArtDefProvider::AddArtFile(const ArtFile& artFile)
{
    const AssetObjects::GameArtID& id = artFile.m_pDependencies->ID;
    const char* name = Text(id.name);
    const uint32_t nameHash = HashName(name);
    m_ActiveArtFiles.push_back({name, Text(id.id), nameHash});
    Platform::LogPrintf(kArtLog, " Added art file '%s: %s' to the ArtDefProvider.\r\n", name, Text(id.id));

    // Copies the id, folders and path, so that RemoveArtFile can undo the addition after the
    // ArtFile itself is gone.
    AddedArtFile added{{name, Text(id.id), nameHash}, {}, {}, artFile.m_Path.c_str()};
    for (uint32_t i = 0; i < artFile.m_Roots.Count(); ++i)
    {
        const ArtRoot& root = artFile.m_Roots.At(i);
        m_PackageFolders.push_back(root.packageFolder);
        added.artDefFolders.push_back(root.artDefFolder);
        added.packageFolders.push_back(root.packageFolder);
    }
    AddConsumers(artFile, name);
    AddLibraries(artFile, nameHash, name);
    // Completes the pair begun with the push to m_ActiveArtFiles above. Both lists must grow
    // together, or an index from FindActive would point at the wrong entry.
    m_AddedArtFiles.push_back(std::move(added));
}

// Several art files may name the same consumer; their libraries and art definitions are merged
// into one record, and the name comes from the first.
void ArtDefProvider::AddConsumers(const ArtFile& artFile, const char* artFileName)
{
    artFile.m_pDependencies->SystemDependencies.ForEach([&](const AssetObjects::ConsumerDependencyData& data) {
        const uint32_t hash = HashName(Text(data.ConsumerName));
        bool made = false;
        ConsumerDependencyRecord* record = FindOrMakeRecord(m_Consumers, hash, made);
        if (made)
            record->name = Text(data.ConsumerName);
        // A consumer that does not load libraries has its library list ignored, while its art
        // definitions are still taken.
        if (data.LoadsLibraries)
            data.LibraryDependencies.ForEach(
                [&](const AssetObjects::String& library) { record->libraryHashes.insert(HashName(Text(library))); });
        data.ArtDefDependencyPaths.ForEach([&](const AssetObjects::String& artDef) {
            const char* artDefName = Text(artDef);
            const uint32_t artDefHash = HashName(artDefName);
            // The hash is listed before the path is resolved, so a consumer also names art
            // definitions for which no file was found.
            AppendUnique(record->artDefHashes, artDefHash);
            bool made = false;
            ArtDefFilesRecord* files = FindOrMakeRecord(m_ArtDefs, artDefHash, made);
            if (made)
                files->baseFileCount = 0;
            FileSystem::PathBuffer path;
            // Comparing sizes shows whether AppendUnique really added the path. With one file
            // listed, a repeated path leaves the size at 1 and the count alone; a new base path
            // makes it 2 and raises the count.
            const size_t before = files->files.size();
            if (artFile.ResolveArtDefPath(artDefName, path))
            {
                AppendUnique(files->files, std::u16string(path.c_str()));
                // Base art is added before any mod's, so its files lead.
                if (m_bAddingBaseArt && files->files.size() > before)
                    ++files->baseFileCount;
            }
            else
                Platform::LogPrintf(kArtLog, "Unable to resolve ArtDef '%s' from Project '%s'\r\n", artDefName,
                                    artFileName);
        });
    });
}

// Merges each library's packages into one record per library name, and each package's resolved
// paths into one record per package name.
void ArtDefProvider::AddLibraries(const ArtFile& artFile, uint32_t artFileHash, const char* artFileName)
{
    artFile.m_pDependencies->LibraryDependencies.ForEach([&](const AssetObjects::LibraryData& data) {
        const uint32_t hash = HashName(Text(data.LibraryName));
        bool made = false;
        LibraryDataRecord* record = FindOrMakeRecord(m_Libraries, hash, made);
        if (made)
            record->name = Text(data.LibraryName);
        data.PackageDependencies.ForEach([&](const AssetObjects::String& package) {
            const char* packageName = Text(package);
            const uint32_t packageHash = HashName(packageName);
            AppendUnique(record->packageHashes, packageHash);
            bool made = false;
            PackageFilesRecord* files = FindOrMakeRecord(m_Packages, packageHash, made);
            FileSystem::PathBuffer path;
            if (!artFile.ResolvePackagePath(packageName, path))
            {
                Platform::LogPrintf(kArtLog, "Unable to resolve Package '%s' from Project '%s'\r\n", packageName,
                                    artFileName);
                // Leaves only the lambda for this package; the library's other packages are still
                // handled.
                return;
            }
            const bool listed = std::any_of(files->files.begin(), files->files.end(),
                                            [&](const PackageFile& file) { return file.path == path.c_str(); });
            // The art file's hash is stored with the path because RemoveArtFile finds the entries
            // to drop by it.
            if (!listed)
                files->files.push_back({artFileHash, path.c_str()});
        });
    });
}

// Activates what it can of the range [first, last) and returns true if at least one file became
// active. A null or empty range returns false.
bool ArtDefProvider::LoadArtContent(const ArtFile* first, const ArtFile* last, std::string* errors)
{
    if (first == nullptr || first >= last)
        return false;
    const size_t before = m_ActiveArtFiles.size();
    std::vector<bool> taken(size_t(last - first), false);
    // Repeated passes: a file follows every file it requires, whatever the range order.
    for (bool tookOne = true; tookOne;)
    {
        tookOne = false;
        for (const ArtFile* file = first; file != last; ++file)
        {
            const size_t index = size_t(file - first);
            if (taken[index] || !DependenciesSatisfied(*file))
                continue;
            // A duplicate is marked as taken too, so it is logged once and not reported below as
            // missing dependencies.
            taken[index] = true;
            tookOne = true;
            if (!IsArtFileAdded(*file))
                AddArtFile(*file);
            else
                LogDuplicate(*file);
        }
    }
    // Runs after the last pass, when whatever is not taken can no longer be satisfied. Messages
    // are appended to what errors already holds; with a null errors the files left out are not
    // logged either.
    if (errors != nullptr)
    {
        for (const ArtFile* file = first; file != last; ++file)
        {
            if (taken[size_t(file - first)])
                continue;
            *errors += "Unable to load art for content '" + std::string(Text(file->m_pDependencies->ID.name)) +
                       "'.  It has missing dependencies.";
            LogMissingRequirements(*file, first, last, taken);
        }
    }
    // Nothing is removed during the load, so a longer list means that something was added.
    return m_ActiveArtFiles.size() > before;
}

void ArtDefProvider::LogDuplicate(const ArtFile& file) const
{
    const AssetObjects::GameArtID& id = file.m_pDependencies->ID;
    const int32_t index = FindActive(Text(id.name), Text(id.id));
    const std::u16string path = file.m_Path.c_str();
    // FindActive's index is used on m_AddedArtFiles, which works because the two lists run in
    // parallel.
    if (index < 0 || m_AddedArtFiles[size_t(index)].path == path)
        return; // the same file again
    Platform::LogPrintf(kArtLog, " Art file '%s' is left out: content '%s: %s' is already active from '%s'.\r\n",
                        Platform::Utf16ToUtf8(path).c_str(), Text(id.name), Text(id.id),
                        Platform::Utf16ToUtf8(m_AddedArtFiles[size_t(index)].path).c_str());
}

// One line a file left out: its path, and each requirement that is not active, marked when
// it is the file itself or another file left out with it (a loop or a chain). At most
// kMaxNamedRequirements are named.
void ArtDefProvider::LogMissingRequirements(const ArtFile& file, const ArtFile* first, const ArtFile* last,
                                            const std::vector<bool>& taken) const
{
    constexpr uint32_t kMaxNamedRequirements = 8;
    const AssetObjects::GameArtID& own = file.m_pDependencies->ID;
    std::string missing;
    uint32_t count = 0;
    file.m_pDependencies->RequiredGameArtIDs.ForEach([&](const AssetObjects::GameArtID& required) {
        const std::string name = Text(required.name);
        const std::string id = Text(required.id);
        if (FindActive(name.c_str(), id.c_str()) >= 0)
            return;
        // Counting goes on past the limit so that the rest can be summed up: with 11 missing
        // requirements, 8 are named and "and 3 more" follows.
        if (++count > kMaxNamedRequirements)
            return;
        std::string why = "not active";
        // Tested first because a file that requires itself is also in the range and not taken, so
        // the loop below would match it as well.
        if (name == Text(own.name) && id == Text(own.id))
            why = "the file itself";
        else
        {
            for (const ArtFile* other = first; other != last; ++other)
            {
                const AssetObjects::GameArtID& otherId = other->m_pDependencies->ID;
                if (!taken[size_t(other - first)] && name == Text(otherId.name) && id == Text(otherId.id))
                    why = "left out too: its requirements are missing or loop back";
            }
        }
        missing += (missing.empty() ? "'" : ", '") + name + ": " + id + "' (" + why + ")";
    });
    if (count > kMaxNamedRequirements)
        missing += " and " + std::to_string(count - kMaxNamedRequirements) + " more";
    Platform::LogPrintf(kArtLog, " Art file '%s' (content '%s: %s') is left out: it requires %s.\r\n",
                        Platform::Utf16ToUtf8(file.m_Path.c_str()).c_str(), Text(own.name), Text(own.id),
                        missing.c_str());
}

// Makes the active art match the range: what is neither base art nor in the range is removed, then
// the range is loaded. Files that stay are passed to LoadArtContent again, which does not add them
// twice. A null first counts as an empty range and leaves only base art.
bool ArtDefProvider::UpdateActiveArt(const ArtFile* first, const ArtFile* last, std::string& errors)
{
    // The removals are gathered first, because RemoveArtFile erases from m_ActiveArtFiles and
    // would invalidate the loop over it.
    std::vector<std::pair<std::string, std::string>> remove;
    for (const ActiveArtFile& active : m_ActiveArtFiles)
    {
        // Base art and the range are matched by id alone; the name plays no part here.
        const bool base = std::find(m_BaseArtFiles.begin(), m_BaseArtFiles.end(), active.id) != m_BaseArtFiles.end();
        bool inRange = false;
        for (const ArtFile* file = first; file != nullptr && file != last && !inRange; ++file)
            inRange = active.id == Text(file->m_pDependencies->ID.id);
        if (!base && !inRange)
            remove.emplace_back(active.name, active.id);
    }
    bool changed = false;
    for (const auto& [name, id] : remove)
    {
        AssetObjects::GameArtID artId;
        artId.name.Assign(name.c_str());
        artId.id.Assign(id.c_str());
        changed |= RemoveArtFile(artId);
    }
    // The |= operator always evaluates its right side, so the load runs even when a removal has
    // already set changed.
    changed |= LoadArtContent(first, last, &errors);
    return changed;
}

// Takes back what AddArtFile recorded for this name and id; false means it was not active. The
// records themselves stay, even with no files left, so pointers to them remain valid.
bool ArtDefProvider::RemoveArtFile(const AssetObjects::GameArtID& id)
{
    const int32_t index = FindActive(Text(id.name), Text(id.id));
    if (index < 0)
        return false;
    Platform::LogPrintf(kArtLog, " Removed art file '%s: %s' from the ArtDefProvider.\r\n", Text(id.name), Text(id.id));
    // A reference into m_AddedArtFiles, so the entry may be erased only after its last use below.
    const AddedArtFile& added = m_AddedArtFiles[size_t(index)];
    for (const FileSystem::PathBuffer& folder : added.packageFolders)
    {
        const auto found = std::find_if(m_PackageFolders.begin(), m_PackageFolders.end(),
                                        [&](const FileSystem::PathBuffer& entry) { return SameFolder(entry, folder); });
        // Erases one entry per recorded folder, because AddArtFile pushes a folder again when
        // another art file brings the same one.
        if (found != m_PackageFolders.end())
            m_PackageFolders.erase(found);
    }
    const uint32_t hash = added.id.nameHash;
    for (auto& [packageHash, record] : m_Packages)
        std::erase_if(record->files, [hash](const PackageFile& file) { return file.artFileHash == hash; });
    for (const FileSystem::PathBuffer& folder : added.artDefFolders)
    {
        const std::u16string_view text(folder.c_str(), folder.Length());
        for (auto& [artDefHash, record] : m_ArtDefs)
        {
            const auto found =
                std::find_if(record->files.begin(), record->files.end(),
                             [&](const std::u16string& path) { return path.find(text) != std::u16string::npos; });
            if (found == record->files.end())
                continue;
            // baseFileCount covers the leading entries, so losing one of them must lower it. With
            // 3 files and a count of 2, erasing index 1 leaves a count of 1, while erasing index 2
            // leaves it at 2.
            if (size_t(found - record->files.begin()) < record->baseFileCount)
                --record->baseFileCount;
            record->files.erase(found);
        }
    }
    // The same index goes from both lists to keep them parallel.
    m_ActiveArtFiles.erase(m_ActiveArtFiles.begin() + index);
    m_AddedArtFiles.erase(m_AddedArtFiles.begin() + index);
    return true;
}

// Returns the normalised paths in the order the search reports them, which is the order Rescan
// adds base art in. A null root, or a folder path that cannot be built, gives an empty list.
std::vector<std::u16string> ScanBaseDependencyFiles(const char16_t* root)
{
    std::vector<std::u16string> paths;
    FileSystem::PathBuffer folder;
    if (root == nullptr || !folder.Assign(root) || !folder.Append(u"Base"))
        return paths;
    Platform::FindFiles(folder.c_str(), u"*.dep", false, &CollectDependencyFile, &paths);
    for (std::u16string& path : paths)
    {
        // Normalize edits the characters in place and is given a size that includes a terminator,
        // so one is added to the string itself. The resize then drops it, along with anything the
        // path lost in length.
        path.push_back(0);
        FileSystem::Path::Normalize(path.data(), uint32_t(path.size()), false);
        path.resize(std::char_traits<char16_t>::length(path.c_str()));
    }
    return paths;
}

// Files that cannot be read, parsed or placed are skipped, so the result may be shorter than count
// and its positions need not match those of paths. Null paths give an empty list.
std::vector<ArtFile> LoadArtFiles(const std::u16string* paths, uint32_t count)
{
    std::vector<ArtFile> files;
    Platform::HeapAllocator<0, 0> allocator;
    Platform::MemoryBuffer buffer(&allocator, 0);
    XMLSerialization::Document document;
    for (uint32_t i = 0; paths != nullptr && i < count; ++i)
    {
        const char16_t* path = paths[i].c_str();
        XML::Element root;
        ArtDocumentResult result = ReadArtDocument(path, "AssetObjects::GameDependencyData", buffer, document, root);
        ArtFile file;
        if (result == ArtDocumentResult::Ok)
        {
            file.m_pContext = std::make_unique<XMLSerialization::ReadContext>();
            file.m_pDependencies = std::make_unique<AssetObjects::GameDependencyData>();
            // A parse failure is folded into result, so the branch below logs it the same way as a
            // failed read.
            if (!AssetObjects::ReadGameDependencyData(*file.m_pDependencies, root, *file.m_pContext))
                result = ArtDocumentResult::Unparsable;
        }
        if (result != ArtDocumentResult::Ok)
        {
            LogArtDocumentFailure(path, result);
            continue;
        }
        // A folder that does not fit is refused (logged there), and the file with it.
        if (!file.m_Roots.Make(path) || !file.m_Path.Assign(path))
            continue;
        // Moved because an ArtFile owns its data through unique_ptr and cannot be copied.
        files.push_back(std::move(file));
    }
    return files;
}
