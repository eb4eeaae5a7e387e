// The sink slot and the default sink with its table of open log files.
#include <cstdio>
#include <cstring>

#include "Platform/File.h"
#include "Platform/Log.h"
#include "Platform/LogState.h"
#include "Platform/TextHash.h"

namespace Platform
{

constinit SpinLock g_LogSpinWord;
constinit LogEventCallback g_LogEventCallback = &DefaultLogEventCallback;

namespace
{

// A slot belongs to the path its file was opened under, not to the name a caller spelled:
// "A.log", "/A.log" and "\A.log" are one file, and two slots for it would each truncate it
// and write at their own position over the other's lines.
//
// Once every slot is taken, a slot whose file lies outside the current log folder (left from
// an earlier root) is closed and opened again for a new file, so a process that moves its
// log folder keeps logging; the one written longest ago goes first, so a folder that is set
// again soon (and whose files would be truncated when opened again) keeps its files.
// Writers scan without the log spin word, so a slot's path, file and key change only with
// both the log spin word and the slot's lock held, and a writer compares the path under the
// slot's lock before it writes: one that picked a slot just before it was taken over never
// writes into the new file.
struct LogSlot
{
    // Set with a release store once path and file are in place, cleared while the slot is
    // taken over; the scan skips a slot without it.
    std::atomic<uint32_t> m_uiReady{0};
    std::atomic<uint32_t> m_uiKey{0};
    std::atomic<uint32_t> m_uiLastUse{0}; // the root generation of the last write
    uint32_t m_uiPathLength = 0;
    char16_t m_Path[kLogPathCapacity] = {};
    File m_File;
    SpinLock m_Lock;
};

// Constant-initialised: usable before any static initialiser has run.
constinit LogSlot g_Slots[kMaxLogFiles];
constinit uint32_t g_SlotCount = 0;     // slots ever taken, in index order; guarded by the log spin word
constinit bool g_bFullReported = false; // guarded by the log spin word

// Reads the path: the caller holds the slot's lock or the log spin word.
bool HoldsPath(const LogSlot& slot, const char16_t* path, uint32_t pathLength)
{
    return slot.m_uiReady.load(std::memory_order_relaxed) != 0 && slot.m_uiPathLength == pathLength &&
           std::memcmp(slot.m_Path, path, pathLength * sizeof(char16_t)) == 0;
}

// Writes to the open slot of the path; false when there is none. The key alone is not
// enough: two paths may share a hash, so the path is compared too (under the slot's lock,
// where it cannot change).
bool WriteToOpenSlot(uint32_t key, const char16_t* path, uint32_t pathLength, const void* text, uint32_t length)
{
    for (LogSlot& slot : g_Slots)
    {
        if (slot.m_uiReady.load(std::memory_order_acquire) == 0 || slot.m_uiKey.load(std::memory_order_relaxed) != key)
            continue;
        SpinLockGuard lock(slot.m_Lock);
        if (!HoldsPath(slot, path, pathLength))
            continue;
        slot.m_File.Write(slot.m_File.m_uiPosition, length, text, nullptr);
        slot.m_uiLastUse.store(LogRootGeneration(), std::memory_order_relaxed);
        return true;
    }
    return false;
}

// The path a name's text goes to and its key; 0 when it goes nowhere (no root, a name that
// leaves the log folder or names the folder itself, a path too long).
uint32_t PathOf(const char16_t* name, char16_t* path, uint32_t& key)
{
    const int32_t length = BuildLogPath(path, name);
    if (length <= 0 || path[length - 1] == u'/')
        return 0;
    // The key covers the bytes of the UTF-16 path as they lie in memory.
    key = HashBytesFNV1a(path, static_cast<size_t>(length) * sizeof(char16_t));
    return static_cast<uint32_t>(length);
}

// Under the log spin word: a slot for a new file, or null when every slot holds a file of
// the current log folder. Unused slots go first, then one emptied by a failed open, then
// the one written longest ago of those whose file lies outside the folder.
LogSlot* FreeSlot()
{
    if (g_SlotCount < kMaxLogFiles)
        return &g_Slots[g_SlotCount];
    for (LogSlot& slot : g_Slots)
        if (slot.m_uiReady.load(std::memory_order_relaxed) == 0)
            return &slot;
    char16_t root[kLogPathCapacity];
    const int32_t rootLength = BuildLogPath(root, nullptr);
    LogSlot* oldest = nullptr;
    for (LogSlot& slot : g_Slots)
    {
        const bool inFolder = rootLength > 0 && slot.m_uiPathLength > static_cast<uint32_t>(rootLength) &&
                              std::memcmp(slot.m_Path, root, static_cast<size_t>(rootLength) * sizeof(char16_t)) == 0;
        if (inFolder)
            continue;
        // Generations only grow, so the difference orders them even across a wrap.
        const uint32_t lastUse = slot.m_uiLastUse.load(std::memory_order_relaxed);
        if (oldest == nullptr ||
            static_cast<int32_t>(lastUse - oldest->m_uiLastUse.load(std::memory_order_relaxed)) < 0)
            oldest = &slot;
    }
    return oldest;
}

// Said once per process, so a flood of texts for files that cannot open does not flood stderr.
void ReportFullTable(const char16_t* path, uint32_t pathLength)
{
    if (g_bFullReported)
        return;
    g_bFullReported = true;
    char narrow[kLogPathCapacity];
    uint32_t i = 0;
    for (; i < pathLength && i < kLogPathCapacity - 1; ++i)
        narrow[i] = path[i] < 0x80 ? static_cast<char>(path[i]) : '?';
    narrow[i] = 0;
    std::fprintf(stderr, "Log: %u log files are open in the log folder; texts for %s and later new files are dropped\n",
                 kMaxLogFiles, narrow);
}

} // namespace

void DefaultLogEventCallback(const char16_t* name, const void* text, uint32_t length, uint32_t /*flag*/)
{
    if (name == nullptr || (text == nullptr && length != 0))
        return;
    char16_t path[kLogPathCapacity];
    uint32_t key = 0;
    uint32_t pathLength = PathOf(name, path, key);
    if (pathLength == 0)
        return;
    if (WriteToOpenSlot(key, path, pathLength, text, length))
        return;

    SpinLockGuard lock(g_LogSpinWord);
    // The root may have changed since the path was built: build it again under the lock.
    pathLength = PathOf(name, path, key);
    if (pathLength == 0)
        return;
    if (WriteToOpenSlot(key, path, pathLength, text, length))
        return;
    LogSlot* slot = FreeSlot();
    if (slot == nullptr)
    {
        ReportFullTable(path, pathLength);
        return;
    }
    const bool unused = slot == &g_Slots[g_SlotCount];
    SpinLockGuard slotLock(slot->m_Lock);
    if (slot->m_uiReady.load(std::memory_order_relaxed) != 0)
    {
        // Taken over: a writer that found it before now fails the path check.
        slot->m_uiReady.store(0, std::memory_order_relaxed);
        slot->m_uiKey.store(0, std::memory_order_relaxed);
        slot->m_uiPathLength = 0;
        slot->m_File.Close();
    }
    slot->m_File = File();
    slot->m_File.m_uiOpenMode = FILE_MODE_WRITE | FILE_MODE_CREATE_ALWAYS;
    slot->m_File.m_uiShareMode = FILE_SHARE_READ;
    if (OpenFile(path, slot->m_File) != IO_OK)
        return; // dropped; the next text for this file tries again
    std::memcpy(slot->m_Path, path, pathLength * sizeof(char16_t));
    slot->m_Path[pathLength] = 0;
    slot->m_uiPathLength = pathLength;
    slot->m_uiKey.store(key, std::memory_order_relaxed);
    if (unused)
        ++g_SlotCount;
    slot->m_File.Write(slot->m_File.m_uiPosition, length, text, nullptr);
    slot->m_uiLastUse.store(LogRootGeneration(), std::memory_order_relaxed);
    slot->m_uiReady.store(1, std::memory_order_release);
}

} // namespace Platform
