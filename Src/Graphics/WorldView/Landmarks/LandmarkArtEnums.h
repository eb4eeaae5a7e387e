#pragma once
// The enumerations of the landmark art and their parsers: each hashes the text (FNV-1a) and
// compares it with the hashes of its names, so matching is by exact text; an absent text
// (null) reads as the table says.
#include <cstdint>

enum class LandmarkAttachmentCullMode : uint8_t
{
    Invalid = 0, // repaired to Optional by the asset reader
    Optional = 1,
    Important = 2,
    Permanent = 3,
};

enum class TerrainFollowMode : uint8_t
{
    Invalid = 0, // repaired to None by the asset reader
    None = 1,
    AverageHeight = 2,
    MaximumHeight = 3,
    PivotHeight = 4,
};

enum class BuildingPlacementRule : uint8_t
{
    Invalid = 0,
    None = 1,
    Riverside = 2,
    Mountainside = 3,
};

enum class LandmarkRotationType : uint8_t
{
    None = 0,
    OnlyFirst60 = 1,  // 0 or 60 degrees
    DiagonalOnly = 2, // 0, 60, 180 or 240 degrees
    Every60 = 3,
};

enum class CityGeneratorMode : uint8_t
{
    Disabled = 0,
    HexSpined = 1,
    HexOnly = 2,
};

// 0 for "NONE" and an absent text, else the text's hash (an open set of names).
uint32_t ParseConnectionType(const char* text);
LandmarkAttachmentCullMode ParseCullMode(const char* text);
// Upper-case and title-case forms ("MAXIMUM HEIGHT", "Maximum Height").
TerrainFollowMode ParseTerrainFollowMode(const char* text);
BuildingPlacementRule ParsePlacementRule(const char* text);
LandmarkRotationType ParseRotationType(const char* text);
CityGeneratorMode ParseCityGeneratorMode(const char* text);
