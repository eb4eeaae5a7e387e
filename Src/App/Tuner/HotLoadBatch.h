#pragma once
// One hot-load request of the asset service, handed to the application's listeners of the
// batched hot-load event by reference; it lives only for that dispatch.
#include <cstdint>
#include <string>
#include <vector>

struct HotLoadItem
{
    uint32_t kind;     // 0 an art definition, 1 an asset package
    uint32_t nameHash; // the name as sent, hashed with A-Z folded
};

struct HotLoadBatch
{
    std::vector<HotLoadItem> items; // in request order
    // Dependency files, resolved, each inside an asset root; in request order.
    std::vector<std::u16string> dependencyPaths;
};
