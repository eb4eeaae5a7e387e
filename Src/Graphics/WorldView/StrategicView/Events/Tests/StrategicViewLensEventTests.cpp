// The lens, highlight and path handlers: highlight colours, area layers, lens and edge
// markers.
#include "Graphics/WorldView/StrategicView/Events/Tests/StrategicViewEventFixture.h"

#include <cmath>
#include <cstring>
#include <utility>

using namespace SvEventTest;

// Drives the lens, highlight and path handlers with records built by small helpers, then reads the
// outcome from the view. Highlights and areas are read from the plot's cell, markers from the lens
// and lens edge lists, and the layers that have markers on a plot from the cell's 64-bit mask. An
// effect can be checked right after Send; records put in the serial queue need a Publish first.
// The tests build on state left by their own earlier sends, so the order of sends and clears
// within a test matters.
class StrategicViewLensEventTest : public StrategicViewEventTest
{
protected:
    using Plots = std::vector<std::pair<int32_t, int32_t>>;
    // One entry of a record's second list: an art name and two plots. It is not the record's own
    // layout, where entries lie 24 bytes apart, so SendArea writes the fields one by one.
    struct Entry
    {
        uint32_t hash;
        int32_t x, y, x2, y2;
    };

    // E may be LensUpdateArea or LensUpdatePath, which are filled at the same offsets. Callers
    // must keep to 64 plots and 64 entries: 16 + 8 * 64 = 528 is where the entries start, and 528
    // + 24 * 64 = 2064 is where the colour lies. One plot more would be overwritten by the first
    // entry, one entry more by the colour.
    template <typename E>
    void SendArea(uint32_t layer, uint32_t hash, const Plots& plots, const std::vector<Entry>& entries = {},
                  int32_t id = 0, uint32_t colour = 0)
    {
        auto r = Record<E>();
        Put<uint32_t>(r, 0, hash);
        Put<uint8_t>(r, 4, uint8_t(layer));
        Put<int32_t>(r, 8, id);
        Put<uint8_t>(r, 12, uint8_t(plots.size()));
        Put<uint8_t>(r, 13, uint8_t(entries.size()));
        for (size_t i = 0; i < plots.size(); ++i)
            PutPlot(r, 16 + 8 * i, plots[i].first, plots[i].second);
        for (size_t i = 0; i < entries.size(); ++i)
        {
            const size_t at = 528 + 24 * i;
            Put<uint32_t>(r, at, entries[i].hash);
            PutPlot(r, at + 4, entries[i].x, entries[i].y);
            PutPlot(r, at + 12, entries[i].x2, entries[i].y2);
        }
        Put<uint32_t>(r, 2064, colour);
        Send<E>(r);
    }
    // An empty plot list is a valid request: for a colouring layer it still resets the highlights.
    // The flag asks for the whole layer, whatever plots are named.
    void Clear(uint32_t layer, const Plots& plots, bool all = false)
    {
        auto r = Record<SerialEvent::LensClear>();
        r.m_uLayer = uint8_t(layer);
        r.m_uCount = uint8_t(plots.size());
        for (size_t i = 0; i < plots.size(); ++i)
            r.m_aHexes[i] = {plots[i].first, plots[i].second};
        r.m_bWholeLayer = all ? 1 : 0;
        Send<SerialEvent::LensClear>(r);
    }
    // An empty plot list is sent with a count of 0, which the handler takes as a reset of all
    // highlights.
    void Highlight(uint32_t layer, const Plots& plots)
    {
        auto r = Record<SerialEvent::HexHighlightChanged>();
        r.m_uLayer = uint8_t(layer);
        r.m_uCount = uint8_t(plots.size());
        for (size_t i = 0; i < plots.size(); ++i)
            r.m_aHexes[i] = {plots[i].first, plots[i].second};
        Send<SerialEvent::HexHighlightChanged>(r);
    }
    void Bonus(int32_t x, int32_t y, uint32_t hash, uint32_t layer)
    {
        auto r = Record<SerialEvent::LensBonusDistict>();
        r.m_iX = x;
        r.m_iY = y;
        r.m_iValue = int32_t(hash);
        r.m_uLayer = uint8_t(layer);
        Send<SerialEvent::LensBonusDistict>(r);
    }
    void Adjacency(int32_t x, int32_t y, int32_t direction, uint32_t layer)
    {
        auto r = Record<SerialEvent::LensAdjacentBonusDistict>();
        r.m_iX = x;
        r.m_iY = y;
        r.m_iValueB = direction;
        r.m_uLayer = uint8_t(layer);
        Send<SerialEvent::LensAdjacentBonusDistict>(r);
    }
    void Layer(uint32_t layer, bool on)
    {
        if (on)
        {
            auto r = Record<SerialEvent::LensLayerOn>();
            r.m_uLayer = uint8_t(layer);
            Send<SerialEvent::LensLayerOn>(r);
        }
        else
        {
            auto r = Record<SerialEvent::LensLayerOff>();
            r.m_uLayer = uint8_t(layer);
            Send<SerialEvent::LensLayerOff>(r);
        }
    }
    ZhqVector4 HighlightOf(int32_t x, int32_t y) { return PlotCell(x, y).m_vHighlight[2]; }
    // Bit n is set while layer n has markers on the plot, so it has to change together with the
    // marker list.
    uint64_t LensMaskOf(int32_t x, int32_t y) { return Grid().GetCell(x, y)->m_uPlotSprites; }
    // The lens markers of the plot and layer, in list order: (art name, piece bits).
    std::vector<std::pair<uint32_t, uint32_t>> Markers(int32_t x, int32_t y, uint32_t layer)
    {
        std::vector<std::pair<uint32_t, uint32_t>> found;
        for (const SpriteRecord& record : List(kListLens).Records())
            if (record.key == LensKey(x, y, layer))
                found.push_back({record.artName, record.flags & kSpritePieceMask});
        return found;
    }
    // Compares exactly, which suits the colours used here: 0, 0.5 and 1 have exact float values.
    static bool SameColour(const ZhqVector4& a, const ZhqVector4& b)
    {
        return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
    }
};

TEST_F(StrategicViewLensEventTest, AHighlightOfNoPlotsResetsEveryHighlightWhateverLayerSetIt)
{
    Highlight(51, {{1, 1}, {2, 1}});
    Highlight(53, {{3, 3}});
    SendArea<SerialEvent::LensUpdateArea>(52, 0, {{4, 4}});
    EXPECT_TRUE(SameColour(HighlightOf(1, 1), {1, 0, 0, 0.5f}));
    EXPECT_TRUE(SameColour(HighlightOf(3, 3), {0, 1, 0, 0.5f}));
    EXPECT_TRUE(SameColour(HighlightOf(4, 4), {0, 0, 1, 0.5f}));
    EXPECT_EQ(StrategicView_GetHighlightCount(), 4u);

    // Layer 7 set none of the highlights above, so the reset cannot depend on the layer named by
    // the event.
    Highlight(7, {});
    for (const auto& [x, y] : Plots{{1, 1}, {2, 1}, {3, 3}, {4, 4}})
        EXPECT_TRUE(SameColour(HighlightOf(x, y), {0, 0, 0, 0})) << x << "," << y;
    EXPECT_EQ(StrategicView_GetHighlightCount(), 0u);
}

TEST_F(StrategicViewLensEventTest, ColouringLayersTakeTheEventsBytesOver256)
{
    // The lowest byte is red: 0x0080FF gives red 0xFF = 255 / 256, green 0x80 = 128 / 256 and blue
    // 0. The alpha of 0.5 does not come from these three bytes.
    SendArea<SerialEvent::LensUpdateArea>(33, 0, {{2, 2}}, {}, 0, 0x0080FFu);
    const ZhqVector4 colour = HighlightOf(2, 2);
    EXPECT_FLOAT_EQ(colour.x, 255.0f / 256.0f);
    EXPECT_FLOAT_EQ(colour.y, 128.0f / 256.0f);
    EXPECT_FLOAT_EQ(colour.z, 0.0f);
    EXPECT_FLOAT_EQ(colour.w, 0.5f);
    Clear(33, {});
    EXPECT_TRUE(SameColour(HighlightOf(2, 2), {0, 0, 0, 0}));
}

TEST_F(StrategicViewLensEventTest, PathNumbersBecomeDigitMarkersWithTheirBits)
{
    // The last digit comes first: 23 gives the 3 with bit value 4, then the 2 with bit value 2. A
    // single digit has a value of its own, 1, so 7 is not marked like the 3 of 23.
    struct Case
    {
        int32_t number;
        std::vector<std::pair<uint32_t, uint32_t>> markers;
    } const cases[] = {
        {7, {{Hash("MoveCounter_Digit7"), 1}}},
        {23, {{Hash("MoveCounter_Digit3"), 4}, {Hash("MoveCounter_Digit2"), 2}}},
    };
    // Each number gets a plot of its own, so the markers of one case do not show up in the next.
    int32_t x = 1;
    for (const Case& c : cases)
    {
        auto r = Record<SerialEvent::AddNumberToPath>();
        r.m_iNumber = c.number;
        r.m_iX = x;
        r.m_iY = 2;
        Send<SerialEvent::AddNumberToPath>(r);
        EXPECT_EQ(Markers(x, 2, 50), c.markers) << c.number;
        ++x;
    }
}

TEST_F(StrategicViewLensEventTest, MarkersWithBitsAreNotDoubledAndThoseWithoutAreClearedAtOnce)
{
    // The same arrow twice is one marker; another direction on the plot and layer is another.
    Adjacency(3, 3, 1, 49);
    Adjacency(3, 3, 1, 49);
    Adjacency(3, 3, 2, 49);
    Adjacency(3, 3, 9, 49); // no direction: bits 0, appended
    const uint32_t arrow = Hash("AdjacencyArrow");
    // Direction 1 gives bit 0 but direction 2 gives bit 2, so the bit is looked up and not
    // computed as direction - 1.
    EXPECT_EQ(Markers(3, 3, 49),
              (std::vector<std::pair<uint32_t, uint32_t>>{{arrow, 1u << 0}, {arrow, 1u << 2}, {arrow, 0}}));

    // Bonus markers (bits 0) are appended on every post; one clear takes them all.
    Bonus(2, 2, Hash("Marker"), 48);
    Bonus(2, 2, Hash("Marker"), 48);
    EXPECT_EQ(Markers(2, 2, 48).size(), 2u);
    EXPECT_NE(LensMaskOf(2, 2) & (uint64_t(1) << 48), 0u);
    Clear(48, {{2, 2}});
    EXPECT_TRUE(Markers(2, 2, 48).empty());
    EXPECT_EQ(LensMaskOf(2, 2) & (uint64_t(1) << 48), 0u);

    // The growth hex replaces its marker.
    for (int i = 0; i < 2; ++i)
    {
        auto r = Record<SerialEvent::LensUpdateGrowthHex>();
        r.m_iValueB = 48;
        r.m_iX = 5;
        r.m_iY = 1;
        Send<SerialEvent::LensUpdateGrowthHex>(r);
    }
    // The bonus markers above doubled on this same layer 48, so it is the event and not the layer
    // that decides whether a marker is replaced.
    EXPECT_EQ(Markers(5, 1, 48).size(), 1u);

    // Art without Render and names of no art leave the marker out.
    Bonus(4, 4, Hash("Hidden"), 48);
    Bonus(4, 4, Hash("NoSuchSprite"), 48);
    EXPECT_TRUE(Markers(4, 4, 48).empty());
}

TEST_F(StrategicViewLensEventTest, AClearOfTheWholeLayerRemovesItsMarkersEverywhere)
{
    Bonus(1, 1, Hash("Marker"), 38);
    Bonus(6, 4, Hash("Marker"), 38);
    Bonus(6, 4, Hash("Marker"), 48);
    Clear(38, {{1, 1}}, true);
    EXPECT_TRUE(Markers(1, 1, 38).empty());
    EXPECT_TRUE(Markers(6, 4, 38).empty()) << "not named by the event";
    EXPECT_EQ(Markers(6, 4, 48).size(), 1u) << "another layer";

    // Without the flag only the named plots lose theirs.
    Bonus(1, 1, Hash("Marker"), 38);
    Bonus(6, 4, Hash("Marker"), 38);
    Clear(38, {{1, 1}});
    EXPECT_TRUE(Markers(1, 1, 38).empty());
    EXPECT_EQ(Markers(6, 4, 38).size(), 1u);
}

TEST_F(StrategicViewLensEventTest, PathsMarkEachStepTowardTheNextPlot)
{
    // (2, 2) east to (3, 2), then north-east (odd row 3 above an even row: (3, 3)).
    SendArea<SerialEvent::LensUpdatePath>(37, Hash("Marker"), {{2, 2}, {3, 2}, {3, 3}}, {{Hash("Second"), 5, 5, 5, 5}});
    EXPECT_EQ(Markers(2, 2, 37), (std::vector<std::pair<uint32_t, uint32_t>>{{Hash("Marker"), 1u << 0}}));
    EXPECT_EQ(Markers(3, 2, 37), (std::vector<std::pair<uint32_t, uint32_t>>{{Hash("Marker"), 1u << 4}}));
    EXPECT_TRUE(Markers(3, 3, 37).empty());
    EXPECT_EQ(Markers(5, 5, 37), (std::vector<std::pair<uint32_t, uint32_t>>{{Hash("Second"), 0}}));

    // A trade route marks its path and lights the route's end plots green.
    SendArea<SerialEvent::LensUpdatePath>(39, Hash("Marker"), {{1, 1}, {2, 1}}, {{Hash("Second"), 1, 1, 6, 4}});
    // One marker, the path step toward (2, 1): on this layer the entry's art adds none at (1, 1),
    // otherwise there would be two.
    EXPECT_EQ(Markers(1, 1, 39).size(), 1u);
    EXPECT_TRUE(SameColour(HighlightOf(6, 4), {0, 1, 0, 0.5f}));
    // Names the start of the route alone, yet the highlight at its far end (6, 4) has to go as
    // well.
    Clear(39, {{1, 1}});
    EXPECT_TRUE(Markers(1, 1, 39).empty());
    EXPECT_TRUE(SameColour(HighlightOf(6, 4), {0, 0, 0, 0}));

    // Opposite directions take neighbouring bits: east 0 and west 1, south-east 2 and north-west
    // 3, north-east 4 and south-west 5. Steps from row 2 and row 3 are both listed because the
    // columns of the diagonal neighbours depend on the row's parity. Plots that are no neighbours,
    // or the same plot twice, give 0.
    struct Step
    {
        int32_t fx, fy, tx, ty;
        uint32_t bit;
    } const steps[] = {{2, 2, 1, 2, 1u << 1}, {2, 2, 2, 1, 1u << 2}, {2, 2, 1, 3, 1u << 3},
                       {2, 2, 1, 1, 1u << 5}, {3, 3, 4, 2, 1u << 2}, {3, 3, 3, 4, 1u << 3},
                       {3, 3, 4, 4, 1u << 4}, {2, 2, 4, 2, 0},       {2, 2, 2, 2, 0}};
    for (const Step& s : steps)
        EXPECT_EQ(StrategicView_PathStepBit(s.fx, s.fy, s.tx, s.ty), s.bit) << s.fx << s.fy << s.tx << s.ty;
}

TEST_F(StrategicViewLensEventTest, AreasJoinAndLeaveTheirAreaLayers)
{
    SendArea<SerialEvent::LensUpdateArea>(44, 0, {{2, 2}, {3, 2}}, {}, 1);
    SendArea<SerialEvent::LensUpdateArea>(46, 0, {{4, 4}}, {{Hash("Marker"), 5, 4, 4, 4}}, 1);
    SendArea<SerialEvent::LensUpdateArea>(46, 0, {{1, 4}}, {}, -1); // no player: nothing
    // The cell does not hold the event's id: id 1 here and id 2 further down both give 0. A plot
    // in no area holds -1.
    EXPECT_EQ(PlotCell(2, 2).m_nArea[0][2], 0);
    EXPECT_EQ(PlotCell(4, 4).m_nArea[1][2], 0);
    EXPECT_EQ(PlotCell(1, 4).m_nArea[1][2], -1);
    EXPECT_EQ(Markers(5, 4, 46).size(), 1u);

    Clear(44, {{2, 2}});
    // The marker's plot (5, 4) is not part of the area (4, 4), so the clear names both.
    Clear(46, {{5, 4}, {4, 4}});
    EXPECT_EQ(PlotCell(2, 2).m_nArea[0][2], -1);
    EXPECT_EQ(PlotCell(3, 2).m_nArea[0][2], 0);
    EXPECT_EQ(PlotCell(4, 4).m_nArea[1][2], -1);
    EXPECT_TRUE(Markers(5, 4, 46).empty());

    // Great people: the area and the second list's markers, none for a negative id.
    SendArea<SerialEvent::LensUpdateArea>(36, 0, {{6, 1}}, {{Hash("Marker"), 6, 1, 6, 1}}, 2);
    SendArea<SerialEvent::LensUpdateArea>(36, 0, {{6, 2}}, {{Hash("Marker"), 6, 2, 6, 2}}, -1);
    EXPECT_EQ(PlotCell(6, 1).m_nArea[3][2], 0);
    EXPECT_EQ(Markers(6, 1, 36).size(), 1u);
    EXPECT_EQ(PlotCell(6, 2).m_nArea[3][2], -1);
    EXPECT_TRUE(Markers(6, 2, 36).empty());
    Clear(36, {{6, 1}});
    EXPECT_EQ(PlotCell(6, 1).m_nArea[3][2], -1);
    EXPECT_TRUE(Markers(6, 1, 36).empty());

    // The hex mask darkens every plot but the event's.
    SendArea<SerialEvent::LensUpdateArea>(42, 0, {{0, 0}});
    // The exact total also shows that the area layers used above left no highlights behind, since
    // this count covers all layers.
    EXPECT_EQ(StrategicView_GetHighlightCount(), uint32_t(kWidth * kHeight - 1));
    EXPECT_TRUE(SameColour(HighlightOf(0, 0), {0, 0, 0, 0}));
    EXPECT_TRUE(SameColour(HighlightOf(7, 5), {0, 0, 0, 0.5f}));
}

TEST_F(StrategicViewLensEventTest, YieldEdgeMarkersFollowVisibilityWhileTheirLayerIsOn)
{
    auto visible = Record<GameCoreEvent::PlotVisibilityChanged>();
    PutPlot(visible, 8, 2, 2);
    Put<int32_t>(visible, 16, 1);
    // Sent before the yields exist, so their state has to come from the visibility the view
    // remembers for the plot.
    Send<GameCoreEvent::PlotVisibilityChanged>(visible);

    // Two yields take edges 0 and 1; the second list's entry pairs with the last one taken.
    SendArea<SerialEvent::LensUpdateArea>(4, Hash("Yield"), {{2, 2}, {2, 2}}, {{Hash("Marker"), 2, 2, 2, 2}});
    ASSERT_EQ(List(kListLensEdge).Size(), 3u);
    const uint32_t code = StrategicView_SpritePlotCode(2, 2);
    EXPECT_EQ(List(kListLensEdge)[0].key, StrategicView_LensEdgeSpriteKey(code, 0, 0, 4));
    // The keys at 1 and 2 share plot, edge and layer; the third argument, 0 or 6, keeps the yield
    // apart from the marker paired with it.
    EXPECT_EQ(List(kListLensEdge)[1].key, StrategicView_LensEdgeSpriteKey(code, 1, 0, 4));
    EXPECT_EQ(List(kListLensEdge)[2].key, StrategicView_LensEdgeSpriteKey(code, 1, 6, 4));
    EXPECT_EQ(List(kListLensEdge)[0].state, 0) << "layer off";

    Layer(4, true);
    // With the layer on, the state follows the plot's visibility, 1 here and 2 after the next
    // event. With the layer off it is 0 whatever the visibility.
    EXPECT_EQ(List(kListLensEdge)[0].state, 1);
    EXPECT_EQ(List(kListLensEdge)[2].state, 1);
    Put<int32_t>(visible, 16, 2);
    Send<GameCoreEvent::PlotVisibilityChanged>(visible);
    EXPECT_EQ(List(kListLensEdge)[1].state, 2);
    Layer(4, false);
    EXPECT_EQ(List(kListLensEdge)[1].state, 0);

    // A plot without a yield marker has nothing to pair a second-list entry with.
    SendArea<SerialEvent::LensUpdateArea>(4, Hash("Yield"), {}, {{Hash("Marker"), 5, 5, 5, 5}});
    EXPECT_EQ(List(kListLensEdge).Size(), 3u);
    // Clearing the plot takes both yields and the paired marker.
    Clear(4, {{2, 2}});
    EXPECT_EQ(List(kListLensEdge).Size(), 0u);
}

TEST_F(StrategicViewLensEventTest, TheSelectedPositionFromAWorldPointRoundsHalvesAwayFromZero)
{
    // The column is q + (r >> 1). For axial (3, -3) the shift rounds down, -3 >> 1 = -2, which
    // gives column 1; a division -3 / 2 = -1 would give column 2.
    const EventPlot rounded = StrategicView_WorldToPlot(ZhqMatrixRow::Identity(), 2.5f, -2.5f);
    EXPECT_EQ(rounded.x, 3 + (-3 >> 1)) << "axial (3, -3)";
    EXPECT_EQ(rounded.y, -3);
    // NaN has no nearest integer, so it gets a fixed column far outside the map instead of a
    // conversion with no defined result.
    EXPECT_EQ(StrategicView_WorldToPlot(ZhqMatrixRow::Identity(), std::nanf(""), 0.0f).x, -9999);

    // Moved up six rows the same point lands on the map: axial (3, 4) is plot (5, 4).
    m_WorldToHex.mRow3 = ZhqVector4(0.0f, 6.0f, 0.0f, 1.0f);
    LoadGame(kWidth, kHeight);
    auto r = Record<SerialEvent::LensUpdateSelectedPosition>();
    r.m_uLayer = 41;
    r.m_iValueA = int32_t(Hash("Marker"));
    r.m_bValueB = 1;
    r.m_fX = 2.5f;
    r.m_fY = -2.5f;
    Send<SerialEvent::LensUpdateSelectedPosition>(r);
    EXPECT_EQ(StrategicView_GetSelectedPlot().x, 5);
    EXPECT_EQ(StrategicView_GetSelectedPlot().y, 4);
    EXPECT_EQ(Markers(5, 4, 41).size(), 1u);

    // The next world point moves the marker.
    r.m_fX = 1.0f;
    r.m_fY = -5.0f;
    Send<SerialEvent::LensUpdateSelectedPosition>(r);
    EXPECT_TRUE(Markers(5, 4, 41).empty());
    EXPECT_EQ(Markers(1, 1, 41).size(), 1u);

    // A plot (two 32-bit numbers): the marker is added and the previous one stays.
    const int32_t plot[2] = {4, 1};
    // With this flag at 0 the two float fields carry the bits of integers. They are copied with
    // memcpy because an assignment would convert: 4 would become 4.0f, whose bits are a different
    // integer.
    r.m_bValueB = 0;
    std::memcpy(&r.m_fX, &plot[0], sizeof plot[0]);
    std::memcpy(&r.m_fY, &plot[1], sizeof plot[1]);
    Send<SerialEvent::LensUpdateSelectedPosition>(r);
    EXPECT_EQ(StrategicView_GetSelectedPlot().x, 4);
    EXPECT_EQ(Markers(4, 1, 41).size(), 1u);
    EXPECT_EQ(Markers(1, 1, 41).size(), 1u);
}

TEST_F(StrategicViewLensEventTest, AWideMapKeepsColumnsPastTheByteRange)
{
    // 280 does not fit a byte: cut to 8 bits it is 24, which is also on this map, so a marker put
    // there would go unnoticed without the check of (24, 1) at the end.
    LoadGame(300, 4);
    Bonus(280, 1, Hash("Marker"), 48);
    ASSERT_EQ(List(kListLens).Size(), 1u);
    EXPECT_EQ(List(kListLens)[0].key, LensKey(280, 1, 48));
    // The key keeps the column in the 16 bits from bit 16 up.
    EXPECT_EQ(uint32_t(List(kListLens)[0].key >> 16) & 0xFFFF, 280u);
    EXPECT_NE(LensMaskOf(280, 1) & (uint64_t(1) << 48), 0u);
    EXPECT_EQ(LensMaskOf(280 - 256, 1), 0u);
}

TEST_F(StrategicViewLensEventTest, QueuedLensRecordsReachTheViewWhenTheSerialQueueIsPublished)
{
    // The handle goes out of scope before Publish. If the queue gave no record, nothing would be
    // filled in and the last check would fail.
    if (auto bonus = Events::Queue<SerialEvent::LensBonusDistict>())
    {
        bonus->m_iX = 3;
        bonus->m_iY = 1;
        bonus->m_iValue = int32_t(Hash("Marker"));
        bonus->m_uLayer = 48;
    }
    EXPECT_TRUE(Markers(3, 1, 48).empty()) << "queued, not yet published";
    EventSystem_Serial::Publish();
    EXPECT_EQ(Markers(3, 1, 48).size(), 1u);
}

TEST_F(StrategicViewLensEventTest, FocusAnimatesOnlyMarkersOfTheLayerOnThePlot)
{
    Bonus(2, 2, Hash("Marker"), 48);
    auto focus = Record<SerialEvent::LensFocusHex>();
    focus.m_uLayer = 48;
    focus.m_iX = 2;
    focus.m_iY = 2;
    Send<SerialEvent::LensFocusHex>(focus);
    // The pointer is kept across the events below, which change flags in place. Nothing may add or
    // remove lens markers while it is in use.
    const SpriteRecord* marker = List(kListLens).FindByKey(LensKey(2, 2, 48));
    ASSERT_NE(marker, nullptr);
    EXPECT_NE(marker->flags & kSpriteFocused, 0);
    auto unfocus = Record<SerialEvent::LensUnFocusHex>();
    unfocus.m_uLayer = 48;
    unfocus.m_iX = 2;
    unfocus.m_iY = 2;
    Send<SerialEvent::LensUnFocusHex>(unfocus);
    EXPECT_EQ(marker->flags & kSpriteFocused, 0);

    // A layer without markers on the plot is left alone.
    focus.m_uLayer = 38;
    Send<SerialEvent::LensFocusHex>(focus);
    EXPECT_EQ(marker->flags & kSpriteFocused, 0);
}

TEST_F(StrategicViewLensEventTest, ACitysYieldsStayInViewWithTheYieldLayerOffUntilCleared)
{
    SendArea<SerialEvent::LensUpdateArea>(4, Hash("Yield"), {{2, 2}}, {{Hash("Marker"), 2, 2, 2, 2}});
    // One yield and the entry paired with it.
    ASSERT_EQ(List(kListLensEdge).Size(), 2u);
    // Layer 4 has not been switched on and no visibility was sent, so the state of 2 can come from
    // the city's plot alone.
    SendArea<SerialEvent::LensUpdateArea>(47, 0, {{2, 2}});
    EXPECT_EQ(List(kListLensEdge)[0].state, 2);
    EXPECT_EQ(List(kListLensEdge)[1].state, 2);

    // The yield layer switched on and off again: the city's plot keeps its yields in view.
    Layer(4, true);
    // Switching the layer off sets the states anew, and this must still take the city's plots into
    // account.
    Layer(4, false);
    EXPECT_EQ(List(kListLensEdge)[0].state, 2);
    Clear(47, {{2, 2}});
    EXPECT_EQ(List(kListLensEdge)[0].state, 0);
    EXPECT_EQ(List(kListLensEdge)[1].state, 0);
    // State 0 after the clear is not enough: a plot still kept in the city list would come back
    // into view with this second switch off.
    Layer(4, true);
    Layer(4, false);
    EXPECT_EQ(List(kListLensEdge)[0].state, 0) << "the city list was emptied";
}
