#pragma once
// The names the app UI layer compares with, as compile-time name hashes: the styles of the hex
// highlight kinds, the unit previewer's place kind of a city and its effect kinds.
#include "Platform/TextHash.h"

#include <cstdint>

namespace AppUINames
{
struct NameRow
{
    const char* literal;
    uint32_t hash;
};
constexpr NameRow Row(const char* literal)
{
    return {literal, Platform::HashStringConstexpr(literal)};
}

// Hex highlighting.
inline constexpr NameRow kHighlightStyles[] = {
    Row("AttackHexHighlight"), Row("MovementHexHighlight"), Row("PlacementHexHighlight"),
    Row("Placement_Dark"),     Row("Placement_Valid"),      Row("ZOC_Hex"),
};

// The unit previewer.
inline constexpr uint32_t kPreviewCity = Platform::HashStringConstexpr("CITY");
inline constexpr uint32_t kPreviewWeaponVFX = Platform::HashStringConstexpr("WeaponVFX");
inline constexpr uint32_t kPreviewTerrainVFX = Platform::HashStringConstexpr("TerrainVFX");
inline constexpr uint32_t kPreviewMaterialVFX = Platform::HashStringConstexpr("MaterialVFX");

// The previewer's number of an effect kind: weapon 1, terrain 2, material 3, any other 0.
constexpr int32_t PreviewEffectKind(uint32_t kindHash)
{
    return kindHash == kPreviewWeaponVFX     ? 1
           : kindHash == kPreviewTerrainVFX  ? 2
           : kindHash == kPreviewMaterialVFX ? 3
                                             : 0;
}
} // namespace AppUINames
