/*
 * Holds the process-wide state of modding: the single instance, a test framework that takes
 * precedence over the instance's own, and an atomic flag that asks for a content configure run.
 * The flag starts set, so the first check already finds the configuration dirty.
 */
#include "App/Modding/AppModdingFramework.h"

#include "Modding/Framework.h"
#include "Platform/StandInTrace.h"

#include <atomic>

namespace
{
AppModdingFramework* g_pInstance = nullptr;
Modding::Framework* g_pTestFramework = nullptr;
// Set by the configuration and the network layer on any thread; the frame listener reads it.
constinit std::atomic<bool> g_bConfigurationDirty{true};
} // namespace

bool AppModdingFramework::CreateInstance()
{
    // The pointer is assigned only after the constructor returns, so GetInstance gives null to
    // code that the constructor calls.
    if (!g_pInstance)
        g_pInstance = new AppModdingFramework();
    return true;
}

void AppModdingFramework::DestroyInstance()
{
    Platform::StandInTrace::Record("Modding", "Delete");
    delete g_pInstance;
    g_pInstance = nullptr;
}

AppModdingFramework* AppModdingFramework::GetInstance()
{
    return g_pInstance;
}

Modding::Framework* AppModdingFramework::GetFramework()
{
    if (g_pTestFramework)
        return g_pTestFramework;
    return g_pInstance ? g_pInstance->m_framework.get() : nullptr;
}

void AppModdingFramework::SetFrameworkForTests(Modding::Framework* framework)
{
    g_pTestFramework = framework;
}

void AppModdingFramework::SetConfigurationDirty()
{
    g_bConfigurationDirty.store(true);
}

bool AppModdingFramework::IsConfigurationDirty()
{
    return g_bConfigurationDirty.load();
}

void AppModdingFramework::ClearConfigurationDirty()
{
    g_bConfigurationDirty.store(false);
}
