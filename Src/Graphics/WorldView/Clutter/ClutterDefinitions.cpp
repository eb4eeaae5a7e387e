/*
 * Keeps the foliage sets, compares them by address for blending and blocking, and empties its
 * tables on Configure, Shutdown and destruction.
 */
#include "Graphics/WorldView/Clutter/ClutterDefinitions.h"

bool FoliageSet::BlendsWith(const FoliageSet* other) const
{
    for (uint32_t i = 0; i < blendCount; ++i)
        if (blends[i] == other)
            return true;
    return false;
}

bool FoliageSet::Blocks(const FoliageSet* other) const
{
    for (uint32_t i = 0; i < blockCount; ++i)
        if (blocks[i] == other)
            return true;
    return false;
}

ClutterDefinitions::~ClutterDefinitions()
{
    Shutdown();
}

void ClutterDefinitions::Configure(AssetObjects::ArtDefSet&)
{
    Shutdown();
}

// The first set with the id wins. The pointer leads into m_Sets, so it is dead after Configure or
// Shutdown.
const FoliageSet* ClutterDefinitions::FindSet(uint32_t id) const
{
    for (const FoliageSet& set : m_Sets)
        if (set.id == id)
            return &set;
    return nullptr;
}

void ClutterDefinitions::Shutdown()
{
    m_Sets.clear();
    m_Relations.Reset();
}
