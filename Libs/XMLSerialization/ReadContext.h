#pragma once
// What reading asset objects from XML needs beside the document: a block arena that holds
// everything read (strings, values, chunks), so a document costs no allocation per record,
// and the mode word. In modes 1 and 2 the asset-object readers leave fields marked
// "CookerIgnoreAttribute" reset; in mode 1 strings keep no heap copy of their text.
#include <cstddef>
#include <cstdint>

#include "Types/String/Global.h"
#include "XMLSerialization/Element.h"

namespace XMLSerialization
{
// Blocks of (request + 32) rounded up to the granularity, 16-aligned, each starting with a
// 16-byte header {link, size}. The layout (four words) is shared by the asset containers.
struct BlockArena
{
    uint64_t capacity; // of the current block
    uint64_t used;     // in the current block, header included
    void* blocks;      // in use, current first
    void* spares;

    // 16-aligned room for `size` bytes; null when no block can be had. `budget`, when not
    // null, is the number of block bytes still allowed and is charged for new blocks.
    void* Allocate(size_t size, size_t granularity, uint64_t* budget = nullptr);
    // Every block in use goes to the spare list.
    void Recycle();
    // Frees every block, in use and spare, and zeroes the arena.
    void Release();
    bool Contains(const void* pointer) const;
};
static_assert(sizeof(BlockArena) == 32, "an arena is four words");

class ReadContext
{
public:
    static constexpr size_t kGranularity = 8192;

    enum Mode : uint32_t
    {
        kModeFull = 0,
        kModeNoStringCopies = 1, // skips cooker-ignored fields, strings keep no heap copy
        kModeSkipIgnored = 2,
    };

    explicit ReadContext(uint32_t mode = kModeFull);
    ~ReadContext();
    ReadContext(const ReadContext&) = delete;
    ReadContext& operator=(const ReadContext&) = delete;

    // 16-aligned memory that lives as long as the context; null marks the read as failed.
    void* Allocate(size_t size);
    // Limits the bytes of all blocks taken from now on (0: no limit).
    void SetByteLimit(uint64_t bytes);

    uint32_t GetMode() const { return m_Mode; }
    // True in modes 1 and 2: fields carrying "CookerIgnoreAttribute" are skipped.
    bool SkipsIgnoredFields() const { return m_Mode == kModeNoStringCopies || m_Mode == kModeSkipIgnored; }
    bool KeepsStringCopies() const { return m_Mode != kModeNoStringCopies; }

    // An allocation failed (or a reader gave up) since the last reset.
    bool HasFailed() const { return m_bFailed; }
    void MarkFailed() { m_bFailed = true; }
    void ResetFailure() { m_bFailed = false; }
    // Drops everything read: blocks become spares for the next document.
    void Reset();

    BlockArena& GetArena() { return m_Arena; }

    // Named entries a caller hands to the readers (for example "Text": read editor labels).
    // Inserts or replaces; false when the table is full or the name or value is null.
    static constexpr uint32_t kEntryCapacity = 4;
    bool SetEntry(String::Global name, const void* value);
    const void* FindEntry(String::Global name) const;

    // A value read all the same though its text does not fit: a number beyond its type's range
    // (it saturates, wraps or becomes infinite) or a fixed array given more items than it holds.
    // The first kNoteCapacity are kept with their element (valid while its document is) so the
    // caller can name them with the file; the rest are counted. Reset clears them.
    struct ValueNote
    {
        XML::Element element;
        const char* reason; // static text: "becomes infinite beyond the float range"
    };
    static constexpr uint32_t kNoteCapacity = 8;
    void NoteValue(const XML::Element& element, const char* reason);
    uint32_t GetNoteCount() const { return m_NoteCount; }                     // kept or not
    const ValueNote& GetNote(uint32_t index) const { return m_Notes[index]; } // below the capacity and count

private:
    struct Entry
    {
        String::Global name;
        const void* value;
    };
    Entry m_Entries[kEntryCapacity] = {};
    ValueNote m_Notes[kNoteCapacity] = {};
    uint32_t m_NoteCount = 0;
    uint32_t m_EntryCount = 0;
    BlockArena m_Arena{};
    uint32_t m_Mode;
    bool m_bFailed = false;
    bool m_bLimited = false;
    uint64_t m_nBudget = 0;
};
} // namespace XMLSerialization
