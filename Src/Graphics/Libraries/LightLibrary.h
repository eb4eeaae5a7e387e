#pragma once
// Lights that art attaches to effects and models: each package light becomes a small entry
// with the parameters of a generic point light (none for other classes), the time of day it
// shines at and whether it takes the light-map weight. The entry named "LT_Warning" is kept at
// hand; it is looked up again after every pass and unload, so it never outlives its package.
#include <cstdint>

#include "Graphics/ArtDefs/AssetLibrary.h"

// A generic point light: intensity per channel (colour on the 0-255 scale times intensity /
// 255), radius and attenuation.
struct LightPointParams
{
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float radius = 0.0f;
    float attenuation = 0.0f;
};

struct LightEntry
{
    BLP::PackageEntryRef m_Header;
    LightPointParams* m_pPointLight = nullptr; // owned; null unless a generic point light
    uint32_t m_nTimeOfDayHash = 0;
    uint8_t m_bApplyLightMapWeight = 0;

    static LightEntry* FromHeader(BLP::PackageEntryRef* header) { return reinterpret_cast<LightEntry*>(header); }
};

class LightLibrary final : public AssetLibrary
{
public:
    explicit LightLibrary(const char* name = "Light");
    ~LightLibrary() override;

    BLP::PackageEntryRef* AllocateEntry(BLP::PackageAssetEntry* entry) override;
    void FreeEntry(BLP::PackageEntryRef* entry) override;
    void FinishLoad() override;
    void CreateEntry(BLP::PackageEntryRef* reference, BLP::PackageAssetEntry* entry) override;
    void ReleaseEntry(BLP::PackageEntryRef* reference) override;
    void UnloadPackage(BLP::PackageRecord* record) override;

    const LightEntry* GetWarningEntry() const { return m_pWarning; }
    // The class of the lights that get point-light parameters.
    static uint32_t GetGenericPointLightHash();

private:
    LightEntry* m_pWarning = nullptr;
};
