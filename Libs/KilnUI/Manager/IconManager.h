#pragma once
// Stand-in for the UI's icon manager, replaced by the icon atlases of the UI framework: it
// keeps the list of icon files by priority (mods add theirs at priority 10) and sorts it on a
// rebuild, without reading any file.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace KilnUI
{
class IconManager
{
public:
    // The process-wide manager; null when a test has switched it off.
    static IconManager* Get();
    static void SetPresentForTests(bool present);

    // False when the manager is not ready or the file (path and priority) is listed already.
    bool AddIconFile(const char* path, int32_t priority);
    // True when any file of that priority was removed.
    bool RemoveIconFiles(int32_t priority);
    // Sorts the files by priority, then path.
    void Rebuild();
    void SetReady(bool ready);

    struct IconFile
    {
        std::string path;
        int32_t priority = 0;
    };
    std::vector<IconFile> GetIconFiles();
    uint32_t GetRebuildCount();

private:
    std::mutex m_lock;
    std::vector<IconFile> m_files;
    bool m_ready = true;
    uint32_t m_rebuilds = 0;
};
} // namespace KilnUI
