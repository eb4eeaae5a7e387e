// The world view's debug console commands: each typed line is tested against every command
// below in order, and every command that matches runs (so "toggle overlay hexgrid" also
// flips the overlay switch). Words come from the console's word table; output is one
// console line per call.
#include "Graphics/Common/RenderDebugSettings.h"
#include "Graphics/Common/RenderGlobals.h"
#include "Graphics/WorldView/Overlays/OverlayDrawMask.h"
#include "Graphics/WorldView/WorldViewEventHandlers.h"
#include "Graphics/WorldView/Map/WorldViewHost.h"
#include "Graphics/Scene/ColorKeySystem.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisSystem.h"
#include "Graphics/Scene/VisualEffectSystem/VisualEffectSystem.h"
#include "Graphics/Scene/WorldView_DynLightContext.h"
#include "Graphics/Scene/WorldViewLights.h"
#include "Graphics/WorldView/Landmarks/WorldView_LandmarkSims.h"
#include "Graphics/WorldView/Overlays/CultureBordersOverlay.h"
#include "Graphics/WorldView/Routes/WorldViewRoutes.h"
#include "Graphics/WorldView/Terrain/Clutter/WorldViewClutter.h"
#include "Graphics/WorldView/Terrain/CoastalWaves/WorldViewWaves.h"
#include "Graphics/WorldView/Terrain/TerrainContext.h"
#include "Graphics/WorldView/Terrain/TerrainRenderer.h"
#include "Graphics/WorldView/Terrain/WorldViewTerrainRenderer.h"
#include "Graphics/WorldView/Terrain/WorldViewTimeOfDayClock.h"
#include "Graphics/WorldView/Terrain/Water/WaterContext.h"
#include "Graphics/WorldView/Terrain/Water/WorldViewWater.h"
#include "Graphics/WorldView/Terrain/WorldViewAmbientOcclusion.h"
#include "Graphics/WorldView/Terrain/WorldView_AOSystem.h"
#include "Graphics/WorldView/WorldViewState.h"
#include "KilnUI/Core/UIText.h"
#include "KilnUI/Managers/UILog.h"
#include "Platform/CString.h"
#include "Platform/NumberConversion.h"
#include "Platform/TextHash.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
using namespace WorldViewInternal;

// Null marks where the overlay names are listed.
constexpr const char* kHelpLines[] = {
    "----------------------------------------------------------------------",
    "WorldView CONSOLE COMMANDS",
    "----------------------------------------------------------------------",
    "   tod                  -- Print time of day",
    "   tod set <time>       -- Set time of day (0-24)",
    "   tod config <name>    -- Set time of day configuration",
    "   tod animate          -- Toggle ambient TOD animation",
    "   tod speed            -- Set ambient animation speed to default  ",
    "   tod speed <number>   -- Set  speed (hours per game minute) ",
    "   suncolor             -- Print sun color",
    "   toggle wireframe     -- Toggle wireframe rendering",
    "   toggle fow           -- Toggle FOW mask",
    "   toggle river         -- Toggle river rendering",
    "   toggle river wireframe -- Toggle river wireframe",
    "   toggle ocean         -- Toggle ocean rendering",
    "   toggle ao\t\t\t\t-- Toggle ao system",
    "   toggle aofilter\t\t-- Toggle ao filtering",
    "   toggle aocompute      -- Toggle ao compute",
    "   toggle ssr           -- Toggle screen-space reflection",
    "   toggle ssoverlay     -- Toggle screen-space overlay",
    "   toggle debugroute    -- Toggle debug route replacement",
    "   toggle oceanwaves    -- Toggle waves for water testing",
    "   toggle coastwaves    -- Toggle coastline waves",
    "   toggle wavecrashes   -- Toggle coastline wave crashing particle effects",
    "   toggle cubemapblend  -- Toggle cubemap blends for lighting system",
    "   toggle skybox        -- Toggle skybox rendering",
    "   toggle shadowdepth   -- Toggle rendering of shadow depth buffers",
    "   toggle overlay <layer> -- Toggle overlay. <layer> is one of: ",
    nullptr, // the overlay names go here
    "   toggle dynlights      -- Toggle dynamic lighting",
    "   toggle joints         -- Toggle joint rendering",
    "   toggle decal  {diffuse, debug} --Toggle display of specific decal channel and trigger rebake",
    "   toggle terrain update",
    "   terrain wireframe    -- Toggle Terrain wireframe",
    "   terrain cell wireframe -- Toggle wireframe for cell render",
    "   terrain rebake       -- Rebake terrain tiles",
    "   terrain cell mip     -- Toggle mip display for terrain cell textures",
    "   terrain src mip      -- Toggle mip display for terrain src textures and trigger rebake",
    "   terrain decal mip    -- Toggle mip display for terrain decals and trigger rebake",
    "   terrain {basecolor, regular, fowmask} -- Display various terrain shader debug rendering modes",
    "   colorkey             -- Change active color key",
    "   vfxlighting          -- cycle forced particle lighting mode.",
    "   fogsaturation <value> -- set fog saturation. desaturate < 0 < saturate",
    "   toggle ao\t\t\t   -- toggle ambient occlusion on terrain",
    "   water scale <value>\t   -- set parallax scale (default 0.025)",
    "   water offset <value>\t   -- set parallax offset (default 0.00)",
    "   water fowmask\t\t\t   -- toggle FOW mask for water",
    "   ssr passes <value>\t   -- set number of SSR passes",
    "   whitecap min <value>\t   -- set whitecap minimum threshold",
    "   whitecap max <value>\t   -- set whitecap maximum threshold",
    "   whitecap power <value>   -- set whitecap power",
    "   rebuild culture borders  -- Rebuild all culture border splines",
    "   rebuild clutter          -- Rebuild all clutter instances",
    "   bloom { |on|off}         -- toggle bloom effect on/off",
    "   bloom only               -- toggle showing just the bloom buffer",
    "   clutter detail [low|high]     -- Set clutter detail level",
    "   clutter log             -- log current clutter instance model/decal counts",
};

// One typed line: its text and the words the console split it into.
class ConsoleLine
{
public:
    // Copies the text but not the words: those stay in the console's table, so a ConsoleLine is
    // good only while that table still holds this line's words. The count is limited to the
    // table's size.
    explicit ConsoleLine(const UIEvent::UIE_DebugConsoleInputData& record)
        : m_uCount(std::min(record.m_uWordCount, KilnUI::kMaxWords))
    {
        // The record may come without its terminator.
        std::memcpy(m_szText, record.m_szText, sizeof record.m_szText);
        m_szText[sizeof record.m_szText] = '\0';
    }
    uint32_t Count() const { return m_uCount; }
    const char* Text() const { return m_szText; }
    // An index past the last word gives an empty string, so commands can test optional words
    // without checking the count first.
    const char* Word(uint32_t index) const { return index < m_uCount ? KilnUI::GetWord(index) : ""; }
    bool Is(uint32_t index, const char* word) const { return Platform::strcmp(Word(index), word) == 0; }
    // Gives no sign of whether the word was a number, so callers filter the result themselves,
    // many of them through SetFinite.
    float Float(uint32_t index) const { return Platform::atof(Word(index)); }

private:
    uint32_t m_uCount;
    // One byte longer than the record's text, which leaves room for the terminator added by the
    // constructor.
    char m_szText[sizeof UIEvent::UIE_DebugConsoleInputData::m_szText + 1];
};

// For switches stored as bytes: any non-zero value becomes 0, and 0 becomes 1.
void Flip(uint8_t& value)
{
    value = value ? 0 : 1;
}

void Flip(bool& value)
{
    value = !value;
}

// A NaN or an infinity stored in a shading setting would reach every frame: such values are
// ignored and the setting keeps its value.
void SetFinite(float& setting, float value)
{
    if (std::isfinite(value))
        setting = value;
}

// Hexadecimal digits only, at least one, at most 32 bits.
bool ParseHexMask(const char* text, uint32_t& out)
{
    // Wider than the result: before each step the value fits 32 bits, so shifting in four more
    // can't lose any before the range test.
    uint64_t value = 0;
    if (!*text)
        return false;
    for (const char* p = text; *p; ++p)
    {
        const char c = *p;
        uint32_t digit;
        // No prefix is taken: in "0x1F" the x is refused and the whole word fails.
        if (c >= '0' && c <= '9')
            digit = static_cast<uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<uint32_t>(c - 'A' + 10);
        else
            return false;
        // "1F" goes from 1 to 1 * 16 + 15 = 31. Leading zeros do no harm, so it is the value that
        // is limited and not the number of digits.
        value = value << 4 | digit;
        if (value > 0xFFFFFFFFu)
            return false;
    }
    // Written only on success; after a refusal the caller's variable keeps its value.
    out = static_cast<uint32_t>(value);
    return true;
}

// Decimal digits only, at least one, at most `limit`.
bool ParseDecimal(const char* text, uint32_t limit, uint32_t& out)
{
    // 64 bits, so a value up to the largest limit times ten still fits and the test below sees the
    // true number.
    uint64_t value = 0;
    if (!*text)
        return false;
    for (const char* p = text; *p; ++p)
    {
        if (*p < '0' || *p > '9')
            return false;
        value = value * 10 + static_cast<uint32_t>(*p - '0');
        // Tested after each digit. With a limit of 31, "32" goes 3, then 32, and is refused; "007"
        // passes as 7.
        if (value > limit)
            return false;
    }
    out = static_cast<uint32_t>(value);
    return true;
}

void PrintHelp(const ConsoleLine&, WorldViewState&)
{
    for (const char* line : kHelpLines)
    {
        if (line)
        {
            // Passed as an argument and not as the format, so a percent sign in a help line would
            // be printed as it is.
            KilnUI::UILogF(nullptr, "%s", line);
            continue;
        }
        // The names come from the same table that ToggleOverlay matches against, so the help lists
        // exactly the layers it accepts.
        for (const OverlayDrawMask::BitName& overlay : OverlayDrawMask::kBitNames)
            KilnUI::UILogF(nullptr, "     %s", overlay.consoleName);
    }
}

void TimeOfDayCommand(const ConsoleLine& line, WorldViewState& state)
{
    // The bare word prints and stops. Otherwise the tests below run one after another, and as each
    // asks for a different second word, at most one acts. An unknown word does nothing and prints
    // nothing.
    if (line.Count() == 1)
    {
        KilnUI::UILogF(nullptr, "TOD is: %f", static_cast<double>(WorldView_GetAmbientTimeOfDay()));
        return;
    }
    if (line.Is(1, "set") && line.Count() >= 3)
    {
        const float time = line.Float(2);
        // 0 is accepted and 24 is not, as 24 would be 0 again. A NaN fails both comparisons and is
        // ignored too.
        if (time >= 0.0f && time < 24.0f)
            WorldView_SetAmbientTimeOfDay(time);
    }
    // The table lists the game lighting's keyframes as they are now.
    RenderGlobals::RefreshTimeOfDayConfigs();
    const RenderDebugSettings& render = GetRenderDebugSettings();
    if (line.Is(1, "config") && line.Count() >= 3)
    {
        // Configurations are found by the hash of their name. An unknown name changes nothing.
        const uint32_t hash = Platform::HashString(line.Word(2));
        if (render.FindTimeOfDayConfig(hash))
        {
            // The state and the clock each keep the chosen set, so both are written together.
            state.timeOfDayConfig = hash;
            state.timeOfDay.SetCurrentSet(hash);
        }
    }
    if (line.Is(1, "listconfigs"))
        for (const RenderDebugSettings::TimeOfDayConfig& config : render.timeOfDayConfigs)
            KilnUI::UILogF(nullptr, "    %s\n", config.name.c_str());
    if (line.Is(1, "animate"))
    {
        // The message asks for the flag again after the setter has run, so it reports what is now
        // in force.
        WorldView_SetAmbientTimeOfDayAnimating(WorldView_IsAmbientTimeOfDayAnimating() ? 0 : 1);
        KilnUI::UILogF(nullptr, "%s",
                       WorldView_IsAmbientTimeOfDayAnimating() ? "TOD is animating" : "TOD is not animating");
    }
    if (line.Is(1, "speed"))
    {
        // Starts from the speed in use, so "tod speed nan" sets the same speed again, while "tod
        // speed" alone goes to the default of 1.2.
        float speed = WorldView_GetAmbientTimeOfDaySpeed();
        if (line.Count() < 3)
            speed = 1.2f;
        else
            SetFinite(speed, line.Float(2));
        WorldView_SetAmbientTimeOfDaySpeed(speed);
    }
}

// Each test stands alone and a line that fits none is passed over in silence. The toggles flip
// what is there, so the same line typed twice restores the earlier picture.
void TerrainCommand(const ConsoleLine& line, WorldViewState& state)
{
    ::WorldViewTerrainRenderer& renderer = state.terrainRenderer;
    ::TerrainContext& terrain = state.terrain;
    if (line.Is(1, "quality"))
        renderer.ToggleFlags(::TerrainRenderer::kFlagPlainVariant);
    if (line.Is(1, "wireframe"))
        renderer.ToggleFlags(::TerrainRenderer::kFlagWireframe);
    // This only marks the cells; no baking happens inside the command.
    if (line.Is(1, "rebake"))
        terrain.MarkAllCellsForRebake();
    if (line.Is(1, "cell") && line.Is(2, "wireframe"))
        terrain.ToggleCellWireframe();
    if (line.Is(1, "cell") && line.Is(2, "mip"))
        renderer.ToggleFlags(::TerrainRenderer::kFlagSourceMips);
    // The source-mip and decal-mip views exclude each other.
    if (line.Is(1, "src") && line.Is(2, "mip"))
        terrain.ToggleSourceMipView();
    if (line.Is(1, "decal") && line.Is(2, "mip"))
        terrain.ToggleDecalMipView();
    // The debug view is a single number, so the three modes replace one another and "regular" puts
    // back 0.
    if (line.Is(1, "basecolor"))
        renderer.SetDebugView(1);
    if (line.Is(1, "regular"))
        renderer.SetDebugView(0);
    if (line.Is(1, "fowmask"))
        renderer.SetDebugView(2);
}

// Reads or changes the landmark system's 32 debug flags, as a whole with "mask" or one at a time
// with "flag". With the value left out it prints the current state. Each refused input prints a
// message without reaching SetDebugFlags, so a typing error leaves the flags alone.
void LandmarkMaskCommand(const ConsoleLine& line, WorldViewState&)
{
    if (!line.Is(1, "flag") && !line.Is(1, "mask"))
    {
        KilnUI::UILogF(nullptr, "Usage: lmsys [mode] <parameters>");
        KilnUI::UILogF(nullptr, "Modes: ");
        KilnUI::UILogF(nullptr,
                       "lmsys flag [index: [0, 31]] <value: [0, 1]> /// Get and set individual bits of the flag mask");
        KilnUI::UILogF(nullptr, "lmsys mask <hex_value> /// Get and set all bits of the flag mask");
        return;
    }
    if (line.Is(1, "mask"))
    {
        uint32_t mask = 0;
        // The count is tested before the parse, so "lmsys mask" shows the flags. "lmsys mask 1F"
        // parses to 31 and sets bits 0 to 4, clearing the others.
        if (line.Count() < 3)
            KilnUI::UILogF(nullptr, "Flag mask is 0x%X", LandmarkSystem::GetDebugFlags());
        else if (!ParseHexMask(line.Word(2), mask))
            KilnUI::UILogF(nullptr, "Mask must be a hexadecimal number between 0 and FFFFFFFF");
        else
        {
            LandmarkSystem::SetDebugFlags(mask);
            KilnUI::UILogF(nullptr, "Flag mask set to 0x%X", LandmarkSystem::GetDebugFlags());
        }
        return;
    }
    if (line.Count() < 3)
    {
        KilnUI::UILogF(nullptr, "Usage: lmsys flag [index] <value>");
        return;
    }
    uint32_t index = 0;
    // The limit of 31 also keeps the shifts below within the 32 bits of the flags; a shift by 32
    // or more would be undefined.
    if (!ParseDecimal(line.Word(2), 31, index))
    {
        KilnUI::UILogF(nullptr, "Flag index must be number between 0 and 31");
        return;
    }
    // Signed to suit the %i in the messages; at most 31, so the value doesn't change.
    const int32_t shownIndex = static_cast<int32_t>(index);
    if (line.Count() < 4)
    {
        // The shift comes before the &: with flags 0x6 and index 1, 6 >> 1 is 3, and 3 & 1 prints
        // 1.
        KilnUI::UILogF(nullptr, "Flag[%i] is %u", shownIndex, LandmarkSystem::GetDebugFlags() >> index & 1u);
        return;
    }
    uint32_t value = 0;
    if (!ParseDecimal(line.Word(3), 1, value))
    {
        KilnUI::UILogF(nullptr, "Flag value must be 0 or 1");
        return;
    }
    // For index 4 the bit is 0x10: flags 0x3 become 0x13 with a value of 1, and 0x13 goes back to
    // 0x3 with a value of 0. The other bits stay as they were.
    const uint32_t bit = 1u << index;
    LandmarkSystem::SetDebugFlags(value ? LandmarkSystem::GetDebugFlags() | bit
                                        : LandmarkSystem::GetDebugFlags() & ~bit);
    // Read back from the system, so the message shows the stored flag and not the typed value.
    KilnUI::UILogF(nullptr, "Flag[%i] set to %u", shownIndex, LandmarkSystem::GetDebugFlags() >> index & 1u);
}

// "toggle decal ...", "toggle terrain ...": the terrain's own toggles.
void TerrainToggles(const ConsoleLine& line, WorldViewState& state)
{
    ::TerrainContext& terrain = state.terrain;
    // Bit 0 the decals' diffuse layer, bit 1 their debug layer.
    if (line.Is(1, "decal") && (line.Is(2, "diffuse") || line.Is(2, "debug")))
        terrain.SetDecalDebugFlags(static_cast<uint8_t>(terrain.GetDecalLayerMask() ^ (line.Is(2, "diffuse") ? 1 : 2)));
    if (line.Is(1, "terrain") && line.Is(2, "update"))
        Flip(state.debugSwitches[kSwitchTerrainUpdate]);
    if (line.Is(1, "terrain") && line.Is(2, "asynccompute"))
        terrain.CycleAsyncComputeMode();
}

void ToggleOverlay(const ConsoleLine& line, WorldViewState& state)
{
    // Flipped before the layer's name is looked up, so a line with an unknown name still turns the
    // overlays on or off.
    Flip(state.debugSwitches[kSwitchOverlays]);
    // The exclusive or flips one layer: mask 5 with bit 4 becomes 1, and the next time 5 again.
    for (const OverlayDrawMask::BitName& overlay : OverlayDrawMask::kBitNames)
        if (line.Is(2, overlay.consoleName))
            OverlayDrawMask::Set(OverlayDrawMask::Get() ^ overlay.bit);
}

void ToggleScreenSpaceOverlay(const ConsoleLine&, WorldViewState& state)
{
    // A reference, so the flip changes the stored option itself, and the host and the resize below
    // work from the new value.
    bool& on = state.options.screenSpaceOverlayEnabled;
    Flip(on);
    const WorldViewHost& host = WorldView_GetHost();
    host.SetScreenSpaceOverlayOn(on);
    // When switched off, the overlay is resized to 1 by 1; when on, to the host's render size.
    int32_t width = 1, height = 1;
    if (on)
        host.GetRenderSize(width, height);
    WorldView_ResizeScreenSpaceOverlay(width, height);
}

// Each state is flipped by its own value, so states that differ beforehand trade places and don't
// end up alike.
void ToggleWireframe(const ConsoleLine&, WorldViewState&)
{
    // The model, terrain and effect passes of the next frames draw with them.
    for (uint32_t& drawState : GetRenderDebugSettings().wireframeStates)
        drawState = drawState == 0 ? RenderDebugSettings::kWireframeOn : 0;
}

void ToggleRiver(const ConsoleLine& line, WorldViewState& state)
{
    // "wireframe" flips only how the rivers are drawn. The rivers themselves are flipped only
    // without a third word, so an unknown one does nothing.
    if (line.Is(2, "wireframe"))
        state.water.ToggleFlags(::WaterContext::kFlagRiverWireframe);
    else if (line.Count() < 3)
        state.water.ToggleFlags(::WaterContext::kFlagRivers);
}

void ToggleOcean(const ConsoleLine& line, WorldViewState& state)
{
    ::WaterContext& water = state.water.Context();
    // Unlike the river's command, any third word other than "quality" still flips the ocean.
    if (!line.Is(2, "quality"))
    {
        water.ToggleFlags(::WaterContext::kFlagOcean);
        return;
    }
    water.ToggleFlags(::WaterContext::kFlagLowQuality);
    // The flag is read after the toggle, so the host is told the new quality: true means low.
    WorldView_GetHost().SetOceanQuality((water.GetFlags() & ::WaterContext::kFlagLowQuality) != 0);
}

void ToggleCoastalWaves(const ConsoleLine&, WorldViewState& state)
{
    state.waves.SetEnabled(!state.waves.IsEnabled());
}

void ToggleAmbientOcclusion(const ConsoleLine&, WorldViewState& state)
{
    // The switch and the system's own flag move together, as an options change moves them.
    Flip(state.debugSwitches[kSwitchAmbientOcclusion]);
    state.ambientOcclusion.SetOn(!state.ambientOcclusion.IsOn());
    state.ambientOcclusion.ResizeTargets();
}

// "toggle <name>" of a switch that only flips.
struct SwitchToggle
{
    // Compared with the line's second word.
    const char* name;
    // A plain function pointer. The table's lambdas capture nothing and so convert to it; what
    // they need comes in as the state argument.
    void (*flip)(WorldViewState& state);
};
// No name occurs twice, so a line flips at most one of these. Toggles that read a third word or
// have more to do than flip have their own rows in kCommands.
constexpr SwitchToggle kSwitchToggles[] = {
    {"overlaymip", [](WorldViewState& s) { Flip(s.overlayMips); }},
    {"vfx", [](WorldViewState& s) { Flip(s.debugSwitches[kSwitchEffects]); }},
    {"terrainview", [](WorldViewState& s) { Flip(s.debugSwitches[kSwitchTerrainRender]); }},
    {"fowvis", [](WorldViewState& s) { Flip(s.debugSwitches[kSwitchFogMeshes]); }},
    {"meshvis", [](WorldViewState& s) { Flip(s.debugSwitches[kSwitchModels]); }},
    {"dynlights",
     [](WorldViewState& s) { s.dynLights.SetShown((s.dynLights.GetFlags() & DynLightContext::kFlagShown) == 0); }},
    {"joints", [](WorldViewState& s) { s.renderFlags ^= kRenderFlagJoints; }},
    {"ssreflect", [](WorldViewState& s) { s.water.ToggleFlags(::WaterContext::kFlagReflection); }},
    {"oceanwaves", [](WorldViewState& s) { s.water.ToggleFlags(::WaterContext::kFlagOceanWaves); }},
    {"wavecrashes", [](WorldViewState& s) { s.waves.SetCrashEffects(!s.waves.GetCrashEffects()); }},
    {"debugroute", [](WorldViewState& s) { s.routes.ToggleDebugRoutes(); }},
    {"fow",
     [](WorldViewState& s) {
         // The fog is shared and may be null, when no fog of war is drawn; then there is no mask
         // to show.
         if (s.shared.fog)
             s.shared.fog->SetMaskShown(!s.shared.fog->IsMaskShown());
     }},
    {"aofilter", [](WorldViewState& s) { s.ambientOcclusion.SetFilter(!s.ambientOcclusion.IsFilter()); }},
    {"aocompute", [](WorldViewState& s) { s.ambientOcclusion.SetCompute(!s.ambientOcclusion.IsCompute()); }},
    {"aoblocks", [](WorldViewState& s) { s.ambientOcclusion.SetBlocks(!s.ambientOcclusion.IsBlocks()); }},
    {"cubemapblend", [](WorldViewState& s) { Flip(s.cubemapBlend); }},
    {"skybox", [](WorldViewState& s) { Flip(s.debugSwitches[kSwitchSkyBox]); }},
    {"shadowdepth", [](WorldViewState&) { Flip(GetRenderDebugSettings().shadowDepthShown); }},
};

void ToggleSwitch(const ConsoleLine& line, WorldViewState& state)
{
    // A name without a row here is no error: "toggle ocean" also comes through, because this
    // command's row accepts any second word, and is handled by its own row.
    for (const SwitchToggle& toggle : kSwitchToggles)
        if (line.Is(1, toggle.name))
            toggle.flip(state);
}

void ColorKeyCommand(const ConsoleLine& line, WorldViewState&)
{
    RenderDebugSettings& render = GetRenderDebugSettings();
    // 0 means no key from the console, so WorldView_CompositeKeys goes back to the keys of the
    // frame's lighting.
    if (line.Count() < 2)
    {
        render.activeColorKey = 0;
        return;
    }
    // The key's texture, as the loaded "ColorKey" entries name it; a name no entry has changes nothing.
    const uint16_t key = ColorKeySystem_GetTexture(Platform::HashString(line.Word(1)));
    // A found key then replaces the lighting's keys in the composite, alone at weight 1, until it
    // is cleared.
    if (key != ColorKeys::kNoColorKeyTexture)
        render.activeColorKey = key;
}

void CycleParticleLighting(const ConsoleLine&, WorldViewState& state)
{
    // Moves one mode on from the present one. No upper limit is applied here.
    state.effects.SetForcedLightingMode(state.effects.GetForcedLightingMode() + 1);
}

void FogSaturationCommand(const ConsoleLine& line, WorldViewState&)
{
    // The row in kCommands asks for two words, so the value's word is there. Negative numbers are
    // let through and desaturate, as the help says.
    SetFinite(GetRenderDebugSettings().fogSaturation, line.Float(1));
}

void ReflectionPassesCommand(const ConsoleLine& line, WorldViewState& state)
{
    // Clamped, so "1e30" or "nan" give a defined count.
    const int64_t passes = Platform::ClampToInt64(Platform::strtod(line.Word(2), nullptr));
    // The second clamp brings the count into 32 bits before the cast: 1e30 ends as 2147483647.
    // Negative counts are passed on as they are.
    const int32_t count = static_cast<int32_t>(std::clamp<int64_t>(passes, INT32_MIN, INT32_MAX));
    state.water.SetReflectionPassCount(count);
}

void AmbientOcclusionTweak(const ConsoleLine& line, WorldViewState& state)
{
    // SetTweaks takes all four values at once, so the command starts from those in use and
    // replaces just the one that was named.
    const AOTuning& tuning = state.ambientOcclusion.GetTuning();
    float power = tuning.power, scale = tuning.scale, bias = tuning.bias, min = tuning.min;
    const float value = line.Float(2);
    if (line.Is(1, "power"))
        SetFinite(power, value);
    if (line.Is(1, "scale"))
        SetFinite(scale, value);
    if (line.Is(1, "bias"))
        SetFinite(bias, value);
    if (line.Is(1, "min"))
        SetFinite(min, value);
    // Also called when no name matched or the number was refused; it then hands back the same four
    // values.
    state.ambientOcclusion.SetTweaks(power, scale, bias, min);
}

void ClutterCommand(const ConsoleLine& line, WorldViewState& state)
{
    if (line.Is(1, "log"))
        state.clutter.LogInstances();
    // Both words are checked before the choice, so a misspelt level changes nothing and isn't
    // taken for low. "high" gives 1, "low" gives 0.
    if (line.Count() >= 3 && line.Is(1, "detail") && (line.Is(2, "low") || line.Is(2, "high")))
        state.clutter.SetDetail(line.Is(2, "high") ? 1 : 0);
}

void WaterCommand(const ConsoleLine& line, WorldViewState& state)
{
    ::WaterContext& water = state.water.Context();
    // Read ahead for the settings that take a number; "water fowmask" makes no use of it.
    const float value = line.Float(2);
    if (line.Is(1, "scale"))
        SetFinite(water.parallaxScale, value);
    if (line.Is(1, "offset"))
        SetFinite(water.parallaxOffset, value);
    if (line.Is(1, "fowmask"))
        water.ToggleFlags(::WaterContext::kFlagFogMask);
}

void WhitecapCommand(const ConsoleLine& line, WorldViewState& state)
{
    ::WaterContext& water = state.water.Context();
    // The row asks for three words, so there is always a word to read here. A number that isn't
    // finite leaves the chosen setting unchanged.
    const float value = line.Float(2);
    if (line.Is(1, "min"))
        SetFinite(water.whitecapMin, value);
    if (line.Is(1, "max"))
        SetFinite(water.whitecapMax, value);
    if (line.Is(1, "power"))
        SetFinite(water.whitecapPower, value);
}

void ExtraExposureCommand(const ConsoleLine& line, WorldViewState&)
{
    // "extra ev 1.5" stores 1.5, while -2, nan and inf store 0. A bad value thus resets this
    // setting, where commands that use SetFinite keep the old one.
    const float value = line.Float(2);
    // NaN is not above 0 either.
    GetRenderDebugSettings().extraExposure = value > 0.0f && std::isfinite(value) ? value : 0.0f;
}

void BloomCommand(const ConsoleLine& line, WorldViewState& state)
{
    // The stored switch says off, so its sense is turned round: "on" writes false. A missing or
    // unknown second word flips it.
    if (line.Is(1, "on"))
        state.bloomOff = false;
    else if (line.Is(1, "off"))
        state.bloomOff = true;
    else if (line.Is(1, "only"))
    {
        Flip(GetRenderDebugSettings().bloomOnly);
        // Bloom is turned on as well, because the composite passes bloomOnly along only on its
        // bloom path. This holds also when the flip has just cleared bloomOnly.
        state.bloomOff = false;
    }
    else
        Flip(state.bloomOff);
}

bool IsHelp(const ConsoleLine& line)
{
    // Compares the whole typed text without regard to case, so "HELP" counts but "help tod" does
    // not.
    return Platform::_stricmp(line.Text(), "help") == 0;
}

// A command: its leading words (null: any word), the fewest words the line needs, and what
// it does. Rows are tested in order and every matching row runs.
struct ConsoleCommand
{
    // Only the first two words can be named here; an action that depends on the third tests it
    // itself.
    const char* words[2];
    // Counts the command's own words too: 3 for "whitecap" covers the name, the setting and the
    // number.
    uint32_t minWords;
    void (*action)(const ConsoleLine& line, WorldViewState& state);
};
// Several rows may fit one line. "toggle river wireframe" reaches TerrainToggles, ToggleSwitch and
// ToggleRiver, and the first two find nothing to do. The "toggle wireframe" row doesn't fit, as
// its word has to come second. A new row must allow for the general "toggle" rows running as well.
constexpr ConsoleCommand kCommands[] = {
    {{"tod", nullptr}, 1, TimeOfDayCommand},
    {{"terrain", nullptr}, 2, TerrainCommand},
    {{"toggle", nullptr}, 3, TerrainToggles},
    {{"rebuild", "clutter"}, 2, [](const ConsoleLine&, WorldViewState& s) { s.clutter.RebuildAll(); }},
    {{"rebuild", "culture"},
     3,
     [](const ConsoleLine& l, WorldViewState& s) {
         // The table holds two leading words, so the third is tested here; "rebuild culture" with
         // another third word does nothing.
         if (l.Is(2, "borders"))
             s.cultureBorders.MarkAllDirty();
     }},
    {{"lmsys", nullptr}, 1, LandmarkMaskCommand},
    {{"toggle", nullptr}, 2, ToggleSwitch},
    {{"toggle", "ssoverlay"}, 2, ToggleScreenSpaceOverlay},
    {{"toggle", "overlay"}, 2, ToggleOverlay},
    {{"toggle", "river"}, 2, ToggleRiver},
    {{"toggle", "wireframe"}, 2, ToggleWireframe},
    {{"toggle", "ocean"}, 2, ToggleOcean},
    {{"toggle", "coastwaves"}, 2, ToggleCoastalWaves},
    {{"toggle", "ao"}, 2, ToggleAmbientOcclusion},
    {{"colorkey", nullptr}, 1, ColorKeyCommand},
    {{"vfxlighting", nullptr}, 1, CycleParticleLighting},
    {{"fogsaturation", nullptr}, 2, FogSaturationCommand},
    {{"ssr", "passes"}, 3, ReflectionPassesCommand},
    {{"ao", nullptr}, 3, AmbientOcclusionTweak},
    {{"clutter", nullptr}, 2, ClutterCommand},
    {{"water", nullptr}, 2, WaterCommand},
    {{"whitecap", nullptr}, 3, WhitecapCommand},
    {{"extra", "ev"}, 3, ExtraExposureCommand},
    {{"bloom", nullptr}, 1, BloomCommand},
};

// For "toggle ao", the row {"toggle", "ao"} with a minimum of 2 fits, while the "toggle" row with
// a minimum of 3 is dropped by the count alone.
bool Matches(const ConsoleCommand& command, const ConsoleLine& line)
{
    if (line.Count() < command.minWords)
        return false;
    // A null entry accepts any word in its place. Further words on the line aren't looked at, so
    // they never prevent a match.
    for (uint32_t i = 0; i < 2; ++i)
        if (command.words[i] && !line.Is(i, command.words[i]))
            return false;
    return true;
}
} // namespace

void WorldView_OnDebugConsoleCommand(const UIEvent::UIE_DebugConsoleInputData* record)
{
    WorldViewState& state = GetWorldViewState();
    // A disabled view ignores the whole line, "help" included.
    if (!record || state.disabled)
        return;
    const ConsoleLine line(*record);
    // The search below still runs after the help, but no row begins with that word.
    if (IsHelp(line))
        PrintHelp(line, state);
    // There is no stop at the first match. Each action works on the state that the rows before it
    // have left, so the order of the table is the order of effects.
    for (const ConsoleCommand& command : kCommands)
        if (Matches(command, line))
            command.action(line, state);
}
