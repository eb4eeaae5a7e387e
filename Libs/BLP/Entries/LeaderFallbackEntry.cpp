/*
 * Requires an existing texture, so a package without textures always fails.
 */
#include "BLP/Entries/LeaderFallbackEntry.h"

bool LeaderFallbackPackage_Entry::CheckIndices(const BLP::Package& package) const
{
    return h_tx < package.m_Textures.Size();
}
