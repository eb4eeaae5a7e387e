// Headless: a fixture map of 8 x 6 plots, a scripted sequence of visibility changes, and what the
// fog makes of them. Writes into the folder given: "events.csv" (the script), "fades.csv" (each
// plot's fog and full-fog weights after every frame) and "sprites.txt" (the decoration sprites
// placed on the map, one a line). check_fog_demo.py recomputes the fades from the events.
#include "Graphics/WorldView/FogOfWar/FOWFade.h"
#include "Graphics/WorldView/FogOfWar/FOWSpriteField.h"
#include "Graphics/Scene/WorldGrid.h"
#include "Platform/TextHash.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace
{
// At 0.25 s a frame, 24 frames cover 6 s. The last scripted event comes at frame 12 and lasts 2 s,
// which is 8 frames, so its fade fits inside the run.
constexpr int32_t kWidth = 8, kHeight = 6, kFrames = 24;
constexpr float kFrameSeconds = 0.25f;
// The view covers columns 0..5 and every row: columns 6 and 7 lie outside it.
constexpr FOWPlotRect kView = {0, 0, 5, kHeight - 1};

// One scripted change, applied before the update of the frame it names. The visibility is ORed
// into the plot's byte, so it has to fit within kStateMask.
struct Event
{
    int32_t frame, x, y, visibility;
    float delay, duration;
};
// Reveals spreading from (2, 2), one plot hidden again, a reveal outside the view, an event
// that repeats the plot's visibility and one with unusable times.
constexpr Event kEvents[] = {
    {0, 2, 2, 2, 0.0f, 1.0f},  {0, 3, 2, 2, 1.0f, 1.0f},  {0, 4, 2, 2, 2.0f, 1.0f}, {0, 7, 2, 2, 1.0f, 1.0f},
    {2, 1, 1, 1, 0.0f, 1.0f},  {4, 2, 2, 1, 0.5f, 1.0f},  {6, 3, 2, 2, 0.0f, 1.0f}, {8, 5, 5, 2, -1.0f, 1.0f},
    {10, 0, 0, 2, 0.0f, 0.0f}, {12, 4, 2, 1, 0.0f, 2.0f},
};

// Restarts the plot's fade from the state it has now, then writes the new state. It leaves the
// current fog weights alone, so an event can land on a fade still under way: plot (3, 2) needs 1 s
// of delay and 1 s of fading from frame 0, 8 frames in all, and is set again at frame 6.
void Apply(PlotVisibilityMap& map, const Event& e)
{
    uint8_t& plot = map.GetStates()[e.x + kWidth * e.y];
    PlotFadeRecord& fade = map.GetFade(0, e.x, e.y);
    fade.active = 1;
    // The old state has to be read before the last line overwrites it. For (2, 2) at frame 4 this
    // stores 2, left by the event at frame 0, and the plot then becomes 1.
    fade.previousState = plot & PlotVisibilityMap::kStateMask;
    fade.delay = e.delay;
    fade.duration = e.duration;
    fade.elapsed = 0.0f;
    // Only the state bits are replaced. The rest of the byte keeps the water kind that main sets,
    // which must last until the sprites are placed.
    plot = static_cast<uint8_t>((plot & ~PlotVisibilityMap::kStateMask) | e.visibility);
}

FOWSpriteEntry Sprite(const char* name, float size, float weight, FOWSpriteKind kind)
{
    FOWSpriteEntry e;
    e.width = e.height = size;
    // Half the diagonal of the square, so a circle of this radius reaches its corners: a size of
    // 40 gives sqrt(800), about 28.3.
    e.radius = std::sqrt(size * size * 0.5f);
    e.weight = weight;
    e.nameHash = e.textureNameHash = Platform::HashString(name);
    e.kind = kind;
    return e;
}

// Returns null after printing which file failed; the caller closes what it gets.
FILE* Open(const std::string& folder, const char* name)
{
    FILE* file = std::fopen((folder + "/" + name).c_str(), "w");
    if (!file)
        std::fprintf(stderr, "FogDemo: cannot write %s/%s\n", folder.c_str(), name);
    return file;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: FogDemo <output folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    WorldGrid grid;
    WorldGrid::Init(grid, {kWidth, kHeight}, false, 64);
    PlotVisibilityMap map;
    // The map needs its plots before the water kinds below can be written into them.
    map.Init(grid);
    // Columns 0 and 1 deep water, column 2 shallow, the rest land.
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < 3; ++x)
            map.GetStates()[x + kWidth * y] = x < 2 ? PlotVisibilityMap::kDeepWater : PlotVisibilityMap::kShallowWater;

    FILE* events = Open(folder, "events.csv");
    FILE* fades = Open(folder, "fades.csv");
    FILE* sprites = Open(folder, "sprites.txt");
    // All three opens are tried before this check, so each file that cannot be written gets its
    // own message. Exit code 1 means this, 2 a wrong command line.
    if (!events || !fades || !sprites)
        return 1;
    // Nine significant digits are enough to read a float back exactly, so the checker can start
    // from the same values as this program.
    std::fprintf(events, "frame,x,y,visibility,delay,duration\n");
    for (const Event& e : kEvents)
        std::fprintf(events, "%d,%d,%d,%d,%.9g,%.9g\n", e.frame, e.x, e.y, e.visibility, double(e.delay),
                     double(e.duration));
    std::fprintf(events, "# frame seconds %.9g; view columns %d..%d rows %d..%d\n", double(kFrameSeconds), kView.x0,
                 kView.x1, kView.y0, kView.y1);
    std::fprintf(fades, "frame,x,y,visibility,fog,fullfog,active\n");
    for (int32_t frame = 0; frame < kFrames; ++frame)
    {
        // Events go in before the update, so the rows of frame 0 already include one step of 0.25
        // s.
        for (const Event& e : kEvents)
            if (e.frame == frame)
                Apply(map, e);
        FOWFade_Update(map, kView, kFrameSeconds);
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
            {
                // Plots outside the view are written too, which makes 48 rows a frame and lets the
                // reveal at (7, 2) be followed.
                const PlotFadeRecord& r = map.GetFade(0, x, y);
                std::fprintf(fades, "%d,%d,%d,%d,%.9g,%.9g,%d\n", frame, x, y,
                             map.GetStates()[x + kWidth * y] & PlotVisibilityMap::kStateMask, double(r.fogWeight),
                             double(r.fullFogWeight), r.active);
            }
    }

    FOWSystem look;
    look.fullFogDecorations = {Sprite("FOW_Deco_Compass", 40, 0.05f, FOWSpriteKind::FullFogDeco),
                               Sprite("FOW_Deco_Whale", 24, 0.1f, FOWSpriteKind::FullFogDeco)};
    look.oceanWaves = {Sprite("FOW_Wave", 12, 1.0f, FOWSpriteKind::MidFogWave)};
    look.shallowWaves = {Sprite("FOW_Ripple", 8, 1.0f, FOWSpriteKind::MidFogWave)};
    look.mapBorders = {Sprite("EdgeSprite", 64, 1, FOWSpriteKind::MapBorder),
                       Sprite("CornerCL", 32, 1, FOWSpriteKind::MapBorder),
                       Sprite("CornerCR", 32, 1, FOWSpriteKind::MapBorder)};
    look.fullFogDecoJitter = look.oceanWaveJitter = look.shallowWaveJitter = 0.5f;
    FOWPlacementMap placement;
    placement.rect[0] = grid.boundsMin.x;
    placement.rect[1] = grid.boundsMin.y;
    placement.rect[2] = grid.boundsMax.x;
    placement.rect[3] = grid.boundsMax.y;
    placement.worldToHex = grid.worldToHex;
    placement.width = kWidth;
    placement.height = kHeight;
    placement.hexWidth = 64.0f;
    placement.map = &map;
    // Indexed by the value of FOWSpriteKind, so the words must stay in the order of that
    // enumeration.
    static const char* const kKinds[] = {"decoration", "wave", "border"};
    for (const FOWSpriteInstance& s : FOWSprites_Place(look, placement, map.GetWaterHash()))
        std::fprintf(sprites, "%s %08x %.6f %.6f %.6f %.6f %.6f %.6f %.2f\n", kKinds[static_cast<int>(s.sprite->kind)],
                     s.sprite->nameHash, double(s.x), double(s.y), double(s.a[0]), double(s.a[1]), double(s.b[0]),
                     double(s.b[1]), double(s.z));
    std::fclose(events);
    std::fclose(fades);
    std::fclose(sprites);
    return 0;
}
