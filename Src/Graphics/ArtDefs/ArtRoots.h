#pragma once
// The folders of one art file and the look-ups inside them. A dependency file at
// "<dir>/X.dep" owns "<dir>/Platforms/Windows/BLPs" (packages) and "<dir>/ArtDefs"
// (art definitions); names resolve there and nowhere else, the last root first.
#include <cstdint>
#include <memory>
#include <vector>

#include "FileSystem/PathBuffer.h"

namespace AssetObjects
{
struct GameDependencyData;
}
namespace XMLSerialization
{
class ReadContext;
}

struct ArtRoot
{
    FileSystem::PathBuffer packageFolder;
    FileSystem::PathBuffer artDefFolder;
};
// The art provider's name for the same pair.
using ArtFileRoot = ArtRoot;

class ArtRootList
{
public:
    // Appends the root of the dependency file at depFilePath. False, with a line in
    // "ArtDef.log" and the list unchanged, when a folder would not fit a path buffer.
    bool Make(const char16_t* depFilePath);
    // Appends a root of two given folders; false (unchanged, logged) when one does not fit.
    bool Add(const char16_t* packageFolder, const char16_t* artDefFolder);

    // The package folder of each root, in root order.
    void CollectPackageFolders(std::vector<FileSystem::PathBuffer>& out) const;
    // The existing file the name gives in the art-definition (package) folders, the last root
    // first. False, out unchanged, when the list is empty, no file exists, or the name is
    // unsafe: absolute, with a ".." segment, or too long.
    bool FindArtDefFile(const char* name, FileSystem::PathBuffer& out) const;
    bool FindPackageFile(const char* name, FileSystem::PathBuffer& out) const;

    uint32_t Count() const { return uint32_t(m_Roots.size()); }
    const ArtRoot& At(uint32_t index) const { return m_Roots[index]; }

private:
    bool Find(const char* name, bool packages, FileSystem::PathBuffer& out) const;

    std::vector<ArtRoot> m_Roots;
};

// One loaded dependency file: its roots and what it declares. The read context owns the
// memory of the dependency records and lives as long as they do.
class ArtFile
{
public:
    ArtFile();
    ~ArtFile();
    ArtFile(ArtFile&&) noexcept;
    ArtFile& operator=(ArtFile&&) noexcept;

    void GetPackageFolders(std::vector<FileSystem::PathBuffer>& out) const { m_Roots.CollectPackageFolders(out); }
    bool ResolveArtDefPath(const char* name, FileSystem::PathBuffer& out) const
    {
        return m_Roots.FindArtDefFile(name, out);
    }
    bool ResolvePackagePath(const char* name, FileSystem::PathBuffer& out) const
    {
        return m_Roots.FindPackageFile(name, out);
    }

    ArtRootList m_Roots;
    std::unique_ptr<XMLSerialization::ReadContext> m_pContext;
    std::unique_ptr<AssetObjects::GameDependencyData> m_pDependencies;
    FileSystem::PathBuffer m_Path; // the ".dep" file read
};

// True when a name from an art file may be joined to one of its folders: not empty, not
// absolute, no ".." segment.
bool IsContainedArtName(const char16_t* name);
