#pragma once
// Which clutter art a plot's feature (or resource) shows, depending on the plot's terrain and
// its resource (or feature): one record per qualifying "ClutterVariants" child.
#include <cstdint>
#include <vector>

namespace AssetObjects
{
class ArtDefCollection;
}
class GameplayTypes;

struct ClutterVariantRecord
{
    int32_t owner = -1;      // MakeHash of the owning element's name
    int32_t terrain = -1;    // MakeHash of the referenced terrain, -1 none
    int32_t other = -1;      // the referenced resource (for features) or feature, -1 none
    int32_t ownerIndex = -1; // first catalogue index with the owner's hash, -1 none
    int32_t terrainIndex = -1;
    int32_t otherIndex = -1;
    uint32_t clutter = 0; // HashString of "XrefName"
};

// `otherReference` is "Resources" for the features' variants, "Feature" for the resources'.
void BuildClutterVariants(const AssetObjects::ArtDefCollection& root, const char* otherReference, int32_t ownerKind,
                          int32_t otherKind, const GameplayTypes& types, std::vector<ClutterVariantRecord>& out);

// The clutter of the best-scoring variant of `owner`, 0 when none applies or it names none.
uint32_t ChooseClutterVariant(const std::vector<ClutterVariantRecord>& variants, int32_t owner, int32_t terrain,
                              int32_t other);
