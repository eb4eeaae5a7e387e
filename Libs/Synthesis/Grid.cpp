#include "Synthesis/Grid.h"

#include <cmath>

namespace Synthesis
{
bool Grid::Allocate(Int2 cells, const AllocatorRef& reference)
{
    *this = Grid();
    if (cells.x < 0 || cells.y < 0)
        return false;
    const uint64_t bytes = static_cast<uint64_t>(cells.x) * static_cast<uint64_t>(cells.y) * 4u;
    if (bytes != 0)
    {
        data = reference.Allocate(bytes, 16);
        if (!data)
            return false;
    }
    pitch = static_cast<uint32_t>(cells.x);
    allocSize = size = cells;
    return true;
}

void Grid::Release(const AllocatorRef& reference)
{
    reference.Free(data);
    *this = Grid();
}

void Grid::Fill(uint32_t value)
{
    uint32_t* cells = Cells();
    if (!cells)
        return;
    if (static_cast<uint32_t>(size.x) == pitch)
    {
        const uint64_t total = static_cast<uint64_t>(size.x) * static_cast<uint64_t>(size.y);
        for (uint64_t i = 0; i < total; ++i)
            cells[i] = value;
        return;
    }
    for (int32_t y = 0; y < size.y; ++y)
        for (int32_t x = 0; x < size.x; ++x)
            cells[static_cast<uint64_t>(y) * pitch + x] = value;
}

void Grid::FillFloat(float value)
{
    uint32_t bits;
    static_assert(sizeof bits == sizeof value);
    __builtin_memcpy(&bits, &value, sizeof bits);
    Fill(bits);
}

bool GridPyramid::Allocate(Int2 size, uint32_t levels, const AllocatorRef& reference)
{
    *this = GridPyramid();
    Grid* array = levels ? reference.AllocateArray<Grid>(levels, 8) : nullptr;
    if (levels && !array)
        return false;
    this->levels = array;
    levelCount = levels;
    for (uint32_t k = 0; k < levels; ++k)
        array[k] = Grid();
    for (uint32_t k = 0; k < levels; ++k)
    {
        if (!array[k].Allocate(Int2{size.x >> k, size.y >> k}, reference))
        {
            Release(reference);
            return false;
        }
    }
    return true;
}

void GridPyramid::Release(const AllocatorRef& reference)
{
    for (uint32_t k = 0; k < levelCount; ++k)
        levels[k].Release(reference);
    reference.Free(levels);
    *this = GridPyramid();
}

void HeightGrid::SetRange(float minHeight, float maxHeight)
{
    offset = -minHeight;
    minimum = minHeight;
    scale = 65535.0f / (maxHeight - minHeight);
    invScale = (maxHeight - minHeight) * 1.5259022e-05f;
}

int32_t HeightGrid::Quantize(float height) const
{
    const float q = (height + offset) * scale;
    if (!(q > 0.0f))
        return 0; // below the range, or not a number
    if (q >= 65535.0f)
        return 65535;
    return static_cast<int32_t>(q);
}
} // namespace Synthesis
