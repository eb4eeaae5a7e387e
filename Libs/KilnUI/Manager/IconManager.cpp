/*
 * Keeps one process-wide, mutex-guarded list of icon files, each a path with a priority. Adding
 * appends and removing goes by priority, so the list is in sorted order only after Rebuild. Two
 * switches act separately: the presence flag makes Get return null, while the ready flag makes
 * AddIconFile refuse.
 */
#include "KilnUI/Manager/IconManager.h"

#include <algorithm>
#include <atomic>

namespace KilnUI
{
namespace
{
constinit std::atomic<bool> s_bPresent{true};
}

IconManager* IconManager::Get()
{
    // Switching presence off only hides the manager; its list is kept.
    static IconManager manager;
    return s_bPresent.load() ? &manager : nullptr;
}

void IconManager::SetPresentForTests(bool present)
{
    s_bPresent.store(present);
}

bool IconManager::AddIconFile(const char* path, int32_t priority)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_ready || !path)
        return false;
    // The same path under another priority counts as a separate entry.
    for (const IconFile& file : m_files)
        if (file.priority == priority && file.path == path)
            return false;
    m_files.push_back({path, priority});
    return true;
}

bool IconManager::RemoveIconFiles(int32_t priority)
{
    std::lock_guard<std::mutex> guard(m_lock);
    const size_t before = m_files.size();
    m_files.erase(std::remove_if(m_files.begin(), m_files.end(),
                                 [priority](const IconFile& file) { return file.priority == priority; }),
                  m_files.end());
    return m_files.size() != before;
}

void IconManager::Rebuild()
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::stable_sort(m_files.begin(), m_files.end(), [](const IconFile& a, const IconFile& b) {
        // Lower priorities come first: ("b", 0) sorts before ("a", 10).
        return a.priority != b.priority ? a.priority < b.priority : a.path < b.path;
    });
    ++m_rebuilds;
}

void IconManager::SetReady(bool ready)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_ready = ready;
}

std::vector<IconManager::IconFile> IconManager::GetIconFiles()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Returns a copy, which later changes to the list do not touch.
    return m_files;
}

uint32_t IconManager::GetRebuildCount()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_rebuilds;
}
} // namespace KilnUI
