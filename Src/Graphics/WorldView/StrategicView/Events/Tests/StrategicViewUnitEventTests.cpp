// The units on the flat map: a marker a unit, seen once its player's view sees it, following
// the unit from plot to plot and gone with it.
#include "Graphics/WorldView/StrategicView/Events/Tests/StrategicViewEventFixture.h"
#include "Graphics/WorldView/StrategicView/Grid/StrategicViewCellGeometry.h"

using namespace SvEventTest;

// The tests send unit records and then look in two places: the unit list, which changes with the
// event, and the sprite cache, which holds what is drawn and changes only in Frame(). A check with
// Drawn() therefore needs a Frame() after the last event.
class StrategicViewUnitEventTest : public StrategicViewEventTest
{
protected:
    void AddUnit(uint64_t id, int32_t x, int32_t y, const char* type = "Warrior")
    {
        auto r = Record<GameCoreEvent::UnitAddedToMap>();
        Put<uint64_t>(r, 8, id);
        PutPlot(r, 16, x, y);
        Put<uint32_t>(r, 32, Hash(type));
        Send<GameCoreEvent::UnitAddedToMap>(r);
    }
    void SeeUnit(uint64_t id, int32_t state)
    {
        auto r = Record<GameCoreEvent::UnitVisibilityChanged>();
        Put<uint64_t>(r, 8, id);
        Put<int32_t>(r, 16, state);
        Send<GameCoreEvent::UnitVisibilityChanged>(r);
    }
    // The three events that report a new plot share the offsets used here, so one template covers
    // them.
    template <typename E> void MoveUnit(uint64_t id, int32_t x, int32_t y)
    {
        auto r = Record<E>();
        Put<uint64_t>(r, 8, id);
        PutPlot(r, 16, x, y);
        Send<E>(r);
    }
    const SpriteRecord* Unit(uint64_t id) { return List(kListUnit).FindByKey(id); }
    uint64_t SortKeyAt(int32_t x, int32_t y, uint64_t id)
    {
        // Only the low 16 bits of the id's upper half go into the key, along with plot and layer.
        // Ids 5 and 65541 both give 5, so a key does not always name a single unit.
        return StrategicView_SpriteSortKey(x, y, kHeight, kLayerUnit, uint32_t(id >> 32) & 0xFFFFu);
    }
    // One frame of the builder: the cache then holds what the view draws.
    void Frame() { m_State.GetSprites().Update(m_Art.sprites, 0.0f, 0); }
    bool Drawn(uint64_t sortKey)
    {
        const SpriteInstanceEntry* entry = m_State.GetSprites().Cache().Find(sortKey);
        // An entry may remain in the cache while hidden or empty; both count as not drawn, just
        // like a missing entry.
        return entry && entry->visible && entry->count > 0;
    }
};

TEST_F(StrategicViewUnitEventTest, AUnitIsDrawnOnceSeenFollowsEachStepAndLeavesWithItsUnit)
{
    const uint64_t warrior = Component(1, 7);
    AddUnit(warrior, 2, 2);
    ASSERT_NE(Unit(warrior), nullptr);
    EXPECT_EQ(Unit(warrior)->state, 0);
    // Without this frame the cache would be empty anyway and the check below would prove nothing.
    Frame();
    EXPECT_FALSE(Drawn(SortKeyAt(2, 2, warrior))) << "drawn before its player sees it";

    SeeUnit(warrior, 2);
    Frame();
    EXPECT_TRUE(Drawn(SortKeyAt(2, 2, warrior)));

    // Each way the game reports a unit's new plot moves its marker, and only there is it drawn.
    struct Step
    {
        const char* event;
        int32_t x, y;
    };
    const Step steps[] = {{"UnitMoved", 3, 2}, {"UnitMoveComplete", 4, 3}, {"UnitTeleported", 1, 5}};
    int32_t fromX = 2, fromY = 2;
    for (const Step& step : steps)
    {
        if (std::string(step.event) == "UnitMoved")
            MoveUnit<GameCoreEvent::UnitMoved>(warrior, step.x, step.y);
        else if (std::string(step.event) == "UnitMoveComplete")
            MoveUnit<GameCoreEvent::UnitMoveComplete>(warrior, step.x, step.y);
        else
            MoveUnit<GameCoreEvent::UnitTeleported>(warrior, step.x, step.y);
        Frame();
        // The expected position comes from the same plot centre function the grid geometry uses,
        // so the coordinates are compared exactly, without a tolerance.
        const ZhqMatrixRow centre = StrategicView_PlotCentre(step.x, step.y, m_State.GetCubeToWorld());
        EXPECT_EQ(Unit(warrior)->placement.mRow3.x, centre.mRow3.x) << step.event;
        EXPECT_EQ(Unit(warrior)->placement.mRow3.y, centre.mRow3.y) << step.event;
        EXPECT_TRUE(Drawn(SortKeyAt(step.x, step.y, warrior))) << step.event;
        // The old plot has its own sort key, so moving the sprite is not enough: its former cache
        // entry has to be emptied too.
        EXPECT_FALSE(Drawn(SortKeyAt(fromX, fromY, warrior))) << step.event << ": still drawn where it was";
        fromX = step.x;
        fromY = step.y;
    }
    // Three moves have changed one marker in place and added none.
    EXPECT_EQ(List(kListUnit).Size(), 1u);

    auto removed = Record<GameCoreEvent::UnitRemovedFromMap>();
    Put<uint64_t>(removed, 8, warrior);
    Send<GameCoreEvent::UnitRemovedFromMap>(removed);
    Frame();
    EXPECT_EQ(List(kListUnit).Size(), 0u);
    EXPECT_FALSE(Drawn(SortKeyAt(fromX, fromY, warrior)));
}

TEST_F(StrategicViewUnitEventTest, TheMarkerIsTheUnitTypesArtElseTheFirstDrawnOne)
{
    const struct
    {
        const char* type;
        // Settler and Warrior have art of their own. Galleon and Hidden do not have a usable one
        // and fall back to Warrior, even though Settler comes first in this table.
        const char* art;
    } cases[] = {{"Settler", "Settler"}, {"Warrior", "Warrior"}, {"Galleon", "Warrior"}, {"Hidden", "Warrior"}};
    int32_t id = 1;
    for (const auto& c : cases)
    {
        // All four stand on one plot and differ only by id, which is what keeps their list entries
        // apart.
        AddUnit(Component(0, id), 1, 1, c.type);
        ASSERT_NE(Unit(Component(0, id)), nullptr) << c.type;
        EXPECT_EQ(Unit(Component(0, id))->artName, Hash(c.art)) << c.type;
        ++id;
    }
}

TEST_F(StrategicViewUnitEventTest, UnitsSharingAPlotStayDrawnWhenOneOfThemLeaves)
{
    // Ids 65,536 apart share the sort key and so the cache's entry for the plot.
    const uint64_t first = Component(2, 5), second = Component(2, 5 + 65536), third = Component(2, 6);
    for (uint64_t unit : {first, second, third})
    {
        AddUnit(unit, 3, 3);
        SeeUnit(unit, 2);
    }
    Frame();
    ASSERT_TRUE(Drawn(SortKeyAt(3, 3, first)));
    ASSERT_TRUE(Drawn(SortKeyAt(3, 3, third)));

    // The first unit leaves a key that the second still uses, while the third leaves a key of its
    // own. Clearing the old entry on every move would erase the second unit, and not clearing it
    // would leave the third behind.
    MoveUnit<GameCoreEvent::UnitMoved>(first, 4, 3);
    MoveUnit<GameCoreEvent::UnitMoved>(third, 4, 3);
    Frame();
    EXPECT_TRUE(Drawn(SortKeyAt(3, 3, second))) << "the unit that stayed lost its marker";
    EXPECT_TRUE(Drawn(SortKeyAt(4, 3, first)));
    EXPECT_TRUE(Drawn(SortKeyAt(4, 3, third)));
    EXPECT_FALSE(Drawn(SortKeyAt(3, 3, third)));
}

TEST_F(StrategicViewUnitEventTest, ReportsOffTheMapOrOfNoUnitChangeNothing)
{
    const uint64_t unit = Component(1, 9);
    // Columns run from 0 to kWidth - 1, so kWidth is the first one off the map.
    AddUnit(unit, kWidth, 1);
    AddUnit(unit, 1, -1);
    // A player of -1 or an id of -1 names no unit, even though the plot is valid.
    AddUnit(Component(-1, 3), 1, 1);
    AddUnit(Component(1, -1), 1, 1);
    EXPECT_EQ(List(kListUnit).Size(), 0u);

    AddUnit(unit, 1, 1);
    SeeUnit(unit, 2);
    // Rows end at kHeight - 1. A refused move has to keep the old plot as well as the visibility.
    MoveUnit<GameCoreEvent::UnitMoved>(unit, 1, kHeight);
    MoveUnit<GameCoreEvent::UnitTeleported>(unit, -10000, -10000);
    Frame();
    EXPECT_TRUE(Drawn(SortKeyAt(1, 1, unit))) << "a move off the map took the unit from its plot";
    // Added again (a game reporting its units once more), it is still one unit, where reported.
    AddUnit(unit, 2, 1);
    Frame();
    EXPECT_EQ(List(kListUnit).Size(), 1u);
    // No new visibility report was sent, so the second add has kept the unit's state of 2 while
    // moving it.
    EXPECT_TRUE(Drawn(SortKeyAt(2, 1, unit)));
    EXPECT_FALSE(Drawn(SortKeyAt(1, 1, unit)));

    // A new local player has not seen it yet.
    auto changed = Record<GameCoreEvent::LocalPlayerChanged>();
    Send<GameCoreEvent::LocalPlayerChanged>(changed);
    Frame();
    // The unit stays in the list and only its state goes back to 0, so a later visibility report
    // can show it again.
    EXPECT_EQ(Unit(unit)->state, 0);
    EXPECT_FALSE(Drawn(SortKeyAt(2, 1, unit)));
}
