/*
 * Accepts each component it is given, appending its row id to one process-wide list under a mutex
 * and tracing the call. Begin and End only trace, so the list keeps growing across apply passes.
 */
#include "Graphics/ModArtHandler.h"

#include "Platform/StandInTrace.h"

#include <mutex>
#include <string>

namespace
{
struct AppliedRows
{
    std::mutex lock;
    std::vector<uint32_t> rows;
};

AppliedRows& Applied()
{
    static AppliedRows applied;
    return applied;
}
} // namespace

bool ModArtHandler::BeginApplyComponents(Modding::IFramework*)
{
    Platform::StandInTrace::Record("ModArt", "Begin");
    return true;
}

bool ModArtHandler::ApplyComponent(uint32_t componentRowId)
{
    {
        // The guard's block ends before the trace call, so the lock covers only the append.
        std::lock_guard<std::mutex> guard(Applied().lock);
        Applied().rows.push_back(componentRowId);
    }
    Platform::StandInTrace::Record("ModArt", ("Apply " + std::to_string(componentRowId)).c_str());
    return true;
}

bool ModArtHandler::EndApplyComponents()
{
    Platform::StandInTrace::Record("ModArt", "End");
    return true;
}

std::vector<uint32_t> ModArtHandler::GetAppliedForTests()
{
    std::lock_guard<std::mutex> guard(Applied().lock);
    return Applied().rows;
}

Modding::IComponentHandler* CreateModArtHandler()
{
    return new ModArtHandler();
}
