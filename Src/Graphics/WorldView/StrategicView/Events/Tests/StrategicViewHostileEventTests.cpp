// Records from scripts and the game that name plots outside the map, count more than they
// hold or name lens layers that do not exist: nothing of the view is written for them.
#include "Graphics/WorldView/StrategicView/Events/Tests/StrategicViewEventFixture.h"
#include "Platform/Log.h"

#include <climits>
#include <functional>
#include <mutex>

using namespace SvEventTest;

namespace
{
// Guards g_LogLines, so the log callback may run on a thread other than the test's. Nothing here
// empties the list: LinesWith counts over the lines captured by all tests run so far in the
// process, so a search text has to be specific enough that no other test's lines match it.
std::mutex g_LogLock;
std::vector<std::string> g_LogLines;
// Builds the string from pointer and length, so the text needs no terminating zero and is copied
// before the callback returns.
void CaptureLog(const char16_t*, const void* text, uint32_t length, uint32_t)
{
    std::lock_guard<std::mutex> guard(g_LogLock);
    g_LogLines.emplace_back(static_cast<const char*>(text), length);
}
uint32_t LinesWith(const std::string& text)
{
    std::lock_guard<std::mutex> guard(g_LogLock);
    uint32_t count = 0;
    for (const std::string& line : g_LogLines)
        count += line.find(text) != std::string::npos ? 1u : 0u;
    return count;
}
} // namespace

// Sends records with bad plots, counts or layers through the fixture and checks what the view
// holds afterwards. CaptureLog is installed while a test runs, so the count test can check that a
// cut was logged as well as made.
class StrategicViewHostileEventTest : public StrategicViewEventTest
{
protected:
    void SetUp() override
    {
        StrategicViewEventTest::SetUp();
        // Installed after the base SetUp, so lines logged while the fixture is set up are not
        // captured. The returned callback is kept for TearDown.
        m_pPreviousLog = EXP_SetLogEventCallback(&CaptureLog);
    }
    void TearDown() override
    {
        // Undone in reverse order: the earlier callback is back before the fixture is torn down.
        EXP_SetLogEventCallback(m_pPreviousLog);
        StrategicViewEventTest::TearDown();
    }
    // Fills a record by byte offset: an int32 for each field, then the plot as two int32 from
    // plotAt. The plot goes in last and would overwrite a field placed inside its 8 bytes. For a
    // feature the plot takes bytes 4 to 11 and the value starts right behind it at 12.
    template <typename E>
    void SendAt(std::initializer_list<std::pair<size_t, int32_t>> fields, size_t plotAt, int32_t x, int32_t y)
    {
        auto r = Record<E>();
        for (const auto& [offset, value] : fields)
            Put<int32_t>(r, offset, value);
        PutPlot(r, plotAt, x, y);
        Send<E>(r);
    }

    Platform::LogEventCallback m_pPreviousLog = nullptr;
};

TEST_F(StrategicViewHostileEventTest, PlotsOutsideTheMapAreNeverWritten)
{
    // Beyond plain range errors, some pairs would land on the map if a handler checked a derived
    // value instead of x and y. In a row-major index y * width + x, (kWidth, 2) is the same as (0,
    // 3), and (-1, 2) is the last column of row 1. Cut to 16 bits, 0x10000 becomes column 0.
    const std::pair<int32_t, int32_t> outside[] = {{-1, 2},      {kWidth, 2},      {2, kHeight},
                                                   {2, -1},      {-10000, -10000}, {INT_MIN, INT_MAX},
                                                   {0x10000, 1}, {kWidth * 16, 0}};
    // Shared by the district row, the building row and the district placed below. The district row
    // therefore names a district that already stands at (3, 3), and the building row names one
    // that exists, leaving the plot as the bad part of the record.
    const uint64_t district = Component(1, 40);
    // One sender per handler that writes a plot.
    const std::function<void(int32_t, int32_t)> senders[] = {
        [&](int32_t x, int32_t y) {
            SendAt<GameCoreEvent::FeatureAddedToMap>({{12, kWoods}}, 4, x, y);
        },
        [&](int32_t x, int32_t y) {
            SendAt<GameCoreEvent::ImprovementAddedToMap>({{24, kFence}}, 8, x, y);
        },
        [&](int32_t x, int32_t y) {
            SendAt<GameCoreEvent::TerrainTypeChanged>({{12, 1}}, 4, x, y);
        },
        [&](int32_t x, int32_t y) {
            auto r = Record<GameCoreEvent::CityAddedToMap>();
            Put<uint64_t>(r, 8, Component(1, 7));
            PutPlot(r, 16, x, y);
            Put<int32_t>(r, 24, kEra);
            Send<GameCoreEvent::CityAddedToMap>(r);
        },
        [&](int32_t x, int32_t y) {
            auto r = Record<GameCoreEvent::DistrictAddedToMap>();
            Put<uint64_t>(r, 8, district);
            PutPlot(r, 16, x, y);
            Put<int32_t>(r, 24, kCampus);
            Put<int32_t>(r, 48, 100);
            Send<GameCoreEvent::DistrictAddedToMap>(r);
        },
        [&](int32_t x, int32_t y) {
            auto r = Record<GameCoreEvent::BuildingAddedToMap>();
            PutPlot(r, 8, x, y);
            Put<uint64_t>(r, 24, district);
            Put<int32_t>(r, 36, kLibrary);
            Put<int32_t>(r, 40, 100);
            Send<GameCoreEvent::BuildingAddedToMap>(r);
        },
        [&](int32_t x, int32_t y) {
            SendAt<GameCoreEvent::PlotVisibilityChanged>({{16, 2}}, 8, x, y);
        },
        [&](int32_t x, int32_t y) {
            SendAt<GameCoreEvent::PlotOwnershipChanged>({{12, 1}}, 4, x, y);
        },
        [&](int32_t x, int32_t y) {
            SendAt<GameCoreEvent::RiverAddedToMap>({{12, 1}, {16, 3}, {20, 2}, {24, 4}}, 4, x, y);
        },
        [&](int32_t x, int32_t y) {
            SendAt<GameCoreEvent::CliffAddedToMap>({{12, 1}, {16, 3}, {20, 2}, {24, 4}}, 4, x, y);
        },
        [&](int32_t x, int32_t y) {
            SendAt<GameCoreEvent::RouteAddedToMap>({{16, kRoad}}, 8, x, y);
        },
        [&](int32_t x, int32_t y) {
            SendAt<GameCoreEvent::WMDFalloutChanged>({{12, 1}}, 4, x, y);
        },
        [&](int32_t x, int32_t y) {
            SendAt<GameCoreEvent::NationalParkAdded>({{40, 1}}, 44, x, y);
        },
        [&](int32_t x, int32_t y) {
            auto r = Record<SerialEvent::HexHighlightChanged>();
            r.m_uLayer = 51;
            r.m_uCount = 1;
            r.m_aHexes[0] = {x, y};
            Send<SerialEvent::HexHighlightChanged>(r);
        },
        [&](int32_t x, int32_t y) {
            auto r = Record<SerialEvent::LensBonusDistict>();
            r.m_iX = x;
            r.m_iY = y;
            r.m_iValue = int32_t(Hash("Marker"));
            r.m_uLayer = 48;
            Send<SerialEvent::LensBonusDistict>(r);
        },
        [&](int32_t x, int32_t y) {
            auto r = Record<SerialEvent::AddNumberToPath>();
            r.m_iNumber = 7;
            r.m_iX = x;
            r.m_iY = y;
            Send<SerialEvent::AddNumberToPath>(r);
        },
        [&](int32_t x, int32_t y) {
            // Layers 33 (colour), 44 (area) and 38 (markers) of one area record.
            for (uint8_t layer : {33, 44, 38})
            {
                auto r = Record<SerialEvent::LensUpdateArea>();
                Put<uint32_t>(r, 0, Hash("Marker"));
                Put<uint8_t>(r, 4, layer);
                // One plot is claimed. With a count of 0 the plot at 16 would not be read, and
                // this row would pass without testing it.
                Put<uint8_t>(r, 12, 1);
                PutPlot(r, 16, x, y);
                Send<SerialEvent::LensUpdateArea>(r);
            }
        },
    };
    // A district on the map for the building rows.
    auto placed = Record<GameCoreEvent::DistrictAddedToMap>();
    Put<uint64_t>(placed, 8, district);
    PutPlot(placed, 16, 3, 3);
    Put<int32_t>(placed, 24, kCampus);
    Put<int32_t>(placed, 48, 100);
    Send<GameCoreEvent::DistrictAddedToMap>(placed);

    // Taken after the district is placed, since placing it may change both the grid and the
    // sprites.
    const std::vector<uint8_t> grid = GridBytes();
    const size_t sprites = SpriteCount();
    for (size_t row = 0; row < std::size(senders); ++row)
        for (const auto& [x, y] : outside)
        {
            senders[row](x, y);
            // ASSERT, not EXPECT: all rows compare with the same snapshot, so after one stray
            // write the rows behind it would fail too and hide which sender made it.
            ASSERT_EQ(GridBytes(), grid) << "row " << row << " at " << x << ", " << y;
            ASSERT_EQ(SpriteCount(), sprites) << "row " << row << " at " << x << ", " << y;
        }
    EXPECT_EQ(StrategicView_GetHighlightCount(), 0u);

    // The same senders on the map do write, so the rows above test something.
    senders[0](1, 1);
    senders[12](2, 2);
    EXPECT_EQ(SpriteCount(), sprites + 2);
}

TEST_F(StrategicViewHostileEventTest, CountsPastTheRecordsRoomAreCutWithOneLinePerHandler)
{
    // 1,000 park plots claimed: the 32 the record holds are read, once logged.
    auto park = Record<GameCoreEvent::NationalParkAdded>();
    Put<int32_t>(park, 40, 1000);
    // Gives 32 different plots in row order, so each one can add its own park sprite. With a width
    // of 8, entry 31 would be (7, 3).
    for (int32_t i = 0; i < 32; ++i)
        PutPlot(park, 44 + 8 * size_t(i), i % kWidth, i / kWidth);
    Send<GameCoreEvent::NationalParkAdded>(park);
    Send<GameCoreEvent::NationalParkAdded>(park);
    // The record was sent twice, so this also shows that the second send doubles no sprite, and
    // the line below that it logs nothing more.
    EXPECT_EQ(List(kListPark).Size(), 32u);
    EXPECT_EQ(LinesWith("StrategicView_OnNationalParkAdded: a record counts 1000 entries, it holds 32"), 1u);

    // A restore that counts more buildings than it can hold reads only what it holds.
    auto restore = Record<GameCoreEvent::DistrictBuildingRestore>();
    Put<uint64_t>(restore, 8, Component(1, 40));
    PutPlot(restore, 16, 3, 3);
    // The largest count an int32 can carry: multiplied by an entry size in 32 bits it would
    // overflow, so a handler has to limit the count before it computes a size from it.
    Put<int32_t>(restore, 40, INT_MAX);
    Send<GameCoreEvent::DistrictBuildingRestore>(restore);
    EXPECT_EQ(LinesWith("StrategicView_OnDistrictBuildingRestore: a record counts"), 1u);

    // An area record naming 200 plots and 200 entries reads 64 of each.
    auto area = Record<SerialEvent::LensUpdateArea>();
    Put<uint8_t>(area, 4, 52);
    Put<uint8_t>(area, 12, 200);
    Put<uint8_t>(area, 13, 200);
    // The 64 plots fill bytes 16 to 527, right up to the second list at 528. Reading 200 plots
    // would run on into that list.
    for (size_t i = 0; i < 64; ++i)
        PutPlot(area, 16 + 8 * i, 1, 1);
    Send<SerialEvent::LensUpdateArea>(area);
    // The 64 plots are all (1, 1), so this counts highlights posted, not different plots.
    EXPECT_EQ(StrategicView_GetHighlightCount(), 64u);
    // Both counts of the record are too high, yet one line is logged.
    EXPECT_EQ(LinesWith("StrategicView_OnLensUpdateArea: a record counts 200 entries, it holds 64"), 1u);

    // A clear naming 200 plots: 64.
    auto clear = Record<SerialEvent::LensClear>();
    clear.m_uLayer = 44;
    clear.m_uCount = 200;
    Send<SerialEvent::LensClear>(clear);
    EXPECT_EQ(LinesWith("StrategicView_OnLensClear: a record counts 200 entries, it holds 64"), 1u);
}

TEST_F(StrategicViewHostileEventTest, LensLayersPastTheLastAreIgnored)
{
    // 53 is the last layer. 54 is the first past it, 63 still has a bit in the 64-bit plot mask,
    // and from 64 on a shift by the layer has no defined result, so the layer must be checked
    // before the mask is touched.
    for (uint8_t layer : {54, 63, 64, 200, 255})
    {
        auto bonus = Record<SerialEvent::LensBonusDistict>();
        bonus.m_iX = 2;
        bonus.m_iY = 2;
        bonus.m_iValue = int32_t(Hash("Marker"));
        bonus.m_uLayer = layer;
        Send<SerialEvent::LensBonusDistict>(bonus);
        auto highlight = Record<SerialEvent::HexHighlightChanged>();
        highlight.m_uLayer = layer;
        highlight.m_uCount = 1;
        highlight.m_aHexes[0] = {2, 2};
        Send<SerialEvent::HexHighlightChanged>(highlight);
        auto growth = Record<SerialEvent::LensUpdateGrowthHex>();
        growth.m_iValueB = layer;
        growth.m_iX = 2;
        growth.m_iY = 2;
        Send<SerialEvent::LensUpdateGrowthHex>(growth);
        auto clear = Record<SerialEvent::LensClear>();
        clear.m_uLayer = layer;
        clear.m_bWholeLayer = 1;
        Send<SerialEvent::LensClear>(clear);
    }
    EXPECT_EQ(List(kListLens).Size(), 0u);
    EXPECT_EQ(StrategicView_GetHighlightCount(), 0u);
    EXPECT_EQ(Grid().GetCell(2, 2)->m_uPlotSprites, 0u);
}
