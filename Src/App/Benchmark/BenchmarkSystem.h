#pragma once
// Stand-in for the benchmark, replaced by the benchmark system: "-benchmark" is read and
// ignored, and no run is ever active.
#include <cstdint>

class BenchmarkSystem
{
public:
    static void ParseCommandLine(int32_t argumentCount, char** arguments);
    static bool IsRunning() { return false; }
    static bool IsMeasuring() { return false; }
    static void Update(float seconds, bool settling)
    {
        (void)seconds;
        (void)settling;
    }
};
