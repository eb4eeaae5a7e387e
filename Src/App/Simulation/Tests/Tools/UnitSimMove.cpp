// unitsim_move: runs a move script through the unit simulation on a 20 x 12 map that wraps in
// x, and writes one JSON line per tick: the units' positions and headings, and the position
// events heard that tick.
//
//   unitsim_move SCRIPT
//
// Script lines (blank lines and # comments skipped):
//   movement ACCEL DECEL TIMEPERPLOT SUBDIVISIONS   what slot 0 answers for every unit
//   unit ID X Y                                     a unit of player 0 added at the plot
//   move ID X Y                                     one UnitMoved plot (animated)
//   complete ID                                     UnitMoveComplete
//   ticks N DT                                      N updates of DT seconds
#include "App/Simulation/SimPath.h"
#include "App/Simulation/SimUnitSystem.h"
#include "Events/Events_Base.h"
#include "Events/Systems/EventSystem_Serial.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using namespace AppSimulation;

std::vector<SerialEvent::UnitSimPositionChanged::Data> g_Heard;
SimMemberMovement g_Movement;

void OnPosition(const void* payload)
{
    g_Heard.push_back(*static_cast<const SerialEvent::UnitSimPositionChanged::Data*>(payload));
}

bool Movement(void*, uint64_t, int32_t, SimMemberMovement* out)
{
    *out = g_Movement;
    return true;
}

uint64_t KeyOf(int32_t id)
{
    return 1u << 16 | static_cast<uint64_t>(static_cast<uint32_t>(id)) << 32;
}

// Rows of offset hexes 64 wide; x runs from -608 to 608 on even rows, the seam at +-640.
MapGridLayout WrappingMap()
{
    MapGridLayout layout;
    layout.WrapMode = 1;
    layout.PlotSpacing = 64.0f;
    layout.AxisQ = {64.0f, 0.0f, 0.0f};
    layout.AxisR = {32.0f, 55.425626f, 0.0f};
    layout.AxisS = {0.0f, 0.0f, 0.0f};
    layout.Origin = {-608.0f, 0.0f, 0.0f};
    layout.Width = 20;
    return layout;
}

void PrintTick(int tick, float time)
{
    std::printf("{\"tick\":%d,\"time\":%.4f,\"units\":[", tick, time);
    bool first = true;
    for (const SimUnit& unit : SimUnitSystem::Units())
    {
        std::printf("%s{\"id\":%d,\"x\":%.4f,\"y\":%.4f,\"z\":%.4f,\"heading\":%.5f,\"paths\":%zu}", first ? "" : ",",
                    static_cast<int32_t>(unit.UnitKey >> 32), unit.X, unit.Y, unit.Z, unit.Heading,
                    unit.PathIds.size());
        first = false;
    }
    std::printf("],\"events\":[");
    first = true;
    for (const auto& heard : g_Heard)
    {
        std::printf("%s{\"id\":%d,\"x\":%.4f,\"y\":%.4f,\"z\":%.4f,\"moving\":%s,\"complete\":%s}", first ? "" : ",",
                    heard.m_Unit.m_iID, heard.m_fX, heard.m_fY, heard.m_fZ, heard.m_bFlagA ? "true" : "false",
                    heard.m_bFlagB ? "true" : "false");
        first = false;
    }
    std::printf("]}\n");
    g_Heard.clear();
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: unitsim_move SCRIPT\n");
        return 2;
    }
    std::ifstream script(argv[1]);
    if (!script)
    {
        std::fprintf(stderr, "unitsim_move: cannot read %s\n", argv[1]);
        return 2;
    }
    SerialEventSystem::RegisterEvents();
    Events::Subscribe<SerialEvent::UnitSimPositionChanged>(Events::ListenerDelegate(&OnPosition));
    SimUnitHandlers handlers;
    handlers.MemberMovement.function = &Movement;
    SimUnitSystem::AddHandlers(&handlers);
    SimUnitSystem::SetMapLayout(WrappingMap());

    int tick = 0;
    float time = 0.0f;
    std::string line;
    int number = 0;
    while (std::getline(script, line))
    {
        ++number;
        std::istringstream words(line);
        std::string verb;
        if (!(words >> verb) || verb[0] == '#')
            continue;
        int32_t id = 0, x = 0, y = 0, count = 0;
        float dt = 0.0f;
        bool read = true;
        if (verb == "movement")
            read = static_cast<bool>(words >> g_Movement.AccelTime >> g_Movement.DecelTime >> g_Movement.TimePerPlot >>
                                     g_Movement.Subdivisions);
        else if (verb == "unit" && (words >> id >> x >> y))
        {
            SimUnitSystem::AddUnit(0, KeyOf(id), SimUnitSystem::MakePlotKey(x, y), 0xFFFFFFFFu);
            SimUnitSystem::SetUnitVisible(0, KeyOf(id), true);
        }
        else if (verb == "move" && (words >> id >> x >> y))
            SimUnitSystem::MoveToPlot(0, KeyOf(id), SimUnitSystem::MakePlotKey(x, y), true, false);
        else if (verb == "complete" && (words >> id))
            SimUnitSystem::StartPath(0, KeyOf(id), 0.0f, true, 0, 0x6B25012Eu);
        else if (verb == "ticks" && (words >> count >> dt))
            for (int32_t i = 0; i < count; ++i)
            {
                SimUnitSystem::Update(dt);
                time += dt;
                EventSystem_Serial::Publish();
                PrintTick(++tick, time);
            }
        else
            read = false;
        if (!read)
        {
            std::fprintf(stderr, "unitsim_move: line %d not understood: %s\n", number, line.c_str());
            return 1;
        }
    }
    SimUnitSystem::RemoveHandlers(&handlers);
    SimUnitSystem::Shutdown();
    Events::DestroySystems();
    return 0;
}
