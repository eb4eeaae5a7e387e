#include "App/Automation/Automation.h"

#include "Platform/StandInTrace.h"

namespace Automation
{
void ParseCommandLine(int32_t argumentCount, char** arguments)
{
    (void)argumentCount;
    (void)arguments;
    Platform::StandInTrace::Record("Automation", "ParseCommandLine");
}

void OnAppUpdateComplete(float seconds)
{
    (void)seconds;
}

void Shutdown()
{
    Platform::StandInTrace::Record("Automation", "Shutdown");
}
} // namespace Automation
