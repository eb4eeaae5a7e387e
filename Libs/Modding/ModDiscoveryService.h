#pragma once
// Finds ".modinfo" files under the search folders, drops mods whose files vanished or changed and
// loads new and changed ones through the mod loader.
#include "Modding/FilePath.h"
#include "Modding/Interfaces.h"

#include <vector>

namespace Modding
{
class ModDiscovery final : public ModDiscoveryService
{
public:
    bool Initialize(IFramework* framework) override;
    bool Shutdown() override { return true; }
    bool AddSearchPath(const FilePath& folder, uint64_t tag) override;
    bool RemoveSearchPath(const FilePath& folder) override;
    void ClearSearchPaths() override { m_searchPaths.clear(); }
    bool DiscoverMods(RowIdList& newMods, uint32_t& deletedCount, bool deleteMissing) override;
    bool DiscoverMods() override;
    bool GetSearchPathTagForMod(uint32_t modRowId, uint64_t& tag) override;
    bool GetSearchPathTagForPath(const FilePath& path, uint64_t& tag) override;

private:
    struct SearchPath
    {
        uint64_t tag;
        FilePath folder;
    };

    IFramework* m_framework = nullptr;
    std::vector<SearchPath> m_searchPaths;
};
} // namespace Modding
