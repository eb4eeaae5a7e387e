#pragma once
// The cell work of the class mask's blocks: the plain fill of a block inside the class, the
// doubled-lattice rule of a boundary block and the contour strip's quads. The lattice rule and
// the strip each come twice: cell by cell, as the rule reads, and by runs of cells that are
// certain to give the same answer, which sets the very same cells for a fraction of the work.
// For the lattice a run is a span of a row whose every reachable lattice point agrees; the
// other cells are rounded exactly as the rule rounds them, several at a time. For the strip a
// cell whose float result could go either way is still tested on its own.

#include "Synthesis/Grid.h"
#include "Synthesis/PassFrame.h"
#include "Synthesis/Passes/PartitionMaskPass.h"
#include "Synthesis/Tiling.h"

#include "Types/Math/ZhqMatrixRow.h"

#include <cstdint>

namespace Synthesis
{
struct JobData;
struct Tile;

namespace MaskFill
{
struct Parameters
{
    ZhqMatrixRow matrix; // cells onto the doubled hex lattice
    Rect coreBounds;
    Int2 hexMapSize;
    uint32_t hexClassMask;
    uint32_t conditionMask;
    uint32_t keepMask;
    uint32_t setBits;
    const uint32_t* classBits;
    JobData* data;
    const Tile* tile;
    const PartitionMaskPass::Bin* bins;
    const Float2* quads;
    int32_t globalColumns;
};

// Every cell of the block.
void Uniform(const Parameters& p, const Rect& block);

// The cells nearest a doubled-lattice point whose hexes (its own, or the two of an edge
// midpoint) are all of the class.
void Lattice(const Parameters& p, const Rect& block);
void LatticeByCell(const Parameters& p, const Rect& block);

// The cells strictly inside a quad of the block's bin (flagsA), the block seen at its wrapped
// place on the map.
void Strip(const Parameters& p, const BlockEntry& block);
void StripByCell(const Parameters& p, const BlockEntry& block);
} // namespace MaskFill
} // namespace Synthesis
