#include "BLP/Entries/StrategicViewEntries.h"

StrategicView_TerrainBlendPackageEntry::~StrategicView_TerrainBlendPackageEntry()
{
    m_Textures.Release(); // an array in package memory is not freed
}
