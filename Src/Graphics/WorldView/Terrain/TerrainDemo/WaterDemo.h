#pragma once
// The water of the demo's map: the fixture "WaterSettings" art over the map's ocean, coast,
// lake and ice plots, a river along the map's river edges, the local player seeing the plots
// west of a column. Needs a started renderer. Writes into the out folder:
//   water.txt  "map width height wrap", "material index name" per distinct material,
//              "plot x y type material visible" per plot, then per bucket
//              "bucket index variant materials(a,b,c or -) triangles N drawn M" (N its triangles
//              on the map, M its instances for a view over the whole map), "fading F"
//   rivers.txt "texture T", then per river its "point x y width height extra" lines and
//              "river index rows R vertices V primitives P" with one "row k" line and four
//              vertex lines of twelve numbers per row
//   water.svg  the triangles between plot centres, one polygon per triangle coloured by its
//              bucket (data-bucket, data-plot and data-corners say which)
#include <cstdint>
#include <string>

struct WaterDemoMap
{
    int32_t width = 0;
    int32_t height = 0;
    bool wrapX = true;
    // Row 0 first: '.' ocean, 'c' coast, 'l' lake, 'i' ice; every other letter is land.
    const char* const* rows = nullptr;
    // Plot (x, y) has its centre at (plotSize (q + r / 2), 0.75 plotSize r), q = x - (y >> 1).
    float plotSize = 64.0f;
    // The river runs between plots (x, riverRow) and their neighbours toward cube direction 0
    // for x from riverFirst to riverLast.
    int32_t riverRow = 0;
    int32_t riverFirst = 0;
    int32_t riverLast = -1;
    // The local player sees the plots of columns below this one.
    int32_t visibleColumns = 0;
};

// 0 on success; 1 with a line on stderr.
int RunWaterDemo(const WaterDemoMap& map, const std::string& out);
