/*
 * Records each name the package writer hashes, in a linked list of fixed-size arena chunks, and
 * finds different names that share a hash. HashAndRecord is called while records are built.
 * CheckNameHashCollisions later copies the list into one flat array, which CountNameHashCollisions
 * sorts so that equal hashes form runs. The list holds pointers, not copies, so the names must
 * stay alive until the check has run.
 */
#include "ShaderCompiler/Package/NameList.h"

#include "Platform/TextHash.h"
#include "ShaderCompiler/Diagnostics/Messages.h"
#include "ShaderCompiler/Package/PackageBuilder.h"
#include "Types/ChunkAllocator.h"

#include <algorithm>
#include <cstring>

namespace VYK
{

bool NameList::Push(const char* name, Types::ChunkAllocator& arena)
{
    // Name 509 opens the second chunk, since the first is then full at 508.
    if (!lastChunk || inLastChunk == kNamesPerChunk)
    {
        Chunk* chunk = freeChunks;
        if (chunk)
            freeChunks = chunk->next;
        else
            chunk = static_cast<Chunk*>(arena.Allocate(sizeof(Chunk)));
        if (!chunk)
            return false;
        chunk->next = nullptr;
        chunk->count = 0;
        if (lastChunk)
            lastChunk->next = chunk;
        else
            firstChunk = chunk;
        lastChunk = chunk;
        inLastChunk = 0;
    }
    lastChunk->names[inLastChunk++] = name;
    lastChunk->count = inLastChunk;
    ++total;
    return true;
}

uint32_t HashPackageName(const char* name)
{
    return Platform::HashBytesFNV1a(name, std::strlen(name));
}

uint32_t HashAndRecord(PackageBuilder& builder, const char* name)
{
    if (!name)
        name = "";
    // A refused push still returns the hash, so the build runs on and WriteShaderPackage acts on
    // the flag at the end.
    if (!builder.names.Push(name, builder.arena))
        builder.outOfMemory = true;
    return HashPackageName(name);
}

uint32_t CountNameHashCollisions(NameHashEntry* entries, uint32_t count, bool warn)
{
    std::sort(entries, entries + count, [](const NameHashEntry& a, const NameHashEntry& b) { return a.hash < b.hash; });
    uint32_t collisions = 0;
    for (uint32_t first = 0; first < count;)
    {
        uint32_t end = first + 1;
        // Names are compared only with the first of their run, so A, B and C under one hash count
        // as two. std::sort keeps no order among equal hashes, so that first name need not be the
        // one recorded first.
        for (; end < count && entries[end].hash == entries[first].hash; ++end)
            if (std::strcmp(entries[first].name, entries[end].name) != 0)
            {
                if (warn)
                    PrintLineMessage(
                        0, "HASH COLLISION on hash value: 0x%x between strings: '%s' and '%s'.  Hash value: 0x%x",
                        entries[first].hash, entries[first].name, entries[end].name, entries[first].hash);
                ++collisions;
            }
        first = end;
    }
    return collisions;
}

bool CheckNameHashCollisions(PackageBuilder& builder)
{
    const NameList& list = builder.names;
    if (list.total == 0)
        return false;
    auto* entries = static_cast<NameHashEntry*>(builder.arena.Allocate(uint64_t{list.total} * sizeof(NameHashEntry)));
    if (!entries)
    {
        builder.outOfMemory = true;
        return false;
    }
    uint32_t filled = 0;
    for (const NameList::Chunk* chunk = list.firstChunk; chunk; chunk = chunk->next)
        for (uint32_t i = 0; i < chunk->count; ++i)
            entries[filled++] = {chunk->names[i], HashPackageName(chunk->names[i])};
    return CountNameHashCollisions(entries, filled, true) != 0;
}

} // namespace VYK
