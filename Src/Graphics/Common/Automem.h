#pragma once
// The scratch arena of one polygon operation: one heap block sized in advance, bump
// allocation inside it, and marks that give back everything allocated since they were
// pushed. An allocation that does not fit fails (null) instead of writing past the block;
// the operation that asked then fails as a whole.

#include <cstddef>
#include <cstdint>

struct Automem
{
    uint8_t* base = nullptr;
    uint32_t capacity = 0;
    uint32_t markHead = 0; // offset of the newest mark word, 0 = none
    uint32_t used = 0;
    uint32_t highWater = 0;       // the most ever in use, for tests and tuning
    uint32_t unrecordedMarks = 0; // pushes that found no room; their pops do nothing
    uint32_t refusals = 0;        // allocations that did not fit

    // Takes a block of `bytes` from the platform heap (none for 0). False when the size does
    // not fit the arena's 32-bit offsets or the heap refuses it.
    bool Create(uint64_t bytes);
    void Destroy();

    // n bytes at the next multiple of `alignment` (4 or 8); null when they do not fit, which
    // counts as a refusal: the arena was sized too small for the work.
    void* Allocate(uint64_t bytes, uint32_t alignment);
    // The same for optional room that the caller can do without; not counted.
    void* TryAllocate(uint64_t bytes, uint32_t alignment);
    template <class T> T* AllocateArray(uint64_t count)
    {
        return static_cast<T*>(Allocate(count * sizeof(T), alignof(T) < 4 ? 4 : alignof(T)));
    }

    void PushMark();
    void PopMark();
};

// Creates and destroys an arena around one client call.
class ScopedAutomem
{
public:
    explicit ScopedAutomem(uint64_t bytes) { m_ok = m_arena.Create(bytes); }
    ~ScopedAutomem() { m_arena.Destroy(); }
    ScopedAutomem(const ScopedAutomem&) = delete;
    ScopedAutomem& operator=(const ScopedAutomem&) = delete;

    bool IsValid() const { return m_ok; }
    Automem& Get() { return m_arena; }

private:
    Automem m_arena;
    bool m_ok = false;
};
