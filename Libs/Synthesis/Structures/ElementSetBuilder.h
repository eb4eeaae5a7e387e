#pragma once
// Element sets: multi-hex terrain pieces (natural wonders, river sources, mountain pieces)
// whose footprints of up to 37 hexes place where every hex meets its requirements, in a
// reproducible order of types and rotations, marking the hexes they occupy.

#include "Synthesis/AllocatorRef.h"
#include "Synthesis/StructureStore.h"

#include <cstdint>

namespace Synthesis
{
struct StructureBuildRecord;
struct HexMap;
struct HexMapCell;

inline constexpr uint32_t kFootprintCells = 37;
inline constexpr uint32_t kElementDataWords = 28;

struct FootprintCell
{
    uint32_t requiredId;    // 0: any
    uint32_t primaryMask;   // bit n allows primary class n
    uint32_t secondaryMask; // bit n allows secondary class n
    uint8_t requireA;
    uint8_t forbidA;
    uint8_t requireB;
    uint8_t forbidB;
    uint8_t occupies;
};

struct ElementType
{
    uint32_t flags; // bit 0: never rotated
    uint32_t typeId;
    FootprintCell footprint[kFootprintCells];
    uint32_t elementData[kElementDataWords];
};

// Integer 4 x 4 matrix for row vectors (q, r, s, 1), translation in the last row.
struct IntMatrix4
{
    int32_t m[4][4];
};

struct ElementSetDescription
{
    int32_t seed = 34234;
    uint32_t rotationCount = 6;
    uint32_t typeCount = 0;
    const ElementType* types = nullptr;
    const IntMatrix4* rotations = nullptr;
    uint32_t outputId = 0;
    uint32_t occupancyId = 0;
};

struct PlacedElement
{
    int32_t q, r, s;
    uint32_t rotation;
    uint32_t typeId;
    FootprintCell footprint[kFootprintCells];
    uint32_t elementData[kElementDataWords];
};

// The six rotations the element sets use: (q, r, s), (-r, -s, -q), (s, q, r), (-q, -r, -s),
// (r, s, q), (-s, -q, -r).
const IntMatrix4* ElementRotations();
// Centre, then rings 1-3 corner by corner: 37 cube offsets (q, r, s).
void FootprintOrder(int32_t (&order)[kFootprintCells][3]);

bool CellMatches(const HexMapCell& cell, const FootprintCell& footprint);
bool ElementFits(const ShortGridPayload* occupancy, const HexMap& map, const FootprintCell* footprint,
                 const IntMatrix4& placement, const int32_t (&order)[kFootprintCells][3]);
// One placement pass; with no records it only counts (and still marks the occupancy it is
// given). Never writes more than `capacity` records.
uint32_t PlaceElements(PlacedElement* records, uint32_t capacity, const StructureBuildRecord& build,
                       ShortGridPayload* occupancy, const ElementSetDescription& description,
                       const AllocatorRef& scratch);
} // namespace Synthesis
