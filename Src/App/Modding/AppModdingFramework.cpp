#include "App/Modding/AppModdingFramework.h"

namespace AppModdingFramework
{
namespace
{
Modding::Framework* g_pFramework = nullptr;
bool g_bConfigurationDirty = false;
} // namespace

Modding::Framework* GetFramework()
{
    return g_pFramework;
}

void SetFramework(Modding::Framework* framework)
{
    g_pFramework = framework;
}

void SetConfigurationDirty()
{
    g_bConfigurationDirty = true;
}

bool IsConfigurationDirty()
{
    return g_bConfigurationDirty;
}

void ClearConfigurationDirty()
{
    g_bConfigurationDirty = false;
}
} // namespace AppModdingFramework
