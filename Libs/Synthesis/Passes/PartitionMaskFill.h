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
// The doubled-lattice points the cells of a block of kBlock x kBlock round to, kept once for
// the whole map. Where every coefficient of the float map lies on a power-of-two grid and the
// terms stay small, no product or sum rounds, and neither does the rounding's own arithmetic:
// a block whose origin moves the map by whole lattice steps then rounds as this reference
// does, each point moved by those steps. Only exact halves tell the blocks apart (half away
// from zero goes by the sign), so the reference is kept once for each sign of the three cube
// components; a row whose components take both signs is rounded as before.
struct LatticeTable
{
    static constexpr int32_t kSide = PartitionMaskPass::kBlock;
    static constexpr int32_t kMaxPoints = 256;
    static constexpr int32_t kMaxPairs = kSide * kSide;
    struct Signs
    {
        bool ready;
        uint16_t pointCount;
        int32_t q[kMaxPoints], r[kMaxPoints]; // the rounded points, as for the block at the origin
        // Per reference row, the points its cells round to, each with the cells (bit i for
        // column i) that round to it.
        uint16_t rowStart[kSide + 1];
        uint8_t point[kMaxPairs];
        uint32_t cells[kMaxPairs];
    };
    bool exact;
    double coefficients[4][2]; // the map's, times 2^scaleShift: whole numbers
    int32_t scaleShift;
    Signs signs[8]; // bit 0: u below zero, bit 1: v, bit 2: w
};

// False, with the table unusable, when the map is not exact on a power-of-two grid.
bool BuildLatticeTable(const ZhqMatrixRow& matrix, LatticeTable& table);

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
    const LatticeTable* lattice; // may be null: every boundary cell is then rounded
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
