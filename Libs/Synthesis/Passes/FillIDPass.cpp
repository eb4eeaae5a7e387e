/*
 * Overwrites the tile's whole ID grid with one configured word.
 */
#include "Synthesis/Passes/FillIDPass.h"

#include "Synthesis/JobContext.h"

namespace Synthesis
{
void FillIDPass::ProcessTile(JobContext&, const Tile&, JobData& data)
{
    data.ids.Fill(value);
}
} // namespace Synthesis
