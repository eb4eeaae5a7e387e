#include "Graphics/GraphicsEntryKinds.h"

#include "Platform/StandInTrace.h"
#include "ZhqModelFramework/DDT/DDT_StateGraph.h"

namespace GraphicsEntryKinds
{
void RegisterAll()
{
    Platform::StandInTrace::Record("GraphicsEntryKinds", "RegisterAll");
    // The graph types go last, as the real registration will call them.
    DDT::RegisterGraphTypes();
}
} // namespace GraphicsEntryKinds
