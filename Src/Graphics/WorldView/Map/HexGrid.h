#pragma once
// A grid of cells over the plots of a map, with a border of extra rows and columns around
// it. The cell of plot (x, y) is at column x + origin x and row y + origin y. A grid that
// wraps in x takes every column modulo its width (it has no column border).
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace WorldView
{
// The shape of a grid, without its cells.
class HexGridShape
{
public:
    // Largest map side a grid accepts.
    static constexpr int32_t kMaxMapSide = 16384;

    // width = map width + 2 origin x, height = map height + 2 origin y. False, leaving an
    // empty shape, for a map side <= 0 or past kMaxMapSide, or a negative or oversized border.
    bool SetShape(int32_t originX, int32_t originY, int32_t mapWidth, int32_t mapHeight, bool wrapX);
    void Clear();

    // The cell column of plot column x (wrapped when the grid wraps), -1 when outside.
    int32_t Column(int64_t x) const
    {
        int64_t column = x + m_OriginX;
        if (static_cast<uint64_t>(column) < static_cast<uint64_t>(m_Width))
            return static_cast<int32_t>(column);
        if (!m_WrapX || m_Width <= 0)
            return -1;
        // Raising a negative column by whole widths leaves the same remainder however far off
        // the map it lies.
        column %= m_Width;
        return static_cast<int32_t>(column < 0 ? column + m_Width : column);
    }
    // The cell row of plot row y, -1 when outside.
    int32_t Row(int64_t y) const
    {
        const int64_t row = y + m_OriginY;
        return static_cast<uint64_t>(row) < static_cast<uint64_t>(m_Height) ? static_cast<int32_t>(row) : -1;
    }
    bool Contains(int64_t x, int64_t y) const { return Column(x) >= 0 && Row(y) >= 0; }
    // Index of the cell of plot (x, y), -1 when outside.
    int64_t IndexOf(int64_t x, int64_t y) const
    {
        const int32_t column = Column(x);
        const int32_t row = Row(y);
        return column < 0 || row < 0 ? -1 : int64_t{row} * m_Width + column;
    }

    int32_t GetOriginX() const { return m_OriginX; }
    int32_t GetOriginY() const { return m_OriginY; }
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    bool WrapsX() const { return m_WrapX; }
    int64_t GetCellCount() const { return int64_t{m_Width} * m_Height; }

private:
    int32_t m_OriginX = 0;
    int32_t m_OriginY = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    bool m_WrapX = false;
};

template <typename Cell> class HexGrid : public HexGridShape
{
public:
    // Shapes the grid and writes fill into every cell; the cell array is kept when it is
    // large enough. False (an empty grid) for a refused shape.
    bool Resize(int32_t originX, int32_t originY, int32_t mapWidth, int32_t mapHeight, bool wrapX, const Cell& fill)
    {
        if (!SetShape(originX, originY, mapWidth, mapHeight, wrapX))
            return false;
        const size_t count = static_cast<size_t>(GetCellCount());
        if (m_Cells.size() < count)
            m_Cells.resize(count);
        Fill(fill);
        return true;
    }
    void Fill(const Cell& value)
    {
        const size_t count = static_cast<size_t>(GetCellCount());
        for (size_t i = 0; i < count && i < m_Cells.size(); ++i)
            m_Cells[i] = value;
    }
    void Release()
    {
        Clear();
        m_Cells.clear();
        m_Cells.shrink_to_fit();
    }

    // The cell of a plot the caller knows to be inside (columns wrap); no bounds test.
    Cell& At(int64_t x, int64_t y)
    {
        const int64_t index = IndexOf(x, y);
        assert(index >= 0);
        return m_Cells[static_cast<size_t>(index)];
    }
    const Cell& At(int64_t x, int64_t y) const { return const_cast<HexGrid*>(this)->At(x, y); }
    // Null for a plot outside the grid.
    Cell* Find(int64_t x, int64_t y)
    {
        const int64_t index = IndexOf(x, y);
        return index >= 0 ? &m_Cells[static_cast<size_t>(index)] : nullptr;
    }
    const Cell* Find(int64_t x, int64_t y) const { return const_cast<HexGrid*>(this)->Find(x, y); }

    // Row-major, GetWidth() cells per row.
    Cell* GetCells() { return m_Cells.data(); }
    const Cell* GetCells() const { return m_Cells.data(); }

private:
    std::vector<Cell> m_Cells;
};
} // namespace WorldView
