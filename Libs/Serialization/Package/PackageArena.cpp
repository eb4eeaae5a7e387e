/*
 * Requests are carved from a linked list of blocks whose order is the order of the stripe's bytes,
 * so CopyTo can join them by walking the list. The used counts add up to m_uiTotal, which also
 * decides where the next block's payload starts. Release frees the list and leaves the arena empty
 * and ready for reuse.
 */
#include "Serialization/Package/PackageArena.h"

#include <cstring>

#include "Platform/TempHeap.h"

namespace Serialization
{
namespace
{
constexpr uint32_t kAddressAlignment = 16;
} // namespace

PackageArena::Block* PackageArena::NewBlock(uint32_t payload)
{
    constexpr size_t kHeader = (sizeof(Block) + kAddressAlignment - 1) / kAddressAlignment * kAddressAlignment;
    // The payload starts as far into an aligned line as the stripe's size is.
    const uint32_t skew = m_uiTotal % kAddressAlignment;
    // With a total of 20 the skew is 4. Stripe offset 32 then lies 12 bytes into the payload, at 4
    // + 12 = 16 past an aligned address.
    const size_t bytes = kHeader + skew + size_t(payload);
    auto* memory = static_cast<uint8_t*>(Platform::TempHeapAllocateWithFallback(bytes, kAddressAlignment));
    if (memory == nullptr)
        return nullptr;
    auto* block = reinterpret_cast<Block*>(memory);
    block->next = nullptr;
    block->payload = memory + kHeader + skew;
    block->size = payload;
    block->used = 0;
    if (m_pLast)
        m_pLast->next = block;
    else
        m_pFirst = block;
    m_pLast = block;
    return block;
}

void* PackageArena::Allocate(uint32_t n)
{
    if (n > kLargestChunked)
    {
        Block* block = NewBlock(n);
        if (block == nullptr)
            return nullptr;
        block->used = n;
        // Closing the current chunk keeps the order: a later small request carved from it would be
        // copied ahead of this block.
        m_pCurrent = nullptr;
        m_uiTotal += n;
        return block->payload;
    }
    // Space left at the end of a chunk is abandoned; it is not counted in used, so it leaves no
    // gap in the copy.
    if (m_pCurrent == nullptr || m_pCurrent->size - m_pCurrent->used < n)
    {
        Block* block = NewBlock(kChunkSpace);
        if (block == nullptr)
            return nullptr;
        m_pCurrent = block;
    }
    uint8_t* result = m_pCurrent->payload + m_pCurrent->used;
    m_pCurrent->used += n;
    m_uiTotal += n;
    return result;
}

void PackageArena::CopyTo(void* destination) const
{
    auto* out = static_cast<uint8_t*>(destination);
    for (const Block* block = m_pFirst; block != nullptr; block = block->next)
    {
        if (block->used)
            std::memcpy(out, block->payload, block->used);
        out += block->used;
    }
}

void PackageArena::Release()
{
    for (Block* block = m_pFirst; block != nullptr;)
    {
        // The link lies inside the block, so it must be read before the block is freed.
        Block* next = block->next;
        Platform::TempHeapFreeWithFallback(block);
        block = next;
    }
    m_pCurrent = m_pFirst = m_pLast = nullptr;
    m_uiTotal = 0;
}
} // namespace Serialization
