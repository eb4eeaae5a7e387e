#include "App/GameCoreSupport/ScriptingServices.h"

#include <atomic>

namespace App
{
namespace
{
// Read from the game-core and gameplay threads while the main thread installs it.
std::atomic<ScriptingServices*> g_services{nullptr};
} // namespace

ScriptingServices* ScriptingServices::Get()
{
    return g_services.load(std::memory_order_acquire);
}

void ScriptingServices::Install(ScriptingServices* services)
{
    g_services.store(services, std::memory_order_release);
}
} // namespace App
