#pragma once
// The lighting of a leader scene: three cube textures (environment, irradiance of the actors,
// irradiance of the hair) and the directional lights in stored order. Despite their names the
// cube fields are m_Textures indices; one at or past the texture count means the renderer's
// built-in black cube.
#include "BLP/Entries/EntryOperations.h"
#include "Types/Math/ZhqVector.h"

class Leader_LightRig_PackageEntry : public BLP::PackageAssetEntry
{
public:
    struct Light
    {
        ZhqVector3 dir{}; // not necessarily of unit length
        ZhqVector3 intensity{};
        bool casts_shadows = false; // read through CastsShadows

        // The stored byte may hold any value, which a bool must not.
        bool CastsShadows() const { return BLP::StoredFlag(&casts_shadows); }
        uint8_t m_Padding25[3] = {};
    };

    enum class Cube : uint32_t
    {
        Environment,
        Irradiance,
        StrandIrradiance,
    };

    Leader_LightRig_PackageEntry() = default;
    // Frees the lights' block unless it lies in package memory.
    ~Leader_LightRig_PackageEntry() override;
    BLP_ENTRY_NAMING

    // The texture entry of a cube; null when its index is at or past the package's texture
    // count (the built-in black cube takes its place).
    const BLP::TextureEntry* GetCubeTexture(const BLP::Package& package, Cube cube) const;

    uint32_t environment_cube_handle = 0;
    uint32_t irradiance_cube_handle = 0;
    uint32_t strand_irradiance_cube_handle = 0;
    uint32_t m_Padding60 = 0;
    BLP::BLPVector<Light> lights;
};

static_assert(sizeof(Leader_LightRig_PackageEntry::Light) == 28 && alignof(Leader_LightRig_PackageEntry::Light) == 4 &&
                  offsetof(Leader_LightRig_PackageEntry::Light, intensity) == 12 &&
                  offsetof(Leader_LightRig_PackageEntry::Light, casts_shadows) == 24,
              "a rig light is 28 bytes");
static_assert(sizeof(Leader_LightRig_PackageEntry) == 88, "a leader light rig is 88 bytes");
BLP_ASSERT_OFFSET(Leader_LightRig_PackageEntry, environment_cube_handle, 48)
BLP_ASSERT_OFFSET(Leader_LightRig_PackageEntry, irradiance_cube_handle, 52)
BLP_ASSERT_OFFSET(Leader_LightRig_PackageEntry, strand_irradiance_cube_handle, 56)
BLP_ASSERT_OFFSET(Leader_LightRig_PackageEntry, lights, 64)
