#pragma once
// The player's rendering settings of "GraphicsOptions.txt": the record the renderer set-up
// and the world-view systems read, its keys in the options store (section, help text, range),
// the defaults of the adapter's performance level and the "PerformanceImpact" and
// "MemoryImpact" presets. Loading, in this order: SetDefaults, ApplyPerformanceLevel,
// Register into a fresh store, the store loads the file and the command line, ApplyPresets,
// (at start-up) the store saves, Read.
#include <cstdint>

namespace AppHost
{
class Config;
}
struct SelectedGraphicsAdapter;

struct GraphicsOptions
{
    static constexpr uint32_t kFileVersion = 10;
    static constexpr uint32_t kColorFormat = 24; // the back buffer's 10:10:10:2 format

    int32_t availableViews = 2; // 0 strategic only, 1 3-D only, 2 both
    int32_t vfxDetailLevel = 1;
    int32_t clutterDetailLevel = 1;
    int32_t performanceImpact = 2;
    int32_t memoryImpact = 2;
    double timeOfDaySetting = 11.5; // "DefaultTimeOfDay", hours, while the time does not cycle
    bool animatedTimeOfDay = false; // "AmbientTimeOfDay"
    bool vsync = true;
    int32_t refreshRateInHz = 60;
    int32_t msaaSamples = 1;
    int32_t msaaQuality = 0;
    bool forceImmediateContext = false;
    bool discardCompute = false;
    bool forceDebugLayer = false;
    int32_t rootSignature11 = -1; // -1: the platform decides
    int32_t asyncCompute = 1;
    int32_t splitScreenMultiGpu = 0;
    bool uiOnlyRendering = false;
    int32_t overlayResolution = 4096;
    int32_t shadowmapResolution = 4096;
    int32_t aoDepthResolution = 2048;
    int32_t aoRenderResolution = 2048;
    int32_t ssReflectPasses = 4;
    bool useLowResWater = false;
    bool reducedTerrainMaterials = false;
    bool lowQualityTerrainShading = false;
    int32_t fowMaskResolution = 1024; // "TerrainHeightMaskResolution"
    int32_t terrainQuality = 0;       // the defaults leave it alone
    int32_t terrainSynthesisDetailLevel = 0;
    bool lowQualityWaterShading = true;
    bool aoEnabled = true;
    bool bloomEnabled = true;
    bool shadowsEnabled = true;
    bool screenSpaceOverlayEnabled = false;
    bool dynamicLightingEnabled = true;
    bool reducedAssetTextures = false;
    int32_t leaderQuality = 0;

    // The built-in defaults (TerrainQuality and TerrainSynthesisDetailLevel keep their values).
    void SetDefaults();
    // The level's impacts and MSAA, and one line to "Startup.log"; at most 4 GiB of memory
    // gives MemoryImpact 0.
    void ApplyPerformanceLevel(const SelectedGraphicsAdapter& adapter);
    void ApplyPerformanceLevel(const SelectedGraphicsAdapter& adapter, uint64_t physicalMemory);
    // Sets the store's version and adds every key in file order, this record's values as
    // the defaults (the debugging switches get fixed ones). Null: nothing.
    void Register(AppHost::Config* store) const;
    // Copies the store into the record; an MSAA of -1 becomes the adapter's maximum, a
    // "DefaultTimeOfDay" that is not finite the registered default.
    void Read(const AppHost::Config& store, const SelectedGraphicsAdapter& adapter);

    // The record a load with both master keys at 0 (the low profile) gives on an adapter
    // without MSAA.
    static GraphicsOptions LowProfile();

    // Clamps every key to its range and to what the adapter and device can do. Null: nothing.
    static void Validate(AppHost::Config* store, const SelectedGraphicsAdapter& adapter);
    // Validate, then the presets of the two master keys. Null: nothing.
    static void ApplyPresets(AppHost::Config* store, const SelectedGraphicsAdapter& adapter);
};

// By section and key name; missing names or keys do nothing (0 from GetOptionInt).
void ClampOption(AppHost::Config* store, const char* section, const char* key, int32_t min, int32_t max);
int32_t GetOptionInt(const AppHost::Config* store, const char* section, const char* key);
void SetOptionInt(AppHost::Config* store, const char* section, const char* key, int32_t value);

// One key of the options file, in file order (GraphicsOptionsKeys.cpp).
struct GraphicsOptionKey
{
    enum class Kind : uint8_t
    {
        kInt,
        kBool,
        kTime, // the one floating-point key
    };
    enum class Range : uint8_t
    {
        kClamped,   // min ... max
        kUnlimited, // never clamped
        kSpecial,   // Validate's own rule
    };
    const char* section;
    const char* key;
    const char* help;
    Range range;
    int32_t min;
    int32_t max;
    Kind kind;
    int32_t GraphicsOptions::*intField;
    bool GraphicsOptions::*boolField;
    bool registersFixed; // registered with fixedDefault instead of the record's value
    int32_t fixedDefault;
};
constexpr uint32_t kGraphicsOptionKeyCount = 37;
extern const GraphicsOptionKey kGraphicsOptionKeys[kGraphicsOptionKeyCount];
