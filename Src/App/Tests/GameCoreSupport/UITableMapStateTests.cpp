// The UI table's game state, device facts, event holds, keyboard applet, plot highlights,
// path numbers, world conversions, colours and floating world text.
#include "UITableTestSupport.h"

#include "App/AppUIManager.h"
#include "App/Applet/ArxApplet.h"
#include "App/GameCoreSupport/Configuration/Colors.h"
#include "App/GameViewState/GameViewState.h"
#include "App/Vlq6App.h"
#include "AppHost/Config.h"
#include "Events/EventSystem_GameCore.h"
#include "Graphics/Scene/PlotVisibilityMap.h"
#include "Graphics/Scene/WorldGrid.h"
#include "Lighting/Lighting.h"

#include <pthread.h>

#include <sstream>
#include <thread>

namespace
{
using UITableTesting::Record;
using UITableTesting::UITableTest;

// Fixture for UI table calls whose answers depend on the game view, the device facts or the map.
// The base fixture supplies the helpers that run Lua text and those that return the serial events
// a call posted. A test picks its own game view through MakeView, or none, and compares either the
// returned text or the raw bytes of the records. TearDown puts the application object back, so
// that a test's changes do not reach the next one.
class UITableMapStateTest : public UITableTest
{
protected:
    void SetUp() override
    {
        UITableTest::SetUp();
        UITableTesting::Listen<SerialEvent::HexHighlightChanged>();
        UITableTesting::Listen<SerialEvent::LensLayerOn>();
        UITableTesting::Listen<SerialEvent::LensLayerOff>();
        UITableTesting::Listen<SerialEvent::AddNumberToPath>();
        UITableTesting::Listen<SerialEvent::NaturalWonderReveal>();
    }
    void TearDown() override
    {
        // The application holds a raw pointer to the view that m_pMapView owns, so the pointer is
        // cleared before the view is destroyed.
        m_pApp->SetGameViewForTests(nullptr, nullptr);
        m_pMapView.reset();
        PlotVisibilityMap::Get().Release();
        m_pApp->SetDeviceForTests(App::SelectedAdapter{}, App::Vlq6App::DeviceFindings{});
        UITableTest::TearDown();
    }
    // A game view, with a 20 x 12 map's world view when withMap is set.
    App::GameViewState& MakeView(bool withMap)
    {
        // Assigning here destroys the view of an earlier MakeView call, so a reference kept from
        // that call must not be used afterwards.
        m_pMapView = std::make_unique<App::GameViewState>();
        m_pMapView->SetupGameView(0, 1.0f, nullptr);
        if (withMap)
            m_pMapView->SetupWorldViewForMap(0, 0, 20, 12, true);
        m_pApp->SetGameViewForTests(m_pMapView.get(), nullptr);
        return *m_pMapView;
    }
    // The table constructor collects every value the call returns, so one string shows them
    // together, as in "0,0,0,0". table.concat takes strings and numbers but raises an error on
    // booleans, which is why callers wrap those in tostring.
    std::string List(const std::string& call) { return Eval("table.concat({" + call + "}, ',')"); }
    std::string Count(const std::string& call) { return Eval("select('#', " + call + ")"); }

    std::unique_ptr<App::GameViewState> m_pMapView;
};

TEST_F(UITableMapStateTest, StateAndDeviceFactsComeFromTheApplication)
{
    // Answers with no game view and no device set. select('#', ...) tells a returned nil from no
    // value at all: GetCredits gives "1nil", one value that is nil, while DataError gives 0
    // because it returns nothing.
    const struct
    {
        const char* call;
        const char* result;
    } kDefaults[] = {
        {"tostring(UI.IsResyncLoadInProgress())", "false"},
        {"tostring(UI.IsGameCoreBusy())", "false"},
        {"tostring(UI.IsInMarketingMode())", "false"},
        {"select('#', UI.GetCredits()) .. tostring(UI.GetCredits())", "1nil"},
        {"select('#', UI.DataError('bad row'))", "0"},
        {"select('#', UI.DataError('a', 'b'))", "0"},
        {"tostring(UI.HasUnknownDevice())", "false"},
        {"tostring(UI.IsVendorAMD())", "false"},
        {"UI.GetMaxMSAACount()", "0"},
    };
    for (const auto& c : kDefaults)
        EXPECT_EQ(Eval(c.call), c.result) << c.call;
    const std::string version = Eval("UI.GetAppVersion()");
    EXPECT_TRUE(version == "nil" || version.find(" (") != std::string::npos) << version;

    ASSERT_TRUE(Run("UI.SetExitOnClose(true)"));
    EXPECT_TRUE(m_pApp->GetExitOnClose());
    ASSERT_TRUE(Run("UI.SetExitOnClose()"));
    EXPECT_FALSE(m_pApp->GetExitOnClose());

    const struct
    {
        uint32_t vendor;
        // The findings are given as MSAA count, unknown device, outdated driver, whereas the
        // expected text starts with the two vendor answers. So {8, true, false} on vendor 0x1002
        // reads "true,false,true,false,8".
        App::Vlq6App::DeviceFindings findings;
        const char* expected; // AMD, NVIDIA, unknown device, outdated driver, MSAA count
    } kDevices[] = {
        {0x1002, {8, true, false}, "true,false,true,false,8"},
        {0x10DE, {4, false, true}, "false,true,false,true,4"},
        {0x8086, {0, false, false}, "false,false,false,false,0"},
    };
    for (const auto& device : kDevices)
    {
        App::SelectedAdapter adapter;
        adapter.vendorId = device.vendor;
        m_pApp->SetDeviceForTests(adapter, device.findings);
        EXPECT_EQ(List("tostring(UI.IsVendorAMD()), tostring(UI.IsVendorNVIDIA()), tostring(UI.HasUnknownDevice()), "
                       "tostring(UI.HasOutdatedDriver()), UI.GetMaxMSAACount()"),
                  device.expected)
            << device.vendor;
    }
    // One argument is not enough to ask.
    EXPECT_EQ(Eval("UI.CanHaveMSAAQuality(4)"), "false");

    // The marketing byte of an existing game view.
    MakeView(false);
    EXPECT_EQ(Eval("UI.IsInMarketingMode()"), "false");
}

TEST_F(UITableMapStateTest, CycleTimerAndHeldEventsFollowTheirArguments)
{
    const float kDefault = m_pManager->GetDefaultCycleAdvanceDelay();
    const struct
    {
        const char* call;
        // Zero is a valid delay and is kept, while a missing or negative argument gives the
        // default. The third row sets 9 first, so kDefault there shows that -1 replaces the value
        // instead of leaving it.
        float timer;
    } kTimers[] = {{"UI.SetCycleAdvanceTimer(2.5)", 2.5f},
                   {"UI.SetCycleAdvanceTimer()", kDefault},
                   {"UI.SetCycleAdvanceTimer(9) UI.SetCycleAdvanceTimer(-1)", kDefault},
                   {"UI.SetCycleAdvanceTimer(0)", 0.0f}};
    for (const auto& c : kTimers)
    {
        // The odd start value makes a call that changes nothing show up in the comparison.
        m_pManager->SetCycleAdvanceTimer(123.0f);
        ASSERT_TRUE(Run(c.call)) << c.call;
        EXPECT_EQ(m_pManager->GetCycleAdvanceTimer(), c.timer) << c.call;
    }

    // A real record to hold: a world text posted while a game view exists.
    MakeView(false);
    Events::QueueBuffer& buffer = g_EventSystemGameCore.CurrentQueue().WriteBuffer();
    const uint32_t before = buffer.m_pData ? buffer.m_uSize : 0;
    ASSERT_TRUE(Run("UI.AddWorldViewText(1, 'held', 2, 3)"));
    ASSERT_GT(buffer.m_uSize, before);
    uint32_t sequence = 0;
    // A record has 80 bytes ahead of its payload, and the first four bytes of the payload are the
    // sequence number that ReferenceEventID takes. It is copied out before Publish, while the
    // record is still in this write buffer.
    std::memcpy(&sequence, buffer.m_pData + before + 80, sizeof sequence);
    EventSystem_GameCore::Publish();
    // Two references are asked for but one is kept, since the id 0 is ignored without an error.
    ASSERT_TRUE(Run("UI.ReferenceEventID(" + std::to_string(sequence) + ") UI.ReferenceEventID(0)"));
    EXPECT_EQ(m_pManager->GetReferencedEvents(), std::vector<uint32_t>{sequence});
    ASSERT_TRUE(Run("UI.ReleaseEventID(" + std::to_string(sequence) + ")"));
    EXPECT_TRUE(m_pManager->GetReferencedEvents().empty());

    ASSERT_TRUE(Run("UI.SetPauseEventID(99)"));
    EXPECT_EQ(m_pManager->GetPauseEvent(), 99u);
    // Setting 0 does not clear the pause event, so 99 stays until ReleasePauseEvent runs.
    ASSERT_TRUE(Run("UI.SetPauseEventID(0)"));
    EXPECT_EQ(m_pManager->GetPauseEvent(), 99u);
    ASSERT_TRUE(Run("UI.ReleasePauseEvent()"));
    EXPECT_EQ(m_pManager->GetPauseEvent(), 0u);

    // Unlike the id 0, a missing argument or one of the wrong type raises a Lua error that stops
    // the script. The capture is created anew in each pass, so its text belongs to that call
    // alone.
    for (const char* bad : {"UI.ReleaseEventID('x')", "UI.ReferenceEventID()", "UI.SetPauseEventID({})"})
    {
        ScriptTestSupport::ErrorCapture errors;
        EXPECT_FALSE(Run(bad)) << bad;
        EXPECT_NE(errors.All().find("bad argument #1"), std::string::npos) << errors.All();
    }
}

TEST_F(UITableMapStateTest, KeyboardAppletForwardsOnlyWhileRunningAndOnlyWholeTexts)
{
    EXPECT_EQ(List("tostring(UI.HasARX()), tostring(UI.IsARXDisplayPortrait()), UI.GetARXDeviceType()"),
              "false,false,0");
    Lighting::Fake::Options options;
    options.arx = true;
    Lighting::Fake::Install(options);
    const Lighting::ArxCallbackContext callback{nullptr, nullptr};
    ASSERT_TRUE(Lighting::LogiArxInit(u"test", u"test", &callback));
    Lighting::Fake::ClearCalls();

    // Without a running applet nothing is forwarded.
    ASSERT_TRUE(Run("UI.SetARXTagContentByID('a', 'b') UI.SetARXTagsPropertyByClass('c', 'd', 'e')"));
    EXPECT_TRUE(Lighting::Fake::GetCalls().empty());

    // Starting the library is not enough: forwarding depends on the applet being marked ready,
    // which also turns HasARX to true.
    ArxApplet::Get()->MarkReady(true);
    EXPECT_EQ(Eval("UI.HasARX()"), "true");
    const std::string tag64(64, 't'); // 64 units leave no room for the terminator
    const std::string content8191(8191, 'c');
    // Seven calls go in and five come out. The 64-unit tag and the content '\xC3', a UTF-8 lead
    // byte with no byte after it, are dropped whole and not shortened or repaired, while 8191
    // units of content, 8192 with a terminator, still pass.
    ASSERT_TRUE(Run("UI.SetARXTagContentByID('score', 'coffee') UI.SetARXTagsContentByClass('row', '1') "
                    "UI.SetARXTagPropertyByID('score', 'style', 'x') UI.SetARXTagsPropertyByClass('row', 'p', 'v') "
                    "UI.SetARXTagContentByID('" +
                    tag64 +
                    "', 'z') UI.SetARXTagContentByID('bad', '\xC3') "
                    "UI.SetARXTagContentByID('long', '" +
                    content8191 + "')"));
    const std::vector<std::string> calls = Lighting::Fake::GetCalls();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0], "LogiArxSetTagContentById(score,coffee)");
    EXPECT_EQ(calls[1], "LogiArxSetTagsContentByClass(row,1)");
    EXPECT_EQ(calls[2], "LogiArxSetTagPropertyById(score,style,x)");
    EXPECT_EQ(calls[3], "LogiArxSetTagsPropertyByClass(row,p,v)");
    EXPECT_EQ(calls[4].rfind("LogiArxSetTagContentById(long,ccc", 0), 0u);
    {
        ScriptTestSupport::ErrorCapture errors;
        EXPECT_FALSE(Run("UI.SetARXTagPropertyByID('a', 'b')"));
        EXPECT_NE(errors.All().find("bad argument #3"), std::string::npos) << errors.All();
    }

    // The applet is reset and the library shut down while the fake is still installed, so the
    // shutdown goes to the fake as well; removing the fake comes last.
    ArxApplet::Get()->ResetForTests();
    Lighting::LogiArxShutdown();
    Lighting::Fake::Remove();
}

TEST_F(UITableMapStateTest, HighlightsPostRecordsOf255PlotsThenTheLayer)
{
    const int32_t width = GameCore::GetMapWidth();
    ASSERT_GT(width, 0);
    ASSERT_TRUE(Run("plots = {} for i = 1, 600 do plots[i] = i - 1 end"));
    const struct
    {
        // kind is pasted into the script as a number literal, name is the text whose hash the
        // record carries in its first word, and layer is the byte repeated in the closing layer
        // event.
        const char* kind;
        uint8_t layer;
        const char* name;
    } kKinds[] = {{"0xC8A93932", 52, "PlacementHexHighlight"},
                  {"0xEC9C1264", 53, "MovementHexHighlight"},
                  {"0x5BE1E3A1", 51, "AttackHexHighlight"}};
    for (const auto& kind : kKinds)
    {
        const std::vector<Record> shown = Posted(std::string("UI.HighlightPlots(") + kind.kind + ", true, plots)");
        ASSERT_EQ(Names(shown), (std::vector<std::string>{"HexHighlightChanged", "HexHighlightChanged",
                                                          "HexHighlightChanged", "LensLayerOn"}))
            << kind.kind;
        // 600 plots split into 255 + 255 + 90. The count is stored in one byte at offset 12, which
        // cannot hold more than 255, and the plots follow from offset 16 as pairs of 32-bit x and
        // y.
        const uint8_t counts[] = {255, 255, 90};
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(shown[i].At<uint32_t>(0), Platform::HashString(kind.name));
            EXPECT_EQ(shown[i].At<uint8_t>(4), kind.layer);
            EXPECT_EQ(shown[i].At<uint8_t>(12), counts[i]);
        }
        // Plot 599 is the last of the third record.
        EXPECT_EQ(shown[2].At<int32_t>(16 + 89 * 8), 599 % width);
        // Entry 89 of the third record starts at 16 + 89 * 8 = 728, with y four bytes later at
        // 732. A map 20 plots wide would give x 19 and y 29 for plot 599.
        EXPECT_EQ(shown[2].At<int32_t>(20 + 89 * 8), 599 / width);
        EXPECT_EQ(shown[3].At<uint8_t>(0), kind.layer);

        // Hiding takes the same list but does not post it: one record with a count of 0 clears the
        // highlight, then the layer goes off.
        const std::vector<Record> hidden = Posted(std::string("UI.HighlightPlots(") + kind.kind + ", false, plots)");
        ASSERT_EQ(Names(hidden), (std::vector<std::string>{"HexHighlightChanged", "LensLayerOff"}));
        EXPECT_EQ(hidden[0].At<uint8_t>(12), 0);
        EXPECT_EQ(hidden[1].At<uint8_t>(0), kind.layer);
    }
    // An unknown kind posts nothing; an empty or missing list hides; non-numbers read as 0.
    EXPECT_TRUE(Posted("UI.HighlightPlots('ELSEWHERE', true, plots)").empty());
    EXPECT_EQ(Names(Posted("UI.HighlightPlots(0x5BE1E3A1, true, {})")),
              (std::vector<std::string>{"HexHighlightChanged", "LensLayerOff"}));
    EXPECT_EQ(Names(Posted("UI.HighlightPlots(0x5BE1E3A1, true)")),
              (std::vector<std::string>{"HexHighlightChanged", "LensLayerOff"}));
    const std::vector<Record> junk =
        Posted("UI.HighlightPlots(0x5BE1E3A1, true, {'x', " + std::to_string(width + 2) + ", 0/0, -1, 1e300})");
    ASSERT_EQ(junk.size(), 2u);
    // The count covers the whole list, so a value that cannot be read as a plot keeps its place
    // and does not shift those after it.
    EXPECT_EQ(junk[0].At<uint8_t>(12), 5);
    EXPECT_EQ(junk[0].At<int32_t>(16), 0);
    EXPECT_EQ(junk[0].At<int32_t>(24), 2);
    EXPECT_EQ(junk[0].At<int32_t>(28), 1);
    EXPECT_EQ(junk[0].At<int32_t>(32), 0); // NaN reads as 0
    // -1 is taken as unsigned; a huge value is clamped first.
    EXPECT_EQ(junk[0].At<int32_t>(40), int32_t(0xFFFFFFFFu % uint32_t(width)));
    EXPECT_EQ(junk[0].At<int32_t>(44), int32_t(0xFFFFFFFFu / uint32_t(width)));
    EXPECT_EQ(junk[0].At<int32_t>(48), int32_t(0x7FFFFFFFu % uint32_t(width)));
}

// The plot list is read raw, by position: holes and values a metatable would supply read as
// plot 0, fractions truncate and numeric strings convert.
TEST_F(UITableMapStateTest, HighlightPlotListsAreReadRawByPosition)
{
    const int32_t width = GameCore::GetMapWidth();
    ASSERT_GT(width, 2);
    const struct
    {
        // A nil between two values of a constructor still takes an array slot, so {5, nil, 7} has
        // the raw length 3. With __index returning 9, a read through the metatable would yield 5,
        // 9, 7 instead of 5, 0, 7.
        const char* list;
        std::vector<int32_t> plots;
    } kLists[] = {
        {"{5, nil, 7}", {5, 0, 7}},
        {"setmetatable({5, nil, 7}, {__index = function() return 9 end})", {5, 0, 7}},
        {"{2.7, '12', -0.5, true, {}}", {2, 12, 0, 0, 0}},
    };
    for (const auto& c : kLists)
    {
        const std::vector<Record> shown = Posted(std::string("UI.HighlightPlots(0x5BE1E3A1, true, ") + c.list + ")");
        ASSERT_EQ(Names(shown), (std::vector<std::string>{"HexHighlightChanged", "LensLayerOn"})) << c.list;
        ASSERT_EQ(shown[0].At<uint8_t>(12), c.plots.size()) << c.list;
        for (size_t i = 0; i < c.plots.size(); ++i)
        {
            EXPECT_EQ(shown[0].At<int32_t>(16 + i * 8), c.plots[i] % width) << c.list << " #" << i;
            EXPECT_EQ(shown[0].At<int32_t>(20 + i * 8), c.plots[i] / width) << c.list << " #" << i;
        }
    }
    // A metatable gives no length either: the list is empty and the highlight hides.
    EXPECT_EQ(Names(Posted("UI.HighlightPlots(0x5BE1E3A1, true, setmetatable({}, {__index = function() return 1 "
                           "end, __len = function() return 600 end}))")),
              (std::vector<std::string>{"HexHighlightChanged", "LensLayerOff"}));
}

// A list larger than the queue's half posts full records until a reservation fails, then
// stops without the layer.
TEST_F(UITableMapStateTest, HighlightListLargerThanTheQueueStopsAtTheFullRecord)
{
    // Covering the whole list would take 1176 full records and a last one of 120 plots. The values
    // just repeat 0 to 6, since the length is what matters here.
    ASSERT_TRUE(Run("plots = {} for i = 1, 300000 do plots[i] = i % 7 end"));
    const std::vector<Record> shown = Posted("UI.HighlightPlots(0xC8A93932, true, plots)");
    ASSERT_FALSE(shown.empty());
    EXPECT_LT(shown.size(), 300000u / 255u);
    // A full count in every record shows that no shortened record was squeezed in at the end, and
    // the name check rules out a layer event.
    for (const Record& record : shown)
    {
        ASSERT_EQ(record.name, "HexHighlightChanged");
        EXPECT_EQ(record.At<uint8_t>(12), 255);
    }
    // The next call has the queue to itself again.
    EXPECT_EQ(Names(Posted("UI.HighlightPlots(0xC8A93932, true, {1})")),
              (std::vector<std::string>{"HexHighlightChanged", "LensLayerOn"}));
}

TEST_F(UITableMapStateTest, PathNumbersAndWonderRevealsNeedTheirArguments)
{
    const int32_t width = GameCore::GetMapWidth();
    const std::vector<Record> number = Posted("UI.AddNumberToPath(3, " + std::to_string(2 * width + 5) + ")");
    ASSERT_EQ(Names(number), std::vector<std::string>{"AddNumberToPath"});
    EXPECT_EQ(number[0].At<int32_t>(0), 3);
    EXPECT_EQ(number[0].At<int32_t>(4), 5);
    EXPECT_EQ(number[0].At<int32_t>(8), 2);
    // A negative coordinate is passed on as it is, whereas -9999 is refused below in either
    // position.
    const std::vector<Record> wonder = Posted("UI.OnNaturalWonderRevealed(4, -2)");
    ASSERT_EQ(Names(wonder), std::vector<std::string>{"NaturalWonderReveal"});
    EXPECT_EQ(wonder[0].At<int32_t>(0), 4);
    EXPECT_EQ(wonder[0].At<int32_t>(4), -2);
    for (const char* nothing : {"UI.AddNumberToPath(3)", "UI.AddNumberToPath('x', 4)", "UI.AddNumberToPath(3, {})",
                                "UI.OnNaturalWonderRevealed(4)", "UI.OnNaturalWonderRevealed(-9999, 4)",
                                "UI.OnNaturalWonderRevealed(4, -9999)"})
        EXPECT_TRUE(Posted(nothing).empty()) << nothing;
}

TEST_F(UITableMapStateTest, WorldPositionsNeedALoadedMap)
{
    // GridToWorld takes either x and y or a single plot index, so both forms are tried. Without a
    // map these calls still return four numbers, each 0, and not nil.
    const char* kCalls[] = {"UI.HexToWorld(3, 4)", "UI.GridToWorld(5, 4)", "UI.GridToWorld(85)"};
    m_pApp->SetGameViewForTests(nullptr, nullptr);
    for (const char* call : kCalls)
        EXPECT_EQ(List(call), "0,0,0,0") << call;
    // A game view exists from start-up; before a map is loaded its grid means nothing.
    MakeView(false);
    for (const char* call : kCalls)
        EXPECT_EQ(List(call), "0,0,0,0") << call;

    // This view replaces the one without a map. Its grid also supplies the expected values, so the
    // test compares the UI call with WorldGrid's own transform and holds no world coordinates
    // itself.
    const App::GameViewState& view = MakeView(true);
    auto expected = [&](int32_t x, int32_t y) {
        ZhqMatrixRow transform;
        WorldGrid::GetHexTransform(view.GetWorldGrid(), {x, y}, transform);
        std::ostringstream text;
        // Fourteen significant digits in the stream's default notation match the %.14g used on the
        // Lua side, so the two texts can be compared directly.
        text.precision(14);
        text << double(transform.mRow3.x) << ',' << double(transform.mRow3.y) << ',' << double(transform.mRow3.z) << ','
             << double(transform.mRow3.w);
        return text.str();
    };
    const int32_t width = GameCore::GetMapWidth();
    const struct
    {
        std::string call;
        // Going from grid to hex subtracts half of y, rounded down, from x: (5, 4) gives 5 - 2 =
        // 3. For (-9999, -9999) half of y is -4999.5, rounded down to -5000, and -9999 + 5000 =
        // -4999; rounding towards zero would give -5000.
        int32_t x, y;
    } kCases[] = {
        {"UI.HexToWorld(3, 4)", 3, 4},
        {"UI.HexToWorld(-2, 7)", -2, 7},
        {"UI.GridToWorld(5, 4)", 3, 4}, // grid (5, 4) is hex (3, 4)
        {"UI.GridToWorld(" + std::to_string(4 * width + 5) + ")", 3, 4},
        {"UI.GridToWorld({plotX = 5, plotY = 4})", 3, 4},
        {"UI.GridToWorld('junk')", -4999, -9999}, // the grid plot (-9999, -9999) as a hex
    };
    for (const auto& c : kCases)
    {
        // The call stands last in the argument list, where Lua passes on all of its results, so
        // the four format fields take the four returned numbers.
        std::string values = Eval("string.format('%.14g,%.14g,%.14g,%.14g', " + c.call + ")");
        EXPECT_EQ(values, expected(c.x, c.y)) << c.call;
    }
}

TEST_F(UITableMapStateTest, ColoursAnswerByNameAndPlayer)
{
    // An unknown colour name still answers, with all 32 bits set, while an empty, missing or
    // non-text name returns no value. Player numbers 0 and 63 give two colours; 64 and -1, just
    // outside, give none.
    const struct
    {
        const char* call;
        const char* result;
    } kCases[] = {
        {"UI.GetColorValue('COLOR_NOT_THERE')", "4294967295"},
        {"select('#', UI.GetColorValue(''))", "0"},
        {"select('#', UI.GetColorValue())", "0"},
        {"select('#', UI.GetColorValue({}))", "0"},
        {"select('#', UI.GetPlayerColors(63))", "2"},
        {"select('#', UI.GetPlayerColors(0))", "2"},
        {"select('#', UI.GetPlayerColors(64))", "0"},
        {"select('#', UI.GetPlayerColors(-1))", "0"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(Eval(c.call), c.result) << c.call;
    // Without a player colour the default set answers.
    const PlayerColors::Entry& fallback = Colors::FindPlayerColor(0);
    EXPECT_EQ(List("UI.GetPlayerColors(63)"),
              std::to_string(fallback.m_uPrimary) + "," + std::to_string(fallback.m_uSecondary));
}

TEST_F(UITableMapStateTest, WorldTextIsAKeyedGameCoreRecordAndLeavesTheLock)
{
    GameCoreEventQueue& queue = g_EventSystemGameCore.CurrentQueue();
    const uint32_t empty = queue.WriteBuffer().m_pData ? queue.WriteBuffer().m_uSize : 0;
    ASSERT_TRUE(Run("UI.AddWorldViewText(1, 'none', 2, 3)"));
    EXPECT_EQ(queue.WriteBuffer().m_pData ? queue.WriteBuffer().m_uSize : 0, empty); // no game view

    MakeView(false);
    const int32_t width = GameCore::GetMapWidth();
    // 300 bytes of two-byte letters: the cut keeps 127 whole letters (254 bytes).
    std::string longText;
    for (int i = 0; i < 150; ++i)
        longText += "\xC3\xA9";
    const struct
    {
        std::string call;
        int32_t kind;
        float value;
        std::string text;
        // A table with owner and id names a unit and one with owner and city names a city: {owner
        // = 0, id = 1} becomes {0, 1, 1} and {owner = 0, city = 1} becomes {0, 2, 1}. A missing
        // argument or a string such as 'y' leaves both references unset.
        GameCoreObjectRef unit, city;
    } kCases[] = {
        {"UI.AddWorldViewText(7, 'gain', 2, 3, 1.5, {owner = 0, id = 1})",
         7,
         1.5f,
         "gain",
         {0, 1, 1},
         GameCoreObjectRef::Unset()},
        {"UI.AddWorldViewText(2, 'city', 2, 3, nil, {owner = 0, city = 1})",
         2,
         0.0f,
         "city",
         GameCoreObjectRef::Unset(),
         {0, 2, 1}},
        {"UI.AddWorldViewText(3, {}, 2, 3)", 3, 0.0f, "", GameCoreObjectRef::Unset(), GameCoreObjectRef::Unset()},
        {"UI.AddWorldViewText(4, '" + longText + "', 2, 3, 'x', 'y')", 4, 0.0f, longText.substr(0, 254),
         GameCoreObjectRef::Unset(), GameCoreObjectRef::Unset()},
    };
    for (const auto& c : kCases)
    {
        Events::QueueBuffer& buffer = queue.WriteBuffer();
        const uint32_t before = buffer.m_pData ? buffer.m_uSize : 0;
        ASSERT_TRUE(Run(c.call)) << c.call;
        // A record takes 368 bytes whether its text is empty or cut to the limit. The type is read
        // at offset 4, the key at 16 and the payload at 80.
        ASSERT_EQ(buffer.m_uSize - before, 368u) << c.call;
        const uint8_t* record = buffer.m_pData + before;
        uint32_t type = 0;
        std::memcpy(&type, record + 4, 4);
        EXPECT_EQ(type, 188u);
        GameCoreEventKey key;
        std::memcpy(&key, record + 16, sizeof key);
        EXPECT_EQ(key.m_iParticipantB, 3 * width + 2) << c.call;
        // The two kinds go to different places in the key: a unit to the first object, a city to
        // the location. The second object stays unset.
        EXPECT_TRUE(key.m_aObjects[0] == c.unit) << c.call;
        EXPECT_TRUE(key.m_aObjects[1] == GameCoreObjectRef::Unset()) << c.call;
        EXPECT_TRUE(key.m_Location == c.city) << c.call;
        GameCoreEvent::WorldTextMessage::Data payload;
        std::memcpy(&payload, record + 80, sizeof payload);
        EXPECT_EQ(payload.m_iValue, c.kind);
        EXPECT_EQ(payload.m_fValue, c.value);
        EXPECT_EQ(payload.m_iX, 2);
        EXPECT_EQ(payload.m_iY, 3);
        EXPECT_EQ(std::string(payload.m_szText), c.text) << c.call;
    }
    // Another thread can take the queue lock at once.
    bool free = false;
    // A second thread does the asking, because a recursive mutex would let the thread that already
    // holds it in again. A failed trylock returns at once and is reported, where a plain lock
    // could hang the test.
    std::thread other([&] {
        free = pthread_mutex_trylock(&queue.m_Lock) == 0;
        if (free)
            pthread_mutex_unlock(&queue.m_Lock);
    });
    other.join();
    EXPECT_TRUE(free);
    EventSystem_GameCore::Publish();
}
} // namespace

namespace
{
TEST_F(UITableMapStateTest, GameParametersAreOneObjectWhileTheManagerLives)
{
    EXPECT_EQ(Eval("UI.GetGameParameters() == UI.GetGameParameters()"), "true");
    EXPECT_EQ(Eval("type(UI.GetGameParameters())"), "table");
    ASSERT_TRUE(Run("kept = UI.GetGameParameters() kept:Add('Rules')"));
    EXPECT_NE(m_pManager->GetGameParameters().FindSet("Rules"), nullptr);

    // A new manager: the kept object reaches nothing freed.
    App::GameCoreUIManager::SetInstance(new App::GameCoreUIManager());
    // The fixture's pointer to the former manager is stale after the swap and has to be fetched
    // again.
    m_pManager = App::GameCoreUIManager::GetInstance();
    // pcall accepts either outcome, an error or a silent return; what counts is that the set does
    // not turn up in the new manager.
    ASSERT_TRUE(Run("pcall(kept.Add, kept, 'Other')"));
    EXPECT_EQ(m_pManager->GetGameParameters().FindSet("Other"), nullptr);
    App::GameCoreUIManager::SetInstance(nullptr);
    EXPECT_EQ(Eval("tostring(UI.GetGameParameters())"), "nil");
}
} // namespace

namespace
{
TEST_F(UITableMapStateTest, ElapsedTimeIsTheUIManagersUpdatedTime)
{
    EXPECT_EQ(Eval("UI.GetElapsedTime()"), "0");
    AppHost::Config options;
    auto manager = std::make_unique<App::AppUIManager>(&options);
    KilnUI::KilnUI_UIManager::SetGlobal(manager.get());
    // The two steps add up, and 0.25, 0.5 and 0.75 are exact in binary, so the text has no
    // rounding tail.
    manager->Update(0.25f);
    manager->Update(0.5f);
    EXPECT_EQ(Eval("UI.GetElapsedTime()"), "0.75");
    // The global pointer is cleared before the unique_ptr destroys the manager at the end of the
    // test.
    KilnUI::KilnUI_UIManager::SetGlobal(nullptr);
}
} // namespace
