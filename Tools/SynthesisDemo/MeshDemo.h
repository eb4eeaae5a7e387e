#pragma once
// The demo's terrain cell meshes: a fixture tile (a bump and two materials) exported into its
// cells; one cell's geometry and material meshes are written as OBJ, and every cell's
// triangle and vertex counts as a table on stdout.

namespace SynthesisDemo
{
int WriteMeshes(const char* objPath);
} // namespace SynthesisDemo
