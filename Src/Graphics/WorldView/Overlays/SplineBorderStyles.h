#pragma once
// The looks of border lines, one per "SplineBorder" art element, shared by every border
// overlay; looked up by the hash of the style name, the first match winning.
#include <cstdint>
#include <vector>

namespace AssetObjects
{
class ArtDefCollection;
class ValueSet;
} // namespace AssetObjects
namespace BLP
{
struct PackageEntryRef;
}

struct SplineBorderStyle
{
    uint32_t nameHash = 0;
    uint16_t splineTexture = 0;
    float colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float midFOWSaturation = 0.5f;
    float midFOWBrightness = 1.0f;
};

namespace SplineBorderStyles
{
// The renderer texture of a resolved "SplineTexture" entry; 0 skips the element. The default
// gives the built-in texture 4 to any entry that resolves.
using TextureResolver = uint16_t (*)(const BLP::PackageEntryRef& entry);
void SetTextureResolver(TextureResolver resolver);
// The texture of an entry through the resolver in use (the route ribbons share it).
uint16_t ResolveTexture(const BLP::PackageEntryRef& entry);

std::vector<SplineBorderStyle>& List();
void Clear();
const SplineBorderStyle* Find(uint32_t nameHash);
// The style of one element, or false when its texture is missing or does not resolve.
bool Read(const char* name, const AssetObjects::ValueSet& fields, SplineBorderStyle& out);
// Empties the list, then reads the "SplineBorder" children of every "Overlay" element.
void Configure(const AssetObjects::ArtDefCollection& overlays);
} // namespace SplineBorderStyles
