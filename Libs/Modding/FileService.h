#pragma once
// The files mods list: their recorded paths, and full paths that never leave the mod's folder.
#include "Modding/FilePath.h"
#include "Modding/Interfaces.h"

#include <vector>

namespace Modding
{
using FilePathList = std::vector<FilePath>;

class FileService : public IService
{
public:
    bool Initialize(IFramework* framework) override;
    bool Shutdown() override;
    // Append the paths as recorded (relative to the mod's folder), in row order; false with
    // nothing appended without a framework or procedure.
    virtual bool ListPathsBySettingRowId(uint32_t settingRowId, FilePathList& paths);
    virtual bool ListPathsByComponentRowId(uint32_t componentRowId, FilePathList& paths);
    virtual bool ListPathsByModRowId(uint32_t modRowId, FilePathList& paths);
    // The full path of a file the mod lists. The relative path must stay inside the mod's
    // folder (no "..", no root, drive or server prefix), and the file found, links resolved,
    // must lie in the mod's folder too; a file listed in another letter case than on disk is
    // found under its real spelling. A path that leaves the folder is logged as refused,
    // unless the mod lists it (its loading warned then): that one fails quietly.
    virtual bool GetModFilePath(uint32_t modRowId, const FilePath& relative, FilePath& fullPath);
    // The metadata file the mod was loaded from.
    virtual bool GetModInfoPath(uint32_t modRowId, FilePath& path);

    // "{ModId}path" through the mod id's first row and GetModFilePath.
    bool ResolveModFileReference(const char* reference, FilePath& fullPath);

private:
    bool ListPaths(uint32_t procedure, uint32_t rowId, FilePathList& paths);
    bool Refuse(const FilePath& path);

    IFramework* m_framework = nullptr;
};
} // namespace Modding
