#pragma once
// The draw settings the world view shares with its model-drawing art consumers each time a game
// loads: the scene's resource handles in the order of a model library's block of scene handles
// (the material binder and the fog-of-war draw builder read them from there, so every model the
// library compiles afterwards binds them) and whether asset textures load reduced.
#include <cstdint>

struct ModelDrawSettings
{
    enum Handle : uint32_t
    {
        kEnvironmentCubes, // the game lighting's blended environment cubes
        kBeckmanLUT,
        kGGXLUT,
        kShadowMap,
        kOpacityShadowMap,
        kFogMeshHandleSet, // the fog-of-war meshes' handle set (their plain pass's constant handle)
        kFogMask,          // "FOWMask"
        kLightIndexRanges, // the lighting grid's two
        kFlattenedLightInfo,
        kPrimaryOverlay,
        kScreenSpaceOverlay,
        kModelHatches, // the fog's two values: its model hatch array and model parchment
        kModelParchment,
        kHandleCount
    };
    // Until the world view fills them: the built-in black texture array and white texture stand
    // for the fog's hatches and parchment, nothing for the rest.
    uint16_t handles[kHandleCount] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 4};
    bool reducedAssetTextures = false;

    bool operator==(const ModelDrawSettings&) const = default;
};

// An art consumer's copy of the settings. A consumer whose models load through a library of its
// own hands them on to it (ApplyDrawSettings); the others draw models of another consumer's
// library, which holds the same settings.
class ModelDrawSettingsHolder
{
public:
    void SetDrawSettings(const ModelDrawSettings& settings)
    {
        m_DrawSettings = settings;
        ApplyDrawSettings();
    }
    const ModelDrawSettings& GetDrawSettings() const { return m_DrawSettings; }

protected:
    ~ModelDrawSettingsHolder() = default;
    virtual void ApplyDrawSettings() {}

    ModelDrawSettings m_DrawSettings;
};
