/*
 * Tears down a landmark's vectors and checks its stored indices against the package's resource
 * counts.
 */
#include "BLP/Entries/LandmarkEntry.h"

LandmarkPackageEntry::~LandmarkPackageEntry()
{
    // Must run before the Release below, since it walks the elements of that block.
    for (AttachmentPointCookData& point : m_AttachmentPointCookData)
        point.m_ValueSet.~ValueSet();
    m_AttachmentPointCookData.Release();
    m_Obstruction.Release();
    m_DecalDescs.Release();
}

bool LandmarkPackageEntry::CheckIndices(const BLP::Package& package) const
{
    const uint32_t textures = package.m_Textures.Size();
    for (const DecalDesc& decal : m_DecalDescs)
    {
        // With 4 textures, index 3 or 0xFFFFFFFF passes and 4 fails; the buffer indices have no
        // none value.
        if (!BLP::IsIndexIn(decal.nVBIndex, package.m_VBs.Size(), false) ||
            !BLP::IsIndexIn(decal.nIBIndex, package.m_IBs.Size(), false) ||
            !BLP::IsIndexIn(decal.nBaseColorTexIndex, textures, true) ||
            !BLP::IsIndexIn(decal.nHeightmapTexIndex, textures, true) ||
            !BLP::IsIndexIn(decal.nSpecTexIndex, textures, true) ||
            !BLP::IsIndexIn(decal.nFOWColorTexIndex, textures, true))
            return false;
    }
    return m_Obstruction.CheckIndices();
}
