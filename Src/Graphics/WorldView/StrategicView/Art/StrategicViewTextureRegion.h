#pragma once
// Regions of strategic-view textures as the art describes them, the visible/revealed pairs the
// sprites and terrain types draw, and the checked reads of art numbers the consumers share.
#include <cstdint>
#include <vector>

namespace AssetObjects
{
class ArtDefSet;
class ValueSet;
} // namespace AssetObjects

namespace StrategicView
{
struct SpriteEntry;
struct DirectedAssetEntry;

// A region of a texture. `texture` is the packed texture drawn (2 when the asset is missing or
// has no pixels).
struct StrategicViewXLPEntry
{
    const SpriteEntry* asset = nullptr;
    float size[2] = {0.0f, 0.0f};
    float uv[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float tint[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    uint32_t texture = 2;
};

struct StrategicViewSpriteEntry
{
    StrategicViewXLPEntry visible;
    StrategicViewXLPEntry revealed;
    uint32_t nameHash = 0;
};

// The region "<prefix>_XLPEntry" with its corners, "TintColor" and "Scale"; false without a
// prefix, a context or the entry. `context` names the collection read, for the log.
bool StrategicViewReadXLPEntry(const AssetObjects::ValueSet& fields, const char* prefix, const char* context,
                               StrategicViewXLPEntry& out);
// Appends the elements of the "StrategicView" collection that have both regions; false, the
// list unchanged, when the collection is missing.
bool StrategicViewReadSpriteEntries(const AssetObjects::ArtDefSet& set, const char* collection,
                                    std::vector<StrategicViewSpriteEntry>& out);

// ---- Art numbers read with their defaults; broken values log one line naming the element.
// An RGB of 0 to 255 each divided by `divisor`, alpha 1; a non-finite component gives the
// default black.
void ReadColour(const AssetObjects::ValueSet& fields, const char* name, const char* element, float out[4],
                float divisor = 255.0f);
// A FLOAT; non-finite gives the default.
float ReadFiniteFloat(const AssetObjects::ValueSet& fields, const char* name, float fallback, const char* element);
// A count of 0 to 65,535; a larger one gives the default. A negative count stays, so that the
// count checks that compare it unsigned reject it.
int32_t ReadCount(const AssetObjects::ValueSet& fields, const char* name, int32_t fallback, const char* element);

// The runtime asset a BLP_ENTRY value points to: the library's entry begins with its header.
template <class Asset> const Asset* RuntimeAsset(const void* header)
{
    return static_cast<const Asset*>(header);
}

// The log the consumers tell broken art to.
inline constexpr const char16_t* kArtLog = u"ArtDef.log";
} // namespace StrategicView
