#pragma once
// The demo's structures: a generated wrapping map (continents, mountains, ice caps) through
// the structure builders, written as SVG (coast, ice and ridge graphs), PGM (the two height
// grids) and text tables (placements and clutter instances).

namespace SynthesisDemo
{
int WriteStructures(const char* folder);
} // namespace SynthesisDemo
