/*
 * Neither start-up does any work here: each records a trace entry and reports success.
 */
#include "ZhqModelFramework/Granny.h"

#include "Platform/StandInTrace.h"

bool Granny::Initialize()
{
    Platform::StandInTrace::Record("Granny", "Initialize");
    return true;
}

bool ZhqModelFramework::SetupBinarySerialization()
{
    Platform::StandInTrace::Record("ZhqModelFramework", "SetupBinarySerialization");
    return true;
}
