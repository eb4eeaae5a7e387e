/*
 * Resolves the cube indices of a light rig to texture entries of its package and gives back the
 * block of lights.
 */
#include "BLP/Entries/LeaderLightRigEntry.h"

Leader_LightRig_PackageEntry::~Leader_LightRig_PackageEntry()
{
    lights.Release(); // a block in package memory is not freed
}

const BLP::TextureEntry* Leader_LightRig_PackageEntry::GetCubeTexture(const BLP::Package& package, Cube cube) const
{
    // Any value besides Environment and Irradiance selects the hair cube.
    const uint32_t index = cube == Cube::Environment  ? environment_cube_handle
                           : cube == Cube::Irradiance ? irradiance_cube_handle
                                                      : strand_irradiance_cube_handle;
    return index < package.m_Textures.Size() ? &package.m_Textures[index] : nullptr;
}
