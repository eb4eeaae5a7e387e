#include "App/GameCoreSupport/NetworkServices.h"

#include <atomic>

namespace App
{
namespace
{
// Read from the game-core and gameplay threads while the main thread installs it.
std::atomic<NetworkServices*> g_services{nullptr};
} // namespace

NetworkServices* NetworkServices::Get()
{
    return g_services.load(std::memory_order_acquire);
}

void NetworkServices::Install(NetworkServices* services)
{
    g_services.store(services, std::memory_order_release);
}
} // namespace App
