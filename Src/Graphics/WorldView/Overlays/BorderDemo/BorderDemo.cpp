// Headless border demo: BorderDemo <grid file> <output folder> [--wrap]
//
// Reads an ownership grid (one row per line, the first row y = 0; '.' no owner, 0-9 and A-Z
// owners 0 to 35), builds its borders once with fills, over computed feature-line curves and
// hexes 64 world units wide, and writes into the output folder:
//   report.txt  the map, the picture's frame and palette, then per loop (in build order)
//               "loop owner <o> outline <points> smooth <points> open <0|1> area <signed>",
//               per fill "fill owner <o> triangles <n> area <signed>", per line chunk drawn
//               "band owner <o> vertices <n>"; also printed;
//   borders.png the fills, then the bands, in the owners' colours on transparent black, one
//               pixel a world unit, world y up; a wrapping map draws the copies on either side.
#include "D3D12/Pictures/TrianglePicture.h"
#include "Graphics/WorldView/Overlays/OverlayTexture.h"
#include "Graphics/WorldView/Overlays/Tests/BorderFixture.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
using BorderTestFixture::Map;
using D3D12Test::ColouredVertex;

constexpr int32_t kMaxSide = 256;
constexpr float kHexWidth = 64.0f;
constexpr float kRowStep = 55.425626f;
constexpr float kCornerRadius = 36.950417f;
constexpr float kMargin = 16.0f;
// Band colours per owner (cycled); fills are the same at half intensity.
constexpr uint8_t kPalette[][3] = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255},   {255, 255, 0},
                                   {255, 0, 255}, {0, 255, 255}, {255, 128, 0}, {128, 0, 255},
                                   {0, 128, 255}, {255, 0, 128}, {128, 255, 0}, {0, 255, 128}};
constexpr size_t kPaletteSize = sizeof kPalette / sizeof kPalette[0];

bool ReadGrid(const char* path, std::vector<std::string>& rows, std::string& error)
{
    std::ifstream in(path);
    if (!in)
    {
        error = std::string("cannot read ") + path;
        return false;
    }
    std::string line;
    while (std::getline(in, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        for (char c : line)
            if (c != '.' && !(c >= '0' && c <= '9') && !(c >= 'A' && c <= 'Z'))
            {
                error = "unknown owner '" + std::string(1, c) + "' in row " + std::to_string(rows.size());
                return false;
            }
        if (!rows.empty() && line.size() != rows[0].size())
        {
            error = "row " + std::to_string(rows.size()) + " is not as long as the first";
            return false;
        }
        rows.push_back(line);
    }
    if (rows.empty() || rows.size() > kMaxSide || rows[0].size() > kMaxSide)
    {
        error = "the grid needs 1 to " + std::to_string(kMaxSide) + " rows and columns";
        return false;
    }
    return true;
}

struct Frame
{
    float left = 0.0f;
    float bottom = 0.0f;
    uint32_t width = 0;
    uint32_t height = 0;
};

Frame FrameOf(int32_t columns, int32_t rows)
{
    Frame f;
    f.left = -0.5f * kHexWidth - kMargin;
    f.bottom = -kCornerRadius - kMargin;
    const float right = kHexWidth * static_cast<float>(columns) + kMargin;
    const float top = kRowStep * static_cast<float>(rows - 1) + kCornerRadius + kMargin;
    f.width = static_cast<uint32_t>(std::ceil(right - f.left));
    f.height = static_cast<uint32_t>(std::ceil(top - f.bottom));
    return f;
}

void Colour(uint32_t owner, bool fill, float out[4])
{
    const uint8_t* c = kPalette[owner % kPaletteSize];
    for (int i = 0; i < 3; ++i)
        out[i] = static_cast<float>(c[i]) / 255.0f * (fill ? 0.5f : 1.0f);
    out[3] = 1.0f;
}

void AddVertex(std::vector<ColouredVertex>& out, const Frame& f, const Borders::BorderVertex& v, float shiftX,
               const float colour[4])
{
    ColouredVertex c;
    c.x = 2.0f * (v.x + shiftX - f.left) / static_cast<float>(f.width) - 1.0f;
    c.y = 2.0f * (v.y - f.bottom) / static_cast<float>(f.height) - 1.0f;
    std::memcpy(c.colour, colour, sizeof c.colour);
    out.push_back(c);
}

std::string Fixed(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: BorderDemo <grid file> <output folder> [--wrap]\n");
        return 2;
    }
    const bool wrap = argc > 3 && std::strcmp(argv[3], "--wrap") == 0;
    std::vector<std::string> rows;
    std::string error;
    if (!ReadGrid(argv[1], rows, error))
    {
        std::fprintf(stderr, "BorderDemo: %s\n", error.c_str());
        return 2;
    }
    std::error_code made;
    std::filesystem::create_directories(argv[2], made);

    Map map(rows, wrap);
    map.params.showFill = 1;
    CultureBordersOverlay overlay;
    map.CreateOn(overlay);
    Borders::BordersBuilder& builder = *overlay.GetBuilder();
    builder.SetKeepReports(true);
    overlay.Flush(0);

    const Frame frame = FrameOf(map.width, map.height);
    std::string report = "map " + std::to_string(map.width) + " " + std::to_string(map.height) + " wrap " +
                         std::to_string(wrap ? 1 : 0) + "\n";
    report += "image " + std::to_string(frame.width) + " " + std::to_string(frame.height) + " left " +
              Fixed(frame.left) + " bottom " + Fixed(frame.bottom) + "\n";
    for (size_t i = 0; i < kPaletteSize; ++i)
        report += "colour " + std::to_string(i) + " " + std::to_string(kPalette[i][0]) + " " +
                  std::to_string(kPalette[i][1]) + " " + std::to_string(kPalette[i][2]) + "\n";
    for (const auto& loop : builder.GetLoopReports())
        report += "loop owner " + std::to_string(loop.owner) + " outline " + std::to_string(loop.outlinePoints) +
                  " smooth " + std::to_string(loop.smoothPoints) + " open " + std::to_string(loop.open ? 1 : 0) +
                  " area " + Fixed(loop.signedArea) + "\n";
    for (const auto& fill : builder.GetFillReports())
        report += "fill owner " + std::to_string(fill.owner) + " triangles " + std::to_string(fill.triangles) +
                  " area " + Fixed(fill.signedArea) + "\n";

    // Fills first, then the bands over them; a wrapping map's copies either side.
    std::vector<ColouredVertex> triangles;
    const float period = kHexWidth * static_cast<float>(map.width);
    const std::vector<float> shifts = wrap ? std::vector<float>{-period, 0.0f, period} : std::vector<float>{0.0f};
    for (const Borders::BorderChunk& chunk : builder.fillChunks)
    {
        if (chunk.count == 0)
            continue;
        float colour[4];
        Colour(chunk.owner, true, colour);
        const Borders::BorderFillPage& page = builder.fillPages[chunk.page];
        for (float shift : shifts)
            for (uint32_t i = 0; i < 3u * chunk.count; ++i)
                AddVertex(triangles, frame, page.vertices[chunk.firstVertex + page.indices[chunk.firstVertex + i]],
                          shift, colour);
    }
    uint16_t lineIndices[1530];
    BuildBorderLineIndices(lineIndices);
    for (const Borders::BorderChunk& chunk : builder.lineChunks)
    {
        if (chunk.count == 0)
            continue;
        report += "band owner " + std::to_string(chunk.owner) + " vertices " + std::to_string(chunk.count + 2) + "\n";
        float colour[4];
        Colour(chunk.owner, false, colour);
        const Borders::BorderLinePage& page = builder.linePages[chunk.page];
        for (float shift : shifts)
            for (uint32_t i = 0; i < 3u * chunk.count; ++i)
                AddVertex(triangles, frame, page.vertices[chunk.firstVertex + lineIndices[i]], shift, colour);
    }

    std::fputs(report.c_str(), stdout);
    const std::filesystem::path folder(argv[2]);
    std::ofstream(folder / "report.txt") << report;
    if (!D3D12Test::DrawTrianglePicture(frame.width, frame.height, triangles, (folder / "borders.png").string()))
        return 1;
    overlay.Shutdown(0);
    return 0;
}
