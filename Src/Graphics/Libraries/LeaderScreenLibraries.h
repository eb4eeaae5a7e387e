#pragma once
// The small libraries of the leader screen and the scene lighting: still pictures shown in
// place of a leader's scene (their texture exists only while shown), the light rigs of the
// leader scene, and the game environment (cube, sun, spherical-harmonic lighting). Plain
// entries: the library header, then the entry's values.
#include <cstdint>

#include "BLP/Entries/LeaderLightRigEntry.h"
#include "Graphics/ArtDefs/AssetLibrary.h"
#include "Types/Math/SphericalHarmonics.h"
#include "Types/Math/ZhqVector.h"

namespace BLP
{
class TextureEntry;
}

struct LeaderFallbackEntry
{
    BLP::PackageEntryRef m_Header;
    uint32_t m_nTextureIndex = 0;
    uint16_t m_hTexture = 0;
    uint32_t m_nWidth = 0;
    uint32_t m_nHeight = 0;
    uint8_t m_bResident = 0;

    // Creates the picture's texture unless it is resident already.
    void MakeResident();
    // Releases the texture and forgets its handle and size.
    void Evict();

    static LeaderFallbackEntry* FromHeader(BLP::PackageEntryRef* header)
    {
        return reinterpret_cast<LeaderFallbackEntry*>(header);
    }
};

struct LeaderLightRigEntry
{
    using Light = Leader_LightRig_PackageEntry::Light;
    static constexpr uint16_t kBlackCube = 3; // the renderer's built-in black cube

    BLP::PackageEntryRef m_Header;
    uint16_t m_hEnvironmentCube = kBlackCube;
    uint16_t m_hIrradianceCube = kBlackCube;
    uint16_t m_hStrandIrradianceCube = kBlackCube;
    Light* m_pLights = nullptr; // owned
    uint32_t m_nLightCapacity = 0;
    uint32_t m_nLightCount = 0;

    static LeaderLightRigEntry* FromHeader(BLP::PackageEntryRef* header)
    {
        return reinterpret_cast<LeaderLightRigEntry*>(header);
    }
};

struct GameEnvironmentEntry
{
    BLP::PackageEntryRef m_Header;
    uint16_t m_hCube = 0;
    Types::SHQuadratic_RGB m_kSHCoeffs{};
    ZhqVector3 m_vSunDirection{};
    ZhqVector3 m_vSunIntensity{};

    static GameEnvironmentEntry* FromHeader(BLP::PackageEntryRef* header)
    {
        return reinterpret_cast<GameEnvironmentEntry*>(header);
    }
};

class LeaderFallbackLibrary final : public AssetLibrary
{
public:
    explicit LeaderFallbackLibrary(const char* name = "LeaderFallback");

    BLP::PackageEntryRef* AllocateEntry(BLP::PackageAssetEntry* entry) override;
    void CreateEntry(BLP::PackageEntryRef* reference, BLP::PackageAssetEntry* entry) override;
    void UnloadPackage(BLP::PackageRecord* record) override;
};

class LeaderLightRigLibrary final : public AssetLibrary
{
public:
    explicit LeaderLightRigLibrary(const char* name = "LeaderLighting");

    BLP::PackageEntryRef* AllocateEntry(BLP::PackageAssetEntry* entry) override;
    void FreeEntry(BLP::PackageEntryRef* entry) override;
    void LoadResources() override;
    void CreateEntry(BLP::PackageEntryRef* reference, BLP::PackageAssetEntry* entry) override;
    void ReleaseEntry(BLP::PackageEntryRef* reference) override;
    void UnloadPackage(BLP::PackageRecord* record) override;
};

class GameEnvironmentLibrary final : public AssetLibrary
{
public:
    explicit GameEnvironmentLibrary(const char* name = "GameLighting");

    BLP::PackageEntryRef* AllocateEntry(BLP::PackageAssetEntry* entry) override;
    void LoadResources() override;
    void BeforePackageUnload(BLP::PackageRecord* record) override;
    void CreateEntry(BLP::PackageEntryRef* reference, BLP::PackageAssetEntry* entry) override;
};

// The texture record of a single-texture entry (fog-of-war textures, colour keys, game
// environments); null for other entries or a reference that resolves to none.
BLP::TextureEntry* GetEntryTextureRecord(const BLP::PackageEntryRef* reference);
