// city_blocks_dump <folder>: a fixture city (a spined district on its centre plot and a hex
// district beside it) grows through populations 50, 150 and 500; each generation's blocks go to
// "city_blocks.json" (counts, positions, angles, models) and "city_blocks.svg" (one rectangle
// per block, a column per population).
#include "Graphics/WorldView/Landmarks/Tests/CityBlockFixture.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
// Each population gets a city of its own, and one walk over its districts and blocks feeds both
// output texts, which stay in memory until the last population is done. ModelName compares
// addresses, not contents, so it needs the same fixture that generated the block. A pointer to
// none of the three fixture entries, null included, is written as "none".
const char* ModelName(const CityBlockFixture::CityFixture& f, const LandmarkEntry* model)
{
    if (model == &f.squareA)
        return "square_a";
    if (model == &f.squareB)
        return "square_b";
    if (model == &f.filler)
        return "filler";
    return "none";
}

std::string Number(float v)
{
    // The buffer holds 31 characters and a terminator. With three decimals that leaves 27 for the
    // sign and whole digits; snprintf cuts a longer number instead of overrunning.
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(v));
    return text;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: city_blocks_dump <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::ostringstream json, svg;
    const uint32_t populations[] = {50, 150, 500};
    json << "{\"populations\": [";
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1200\" height=\"400\" viewBox=\"-200 -200 1200 400\">\n";
    for (uint32_t p = 0; p < 3; ++p)
    {
        CityBlockFixture::CityFixture f(CityGeneratorMode::HexSpined);
        f.AddDistrict(5, 5);
        f.AddDistrict(6, 5);
        // Generate takes no argument, so the population has to be on the city before the call.
        f.city.appliedPopulation = populations[p];
        const CityBlockGeneration::Totals totals = f.Generate();
        json << (p ? ", " : "") << "{\"population\": " << populations[p] << ", \"placed\": " << totals.placed
             << ", \"culled\": " << totals.culled << ", \"districts\": [";
        // Columns are 400 wide. A block at x = 300 lands at 0, 400 and 800, the middles of the
        // three columns in a view that runs from -200 to 1000.
        const float offset = 400.0f * static_cast<float>(p);
        for (size_t d = 0; d < f.districts.size(); ++d)
        {
            const DistrictRecord& district = *f.districts[d];
            // The plot key holds two 32-bit numbers, and the low half is written first:
            // 0x0000000500000006 gives [6, 5].
            json << (d ? ", " : "") << "{\"plot\": [" << static_cast<uint32_t>(district.plot) << ", "
                 << static_cast<uint32_t>(district.plot >> 32) << "], \"blocks\": [";
            for (size_t b = 0; b < district.blocks.size(); ++b)
            {
                const DistrictBlock& block = district.blocks[b];
                json << (b ? ", " : "") << "{\"x\": " << Number(block.x) << ", \"y\": " << Number(block.y)
                     << ", \"z\": " << Number(block.z) << ", \"angle\": " << Number(block.angle)
                     << ", \"core\": " << int(block.core) << ", \"model\": \"" << ModelName(f, block.model) << "\"}";
                ZhqVector2 corners[4];
                // A block without corners keeps its JSON entry and only lacks a polygon.
                if (CityBlockGeneration::BlockCorners(block.model, block.x, block.y, block.angle, corners))
                {
                    svg << "<polygon fill=\"" << (block.core ? "#c84" : "#48c") << "\" stroke=\"#222\" points=\"";
                    // SVG's y axis points down, so y is negated; y = 250 falls on the middle line
                    // of the picture.
                    for (const ZhqVector2& c : corners)
                        svg << Number(c.x + offset - 300.0f) << "," << Number(-c.y + 250.0f) << " ";
                    svg << "\"/>\n";
                }
            }
            json << "]}";
        }
        json << "]}";
    }
    json << "]}\n";
    svg << "</svg>\n";
    std::ofstream(folder + "/city_blocks.json", std::ios::binary) << json.str();
    std::ofstream(folder + "/city_blocks.svg", std::ios::binary) << svg.str();
    return 0;
}
