/*
 * Traces game begin and end, counts frame updates and registers one art consumer. The counter is
 * shared by the whole process and BeginGame does not reset it, so it runs on across games.
 */
#include "App/InGameUIController.h"

#include "Graphics/ArtDefManager.h"
#include "Platform/StandInTrace.h"

#include <atomic>

namespace App
{
namespace InGameUIController
{
namespace
{
constinit std::atomic<int> s_iUpdates{0};
}

void BeginGame()
{
    Platform::StandInTrace::Record("InGameUIController", "BeginGame");
}

void Update(float seconds)
{
    (void)seconds;
    // Relaxed order is enough because no other data is published through the count.
    s_iUpdates.fetch_add(1, std::memory_order_relaxed);
}

void EndGame()
{
    Platform::StandInTrace::Record("InGameUIController", "EndGame");
}

int GetUpdateCountForTests()
{
    return s_iUpdates.load(std::memory_order_relaxed);
}

void RegisterArtDefConsumers(ArtDefManager& manager)
{
    manager.RegisterConsumer("Lenses");
}
} // namespace InGameUIController
} // namespace App
