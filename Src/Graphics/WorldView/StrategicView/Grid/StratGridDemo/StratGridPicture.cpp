#include "StratGridPicture.h"

#include "Graphics/WorldView/StrategicView/Grid/StrategicViewCellGrid.h"

#include <cmath>

namespace StratGridDemo
{
namespace
{
using StrategicView::StrategicViewCell;
using StrategicView::StrategicViewCellGrid;

const float kRowStep = kHexWidth * std::sqrt(3.0f) / 2.0f;
const float kCornerRadius = kHexWidth / std::sqrt(3.0f);

struct Point
{
    float x, y;
};
Point Mid(Point a, Point b)
{
    return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

// Colours of the terrain categories 0 to 5, then the lines.
constexpr float kCategoryColour[6][3] = {
    {110, 170, 80}, {170, 150, 90}, {120, 110, 110}, {90, 170, 220}, {30, 60, 150}, {0, 0, 0},
};
constexpr float kCoastColour[3] = {250, 230, 60};
constexpr float kBorderColour[3] = {255, 40, 200};
constexpr float kRiverColour[3] = {0, 255, 255};

// Which code bits put a line on each edge of the corner: the south edge parts slots 0 and 1,
// the north-east edge slots 0 and 2, the north-west edge slots 1 and 2.
constexpr uint32_t kSouthBits = 0x1B;     // bits 0, 1, 3, 4
constexpr uint32_t kNorthEastBits = 0x2D; // bits 0, 2, 3, 5
constexpr uint32_t kNorthWestBits = 0x36; // bits 1, 2, 4, 5

class Painter
{
public:
    Painter(PictureSize size, std::vector<D3D12Test::ColouredVertex>& out) : m_Size(size), m_Out(out) {}

    void Triangle(Point a, Point b, Point c, const float rgb[3])
    {
        for (Point p : {a, b, c})
        {
            D3D12Test::ColouredVertex v;
            v.x = p.x / float(m_Size.width) * 2.0f - 1.0f;
            v.y = p.y / float(m_Size.height) * 2.0f - 1.0f;
            for (int i = 0; i < 3; ++i)
                v.colour[i] = rgb[i] / 255.0f;
            v.colour[3] = 1.0f;
            m_Out.push_back(v);
        }
    }
    void Quad(Point a, Point b, Point c, Point d, const float rgb[3])
    {
        Triangle(a, b, c, rgb);
        Triangle(a, c, d, rgb);
    }
    void Line(Point a, Point b, float halfWidth, const float rgb[3])
    {
        const float dx = b.x - a.x;
        const float dy = b.y - a.y;
        const float length = std::sqrt(dx * dx + dy * dy);
        const Point n{-dy / length * halfWidth, dx / length * halfWidth};
        Quad({a.x + n.x, a.y + n.y}, {b.x + n.x, b.y + n.y}, {b.x - n.x, b.y - n.y}, {a.x - n.x, a.y - n.y}, rgb);
    }

private:
    PictureSize m_Size;
    std::vector<D3D12Test::ColouredVertex>& m_Out;
};

Point Centre(int64_t x, int64_t y)
{
    return {kMargin + kHexWidth / 2 + (float(x) + 0.5f * float(y & 1)) * kHexWidth,
            kMargin + kCornerRadius + float(y) * kRowStep};
}

const float* CategoryColour(int32_t category)
{
    return kCategoryColour[uint32_t(category) < 6 ? category : 5];
}

// One cell's corner, its three plots and the plot beyond its north-east edge.
struct Corner
{
    HexMath::OffsetPoint plot[4]; // slots 0, 1, 2, then the far plot X1
    Point centre[4];
    Point corner;
    Point far; // the north-east edge's far end
};

Corner CornerOf(int64_t cx, int64_t cy)
{
    Corner c;
    const StrategicView::StrategicViewCellPlots plots = StrategicView::StrategicView_CellPlots(cx, cy);
    for (int i = 0; i < 3; ++i)
        c.plot[i] = plots.slot[i];
    c.plot[3] = HexMath::OffsetNeighbour(HexMath::kOddRowsShifted, HexMath::kNorthEast, c.plot[0].x, c.plot[0].y);
    for (int i = 0; i < 4; ++i)
        c.centre[i] = Centre(c.plot[i].x, c.plot[i].y);
    c.corner = {c.centre[2].x, c.centre[2].y - kCornerRadius};
    c.far = {c.centre[0].x, c.centre[0].y + kCornerRadius};
    return c;
}
} // namespace

PictureSize PictureSizeOf(int32_t mapWidth, int32_t mapHeight)
{
    return {uint32_t(std::ceil(2 * kMargin + kHexWidth * (float(mapWidth) + 0.5f))),
            uint32_t(std::ceil(2 * kMargin + 2 * kCornerRadius + float(mapHeight - 1) * kRowStep))};
}

std::vector<D3D12Test::ColouredVertex> GridTriangles(const StrategicViewCellGrid& grid, int32_t mapWidth,
                                                     int32_t mapHeight)
{
    std::vector<D3D12Test::ColouredVertex> out;
    Painter paint(PictureSizeOf(mapWidth, mapHeight), out);
    auto onMap = [&](const HexMath::OffsetPoint& p) {
        return p.x >= 0 && p.x < mapWidth && p.y >= 0 && p.y < mapHeight;
    };
    // An edge is drawn between plots of the map's columns, one of them in its rows: the seam is
    // not drawn twice and the rows outside show their borders against the map.
    auto drawable = [&](const HexMath::OffsetPoint& a, const HexMath::OffsetPoint& b) {
        return a.x >= 0 && a.x < mapWidth && b.x >= 0 && b.x < mapWidth && (onMap(a) || onMap(b));
    };
    // The cells one column past each side as well, so every map plot gets all six kites at the
    // place it is drawn (the grid wraps them onto the same cells).
    for (int pass = 0; pass < 4; ++pass)
        for (int64_t cy = 0; cy <= mapHeight; ++cy)
            for (int64_t cx = -1; cx <= mapWidth; ++cx)
            {
                const StrategicViewCell& cell = *grid.GetCell(cx, cy);
                const StrategicViewCell& northEast =
                    *grid.GetCell(HexMath::OffsetNeighbour(HexMath::kEvenRowsShifted, HexMath::kNorthEast, cx, cy).x,
                                  HexMath::OffsetNeighbour(HexMath::kEvenRowsShifted, HexMath::kNorthEast, cx, cy).y);
                const Corner c = CornerOf(cx, cy);
                const Point* m = c.centre;
                const Point south{c.corner.x, c.corner.y - kCornerRadius};
                const Point northWest{c.corner.x - kHexWidth / 2, c.corner.y + kCornerRadius / 2};
                if (pass == 0)
                {
                    const int other[3][2] = {{1, 2}, {0, 2}, {0, 1}};
                    for (int i = 0; i < 3; ++i)
                        if (onMap(c.plot[i]))
                            paint.Quad(m[i], Mid(m[i], m[other[i][0]]), c.corner, Mid(m[i], m[other[i][1]]),
                                       CategoryColour(cell.m_nTerrainCategory[i]));
                    // Around the north-east edge's far corner: slots 0 and 2 and the far plot,
                    // which the north-east neighbour holds as its slot 0.
                    const int around[3] = {0, 2, 3};
                    const int32_t categories[3] = {cell.m_nTerrainCategory[0], cell.m_nTerrainCategory[2],
                                                   northEast.m_nTerrainCategory[0]};
                    for (int k = 0; k < 3; ++k)
                    {
                        const int i = around[k], j = around[(k + 1) % 3], l = around[(k + 2) % 3];
                        if (onMap(c.plot[i]))
                            paint.Quad(m[i], Mid(m[i], m[j]), c.far, Mid(m[i], m[l]), CategoryColour(categories[k]));
                    }
                    continue;
                }
                struct EdgeLine
                {
                    Point to;
                    int a, b;
                    uint32_t codeBits;
                    uint32_t riverBits;
                };
                const EdgeLine edges[3] = {{south, 0, 1, kSouthBits, 0x12},
                                           {c.far, 0, 2, kNorthEastBits, 0x09},
                                           {northWest, 1, 2, kNorthWestBits, 0x24}};
                for (const EdgeLine& e : edges)
                {
                    if (!drawable(c.plot[e.a], c.plot[e.b]))
                        continue;
                    if (pass == 1 && (cell.m_uWaterShape & e.codeBits))
                        paint.Line(c.corner, e.to, 1.5f, kCoastColour);
                    if (pass == 2 && (cell.m_uBorderCode & e.codeBits))
                        paint.Line(c.corner, e.to, 2.5f, kBorderColour);
                    if (pass == 3 && (cell.m_uRiverShape & e.riverBits))
                        paint.Line(c.corner, e.to, 2.0f, kRiverColour);
                }
            }
    return out;
}
} // namespace StratGridDemo
