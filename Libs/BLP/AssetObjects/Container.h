#pragma once
// Container<T>: records in a list of fixed-size chunks with a block arena of its own. Chunks
// and items read from XML come from the read context's arena; those added at run time from
// the container's own arena (1 KiB steps). Container<AssetObjects::Value> holds pointers to
// values of any kind (Values.h); every other element type is stored inline.
#include <cstdint>
#include <new>
#include <type_traits>

#include "XMLSerialization/ReadContext.h"

namespace AssetObjects
{
class Value;

struct Chunk
{
    Chunk* next;
    Chunk* prev;
    uint32_t count;    // items in this chunk
    uint32_t capacity; // items it can hold
    uint64_t reserved;
};
static_assert(sizeof(Chunk) == 32, "a chunk header is 32 bytes");

constexpr uint32_t kChunkBytes = 256;
constexpr size_t kOwnArenaGranularity = 1024;

constexpr uint32_t ItemsPerChunk(uint32_t itemSize, uint32_t chunkBytes = kChunkBytes)
{
    const uint32_t n = (chunkBytes - sizeof(Chunk)) / itemSize;
    return n ? n : 1;
}

constexpr uint32_t ChunkSize(uint32_t itemSize, uint32_t chunkBytes = kChunkBytes)
{
    return (static_cast<uint32_t>(sizeof(Chunk)) + ItemsPerChunk(itemSize, chunkBytes) * itemSize + 15) / 16 * 16;
}

inline void* ChunkItem(Chunk* chunk, uint32_t index, uint32_t itemSize)
{
    return reinterpret_cast<char*>(chunk + 1) + size_t(index) * itemSize;
}

// Where memory for chunks and items comes from: an arena with its granularity and, for the
// read context, its byte budget and failure mark.
struct ArenaSource
{
    XMLSerialization::BlockArena* arena;
    size_t granularity;
    XMLSerialization::ReadContext* context; // null: the container's own arena

    void* Allocate(size_t size) const;
    static ArenaSource Own(XMLSerialization::BlockArena& arena) { return {&arena, kOwnArenaGranularity, nullptr}; }
    static ArenaSource Of(XMLSerialization::ReadContext& context)
    {
        return {&context.GetArena(), XMLSerialization::ReadContext::kGranularity, &context};
    }
};

struct ChunkList
{
    Chunk* spare;
    Chunk* first;
    Chunk* last;
    uint32_t total;
    uint32_t lastCount;

    // A slot after the last item (a spare or new chunk when the last is full); null when
    // no memory can be had.
    void* AppendSlot(uint32_t itemSize, uint32_t chunkBytes, const ArenaSource& source);
    // Moves the last item into the slot (`itemSize` bytes) and drops the last position.
    void RemoveBySwap(void* slot, uint32_t itemSize);
    void* LastItem(uint32_t itemSize) const;
    // Forgets every chunk (their memory stays with its arena).
    void Forget() { *this = ChunkList{}; }
};
static_assert(sizeof(ChunkList) == 32, "a chunk list is four words");

// Walks (chunk, index) in order.
struct ChunkCursor
{
    Chunk* chunk;
    uint32_t index;

    bool Valid(const ChunkList& list) const
    {
        return chunk != nullptr && !(chunk == list.last && index >= list.lastCount);
    }
    void Next()
    {
        if (++index >= chunk->count)
        {
            chunk = chunk->next;
            index = 0;
        }
    }
};

template <class T> class Container
{
public:
    static constexpr bool kPointers = std::is_same_v<T, Value>;
    using Item = std::conditional_t<kPointers, T*, T>;
    static constexpr uint32_t kItemSize = sizeof(Item);

    Container() : m_Arena{}, m_Items{}, m_nChanges{} {}
    ~Container() { Destroy(); }
    Container(const Container&) = delete;
    Container& operator=(const Container&) = delete;

    uint32_t Count() const { return m_Items.total; }
    bool IsEmpty() const { return m_Items.total == 0; }
    // Value lists count every append, clear and destroy (and what a holder that edits m_Items
    // itself notes with NoteChange): what was built from the values holds while the count is
    // the same. Other lists count nothing (their records' sizes are fixed).
    uint32_t Changes() const
    {
        if constexpr (kPointers)
            return m_nChanges;
        else
            return 0;
    }
    void NoteChange()
    {
        if constexpr (kPointers)
            ++m_nChanges;
    }

    // Runs every item's destructor (values keep their memory), frees the own arena.
    void Destroy()
    {
        NoteChange();
        DestroyItems();
        m_Items.Forget();
        m_Arena.Release();
    }
    // Destroys the items and keeps the own arena's blocks as spares.
    void Clear()
    {
        NoteChange();
        DestroyItems();
        m_Items.Forget();
        m_Arena.Recycle();
    }

    // Inline: a default-constructed record. Pointers: a slot holding null.
    Item* Append(const ArenaSource& source)
    {
        NoteChange();
        void* slot = m_Items.AppendSlot(kItemSize, kChunkBytes, source);
        if (slot == nullptr)
            return nullptr;
        return ::new (slot) Item();
    }
    Item* Append() { return Append(ArenaSource::Own(m_Arena)); }

    template <class F> void ForEach(F&& f)
    {
        for (ChunkCursor c{m_Items.first, 0}; c.Valid(m_Items); c.Next())
            f(*static_cast<Item*>(ChunkItem(c.chunk, c.index, kItemSize)));
    }
    template <class F> void ForEach(F&& f) const
    {
        for (ChunkCursor c{m_Items.first, 0}; c.Valid(m_Items); c.Next())
            f(*static_cast<const Item*>(ChunkItem(c.chunk, c.index, kItemSize)));
    }
    // The first item for which f returns true, or null.
    template <class F> Item* FindIf(F&& f) const
    {
        for (ChunkCursor c{m_Items.first, 0}; c.Valid(m_Items); c.Next())
        {
            Item* item = static_cast<Item*>(ChunkItem(c.chunk, c.index, kItemSize));
            if (f(*item))
                return item;
        }
        return nullptr;
    }
    Item* At(uint32_t index) const
    {
        uint32_t i = 0;
        return FindIf([&](const Item&) { return i++ == index; });
    }

    XMLSerialization::BlockArena m_Arena;
    ChunkList m_Items;

private:
    struct NoCount
    {
    };
    [[no_unique_address]] std::conditional_t<kPointers, uint32_t, NoCount> m_nChanges;

    void DestroyItems()
    {
        ForEach([](Item& item) {
            if constexpr (kPointers)
            {
                if (item != nullptr)
                    item->~T();
            }
            else
                item.~T();
        });
    }
};
} // namespace AssetObjects

using AssetObjects::Container;
