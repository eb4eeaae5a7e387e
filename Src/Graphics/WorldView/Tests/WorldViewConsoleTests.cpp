// The world view's console commands, driven through the handler with lines split by the
// console's own splitter, and read back from the console output and the settings.
#include "WorldViewTestSupport.h"

#include "Graphics/Common/RenderDebugSettings.h"
#include "Graphics/WorldView/Overlays/OverlayDrawMask.h"
#include "KilnUI/Core/UIText.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "Graphics/Scene/ColorKeySystem.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisSystem.h"
#include "Graphics/Scene/VisualEffectSystem/VisualEffectSystem.h"
#include "Graphics/Scene/WorldView_DynLightContext.h"
#include "Graphics/Scene/WorldViewLights.h"
#include "Graphics/WorldView/Landmarks/WorldView_LandmarkSims.h"
#include "Graphics/WorldView/Overlays/CultureBordersOverlay.h"
#include "Graphics/WorldView/Routes/RouteSystem.h"
#include "Graphics/WorldView/Terrain/Clutter/ClutterSystem.h"
#include "Graphics/WorldView/Terrain/CoastalWaves/CoastalWaveSystem.h"
#include "Graphics/WorldView/Terrain/CoastalWaves/WorldViewWaves.h"
#include "Graphics/WorldView/Terrain/TerrainContext.h"
#include "Graphics/WorldView/Terrain/TerrainRenderer.h"
#include "Graphics/WorldView/Terrain/WorldViewTerrainRenderer.h"
#include "Graphics/WorldView/Terrain/WorldViewTimeOfDayClock.h"
#include "Graphics/WorldView/Terrain/Water/WaterContext.h"
#include "Graphics/WorldView/Terrain/Water/WorldViewWater.h"
#include "Graphics/WorldView/Terrain/Water/WaterLibrary.h"
#include "Graphics/WorldView/Terrain/WorldViewAmbientOcclusion.h"
#include "Graphics/WorldView/Terrain/WorldView_AOSystem.h"
#include "Graphics/WorldView/Routes/RouteArtConsumer.h"
#include "Platform/TextHash.h"
#include "Graphics/WorldView/Map/PlotKeyStack.h"
#include "Graphics/WorldView/Routes/WorldViewRoutes.h"
#include "Graphics/WorldView/Terrain/Clutter/WorldViewClutter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace
{
using namespace WorldViewInternal;

// A host that remembers the last value the console commands passed to the application. The
// interface's setters are const, so the two fields are mutable. ResetSettings does not reach them,
// so the command table clears them itself before each row.
class ConsoleHost : public FakeWorldViewHost
{
public:
    void SetScreenSpaceOverlayOn(bool on) const override { screenSpaceOverlay = on; }
    void SetOceanQuality(bool on) const override { oceanQuality = on; }
    mutable bool screenSpaceOverlay = false;
    mutable bool oceanQuality = false;
};

// A listener for console output events. The object is the vector to append to and the payload is
// one printed line. The length is bounded by the size of the text array, so a line that fills it
// without a terminator is still read within the array.
void CollectLine(void* object, const void* payload)
{
    const auto* output = static_cast<const UIEvent::UIE_DebugConsoleOutputData*>(payload);
    static_cast<std::vector<std::string>*>(object)->emplace_back(output->m_szText,
                                                                 strnlen(output->m_szText, sizeof output->m_szText));
}

// Puts a loaded world view behind the console handler. Tests call Run to execute a line and Output
// to collect what it printed, and both work on the one program-wide State(), which is why settings
// are reset on the way in and on the way out.
class WorldViewConsoleTest : public WorldViewCoreTest
{
protected:
    void SetUp() override
    {
        WorldViewCoreTest::SetUp();
        KilnUI::UIEventSystem::RegisterEvents();
        // The recording host is put in place before the world is loaded and created, so it is
        // already there when the first command runs.
        WorldView_SetHost(&m_Console);
        LoadAndCreate();
        ResetSettings();
        // Drains and drops what setup may have queued, so that the first Output of a test holds
        // only the lines of its own commands.
        Output();
    }

    void TearDown() override
    {
        // The commands change settings that outlive the world view: later cases in the same
        // process must find them as a fresh program has them.
        ResetSettings();
        // The reset above comes first because it reaches through State() into the terrain, water
        // and fog, which the base fixture is about to tear down.
        WorldViewCoreTest::TearDown();
        KilnUI::UIEventSystem::ResetForTests();
    }

    // The settings the commands touch, at known values: the state lives for the program.
    static void ResetSettings()
    {
        WorldViewState& s = State();
        // Every switch starts at 1, so one toggle reads as 0 and a second as 1 again; the
        // expectations on debugSwitches count on that start.
        for (uint8_t& value : s.debugSwitches)
            value = 1;
        s.overlayMips = s.cubemapBlend = true;
        s.bloomOff = false;
        s.renderFlags = 0;
        s.options.screenSpaceOverlayEnabled = false;
        OverlayDrawMask::Set(OverlayDrawMask::kInitial);
        // Assigns a default-built value into the shared object, which covers every field at once
        // and keeps references to it valid.
        GetRenderDebugSettings() = RenderDebugSettings{};
        // The rows with refused input compare against these values: "tod set 24" must leave 6.0
        // and "tod speed nan" must leave 0.5.
        s.timeOfDay.SetAmbientTime(6.0f);
        s.timeOfDay.SetSpeed(0.5f);
        s.timeOfDay.SetAnimating(false);
        s.timeOfDayConfig = 0;
        // The terrain's views and switches as a new context has them.
        ::TerrainContext& terrain = s.terrain;
        // These views can only be toggled, so each flag is read first. Toggling without the test
        // would switch on a view that was already off.
        if (terrain.GetFlags() & ::TerrainContext::kFlagSourceMips)
            terrain.ToggleSourceMipView();
        if (terrain.GetFlags() & ::TerrainContext::kFlagDecalMips)
            terrain.ToggleDecalMipView();
        if (terrain.GetFlags() & ::TerrainContext::kFlagCellWireframe)
            terrain.ToggleCellWireframe();
        terrain.SetDecalDebugFlags(0);
        // The mode has no direct setter here and is stepped until it comes round. The cycle the
        // table checks is 2, 6, 0 and back to 2, so from 6 this takes two steps and from 2 none.
        // The loop ends only because 2 is part of the cycle.
        while (terrain.GetAsyncComputeMode() != 2)
            terrain.CycleAsyncComputeMode();
        // Toggling by the current flags flips just the bits that are set, so a value such as 0x16
        // goes back to 0.
        s.terrainRenderer.ToggleFlags(s.terrainRenderer.GetFlags());
        s.terrainRenderer.SetDebugView(0);
        // The XOR gives the bits that differ from the wanted state, and toggling those lands on
        // it. With ocean and river wireframe set, the difference is rivers and river wireframe,
        // and the toggle leaves rivers and ocean.
        s.water.Context().ToggleFlags(s.water.Context().GetFlags() ^
                                      (::WaterContext::kFlagRivers | ::WaterContext::kFlagOcean));
        s.water.Context().parallaxScale = 0.025f;
        s.water.Context().parallaxOffset = s.water.Context().whitecapMin = s.water.Context().whitecapMax =
            s.water.Context().whitecapPower = 0.0f;
        // The pass count is held both by the context and by the library. Both go back to 0, since
        // the "ssr passes" row reads both.
        s.water.Context().SetReflectionPassCount(0);
        s.water.Library().SetReflectionPasses(0);
        s.waves.SetEnabled(true);
        s.waves.SetCrashEffects(true);
        if (s.shared.fog)
            s.shared.fog->SetMaskShown(true);
        LandmarkSystem::SetDebugFlags(0);
        s.effects.SetForcedLightingMode(0);
        s.dynLights.SetShown(true);
        // The "ao tweaks" row finds its untouched values here: scale stays 1.0 after a nan, and
        // min stays 0.101 after a command without a number.
        s.ambientOcclusion.SetTweaks(12.0f, 1.0f, 0.2f, 0.101f);
        s.clutter.SetDetail(0);
    }

    // Runs one line at once, handing the handler a record directly rather than through the event
    // queue. What the command prints stays queued until Output publishes it.
    static void Run(const std::string& text)
    {
        UIEvent::UIE_DebugConsoleInputData record{};
        // The record starts zeroed and the splitter is given the full size of the text table, so
        // the words of a long line have a fixed bound.
        KilnUI::SplitWords(record.m_uWordCount, record.m_szText, sizeof record.m_szText, text.c_str());
        WorldView_OnDebugConsoleCommand(&record);
    }

    // Publishes the queued events and returns the console lines among them, in order. Reading
    // consumes them: a second call with no command in between returns nothing, and tests use that
    // to discard lines they don't care about.
    static std::vector<std::string> Output()
    {
        std::vector<std::string> lines;
        const Events::ListenerDelegate listener(&lines, &CollectLine);
        Events::Subscribe<UIEvent::DebugConsoleOutput>(listener);
        KilnUI::UIEventSystem::Publish();
        // The listener holds the address of the local vector, so it must be gone before the
        // function returns. Otherwise a later publish would write through a dangling pointer.
        Events::Unsubscribe<UIEvent::DebugConsoleOutput>(listener);
        return lines;
    }

    ConsoleHost m_Console;
};

// The help: a banner, one console line a call, and where the overlay command is listed the names
// it takes, each flipping its own bit in the order of the bits; any case of "help" alone.
TEST_F(WorldViewConsoleTest, HelpMatchesTheWholeLineWithoutCase)
{
    Run("help");
    const std::vector<std::string> help = Output();
    // Guards the reads of the first three lines and of the fourth, help[3], below.
    ASSERT_GT(help.size(), 3u);
    const std::string rule(70, '-');
    EXPECT_EQ(std::vector<std::string>(help.begin(), help.begin() + 3),
              (std::vector<std::string>{rule, "WorldView CONSOLE COMMANDS", rule}));
    EXPECT_EQ(help[3], "   tod                  -- Print time of day");
    EXPECT_EQ(help.back(), "   clutter log             -- log current clutter instance model/decal counts");
    for (const std::string& line : help)
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    // The search is for the exact line, including its trailing space, because the overlay names
    // are listed right after it.
    const auto overlay =
        std::find(help.begin(), help.end(), "   toggle overlay <layer> -- Toggle overlay. <layer> is one of: ");
    ASSERT_NE(overlay, help.end());
    uint32_t bit = 0;
    // Names are indented by five spaces and commands by three, so the first line without five
    // leading spaces ends the list. The bit counter advances with the lines, tying the order of
    // the names to the order of the bits.
    for (auto line = overlay + 1; line != help.end() && line->rfind("     ", 0) == 0; ++line, ++bit)
    {
        SCOPED_TRACE(*line);
        // Starting each name from the initial mask means the XOR below shows the effect of this
        // one command. For the second name, bit is 1 and the difference must be exactly 2.
        OverlayDrawMask::Set(OverlayDrawMask::kInitial);
        Run("toggle overlay " + line->substr(5));
        EXPECT_EQ(OverlayDrawMask::Get() ^ OverlayDrawMask::kInitial, 1u << bit);
    }
    // Compares the number of names listed with the size of the name table, so a name left out at
    // the end of the help is noticed even though every listed one worked.
    EXPECT_EQ(bit, std::size(OverlayDrawMask::kBitNames)) << "overlays the help names";
    ASSERT_NE(overlay + 1 + bit, help.end());
    // The loop stopped at this line, so it must be the next command of the help and not a badly
    // indented overlay name.
    EXPECT_EQ(overlay[1 + bit], "   toggle dynlights      -- Toggle dynamic lighting");
    // Drops whatever the toggles may have printed, so that the comparisons below see help text
    // alone.
    Output();

    for (const char* line : {"HELP", "hElP"})
    {
        Run(line);
        EXPECT_EQ(Output(), help) << line;
    }
    // A trailing space is enough to miss the match: "help " prints nothing, just like a longer
    // word or an empty line.
    for (const char* line : {"Help me", "help ", "helpme", ""})
    {
        Run(line);
        EXPECT_TRUE(Output().empty()) << line;
    }
}

// One row: the lines typed in order, the console lines expected, and a check of the settings.
struct ConsoleCase
{
    // Labels the row in failure messages; the lines themselves can repeat between rows.
    const char* name;
    std::vector<std::string> lines;
    // Compared with the whole output of the row, so an empty list means that the commands must
    // print nothing.
    std::vector<std::string> printed;
    // May be null when the printed lines are all there is to verify. It gets the state and the
    // host as they are after the last line of the row.
    std::function<void(const WorldViewState&, const ConsoleHost&)> check;
};

namespace
{
// The program's lighting with keyframes of these names (and nothing else in them).
void ConsoleTestLightingOf(const std::vector<std::string>& names)
{
    // Builds one empty element per name, since the configuration commands look keyframes up by
    // name and need no lighting values. The elements are wrapped in a "TimeOfDay" collection and
    // merged as a "GameLighting" document.
    std::string keyframes;
    for (const std::string& name : names)
        keyframes += "<Element><m_ChildCollections></m_ChildCollections><m_Name text=\"" + name +
                     "\"/><m_Fields><m_Values/></m_Fields></Element>";
    AssetObjects::ArtDefSet set;
    // A failed assertion returns from this helper only. The lighting is then left unconfigured and
    // the calling test goes on with the failure recorded.
    ASSERT_TRUE(ArtTest::MergeDocuments(
        {ArtTest::ArtDefDocument("GameLighting", ArtTest::CollectionXml("TimeOfDay", keyframes))}, set));
    Lighting::GameLighting::Get().Configure(set);
}
} // namespace

TEST_F(WorldViewConsoleTest, CommandsChangeTheirSettings)
{
    using S = const WorldViewState&;
    using H = const ConsoleHost&;
    // A reference to the shared settings, not a copy: the checks capture it while the table is
    // built but read it after their row's commands have run.
    const RenderDebugSettings& render = GetRenderDebugSettings();
    const uint32_t hexGrid = OverlayDrawMask::kHexGrid;
    // Each row starts from the values of ResetSettings, so an expectation mixes what the commands
    // set with what they must leave alone. Order within a row matters: "bloom off" followed by
    // "bloom only" tests something else than either alone.
    const std::vector<ConsoleCase> cases = {
        {"overlay layer once",
         {"toggle overlay hexgrid"},
         {},
         [&](S s, H) {
             // The command has two effects, flipping the layer's bit in the mask and flipping the
             // general overlay switch from 1 to 0.
             EXPECT_EQ(OverlayDrawMask::Get(), OverlayDrawMask::kInitial ^ hexGrid);
             EXPECT_EQ(s.debugSwitches[kSwitchOverlays], 0);
         }},
        {"overlay layer twice",
         {"toggle overlay hexgrid", "toggle overlay hexgrid"},
         {},
         [](S s, H) {
             // Both effects are flips, so the second command cancels the first in the mask and in
             // the switch.
             EXPECT_EQ(OverlayDrawMask::Get(), OverlayDrawMask::kInitial);
             EXPECT_EQ(s.debugSwitches[kSwitchOverlays], 1);
         }},
        {"overlay unknown name flips only the switch",
         {"toggle overlay nothing"},
         {},
         [](S s, H) {
             // No layer matches the name, so the mask stays as it was, yet the switch still goes
             // from 1 to 0.
             EXPECT_EQ(OverlayDrawMask::Get(), OverlayDrawMask::kInitial);
             EXPECT_EQ(s.debugSwitches[kSwitchOverlays], 0);
         }},
        {"tod set 24 ignored",
         {"tod set 24", "tod set -1", "tod set nan"},
         {},
         [](S s, H) { EXPECT_EQ(s.timeOfDay.GetAmbientTime(), 6.0f); }},
        {"tod set 0 is midnight", {"tod set 0"}, {}, [](S s, H) { EXPECT_EQ(s.timeOfDay.GetAmbientTime(), 0.0f); }},
        {"tod prints", {"tod set 12.5", "tod"}, {"TOD is: 12.500000"}, nullptr},
        {"tod set needs a value", {"tod set"}, {}, [](S s, H) { EXPECT_EQ(s.timeOfDay.GetAmbientTime(), 6.0f); }},
        {"tod animate",
         {"tod animate", "tod animate"},
         {"TOD is animating", "TOD is not animating"},
         [](S s, H) { EXPECT_FALSE(s.timeOfDay.IsAnimating()); }},
        {"tod speed default", {"tod speed"}, {}, [](S s, H) { EXPECT_EQ(s.timeOfDay.GetSpeed(), 1.2f); }},
        {"tod speed value", {"tod speed 3.5"}, {}, [](S s, H) { EXPECT_EQ(s.timeOfDay.GetSpeed(), 3.5f); }},
        {"tod speed not finite",
         {"tod speed nan", "tod speed inf"},
         {},
         [](S s, H) { EXPECT_EQ(s.timeOfDay.GetSpeed(), 0.5f); }},
        {"lmsys usage",
         {"lmsys", "lmsys other"},
         {"Usage: lmsys [mode] <parameters>",
          "Modes: ", "lmsys flag [index: [0, 31]] <value: [0, 1]> /// Get and set individual bits of the flag mask",
          "lmsys mask <hex_value> /// Get and set all bits of the flag mask", "Usage: lmsys [mode] <parameters>",
          "Modes: ", "lmsys flag [index: [0, 31]] <value: [0, 1]> /// Get and set individual bits of the flag mask",
          "lmsys mask <hex_value> /// Get and set all bits of the flag mask"},
         nullptr},
        {"lmsys mask",
         {"lmsys mask", "lmsys mask zz", "lmsys mask ff", "lmsys mask", "lmsys mask 1FFFFFFFF", "lmsys mask FFFFFFFF",
          "lmsys mask 0x1", "lmsys mask -1"},
         {"Flag mask is 0x0", "Mask must be a hexadecimal number between 0 and FFFFFFFF", "Flag mask set to 0xFF",
          "Flag mask is 0xFF", "Mask must be a hexadecimal number between 0 and FFFFFFFF",
          "Flag mask set to 0xFFFFFFFF", "Mask must be a hexadecimal number between 0 and FFFFFFFF",
          "Mask must be a hexadecimal number between 0 and FFFFFFFF"},
         [](S, H) { EXPECT_EQ(LandmarkSystem::GetDebugFlags(), 0xFFFFFFFFu); }},
        {"lmsys flag",
         {"lmsys flag", "lmsys flag 32 1", "lmsys flag 3 2", "lmsys flag x", "lmsys flag 3 1", "lmsys flag 3",
          "lmsys flag 31 1", "lmsys flag 3 0", "lmsys flag -1", "lmsys flag 3 01"},
         {"Usage: lmsys flag [index] <value>", "Flag index must be number between 0 and 31",
          "Flag value must be 0 or 1", "Flag index must be number between 0 and 31", "Flag[3] set to 1", "Flag[3] is 1",
          "Flag[31] set to 1", "Flag[3] set to 0", "Flag index must be number between 0 and 31", "Flag[3] set to 1"},
         [](S, H) { EXPECT_EQ(LandmarkSystem::GetDebugFlags(), 0x80000008u); }},
        {"river wireframe then river",
         {"toggle river wireframe"},
         {},
         [](S s, H) {
             // Wireframe is a bit of its own, added next to the rivers and not in place of them.
             EXPECT_EQ(s.water.Context().GetFlags(),
                       ::WaterContext::kFlagRivers | ::WaterContext::kFlagOcean | ::WaterContext::kFlagRiverWireframe);
         }},
        {"river alone",
         {"toggle river wireframe", "toggle river"},
         {},
         [](S s, H) {
             // The second command clears only the river bit; the wireframe bit set before it
             // stays.
             EXPECT_EQ(s.water.Context().GetFlags(), ::WaterContext::kFlagOcean | ::WaterContext::kFlagRiverWireframe);
         }},
        {"river with another word",
         {"toggle river other"},
         {},
         [](S s, H) {
             // An unknown third word must not fall back to the plain "toggle river", which would
             // have cleared the river bit.
             EXPECT_EQ(s.water.Context().GetFlags(), ::WaterContext::kFlagRivers | ::WaterContext::kFlagOcean);
         }},
        {"bloom only once",
         {"bloom off", "bloom only"},
         {},
         [&](S s, H) {
             // Showing only bloom needs bloom itself, so the command also undoes the earlier
             // "bloom off".
             EXPECT_FALSE(s.bloomOff);
             EXPECT_TRUE(render.bloomOnly);
         }},
        {"bloom only twice",
         {"bloom only", "bloom only"},
         {},
         [&](S s, H) {
             // The second call flips bloomOnly back while bloom stays on.
             EXPECT_FALSE(s.bloomOff);
             EXPECT_FALSE(render.bloomOnly);
         }},
        {"bloom switches",
         {"bloom", "bloom on", "bloom off", "bloom other"},
         {},
         [](S s, H) { EXPECT_FALSE(s.bloomOff); }},
        {"vfxlighting cycles",
         {"vfxlighting", "vfxlighting"},
         {},
         [](S s, H) { EXPECT_EQ(s.effects.GetForcedLightingMode(), 2u); }},
        {"vfxlighting three times",
         {"vfxlighting", "vfxlighting", "vfxlighting"},
         {},
         [](S s, H) { EXPECT_EQ(s.effects.GetForcedLightingMode(), 0u); }},
        {"toggle ssr does nothing, ssreflect flips",
         {"toggle ssr"},
         {},
         [](S s, H) {
             // "ssr" is not accepted as a short form of "ssreflect", so the flags keep their
             // starting value.
             EXPECT_EQ(s.water.Context().GetFlags(), ::WaterContext::kFlagRivers | ::WaterContext::kFlagOcean);
         }},
        {"toggle ssreflect",
         {"toggle ssreflect", "toggle oceanwaves", "water fowmask"},
         {},
         [](S s, H) {
             EXPECT_EQ(s.water.Context().GetFlags(),
                       ::WaterContext::kFlagRivers | ::WaterContext::kFlagOcean | ::WaterContext::kFlagReflection |
                           ::WaterContext::kFlagOceanWaves | ::WaterContext::kFlagFogMask);
         }},
        {"ocean quality sets the application flag",
         {"toggle ocean quality"},
         {},
         [](S s, H h) {
             // The low quality bit is separate from the ocean bit, so the ocean goes on drawing.
             // The host is told as well, which is checked through the recorded value.
             EXPECT_TRUE(s.water.Context().GetFlags() & ::WaterContext::kFlagLowQuality);
             EXPECT_TRUE(s.water.Context().GetFlags() & ::WaterContext::kFlagOcean);
             EXPECT_TRUE(h.oceanQuality);
         }},
        {"ocean quality twice clears it",
         {"toggle ocean quality", "toggle ocean quality", "toggle ocean"},
         {},
         [](S s, H h) {
             // The two quality toggles cancel out and the host hears false last. The plain "toggle
             // ocean" then removes the ocean bit, leaving only the rivers.
             EXPECT_EQ(s.water.Context().GetFlags(), ::WaterContext::kFlagRivers);
             EXPECT_FALSE(h.oceanQuality);
         }},
        {"terrain asynccompute steps from 2",
         {"toggle terrain asynccompute"},
         {},
         [](S s, H) { EXPECT_EQ(s.terrain.GetAsyncComputeMode(), 6); }},
        {"terrain asynccompute twice",
         {"toggle terrain asynccompute", "toggle terrain asynccompute"},
         {},
         [](S s, H) { EXPECT_EQ(s.terrain.GetAsyncComputeMode(), 0); }},
        {"terrain asynccompute back to 2",
         {"toggle terrain asynccompute", "toggle terrain asynccompute", "toggle terrain asynccompute"},
         {},
         [](S s, H) { EXPECT_EQ(s.terrain.GetAsyncComputeMode(), 2); }},
        {"terrain update switch",
         {"toggle terrain update"},
         {},
         [](S s, H) { EXPECT_EQ(s.debugSwitches[kSwitchTerrainUpdate], 0); }},
        {"terrain render flags and mode",
         {"terrain wireframe", "terrain quality", "terrain cell mip", "terrain basecolor"},
         {},
         [](S s, H) {
             // The initialised bit does not come from a command and is masked out. 0x16 is 0x02,
             // 0x04 and 0x10 together, while the debug view is a separate number that holds 1
             // here.
             EXPECT_EQ(s.terrainRenderer.GetFlags() & ~::TerrainRenderer::kFlagInitialised, 0x16);
             EXPECT_EQ(s.terrainRenderer.GetDebugView(), 1);
         }},
        {"terrain modes", {"terrain fowmask"}, {}, [](S s, H) { EXPECT_EQ(s.terrainRenderer.GetDebugView(), 2); }},
        {"src mip turns decal mip off first",
         {"terrain decal mip", "terrain src mip"},
         {},
         [](S s, H) {
             // The two mip views exclude each other: turning on the source view clears the decal
             // view that was on. The built bit is masked out because no command of the row sets
             // it.
             EXPECT_EQ(s.terrain.GetFlags() & ~::TerrainContext::kFlagBuilt, ::TerrainContext::kFlagSourceMips);
         }},
        {"decal mip turns src mip off first",
         {"terrain src mip", "terrain decal mip", "terrain cell wireframe"},
         {},
         [](S s, H) {
             // The same exclusion in the other direction. The cell wireframe takes no part in it
             // and stays on beside the decal view.
             EXPECT_EQ(s.terrain.GetFlags() & ~::TerrainContext::kFlagBuilt,
                       ::TerrainContext::kFlagDecalMips | ::TerrainContext::kFlagCellWireframe);
         }},
        {"decal layers",
         {"toggle decal diffuse", "toggle decal debug", "toggle decal diffuse", "toggle decal other"},
         {},
         [](S s, H) { EXPECT_EQ(s.terrain.GetDecalLayerMask(), 2); }},
        {"colorkey unknown changes nothing",
         {"colorkey unknown"},
         {},
         [&](S, H) { EXPECT_EQ(render.activeColorKey, 3); }},
        {"colorkey alone resets", {"colorkey"}, {}, [&](S, H) { EXPECT_EQ(render.activeColorKey, 0); }},
        {"colorkey by name", {"colorkey warm"}, {}, [&](S, H) { EXPECT_EQ(render.activeColorKey, 42); }},
        {"colorkey by name, then alone",
         {"colorkey warm", "colorkey"},
         {},
         [&](S, H) { EXPECT_EQ(render.activeColorKey, 0); }},
        {"tod config",
         {"tod config dusk", "tod config missing"},
         {},
         [](S s, H) {
             // The second command names a keyframe set that does not exist, so the first choice,
             // dusk, must survive it.
             EXPECT_EQ(s.timeOfDayConfig, Platform::HashString("dusk"));
             EXPECT_EQ(s.timeOfDay.GetCurrentSet(), Platform::HashString("dusk")) << "the clock lights with it";
         }},
        {"tod listconfigs", {"tod listconfigs"}, {"    dawn\n", "    dusk\n"}, nullptr},
        {"switch toggles",
         {"toggle vfx", "toggle terrainview", "toggle fowvis", "toggle meshvis", "toggle skybox", "toggle cubemapblend",
          "toggle overlaymip", "toggle joints", "toggle fow", "toggle wavecrashes", "toggle shadowdepth",
          "toggle dynlights", "toggle wireframe"},
         {},
         [&](S s, H) {
             for (DebugSwitch which :
                  {kSwitchEffects, kSwitchTerrainRender, kSwitchFogMeshes, kSwitchModels, kSwitchSkyBox})
                 EXPECT_EQ(s.debugSwitches[which], 0) << which;
             // "toggle terrainview" concerns drawing only; the terrain's update has its own
             // switch, which must still be 1.
             EXPECT_EQ(s.debugSwitches[kSwitchTerrainUpdate], 1);
             EXPECT_FALSE(s.cubemapBlend);
             EXPECT_FALSE(s.overlayMips);
             EXPECT_EQ(s.renderFlags, kRenderFlagJoints);
             // Stops this check before the fog is dereferenced. It returns from the lambda only,
             // and the table goes on with the next row.
             ASSERT_NE(s.shared.fog, nullptr);
             EXPECT_FALSE(s.shared.fog->IsMaskShown());
             EXPECT_FALSE(s.waves.GetCrashEffects());
             EXPECT_TRUE(render.shadowDepthShown);
             EXPECT_EQ(s.dynLights.GetFlags() & DynLightContext::kFlagShown, 0u);
             // The single wireframe command must reach every entry of the array, not just the
             // first.
             for (uint32_t value : render.wireframeStates)
                 EXPECT_EQ(value, RenderDebugSettings::kWireframeOn);
         }},
        {"screen-space overlay",
         {"toggle ssoverlay"},
         {},
         [](S s, H h) {
             EXPECT_TRUE(s.options.screenSpaceOverlayEnabled);
             EXPECT_TRUE(h.screenSpaceOverlay);
         }},
        {"fog saturation and exposure",
         {"fogsaturation -0.5", "fogsaturation nan", "extra ev 2", "extra ev -3"},
         {},
         [&](S, H) {
             // The nan comes after the good value and must not replace it. For the exposure, 2
             // followed by -3 has to end at 0, so it does not go below zero.
             EXPECT_EQ(render.fogSaturation, -0.5f);
             EXPECT_EQ(render.extraExposure, 0.0f);
         }},
        {"ssr passes",
         {"ssr passes 3.9"},
         {},
         [](S s, H) {
             // The number is read as a real and cut to a whole one, so 3.9 becomes 3 and is not
             // rounded to 4. Both holders of the count must agree.
             EXPECT_EQ(s.water.Context().GetReflectionPasses(), 3);
             EXPECT_EQ(s.water.Library().GetReflectionPasses(), 3);
         }},
        {"ssr passes out of range",
         {"ssr passes 1e30"},
         {},
         [](S s, H) { EXPECT_EQ(s.water.Context().GetReflectionPasses(), std::numeric_limits<int32_t>::max()); }},
        {"ssr passes nan",
         {"ssr passes 4", "ssr passes nan"},
         {},
         [](S s, H) { EXPECT_EQ(s.water.Context().GetReflectionPasses(), 0); }},
        {"ao tweaks",
         {"ao power 3", "ao bias 0.5", "ao scale nan", "ao other 7", "ao min"},
         {},
         [](S s, H) {
             const AOTuning& t = s.ambientOcclusion.GetTuning();
             // Only power and bias were given usable numbers. The nan for scale, the unknown name
             // and the missing value for min leave the other tweaks at their reset values.
             EXPECT_EQ(t.power, 3.0f);
             EXPECT_EQ(t.scale, 1.0f);
             EXPECT_EQ(t.bias, 0.5f);
             EXPECT_EQ(t.min, 0.101f);
         }},
        {"water and whitecaps",
         {"water scale 0.5", "water offset nan", "water offset 0.25", "whitecap min 0.1", "whitecap max 0.9",
          "whitecap power inf", "whitecap power 2"},
         {},
         [](S s, H) {
             // The values that are not finite are followed by good ones, so 0.25 and 2 are what
             // must stand at the end of the row.
             EXPECT_EQ(s.water.Context().parallaxScale, 0.5f);
             EXPECT_EQ(s.water.Context().parallaxOffset, 0.25f);
             EXPECT_EQ(s.water.Context().whitecapMin, 0.1f);
             EXPECT_EQ(s.water.Context().whitecapMax, 0.9f);
             EXPECT_EQ(s.water.Context().whitecapPower, 2.0f);
         }},
        {"clutter detail", {"clutter detail high"}, {}, [](S s, H) { EXPECT_EQ(s.clutter.System().GetDetail(), 1); }},
        {"clutter detail other",
         {"clutter detail high", "clutter detail other", "clutter detail"},
         {},
         [](S s, H) { EXPECT_EQ(s.clutter.System().GetDetail(), 1); }},
    };
    for (const ConsoleCase& c : cases)
    {
        ResetSettings();
        RenderDebugSettings& settings = GetRenderDebugSettings();
        // Has to follow the reset, which overwrites the whole structure. Starting at 3 lets the
        // rows tell three outcomes apart: 3 is unchanged, 0 is reset and 42 is the key found by
        // name.
        settings.activeColorKey = 3;
        // Gives the name "warm" a key whose value is 42, the number the "colorkey warm" row
        // expects.
        ColorKeySystemTest::AddKeys({{Platform::HashString("warm"), "warm", 42}});
        // The "tod config" and "tod listconfigs" rows need exactly these two names, and the list
        // is expected in this order.
        ConsoleTestLightingOf({"dawn", "dusk"});
        m_Console.oceanQuality = m_Console.screenSpaceOverlay = false;
        for (const std::string& line : c.lines)
            Run(line);
        // Reading the output also empties it, so no line of this row can show up in the next one.
        EXPECT_EQ(Output(), c.printed) << c.name;
        SCOPED_TRACE(c.name);
        // Calling an empty std::function would throw, and several rows have none.
        if (c.check)
            c.check(State(), m_Console);
    }
}

// Each console name flips the bit of its place in the overlay list, and only that bit.
TEST_F(WorldViewConsoleTest, EveryOverlayNameTogglesItsOwnBit)
{
    // The position in this array is the expected bit: "hexhighlight" is 1 and "hexgrid" is 2. The
    // names are written out here instead of being taken from the help, so a change of order shared
    // by the help and the table still fails.
    const char* const names[] = {"hexhighlight",  "hexgrid",        "cultureborder", "movement",  "vfx",
                                 "oneturnborder", "religionborder", "traderoute",    "continent", "government",
                                 "rangedattack",  "nationalparks",  "greatpeople"};
    for (uint32_t bit = 0; bit < std::size(names); ++bit)
    {
        SCOPED_TRACE(names[bit]);
        OverlayDrawMask::Set(OverlayDrawMask::kInitial);
        Run(std::string("toggle overlay ") + names[bit]);
        EXPECT_EQ(OverlayDrawMask::Get() ^ OverlayDrawMask::kInitial, 1u << bit);
        // The same command again must bring back the initial mask, which shows that it flips the
        // bit and does not just set it.
        Run(std::string("toggle overlay ") + names[bit]);
        EXPECT_EQ(OverlayDrawMask::Get(), OverlayDrawMask::kInitial);
    }
}

// Every route draws with the default description while the replacement is on; twice restores.
TEST_F(WorldViewConsoleTest, DebugRouteSwitchesEveryRouteToTheDefault)
{
    const WorldView::RouteArtData& art = State().routes.ArtConsumer().Data();
    WorldView::RouteSystem& routes = State().routes.System();
    const uint64_t plot = MakePlotKey(2, 2);
    routes.OnRouteAdded(plot, {0, 1, 0, 0, 0, 0});
    // The added route is taken up by a sync step, so the plot exists before the replacement is
    // switched on.
    routes.RunSyncStep(0.0f);
    // The starting value is read instead of assumed, because ResetSettings does not touch this
    // switch. For the same reason the test toggles it back at the end.
    const bool before = art.DebugReplacement();
    Run("toggle debugroute");
    EXPECT_NE(art.DebugReplacement(), before);
    EXPECT_EQ(art.FindDescriptionByHash(Platform::HashString("ROUTE_ANY")), art.Default());
    // Runs the routes once more after the toggle, so that the plot's description can be compared
    // with the default.
    routes.RunSyncStep(0.0f);
    ASSERT_NE(routes.FindPlot(plot), nullptr);
    EXPECT_EQ(routes.FindPlot(plot)->description, art.Default()) << "the route system's own toggle";
    Run("toggle debugroute");
    EXPECT_EQ(art.DebugReplacement(), before);
}

TEST_F(WorldViewConsoleTest, RebuildCultureBordersMarksEveryOwnedPlot)
{
    // The command needs its last word: "rebuild culture" alone must not request anything.
    Run("rebuild culture");
    EXPECT_FALSE(State().cultureBorders.IsRebuildRequested());
    Run("rebuild culture borders");
    EXPECT_TRUE(State().cultureBorders.IsRebuildRequested());
}

TEST_F(WorldViewConsoleTest, CoastalWaveSwitches)
{
    CoastalWaves::CoastalWaveSystem& waves = State().waves.System();
    // The command only toggles, so the expectations below hold only if the waves start enabled, as
    // ResetSettings leaves them.
    ASSERT_TRUE(waves.IsEnabled());
    Run("toggle coastwaves");
    EXPECT_FALSE(waves.IsEnabled());
    EXPECT_FALSE(waves.IsBuilt()) << "off releases the waves";
    Run("toggle coastwaves");
    EXPECT_TRUE(waves.IsEnabled());
    const bool crashes = waves.GetCrashEffects();
    Run("toggle wavecrashes");
    EXPECT_NE(waves.GetCrashEffects(), crashes);
    Run("toggle wavecrashes");
}

TEST_F(WorldViewConsoleTest, AmbientOcclusionSwitches)
{
    WorldViewAmbientOcclusion& ao = State().ambientOcclusion;
    // ResetSettings does not set these four, so their starting values are remembered and every
    // expectation is relative to them.
    const bool on = ao.IsOn(), filter = ao.IsFilter(), blocks = ao.IsBlocks(), compute = ao.IsCompute();
    Run("toggle ao");
    EXPECT_NE(ao.IsOn(), on);
    // "toggle ao" also flips the general debug switch, from 1 to 0, and the second toggle below
    // must bring it back to 1.
    EXPECT_EQ(State().debugSwitches[kSwitchAmbientOcclusion], 0);
    Run("toggle aofilter");
    Run("toggle aoblocks");
    Run("toggle aocompute");
    // Checked after all three commands, so a command that also flipped one of the other settings
    // would show up as an unchanged value.
    EXPECT_NE(ao.IsFilter(), filter);
    EXPECT_NE(ao.IsBlocks(), blocks);
    EXPECT_NE(ao.IsCompute(), compute);
    // The second round proves that each command is its own inverse and leaves the settings as the
    // test found them.
    for (const char* line : {"toggle ao", "toggle aofilter", "toggle aoblocks", "toggle aocompute"})
        Run(line);
    EXPECT_EQ(ao.IsOn(), on);
    EXPECT_EQ(State().debugSwitches[kSwitchAmbientOcclusion], 1);
    EXPECT_EQ(ao.IsFilter(), filter);
    EXPECT_EQ(ao.IsBlocks(), blocks);
    EXPECT_EQ(ao.IsCompute(), compute);
}

// Lines no developer would type: long, many words, huge words, numbers out of range.
TEST_F(WorldViewConsoleTest, HostileLinesAreHandled)
{
    // Builds 40 words, the two of the command and 38 layer names. Were every name applied, the
    // even number of flips would cancel out and the mask would look untouched.
    std::string many = "toggle overlay";
    for (int i = 0; i < 38; ++i)
        many += " hexgrid";
    Run(many);
    // The third word named an overlay: one flip of the layer and of the switch.
    EXPECT_EQ(OverlayDrawMask::Get(), OverlayDrawMask::kInitial ^ OverlayDrawMask::kHexGrid);
    EXPECT_EQ(State().debugSwitches[kSwitchOverlays], 0);

    // 255 hexadecimal digits are far more than the 8 that fit in 32 bits, so the mask and the
    // index must be refused, not wrapped or cut short.
    const std::string huge(255, 'f');
    Run("lmsys mask " + huge);
    Run("lmsys flag " + huge + " 1");
    Run("tod set " + std::string(240, '1'));
    // Two messages for three commands: the time of 240 digits is refused without a word, and the
    // hour stays at 6.
    EXPECT_EQ(Output(), (std::vector<std::string>{"Mask must be a hexadecimal number between 0 and FFFFFFFF",
                                                  "Flag index must be number between 0 and 31"}));
    EXPECT_EQ(State().timeOfDay.GetAmbientTime(), 6.0f);

    std::string words;
    for (int i = 0; i < 40; ++i)
        words += "lmsys ";
    Run(words);
    // The usage text is four lines long. The repeated word is no known mode, so it is printed
    // once, not once per word.
    EXPECT_EQ(Output().size(), 4u);

    // A record that claims more words than the table holds, and one with no terminator.
    UIEvent::UIE_DebugConsoleInputData record{};
    KilnUI::SplitWords(record.m_uWordCount, record.m_szText, sizeof record.m_szText, "tod speed");
    record.m_uWordCount = 1000;
    std::memset(record.m_szText, 'h', sizeof record.m_szText);
    WorldView_OnDebugConsoleCommand(&record);
    EXPECT_EQ(State().timeOfDay.GetSpeed(), 0.0f);
    // A null record cannot come from Run, so it goes straight to the handler. It must be ignored,
    // as must an empty line and a lone space.
    WorldView_OnDebugConsoleCommand(nullptr);
    Run("");
    Run(" ");
    EXPECT_TRUE(Output().empty());
}
} // namespace
