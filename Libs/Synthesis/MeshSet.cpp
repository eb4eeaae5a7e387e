/*
 * Owns the arrays of a set of cell meshes and gives access to their packed entries. Allocation
 * reserves equal room for every cell and ends with all the requested arrays or none.
 */
#include "Synthesis/CellMesh.h"

#include <cstring>
#include <initializer_list>

namespace Synthesis
{
bool MeshSet::Allocate(uint32_t cells, uint32_t vertexLimit, bool withSlopes, const AllocatorRef& reference)
{
    // Arrays from an earlier call go back through this reference, so it must be the one they came
    // from.
    Release(reference);
    cellCount = cells;
    verticesPerCell = vertexLimit;
    trianglesPerCell = 2 * vertexLimit;
    if (cells == 0)
        return true;
    const uint64_t vertexCount = static_cast<uint64_t>(cells) * vertexLimit;
    // Two triangles per vertex make six indices, packed two to a word: 100 vertices per cell need
    // 600 indices in 300 words.
    const uint64_t indexWords = vertexCount * 3; // 6c 16-bit indices per cell
    vertices = reference.AllocateArray<MeshVertex>(vertexCount, 16);
    packed = reference.AllocateArray<uint64_t>(vertexCount, 8);
    slopes = withSlopes ? reference.AllocateArray<Float2>(vertexCount, 8) : nullptr;
    indices = reference.AllocateArray<uint32_t>(indexWords, 16);
    triangleCounts = reference.AllocateArray<uint32_t>(cells, 16);
    levelCounts = reference.AllocateArray<uint32_t>(static_cast<uint64_t>(cells) * kLevelCountsPerCell, 16);
    if (!vertices || !packed || (withSlopes && !slopes) || !indices || !triangleCounts || !levelCounts)
    {
        Release(reference);
        return false;
    }
    // Indices and counts start at 0; vertices, packed values and slopes are not initialised here.
    std::memset(indices, 0, indexWords * sizeof(uint32_t));
    std::memset(triangleCounts, 0, cells * sizeof(uint32_t));
    std::memset(levelCounts, 0, static_cast<size_t>(cells) * kLevelCountsPerCell * sizeof(uint32_t));
    return true;
}

void MeshSet::Release(const AllocatorRef& reference)
{
    for (void* pointer :
         {static_cast<void*>(vertices), static_cast<void*>(packed), static_cast<void*>(slopes),
          static_cast<void*>(indices), static_cast<void*>(triangleCounts), static_cast<void*>(levelCounts)})
        reference.Free(pointer);
    *this = MeshSet();
}

uint16_t MeshSet::IndexAt(const CellOffsets& cell, uint32_t position) const
{
    // Positions count 16-bit entries, the even one in the low half of a word: entry 7 is the high
    // half of word 3.
    const uint64_t entry = static_cast<uint64_t>(cell.indexBase) + position;
    const uint32_t word = indices[entry >> 1];
    return static_cast<uint16_t>((entry & 1) ? word >> 16 : word & 0xFFFFu);
}

void MeshSet::SetIndex(const CellOffsets& cell, uint32_t position, uint16_t value)
{
    const uint64_t entry = static_cast<uint64_t>(cell.indexBase) + position;
    uint32_t& word = indices[entry >> 1];
    // Rewrites the whole word to keep the other half, so two threads must not set entries that
    // share a word at the same time.
    word = (entry & 1) ? (word & 0xFFFFu) | (static_cast<uint32_t>(value) << 16) : (word & 0xFFFF0000u) | value;
}

GeometryVertex MeshSet::Geometry(uint64_t vertex) const
{
    GeometryVertex out;
    std::memcpy(&out, &packed[vertex], sizeof out);
    return out;
}

MaterialVertex MeshSet::Material(uint64_t vertex) const
{
    // Reads the same packed slot as Geometry, only as another type, so an entry holds one kind or
    // the other.
    MaterialVertex out;
    std::memcpy(&out, &packed[vertex], sizeof out);
    return out;
}
} // namespace Synthesis
