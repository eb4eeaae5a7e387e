#pragma once
// Stand-in for the art provider's handler of "ModArt" components, replaced by the art
// definitions and asset objects: every call succeeds, and the applied component row ids are
// recorded (and traced) so the content runs can be checked.
#include "Modding/Interfaces.h"

#include <vector>

class ModArtHandler final : public Modding::IComponentHandler
{
public:
    bool BeginApplyComponents(Modding::IFramework* framework) override;
    bool ApplyComponent(uint32_t componentRowId) override;
    bool EndApplyComponents() override;

    // Row ids applied since the process started, in order.
    static std::vector<uint32_t> GetAppliedForTests();
};

Modding::IComponentHandler* CreateModArtHandler();
