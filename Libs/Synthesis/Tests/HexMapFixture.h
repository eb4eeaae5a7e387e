/*
 * Parses a line-based map text into cells and hands them out through map. A size line must come
 * first, since it allocates the cells that the row, river and cliff lines fill in. Load returns
 * false for a bad edge line, a missing file or too few rows.
 */
#pragma once
// Reads the tests' text hex maps (Fixtures/structures_map*.txt) into a HexMap.

#include "Synthesis/HexMap.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace SynthesisTest
{
// Primary class of each map character; the identifier is the class plus 100 and hills get
// secondary class 1, so rules can tell them apart.
inline int32_t ClassOf(char c)
{
    // The position in the string is the class: 'h' is 3, so its identifier is 103. An unknown
    // character counts as class 0, like '.'.
    const std::string classes = ".cghmild";
    const size_t at = classes.find(c);
    return at == std::string::npos ? 0 : static_cast<int32_t>(at);
}

struct HexMapFixture
{
    std::vector<Synthesis::HexMapCell> cells;
    Synthesis::HexMap map;

    bool Load(const std::string& path)
    {
        std::ifstream file(path);
        std::string line;
        int32_t width = 0, height = 0, wrap = 0;
        bool inRows = false;
        int32_t row = 0;
        while (std::getline(file, line))
        {
            if (line.empty() || line[0] == '#')
                continue;
            std::istringstream words(line);
            std::string word;
            words >> word;
            if (word == "size")
            {
                words >> width >> height;
                cells.assign(static_cast<size_t>(width) * static_cast<size_t>(height), Synthesis::HexMapCell{});
            }
            else if (word == "wrap")
                words >> wrap;
            else if (word == "rows")
                inRows = true;
            else if (word == "river" || word == "cliff")
            {
                inRows = false;
                int32_t x = 0, y = 0, d = 0;
                words >> x >> y >> d;
                // Before a size line width and height are 0, so this also turns away an edge that
                // comes too early.
                if (x < 0 || y < 0 || x >= width || y >= height || d < 0 || d > 5)
                    return false;
                Synthesis::HexMapCell& cell = cells[static_cast<size_t>(y) * width + x];
                (word == "river" ? cell.riverEdges : cell.cliffEdges) |= static_cast<uint8_t>(1u << d);
            }
            else if (inRows && row < height)
            {
                // A short row leaves the rest of its cells zeroed; a long one is cut at width.
                for (int32_t x = 0; x < width && x < static_cast<int32_t>(line.size()); ++x)
                {
                    Synthesis::HexMapCell& cell = cells[static_cast<size_t>(row) * width + x];
                    cell.primaryClass = ClassOf(line[x]);
                    cell.secondaryClass = line[x] == 'h' ? 1 : 0;
                    cell.identifier = cell.primaryClass + 100;
                }
                ++row;
            }
        }
        // map borrows the storage of cells, so this waits until no further size line can
        // reallocate it; cells must not be resized afterwards.
        map.width = width;
        map.height = height;
        map.wrapX = static_cast<uint8_t>(wrap);
        map.cells = cells.data();
        return width > 0 && row == height;
    }
};
} // namespace SynthesisTest
