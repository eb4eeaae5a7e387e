#pragma once
// Which components of a set of mods apply to the game being set up, and in which order: those
// made for its ruleset (or for any), by load order and then by their mod's dependency order.
#include "Modding/Interfaces.h"

namespace App
{
class ModdingComponentDiscoveryService final : public Modding::ComponentDiscoveryService
{
public:
    bool Initialize(Modding::IFramework* framework) override;
    bool Shutdown() override { return true; }
    bool DiscoverComponents(const Modding::RowIdList& mods, Modding::RowIdList& components) override;

    // The ruleset components must fit: the world builder's map when one is being edited, else
    // the game configuration's.
    static std::string GetCurrentRuleset();

private:
    Modding::IFramework* m_framework = nullptr;
};
} // namespace App
