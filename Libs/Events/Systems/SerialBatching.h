#pragma once
// Multi-record Serial posts of the user interface: hex highlights in records of 255 hexes
// and lens clears in records of 64.
#include <cstdint>

#include "Events/Systems/SerialPayloads.h"

namespace Events
{

// Highlight names and the mode hashes that select them.
constexpr uint32_t kPlacementHighlightMode = 0xC8A93932; // "PlacementHexHighlight", layer 52
constexpr uint32_t kMovementHighlightMode = 0xEC9C1264;  // "MovementHexHighlight", layer 53
constexpr uint32_t kAttackHighlightMode = 0x5BE1E3A1;    // "AttackHexHighlight", layer 51

// Posts HexHighlightChanged records for the plots (index = y * mapWidth + x, taken as unsigned;
// x and y stored whole), then LensLayerOn
// with the layer; with show clear or no plots, one empty record and LensLayerOff. An unknown
// mode or a map width below 1 posts nothing. A full queue ends the operation at that record.
// Returns the number of HexHighlightChanged records posted.
uint32_t PostHexHighlight(uint32_t modeHash, bool show, const int32_t* plots, uint32_t count, int32_t mapWidth);

// Writes the plot indices of list positions first.. (at most room of them) into plots and
// returns how many it wrote; fewer than room ends the list there.
using PlotBatchReader = uint32_t (*)(void* context, uint32_t first, uint32_t room, int32_t* plots);
// The same records, the plots read a record's worth at a time (at most 255) from the reader,
// so a caller's list needs no copy of its own.
uint32_t PostHexHighlight(uint32_t modeHash, bool show, uint32_t count, int32_t mapWidth, PlotBatchReader read,
                          void* context);

// Posts LensClear records of at most 64 hexes each (whole-layer flag 0); a record whose
// reservation fails is skipped. Returns the number posted.
uint32_t PostLensClearHexes(uint8_t layer, const SerialEvent::HexEntry* hexes, uint32_t count);

} // namespace Events
