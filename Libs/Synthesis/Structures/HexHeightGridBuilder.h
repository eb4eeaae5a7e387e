#pragma once
// Height fields at twice the hex resolution: values stamped from rules on the hex classes
// around each detail point, then relaxed by neighbour averaging, so heights blend smoothly
// between hexes of different classes ("LandHexHeightGrid", "ShallowsHeightHexGrid").

#include "Synthesis/AllocatorRef.h"
#include "Synthesis/StructureStore.h"

#include <cstdint>

namespace Synthesis
{
struct HexMap;

struct HexRule
{
    uint32_t classMask;
    int32_t identifier; // -1: none; 0: any hex; else that identifier
};

struct LandRule
{
    uint32_t classMask;
    int32_t identifier;
    uint32_t flags; // bit 0: on an edge with edge mask A; bit 1: with edge mask B
    float value;
};

struct LandHeightDescription
{
    uint32_t classMask = 0;
    float baseValue = 0.0f;
    uint32_t ruleCount = 0;
    const LandRule* rules = nullptr;
    uint32_t outputId = 18;
};

struct ShallowsHeightDescription
{
    uint32_t classMaskA = 0;
    uint32_t classMaskB = 0;
    float valueA = 0.0f;
    float valueB = 0.0f;
    float valueInner = 0.0f;
    uint32_t outputId = 17;
};

// The detail grid and its class bytes (one per point).
struct DetailCanvas
{
    FloatGridPayload* grid;
    uint8_t* classes;
    const HexMap* map;
};

enum class StampMode : uint8_t
{
    All = 0,
    Any = 1,
};

struct StampWrite
{
    bool classByte;
    bool value;
    uint8_t cls;
    float amount;
};

bool HexMatches(const HexRule& rule, int32_t primaryClass, int32_t identifier);
void DetailStamp(DetailCanvas& canvas, const HexRule& rule, bool checkEdgeA, bool checkEdgeB, StampMode mode,
                 const StampWrite& write);
void DetailClassFill(DetailCanvas& canvas, uint8_t cls, float value);
// False (grid unchanged) when the copy cannot be had.
bool DetailSmooth(DetailCanvas& canvas, uint8_t classBits, uint32_t iterations, const AllocatorRef& scratch);
uint8_t* AllocateByteGrid(int32_t width, int32_t height, const AllocatorRef& reference);
} // namespace Synthesis
