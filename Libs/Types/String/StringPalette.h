#pragma once
// The string palette: interns texts for the life of the process. Equal texts intern to one
// stable pointer, and each distinct text gets a dense id in order of first appearance. The
// gameplay library reaches the same palette through EXP_GetStringPalette.
#include "Platform/SpinLock.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace String
{

// Header of an interned text; the text and its terminator follow it directly, so the id of
// any interned text is the int32 16 bytes before its first character.
struct PaletteEntry
{
    int32_t id;
    uint32_t length;                 // bytes of text, without the terminator
    std::atomic<PaletteEntry*> next; // next entry in the same hash bucket

    const char* Text() const { return reinterpret_cast<const char*>(this + 1); }
    char* Text() { return reinterpret_cast<char*>(this + 1); }
};
static_assert(sizeof(PaletteEntry) == 16 && offsetof(PaletteEntry, id) == 0,
              "the id is the int32 16 bytes before the text");

class StringPalette
{
public:
    static constexpr int32_t kInitialIdCapacity = 256;
    static constexpr size_t kBlockPayload = 0x100000; // 1 MiB of text per arena block

    // The process-wide palette. Built on first use and never destroyed, so interned
    // pointers stay valid for static destructors too.
    static StringPalette* Get();

    StringPalette() = default;
    ~StringPalette() { Clear(); }
    StringPalette(const StringPalette&) = delete;
    StringPalette& operator=(const StringPalette&) = delete;

    // The entry of the text, added when absent. Never fails: running out of memory here
    // ends the process, since a missing entry or a reused id would corrupt every name.
    const PaletteEntry* FindOrAdd(const char* text, size_t length);
    // The text of an id the palette gave out; null for any other value.
    const char* GetByID(int32_t id);
    // Forgets every text. Every pointer handed out dangles afterwards: only for tests and
    // the very end of the program.
    void Clear();

    int32_t GetCount();
    int32_t GetTotal();
    int32_t GetIdCapacity();

private:
    struct Block;
    struct Buckets;

    static const PaletteEntry* Find(const Buckets* buckets, const char* text, size_t length, uint32_t hash);
    static void Link(Buckets* buckets, PaletteEntry* entry, uint32_t hash);
    PaletteEntry* AllocateEntry(size_t length);
    void GrowBuckets();
    void GrowIds();

    // Adding, growing and clearing take the writer side; GetByID the reader side. Looking up
    // a text takes no lock: entries never move, and a lookup that misses during a growth
    // looks again under the lock.
    Platform::ReaderWriterSpinLock m_lock;
    std::atomic<Buckets*> m_buckets{nullptr}; // chain heads by hash
    Buckets* m_retired = nullptr;             // earlier tables, kept for lock-free readers
    const char** m_ids = nullptr;             // text by id
    int32_t m_idCapacity = 0;
    int32_t m_count = 0;        // entries, and the next id
    int32_t m_total = 0;        // text bytes, terminators included
    Block* m_blocks = nullptr;  // every arena block, newest first
    Block* m_current = nullptr; // the shared block being filled
};

} // namespace String

// Returns String::StringPalette::Get() to the gameplay library.
extern "C" __attribute__((visibility("default"))) String::StringPalette* EXP_GetStringPalette();
