/*
 * Parses the text map line by line into a DemoMap and stops at the first malformed line, putting
 * its number and the reason in error. The size line has to precede all other content, because it
 * allocates the plot arrays and bounds every later coordinate. River, cliff and road lines stand
 * alone, while a terrain or owners line selects the section that the following rows of letters
 * fill. Terrain has to be complete at the end; owner rows may be missing, which leaves those plots
 * unowned.
 */
#include "StratGridMap.h"

#include <fstream>
#include <sstream>

namespace StratGridDemo
{
namespace
{
// The error text for the size line spells this limit out as 64, so the two change together.
constexpr int32_t kMaxSide = 64;

// The numbers are those of StrategicViewCellCategory, from 0 for '.' to 4 for 'o'; -1 marks an
// unknown letter.
int32_t CategoryOf(char c)
{
    switch (c)
    {
    case '.':
        return 0;
    case 'h':
        return 1;
    case 'm':
        return 2;
    case 'c':
        return 3;
    case 'o':
        return 4;
    default:
        return -1;
    }
}

// -1 is a valid result here, no owner, so an unknown letter gives -2. 'C' gives 2.
int32_t OwnerOf(char c)
{
    if (c == '.')
        return -1;
    return c >= 'A' && c <= 'Z' ? c - 'A' : -2;
}

// Returns false so that a caller can record the error and leave in one statement.
bool Fail(std::string& error, int line, const std::string& what)
{
    error = "line " + std::to_string(line) + ": " + what;
    return false;
}
} // namespace

bool ReadDemoMap(const std::string& path, DemoMap& map, std::string& error)
{
    std::ifstream file(path);
    if (!file)
    {
        error = "cannot open " + path;
        return false;
    }
    map = DemoMap{};
    enum class Section
    {
        None,
        Terrain,
        Owners
    } section = Section::None;
    int32_t rowsRead = 0;
    std::string text;
    int line = 0;
    while (std::getline(file, text))
    {
        ++line;
        // Files with Windows line ends can leave a '\r' here, which would make each row one letter
        // too long.
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        if (text.empty() || text[0] == '#')
            continue;
        std::istringstream words(text);
        std::string word;
        words >> word;
        if (word == "size")
        {
            if (!(words >> map.width >> map.height) || map.width < 1 || map.height < 1 || map.width > kMaxSide ||
                map.height > kMaxSide)
                return Fail(error, line, "size wants a width and a height of 1 to 64");
            // -1 marks a terrain plot as not yet read, which the final check looks for; for owners
            // it already means none.
            map.categories.assign(size_t(map.width) * map.height, -1);
            map.owners.assign(size_t(map.width) * map.height, -1);
            continue;
        }
        if (map.width == 0)
            return Fail(error, line, "the size comes first");
        if (word == "terrain" || word == "owners")
        {
            section = word == "terrain" ? Section::Terrain : Section::Owners;
            rowsRead = 0;
            continue;
        }
        // Reads on from the words after the keyword, and appends only an edge that passed the
        // checks.
        auto edge = [&](std::vector<PlotEdge>& out) {
            PlotEdge e;
            if (!(words >> e.x >> e.y >> e.edge) || e.x < 0 || e.x >= map.width || e.y < 0 || e.y >= map.height ||
                e.edge < 0 || e.edge > 5)
                return Fail(error, line, word + " wants a plot on the map and an edge 0 to 5");
            out.push_back(e);
            return true;
        };
        if (word == "river" || word == "cliff")
        {
            if (!edge(word == "river" ? map.rivers : map.cliffs))
                return false;
            continue;
        }
        if (word == "road")
        {
            RoadPiece r;
            if (!(words >> r.x >> r.y >> r.from >> r.to) || r.x < 0 || r.x >= map.width || r.y < 0 ||
                r.y >= map.height || r.from < 0 || r.from > 5 || r.to < 0 || r.to > 5 || r.from == r.to)
                return Fail(error, line, "road wants a plot on the map and two different edges 0 to 5");
            map.roads.push_back(r);
            continue;
        }
        // Whatever is no keyword is a row. The row letters cannot spell a keyword, so the two are
        // not confused.
        if (section == Section::None)
            return Fail(error, line, "unknown line");
        if (rowsRead >= map.height || int32_t(text.size()) != map.width)
            return Fail(error, line,
                        "a row of " + std::to_string(map.width) + " letters, at most " + std::to_string(map.height) +
                            " rows");
        for (int32_t x = 0; x < map.width; ++x)
        {
            // In a map 5 wide, letter 3 of the third row lands at 2 * 5 + 3 = 13.
            const size_t at = size_t(rowsRead) * map.width + x;
            const int32_t value = section == Section::Terrain ? CategoryOf(text[x]) : OwnerOf(text[x]);
            if (section == Section::Terrain ? value < 0 : value < -1)
                return Fail(error, line, std::string("unknown letter '") + text[x] + "'");
            (section == Section::Terrain ? map.categories : map.owners)[at] = value;
        }
        ++rowsRead;
    }
    if (map.width == 0)
        return Fail(error, line, "no size");
    // Too few rows show up as leftover -1 values: one row read of a 3 x 2 map leaves plots 3 to 5
    // unset.
    for (int32_t category : map.categories)
        if (category < 0)
            return Fail(error, line, "the terrain rows are incomplete");
    return true;
}
} // namespace StratGridDemo
