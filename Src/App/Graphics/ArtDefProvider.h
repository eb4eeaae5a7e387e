#pragma once
// The art provider: which art files of the base game and of the enabled mods are active, in
// an order that respects their requirements, and which files each consumer, art definition,
// library and package name resolves to. It loads no art itself; the art-definition manager
// asks it through IArtDefProvider. Names match by case-insensitive FNV-1a hash.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "Graphics/ArtDefs/ArtDefInterfaces.h"
#include "Graphics/ArtDefs/ArtRoots.h"
#include "Platform/SpinLock.h"
#include "Types/ChunkAllocator.h"

namespace AssetObjects
{
struct GameArtID;
}

class ArtDefProvider final : public IArtDefProvider
{
public:
    ArtDefProvider();
    ~ArtDefProvider() override;
    ArtDefProvider(const ArtDefProvider&) = delete;
    ArtDefProvider& operator=(const ArtDefProvider&) = delete;

    // The process-wide provider (null before Setup and after Shutdown).
    static ArtDefProvider* Get();
    // Creates it and runs Initialize with the root.
    static ArtDefProvider* Setup(const char16_t* root);
    static void Shutdown();

    std::unique_ptr<ArtDefLockGuard> AcquireReadLock() override;
    std::unique_ptr<ArtDefLockGuard> AcquireWriteLock() override;
    const ConsumerDependencyRecord* FindConsumerDependencies(uint32_t nameHash) const override;
    const ArtDefFilesRecord* FindArtDef(uint32_t nameHash) const override;
    const LibraryDataRecord* FindLibraryData(uint32_t nameHash) const override;
    const PackageFilesRecord* FindPackage(uint32_t nameHash) const override;
    std::vector<uint32_t> GetArtFileOrder() const override;
    uint32_t HashName(const char* name) const override;
    void GetPackageFolders(std::vector<FileSystem::PathBuffer>& out) const override;

    // Stores the root and rescans its "Base" folder.
    void Initialize(const char16_t* root);
    void Rescan();
    // Under the write lock, empties everything.
    void Close();

    // The caller holds the write lock around these four.
    bool AddArtFileIfReady(const ArtFile& artFile);
    // Adds every art file whose requirements are (or become) active; errors (may be null)
    // receives one message per art file left out. True when art files were added.
    bool LoadArtContent(const ArtFile* first, const ArtFile* last, std::string* errors);
    // Removes active mod art files not in the range, then LoadArtContent over it.
    bool UpdateActiveArt(const ArtFile* first, const ArtFile* last, std::string& errors);
    bool RemoveArtFile(const AssetObjects::GameArtID& id);

    bool IsArtFileAdded(const ArtFile& artFile) const;
    bool DependenciesSatisfied(const ArtFile& artFile) const;
    uint32_t GetActiveArtFileCount() const { return uint32_t(m_ActiveArtFiles.size()); }
    const std::u16string& GetRoot() const { return m_Root; }

private:
    struct ActiveArtFile
    {
        std::string name;
        std::string id;
        uint32_t nameHash;
    };
    struct AddedArtFile
    {
        ActiveArtFile id;
        std::vector<FileSystem::PathBuffer> artDefFolders;
        std::vector<FileSystem::PathBuffer> packageFolders;
        std::u16string path; // the ".dep" file it came from
    };

    void AddArtFile(const ArtFile& artFile);
    void AddConsumers(const ArtFile& artFile, const char* artFileName);
    void AddLibraries(const ArtFile& artFile, uint32_t artFileHash, const char* artFileName);
    int32_t FindActive(const char* name, const char* id) const;
    // One line for an art file whose content another file already made active.
    void LogDuplicate(const ArtFile& file) const;
    void LogMissingRequirements(const ArtFile& file, const ArtFile* first, const ArtFile* last,
                                const std::vector<bool>& taken) const;
    void Clear();
    // The record of the hash, made in the arena (made = true) when the map has none.
    template <class T> T* FindOrMakeRecord(std::unordered_map<uint32_t, T*>& map, uint32_t hash, bool& made);

    std::unordered_map<uint32_t, PackageFilesRecord*> m_Packages;
    std::unordered_map<uint32_t, ArtDefFilesRecord*> m_ArtDefs;
    std::unordered_map<uint32_t, LibraryDataRecord*> m_Libraries;
    std::unordered_map<uint32_t, ConsumerDependencyRecord*> m_Consumers;
    std::vector<ActiveArtFile> m_ActiveArtFiles;
    std::vector<AddedArtFile> m_AddedArtFiles;
    std::vector<FileSystem::PathBuffer> m_PackageFolders;
    std::u16string m_Root;
    std::vector<std::string> m_BaseArtFiles;
    bool m_bAddingBaseArt = false; // while Rescan adds the base folder's art files
    mutable Platform::ReaderWriterSpinLock m_Lock;
    Types::ChunkAllocator m_RecordArena;
};

// The ".dep" files directly in "<root>/Base" (no sub-folders, hidden files skipped).
std::vector<std::u16string> ScanBaseDependencyFiles(const char16_t* root);
// One ArtFile per path that loads, in path order; the others get a line in "ArtDef.log".
std::vector<ArtFile> LoadArtFiles(const std::u16string* paths, uint32_t count);
