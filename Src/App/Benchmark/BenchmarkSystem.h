#pragma once
// Stand-in for the benchmark, replaced by the benchmark system: "-benchmark" is read and
// ignored, and no run is ever active; scripts get an empty "Benchmark" library.
#include <cstdint>

struct lua_State;

class BenchmarkSystem
{
public:
    static void ParseCommandLine(int32_t argumentCount, char** arguments);
    static bool IsRunning() { return false; }
    // A run of frameCount frames, its results named name; the stand-in records the call.
    static void StartForFrames(int32_t mode, int32_t flags, int32_t frameCount, const char* name);
    static bool IsMeasuring() { return false; }
    // Gives the thread a read-only view of the (empty) "Benchmark" library.
    static void RegisterLua(lua_State* mainState, lua_State* thread);
    static void Update(float seconds, bool settling)
    {
        (void)seconds;
        (void)settling;
    }
};
