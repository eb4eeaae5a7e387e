#pragma once
// What the art-definition manager and the systems it configures see of each other, and of
// the art provider (which lives in the application and is reached only through these).
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "FileSystem/PathBuffer.h"

namespace AssetObjects
{
class ArtDefSet;
}

// A system configured from art. Configure runs on any job worker, possibly while other
// consumers configure; load group 0 is configured on the thread that starts the pass.
class IArtDefConsumer
{
public:
    virtual ~IArtDefConsumer() = default;
    virtual void Configure(AssetObjects::ArtDefSet& set) = 0;
    // True: loads only while a game is loaded.
    virtual bool LoadsOnlyInGame() const { return false; }
};

// Called before a consumer's load is issued.
class IArtDefLoadHook
{
public:
    virtual ~IArtDefLoadHook() = default;
    virtual void OnBeforeLoad(uint32_t workerIndex) = 0;
};

// Told at the end of a pass that a consumer it was registered for was configured again. Runs
// as a job on a job-manager worker, possibly beside other listeners; it must not register
// listeners or reload callbacks (such calls are refused).
class IArtDefListener
{
public:
    virtual ~IArtDefListener() = default;
    virtual void OnArtDefsChanged(uint32_t workerIndex) = 0;
};

// Run as a job at the end of every pass, with the same rules as a listener.
class IArtDefReloadCallback
{
public:
    virtual ~IArtDefReloadCallback() = default;
    virtual void OnReload(uint32_t workerIndex) = 0;
};

// The records the provider answers with. Names are matched by the provider's HashName.
struct ConsumerDependencyRecord
{
    std::string name;
    uint32_t nameHash = 0;
    std::vector<uint32_t> artDefHashes; // order of first mention, no repeats
    std::unordered_set<uint32_t> libraryHashes;
};

struct ArtDefFilesRecord
{
    uint32_t nameHash = 0;
    std::vector<std::u16string> files; // one per art file that supplies it, in order found
    // The leading files that are base content: a later file changes their elements without a
    // word, while an element that a mod's file brought and a later file defines again is named.
    uint32_t baseFileCount = 1;
};

struct LibraryDataRecord
{
    std::string name; // as the art file wrote it
    uint32_t nameHash = 0;
    std::vector<uint32_t> packageHashes; // order of first mention, no repeats
};

struct PackageFile
{
    uint32_t artFileHash = 0; // HashName of the supplying art file's name
    std::u16string path;
};

struct PackageFilesRecord
{
    uint32_t nameHash = 0;
    std::vector<PackageFile> files;
};

// Holds a provider lock; deleting it releases the lock.
class ArtDefLockGuard
{
public:
    virtual ~ArtDefLockGuard() = default;
};

// Operations 3 to 9 need a read lock held by the caller (HashName needs none).
class IArtDefProvider
{
public:
    virtual ~IArtDefProvider() = default;
    virtual std::unique_ptr<ArtDefLockGuard> AcquireReadLock() = 0;
    virtual std::unique_ptr<ArtDefLockGuard> AcquireWriteLock() = 0;
    virtual const ConsumerDependencyRecord* FindConsumerDependencies(uint32_t nameHash) const = 0;
    virtual const ArtDefFilesRecord* FindArtDef(uint32_t nameHash) const = 0;
    virtual const LibraryDataRecord* FindLibraryData(uint32_t nameHash) const = 0;
    virtual const PackageFilesRecord* FindPackage(uint32_t nameHash) const = 0;
    // The cached name hash of every active art file, in the order added.
    virtual std::vector<uint32_t> GetArtFileOrder() const = 0;
    virtual uint32_t HashName(const char* name) const = 0;
    // Appends the package folders, the last added art file's first.
    virtual void GetPackageFolders(std::vector<FileSystem::PathBuffer>& out) const = 0;
};
