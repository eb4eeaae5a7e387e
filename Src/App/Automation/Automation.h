#pragma once
// Stand-in for the automation harness, replaced by the automation system: it reads no
// options and runs no scripts. Calls are recorded in the stand-in trace.
#include <cstdint>

namespace Automation
{
void ParseCommandLine(int32_t argumentCount, char** arguments);
void OnAppUpdateComplete(float seconds);
void Shutdown();
} // namespace Automation
