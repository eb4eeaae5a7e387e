#pragma once
// The package form of one lighting environment: its cube texture, the sun and the
// quadratic spherical-harmonic lighting.
#include "BLP/Entries/EntryOperations.h"
#include "Types/Math/SphericalHarmonics.h"

class GameEnvironmentPackageEntry : public BLP::PackageAssetEntry
{
public:
    BLP_ENTRY_NAMING

    // False unless the cube is null or one of the package's texture entries.
    bool CheckIndices(const BLP::Package& package) const;

    BLP::BLPPtr<BLP::TextureEntry> m_pCube;
    ZhqVector3 m_vSunDirection{};
    ZhqVector3 m_vSunIntensity{};
    Types::SHQuadratic_RGB m_kSHCoeffs; // filled from the package
};

static_assert(sizeof(GameEnvironmentPackageEntry) == 192, "an environment entry is 192 bytes");
BLP_ASSERT_OFFSET(GameEnvironmentPackageEntry, m_pCube, 48)
BLP_ASSERT_OFFSET(GameEnvironmentPackageEntry, m_vSunDirection, 56)
BLP_ASSERT_OFFSET(GameEnvironmentPackageEntry, m_vSunIntensity, 68)
BLP_ASSERT_OFFSET(GameEnvironmentPackageEntry, m_kSHCoeffs, 80)
