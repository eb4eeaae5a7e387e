// The world view's wonder movies: facings from the plot's sides, the list and the reveal slot,
// the visible-mesh line of "Profile.csv", art reloads and the clocks.
#include "BLP/AssetObjects/ArtDefSet.h"
#include "Graphics/ArtDefs/AssetLibraryRegistry.h"
#include "Graphics/Libraries/WonderMovieLibrary.h"
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"
#include "Graphics/WorldView/WonderMovieSystem/Tests/WonderMovieTestSupport.h"
#include "Graphics/WorldView/WonderMovieSystem/WonderMovieArtData.h"
#include "Graphics/WorldView/WonderMovieSystem/WorldView_WonderMovieSystem.h"
#include "Platform/Log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <string_view>

namespace WonderMovieSystemTests
{
using namespace WonderMovieTest;
using namespace ArtTest;

// x takes the low 32 bits and y the high ones. Going through uint32_t first stops a negative x
// from spreading its sign into y's half: Key(-1, 2) is 0x00000002FFFFFFFF.
uint64_t Key(int32_t x, int32_t y)
{
    return uint64_t(uint32_t(x)) | (uint64_t(uint32_t(y)) << 32);
}

std::string Bool(const std::string& param, bool value)
{
    return "<Element class=\"AssetObjects::BoolValue\"><m_bValue>" + std::string(value ? "true" : "false") +
           "</m_bValue><m_ParamName text=\"" + param + "\"/></Element>";
}
// Gives a wonder its model as a package entry. The class text must be the one the wonder movie art
// looks for, and the parameter is named "Asset".
std::string Asset(const std::string& entry)
{
    return "<Element class=\"AssetObjects::BLPEntryValue\"><m_EntryName text=\"" + entry +
           "\"/><m_XLPClass text=\"WonderMovie\"/><m_XLPPath text=\"w.xlp\"/><m_BLPPackage text=\"w\"/>"
           "<m_LibraryName text=\"WonderMovie\"/><m_ParamName text=\"Asset\"/></Element>";
}

// Every entry name resolves to itself (kept in the map).
class NamedEntries final : public AssetObjects::BLPEntryResolver
{
public:
    // Map nodes don't move, so a returned pointer stays valid while further names are added, and
    // the same name gives the same pointer on every later reload.
    const void* Resolve(const char*, const char*, const char* entry) override
    {
        return &names.emplace(entry, entry).first->second;
    }
    std::map<std::string, std::string> names;
};

// The art: a coast wonder, a river wonder, a plain wonder and one without asset.
std::string Art(bool withPlain = true)
{
    std::string wonders =
        ElementXml("COAST", Asset("W") + Bool("bAlignWithCoast", true) + Bool("FlattensTerrain", true)) +
        ElementXml("RIVER", Asset("W") + Bool("bAlignWithRiver", true)) +
        ElementXml("NOASSET", Bool("bAlignWithCoast", true));
    if (withPlain)
        wonders += ElementXml("PLAIN", Asset("W"));
    return ArtDefDocument("WonderMovie", CollectionXml("WonderMovie", wonders));
}

struct SystemFixture
{
    Systems systems;
    FixtureWonder wonder{FixtureOptions{false, 10.0f}};
    NamedEntries entries;
    WonderMovieArtData art;
    WonderMovieSystem movies;
    std::map<std::pair<int32_t, int32_t>, uint32_t> plotFlags;
    std::vector<std::pair<int32_t, int32_t>> flattened;

    SystemFixture()
    {
        Configure(Art());
        WonderMovieWorld world;
        world.context = this;
        world.width = 10;
        world.height = 8;
        // Plots that a test hasn't set read as 0: no river, no coast.
        world.plotFlags = [](void* context, int32_t x, int32_t y) {
            auto& flags = static_cast<SystemFixture*>(context)->plotFlags;
            auto found = flags.find({x, y});
            return found == flags.end() ? 0u : found->second;
        };
        world.markFlattened = [](void* context, int32_t q, int32_t r) {
            static_cast<SystemFixture*>(context)->flattened.push_back({q, r});
        };
        // Whatever entry the art names, the same fixture asset is described, so the wonders differ
        // only by their art settings.
        world.describe = [](void* context, const BLP::PackageEntryRef*) -> const WonderMovieAsset* {
            return &static_cast<SystemFixture*>(context)->wonder.asset;
        };
        WonderMovieSystems all = systems.All();
        all.fog = nullptr;
        movies.Load(&art, all, world);
        // Ten units per step along each hex axis, which keeps the expected positions whole
        // numbers.
        WonderMapTransforms map;
        map.a[0] = 10.0f;
        map.b[1] = 10.0f;
        movies.Create(map);
    }
    // Replaces the art from a document; a test calls it again to act out a reload, and the movies
    // take it up at OnArtChanged. Entries have to be resolved before the art reads the set. It is
    // a function of its own because ASSERT_TRUE returns from its function and can't be used in a
    // constructor.
    void Configure(const std::string& text)
    {
        AssetObjects::ArtDefSet set;
        ASSERT_TRUE(MergeDocuments({text}, set));
        AssetObjects::ResolvePackageEntries(set, entries);
        art.Configure(set);
    }
    static uint32_t H(const char* name) { return Platform::HashString(name); }
};

// River side n is bit n and coast side n is bit 12 + n. The coast rows fit (side - 4) * 60
// degrees: side 3 gives -60, side 4 gives 0, and side 0 gives -240, which is turned by 360 to 120.
// Bit 24 adds a half turn, so side 3 goes from -60 to 120.
TEST(WonderMovieSystemFacing, CoastAndRiverSidesChooseTheFacing)
{
    SystemFixture f;
    const struct
    {
        const char* name;
        const char* wonder;
        uint32_t flags;
        float degrees;
    } cases[] = {
        {"only coast side 3", "COAST", 1u << (12 + 3), -60.0f},
        {"coast side 3 with coast kind 1", "COAST", (1u << (12 + 3)) | (1u << 24), 120.0f},
        {"only coast side 0: -240 turns to 120", "COAST", 1u << 12, 120.0f},
        {"coast sides 0 and 4: 4 comes first", "COAST", (1u << 12) | (1u << 16), 0.0f},
        {"no side", "COAST", 0u, 0.0f},
        {"river side 2", "RIVER", 1u << 2, 60.0f},
        {"a wonder that aligns with nothing", "PLAIN", 1u << (12 + 3), 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Every case overwrites the same plot, so no flags are left from the one before.
        f.plotFlags[{4, 3}] = c.flags;
        EXPECT_NEAR(f.movies.ChooseOrientation(Key(4, 3), SystemFixture::H(c.wonder)), c.degrees * float(M_PI) / 180.0f,
                    1e-5);
    }
    // Off the map: x wraps, y is reflected.
    f.plotFlags[{4, 3}] = 1u << (12 + 3);
    // -6 + 10 = 4, so this reads the plot that was just set.
    EXPECT_NEAR(f.movies.ChooseOrientation(Key(-6, 3), SystemFixture::H("COAST")), -float(M_PI) / 3.0f, 1e-5);
    // Here both rules apply: 14 - 10 = 4 and -3 is reflected to 3.
    EXPECT_NEAR(f.movies.ChooseOrientation(Key(14, -3), SystemFixture::H("COAST")), -float(M_PI) / 3.0f, 1e-5);
    // At the far edge the row just past the map, 8, reads row 7, the last one.
    f.plotFlags[{4, 7}] = 1u << (12 + 3);
    EXPECT_NEAR(f.movies.ChooseOrientation(Key(4, 8), SystemFixture::H("COAST")), -float(M_PI) / 3.0f, 1e-5);
}

TEST(WonderMovieSystemList, WondersComeAndGoAndARevealReturnsLast)
{
    SystemFixture f;
    f.movies.AddWonder(0, 7, Key(1, 2), SystemFixture::H("COAST"), false);
    f.movies.AddWonder(0, 7, Key(3, 2), SystemFixture::H("PLAIN"), true);
    f.movies.AddWonder(0, 7, Key(5, 2), SystemFixture::H("NOASSET"), false);
    f.movies.AddWonder(0, 7, Key(6, 2), SystemFixture::H("UNKNOWN"), false);
    // Just past each of the four edges. Unlike the facing, which wraps and reflects such plots,
    // adding a wonder there is refused.
    for (const uint64_t offMap : {Key(10, 2), Key(-1, 2), Key(3, 8), Key(3, -1)})
        f.movies.AddWonder(0, 7, offMap, SystemFixture::H("PLAIN"), false);
    ASSERT_EQ(f.movies.GetMovieCount(), 2u) << "no movie without art or asset, or off the map";
    // The hex is not the plot: q is x less half the row, 1 - 2 / 2 = 0, and r is the row, 2. Only
    // the coast wonder has FlattensTerrain set.
    EXPECT_EQ(f.flattened, (std::vector<std::pair<int32_t, int32_t>>{{0, 2}})) << "the coast wonder flattens its hex";
    const WonderMovie* plain = f.movies.FindMovie(Key(3, 2));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetFlags() & kInstanceParam, kInstanceParam) << "the plot flag";
    // Plot (3, 2) is hex (2, 2), and at ten units a step that is (20, 20).
    EXPECT_FLOAT_EQ(plain->GetPosition()[0], 20.0f);
    EXPECT_FLOAT_EQ(plain->GetPosition()[1], 20.0f);
    EXPECT_FLOAT_EQ(plain->GetPosition()[2], 3.0f) << "on the terrain";
    int32_t low, high, hidden;
    f.movies.GetProgressSteps(Key(3, 2), low, high, hidden);
    EXPECT_EQ(low, 10);
    EXPECT_EQ(high, 90);
    EXPECT_EQ(hidden, 25);
    // A plot without a movie must overwrite all three values with 0; they still hold 10, 90 and 25
    // from the call before.
    f.movies.GetProgressSteps(Key(9, 9), low, high, hidden);
    EXPECT_EQ(low + high + hidden, 0);

    // A reveal takes the movie out of the list into its own slot, so the count falls from 2 to 1
    // while the movie lives on.
    ASSERT_TRUE(f.movies.BeginReveal(0, Key(1, 2), 55));
    EXPECT_EQ(f.movies.GetRevealValue(), 55);
    EXPECT_EQ(f.movies.GetMovieCount(), 1u);
    ASSERT_NE(f.movies.GetRevealMovie(), nullptr);
    EXPECT_TRUE(f.movies.GetRevealMovie()->IsPlaying());
    // Even a reveal that can't start ends the running one first. Its movie goes back to the list,
    // which is why the same plot can be revealed again below.
    EXPECT_FALSE(f.movies.BeginReveal(0, Key(8, 8), 56)) << "no movie there";
    EXPECT_EQ(f.movies.GetRevealMovie(), nullptr) << "the reveal before it ended";

    ASSERT_TRUE(f.movies.BeginReveal(0, Key(1, 2), 57));
    // The list now holds (3, 2) and (2, 4); ending the reveal appends (1, 2), which lands at index
    // 2.
    f.movies.AddWonder(0, 7, Key(2, 4), SystemFixture::H("PLAIN"), false);
    f.movies.EndReveal();
    ASSERT_EQ(f.movies.GetMovieCount(), 3u);
    EXPECT_EQ(f.movies.GetMovie(2).GetPlotKey(), Key(1, 2)) << "after the movie added during the reveal";
    EXPECT_EQ(f.movies.GetMovie(2).GetAssetState(), uint32_t(kWorked));
    EXPECT_EQ(f.movies.GetRevealValue(), 0);

    // Drops the messages recorded so far, so the count below is of this removal alone.
    f.systems.journal.Take();
    f.movies.RemoveWonder(0, Key(3, 2));
    EXPECT_EQ(f.systems.journal.Count("destroy vis"), 1u);
    EXPECT_EQ(f.movies.GetMovieCount(), 2u);
    EXPECT_EQ(f.movies.FindMovie(Key(3, 2)), nullptr);
    f.movies.RemoveWonder(0, Key(3, 2)); // nothing there any more

    f.movies.Shutdown(0);
    EXPECT_EQ(f.movies.GetMovieCount(), 0u);
    EXPECT_TRUE(f.systems.vis.live.empty());
}

// Shared between the tests because the log callback is a plain function without a context. A test
// must clear it before it starts to capture.
std::string& ProfileText()
{
    static std::string text;
    return text;
}
// Keeps only the text meant for "Profile.csv" and takes its length from the argument rather than
// from a terminator. A line without a tab is kept whole.
void CaptureProfile(const char16_t* name, const void* text, uint32_t length, uint32_t)
{
    if (name && std::u16string_view(name) == u"Profile.csv" && text)
    {
        std::string line(static_cast<const char*>(text), length);
        // The local time before the tab differs run to run.
        const size_t tab = line.find('\t');
        ProfileText() += tab == std::string::npos ? line : line.substr(tab + 1);
    }
}

TEST(WonderMovieSystemFrame, ProfileLineOnlyWhenProgressChangedAndMeshesShow)
{
    SystemFixture f;
    f.movies.AddWonder(0, 7, Key(1, 2), SystemFixture::H("PLAIN"), false);
    f.movies.AddWonder(0, 7, Key(3, 2), SystemFixture::H("PLAIN"), false);
    ProfileText().clear();
    // The callback is global to the process, so the previous one is put back before the test ends.
    const auto previous = EXP_SetLogEventCallback(&CaptureProfile);
    // Two wonders with two visible meshes each make the 4 of the first line.
    f.movies.Update(0, 0.1f, 1.0, 4); // both new: progress flagged, B0 and Plain show
    f.movies.Update(0, 0.1f, 1.1, 4); // nothing changed
    // At 100 the wonder at (1, 2) shows all four of its meshes; with the other's two that makes
    // the 6 of the second line. Setting 100 again later adds no line.
    f.movies.SetBuildProgress(Key(1, 2), 100);
    f.movies.Update(0, 0.1f, 1.2, 5);
    f.movies.SetBuildProgress(Key(1, 2), 100); // the same again: no change
    f.movies.Update(0, 0.1f, 1.3, 6);
    EXP_SetLogEventCallback(previous);
    EXPECT_EQ(ProfileText(), " , WONDERMOVIE: Turn number: 4. Visible mesh count: 4\r\n"
                             " , WONDERMOVIE: Turn number: 5. Visible mesh count: 6\r\n");

    // No mesh shows: no line, though progress changed.
    SystemFixture hidden;
    // The asset is emptied before the wonder is added, so its movie never has anything to show.
    for (WonderMovieMesh& mesh : hidden.wonder.asset.models[0].meshes)
        mesh.submeshes.clear();
    hidden.movies.AddWonder(0, 7, Key(1, 2), SystemFixture::H("PLAIN"), false);
    ProfileText().clear();
    EXP_SetLogEventCallback(&CaptureProfile);
    hidden.movies.Update(0, 0.1f, 1.0, 4);
    EXP_SetLogEventCallback(previous);
    EXPECT_EQ(ProfileText(), "");
}

TEST(WonderMovieSystemFrame, ArtReloadRebuildsMoviesAndRestartsTheReveal)
{
    SystemFixture f;
    f.movies.AddWonder(0, 7, Key(1, 2), SystemFixture::H("COAST"), false);
    f.movies.AddWonder(0, 7, Key(3, 2), SystemFixture::H("PLAIN"), false);
    f.movies.AddWonder(0, 7, Key(5, 2), SystemFixture::H("PLAIN"), false);
    // Progress, state and visibility are set on a wonder whose art is about to go, to show that
    // such settings don't keep a movie alive.
    f.movies.SetBuildProgress(Key(5, 2), 40);
    f.movies.SetBuildState(Key(5, 2), kRuined);
    f.movies.SetVisibility(Key(5, 2), kShowModel, 1.0f, 0.0f);
    ASSERT_TRUE(f.movies.BeginReveal(0, Key(1, 2), 9));

    f.Configure(Art(false)); // "PLAIN" is gone
    // New art alone changes nothing in the list; this call rebuilds the movies from it. The
    // revealing coast wonder is still in the art, so its reveal starts over with the same value.
    f.movies.OnArtChanged(0);
    EXPECT_EQ(f.movies.GetMovieCount(), 0u) << "both plain wonders dropped";
    ASSERT_NE(f.movies.GetRevealMovie(), nullptr) << "the reveal restarted";
    EXPECT_EQ(f.movies.GetRevealValue(), 9);
    EXPECT_TRUE(f.movies.GetRevealMovie()->IsPlaying());

    f.Configure(Art(true));
    f.movies.EndReveal();
    // A dropped wonder doesn't come back with its art; it has to be added and set up again.
    f.movies.AddWonder(0, 7, Key(5, 2), SystemFixture::H("PLAIN"), false);
    f.movies.SetBuildProgress(Key(5, 2), 40);
    f.movies.SetBuildState(Key(5, 2), kRuined);
    f.movies.SetVisibility(Key(5, 2), kShowModel, 1.0f, 0.0f);
    // The art is the same this time, so the movie is rebuilt and must carry over its progress,
    // state and display mode.
    f.movies.OnArtChanged(0);
    const WonderMovie* kept = f.movies.FindMovie(Key(5, 2));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->GetProgress(), 40);
    EXPECT_EQ(kept->GetAssetState(), uint32_t(kRuined));
    EXPECT_EQ(kept->GetDisplayMode(), uint32_t(kShowModel));
    // Both change flags must be up on the rebuilt movie; no Update has run since the settings were
    // made.
    EXPECT_EQ(kept->GetFlags() & (kStateChanged | kProgressChanged), kStateChanged | kProgressChanged);
}

TEST(WonderMovieSystemFrame, ClocksSlowWhileARevealRampsDown)
{
    SystemFixture f;
    f.movies.AddWonder(0, 7, Key(1, 2), SystemFixture::H("PLAIN"), false);
    // With no reveal every clock advances by the plain frame time.
    f.movies.Update(0, 0.25f, 0.0, 1);
    for (uint32_t i = 0; i < WonderMovieSystem::kClockCount; ++i)
        EXPECT_FLOAT_EQ(f.movies.GetClock(i).step, 0.25f);
    ASSERT_TRUE(f.movies.BeginReveal(0, Key(1, 2), 1));
    // Without time-lapse settings the scales are 0: past 0.5 s, the last ramp-down slows the
    // clocks to a stop at the reveal's end and clock 0 stands still.
    for (int frame = 0; frame < 45; ++frame)
        f.movies.Update(0, 0.25f, 0.0, 1);
    // 45 frames of 0.25 s are 11.25 s, enough to bring the reveal to its very end, so that the
    // next update finishes it.
    const double stopped = f.movies.GetClock(1).total;
    f.movies.Update(0, 0.25f, 0.0, 1);
    EXPECT_TRUE(f.movies.GetRevealMovie()->IsFinished());
    // An exact comparison works because the expected value is the same single addition of 0.25 to
    // the same total.
    EXPECT_EQ(f.movies.GetClock(1).total, stopped + 0.25) << "finished: back to the frame time";
    // At full speed clock 1 would have gained 11.25 s over those frames. With clock 0's total as
    // the base it must fall short of that, which shows that it was slowed.
    EXPECT_LT(f.movies.GetClock(1).total, f.movies.GetClock(0).total + 45 * 0.25);
}
TEST(WonderMovieSystemList, APlotKeepsItsOneMovie)
{
    SystemFixture f;
    f.movies.AddWonder(0, 7, Key(1, 2), SystemFixture::H("PLAIN"), false);
    // The baseline is taken after the first wonder, so any vis made by the refused calls would
    // raise the count.
    const size_t created = f.systems.journal.Count("create vis");
    f.movies.AddWonder(0, 7, Key(1, 2), SystemFixture::H("COAST"), false);
    EXPECT_EQ(f.movies.GetMovieCount(), 1u);
    ASSERT_TRUE(f.movies.BeginReveal(0, Key(1, 2), 1));
    // During the reveal the plot's movie isn't in the list, so a check of the list alone would let
    // a second one in here.
    f.movies.AddWonder(0, 7, Key(1, 2), SystemFixture::H("PLAIN"), false);
    EXPECT_EQ(f.movies.GetMovieCount(), 0u) << "the revealing plot has its movie too";
    EXPECT_EQ(f.systems.journal.Count("create vis"), created) << "no second set of vises";
}

// A fixed script of calls and frame clock: the same vis journal and "Profile.csv" each run.
TEST(WonderMovieSystemFrame, AFixedScriptPlaysTheSameTwice)
{
    // Each run builds its own fixture and clears the captured text, so nothing carries over from
    // the first run to the second.
    auto play = [] {
        SystemFixture f;
        f.plotFlags[{1, 2}] = 1u << (12 + 3);
        ProfileText().clear();
        const auto previous = EXP_SetLogEventCallback(&CaptureProfile);
        f.movies.AddWonder(0, 7, Key(1, 2), SystemFixture::H("COAST"), true);
        f.movies.AddWonder(0, 8, Key(4, 4), SystemFixture::H("PLAIN"), false);
        f.movies.SetVisibility(Key(4, 4), kShowModel, 0.5f, 0.25f);
        // Six seconds in steps of 0.2, with turns 0, 1 and 2 for ten frames each. The reveal runs
        // in frames 10 to 24 and is ended before the update of frame 25.
        for (int frame = 0; frame < 30; ++frame)
        {
            if (frame == 5)
                f.movies.SetBuildProgress(Key(4, 4), 60);
            if (frame == 10)
                f.movies.BeginReveal(0, Key(1, 2), 3);
            if (frame == 25)
                f.movies.EndReveal();
            f.movies.Update(0, 0.2f, 0.2 * frame, uint32_t(frame / 10));
        }
        EXP_SetLogEventCallback(previous);
        // The text is returned as a copy, since the next run clears the shared string.
        return std::make_pair(f.systems.journal.Take(), ProfileText());
    };
    const auto first = play();
    const auto second = play();
    // Two empty records would also be equal, so both must hold something before they are compared.
    EXPECT_FALSE(first.first.empty());
    EXPECT_FALSE(first.second.empty());
    EXPECT_EQ(first.first, second.first);
    EXPECT_EQ(first.second, second.second);
}
// The package loader fills the library registered under the asset class the art names.
TEST(WonderMovieSystemAssets, TheModelLibraryIsTheWonderMovieAssetClassWhileRegistered)
{
    AssetLibraryRegistry& registry = AssetLibraryRegistry::Get();
    // The registry is shared by the whole process, so this also requires that no earlier test left
    // the class registered.
    ASSERT_EQ(registry.FindLibrary("WonderMovie"), nullptr);
    WonderMovieLibrary library("TestWonderMovies");
    WonderMovieSystem movies;
    movies.RegisterAssetClass(&library);
    // Found by the asset class "WonderMovie", not by the name "TestWonderMovies" that the library
    // was given.
    EXPECT_EQ(registry.FindLibrary("WonderMovie"), &library);
    // The registry hands out the address of a local library, so the class must be unregistered
    // before that library is destroyed.
    movies.UnregisterAssetClass();
    EXPECT_EQ(registry.FindLibrary("WonderMovie"), nullptr);
}
} // namespace WonderMovieSystemTests
