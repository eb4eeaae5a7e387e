/*
 * Interns texts: each distinct text is stored once in an arena block, with a sequential id and a
 * place in a hash chain. FindOrAdd searches the chains without a lock; on a miss it takes the
 * write lock, searches again and only then grows the tables and links a new entry. Ids index a
 * separate pointer table. Entries stay in place when tables grow, so text pointers hold until
 * Clear.
 */
#include "Types/String/StringPalette.h"

#include "Platform/Memory.h"
#include "Platform/TextHash.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace String
{

// Arena block: a 32-byte header, then the payload of entries.
struct StringPalette::Block
{
    Block* next;
    size_t used;
    size_t capacity;
    size_t reserved; // keeps the payload 16-byte aligned after a 32-byte header

    char* Payload() { return reinterpret_cast<char*>(this + 1); }
};

// Chain heads, a power of two of them. A grown table replaces the old one, which stays
// allocated until Clear because readers may still walk it.
struct StringPalette::Buckets
{
    uint32_t count;
    Buckets* retired;
    std::atomic<PaletteEntry*>* heads() { return reinterpret_cast<std::atomic<PaletteEntry*>*>(this + 1); }
    const std::atomic<PaletteEntry*>* heads() const
    {
        return reinterpret_cast<const std::atomic<PaletteEntry*>*>(this + 1);
    }
};

namespace
{

constexpr size_t kOwnBlockThreshold = 0xFFFE0; // requests this large get a block of their own
constexpr uint32_t kInitialBuckets = 1024;

[[noreturn]] void Fatal(const char* what)
{
    std::fprintf(stderr, "String palette: out of memory (%s)\n", what);
    std::abort();
}

// Header, text and terminator, rounded up to 8 so the next entry in the block stays aligned. With
// a 16-byte header, 5 characters need 22 bytes and take 24.
size_t EntrySize(size_t length)
{
    return (sizeof(PaletteEntry) + length + 1 + 7) & ~size_t(7);
}

} // namespace

// While the table grows, an entry's next may already lead into a new chain, so an unlocked walk
// can miss a text that exists. A null result is final only under the write lock.
const PaletteEntry* StringPalette::Find(const Buckets* buckets, const char* text, size_t length, uint32_t hash)
{
    if (buckets == nullptr)
        return nullptr;
    const PaletteEntry* entry = buckets->heads()[hash & (buckets->count - 1)].load(std::memory_order_acquire);
    for (; entry != nullptr; entry = entry->next.load(std::memory_order_acquire))
    {
        if (entry->length == length && std::memcmp(entry->Text(), text, length) == 0)
            return entry;
    }
    return nullptr;
}

void StringPalette::Link(Buckets* buckets, PaletteEntry* entry, uint32_t hash)
{
    std::atomic<PaletteEntry*>& head = buckets->heads()[hash & (buckets->count - 1)];
    // Set next before the release store of the head, so a reader that acquires the head sees a
    // filled entry and the rest of its chain.
    entry->next.store(head.load(std::memory_order_relaxed), std::memory_order_relaxed);
    head.store(entry, std::memory_order_release);
}

// Doubles the chain count and relinks the same entries. The mask gains one hash bit: hash 1500 is
// in chain 476 of 1024, then in chain 1500 of 2048.
void StringPalette::GrowBuckets()
{
    Buckets* old = m_buckets.load(std::memory_order_relaxed);
    uint32_t newCount = old == nullptr ? kInitialBuckets : old->count * 2;
    size_t bytes = sizeof(Buckets) + size_t(newCount) * sizeof(std::atomic<PaletteEntry*>);
    auto* buckets = static_cast<Buckets*>(Platform::AllocateAligned(bytes, 16));
    if (buckets == nullptr || newCount == 0)
        Fatal("index");
    buckets->count = newCount;
    buckets->retired = nullptr;
    for (uint32_t i = 0; i < newCount; ++i)
        new (&buckets->heads()[i]) std::atomic<PaletteEntry*>(nullptr);
    if (old != nullptr)
    {
        for (uint32_t i = 0; i < old->count; ++i)
        {
            PaletteEntry* entry = old->heads()[i].load(std::memory_order_relaxed);
            while (entry != nullptr)
            {
                // Link overwrites next, so the rest of the old chain is saved first.
                PaletteEntry* next = entry->next.load(std::memory_order_relaxed);
                Link(buckets, entry, Platform::HashStringN(entry->Text(), entry->length));
                entry = next;
            }
        }
        old->retired = m_retired;
        m_retired = old;
    }
    m_buckets.store(buckets, std::memory_order_release);
}

void StringPalette::GrowIds()
{
    int32_t newCapacity = m_idCapacity == 0 ? kInitialIdCapacity : m_idCapacity * 2;
    if (newCapacity <= m_idCapacity)
        Fatal("id table");
    auto* ids = static_cast<const char**>(Platform::AllocateAligned(size_t(newCapacity) * sizeof(const char*), 16));
    if (ids == nullptr)
        Fatal("id table");
    if (m_count > 0)
        std::memcpy(ids, m_ids, size_t(m_count) * sizeof(const char*));
    // Readers of this table hold the read lock, so the old array can go at once, unlike a replaced
    // bucket table.
    Platform::Free(m_ids);
    m_ids = ids;
    m_idCapacity = newCapacity;
}

PaletteEntry* StringPalette::AllocateEntry(size_t length)
{
    size_t size = EntrySize(length);
    if (size >= kOwnBlockThreshold)
    {
        auto* block = static_cast<Block*>(Platform::AllocateAligned(sizeof(Block) + size, 16));
        if (block == nullptr)
            Fatal("text");
        // A large entry fills its block exactly; m_current is untouched, so small entries keep
        // filling the block they were using.
        block->used = block->capacity = size;
        block->next = m_blocks;
        m_blocks = block;
        return reinterpret_cast<PaletteEntry*>(block->Payload());
    }
    if (m_current == nullptr || m_current->capacity - m_current->used < size)
    {
        auto* block = static_cast<Block*>(Platform::AllocateAligned(sizeof(Block) + kBlockPayload, 16));
        if (block == nullptr)
            Fatal("text");
        block->used = 0;
        block->capacity = kBlockPayload;
        block->next = m_blocks;
        m_blocks = block;
        m_current = block;
    }
    auto* entry = reinterpret_cast<PaletteEntry*>(m_current->Payload() + m_current->used);
    m_current->used += size;
    return entry;
}

const PaletteEntry* StringPalette::FindOrAdd(const char* text, size_t length)
{
    if (text == nullptr)
    {
        text = "";
        length = 0;
    }
    uint32_t hash = Platform::HashStringN(text, length);
    // Most calls find a text already interned, without the lock.
    if (const PaletteEntry* entry = Find(m_buckets.load(std::memory_order_acquire), text, length, hash))
        return entry;
    Platform::WriteSpinLockGuard write(m_lock);
    // Another thread may have added the text since the unlocked miss; without this second search
    // it would get two entries and two ids.
    if (const PaletteEntry* entry = Find(m_buckets.load(std::memory_order_relaxed), text, length, hash))
        return entry;
    // Keeps m_total, terminators included, within int32_t: at INT32_MAX - 10, a length of 9 is
    // accepted and 10 is refused.
    if (length >= size_t(INT32_MAX) - size_t(m_total))
        Fatal("text total");
    // Grow first: a failure must not leave an entry without its id.
    if (m_count == m_idCapacity)
        GrowIds();
    Buckets* buckets = m_buckets.load(std::memory_order_relaxed);
    // Keeps the average chain at one entry or less: the 1025th text doubles the first table.
    if (buckets == nullptr || uint32_t(m_count) >= buckets->count)
    {
        GrowBuckets();
        buckets = m_buckets.load(std::memory_order_relaxed);
    }
    PaletteEntry* entry = AllocateEntry(length);
    new (entry) PaletteEntry{m_count, static_cast<uint32_t>(length), {nullptr}};
    std::memcpy(entry->Text(), text, length);
    entry->Text()[length] = '\0';
    // Unlocked readers can find the entry from here on, so its id, length and text must be
    // complete.
    Link(buckets, entry, hash);
    m_ids[m_count] = entry->Text();
    m_count += 1;
    m_total += static_cast<int32_t>(length + 1);
    return entry;
}

const char* StringPalette::GetByID(int32_t id)
{
    Platform::ReadSpinLockGuard read(m_lock);
    if (id < 0 || id >= m_count)
        return nullptr;
    return m_ids[id];
}

// Invalidates every text pointer given out and restarts ids at 0. The write lock does not hold
// back unlocked lookups, so none may run meanwhile.
void StringPalette::Clear()
{
    Platform::WriteSpinLockGuard write(m_lock);
    while (m_blocks != nullptr)
    {
        Block* next = m_blocks->next;
        Platform::Free(m_blocks);
        m_blocks = next;
    }
    m_current = nullptr;
    Platform::Free(m_buckets.exchange(nullptr, std::memory_order_acq_rel));
    while (m_retired != nullptr)
    {
        Buckets* next = m_retired->retired;
        Platform::Free(m_retired);
        m_retired = next;
    }
    Platform::Free(m_ids);
    m_ids = nullptr;
    m_idCapacity = 0;
    m_count = 0;
    m_total = 0;
}

int32_t StringPalette::GetCount()
{
    Platform::ReadSpinLockGuard read(m_lock);
    return m_count;
}

// Characters of all interned texts, plus one terminator for each.
int32_t StringPalette::GetTotal()
{
    Platform::ReadSpinLockGuard read(m_lock);
    return m_total;
}

int32_t StringPalette::GetIdCapacity()
{
    Platform::ReadSpinLockGuard read(m_lock);
    return m_idCapacity;
}

} // namespace String
