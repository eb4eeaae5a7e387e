#pragma once
// The job that reads one shared-data file for one entry: the first folder that has the file
// wins. A hot-reload job reads only a file that changed (or moved to another folder) and then
// hands the result to the item's other users.
#include "BLP/BigData/SharedDataManager.h"
#include "Platform/Jobs/Job.h"

namespace BLP
{
class SharedDataLoadJob final : public Platform::Job
{
public:
    SharedDataLoadJob(bool hotReload, SharedDataLoadPair callback, SharedDataItem* item, BigDataEntry* entry,
                      const ArenaArray<SharedDataFolder>* folders)
        : m_bHotReload(hotReload), m_pContext(callback.context), m_pfnCallback(callback.function), m_pItem(item),
          m_pEntry(entry), m_pFolders(folders)
    {
    }

    void Execute(int32_t) override
    {
        if (m_bHotReload)
            ReloadFile();
        else
            LoadFile();
    }
    void LoadFile();
    void ReloadFile();

    SharedDataItem* GetItem() const { return m_pItem; }
    BigDataEntry* GetEntry() const { return m_pEntry; }

private:
    void Read(bool reload);
    void Callback(uint32_t result) const;

    bool m_bHotReload;
    void* m_pContext;
    BigDataCallback m_pfnCallback;
    SharedDataItem* m_pItem;
    BigDataEntry* m_pEntry;
    const ArenaArray<SharedDataFolder>* m_pFolders;
};
} // namespace BLP
