// The UI table's selection functions over the sample's fixed world: the serial records of
// selecting, deselecting and cycling, camera moves, head lookups and cycle-list rebuilds.
#include "UITableTestSupport.h"

#include <string>
#include <vector>

namespace
{
using UITableTesting::Record;
using UITableTesting::UITableTest;

// The "nothing selected" call posts only AllUnitsDeselected because no selection has to be cleared
// first. The same kind of call near the end of the test, made with unit 2 selected, posts
// LensClear and UnitSelectionChanged ahead of it.
TEST_F(UITableTest, SelectingUnitsPostsChangesOnlyWhenTheSelectionChanges)
{
    EXPECT_EQ(Names(Posted("UI.SelectUnitID(-1, -1)")), std::vector<std::string>{"AllUnitsDeselected"});
    const std::vector<Record> selected = Posted("UI.SelectUnitID(0, 1)");
    ASSERT_EQ(Names(selected), std::vector<std::string>{"UnitSelectionChanged"});
    // The payload is read by byte offset: owner at 0 and unit id at 2, both 16 bits wide. The 7
    // and 5 at offsets 24 and 28 are the plot where the fixture put unit 1, so moving that unit in
    // SetUp breaks these checks.
    EXPECT_EQ(selected[0].At<int16_t>(0), 0);
    EXPECT_EQ(selected[0].At<int16_t>(2), 1);
    EXPECT_EQ(selected[0].At<int32_t>(4), 1);
    EXPECT_EQ(selected[0].At<uint8_t>(8), 1);
    EXPECT_EQ(selected[0].At<int32_t>(24), 7);
    EXPECT_EQ(selected[0].At<int32_t>(28), 5);
    // Unit 1 is already selected, so selecting it again through a unit object posts nothing.
    EXPECT_TRUE(Posted("UI.SelectUnit({owner = 0, id = 1})").empty());
    EXPECT_EQ(Eval("UI.IsUnitSelected({owner = 0, id = 1})"), "true");
    // Arguments are converted, not type-checked: the text '0' counts as 0 and 1.9 is cut to 1,
    // which names the selected unit.
    EXPECT_EQ(Eval("UI.IsUnitIDSelected('0', 1.9)"), "true");
    EXPECT_EQ(Eval("UI.IsUnitSelected({owner = 0, id = 2})"), "false");
    // Deselecting clears the selection lens before announcing.
    EXPECT_EQ(Names(Posted("UI.DeselectUnit({owner = 0, id = 1})")),
              (std::vector<std::string>{"LensClear", "UnitSelectionChanged"}));
    // Neither call has anything to deselect: unit 1 has just been dropped, and 'junk' is no unit
    // object. Unlike SelectUnit below, DeselectUnit leaves everything alone when its argument does
    // not resolve.
    EXPECT_TRUE(Posted("UI.DeselectUnitID(0, 1) UI.DeselectUnit('junk')").empty());
    // A unit object that does not resolve deselects all units.
    Posted("UI.SelectUnitID(0, 2)");
    EXPECT_EQ(Names(Posted("UI.SelectUnit({owner = 5, id = 0})")),
              (std::vector<std::string>{"LensClear", "UnitSelectionChanged", "AllUnitsDeselected"}));
}

TEST_F(UITableTest, KindsIgnoredByIdQueriesAndHeadsThatNoLongerExist)
{
    // A district reference is put straight into the unit selection. The id query still answers
    // true, since it matches owner 0 and id 1 without looking at the kind.
    m_pManager->GetSelectedUnits().push_back(GameCore::ComponentRef{0, GameCore::kComponentDistrict, 1});
    EXPECT_EQ(Eval("UI.IsUnitIDSelected(0, 1)"), "true");
    m_pManager->GetSelectedUnits().clear();
    Posted("UI.SelectUnitID(0, 2)");
    EXPECT_EQ(Eval("UI.GetHeadSelectedUnit()"), "2");
    // The fixture's units are 0 to 2, so 99 names none. The head lookup then gives nil, not the
    // previously selected unit 2.
    Posted("UI.SelectUnitID(0, 99)");
    EXPECT_EQ(Eval("UI.GetHeadSelectedUnit()"), "nil");
    Posted("UI.SelectCityID(0, 1) UI.SelectDistrictID(0, 1)");
    // The city is still selected after the district was: the two kinds are held side by side.
    EXPECT_EQ(Eval("UI.GetHeadSelectedCity()"), "1");
    EXPECT_EQ(Eval("UI.GetHeadSelectedDistrict()"), "1");
    EXPECT_EQ(Eval("UI.IsCitySelected({owner = 0, city = 1})"), "true");
    EXPECT_EQ(Eval("UI.IsDistrictSelected({owner = 0, district = 1})"), "true");
}

TEST_F(UITableTest, CitiesNeedTheLocalPlayersCityAndMoveTheCameraOnRequest)
{
    Posted("UI.SelectUnitID(0, 1)");
    // No city 5: the unit is deselected all the same, nothing is selected.
    EXPECT_EQ(Names(Posted("UI.SelectCityID(0, 5)")), (std::vector<std::string>{"LensClear", "UnitSelectionChanged"}));
    EXPECT_TRUE(m_pManager->GetSelectedUnits().empty());
    EXPECT_TRUE(m_pManager->GetSelectedCities().empty());
    Posted("UI.SelectCityID(0, 0)");
    // With city 0 selected, the failed call drops it and posts that one change, without an
    // AllCitiesDeselected record.
    EXPECT_EQ(Names(Posted("UI.SelectCityID(0, 5)")), std::vector<std::string>{"CitySelectionChanged"});
    EXPECT_TRUE(m_pManager->GetSelectedCities().empty());

    // The second argument decides about the camera only when exactly two are passed: false and nil
    // stop the move, while 0 allows it because 0 is true in Lua. With one argument or three the
    // camera moves, even if the extra ones are nil.
    const struct
    {
        const char* code;
        bool moves;
    } kCases[] = {
        {"UI.SelectCity({owner = 0, city = 1})", true},
        {"UI.SelectCity({owner = 0, city = 1}, false)", false},
        {"UI.SelectCity({owner = 0, city = 1}, nil)", false},
        {"UI.SelectCity({owner = 0, city = 1}, 0)", true},
        {"UI.SelectCity({owner = 0, city = 1}, nil, nil)", true},
    };
    for (const auto& item : kCases)
    {
        // Each case starts without a selected city, so selecting city 1 is a change again and
        // posts its record.
        Posted("UI.DeselectAllCities()");
        const std::vector<Record> records = Posted(item.code);
        ASSERT_FALSE(records.empty()) << item.code;
        EXPECT_EQ(records[0].name, "CitySelectionChanged") << item.code;
        // City 1 stands at (3, 4); its plot sits at the same offsets as in the unit record.
        EXPECT_EQ(records[0].At<int32_t>(24), 3) << item.code;
        EXPECT_EQ(records[0].At<int32_t>(28), 4) << item.code;
        EXPECT_EQ(records.size(), item.moves ? 2u : 1u) << item.code;
        // The size check above does not stop the test when it fails, so the size is tested again
        // before the second record is read.
        if (item.moves && records.size() == 2)
        {
            EXPECT_EQ(records[1].name, "Camera_SetPosition");
            EXPECT_EQ(records[1].At<uint8_t>(0), 0x01);
            EXPECT_EQ(records[1].At<int32_t>(4), 3);
            EXPECT_EQ(records[1].At<int32_t>(8), 4);
        }
    }
}

TEST_F(UITableTest, DeselectAllTakesOneKindPerCall)
{
    Posted("UI.SelectUnitID(0, 1) UI.SelectDistrict({owner = 0, district = 0})");
    // Units go first and the district stays selected; the second call takes the district, and the
    // third finds nothing and posts nothing.
    EXPECT_EQ(Names(Posted("UI.DeselectAll()")),
              (std::vector<std::string>{"LensClear", "UnitSelectionChanged", "AllUnitsDeselected"}));
    EXPECT_EQ(Eval("UI.IsDistrictIDSelected(0, 0)"), "true");
    EXPECT_EQ(Names(Posted("UI.DeselectAll()")),
              (std::vector<std::string>{"DistrictSelectionChanged", "AllDistrictsDeselected"}));
    EXPECT_TRUE(Posted("UI.DeselectAll()").empty());
}

TEST_F(UITableTest, CyclingWalksTheCycleListAndMovesTheCamera)
{
    // The cycle list stays empty until a rebuild, so stepping either way posts nothing and the
    // ready search returns false.
    EXPECT_EQ(m_pManager->GetUnitCycleList().GetCount(), 0);
    EXPECT_TRUE(Posted("UI.SelectNextUnit() UI.SelectPrevUnit()").empty());
    EXPECT_EQ(Eval("UI.SelectNextReadyUnit()"), "false");

    // One entry whose unit is selected: selected again, no event, and the camera moves.
    m_pStats->unitExcluded[0][1] = true;
    m_pStats->unitExcluded[0][2] = true;
    ASSERT_TRUE(Run("UI.RebuildSelectionList()"));
    ASSERT_EQ(m_pManager->GetUnitCycleList().GetCount(), 1);
    Posted("UI.SelectUnitID(0, 0)");
    const std::vector<Record> again = Posted("UI.SelectNextUnit()");
    ASSERT_EQ(Names(again), std::vector<std::string>{"Camera_SetPosition"});
    // Column 5 is where unit 0 stands.
    EXPECT_EQ(again[0].At<int32_t>(4), 5);

    // Ready units only: unit 2 is the one the sample reports ready.
    m_pStats->unitExcluded[0][1] = false;
    m_pStats->unitExcluded[0][2] = false;
    m_pStats->unitReady[0][2] = true;
    ASSERT_TRUE(Run("UI.RebuildSelectionList()"));
    ASSERT_EQ(m_pManager->GetUnitCycleList().GetCount(), 3);
    // The search starts at unit 0, passes unit 1, which is not ready, and ends at unit 2.
    EXPECT_EQ(Eval("UI.SelectNextReadyUnit({owner = 0, id = 0})"), "true");
    ASSERT_EQ(m_pManager->GetSelectedUnits().size(), 1u);
    EXPECT_EQ(m_pManager->GetSelectedUnits()[0].id, 2);
    m_pStats->unitReady[0][2] = false;
    // With no unit ready the call returns false and unit 2 stays selected.
    EXPECT_EQ(Eval("UI.SelectNextReadyUnit()"), "false");
    EXPECT_EQ(m_pManager->GetSelectedUnits()[0].id, 2);
}

TEST_F(UITableTest, RebuildSelectionListTakesItsStartFromItsArguments)
{
    // One number is an owner, two are owner and unit, and with three the owner is the second: (0,
    // 1, 2) gives player 1. That player's list is empty, while player 0's holds three units.
    const struct
    {
        const char* code;
        int32_t owner;
        int32_t count;
    } kCases[] = {
        {"UI.RebuildSelectionList()", 0, 3},    {"UI.RebuildSelectionList({owner = 0, id = 2})", 0, 3},
        {"UI.RebuildSelectionList(1)", 1, 0},   {"UI.RebuildSelectionList(0, 1, 2)", 1, 0},
        {"UI.RebuildSelectionList('0')", 0, 3}, {"UI.RebuildSelectionList(0, 1)", 0, 3},
    };
    for (const auto& item : kCases)
    {
        // The cases share one manager, so each rebuild must replace the list before it: '0' brings
        // back three entries after player 1's empty list.
        ASSERT_TRUE(Run(item.code)) << item.code;
        EXPECT_EQ(m_pManager->GetUnitCycleList().GetOwner(), item.owner) << item.code;
        EXPECT_EQ(m_pManager->GetUnitCycleList().GetCount(), item.count) << item.code;
    }
    // The start unit heads the list.
    ASSERT_TRUE(Run("UI.RebuildSelectionList({owner = 0, id = 2})"));
    EXPECT_EQ(m_pManager->GetUnitCycleList().GetHead()->ref.id, 2);
    ASSERT_TRUE(Run("UI.RebuildSelectionList(0, 1)"));
    // The count is 3 whichever unit starts, so only the head shows that the second number was
    // used.
    EXPECT_EQ(m_pManager->GetUnitCycleList().GetHead()->ref.id, 1);
}

TEST_F(UITableTest, SelectedUnitArtIsTheTextsFnvHash)
{
    ASSERT_TRUE(Run("UI.SetSelectedUnitUIArt('Marker')"));
    EXPECT_EQ(m_pManager->GetSelectedUnitUIArt(), Platform::HashString("Marker"));
    // A number is hashed as its text, so 12 gives the hash of "12".
    ASSERT_TRUE(Run("UI.SetSelectedUnitUIArt(12)"));
    EXPECT_EQ(m_pManager->GetSelectedUnitUIArt(), Platform::HashString("12"));
    // A table is ignored without a script error, and the hash of "12" set before stays.
    ASSERT_TRUE(Run("UI.SetSelectedUnitUIArt({})"));
    EXPECT_EQ(m_pManager->GetSelectedUnitUIArt(), Platform::HashString("12"));
}
} // namespace
