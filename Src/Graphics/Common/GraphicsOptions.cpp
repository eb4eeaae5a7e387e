/*
 * Describes the rendering options in one table of keys and moves their values between the options
 * record and the configuration store. Register writes the record's values as store defaults,
 * Validate and ApplyPresets then rewrite the store, and Read copies the result back, so a preset
 * has no effect on a record until Read runs. Each table row points at its record member, which
 * lets the same loops serve integer and boolean keys. The impact presets are separate tables that
 * refer to keys by name. The validating and preset steps write a value only when it changes.
 */
#include "Graphics/Common/GraphicsOptions.h"

#include "Graphics/Common/GraphicsHardware.h"
#include "Graphics/Renderer.h"

#include "AppHost/Config.h"
#include "Platform/Log.h"
#include "Platform/Memory.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>
#include <string_view>

namespace
{
using Key = GraphicsOptionKey;
using G = GraphicsOptions;
constexpr Key::Range kClamped = Key::Range::kClamped;
constexpr Key::Range kUnlimited = Key::Range::kUnlimited;
constexpr Key::Range kSpecial = Key::Range::kSpecial;

// Binds a key to an integer member. The min and max bounds are applied by the clamping loop only
// for kClamped keys; for kSpecial ones Validate decides whether to use them.
constexpr Key Int(const char* section, const char* key, const char* help, Key::Range range, int32_t min, int32_t max,
                  int32_t G::*field)
{
    return {section, key, help, range, min, max, Key::Kind::kInt, field, nullptr, false, 0};
}

// The range 0 to 1 makes clamping fold other numbers into a boolean: 5 becomes 1 and -3 becomes 0.
// The integer member pointer stays null, so users must check kind before following either pointer.
constexpr Key Bool(const char* section, const char* key, const char* help, Key::Range range, bool G::*field)
{
    return {section, key, help, range, 0, 1, Key::Kind::kBool, nullptr, field, false, 0};
}

// Works on a copy of the key and returns it. Only the registered default is fixed; Read still
// stores the final value in the record. So asyncCompute starts at 1 in a new record but is
// registered as -1, and Read gives -1 unless something changed the store.
constexpr Key Fixed(Key key, int32_t value)
{
    key.registersFixed = true;
    key.fixedDefault = value;
    return key;
}
} // namespace

// Array order is registration order. A new row needs kGraphicsOptionKeyCount raised with it: too
// small a count does not compile, and too large a one leaves a zeroed row with null names that the
// loops would still visit. Key names must be unique across sections, because KeyNamed compares the
// key and ignores the section.
extern constexpr GraphicsOptionKey kGraphicsOptionKeys[kGraphicsOptionKeyCount] = {
    Int("Video", "PerformanceImpact",
        "Overrides all other options to achieve desired performance profile. Must be set to -1 for changes "
        "in this file to be applied.",
        kClamped, -1, 4, &G::performanceImpact),
    Int("Video", "MemoryImpact",
        "Overrides all other options to achieve desired memory profile. Must be set to -1 for changes in "
        "this file to be applied.",
        kClamped, -1, 4, &G::memoryImpact),
    Int("Video", "MSAA", "MSAA sample count.  0 ==> 1. -1 ==> Max available", kSpecial, 0, 0, &G::msaaSamples),
    Int("Video", "MSAAQuality", "MSAA quality, enables EQAA or CSAA if supported", kSpecial, 0, 16, &G::msaaQuality),
    Bool("Video", "VSync", "1 = Wait for vertical sync. 0 = I don't mind tearing artifacts", kClamped, &G::vsync),
    Int("Video", "OverlayResolution", "Resolution of overlay texture (NxN)", kClamped, 2048, 4096,
        &G::overlayResolution),
    Int("Video", "ShadowMapResolution", "Resolution of shadow map (NxN)", kClamped, 2048, 8192,
        &G::shadowmapResolution),
    Int("Video", "AODepthResolution", "Resolution of ambient occlusion depth map (NxN)", kSpecial, 0, 0,
        &G::aoDepthResolution),
    Int("Video", "AORenderResolution", "Resolution of ambient occlusion render texture (NxN)", kClamped, 1024, 2048,
        &G::aoRenderResolution),
    Int("Video", "TerrainHeightMaskResolution", "Resolution of mask for FOW (NxN)", kClamped, 512, 1024,
        &G::fowMaskResolution),
    Int("Video", "RefreshRateInHz", "Refresh rate for fullscreen mode. Ignored for windowed mode", kClamped, 30, 144,
        &G::refreshRateInHz),
    Bool("Video", "ReducedAssetTextures", "Set to 0 to use full resolution textures.  Non-zero to reduce them",
         kClamped, &G::reducedAssetTextures),
    Int("Terrain", "TerrainSynthesisDetailLevel", "1 = full-res, 2 = low-res.", kClamped, 0, 2,
        &G::terrainSynthesisDetailLevel),
    Int("Terrain", "TerrainQuality", "Valid settings are 0 to 4.  Higher number = higher quality.", kClamped, 0, 4,
        &G::terrainQuality),
    Bool("Terrain", "ReducedTerrainMaterials", "Discard less important terrain materials. Saves memory.", kClamped,
         &G::reducedTerrainMaterials),
    Bool("Terrain", "LowQualityTerrainShader",
         "Set to use low quality terrain shader (reduces texture filtering quality and specular lighting)", kClamped,
         &G::lowQualityTerrainShading),
    Int("General", "SSReflectPasses",
        "Number of passes when calculating screen-space reflection with 16 samples per pass, default is 4 "
        "(64 samples). 0 disables SSR.",
        kClamped, 0, 4, &G::ssReflectPasses),
    Bool("General", "UseLowResWater", "Drop highest mip level for water LEAN maps", kClamped, &G::useLowResWater),
    Bool("General", "UseLowQualityWaterShader", "Disable high quality water (no refraction or reflection).", kClamped,
         &G::lowQualityWaterShading),
    {"General", "DefaultTimeOfDay", "Default time of day", kUnlimited, 0, 0, Key::Kind::kTime, nullptr, nullptr, false,
     0},
    Bool("General", "AmbientTimeOfDay", "Enable/disable ambient time of day cycling.", kClamped, &G::animatedTimeOfDay),
    Int("General", "AvailableViews", "Set which game views are enabled: 0 = Strategic only. 1 = 3D only. 2 = Both.",
        kClamped, 0, 2, &G::availableViews),
    Int("General", "VFXDetailLevel", "Indicates the level of detail for vfx. 0 = low. 1 = high", kClamped, 0, 1,
        &G::vfxDetailLevel),
    Int("General", "ClutterDetailLevel", "How much stuff on the map? 0 = not a lot. 1 = a lot", kClamped, 0, 1,
        &G::clutterDetailLevel),
    Bool("General", "ScreenSpaceOverlay", "Enable screen-space overlay effect.", kClamped,
         &G::screenSpaceOverlayEnabled),
    Bool("AO", "EnableAO", "Whether or not to turn on AO", kClamped, &G::aoEnabled),
    Bool("Bloom", "EnableBloom", "Whether or not to turn on Bloom", kClamped, &G::bloomEnabled),
    Bool("Shadows", "EnableShadows", "Whether or not to turn on Shadows", kClamped, &G::shadowsEnabled),
    Bool("DynamicLighting", "EnableDynamicLighting", "Whether or not to use dynamic lighting", kClamped,
         &G::dynamicLightingEnabled),
    Int("Leaders", "Quality", "Overall leader rendering quality", kClamped, 0, 3, &G::leaderQuality),
    Bool("Video", "DX11_ForceImmediate", "Submit draws via the DX11 immediate context", kClamped,
         &G::forceImmediateContext),
    Fixed(Bool("DX12", "DiscardCompute", "Throw away all compute dispatches.  This is a debugging switch", kClamped,
               &G::discardCompute),
          0),
    Fixed(Bool("DX12", "ForceDebugLayer", "Force d3d debug layer.  This is a debugging switch", kClamped,
               &G::forceDebugLayer),
          0),
    Fixed(Int("DX12", "EnableRootSig_1_1",
              "If supported, use Root Signature 1.1 (1), or don't (0), or platform default(-1)", kClamped, -1, 1,
              &G::rootSignature11),
          -1),
    Fixed(Int("DX12", "EnableAsyncCompute", "Set DX12 compute queue usage on (1), off (0), or platform default(-1).",
              kClamped, -1, 1, &G::asyncCompute),
          -1),
    Fixed(Int("DX12", "EnableSplitScreenMultiGPU",
              "Enable DX12 split-screen optimizations for multi-GPU systems. On (1), Off(0), or platform "
              "default (-1) [Platform Default is OFF, but may change in the future.]",
              kSpecial, -1, 1, &G::splitScreenMultiGpu),
          -1),
    Fixed(Bool("Debug", "UIOnlyRendering", "Set to 1 to drop all rendering except for UI.  This is a debugging switch",
               kUnlimited, &G::uiOnlyRendering),
          0),
};

namespace
{
const Key& KeyNamed(const char* name)
{
    for (const Key& key : kGraphicsOptionKeys)
    {
        if (std::string_view(key.key) == name)
            return key;
    }
    return kGraphicsOptionKeys[0]; // not reached: callers name table keys
}

int32_t Get(const AppHost::Config& store, const Key& key)
{
    return store.GetInt(AppHost::Config::SectionId(key.section), AppHost::Config::KeyId(key.key));
}

void Set(AppHost::Config& store, const Key& key, int32_t value)
{
    // Unchanged values are left alone, so a command-line override stays in force.
    if (Get(store, key) != value)
        store.SetInt(AppHost::Config::SectionId(key.section), AppHost::Config::KeyId(key.key), value);
}

// Goes through ClampOption, which skips absent keys and, like Set, does not write a value already
// in range.
void Clamp(AppHost::Config& store, const Key& key)
{
    ClampOption(&store, key.section, key.key, key.min, key.max);
}

// Folds every negative request to -1, which stands for the maximum and is resolved later by Read.
// Otherwise the result is at least 1 and never above a non-zero maximum. With a maximum of 8, 16
// gives 8, 4 stays 4 and 0 gives 1; with a maximum of 0, both 0 and 4 give 1.
int32_t ValidatedSampleCount(int32_t value, int32_t maximum)
{
    maximum = std::max(maximum, 0);
    if (value < 0)
        return -1;
    if (value >= maximum)
        return maximum == 0 ? 1 : maximum;
    return value == 0 ? 1 : value;
}

struct PresetRow
{
    const char* key;
    int32_t values[5]; // by impact 0 to 4; kLeave keeps the key
};
// A sentinel no option uses as a value; -1 would not do, since it has a meaning for several keys.
constexpr int32_t kLeave = INT32_MIN;

// Presets are written after Validate has run and are not clamped again, so each value here must
// already lie within its key's range.
constexpr PresetRow kPerformancePresets[] = {
    {"EnableAO", {0, 0, 0, 1, 1}},
    {"EnableBloom", {0, 0, 1, 1, 1}},
    {"EnableShadows", {0, 1, 1, 1, 1}},
    {"EnableDynamicLighting", {0, 1, 1, 1, 1}},
    {"ScreenSpaceOverlay", {0, 0, 1, 1, 1}},
    {"TerrainSynthesisDetailLevel", {2, 2, 2, 1, 1}},
    {"LowQualityTerrainShader", {1, 1, 1, 0, 0}},
    {"ClutterDetailLevel", {0, 0, 0, 1, 1}},
    {"UseLowQualityWaterShader", {1, 1, 1, 0, 0}},
    {"SSReflectPasses", {0, 0, 2, 4, 4}},
    {"VFXDetailLevel", {0, 0, 0, 1, 1}},
    {"Quality", {0, 0, 1, 2, 3}},
};

// Applied after the performance rows, so a key found in both tables ends with the memory value
// unless that is kLeave. Leader "Quality" shows it: performance 4 sets 3, memory impact 1 then
// forces 0, while memory impact 2 keeps 3. "AODepthResolution" needs its own row because Validate
// copied the render resolution before this table changed it.
constexpr PresetRow kMemoryPresets[] = {
    {"ReducedAssetTextures", {1, 1, 0, 0, 0}},
    {"AODepthResolution", {1024, 1024, 1024, 2048, 2048}},
    {"AORenderResolution", {1024, 1024, 1024, 2048, 2048}},
    {"ShadowMapResolution", {2048, 2048, 4096, 4096, 8192}},
    {"OverlayResolution", {2048, 2048, 4096, 4096, 4096}},
    {"ReducedTerrainMaterials", {1, 1, 0, 0, 0}},
    {"UseLowResWater", {1, 1, 0, 0, 0}},
    {"Quality", {0, 0, kLeave, kLeave, kLeave}},
};

// TerrainQuality by performance impact (rows) and memory impact (columns).
constexpr int32_t kTerrainQuality[5][5] = {
    {0, 0, 0, 0, 0}, {0, 0, 1, 1, 1}, {2, 2, 3, 3, 3}, {3, 3, 4, 4, 4}, {4, 4, 4, 4, 4},
};

// The impact indexes the row directly, so the caller must have checked that it is 0 to 4.
void ApplyPresetRows(AppHost::Config& store, const PresetRow* rows, size_t count, int32_t impact)
{
    for (size_t i = 0; i < count; ++i)
    {
        const int32_t value = rows[i].values[impact];
        if (value != kLeave)
            Set(store, KeyNamed(rows[i].key), value);
    }
}

// Turns an adapter level into both impacts and a sample count, and returns the matching log text.
// Levels 0 to 3 log the same "low" line, although 3 gets impact 1 instead of 0. No level selects
// impact 4.
const char* PerformanceLine(int32_t level, int32_t& performance, int32_t& memory, int32_t& msaa)
{
    static const char* const kLow =
        " Successfully determined Graphics Performance Level. Default graphics settings to low.\r\n";
    switch (level)
    {
    case 0:
    case 1:
    case 2:
        performance = memory = 0, msaa = 1;
        return kLow;
    case 3:
        performance = memory = 1, msaa = 1;
        return kLow;
    case 4:
    case 5:
        performance = memory = 2, msaa = 4;
        return " Successfully determined Graphics Performance Level. Default graphics settings to "
               "medium.\r\n";
    case 6:
    case 7:
    // Level 9 belongs with 6 and 7 because 8 is the unrated mark, which falls to the default case.
    case 9:
        performance = memory = 3, msaa = 8;
        return " Successfully determined Graphics Performance Level. Default graphics settings to high.\r\n";
    // Unrated adapters and levels outside 0 to 9 get medium impacts like levels 4 and 5, but with
    // one sample instead of four.
    default:
        performance = memory = 2, msaa = 1;
        return " Unable to determine Graphics Performance Level. Defaulting graphics settings to medium.\r\n";
    }
}
} // namespace

void GraphicsOptions::SetDefaults()
{
    // Saved first because the assignment below resets the entire record. On a record that has been
    // read before, these two values survive and become the registered defaults at the next
    // Register.
    const int32_t keptQuality = terrainQuality;
    const int32_t keptSynthesis = terrainSynthesisDetailLevel;
    *this = GraphicsOptions();
    terrainQuality = keptQuality;
    terrainSynthesisDetailLevel = keptSynthesis;
}

void GraphicsOptions::ApplyPerformanceLevel(const SelectedGraphicsAdapter& adapter)
{
    ApplyPerformanceLevel(adapter, Platform::GetPhysicalMemorySize());
}

void GraphicsOptions::ApplyPerformanceLevel(const SelectedGraphicsAdapter& adapter, uint64_t physicalMemory)
{
    const char* line = PerformanceLine(adapter.info.performanceLevel, performanceImpact, memoryImpact, msaaSamples);
    // Logged before the memory rule below, so the text reflects the adapter alone. Passing the
    // line through "%s" keeps it from being read as a format string.
    Platform::LogLinePrintf(u"Startup.log", "%s", line);
    // Exactly 4 GiB still counts as low. Only the memory side drops: level 6 with 4 GiB keeps
    // performance impact 3 but gets memory impact 0, so the presets give terrain quality 3 and
    // leader quality 0.
    if (physicalMemory <= 0x100000000ull)
        memoryImpact = 0;
    refreshRateInHz = 60;
    animatedTimeOfDay = false;
    // Only a default: it reaches the store through Register, and a loaded value can still replace
    // it.
    vsync = (adapter.info.flags & GraphicsAdapterInfo::kFlagSlowTick) == 0;
    timeOfDaySetting = 11.5;
}

// Takes the record as it stands, so adapter-dependent defaults must be applied before this call.
void GraphicsOptions::Register(AppHost::Config* store) const
{
    if (!store)
        return;
    store->version = kFileVersion;
    for (const Key& key : kGraphicsOptionKeys)
    {
        // The time key has no member pointer in the table, so it must leave the loop body before
        // the pointers are used below.
        if (key.kind == Key::Kind::kTime)
        {
            store->AddFloat(key.section, key.key, timeOfDaySetting, key.help);
            continue;
        }
        int32_t value = key.kind == Key::Kind::kInt ? this->*key.intField : (this->*key.boolField ? 1 : 0);
        if (key.registersFixed)
            value = key.fixedDefault;
        store->AddInt(key.section, key.key, value, key.help);
    }
}

// Overwrites the member behind each key but does not change the store. Values are taken as found,
// so range checks and presets must be finished by now.
void GraphicsOptions::Read(const AppHost::Config& store, const SelectedGraphicsAdapter& adapter)
{
    for (const Key& key : kGraphicsOptionKeys)
    {
        switch (key.kind)
        {
        case Key::Kind::kInt:
            this->*key.intField = Get(store, key);
            break;
        case Key::Kind::kBool:
            this->*key.boolField = Get(store, key) != 0;
            break;
        case Key::Kind::kTime:
        {
            const uint32_t section = AppHost::Config::SectionId(key.section);
            const uint32_t id = AppHost::Config::KeyId(key.key);
            const double time = store.GetFloat(section, id);
            // The time is never clamped, but NaN or infinity would reach the sky and lights.
            const AppHost::Config::Entry* entry = store.FindEntry(section, id);
            // The registered default came from a record and may itself not be finite, hence the
            // second check below. A stored NaN with a registered 9.0 gives 9.0; with no entry, or
            // a default that is infinite, the result is 11.5.
            timeOfDaySetting = std::isfinite(time) ? time : (entry ? entry->defaultValue.f : 11.5);
            if (!std::isfinite(timeOfDaySetting))
                timeOfDaySetting = 11.5;
            break;
        }
        }
    }
    // Testing for exactly -1 is enough after Validate, which folds other negatives into it. The
    // store keeps -1, so the choice stays "maximum" there while the record holds this adapter's
    // number.
    if (msaaSamples == -1)
        msaaSamples = adapter.maxMSAASampleCount;
}

// Runs the normal sequence on a private store with no file loaded, so the presets act on built-in
// defaults. Both impacts must be 0 before Register, because ApplyPresets reads them from the
// store. The zeroed adapter has a sample maximum of 0, which leaves MSAA at 1.
GraphicsOptions GraphicsOptions::LowProfile()
{
    GraphicsOptions options;
    options.performanceImpact = 0;
    options.memoryImpact = 0;
    AppHost::Config store;
    options.Register(&store);
    const SelectedGraphicsAdapter adapter{};
    ApplyPresets(&store, adapter);
    options.Read(store, adapter);
    return options;
}

// Clamps the kClamped keys from the table, then handles the kSpecial ones by hand. A new kSpecial
// key therefore needs its own step here, or it is not checked at all.
void GraphicsOptions::Validate(AppHost::Config* store, const SelectedGraphicsAdapter& adapter)
{
    if (!store)
        return;
    for (const Key& key : kGraphicsOptionKeys)
    {
        if (key.range == Key::Range::kClamped)
            Clamp(*store, key);
    }
    const Key& msaa = KeyNamed("MSAA");
    Set(*store, msaa, ValidatedSampleCount(Get(*store, msaa), adapter.maxMSAASampleCount));
    const Key& quality = KeyNamed("MSAAQuality");
    const int32_t level = Get(*store, quality);
    Set(*store, quality, level >= 16 ? 16 : (level >= 1 ? level : 0));
    // The depth map always takes the render resolution, replacing whatever was stored. It must
    // follow the clamping loop: a stored render value of 4096 has become 2048 by now, and both end
    // at 2048.
    Set(*store, KeyNamed("AODepthResolution"), Get(*store, KeyNamed("AORenderResolution")));
    const Key& split = KeyNamed("EnableSplitScreenMultiGPU");
    // With several nodes the setting may be -1, 0 or 1. With one node it becomes 0, which also
    // replaces the registered -1.
    if (Graphics::Renderer::GetNodeCount() > 1)
        Clamp(*store, split);
    else
        Set(*store, split, 0);
}

// Validates first so that the master keys are in range when read. An impact of 0 to 4 overwrites
// the options its table covers, so individual edits to those survive only while that master key is
// -1.
void GraphicsOptions::ApplyPresets(AppHost::Config* store, const SelectedGraphicsAdapter& adapter)
{
    if (!store)
        return;
    Validate(store, adapter);
    const int32_t performance = Get(*store, KeyNamed("PerformanceImpact"));
    const int32_t memory = Get(*store, KeyNamed("MemoryImpact"));
    if (performance >= 0 && performance <= 4)
        ApplyPresetRows(*store, kPerformancePresets, std::size(kPerformancePresets), performance);
    if (memory >= 0 && memory <= 4)
        ApplyPresetRows(*store, kMemoryPresets, std::size(kMemoryPresets), memory);
    // Terrain quality depends on both impacts, so it keeps its value when either is -1.
    // Performance 2 with memory 3 passes the bound as 13 and picks row 2, column 3, which is 3;
    // the largest valid pair, 4 and 4, gives 24.
    if (performance != -1 && memory != -1 && performance * 5 + memory < 25)
        Set(*store, KeyNamed("TerrainQuality"), kTerrainQuality[performance][memory]);
}

void ClampOption(AppHost::Config* store, const char* section, const char* key, int32_t min, int32_t max)
{
    if (!store || !section || !key || !*section || !*key)
        return;
    const uint32_t sectionId = AppHost::Config::SectionId(section);
    const uint32_t id = AppHost::Config::KeyId(key);
    // Without this check, whatever GetInt returns for an absent key would be clamped as if it were
    // a real setting.
    if (!store->FindEntry(sectionId, id))
        return;
    const int32_t value = store->GetInt(sectionId, id);
    // The upper bound is applied last, so it wins if min exceeds max. For a range of 30 to 144, 20
    // gives 30 and 200 gives 144.
    const int32_t clamped = std::min(std::max(value, min), max);
    if (clamped != value)
        store->SetInt(sectionId, id, clamped);
}

// A null argument gives 0, which the caller cannot tell from a stored 0.
int32_t GetOptionInt(const AppHost::Config* store, const char* section, const char* key)
{
    if (!store || !section || !key)
        return 0;
    return store->GetInt(AppHost::Config::SectionId(section), AppHost::Config::KeyId(key));
}

// Writes even when the value is unchanged, unlike Set, and does not check the key's range;
// Validate has to run afterwards if the value may lie outside it.
void SetOptionInt(AppHost::Config* store, const char* section, const char* key, int32_t value)
{
    if (!store || !section || !key)
        return;
    store->SetInt(AppHost::Config::SectionId(section), AppHost::Config::KeyId(key), value);
}
