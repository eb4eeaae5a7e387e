/*
 * Builds the water of a small letter map, fades one column out of sight and dumps what the water
 * holds as two text tables and an SVG picture. RunWaterDemo attaches a loaded art library to a
 * water context, fills the plot types and only then creates the water, because visibility, fades
 * and view instances are worked on the created surface. The plot and bucket tables and the
 * triangle picture are read from that surface. The river's text instead comes from a second ribbon
 * build in RiverText, which catches the vertices in memory. The context is released before the
 * library is detached and unloaded.
 */
#include "WaterDemo.h"
#include "FixtureArt.h"

#include "App/Engine/TerrainFeaturelineDatabase.h"
#include "BLP/Loader/PackageEntryRef.h"
#include "Graphics/WorldView/Terrain/TerrainMaterialSet.h"
#include "Graphics/WorldView/Terrain/Water/WaterContext.h"
#include "Platform/TextHash.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
// A view that starts west of the map's first column, so a wrapping map draws copies.
constexpr float kViewRegion[4] = {-300.0f, 100.0f, 500.0f, 500.0f};
// The elapsed step is half the hide fade, so the column that goes out of sight is caught partway
// through its fade.
constexpr float kHideFade = 0.5f, kElapsed = 0.25f;
constexpr float kRiverWidth = 8.0f, kRiverDepth = -2.0f, kRiverExtra = 0.5f;

// Picked by bucket number modulo the ten entries, so bucket 10 shares bucket 0's colour; the
// polygon's data-bucket attribute still tells them apart.
const char* const kBucketColours[] = {"#9e9e9e", "#1565c0", "#42a5f5", "#26a69a", "#b3e5fc",
                                      "#5c6bc0", "#00838f", "#81d4fa", "#3949ab", "#4dd0e1"};

// Matching is case sensitive and has no error path: 'C' or a mistyped letter becomes a plot
// without water.
int32_t WaterClassOf(char c)
{
    switch (c)
    {
    case '.':
        return kWaterBodyDeep;
    case 'c':
        return kWaterBodyCoast;
    case 'l':
        return kWaterBodyLake;
    case 'i':
        return kWaterBodyIce;
    default:
        return kWaterBodyNone;
    }
}

// Closes the file even after a short write, because fclose is tested before the write's result,
// and counts a failed close as a failure, since buffered text may reach the disk only then. Empty
// text gives an empty file and success.
bool WriteFile(const std::string& path, const std::string& text)
{
    FILE* file = std::fopen(path.c_str(), "w");
    const bool written = file && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return file && std::fclose(file) == 0 && written;
}

// Joins the values with single spaces and no trailing one; a count of 0 gives an empty string.
std::string Numbers(const float* values, size_t count)
{
    std::string text;
    char number[32];
    for (size_t i = 0; i < count; ++i)
    {
        // Nine significant digits are enough to read back the same float, so 0.1f is written as
        // 0.100000001.
        std::snprintf(number, sizeof number, "%s%.9g", i ? " " : "", static_cast<double>(values[i]));
        text += number;
    }
    return text;
}

// The river's vertex rows as the ribbon builder leaves them, caught before any buffer.
struct CaughtVertices
{
    // Owned copies of the rows, in creation order; a handle h stands for element h - 1.
    std::vector<std::vector<WorldView::RiverVertex>> buffers;
    // Static so that it can be passed as a plain function pointer, with the object travelling in
    // `user`. The size is taken after the append, so the first handle is 1 and 0 stays free to
    // mean no buffer.
    static uint32_t Create(void* user, const WorldView::RiverVertex* vertices, uint32_t count)
    {
        auto* self = static_cast<CaughtVertices*>(user);
        self->buffers.emplace_back(vertices, vertices + count);
        return static_cast<uint32_t>(self->buffers.size());
    }
};

// Runs the ribbon builder on one source and prints the input points, then the rows it produced.
// Points and vertices are read as runs of five and twelve floats from their x member, so a change
// to either struct's layout must be matched here.
std::string RiverText(const std::vector<WorldView::RiverPoint>& points, float textureLength)
{
    WorldView::RiverWaterMesh mesh;
    CaughtVertices caught;
    const WorldView::RiverWaterMesh::Source source{&points[0].x, points.size()};
    mesh.Build(&source, 1, textureLength, {&CaughtVertices::Create, &caught});
    std::string text = "texture " + Numbers(&textureLength, 1) + "\n";
    for (const WorldView::RiverPoint& p : points)
        text += "point " + Numbers(&p.x, 5) + "\n";
    for (size_t r = 0; r < mesh.GetRanges().size(); ++r)
    {
        const WorldView::RiverRange& range = mesh.GetRanges()[r];
        // A range without a caught buffer is left out, but the numbering follows the range index,
        // so the printed river numbers can have gaps.
        if (range.vertexBuffer == 0 || range.vertexBuffer > caught.buffers.size())
            continue;
        const std::vector<WorldView::RiverVertex>& buffer = caught.buffers[range.vertexBuffer - 1];
        // A row is four vertices across the ribbon, so 12 vertices are reported as 3 rows.
        text += "river " + std::to_string(r) + " rows " + std::to_string(range.vertexCount / 4) + " vertices " +
                std::to_string(range.vertexCount) + " primitives " + std::to_string(range.primitiveCount) + "\n";
        // The second test stops at the end of the caught buffer, should a range claim more
        // vertices than were handed over.
        for (uint32_t v = 0; v < range.vertexCount && range.firstVertex + v < buffer.size(); ++v)
        {
            if (v % 4 == 0)
                text += "row " + std::to_string(v / 4) + "\n";
            text += Numbers(&buffer[range.firstVertex + v].x, 12) + "\n";
        }
    }
    return text;
}
} // namespace

int RunWaterDemo(const WaterDemoMap& map, const std::string& out)
{
    WaterDemoArt art;
    if (!art.Load())
    {
        std::fprintf(stderr, "TerrainDemo: the water art did not load\n");
        return 1;
    }
    const std::vector<TerrainWaterTypeBinding> bindings;
    WaterLibrary library;
    library.Configure(art.Set());
    WaterContext water;
    // Attach is tried only once Load has succeeded, and a failure of either ends in the same
    // Unload.
    if (!library.Load(0, &bindings, 0, false) || !library.Attach(water, 0))
    {
        std::fprintf(stderr, "TerrainDemo: the water library did not load\n");
        library.Unload();
        return 1;
    }
    water.SetBlockReader(&art.Reader());

    // Plot centres x = s (q + r / 2), y = 0.75 s r, and back through the cube coordinates.
    const float s = map.plotSize;
    // Row-vector matrices over cube coordinates (q, r, -q - r). The third row is zero because the
    // third coordinate follows from the other two. With s = 64, q = 1 and r = 2 give x = 64 + 64 =
    // 128 and y = 96.
    ZhqMatrixRow hexToWorld = ZhqMatrixRow::Identity(), worldToHex = ZhqMatrixRow::Identity();
    hexToWorld.mRow0 = {s, 0.0f, 0.0f, 0.0f};
    hexToWorld.mRow1 = {0.5f * s, 0.75f * s, 0.0f, 0.0f};
    hexToWorld.mRow2 = {0.0f, 0.0f, 0.0f, 0.0f};
    // The inverse also fills the third cube coordinate: (128, 96) with s = 64 gives q = 2 - 1 = 1,
    // r = 2 and -2 - 1 = -3, which sum to 0.
    worldToHex.mRow0 = {1.0f / s, 0.0f, -1.0f / s, 0.0f};
    worldToHex.mRow1 = {-2.0f / (3.0f * s), 4.0f / (3.0f * s), -2.0f / (3.0f * s), 0.0f};
    worldToHex.mRow2 = {0.0f, 0.0f, 0.0f, 0.0f};

    water.PrepareTypeGrid(map.width, map.height, map.wrapX);
    for (int32_t y = 0; y < map.height; ++y)
        for (int32_t x = 0; x < map.width; ++x)
            water.SetPlotType(x, y, {WaterClassOf(map.rows[y][x]), 0});

    // The river through the middles of the edges it runs along.
    const auto centre = [&](int64_t x, int64_t y) {
        // The shift turns the offset column into q and rounds down for negative rows too. With s =
        // 64, plot (3, 1) has q = 3 and lies at (224, 48).
        const float q = static_cast<float>(x - (y >> 1)), r = static_cast<float>(y);
        return std::array<float, 2>{s * (q + 0.5f * r), 0.75f * s * r};
    };
    std::vector<WorldView::RiverPoint> river;
    for (int32_t x = map.riverFirst; x <= map.riverLast; ++x)
    {
        const int32_t y = map.riverRow;
        // The neighbour one row up with the same q: take the row's shift off, then add the next
        // row's. From (3, 1) that is column 4, from (3, 2) column 3.
        const int64_t nx = x - (y >> 1) + ((y + 1) >> 1);
        const std::array<float, 2> a = centre(x, y), b = centre(nx, y + 1);
        // The midpoint of two neighbouring centres is the middle of their shared edge: (224, 48)
        // and (256, 96) give (240, 72).
        river.push_back({0.5f * (a[0] + b[0]), 0.5f * (a[1] + b[1]), kRiverWidth, kRiverDepth, kRiverExtra});
    }
    Engine::TerrainFeaturelineDatabase features;
    features.Initialize(4096);
    features.BeginLine(2, 0);
    for (const WorldView::RiverPoint& p : river)
        features.AddPoint(&p.x, 5);
    // The set is built over the database's address, so the database is cleared only after the
    // water is released.
    const Engine::SplineSet splines(&features);

    WaterCreateInfo info;
    info.settingsHash = Platform::HashString("Standard");
    info.mapWidth = map.width;
    info.mapHeight = map.height;
    info.hexSpacing = s;
    info.riverValues[1] = s / 8.0f;
    info.hexToWorld = &hexToWorld;
    info.worldToHex = &worldToHex;
    info.wrapX = map.wrapX ? 1 : 0;
    info.splines = &splines;
    int result = 0;
    // A failure is remembered rather than returned, so that the shared teardown below still runs.
    if (!water.Create(info, 0))
    {
        std::fprintf(stderr, "TerrainDemo: the water was not created\n");
        result = 1;
    }

    // The player sees the west; the last seen column has just gone out of sight.
    std::string table, svg;
    if (result == 0)
    {
        for (int32_t y = 0; y < map.height; ++y)
            for (int32_t x = 0; x < map.visibleColumns; ++x)
                water.SetPlotVisible(x, y, true, 0.0f, 0.0f);
        // This follows the loop that shows the columns at once: a plot has to be seen before it
        // can fade out.
        for (int32_t y = 0; y < map.height; ++y)
            water.SetPlotVisible(map.visibleColumns - 1, y, false, kHideFade, 0.0f);
        water.UpdateFades(kElapsed);

        WorldView::WaterSurface& surface = water.GetSurface();
        // Runs before the table is written, as the "drawn" counts below come from the instances it
        // leaves in the buckets.
        const WorldView::WaterVisibleRange range = surface.UpdateVisibleInstances(kViewRegion);
        table += "map " + std::to_string(map.width) + " " + std::to_string(map.height) + " " +
                 std::to_string(map.wrapX ? 1 : 0) + "\n";
        for (size_t m = 0; m < water.GetMaterials().size(); ++m)
        {
            const BLP::PackageEntryRef* ref = water.GetMaterials()[m];
            table += "material " + std::to_string(m) + " " + (ref && ref->m_pName ? ref->m_pName : "?") + "\n";
        }
        for (int32_t y = 0; y < map.height; ++y)
            for (int32_t x = 0; x < map.width; ++x)
            {
                const WorldView::WaterCell* cell = surface.GetCells().Find(x, y);
                table += "plot " + std::to_string(x) + " " + std::to_string(y) + " " +
                         std::to_string(water.GetPlotType(x, y).type) + " " +
                         std::to_string(water.GetPlotMaterial(x, y)) + " " +
                         std::to_string(cell && cell->visible ? 1 : 0) + " " +
                         std::to_string(surface.GetHideFade(x, y) ? 1 : 0) + "\n";
            }
        table += "view " + std::to_string(range.startColumn) + " " + std::to_string(range.startRow) + " " +
                 std::to_string(range.endColumn) + " " + std::to_string(range.endRow) + "\n";

        // The triangles of the rows the water draws, -1 to the map's height.
        std::vector<uint32_t> counts(surface.GetBuckets().size(), 0);
        // Two opposite corners of the picture, taken one row beyond the map on either side so that
        // the border triangles fit.
        float low[2] = {0.0f, 0.0f}, high[2] = {0.0f, 0.0f};
        surface.PlotCentre(0, -1, low[0], low[1]);
        surface.PlotCentre(map.width + 1, map.height, high[0], high[1]);
        char header[256];
        // SVG's y grows downward, so world y is negated and the top edge is -high[1]. One plot
        // size of margin on each side makes the 2 * s.
        std::snprintf(header, sizeof header,
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"%.1f %.1f %.1f %.1f\" width=\"%.0f\" "
                      "height=\"%.0f\">\n",
                      low[0] - s, -high[1] - s, high[0] - low[0] + 2 * s, high[1] - low[1] + 2 * s,
                      high[0] - low[0] + 2 * s, high[1] - low[1] + 2 * s);
        svg = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + header;
        for (int32_t y = -1; y <= map.height; ++y)
            for (int32_t x = 0; x < map.width; ++x)
            {
                const WorldView::WaterTriangleCell* cell = surface.GetTriangles().Find(x, y);
                if (!cell)
                    continue;
                for (const int32_t direction : {1, -1})
                {
                    // A negative bucket means no triangle here.
                    const int16_t bucket = direction > 0 ? cell->up : cell->down;
                    if (bucket < 0 || static_cast<size_t>(bucket) >= counts.size())
                        continue;
                    ++counts[static_cast<size_t>(bucket)];
                    // Odd rows sit half a plot to the right, hence y & 1 for the third corner. The
                    // up triangle of (3, 2) ends at (3, 3), that of (3, 1) at (4, 2). Row -1
                    // counts as odd.
                    const int32_t corners[3][2] = {{x, y}, {x + 1, y}, {x + (y & 1), y + direction}};
                    std::string points, names;
                    for (const auto& corner : corners)
                    {
                        float px, py;
                        surface.PlotCentre(corner[0], corner[1], px, py);
                        char point[64];
                        std::snprintf(point, sizeof point, "%s%.2f,%.2f", points.empty() ? "" : " ",
                                      static_cast<double>(px), static_cast<double>(-py));
                        points += point;
                        names +=
                            (names.empty() ? "" : " ") + std::to_string(corner[0]) + "," + std::to_string(corner[1]);
                    }
                    // The corners are named unwrapped, so column map.width or row -1 can appear.
                    svg += "<polygon points=\"" + points + "\" fill=\"" +
                           kBucketColours[static_cast<size_t>(bucket) % std::size(kBucketColours)] +
                           "\" stroke=\"#ffffff\" stroke-width=\"0.5\" data-bucket=\"" + std::to_string(bucket) +
                           "\" data-plot=\"" + std::to_string(x) + "," + std::to_string(y) + "," +
                           (direction > 0 ? "up" : "down") + "\" data-corners=\"" + names + "\"/>\n";
                }
            }
        for (const WorldView::RiverPoint& p : river)
        {
            char dot[128];
            // Written after the polygons, as SVG paints later elements on top.
            std::snprintf(dot, sizeof dot, "<circle cx=\"%.2f\" cy=\"%.2f\" r=\"3\" fill=\"#0d47a1\"/>\n",
                          static_cast<double>(p.x), static_cast<double>(-p.y));
            svg += dot;
        }
        svg += "</svg>\n";

        for (size_t b = 0; b < surface.GetBuckets().size(); ++b)
        {
            const WorldView::WaterTriangleBucket& bucket = surface.GetBuckets()[b];
            std::string materials;
            for (uint32_t m = 0; m < bucket.materialCount; ++m)
                materials += (m ? "," : "") + std::to_string(bucket.materials[m]);
            table += "bucket " + std::to_string(b) + " variant " + std::to_string(bucket.variant) + " materials " +
                     (materials.empty() ? "-" : materials) + " triangles " + std::to_string(counts[b]) + " drawn " +
                     std::to_string(bucket.instances.size()) + "\n";
        }
        table += "fading " + std::to_string(surface.GetRunningFadeCount()) + "\n";
        table += "rivers " + std::to_string(water.GetRivers().GetRanges().size()) + "\n";
    }
    // The factor undoes the division by 8 in riverValues[1], so the texture length equals the plot
    // size: 64 / 8 * 8 = 64.
    const std::string rivers = result == 0 ? RiverText(river, 8.0f * info.riverValues[1]) : std::string();
    // Read before Release, while the surface still has its buckets.
    const size_t buckets = water.GetSurface().GetBuckets().size();
    water.Release();
    library.Detach(water);
    library.Unload();
    features.Clear();
    if (result != 0)
        return result;
    // Stops at the first file that fails; those written before it stay in the folder.
    if (!WriteFile(out + "/water.txt", table) || !WriteFile(out + "/rivers.txt", rivers) ||
        !WriteFile(out + "/water.svg", svg))
    {
        std::fprintf(stderr, "TerrainDemo: the water files could not be written in %s\n", out.c_str());
        return 1;
    }
    std::printf("TerrainDemo: water of %zu buckets\n", buckets);
    return 0;
}
