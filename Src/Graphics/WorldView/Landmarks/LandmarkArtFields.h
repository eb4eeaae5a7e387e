#pragma once
// Field readers shared by the landmark, district and generator readers: name and tag hashes,
// resolved package entries, and the expansion of a culture tag into its aurevants.
#include "BLP/AssetObjects/ArtDefSet.h"

#include <cstdint>
#include <vector>

class LandmarkEntry;

namespace LandmarkArtFields
{
uint32_t NameHash(const AssetObjects::ArtDefElement& element);
// The hash of the element a reference names; 0 when absent.
uint32_t TagHash(const AssetObjects::ValueSet& fields, const char* name);

struct EntryField
{
    const void* entry = nullptr;
    uint32_t nameHash = 0;
};
// A resolved package entry and its entry name's hash; an unresolved one reads as absent.
EntryField ReadEntry(const AssetObjects::ValueSet& fields, const char* name);

// The first hashes a culture tag stands for: when the culture's element lists aurevants
// ("Aurevants" with at least one value), each resolved aurevant once, in order ("Unknown Vlq
// In Culture" for each unresolved one) and `expanded` set; otherwise the tag's own hash alone.
// Empty when the tag is absent.
struct CultureExpansion
{
    std::vector<uint32_t> firsts;
    bool expanded = false;
};
CultureExpansion ExpandCulture(const AssetObjects::ValueSet& fields, const char* name);

// The landmark (or city block) behind a resolved package entry reference: null unless a
// landmark library of the asset-library registry ("CityBuildings", "TileBase", "Landmark") holds
// it, since art may name an entry of any library and only a landmark library's can be read so.
const LandmarkEntry* LandmarkOfReference(const void* entry);
} // namespace LandmarkArtFields
