/*
 * Allocates, fills and frees grids of 4-byte cells and pyramids of them, and maps heights to
 * 16-bit steps. The allocator is not stored, so the caller passes the same one to Allocate and
 * Release. Both Allocate methods begin by clearing the object, which drops any pointer it held;
 * release a used grid or pyramid first.
 */
#include "Synthesis/Grid.h"

#include <cmath>

namespace Synthesis
{
bool Grid::Allocate(Int2 cells, const AllocatorRef& reference)
{
    *this = Grid();
    if (cells.x < 0 || cells.y < 0)
        return false;
    // Widened before multiplying: 65536 by 65536 cells need 2^34 bytes, which 32 bits cannot hold.
    const uint64_t bytes = static_cast<uint64_t>(cells.x) * static_cast<uint64_t>(cells.y) * 4u;
    // A zero width or height succeeds with data left null, and Fill then does nothing.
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
    if (size.x <= 0 || size.y <= 0)
        return;
    // Tile jobs clear whole grids for every tile: the first row is written cell by cell and
    // copied in doubling blocks, so the work is a few block copies however the build is made.
    const auto fillRun = [value](uint32_t* first, uint64_t count) {
        first[0] = value;
        for (uint64_t filled = 1; filled < count;)
        {
            // The step never exceeds what is already filled, so the two ranges cannot overlap. For
            // 10 cells the copies are 1, 2, 4 and then 2.
            const uint64_t step = filled < count - filled ? filled : count - filled;
            __builtin_memcpy(first + filled, first, step * sizeof(uint32_t));
            filled += step;
        }
    };
    const uint64_t width = static_cast<uint64_t>(size.x);
    // Without padding the rows are contiguous and fill as one run; otherwise cells between width
    // and pitch are left untouched.
    if (width == pitch)
    {
        fillRun(cells, width * static_cast<uint64_t>(size.y));
        return;
    }
    fillRun(cells, width);
    for (int32_t y = 1; y < size.y; ++y)
        __builtin_memcpy(cells + static_cast<uint64_t>(y) * pitch, cells, width * sizeof(uint32_t));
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
    // Set, with every level emptied, before any level allocates, so that Release can walk a partly
    // built pyramid.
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

// For -100 to 555.35 the scale is 100 and the offset 100, so height 0 quantises to 10000.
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
