/*
 * Grows and shrinks a container's chunk list at its tail. A chunk emptied by removal goes onto the
 * spare list, and the next append that needs a chunk takes a spare before asking the source for
 * memory. Only the last chunk may be partly full.
 */
#include <cstring>

#include "BLP/AssetObjects/Container.h"

namespace AssetObjects
{
void* ArenaSource::Allocate(size_t size) const
{
    if (context != nullptr)
        return context->Allocate(size);
    return arena->Allocate(size, granularity);
}

void* ChunkList::AppendSlot(uint32_t itemSize, uint32_t chunkBytes, const ArenaSource& source)
{
    if (last == nullptr || lastCount >= last->capacity)
    {
        Chunk* chunk = spare;
        if (chunk != nullptr)
            spare = chunk->next;
        else
        {
            chunk = static_cast<Chunk*>(source.Allocate(ChunkSize(itemSize, chunkBytes)));
            if (chunk == nullptr)
                return nullptr;
            // A spare keeps this capacity when it is reused, so a list must stay with one item
            // size; 8-byte items in 256 bytes give (256 - 32) / 8 = 28.
            chunk->capacity = ItemsPerChunk(itemSize, chunkBytes);
        }
        chunk->next = nullptr;
        chunk->prev = last;
        chunk->count = 0;
        if (last != nullptr)
            last->next = chunk;
        else
            first = chunk;
        last = chunk;
        lastCount = 0;
    }
    void* slot = ChunkItem(last, lastCount, itemSize);
    ++lastCount;
    // ChunkCursor::Next steps by this count, so it must follow lastCount.
    last->count = lastCount;
    ++total;
    return slot;
}

void* ChunkList::LastItem(uint32_t itemSize) const
{
    if (last == nullptr || lastCount == 0)
        return nullptr;
    return ChunkItem(last, lastCount - 1, itemSize);
}

void ChunkList::RemoveBySwap(void* slot, uint32_t itemSize)
{
    void* tail = LastItem(itemSize);
    if (tail == nullptr)
        return;
    // Raw bytes move; no destructor runs here for the overwritten item.
    if (tail != slot)
        std::memcpy(slot, tail, itemSize);
    --total;
    --lastCount;
    last->count = lastCount;
    if (lastCount == 0)
    {
        Chunk* emptied = last;
        last = emptied->prev;
        if (last != nullptr)
            last->next = nullptr;
        else
            first = nullptr;
        lastCount = last ? last->count : 0;
        emptied->next = spare;
        emptied->prev = nullptr;
        spare = emptied;
    }
}
} // namespace AssetObjects
