/*
 * Checks how defaults, an options file and presets combine into the stored options and the record
 * read back from them. LoadFromText runs the shared sequence, and its order counts: registering
 * gives the store its defaults, the file overrides those, and the presets override the file. Some
 * tests stop earlier, at validation or right after registering, to see one step alone. Options
 * files go to a temporary folder of the process, golden files are read from the source tree, and
 * the startup log is caught through a callback.
 */
#include "Graphics/Common/GraphicsHardware.h"
#include "Graphics/Common/GraphicsOptions.h"

#include "AppHost/Config.h"
#include "Graphics/Renderer.h"
#include "Platform/Log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

// Well above the 4 GB at which the level cases below drop memoryImpact to 0, so that with this
// amount the results depend on the adapter's level.
constexpr uint64_t kPlentyOfMemory = 16ull << 30;

// Fields that are not set here stay value-initialised. The default of 8 samples is the upper limit
// that the MSAA cases clamp to.
SelectedGraphicsAdapter AdapterOfLevelForOptions(int32_t level, int32_t maxSamples = 8, uint32_t flags = 0)
{
    SelectedGraphicsAdapter adapter{};
    adapter.info.performanceLevel = level;
    adapter.info.flags = flags;
    adapter.maxMSAASampleCount = maxSamples;
    return adapter;
}

// The process id in the name keeps test processes that run side by side from overwriting each
// other's files. Within one process the file names are fixed, so a later test replaces the file of
// an earlier one; a folder that already exists is no error.
fs::path OptionsFolder()
{
    const fs::path folder = fs::path(testing::TempDir()) / ("graphics-options-" + std::to_string(getpid()));
    fs::create_directories(folder);
    return folder;
}

// One load as the application runs it: defaults of the level, the keys, the file, the presets
// and the record read back.
struct LoadedOptions
{
    AppHost::Config store;
    GraphicsOptions record;
};

void LoadFromText(LoadedOptions& out, const std::string& fileText, const SelectedGraphicsAdapter& adapter)
{
    out.record.SetDefaults();
    out.record.ApplyPerformanceLevel(adapter, kPlentyOfMemory);
    out.record.Register(&out.store);
    const fs::path path = OptionsFolder() / "GraphicsOptions.txt";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before Load opens it. Binary mode keeps the line ends as given.
    std::ofstream(path, std::ios::binary) << fileText;
    out.store.Load(path.string().c_str());
    GraphicsOptions::ApplyPresets(&out.store, adapter);
    // Read comes last so that the record gets the values after the presets, with an MSAA of -1
    // turned into the adapter's maximum.
    out.record.Read(out.store, adapter);
}

// Builds file text in the order of the pairs, with a section line before each known key even when
// the section repeats. For example, RefreshRateInHz with 60 gives "[Video]", then "RefreshRateInHz
// 60". A key that is not in the table gets no section line and falls under the section of the key
// before it.
std::string OptionsFileText(const std::vector<std::pair<std::string, std::string>>& keys)
{
    // Each key under its own section.
    std::string text = "Version 10\r\n";
    for (const auto& [key, value] : keys)
    {
        for (const GraphicsOptionKey& row : kGraphicsOptionKeys)
            if (key == row.key)
                text += std::string("[") + row.section + "]\r\n";
        text += key + " " + value + "\r\n";
    }
    return text;
}

// Looks at the store and not at the record, so an MSAA of -1 is still visible as -1 here.
int32_t StoredOption(const AppHost::Config& store, const char* key)
{
    return store.GetInt(0, AppHost::Config::KeyId(key));
}

// Only the keys in expected are compared; a case says nothing about the others.
struct OptionsPresetCase
{
    const char* name;
    std::vector<std::pair<std::string, std::string>> file;
    std::map<std::string, int32_t> expected; // stored values after the presets
};

class GraphicsOptionsPresetTest : public testing::TestWithParam<OptionsPresetCase>
{
};

// Level 5 with plenty of memory starts both impacts at 2, so a case whose file names no impact
// runs under the presets of 2.
TEST_P(GraphicsOptionsPresetTest, FileThenPresetsGiveTheStoredValues)
{
    const OptionsPresetCase& c = GetParam();
    LoadedOptions loaded;
    LoadFromText(loaded, OptionsFileText(c.file), AdapterOfLevelForOptions(5));
    for (const auto& [key, value] : c.expected)
        EXPECT_EQ(StoredOption(loaded.store, key.c_str()), value) << key;
}

// An impact of 0 to 4 replaces the keys its preset covers, which is why EnableAO 0 ends as 1 under
// PerformanceImpact 3. Out of range input is limited first: 7 selects the presets of 4. For MSAA,
// 0 becomes 1, 64 becomes the adapter's 8, and -5 becomes -1, which stays in the store as the
// request for the maximum.
INSTANTIATE_TEST_SUITE_P(
    Files, GraphicsOptionsPresetTest,
    testing::Values(
        OptionsPresetCase{"PerformancePresetOverridesItsKeys",
                          {{"PerformanceImpact", "3"}, {"EnableAO", "0"}},
                          {{"EnableAO", 1}, {"SSReflectPasses", 4}, {"LowQualityTerrainShader", 0}}},
        // Only the memory preset applies: the player's own AO, bloom, shadows and terrain
        // quality stay, the resolutions follow MemoryImpact 2.
        OptionsPresetCase{"PlayerKeysSurviveUnderMinusOne",
                          {{"PerformanceImpact", "-1"},
                           {"MemoryImpact", "2"},
                           {"EnableAO", "0"},
                           {"EnableBloom", "0"},
                           {"EnableShadows", "0"},
                           {"TerrainQuality", "1"},
                           {"AORenderResolution", "2048"},
                           {"ShadowMapResolution", "8192"},
                           {"OverlayResolution", "2048"}},
                          {{"EnableAO", 0},
                           {"EnableBloom", 0},
                           {"EnableShadows", 0},
                           {"TerrainQuality", 1},
                           {"AORenderResolution", 1024},
                           {"AODepthResolution", 1024},
                           {"ShadowMapResolution", 4096},
                           {"OverlayResolution", 4096}}},
        OptionsPresetCase{"ImpactClampedBeforeThePresets",
                          {{"PerformanceImpact", "7"}, {"MemoryImpact", "1"}},
                          {{"PerformanceImpact", 4}, {"Quality", 0}, {"TerrainQuality", 4}, {"VFXDetailLevel", 1}}},
        OptionsPresetCase{"TerrainQualityOfBothImpacts",
                          {{"PerformanceImpact", "1"}, {"MemoryImpact", "3"}},
                          {{"TerrainQuality", 1}, {"ShadowMapResolution", 4096}, {"Quality", 0}}},
        OptionsPresetCase{"MsaaZeroIsOne", {{"MSAA", "0"}}, {{"MSAA", 1}}},
        OptionsPresetCase{"MsaaNegativeIsMaximum", {{"MSAA", "-5"}}, {{"MSAA", -1}}},
        OptionsPresetCase{"MsaaPastTheAdapter", {{"MSAA", "64"}}, {{"MSAA", 8}}},
        OptionsPresetCase{"MsaaQualityLimits", {{"MSAAQuality", "40"}}, {{"MSAAQuality", 16}}},
        OptionsPresetCase{"AoDepthFollowsRender",
                          {{"PerformanceImpact", "-1"},
                           {"MemoryImpact", "-1"},
                           {"AODepthResolution", "4096"},
                           {"AORenderResolution", "4096"}},
                          {{"AODepthResolution", 2048}, {"AORenderResolution", 2048}}},
        OptionsPresetCase{
            "SingleNodeHasNoSplitScreen", {{"EnableSplitScreenMultiGPU", "1"}}, {{"EnableSplitScreenMultiGPU", 0}}},
        OptionsPresetCase{"NeverClamped", {{"UIOnlyRendering", "7"}}, {{"UIOnlyRendering", 7}}}),
    [](const testing::TestParamInfo<OptionsPresetCase>& info) { return std::string(info.param.name); });

TEST(GraphicsOptionsTest, ReadTurnsMinusOneIntoTheAdapterMaximumAndKeepsTheTime)
{
    LoadedOptions loaded;
    LoadFromText(loaded, OptionsFileText({{"MSAA", "-1"}, {"DefaultTimeOfDay", "30.25"}, {"EnableBloom", "1"}}),
                 AdapterOfLevelForOptions(5, 4));
    EXPECT_EQ(loaded.record.msaaSamples, 4);
    // Both 30.25 and the default 11.5 are exact in binary, so comparing them for equality needs no
    // tolerance.
    EXPECT_EQ(loaded.record.timeOfDaySetting, 30.25); // not limited
    EXPECT_TRUE(loaded.record.bloomEnabled);
    // No multisampling at all: counts fall back to one.
    LoadedOptions none;
    LoadFromText(none, OptionsFileText({{"MSAA", "64"}}), AdapterOfLevelForOptions(5, 0));
    // The adapter's maximum of 0 must not serve as the upper limit, since 64 would then be stored
    // as 0 samples.
    EXPECT_EQ(StoredOption(none.store, "MSAA"), 1);
}

// With two nodes a request of 5 is limited to 1 and -1 is kept, whereas a single node forces the
// option to 0.
TEST(GraphicsOptionsTest, SplitScreenFollowsTheDeviceNodes)
{
    Graphics::Renderer::OutputTest::SetNodeCount(2);
    LoadedOptions two;
    LoadFromText(two, OptionsFileText({{"EnableSplitScreenMultiGPU", "5"}}), AdapterOfLevelForOptions(5));
    EXPECT_EQ(StoredOption(two.store, "EnableSplitScreenMultiGPU"), 1);
    LoadedOptions kept;
    LoadFromText(kept, OptionsFileText({{"EnableSplitScreenMultiGPU", "-1"}}), AdapterOfLevelForOptions(5));
    EXPECT_EQ(StoredOption(kept.store, "EnableSplitScreenMultiGPU"), -1);
    // The node count is shared by the whole process, and SingleNodeHasNoSplitScreen expects one
    // node, so it must be set back. The checks above are expectations, which lets a failing one
    // still reach this line.
    Graphics::Renderer::OutputTest::SetNodeCount(-1);
}

// Static for the same reason as any state of a plain callback: CaptureStartupLine has no object to
// write into.
std::vector<std::string>& CapturedStartupLines()
{
    static std::vector<std::string> lines;
    return lines;
}

// Keeps only text written to a log whose name contains Startup.log, so that lines of other logs do
// not upset the count of one line per call. The text comes with its length and is not taken to end
// in a null.
void CaptureStartupLine(const char16_t* name, const void* text, uint32_t length, uint32_t)
{
    if (std::u16string_view(name).find(u"Startup.log") != std::u16string_view::npos)
        CapturedStartupLines().emplace_back(static_cast<const char*>(text), length);
}

// One adapter level and memory size with the defaults they must lead to. The impacts, the sample
// count and vsync are the expected record fields, and line is the log text after its time stamp.
struct PerformanceLevelCase
{
    int32_t level;
    uint64_t memory;
    uint32_t flags;
    int32_t performance, memoryImpact, msaa;
    bool vsync;
    const char* line;
};

TEST(GraphicsOptionsTest, PerformanceLevelChoosesTheDefaults)
{
    const char* low = " Successfully determined Graphics Performance Level. Default graphics settings to low.\r\n";
    const char* medium =
        " Successfully determined Graphics Performance Level. Default graphics settings to medium.\r\n";
    const char* high = " Successfully determined Graphics Performance Level. Default graphics settings to high.\r\n";
    const char* unknown =
        " Unable to determine Graphics Performance Level. Defaulting graphics settings to medium.\r\n";
    // Levels 0 to 3 are logged as low, although 3 already gives impacts of 1; 4 and 5 are medium,
    // and 6, 7 and 9 are high. Level 8 and a negative level count as unknown: impacts of 2 as for
    // medium, but one sample instead of 4. The last two rows sit on the memory limit: exactly 4 GB
    // gives memoryImpact 0, one byte more gives 3. The row with flags 0x100 is the one that
    // expects vsync off.
    const PerformanceLevelCase cases[] = {
        {0, kPlentyOfMemory, 0, 0, 0, 1, true, low},         {2, kPlentyOfMemory, 0, 0, 0, 1, true, low},
        {3, kPlentyOfMemory, 0, 1, 1, 1, true, low},         {4, kPlentyOfMemory, 0, 2, 2, 4, true, medium},
        {5, kPlentyOfMemory, 0x100, 2, 2, 4, false, medium}, {6, kPlentyOfMemory, 0, 3, 3, 8, true, high},
        {9, kPlentyOfMemory, 0, 3, 3, 8, true, high},        {8, kPlentyOfMemory, 0, 2, 2, 1, true, unknown},
        {-3, kPlentyOfMemory, 0, 2, 2, 1, true, unknown},    {7, 4ull << 30, 0, 3, 0, 8, true, high},
        {7, (4ull << 30) + 1, 0, 3, 3, 8, true, high},
    };
    const Platform::LogEventCallback previous = EXP_SetLogEventCallback(&CaptureStartupLine);
    for (const PerformanceLevelCase& c : cases)
    {
        SCOPED_TRACE(c.level);
        CapturedStartupLines().clear();
        GraphicsOptions options;
        // These three start away from their defaults, so the checks below prove that
        // ApplyPerformanceLevel sets them back to 11.5, false and 60.
        options.timeOfDaySetting = 3.0;
        options.animatedTimeOfDay = true;
        options.refreshRateInHz = 144;
        options.ApplyPerformanceLevel(AdapterOfLevelForOptions(c.level, 8, c.flags), c.memory);
        EXPECT_EQ(options.performanceImpact, c.performance);
        EXPECT_EQ(options.memoryImpact, c.memoryImpact);
        EXPECT_EQ(options.msaaSamples, c.msaa);
        EXPECT_EQ(options.vsync, c.vsync);
        EXPECT_EQ(options.timeOfDaySetting, 11.5);
        EXPECT_FALSE(options.animatedTimeOfDay);
        EXPECT_EQ(options.refreshRateInHz, 60);
        // Must hold before the first line is read below; it also shows that a call logs exactly
        // once.
        ASSERT_EQ(CapturedStartupLines().size(), 1u);
        // "[YYYY-MM-DD hh:mm:ss]\t" and the line.
        EXPECT_EQ(CapturedStartupLines()[0].substr(22), c.line);
        // The stamp takes 21 characters, with its brackets at 0 and 20, so the tab is at 21 and
        // the message starts at 22.
        EXPECT_EQ(CapturedStartupLines()[0][0], '[');
        EXPECT_EQ(CapturedStartupLines()[0][21], '\t');
    }
    EXP_SetLogEventCallback(previous);
}

// Takes the buffer by its range and not as a C string, so the full length is compared, including
// any null in it.
std::string FormattedOptions(const AppHost::Config& store)
{
    std::vector<char> text;
    store.Format(text);
    return std::string(text.begin(), text.end());
}

// Finds the Fixtures folder beside this source file through __FILE__, so the source tree must be
// present when the tests run and its path must use forward slashes.
fs::path OptionsFixturePath(const std::string& name)
{
    const std::string here = __FILE__;
    return fs::path(here.substr(0, here.rfind('/'))) / "Fixtures" / name;
}

// A file that cannot be opened gives an empty string, so a missing golden file shows up as a
// mismatch. Binary mode keeps the carriage returns in the comparison.
std::string ReadOptionsFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The file written for each preset level: keys in registration order, with their sections
// and help texts. AUREVANT_UPDATE_GOLDEN=1 rewrites the files.
TEST(GraphicsOptionsTest, DefaultsOfEachImpactEqualTheGoldenFiles)
{
    for (int32_t impact = 0; impact <= 4; ++impact)
    {
        SCOPED_TRACE(impact);
        const SelectedGraphicsAdapter adapter = AdapterOfLevelForOptions(5);
        GraphicsOptions record;
        record.SetDefaults();
        record.ApplyPerformanceLevel(adapter, kPlentyOfMemory);
        // Level 5 has just set both impacts to 2. They are replaced before Register because
        // ApplyPresets is given only the store and the adapter, so the impacts have to reach it
        // through the registered values.
        record.performanceImpact = impact;
        record.memoryImpact = impact;
        AppHost::Config store;
        record.Register(&store);
        EXPECT_EQ(store.version, 10u);
        ASSERT_EQ(store.GetEntryCount(), kGraphicsOptionKeyCount);
        GraphicsOptions::ApplyPresets(&store, adapter);
        const fs::path golden = OptionsFixturePath("GraphicsOptions-impact-" + std::to_string(impact) + ".txt");
        if (std::getenv("AUREVANT_UPDATE_GOLDEN"))
            std::ofstream(golden, std::ios::binary) << FormattedOptions(store);
        EXPECT_EQ(FormattedOptions(store), ReadOptionsFile(golden)) << golden;

        // Read back through a fresh load, the file gives the same store.
        const fs::path path = OptionsFolder() / "RoundTrip.txt";
        std::ofstream(path, std::ios::binary) << FormattedOptions(store);
        // The second record keeps the impacts of 2 from its level, so for impact 0, say, only the
        // file can bring the store back to 0. Applying the presets again must then change nothing.
        GraphicsOptions again;
        again.SetDefaults();
        again.ApplyPerformanceLevel(adapter, kPlentyOfMemory);
        AppHost::Config reread;
        again.Register(&reread);
        ASSERT_TRUE(reread.Load(path.string().c_str()));
        GraphicsOptions::ApplyPresets(&reread, adapter);
        EXPECT_EQ(FormattedOptions(reread), FormattedOptions(store));
    }
}

TEST(GraphicsOptionsTest, RegistrationOrderAndFixedDefaults)
{
    GraphicsOptions record;
    // These two values must not reach the store: the expectations below want UIOnlyRendering 0 and
    // EnableAsyncCompute -1 whatever the record holds.
    record.uiOnlyRendering = true;
    record.asyncCompute = 1;
    AppHost::Config store;
    record.Register(&store);
    ASSERT_EQ(store.GetEntryCount(), kGraphicsOptionKeyCount);
    // Entry i must be row i of the table, so the table's order is also the order of keys in a
    // written file. Moving a row changes the golden files.
    for (uint32_t i = 0; i < kGraphicsOptionKeyCount; ++i)
    {
        const AppHost::Config::Entry& entry = store.GetEntry(i);
        EXPECT_STREQ(entry.section, kGraphicsOptionKeys[i].section);
        EXPECT_EQ(std::string(entry.name, entry.nameLength), kGraphicsOptionKeys[i].key);
        EXPECT_STREQ(entry.description, kGraphicsOptionKeys[i].help);
        // Holds in both directions: DefaultTimeOfDay is a float, and no other key is.
        EXPECT_EQ(entry.type == AppHost::Config::kFloat,
                  std::string(entry.name, entry.nameLength) == "DefaultTimeOfDay");
    }
    for (const auto& [key, value] : std::map<std::string, int32_t>{{"DiscardCompute", 0},
                                                                   {"ForceDebugLayer", 0},
                                                                   {"EnableRootSig_1_1", -1},
                                                                   {"EnableAsyncCompute", -1},
                                                                   {"EnableSplitScreenMultiGPU", -1},
                                                                   {"UIOnlyRendering", 0}})
        EXPECT_EQ(StoredOption(store, key.c_str()), value) << key;
    GraphicsOptions().Register(nullptr); // nothing to register into
    // There is no result to check for a null store; the test is that these calls return.
    GraphicsOptions::ApplyPresets(nullptr, AdapterOfLevelForOptions(5));
    GraphicsOptions::Validate(nullptr, AdapterOfLevelForOptions(5));
}

// Puts the same extreme value, far above and then far below, under every key of the table.
TEST(GraphicsOptionsTest, EveryKeyOutOfRangeReadsBackClamped)
{
    for (const int32_t extreme : {1000000, -1000000})
    {
        SCOPED_TRACE(extreme);
        std::vector<std::pair<std::string, std::string>> keys;
        for (const GraphicsOptionKey& key : kGraphicsOptionKeys)
            keys.emplace_back(key.key, std::to_string(extreme));
        const SelectedGraphicsAdapter adapter = AdapterOfLevelForOptions(5);
        GraphicsOptions record;
        AppHost::Config store;
        record.Register(&store);
        const fs::path path = OptionsFolder() / "OutOfRange.txt";
        std::ofstream(path, std::ios::binary) << OptionsFileText(keys);
        store.Load(path.string().c_str());
        // Only validation runs here. ApplyPresets would write preset values over some of the keys,
        // and their own limits would go unseen.
        GraphicsOptions::Validate(&store, adapter);
        for (const GraphicsOptionKey& key : kGraphicsOptionKeys)
        {
            // Keys with another kind of range are left out here; several of them are checked by
            // name below.
            if (key.range == GraphicsOptionKey::Range::kClamped)
            {
                EXPECT_EQ(StoredOption(store, key.key), extreme > 0 ? key.max : key.min) << key.key;
            }
        }
        // The lower end for MSAA is -1 and not 1, because -1 asks for the adapter's maximum.
        // MSAAQuality has no such value and stops at 0.
        EXPECT_EQ(StoredOption(store, "MSAA"), extreme > 0 ? 8 : -1);
        EXPECT_EQ(StoredOption(store, "MSAAQuality"), extreme > 0 ? 16 : 0);
        EXPECT_EQ(StoredOption(store, "AODepthResolution"), StoredOption(store, "AORenderResolution"));
        EXPECT_EQ(StoredOption(store, "EnableSplitScreenMultiGPU"), 0);
        EXPECT_EQ(StoredOption(store, "UIOnlyRendering"), extreme);
        // Read passes the time of day on without limits, and a million is exact as a double.
        record.Read(store, adapter);
        EXPECT_EQ(record.timeOfDaySetting, double(extreme));
    }
}

TEST(GraphicsOptionsTest, HostileFileLoadsWithDefaultsAndClamps)
{
    std::string text = "Version 10\r\n";
    text += "EnableAO 0\r\n";                               // before any section: not read
    text += "[Video]\r\nMSAA many\r\n";                     // not a number
    text += "ShadowMapResolution 99999999999999999999\r\n"; // 20 digits
    text += "RefreshRateInHz -99999999999999999999\r\n";
    text += "PerformanceImpact -1\r\nMemoryImpact -1\r\n";
    text += "[General]\r\nDefaultTimeOfDay nan\r\n";
    text += "[Terrain]\r\nTerrainQuality " + std::string(1 << 20, '7') + "\r\n"; // a 1 MB line
    text += "[Broken\r\nSSReflectPasses 9\r\n";
    // 1e999 is beyond the range of a double, so it tests overflow where the other three spell a
    // non-finite value outright.
    for (const char* time : {"nan", "inf", "-inf", "1e999"})
    {
        SCOPED_TRACE(time);
        std::string file = text;
        // 20 is the length of "DefaultTimeOfDay nan": 16 for the key, one space and 3 for the
        // value. The rest of the text stays the same in each pass.
        file.replace(file.find("DefaultTimeOfDay nan"), 20, std::string("DefaultTimeOfDay ") + time);
        LoadedOptions loaded;
        LoadFromText(loaded, file, AdapterOfLevelForOptions(5));
        // A value that is not finite is dropped, which leaves the default the key was registered
        // with.
        EXPECT_EQ(loaded.record.timeOfDaySetting, 11.5);
        // The word "many" ends as 1, the same result a stored 0 gives, and not as the 4 that level
        // 5 sets by default.
        EXPECT_EQ(StoredOption(loaded.store, "MSAA"), 1);
        // Twenty nines do not fit in 64 bits. They must end at the key's upper limit, and the
        // negative number at the lower limit of 30, instead of wrapping to some value between.
        EXPECT_EQ(StoredOption(loaded.store, "ShadowMapResolution"), 8192);
        EXPECT_EQ(StoredOption(loaded.store, "RefreshRateInHz"), 30);
        // The default of 1 survives because the line stood before any section, and a
        // PerformanceImpact of -1 keeps the preset from writing the key.
        EXPECT_EQ(StoredOption(loaded.store, "EnableAO"), 1);
        // For the line after the broken section header and for the 1 MB number only the range is
        // checked, so how the parser splits such lines is left open.
        const int32_t passes = StoredOption(loaded.store, "SSReflectPasses");
        EXPECT_TRUE(passes >= 0 && passes <= 4) << passes;
        const int32_t quality = StoredOption(loaded.store, "TerrainQuality");
        EXPECT_TRUE(quality >= 0 && quality <= 4) << quality;
        EXPECT_TRUE(std::isfinite(loaded.record.timeOfDaySetting));
    }
}

TEST(GraphicsOptionsTest, OptionsByName)
{
    GraphicsOptions record;
    AppHost::Config store;
    record.Register(&store);
    SetOptionInt(&store, "Video", "RefreshRateInHz", 500);
    // Setting does not limit the value: 500 stays until ClampOption brings it down to 144.
    EXPECT_EQ(GetOptionInt(&store, "Video", "RefreshRateInHz"), 500);
    ClampOption(&store, "Video", "RefreshRateInHz", 30, 144);
    EXPECT_EQ(GetOptionInt(&store, "Video", "RefreshRateInHz"), 144);
    ClampOption(&store, "", "RefreshRateInHz", 0, 1); // no section name: nothing
    ClampOption(&store, "Video", nullptr, 0, 1);
    ClampOption(nullptr, "Video", "RefreshRateInHz", 0, 1);
    ClampOption(&store, "Video", "NoSuchKey", 0, 1);
    // Any of the four calls above would have left 1 here if it had taken effect, as their range is
    // 0 to 1.
    EXPECT_EQ(GetOptionInt(&store, "Video", "RefreshRateInHz"), 144);
    EXPECT_EQ(GetOptionInt(nullptr, "Video", "RefreshRateInHz"), 0);
    SetOptionInt(nullptr, "Video", "RefreshRateInHz", 1);
}

// LowProfile needs neither a store nor an adapter. Its impacts of 0 and single sample are also
// what level 0 gives in PerformanceLevelChoosesTheDefaults.
TEST(GraphicsOptionsTest, LowProfileIsTheLoadOfBothImpactsAtZero)
{
    const GraphicsOptions low = GraphicsOptions::LowProfile();
    EXPECT_EQ(low.performanceImpact, 0);
    EXPECT_EQ(low.memoryImpact, 0);
    EXPECT_FALSE(low.aoEnabled || low.bloomEnabled || low.shadowsEnabled || low.dynamicLightingEnabled);
    EXPECT_TRUE(low.reducedAssetTextures && low.reducedTerrainMaterials && low.useLowResWater);
    EXPECT_EQ(low.shadowmapResolution, 2048);
    EXPECT_EQ(low.terrainQuality, 0);
    EXPECT_EQ(low.terrainSynthesisDetailLevel, 2);
    EXPECT_EQ(low.msaaSamples, 1);
}
} // namespace
