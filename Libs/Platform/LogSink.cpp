// The sink slot and the default sink with its table of open log files.
#include <cstring>

#include "Platform/File.h"
#include "Platform/Log.h"
#include "Platform/LogState.h"
#include "Platform/TextHash.h"
#include "Platform/WideString.h"

namespace Platform {

constinit SpinLock g_LogSpinWord;
constinit LogEventCallback g_LogEventCallback = &DefaultLogEventCallback;

namespace {

struct LogSlot {
    // Set with a release store once name and file are in place; the common path scans
    // without the log spin word and reads the rest only after an acquire load of it.
    std::atomic<uint32_t> m_uiReady{0};
    uint32_t m_uiKey = 0;
    uint32_t m_uiNameLength = 0;
    char16_t m_Name[kLogPathCapacity] = {};
    File m_File;
    SpinLock m_Lock;
};

// Constant-initialised: usable before any static initialiser has run.
constinit LogSlot g_Slots[kMaxLogFiles];
constinit uint32_t g_SlotCount = 0; // guarded by the log spin word

// The key alone is not enough: two names may share a hash, so the name is compared too.
LogSlot* FindSlot(uint32_t key, const char16_t* name, uint32_t nameLength) {
    for (LogSlot& slot : g_Slots) {
        if (slot.m_uiReady.load(std::memory_order_acquire) == 0)
            continue;
        if (slot.m_uiKey == key && slot.m_uiNameLength == nameLength &&
            std::memcmp(slot.m_Name, name, nameLength * sizeof(char16_t)) == 0)
            return &slot;
    }
    return nullptr;
}

void WriteToSlot(LogSlot& slot, const void* text, uint32_t length) {
    SpinLockGuard lock(slot.m_Lock);
    slot.m_File.Write(slot.m_File.m_uiPosition, length, text, nullptr);
}

} // namespace

void DefaultLogEventCallback(const char16_t* name, const void* text, uint32_t length, uint32_t /*flag*/) {
    if (name == nullptr || (text == nullptr && length != 0))
        return;
    const size_t nameLength = Platform::wcslen(name);
    if (nameLength == 0 || nameLength >= kLogPathCapacity)
        return; // could never open
    const uint32_t units = static_cast<uint32_t>(nameLength);
    // The key covers the bytes of the UTF-16 name as they lie in memory.
    const uint32_t key = HashBytesFNV1a(name, nameLength * sizeof(char16_t));

    if (LogSlot* slot = FindSlot(key, name, units)) {
        WriteToSlot(*slot, text, length);
        return;
    }

    SpinLockGuard lock(g_LogSpinWord);
    if (LogSlot* slot = FindSlot(key, name, units)) {
        WriteToSlot(*slot, text, length);
        return;
    }
    if (g_SlotCount == kMaxLogFiles)
        return; // table full: dropped
    LogSlot& slot = g_Slots[g_SlotCount];
    slot.m_File.m_uiOpenMode = FILE_MODE_WRITE | FILE_MODE_CREATE_ALWAYS;
    slot.m_File.m_uiShareMode = FILE_SHARE_READ;
    if (OpenLogFileHeld(name, slot.m_File) != IO_OK)
        return; // dropped; the next text for this name tries again
    std::memcpy(slot.m_Name, name, nameLength * sizeof(char16_t));
    slot.m_Name[nameLength] = 0;
    slot.m_uiNameLength = units;
    slot.m_uiKey = key;
    ++g_SlotCount;
    WriteToSlot(slot, text, length);
    slot.m_uiReady.store(1, std::memory_order_release);
}

} // namespace Platform
