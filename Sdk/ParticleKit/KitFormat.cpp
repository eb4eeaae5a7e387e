/*
 * Checks that a blob of chained chunks holds together and records what a fix-up has to write,
 * without changing the blob. Walk is the whole pass: WalkChunks lists the chunks, RecordsFit tests
 * the record chunks, and a Walker follows the pointer fields of emitter definitions and lists,
 * down through child lists. What they find goes into the Layout as offsets from the start of the
 * blob. The same pass reads a blob before its fix-up, with offsets in the fields, or after it,
 * with pointers. The first misfit sets the layout's error and ends the walk.
 */
#include "ParticleKit/KitFormat.h"

#include "ParticleKit/ParticleKit.h"

#include <unordered_set>

namespace ParticleKit
{
// Either slash separates, so fx\smoke/a.tex gives a.tex. The result points into name: name itself
// without a separator, an empty string after a trailing one.
const char* BaseName(const char* name)
{
    const char* base = name;
    for (const char* c = name; *c != 0; ++c)
        if (*c == '/' || *c == '\\')
            base = c + 1;
    return base;
}
} // namespace ParticleKit

namespace ParticleKit::Format
{

namespace
{
// The chunk chain alone: every header inside the blob, every chunk at least a header long (so
// the chain always moves on) and the chain closed by the last-chunk bit.
bool WalkChunks(const uint8_t* bytes, uint64_t size, Layout& layout)
{
    if (bytes == nullptr || size < kFirstChunkField + 4)
        return (layout.error = "no header"), false;
    uint64_t at = ReadU32(bytes, kFirstChunkField);
    // The header's first 16 bytes are never a chunk (the kit marks a fixed-up blob there).
    if (at < kFirstChunkField + 4)
        return (layout.error = "a chunk over the header"), false;
    for (;;)
    {
        // A chunk size that is not a multiple of 4 is caught here, when the next header is
        // reached.
        if (at % 4 != 0 || at + kChunkHeaderBytes > size)
            return (layout.error = "a chunk header outside the blob"), false;
        const uint32_t chunkSize = ReadU32(bytes, at + kChunkSize);
        const uint32_t dataOffset = ReadU32(bytes, at + kChunkDataOffset);
        const uint32_t type = ReadU32(bytes, at + kChunkType);
        if (chunkSize < kChunkHeaderBytes)
            return (layout.error = "a chunk shorter than its header"), false;
        if (dataOffset < kChunkHeaderBytes || dataOffset > chunkSize || dataOffset % 4 != 0 || at + chunkSize > size)
            return (layout.error = "chunk data outside its chunk"), false;
        if (!Terminated(bytes, size, at + kChunkName, kChunkNameBytes))
            return (layout.error = "a chunk name without its end"), false;
        layout.chunks.push_back({at, at + dataOffset, chunkSize - dataOffset, type & 0xFF});
        if ((type & kLastChunk) != 0)
            return true;
        at += chunkSize;
    }
}

// One Walker serves the whole blob, so its two sets catch a field or structure that is reached a
// second time from another chunk.
class Walker
{
public:
    Walker(const uint8_t* bytes, uint64_t size, Stored stored, Layout& layout)
        : m_bytes(bytes), m_size(size), m_stored(stored), m_layout(layout)
    {
    }

    // data is the definition's start and the base its offsets count from. The size test comes
    // before the fixed fields are read. A count of zero leaves its pointer field unread and
    // unrecorded.
    bool Definition(uint64_t data, uint64_t dataSize)
    {
        if (dataSize < kDefinitionBytes)
            return Fail("an emitter definition shorter than its fields");
        uint64_t target = 0;
        for (const ArrayField& f : kArrays)
            if (Count(data, f.count) != 0 && !Relocate(data + f.field, data, Count(data, f.count) * f.element, target))
                return false;
        const uint32_t properties = Count(data, kPropertySize);
        if (properties != 0 && !Relocate(data + kPropertyArea, data, properties, target))
            return false;
        for (const ReferenceField& f : kReferences)
        {
            const uint32_t count = Count(data, f.count);
            if (count == 0)
                continue;
            if (!Relocate(data + f.field, data, uint64_t(count) * kReferenceBytes, target) || !Names(target, count))
                return false;
            // The copy field takes the same target through Write, since what it holds before the
            // fix-up is not read.
            if (f.field == kTextures && !Write(data + kTextureCopy, target))
                return false;
            // Targets stay open until Walk has seen all emitter chunks, since a spawn may name a
            // later one.
            if (f.field == kSpawns)
                for (uint32_t i = 0; i < count; ++i)
                    m_layout.spawns.push_back({target + i * kReferenceBytes, kNoTarget});
        }
        if (Count(data, 408) != 0)
        {
            // The two pointers inside the 24-byte record count from the definition, not from the
            // record. The record is checked first, so that both fields lie inside the blob.
            if (!Relocate(data + 424, data, 24, target) || !Relocate(target + 8, data, 1, m_scratch) ||
                !Relocate(target + 16, data, 1, m_scratch))
                return false;
        }
        if (ReadU64(m_bytes, data + 568) != 0)
        {
            if (!Relocate(data + 568, data, 32, target))
                return false;
            // The record is 32 bytes with its words right behind, and its two pointers are
            // computed, not read: for a record at 1000 with 3 words they become 1032 and 1044.
            const uint64_t words = uint64_t(ReadU32(m_bytes, target)) * 4;
            if (target + 32 + words > m_size)
                return Fail("a record's words outside the blob");
            if (!Write(target + 8, target + 32) || !Write(target + 16, target + 32 + words))
                return false;
        }
        if (Count(data, kChildFlag) != 0)
        {
            if (!Relocate(data + kChildList, data, kListBytes, target))
                return false;
            return List(target, data, 1);
        }
        return true;
    }

    // A list record; with a parent definition it is a child list whose A elements are child
    // entries.
    bool List(uint64_t list, uint64_t parent, int depth)
    {
        // The caller has checked that the list record lies inside the blob. Its arrays hold 8-byte
        // pointer fields, which also count from the list's start. Without a parent, the targets of
        // A elements must lie inside the blob but are not looked into.
        if (!Visit(list))
            return false;
        const uint32_t flags = ReadU32(m_bytes, list + kListFlags);
        const uint32_t countA = ReadU32(m_bytes, list + kListCountA);
        const uint32_t countB = ReadU32(m_bytes, list + kListCountB);
        const bool children = parent != kNoTarget;
        const uint64_t entryBytes =
            kChildEntryHeader + ((flags & kListExtraPointer) != 0 ? kChildExtraField : kDefinitionBytes);
        uint64_t array = 0;
        if (countA != 0 && !Relocate(list + kListArrayA, list, uint64_t(countA) * 8, array))
            return false;
        for (uint32_t i = 0; i < countA; ++i)
        {
            uint64_t entry = 0;
            if (!Relocate(array + i * 8ull, list, children ? entryBytes : 1, entry))
                return false;
            if (children && !Child(entry, parent, flags, depth))
                return false;
        }
        if (ReadU64(m_bytes, list + kListPointer) != 0 && !Relocate(list + kListPointer, list, 1, m_scratch))
            return false;
        if (countB != 0 && !Relocate(list + kListArrayB, list, uint64_t(countB) * 8, array))
            return false;
        for (uint32_t i = 0; i < countB; ++i)
            if (!Relocate(array + i * 8ull, list, 1, m_scratch))
                return false;
        return true;
    }

    bool Fail(const char* why)
    {
        if (m_layout.error == nullptr)
            m_layout.error = why;
        return false;
    }

private:
    struct ArrayField
    {
        uint64_t count;
        uint64_t field;
        uint64_t element;
    };
    // Arrays whose elements the kit never reads: a word per element keeps them inside the blob.
    static constexpr ArrayField kArrays[] = {{276, 280, 4}, {328, 336, 4}, {412, 416, 4}};
    struct ReferenceField
    {
        uint64_t count;
        uint64_t field;
    };
    static constexpr ReferenceField kReferences[] = {
        {kTextureCount, kTextures}, {kShaderCount, kShaders}, {kSpawnCount, kSpawns}};

    // A child entry: its pointers are stored against the entry's start, its matrix is the
    // parent's.
    bool Child(uint64_t entry, uint64_t parent, uint32_t listFlags, int depth)
    {
        // Definition starts at depth 1 and each nested list adds 1, so this bounds the recursion.
        if (depth > kMaxChildDepth)
            return Fail("child lists nested too deep");
        if (!Visit(entry))
            return false;
        const uint64_t definition = entry + kChildEntryHeader;
        // Recorded before the child's own list is walked, so a parent comes ahead of its children
        // and copying in this order carries the top matrix all the way down.
        m_layout.children.push_back({definition, parent});
        m_layout.matrixCopies.push_back({definition, parent});
        uint64_t target = 0;
        // A child's array field at 416 is left out, neither checked nor recorded.
        for (const ArrayField& f : kArrays)
            if (f.field != 416 && Count(definition, f.count) != 0 &&
                !Relocate(definition + f.field, entry, Count(definition, f.count) * f.element, target))
                return false;
        const uint32_t properties = Count(definition, kPropertySize);
        if (properties != 0 && !Relocate(definition + kPropertyArea, entry, properties, target))
            return false;
        const uint32_t textures = Count(definition, kTextureCount);
        if (textures != 0)
        {
            if (!Relocate(definition + kTextures, entry, uint64_t(textures) * kReferenceBytes, target) ||
                !Names(target, textures) || !Write(definition + kTextureCopy, target))
                return false;
        }
        if ((listFlags & kListExtraPointer) != 0 && ReadU64(m_bytes, entry + kChildExtraField) != 0 &&
            !Relocate(entry + kChildExtraField, entry, 1, m_scratch))
            return false;
        if (Count(definition, kChildFlag) != 0)
        {
            if (!Relocate(definition + kChildList, entry, kListBytes, target))
                return false;
            return List(target, definition, depth + 1);
        }
        return true;
    }

    uint32_t Count(uint64_t structure, uint64_t field) const { return ReadU32(m_bytes, structure + field); }

    // The field holds an offset from `base` (before the fix-up) or a pointer into the blob
    // (after it); the target and `extent` bytes after it must lie inside the blob, 4-aligned.
    bool Relocate(uint64_t field, uint64_t base, uint64_t extent, uint64_t& target)
    {
        // In offset form, base 400 and stored 64 give target 464. In pointer form, with the blob
        // at 0x10000, a stored 0x101D0 gives the same 464. Comparing stored and extent with the
        // size on their own first keeps the sums from wrapping round.
        if (field + 8 > m_size)
            return Fail("a pointer field outside the blob");
        const uint64_t stored = ReadU64(m_bytes, field);
        const uint64_t address = reinterpret_cast<uintptr_t>(m_bytes);
        if (m_stored == Stored::Offsets)
        {
            if (stored > m_size || base + stored > m_size)
                return Fail("an offset past the end");
            target = base + stored;
        }
        else
        {
            if (stored < address || stored - address > m_size)
                return Fail("a pointer outside the blob");
            target = stored - address;
        }
        if (extent > m_size || target + extent > m_size)
            return Fail("an array past the end");
        if (target % 4 != 0)
            return Fail("a misaligned structure");
        return Write(field, target);
    }

    // Records one fix-up write; in the pointer form the value must already be there.
    bool Write(uint64_t field, uint64_t target)
    {
        if (field + 8 > m_size)
            return Fail("a pointer field outside the blob");
        // Two writes to one field could ask for different values, so a second one is refused.
        if (!m_fields.insert(field).second)
            return Fail("a field reached twice");
        // After Relocate this holds by itself, as the target came from the field; it matters for
        // the computed pointers that go straight to Write.
        if (m_stored == Stored::Pointers && ReadU64(m_bytes, field) != reinterpret_cast<uintptr_t>(m_bytes) + target)
            return Fail("a pointer that the fix-up did not write");
        m_layout.pointers.push_back({field, target});
        return true;
    }

    // Refuses a list or child entry met before, so lists cannot run in a circle and no child gets
    // two parents.
    bool Visit(uint64_t structure)
    {
        if (!m_structures.insert(structure).second)
            return Fail("a structure reached twice");
        return true;
    }

    // Walk later scans spawn names up to their zero byte, so that byte must lie inside the name
    // field.
    bool Names(uint64_t references, uint32_t count)
    {
        for (uint32_t i = 0; i < count; ++i)
            if (!Terminated(m_bytes, m_size, references + i * kReferenceBytes + kReferenceName, kReferenceNameBytes))
                return Fail("a file name without its end");
        return true;
    }

    const uint8_t* m_bytes;
    uint64_t m_size;
    Stored m_stored;
    Layout& m_layout;
    uint64_t m_scratch = 0;
    std::unordered_set<uint64_t> m_fields;
    std::unordered_set<uint64_t> m_structures;
};

// Type 3: records of 268 + 4n bytes filling the data; type 4: tagged entries up to tag -1.
bool RecordsFit(const uint8_t* bytes, const Layout::Chunk& chunk, Layout& layout)
{
    const uint64_t end = chunk.data + chunk.dataSize;
    if (chunk.type == kTypeNamedRecords)
    {
        // The fixed part is tested before the word count is read from it; a count of 3 then makes
        // a record of 280 bytes. Empty data passes.
        for (uint64_t at = chunk.data; at < end;)
        {
            if (at + kNamedRecordBytes > end || !Terminated(bytes, end, at, kNamedRecordName))
                return (layout.error = "a named record past its chunk"), false;
            at += kNamedRecordBytes + uint64_t(ReadU32(bytes, at + kNamedRecordName)) * 4;
            if (at > end)
                return (layout.error = "a named record past its chunk"), false;
        }
    }
    else if (chunk.type == kTypeTaggedRecords)
    {
        // The closing tag is needed even when there is nothing else, and bytes after it are not
        // looked at.
        for (uint64_t at = chunk.data;;)
        {
            if (at + 4 > end)
                return (layout.error = "tagged records without their end"), false;
            const uint32_t tag = ReadU32(bytes, at);
            at += 4;
            if (tag == 0xFFFFFFFFu)
                break;
            // Tag 2 carries a count and that many words, so a count of 3 skips 16 bytes. If the
            // count itself would lie past the end, at becomes end + 1 to fail the test below. A
            // tag not listed here is taken to have no payload.
            if (tag == 0)
                at += 4;
            else if (tag == 1)
                at += 16;
            else if (tag == 2)
                at = at + 4 > end ? end + 1 : at + 4 + uint64_t(ReadU32(bytes, at)) * 4;
            if (at > end)
                return (layout.error = "a tagged record past its chunk"), false;
        }
    }
    return true;
}

bool SameName(const char* a, const char* b)
{
    return std::strcmp(a, b) == 0;
}
} // namespace

// Returns 0 when the chain is broken, there is no emitter chunk, or the first one is too short to
// hold the field. Later emitter chunks are not consulted.
uint32_t ReadVersion(const uint8_t* bytes, uint64_t size)
{
    Layout layout;
    if (!WalkChunks(bytes, size, layout))
        return 0;
    for (const Layout::Chunk& c : layout.chunks)
        if (c.type == kTypeEmitter)
            return c.dataSize >= kVersion + 4 ? ReadU32(bytes, c.data + kVersion) : 0;
    return 0;
}

// The layout has to come in empty, because entries are appended and Fail keeps an error already
// set. After a failure its lists hold only what was found up to that point.
bool Walk(const uint8_t* bytes, uint64_t size, Stored stored, Layout& layout)
{
    if (!WalkChunks(bytes, size, layout))
        return false;
    layout.version = ReadVersion(bytes, size);
    if (layout.version != 118)
        return (layout.error = layout.version == 0 ? "no emitter definition" : "another version"), false;
    Walker walker(bytes, size, stored, layout);
    for (const Layout::Chunk& c : layout.chunks)
    {
        if (!RecordsFit(bytes, c, layout))
            return false;
        if (c.type == kTypeEmitter)
        {
            if (layout.emitters.size() == kMaxEmitters)
                return walker.Fail("more than 128 emitter definitions");
            layout.emitters.push_back(c.data);
            if (!walker.Definition(c.data, c.dataSize))
                return false;
        }
        else if (c.type == kTypeEffectData && c.dataSize != 0)
        {
            if (c.dataSize < kListBytes)
                return walker.Fail("effect data shorter than its list");
            if (!walker.List(c.data, kNoTarget, 0))
                return false;
        }
    }
    // Spawn references by base name against the emitter chunks' names.
    const uintptr_t address = reinterpret_cast<uintptr_t>(bytes);
    // The reference loses its path, but the chunk's name is compared whole and with case: fx/smoke
    // matches a chunk named smoke. The first match wins; without one the target stays kNoTarget,
    // which is not an error.
    for (Layout::Spawn& spawn : layout.spawns)
    {
        const char* name = BaseName(reinterpret_cast<const char*>(bytes + spawn.reference + kReferenceName));
        for (const Layout::Chunk& c : layout.chunks)
            if (c.type == kTypeEmitter && SameName(reinterpret_cast<const char*>(bytes + c.at), name))
            {
                spawn.target = c.data;
                break;
            }
        // After the fix-up the slot must hold the target's address, or zero where no chunk
        // matched.
        if (stored == Stored::Pointers)
        {
            const uint64_t slot = ReadU64(bytes, spawn.reference + kReferenceSlot);
            if (slot != (spawn.target == kNoTarget ? 0 : address + spawn.target))
                return (layout.error = "a spawn reference the fix-up did not write"), false;
        }
    }
    return true;
}
} // namespace ParticleKit::Format
