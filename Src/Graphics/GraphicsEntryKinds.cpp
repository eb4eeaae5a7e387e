#include "Graphics/GraphicsEntryKinds.h"

#include "Platform/StandInTrace.h"

namespace GraphicsEntryKinds
{
void RegisterAll()
{
    Platform::StandInTrace::Record("GraphicsEntryKinds", "RegisterAll");
}
} // namespace GraphicsEntryKinds
