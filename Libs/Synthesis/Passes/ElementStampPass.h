#pragma once
// "MountainElements", "NaturalWonders", "RiverSources": the placed elements of an element set
// stamped into the terrain. Each owns the hexes of its footprint (the later of two sharing a
// hex wins) and blends its height image and writes its material image, turned by its
// rotation, into the cells over those hexes. Runs on the tile job's own thread.

#include "Synthesis/Grid.h"
#include "Synthesis/Tiling.h"
#include "Synthesis/MapPass.h"
#include "Synthesis/Passes/ImageView.h"
#include "Synthesis/Structures/ElementSetBuilder.h"

#include "Types/Math/ZhqMatrixRow.h"

#include <cstdint>

namespace Synthesis
{
struct HexMap;

// What an element type's data words hold: a height view, then blend and material views, at the
// detail level being built. A view without texels, or with a size of 0, is absent.
struct ElementHeightData
{
    float bias, valueOffset; // a sample is texel * valueScale + valueOffset
    float toTexel, valueScale;
    const uint8_t* texels;
    int32_t rowPitch, width, height, width2, height2;
};
struct ElementMaskData
{
    const uint8_t* texels;
    int32_t rowPitch, width, height, width2, height2, zero;
};
struct ElementImageData
{
    ElementHeightData height;
    ElementMaskData blend;
    ElementMaskData material;
};
static_assert(sizeof(ElementImageData) == kElementDataWords * 4, "element data words hold the three views");

// A placed element as the stamp reads it.
struct StampElement
{
    int32_t q, r, s;
    uint32_t rotation;
    Rect bounds; // cells covered by its images, both ends included
    ImageView height, blend, material;
};

class ElementStampPass : public MapPass
{
public:
    void SetupGlobal(const Input& input, JobContext& context, const AllocatorRef& persistent,
                     const AllocatorRef& temporary) override;
    void Release(const AllocatorRef& persistent, LogLines* log) override;
    void ProcessTile(JobContext& context, const Tile& tile, JobData& data) override;

    const uint32_t* idTable = nullptr; // 256 ID words, indexed by material texels
    uint32_t cellMask = 0;             // only cells whose ID word matches it are stamped
    uint32_t idFlag = 0;               // ORed into every material written
    float baseHeight = 0.0f;           // added to the height image's values
    int32_t cellsPerHex = 1;
    uint32_t elementSetId = 0;

    // The elements in set order, from set-up to release (for tools and tests).
    const StampElement* Elements() const { return m_elements; }
    uint32_t ElementCount() const { return m_elementCount; }
    // Per hex of the map: 0, or the index + 1 of the element that owns it.
    const uint16_t* Owners() const { return m_owner; }

private:
    void StampCopy(uint32_t index, int32_t shift, const Tile& tile, JobData& data) const;

    ZhqMatrixRow m_cellToHex;
    Int2 m_gridSize;
    Int2 m_hexMapSize;
    uint16_t* m_owner = nullptr;
    StampElement* m_elements = nullptr;
    uint32_t m_elementCount = 0;
};
} // namespace Synthesis
