#pragma once
// The landmark records of improvements: which landmark art an improvement shows depending on
// its neighbours, with its fence and whether it hides the plot's resource.
#include "Types/ArrayMap.h"

#include <cstdint>
#include <vector>

namespace AssetObjects
{
class ArtDefCollection;
}
class GameplayTypes;

struct ImprovementLandmarkRecord
{
    int32_t adjacent = 0;  // catalogue index of the neighbour's improvement, 0 none
    uint32_t landmark = 0; // art name hash
    uint32_t fence = 0;    // art name hash, 0 none
    bool suppressResource = true;
};

struct ImprovementLandmarkEntry
{
    // -1 while the element's name matches no improvement type.
    int32_t index = -1;
    std::vector<ImprovementLandmarkRecord> records;
};

using ImprovementLandmarkTable = Types::ArrayMap<int32_t, ImprovementLandmarkEntry, 16>;

void BuildImprovementLandmarks(const AssetObjects::ArtDefCollection& root, const GameplayTypes& types,
                               ImprovementLandmarkTable& table);
