#pragma once
// Names of the landmark art's hashes, for diagnostics: one program-wide table from a 32-bit
// name hash to a text copied into a page arena. Written by the art load and by NameFor; the
// two never run together (the world view waits for its job before art is reloaded). NameFor
// alone takes a lock: the layout job's diagnostics and the main thread's entry points may both
// register an unknown hash at once.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

// Pages of 4,096 bytes, one alignment each, filled front to back; a request of 4,064 bytes or
// more gets a block of its own. Everything is freed together.
class LandmarkNameArena
{
public:
    static constexpr size_t kPageBytes = 4096;
    static constexpr size_t kLargeRequest = 4064;

    LandmarkNameArena() = default;
    ~LandmarkNameArena() { Clear(); }
    LandmarkNameArena(const LandmarkNameArena&) = delete;
    LandmarkNameArena& operator=(const LandmarkNameArena&) = delete;

    // Null when memory runs out.
    void* Allocate(size_t size, size_t alignment);
    void Clear();

    uint32_t PageCount() const { return m_PageCount; }
    uint32_t BlockCount() const { return m_BlockCount; }

private:
    struct Page
    {
        Page* next;
        size_t alignment;
        size_t used;
    };
    Page* m_pPages = nullptr;
    Page* m_pBlocks = nullptr; // the own blocks, chained the same way
    uint32_t m_PageCount = 0;
    uint32_t m_BlockCount = 0;
};

class LandmarkNameRegistry
{
public:
    static LandmarkNameRegistry& Get();

    // The text slot of the hash; a new hash is added with an empty (null) slot. The slot holds
    // until the next call adds a hash.
    const char*& FindOrAdd(uint32_t hash);
    // Copies and stores the name when the hash is absent; a present hash keeps its text. A null
    // name registers as the empty text.
    void Register(uint32_t hash, const char* name);
    // True when the hash was absent (the name is then stored) or holds the same text; false
    // when it holds another text, which stays. Context and advice describe the caller's source.
    bool RegisterChecked(uint32_t hash, const char* name, const char* context, const char* advice);
    // The registered text; for an unknown hash "<NO DBG STR:0x%x>", registered on first use so
    // a second call gives the same pointer; "<NO DBG STR>" when that cannot be stored.
    const char* NameFor(uint32_t hash);
    // The text of the hash, or null; registers nothing.
    const char* Find(uint32_t hash) const;

    uint32_t Count() const { return m_Count; }
    const LandmarkNameArena& Arena() const { return m_Arena; }
    void Clear();

private:
    // The name copied into the arena, null when memory ran out.
    const char* Copy(const char* name);

    // Open addressing over a power-of-two array at most half full: a load registers thousands
    // of names and looks each up again.
    struct Slot
    {
        uint32_t hash = 0;
        bool used = false;
        const char* text = nullptr;
    };
    const Slot* Lookup(uint32_t hash) const;
    void Grow();
    std::vector<Slot> m_Slots;
    uint32_t m_Count = 0;
    LandmarkNameArena m_Arena;
    std::mutex m_NameForLock;
};
