// The sink slot and the default sink with its table of open log files.
#include <cstring>

#include "Platform/File.h"
#include "Platform/Log.h"
#include "Platform/LogState.h"
#include "Platform/TextHash.h"

namespace Platform {

constinit SpinLock g_LogSpinWord;
constinit LogEventCallback g_LogEventCallback = &DefaultLogEventCallback;

namespace {

// A slot belongs to the path its file was opened under, not to the name a caller spelled:
// "A.log", "/A.log" and "\A.log" are one file, and two slots for it would each truncate it
// and write at their own position over the other's lines.
struct LogSlot {
    // Set with a release store once path and file are in place; the common path scans
    // without the log spin word and reads the rest only after an acquire load of it.
    std::atomic<uint32_t> m_uiReady{0};
    uint32_t m_uiKey = 0;
    uint32_t m_uiPathLength = 0;
    char16_t m_Path[kLogPathCapacity] = {};
    File m_File;
    SpinLock m_Lock;
};

// Constant-initialised: usable before any static initialiser has run.
constinit LogSlot g_Slots[kMaxLogFiles];
constinit uint32_t g_SlotCount = 0; // guarded by the log spin word

// The key alone is not enough: two paths may share a hash, so the path is compared too.
LogSlot* FindSlot(uint32_t key, const char16_t* path, uint32_t pathLength) {
    for (LogSlot& slot : g_Slots) {
        if (slot.m_uiReady.load(std::memory_order_acquire) == 0)
            continue;
        if (slot.m_uiKey == key && slot.m_uiPathLength == pathLength &&
            std::memcmp(slot.m_Path, path, pathLength * sizeof(char16_t)) == 0)
            return &slot;
    }
    return nullptr;
}

void WriteToSlot(LogSlot& slot, const void* text, uint32_t length) {
    SpinLockGuard lock(slot.m_Lock);
    slot.m_File.Write(slot.m_File.m_uiPosition, length, text, nullptr);
}

// The path a name's text goes to and its key; 0 when it goes nowhere (no root, a name that
// leaves the log folder or names the folder itself, a path too long).
uint32_t PathOf(const char16_t* name, char16_t* path, uint32_t& key) {
    const int32_t length = BuildLogPath(path, name);
    if (length <= 0 || path[length - 1] == u'/')
        return 0;
    // The key covers the bytes of the UTF-16 path as they lie in memory.
    key = HashBytesFNV1a(path, static_cast<size_t>(length) * sizeof(char16_t));
    return static_cast<uint32_t>(length);
}

} // namespace

void DefaultLogEventCallback(const char16_t* name, const void* text, uint32_t length, uint32_t /*flag*/) {
    if (name == nullptr || (text == nullptr && length != 0))
        return;
    char16_t path[kLogPathCapacity];
    uint32_t key = 0;
    uint32_t pathLength = PathOf(name, path, key);
    if (pathLength == 0)
        return;

    if (LogSlot* slot = FindSlot(key, path, pathLength)) {
        WriteToSlot(*slot, text, length);
        return;
    }

    SpinLockGuard lock(g_LogSpinWord);
    // The root may have changed since the path was built: build it again under the lock.
    pathLength = PathOf(name, path, key);
    if (pathLength == 0)
        return;
    if (LogSlot* slot = FindSlot(key, path, pathLength)) {
        WriteToSlot(*slot, text, length);
        return;
    }
    if (g_SlotCount == kMaxLogFiles)
        return; // table full: dropped
    LogSlot& slot = g_Slots[g_SlotCount];
    slot.m_File.m_uiOpenMode = FILE_MODE_WRITE | FILE_MODE_CREATE_ALWAYS;
    slot.m_File.m_uiShareMode = FILE_SHARE_READ;
    if (OpenFile(path, slot.m_File) != IO_OK)
        return; // dropped; the next text for this file tries again
    std::memcpy(slot.m_Path, path, pathLength * sizeof(char16_t));
    slot.m_Path[pathLength] = 0;
    slot.m_uiPathLength = pathLength;
    slot.m_uiKey = key;
    ++g_SlotCount;
    WriteToSlot(slot, text, length);
    slot.m_uiReady.store(1, std::memory_order_release);
}

} // namespace Platform
