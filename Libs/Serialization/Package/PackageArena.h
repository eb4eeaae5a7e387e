#pragma once
// The chunked linear arena behind each stripe a package writer fills: small allocations are
// carved from 256 KiB chunks, large ones get a block of their own. Blocks stay until Release.
// A byte's address has the remainder modulo 16 of its offset in the stripe, so a record the
// writer aligns in the stripe is as aligned in memory. Single-threaded.
#include <cstdint>

namespace Serialization
{
class PackageArena
{
public:
    static constexpr uint32_t kChunkSpace = 0x40000;
    static constexpr uint32_t kLargestChunked = 262111; // larger requests get a block of their own

    PackageArena() = default;
    ~PackageArena() { Release(); }
    PackageArena(const PackageArena&) = delete;
    PackageArena& operator=(const PackageArena&) = delete;

    // n bytes (no rounding), null when no memory can be had.
    void* Allocate(uint32_t n);
    // Bytes requested so far: the stripe's current size.
    uint32_t GetTotal() const { return m_uiTotal; }
    // Copies every requested byte in order (GetTotal bytes).
    void CopyTo(void* destination) const;
    void Release();

private:
    struct Block
    {
        Block* next;
        uint8_t* payload;
        uint32_t size; // payload size
        uint32_t used; // bytes handed out from the payload
    };

    Block* NewBlock(uint32_t payload);

    Block* m_pCurrent = nullptr; // the chunk being carved, or null
    Block* m_pFirst = nullptr;
    Block* m_pLast = nullptr;
    uint32_t m_uiTotal = 0;
};
} // namespace Serialization
