#pragma once
// The lock of the font system and of the text renderer. Callers name their thread slot (the
// job worker index, 0 outside the pool), but the hold belongs to the thread and nests: two
// threads outside the pool share slot 0 and must still exclude each other, and the UI manager
// holds the renderer's lock across the tree while text controls lock it again.
#include <atomic>
#include <cstdint>
#include <mutex>

namespace Font
{
class SlotLock
{
public:
    static constexpr uint32_t kSlotCount = 16;

    void Lock(uint32_t slot);
    void Unlock(uint32_t slot);
    // Whether the calling thread holds it (for checks in tests).
    bool HeldByCaller() const;

private:
    std::recursive_mutex m_Mutex;
    // Depth of the calling thread's holds; only the owner reads or writes it.
    uint32_t m_Depth = 0;
    std::atomic<const void*> m_Owner{nullptr};
};
} // namespace Font
