#include "App/GameCoreSupport/ModdingServices.h"

#include <atomic>

namespace App
{
namespace
{
// Read from the game-core and content threads while the main thread installs it.
std::atomic<ModdingServices*> g_services{nullptr};
} // namespace

ModdingServices* ModdingServices::Get()
{
    return g_services.load(std::memory_order_acquire);
}

void ModdingServices::Install(ModdingServices* services)
{
    g_services.store(services, std::memory_order_release);
}
} // namespace App
