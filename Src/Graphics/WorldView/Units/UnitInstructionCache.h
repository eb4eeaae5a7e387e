#pragma once
// A worker's queue of instruction records: callbacks on model-vis workers append records that
// the unit system's update replays on its own thread. A record starts with its size, the
// worker index, the receiver and the replay function; the rest is the caller's payload.
#include <cstddef>
#include <cstdint>

struct UnitInstructionHeader;
using UnitInstructionReplay = void (*)(void* receiver, const UnitInstructionHeader& record);

struct UnitInstructionHeader
{
    uint64_t size = 0; // of the whole record
    uint32_t worker = 0;
    uint32_t reserved = 0;
    void* receiver = nullptr;
    UnitInstructionReplay replay = nullptr;
};
static_assert(sizeof(UnitInstructionHeader) == 32);

class UnitInstructionCache
{
public:
    static constexpr size_t kBlockBytes = 4096;

    UnitInstructionCache() = default;
    ~UnitInstructionCache();
    UnitInstructionCache(const UnitInstructionCache&) = delete;
    UnitInstructionCache& operator=(const UnitInstructionCache&) = delete;

    // Copies the record (its header's size in bytes, at least a header) to the end. The
    // capacity grows to (used + size) rounded up to 4,096 bytes. False without memory.
    bool Append(const UnitInstructionHeader& record);
    // Replays every record in order, then empties the cache (its block stays).
    void Execute();
    // Forgets the records; the block stays.
    void Clear() { m_Used = 0; }
    size_t Used() const { return m_Used; }
    size_t Capacity() const { return m_Capacity; }
    const uint8_t* Data() const { return m_pData; }
    // Gives the block back.
    void Release();

private:
    uint8_t* m_pData = nullptr;
    size_t m_Used = 0;
    size_t m_Capacity = 0;
};
