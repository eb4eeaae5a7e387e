#include "App/GameCoreSupport/ApplicationServices.h"

#include <atomic>

namespace App
{
namespace
{
// Read from the game-core and job threads while the main thread installs it.
std::atomic<ApplicationServices*> g_services{nullptr};
} // namespace

ApplicationServices* ApplicationServices::Get()
{
    return g_services.load(std::memory_order_acquire);
}

void ApplicationServices::Install(ApplicationServices* services)
{
    g_services.store(services, std::memory_order_release);
}
} // namespace App
