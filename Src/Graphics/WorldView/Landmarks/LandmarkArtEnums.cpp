/*
 * Maps text from the art definitions to enum values, or for connection types to the text's own
 * hash. Each enum parser keeps a static table of names and numbers, hashes the incoming text once
 * and casts the number found to its enum. The casts are unchecked, so a table's numbers must stay
 * equal to the enumerators in the header.
 */
#include "Graphics/WorldView/Landmarks/LandmarkArtEnums.h"

#include "Platform/TextHash.h"

#include <array>
#include <utility>

namespace
{
template <size_t N> using NameTable = std::array<std::pair<const char*, uint8_t>, N>;

// The value of the first name whose hash matches, else the fallback. The tables' hashes are
// computed once, on first use (a function-local static is initialised once across threads).
template <size_t N> struct HashedNames
{
    explicit HashedNames(const NameTable<N>& names)
    {
        for (size_t i = 0; i < N; ++i)
            entries[i] = {Platform::HashString(names[i].first), names[i].second};
    }
    uint8_t Find(const char* text, uint8_t fallback) const
    {
        // Null never reaches the hash function; it ends as unknown text does, with the fallback.
        if (!text)
            return fallback;
        const uint32_t hash = Platform::HashString(text);
        for (const auto& [key, value] : entries)
            if (key == hash)
                return value;
        return fallback;
    }
    std::array<std::pair<uint32_t, uint8_t>, N> entries{};
};
} // namespace

// Unknown names are not rejected: a misspelt "NONE" comes back as a nonzero hash.
uint32_t ParseConnectionType(const char* text)
{
    static const uint32_t none = Platform::HashString("NONE");
    if (!text)
        return 0;
    const uint32_t hash = Platform::HashString(text);
    return hash == none ? 0u : hash;
}

LandmarkAttachmentCullMode ParseCullMode(const char* text)
{
    // The count must equal the rows, since a spare one would leave a null name to be hashed.
    // "IMPORTANT" gives 2, "important" gives 0, which is Invalid.
    static const HashedNames<3> names(NameTable<3>{{{"OPTIONAL", 1}, {"IMPORTANT", 2}, {"PERMANENT", 3}}});
    return static_cast<LandmarkAttachmentCullMode>(names.Find(text, 0));
}

TerrainFollowMode ParseTerrainFollowMode(const char* text)
{
    // Each accepted spelling needs its own row: "Average height" matches neither form and gives
    // Invalid.
    static const HashedNames<8> names(NameTable<8>{{{"NONE", 1},
                                                    {"None", 1},
                                                    {"AVERAGE HEIGHT", 2},
                                                    {"Average Height", 2},
                                                    {"MAXIMUM HEIGHT", 3},
                                                    {"Maximum Height", 3},
                                                    {"PIVOT HEIGHT", 4},
                                                    {"Pivot Height", 4}}});
    return static_cast<TerrainFollowMode>(names.Find(text, 0));
}

BuildingPlacementRule ParsePlacementRule(const char* text)
{
    static const HashedNames<3> names(NameTable<3>{{{"NONE", 1}, {"RIVERSIDE", 2}, {"MOUNTAINSIDE", 3}}});
    return static_cast<BuildingPlacementRule>(names.Find(text, 0));
}

LandmarkRotationType ParseRotationType(const char* text)
{
    // "NONE" shares 0 with the fallback, so callers cannot tell it from unknown text.
    static const HashedNames<4> names(
        NameTable<4>{{{"NONE", 0}, {"ONLY_FIRST_60", 1}, {"DIAGONAL_ONLY", 2}, {"EVERY_60", 3}}});
    return static_cast<LandmarkRotationType>(names.Find(text, 0));
}

CityGeneratorMode ParseCityGeneratorMode(const char* text)
{
    // Unknown or null text reads as Disabled.
    static const HashedNames<3> names(NameTable<3>{{{"DISABLED", 0}, {"HEX_SPINED", 1}, {"HEX_ONLY", 2}}});
    return static_cast<CityGeneratorMode>(names.Find(text, 0));
}
