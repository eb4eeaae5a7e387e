#include "Serialization/Package/PackageArena.h"

#include <cstring>

#include "Platform/TempHeap.h"

namespace Serialization
{
PackageArena::Block* PackageArena::NewBlock(uint32_t payload)
{
    const size_t bytes = sizeof(Block) + size_t(payload);
    auto* block = static_cast<Block*>(Platform::TempHeapAllocateWithFallback(bytes, 16));
    if (block == nullptr)
        return nullptr;
    block->next = nullptr;
    block->chunk = nullptr;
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
        m_pCurrent = nullptr;
        m_uiTotal += n;
        return reinterpret_cast<uint8_t*>(block + 1);
    }
    if (m_pCurrent == nullptr || m_pCurrent->size - m_pCurrent->used < n)
    {
        Block* block = NewBlock(kChunkSpace);
        if (block == nullptr)
            return nullptr;
        block->chunk = reinterpret_cast<uint8_t*>(block + 1);
        m_pCurrent = block;
    }
    uint8_t* result = m_pCurrent->chunk + m_pCurrent->used;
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
            std::memcpy(out, block + 1, block->used);
        out += block->used;
    }
}

void PackageArena::Release()
{
    for (Block* block = m_pFirst; block != nullptr;)
    {
        Block* next = block->next;
        Platform::TempHeapFreeWithFallback(block);
        block = next;
    }
    m_pCurrent = m_pFirst = m_pLast = nullptr;
    m_uiTotal = 0;
}
} // namespace Serialization
