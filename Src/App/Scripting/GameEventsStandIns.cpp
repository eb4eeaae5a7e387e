/*
 * Records each native raise in the trace and answers false, without entering Lua. It defines the
 * same five functions as GameEvents.cpp, so a program can link just one of the two.
 */
#include "App/Scripting/GameEventsStandIns.h"

#include <string>

#include "App/GameCoreSupport/GameCore_ScriptSystem.h"
#include "Platform/StandInTrace.h"

namespace GameEvents
{
namespace
{
// A null name is replaced before the text is joined, since building a std::string from null is
// undefined, and null arguments count as 0: Call with both null records "Call (null) 0".
bool NotRun(const char* call, const char* name, TypedDataVariantParameters* arguments)
{
    const std::string what = std::string(call) + " " + (name ? name : "(null)") + " " +
                             std::to_string(arguments ? arguments->GetCount() : 0);
    Platform::StandInTrace::Record("GameEvents", what.c_str());
    return false;
}
} // namespace

bool Call(const char* name, TypedDataVariantParameters* arguments, bool*)
{
    return NotRun("Call", name, arguments);
}

bool CallAccumulate(const char* name, TypedDataVariantParameters* arguments, float*)
{
    return NotRun("CallAccumulate", name, arguments);
}

bool CallAccumulateINT(const char* name, TypedDataVariantParameters* arguments, int32_t*)
{
    return NotRun("CallAccumulateINT", name, arguments);
}

bool CallTestAll(const char* name, TypedDataVariantParameters* arguments, bool*)
{
    return NotRun("CallTestAll", name, arguments);
}

bool CallTestAny(const char* name, TypedDataVariantParameters* arguments, bool*)
{
    return NotRun("CallTestAny", name, arguments);
}
} // namespace GameEvents
