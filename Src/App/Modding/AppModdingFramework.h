#pragma once
// Stand-in for the application's modding layer, replaced by application modding (start-up,
// content configure and update runs): it knows the application's modding framework and keeps
// the flag that says the game content must be configured again.
namespace Modding
{
class Framework;
}

namespace AppModdingFramework
{
// The application's framework, or null (set while the application holds one).
Modding::Framework* GetFramework();
void SetFramework(Modding::Framework* framework);

// The enabled mods changed: the content configuration needs a new run.
void SetConfigurationDirty();
bool IsConfigurationDirty();
void ClearConfigurationDirty();
} // namespace AppModdingFramework
