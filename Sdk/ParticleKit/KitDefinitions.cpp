/*
 * Rewrites a definition blob in place from stored offsets to absolute pointers, then reads and
 * edits it through those pointers. FixDefinitionOffsets has to succeed first and leaves a mark in
 * the first eight bytes; LoadDefinition refuses a blob without it. LoadDefinition takes a slot in
 * the context and stores offsets into the blob, which it does not copy, so the blob must stay
 * alive at the same address while the definition is in use. The emitter accessors work on raw
 * fields at fixed byte offsets and follow the stored pointers unchecked, so they need a blob that
 * is already fixed up.
 */
#include <cstring>

#include "ParticleKit/KitFormat.h"
#include "ParticleKit/KitPools.h"

namespace ParticleKit
{
using namespace Format;

namespace
{
uint8_t* Bytes(EmitterDefinition* emitter)
{
    return reinterpret_cast<uint8_t*>(emitter);
}
const uint8_t* Bytes(const EmitterDefinition* emitter)
{
    return reinterpret_cast<const uint8_t*>(emitter);
}

// Byte offsets inside an emitter of one reference list's count and of its array pointer.
struct ReferenceFields
{
    uint64_t count;
    uint64_t array;
};
// Spawns leaves the switch for the final return, which also gives the function a result on every
// path.
ReferenceFields FieldsOf(ReferenceList list)
{
    switch (list)
    {
    case ReferenceList::Textures:
        return {kTextureCount, kTextures};
    case ReferenceList::Shaders:
        return {kShaderCount, kShaders};
    case ReferenceList::Spawns:
        break;
    }
    return {kSpawnCount, kSpawns};
}

// The reference's bytes, or null past the count (or for an array left unrelocated).
const uint8_t* Reference(const EmitterDefinition* emitter, ReferenceList list, uint32_t index)
{
    const ReferenceFields f = FieldsOf(list);
    if (emitter == nullptr || index >= ReadU32(Bytes(emitter), f.count))
        return nullptr;
    const uint64_t array = ReadU64(Bytes(emitter), f.array);
    return array == 0 ? nullptr : reinterpret_cast<const uint8_t*>(uintptr_t(array)) + index * kReferenceBytes;
}

// The byte range one parameter id covers inside an emitter; the id is the index into the table. Id
// 13, for example, is the 24 bytes from offset 236.
struct Parameter
{
    uint32_t offset;
    uint32_t size;
};
// Ids 0-32; size 0 marks the undefined ids 15-21.
constexpr Parameter kParameters[33] = {
    {16, 16}, {32, 16}, {48, 16},  {64, 16}, {96, 4},  {100, 4}, {132, 4}, {168, 16}, {208, 4}, {212, 4}, {216, 4},
    {220, 4}, {232, 1}, {236, 24}, {268, 1}, {0, 0},   {0, 0},   {0, 0},   {0, 0},    {0, 0},   {0, 0},   {0, 0},
    {233, 1}, {204, 4}, {136, 16}, {196, 4}, {200, 4}, {88, 4},  {92, 4},  {272, 4},  {269, 1}, {556, 4}, {560, 4},
};
constexpr uint32_t kRenderTypeId = 22;
// Bits 30 and 27 of the first flag word, which SetParameter clears whenever it writes the render
// type.
constexpr uint32_t kRenderTypeBits = 0x40000000u | 0x8000000u;

// Tests only the mark, with the size checked first so that a tiny blob is not read past its end.
// Callers still run Walk to check the pointers themselves.
bool Prepared(const uint8_t* bytes, uint64_t size)
{
    return bytes != nullptr && size >= 8 && ReadU64(bytes, 0) == kPreparedMark;
}
} // namespace

uint32_t DefinitionVersion(const void* blob, size_t size)
{
    return ReadVersion(static_cast<const uint8_t*>(blob), size);
}

bool IsFixedUp(const void* blob, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(blob);
    Layout layout;
    return Prepared(bytes, size) && Walk(bytes, size, Stored::Pointers, layout);
}

bool FixDefinitionOffsets(void* blob, size_t size, const char** why)
{
    auto* bytes = static_cast<uint8_t*>(blob);
    Layout layout;
    const char* ignored = nullptr;
    // Binds to the caller's pointer or to a local dummy, so the failure paths can assign without
    // testing `why`.
    const char*& error = why != nullptr ? *why : ignored;
    if (Prepared(bytes, size))
    {
        // Fixed up already: only at this address do its pointers hold.
        if (Walk(bytes, size, Stored::Pointers, layout))
            return true;
        error = layout.error;
        return false;
    }
    // The walk comes before the first write, so a blob refused here is unchanged.
    if (!Walk(bytes, size, Stored::Offsets, layout))
    {
        error = layout.error;
        return false;
    }
    // Every pointer becomes this base plus its target: base 0x10000 and target 0x240 store
    // 0x10240. Moving the blob afterwards makes them all wrong.
    const uintptr_t address = reinterpret_cast<uintptr_t>(bytes);
    for (const Layout::Pointer& p : layout.pointers)
        WriteU64(bytes, p.field, address + p.target);
    // Replaces the child's 4 x 4 float matrix with its parent's. Copies run in list order, so a
    // matrix passes down several levels only if the upper copy comes first.
    for (const Layout::MatrixCopy& copy : layout.matrixCopies)
        std::memmove(bytes + copy.child + kMatrix, bytes + copy.parent + kMatrix, 64);
    for (const Layout::Spawn& spawn : layout.spawns)
    {
        // A spawn without a target gets a zero slot. An emitter that is a target is flagged, and
        // LoadDefinition uses the flag to leave it out of startCount.
        WriteU64(bytes, spawn.reference + kReferenceSlot, spawn.target == kNoTarget ? 0 : address + spawn.target);
        if (spawn.target != kNoTarget)
            WriteU32(bytes, spawn.target + kFlags1, ReadU32(bytes, spawn.target + kFlags1) | kSpawnTarget);
    }
    // Replaces the first eight bytes of the blob, and goes in before the check so that the check
    // sees the final content.
    WriteU64(bytes, 0, kPreparedMark);
    // Structures that overlap each other would have been written over by the writes above.
    Layout check;
    if (!Walk(bytes, size, Stored::Pointers, check))
    {
        // Removes the mark so that the blob does not pass as prepared. The other writes are not
        // undone, so another attempt needs a fresh copy of the data.
        WriteU64(bytes, 0, 0);
        error = "structures that overlap";
        return false;
    }
    return true;
}

// Returns 0 on success, 1 for a null argument or an unprepared blob, 2 when the structure check
// fails and 3 when no slot is free. `definition` is written only on success.
int LoadDefinition(void* blob, size_t size, Context* context, Definition** definition)
{
    auto* bytes = static_cast<uint8_t*>(blob);
    if (context == nullptr || definition == nullptr || !Prepared(bytes, size))
        return 1;
    Layout layout;
    if (!Walk(bytes, size, Stored::Pointers, layout))
        return 2;
    Definition* slot = nullptr;
    // Takes the first unused slot. Finding it and marking it used are separate steps, so loads
    // into one context must not run at the same time.
    for (uint32_t i = 0; i < context->limits.definitions && slot == nullptr; ++i)
        if (context->definitions[i].used == 0)
            slot = &context->definitions[i];
    if (slot == nullptr)
        return 3;
    // Clears what an earlier definition left in the slot. The binding below and the accessors read
    // a zero record offset as "none".
    std::memset(static_cast<void*>(slot), 0, sizeof(Definition));
    slot->used = 1;
    slot->blob = bytes;
    slot->size = size;
    slot->context = context;
    slot->childCount = uint32_t(layout.children.size());
    for (const Layout::Chunk& c : layout.chunks)
        if (c.type == kTypeEmitter)
        {
            // names and emitters share one index, in chunk order. Both hold offsets from the start
            // of the blob.
            slot->names[slot->emitterCount] = c.at;
            slot->emitters[slot->emitterCount++] = c.data;
            // Counts the emitters that are not spawn targets: of five emitters with two flagged,
            // three are counted.
            slot->startCount += (ReadU32(bytes, c.data + kFlags1) & kSpawnTarget) == 0 ? 1 : 0;
        }
    // Named records may come before their emitters; tagged groups bind among the emitters
    // since the last group.
    uint32_t sinceTagged = 0;
    // Counts the emitters passed so far in this second pass, which needs the complete name table
    // from the first.
    uint32_t seen = 0;
    for (const Layout::Chunk& c : layout.chunks)
    {
        if (c.type == kTypeEmitter)
            ++seen;
        else if (c.type == kTypeNamedRecords)
        {
            // Records in emitter order, each bound by name.
            for (uint64_t at = c.data; at < c.data + c.dataSize;
                 at += kNamedRecordBytes + uint64_t(ReadU32(bytes, at + kNamedRecordName)) * 4)
                for (uint32_t e = 0; e < slot->emitterCount; ++e)
                    if (slot->namedRecords[e] == 0 &&
                        std::strcmp(reinterpret_cast<const char*>(bytes + at),
                                    reinterpret_cast<const char*>(bytes + slot->names[e])) == 0)
                    {
                        // An emitter already bound is passed over, so duplicate names pair up in
                        // order: of two records named like emitters 0 and 1, the first goes to 0
                        // and the second to 1. A record that matches no free emitter is ignored.
                        slot->namedRecords[e] = at;
                        break;
                    }
        }
        else if (c.type == kTypeTaggedRecords)
        {
            // With emitters 0 and 1, a group, emitter 2 and another group, the first group
            // searches 0 and 1 and the second only 2. The first match takes the whole group.
            for (uint32_t e = sinceTagged; e < seen; ++e)
                if (std::strcmp(reinterpret_cast<const char*>(bytes + c.at),
                                reinterpret_cast<const char*>(bytes + slot->names[e])) == 0)
                {
                    slot->taggedRecords[e] = c.data;
                    break;
                }
            // Moves on even when no name matched, so the next group cannot bind to earlier
            // emitters.
            sinceTagged = seen;
        }
    }
    *definition = slot;
    return 0;
}

// Works on the blob alone, with no context or loaded definition. On failure nothing is written,
// and on success the entries past the count keep their old values.
bool ListEmitterDefinitions(void* blob, size_t size, EmitterDefinition* (&emitters)[kMaxEmitterDefinitions],
                            uint32_t* count)
{
    auto* bytes = static_cast<uint8_t*>(blob);
    Layout layout;
    if (!Prepared(bytes, size) || !Walk(bytes, size, Stored::Pointers, layout))
        return false;
    for (size_t i = 0; i < layout.emitters.size(); ++i)
        emitters[i] = reinterpret_cast<EmitterDefinition*>(bytes + layout.emitters[i]);
    if (count != nullptr)
        *count = uint32_t(layout.emitters.size());
    return true;
}

// Only makes the slot available again. The blob is not freed, and the pointer must not be used
// afterwards because the next load may take the slot.
void ReleaseDefinition(Definition* definition)
{
    if (definition != nullptr)
        definition->used = 0;
}

uint32_t EmitterDefinitionCount(const Definition* definition)
{
    return definition != nullptr ? definition->emitterCount : 0;
}

// The result points into the blob, so changes made through it are seen by everyone using that
// blob.
EmitterDefinition* GetEmitterDefinition(const Definition* definition, uint32_t index)
{
    if (definition == nullptr || index >= definition->emitterCount)
        return nullptr;
    return reinterpret_cast<EmitterDefinition*>(definition->blob + definition->emitters[index]);
}

// Finds the emitter by address, not by content. One that is not in this definition's table gives
// an empty string, never null.
const char* EmitterDefinitionName(const Definition* definition, const EmitterDefinition* emitter)
{
    for (uint32_t i = 0; definition != nullptr && i < definition->emitterCount; ++i)
        if (Bytes(emitter) == definition->blob + definition->emitters[i])
            return reinterpret_cast<const char*>(definition->blob + definition->names[i]);
    return "";
}

// Returns the data just after the record's header. `count` is the number of 4-byte units there and
// is left unwritten when the result is null.
const uint8_t* NamedRecordOf(const Definition* definition, uint32_t index, uint32_t* count)
{
    if (definition == nullptr || index >= definition->emitterCount || definition->namedRecords[index] == 0)
        return nullptr;
    const uint8_t* record = definition->blob + definition->namedRecords[index];
    if (count != nullptr)
        *count = ReadU32(record, kNamedRecordName);
    return record + kNamedRecordBytes;
}

const uint8_t* TaggedRecordsOf(const Definition* definition, uint32_t index)
{
    if (definition == nullptr || index >= definition->emitterCount || definition->taggedRecords[index] == 0)
        return nullptr;
    return definition->blob + definition->taggedRecords[index];
}

// The flag decides whether there is a list; the pointer field is not read when it is zero.
const void* ChildList(const EmitterDefinition* emitter)
{
    if (emitter == nullptr || ReadU32(Bytes(emitter), kChildFlag) == 0)
        return nullptr;
    return reinterpret_cast<const void*>(uintptr_t(ReadU64(Bytes(emitter), kChildList)));
}

uint32_t ChildDefinitionCount(const EmitterDefinition* emitter)
{
    const auto* list = static_cast<const uint8_t*>(ChildList(emitter));
    return list != nullptr ? ReadU32(list, kListCountA) : 0;
}

EmitterDefinition* ChildDefinition(const EmitterDefinition* emitter, uint32_t index)
{
    // Also covers a null emitter or a missing list, as the count is then 0 and no index passes.
    if (index >= ChildDefinitionCount(emitter))
        return nullptr;
    const auto* list = static_cast<const uint8_t*>(ChildList(emitter));
    // The list points to an array of 8-byte pointers, each leading to an entry whose definition
    // starts after a header.
    const uint8_t* array = reinterpret_cast<const uint8_t*>(uintptr_t(ReadU64(list, kListArrayA)));
    auto* entry = reinterpret_cast<uint8_t*>(uintptr_t(ReadU64(array, index * 8ull)));
    return reinterpret_cast<EmitterDefinition*>(entry + kChildEntryHeader);
}

uint32_t ReferenceCount(const EmitterDefinition* emitter, ReferenceList list)
{
    return emitter != nullptr ? ReadU32(Bytes(emitter), FieldsOf(list).count) : 0;
}

uint32_t ReferenceKind(const EmitterDefinition* emitter, ReferenceList list, uint32_t index)
{
    const uint8_t* r = Reference(emitter, list, index);
    // A missing reference also gives 0, so compare the index with ReferenceCount where the
    // difference matters.
    return r != nullptr ? ReadU32(r, kReferenceKind) : 0;
}

const char* ReferenceFileName(const EmitterDefinition* emitter, ReferenceList list, uint32_t index)
{
    const uint8_t* r = Reference(emitter, list, index);
    return r != nullptr ? reinterpret_cast<const char*>(r + kReferenceName) : "";
}

uint64_t ReferenceSlot(const EmitterDefinition* emitter, ReferenceList list, uint32_t index)
{
    const uint8_t* r = Reference(emitter, list, index);
    return r != nullptr ? ReadU64(r, kReferenceSlot) : 0;
}

void SetReferenceSlot(EmitterDefinition* emitter, ReferenceList list, uint32_t index, uint64_t value)
{
    // Spawn slots are the kit's own (they point at definitions).
    if (list == ReferenceList::Spawns)
        return;
    // The cast is sound because the caller passed a mutable emitter. An index past the count is
    // silently ignored.
    if (auto* r = const_cast<uint8_t*>(Reference(emitter, list, index)))
        WriteU64(r, kReferenceSlot, value);
}

const uint8_t* FindPropertyBlock(const EmitterDefinition* emitter, uint32_t kind, uint32_t* size)
{
    if (emitter == nullptr)
        return nullptr;
    const uint64_t areaBytes = ReadU32(Bytes(emitter), kPropertySize);
    const auto* area = reinterpret_cast<const uint8_t*>(uintptr_t(ReadU64(Bytes(emitter), kPropertyArea)));
    if (areaBytes == 0 || area == nullptr)
        return nullptr;
    // Blocks lie back to back, each a header followed by its data: 12 data bytes at offset 0 put
    // the next block at kPropertyData + 12. The first block of the wanted kind wins, and the
    // 64-bit position keeps the sums from wrapping.
    for (uint64_t at = 0; at + kPropertyData <= areaBytes;)
    {
        const uint64_t dataSize = ReadU32(area, at + kPropertyDataSize);
        // A block that would run past the area ends the search, as no later position could be
        // relied on.
        if (at + kPropertyData + dataSize > areaBytes)
            return nullptr;
        if (ReadU32(area, at + kPropertyKind) == kind)
        {
            if (size != nullptr)
                *size = uint32_t(dataSize);
            return area + at + kPropertyData;
        }
        at += kPropertyData + dataSize;
    }
    return nullptr;
}

bool GetParameter(const EmitterDefinition* emitter, uint32_t id, void* value, uint32_t size)
{
    // The size must match exactly: id 13 takes 24 bytes and nothing else. The separate zero test
    // refuses the undefined ids even when the caller passes size 0.
    if (emitter == nullptr || id >= 33 || kParameters[id].size == 0 || kParameters[id].size != size)
        return false;
    std::memcpy(value, Bytes(emitter) + kParameters[id].offset, size);
    return true;
}

bool SetParameter(EmitterDefinition* emitter, uint32_t id, const void* value, uint32_t size)
{
    if (emitter == nullptr || id >= 33 || kParameters[id].size == 0 || kParameters[id].size != size)
        return false;
    if (id == kRenderTypeId)
    {
        const uint8_t type = *static_cast<const uint8_t*>(value);
        // Types 0 to 4 are accepted. The test comes before both writes, so a refused value changes
        // neither the flags nor the field.
        if (type > 4)
            return false;
        WriteU32(Bytes(emitter), kFlags1, ReadU32(Bytes(emitter), kFlags1) & ~kRenderTypeBits);
    }
    std::memcpy(Bytes(emitter) + kParameters[id].offset, value, size);
    return true;
}

uint32_t DefinitionFlags(const EmitterDefinition* emitter, uint32_t word)
{
    if (emitter == nullptr)
        return 0;
    // Any word other than 1 or 2, including 0, selects the third.
    return ReadU32(Bytes(emitter), word == 1 ? kFlags1 : word == 2 ? kFlags2 : kFlags3);
}

uint8_t VariantGroup(const EmitterDefinition* emitter)
{
    return emitter != nullptr ? Bytes(emitter)[kVariantGroup] : 0;
}

void GetDefinitionMatrix(const EmitterDefinition* emitter, float matrix[16])
{
    // Unlike most accessors here this has no null test, so the emitter must exist. 64 bytes are 16
    // floats.
    std::memcpy(matrix, Bytes(emitter) + kMatrix, 64);
}

void SetDefinitionMatrix(EmitterDefinition* emitter, const float matrix[16])
{
    // Changes this emitter only. Children received their copy of a parent's matrix during the
    // fix-up and do not follow later changes.
    std::memcpy(Bytes(emitter) + kMatrix, matrix, 64);
}
} // namespace ParticleKit
