#include "App/Benchmark/BenchmarkSystem.h"

#include "Platform/StandInTrace.h"

void BenchmarkSystem::ParseCommandLine(int32_t argumentCount, char** arguments)
{
    (void)argumentCount;
    (void)arguments;
    Platform::StandInTrace::Record("BenchmarkSystem", "ParseCommandLine");
}
