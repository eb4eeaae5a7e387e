/*
 * Checks the cached game interfaces against the sample library, which counts the references it has
 * handed out. Each test starts with the sample loaded and a game begun, which fills the cache; the
 * forwarding functions then answer from it. The count of live references runs through the tests: a
 * forwarder may keep only the reference it returns, and the caller must release that one. Clearing
 * the cache gives back the rest, after which map questions answer zero.
 */
#include "GameCoreTestSupport.h"

#include "App/GameCoreSupport/Context/GameCore_Interfaces.h"
#include "App/GameCoreSupport/Host/GameCoreController.h"
#include "LuaVM/LuaVM.h"

namespace
{
using GameCoreTest::GameCoreFixture;
using namespace GameCore;

// The order of the setup matters: the baseline is taken after loading but before BeginGame, so the
// difference from it is what the cache holds.
class InterfaceCacheTest : public GameCoreFixture
{
protected:
    void SetUp() override
    {
        GameCoreFixture::SetUp();
        m_pContext = LoadSample();
        ASSERT_NE(m_pContext, nullptr);
        m_pStats = Stats(m_pContext);
        m_iReferencesBefore = m_pStats->liveReferences.load();
        GameCoreController::Get()->BeginGame();
    }

    GameContext* m_pContext = nullptr;
    GameCoreSample::SampleStats* m_pStats = nullptr;
    int32_t m_iReferencesBefore = 0;
};

TEST_F(InterfaceCacheTest, MapFactsComeFromTheMapRecordAndReferencesGoBack)
{
    ASSERT_TRUE(AreGameInterfacesSet());
    EXPECT_EQ(GetMapWidth(), 80);
    EXPECT_EQ(GetMapHeight(), 50);
    // 80 columns times 50 rows.
    EXPECT_EQ(GetPlotCount(), 4000u);
    EXPECT_TRUE(IsMapWrapX());
    EXPECT_FALSE(IsMapWrapY());
    int32_t width = 0, height = 0;
    GetMapSize(width, height);
    EXPECT_EQ(width, 80);
    EXPECT_EQ(height, 50);
    EXPECT_GT(m_pStats->liveReferences.load(), m_iReferencesBefore);

    ClearGameInterfaces();
    EXPECT_FALSE(AreGameInterfacesSet());
    EXPECT_EQ(m_pStats->liveReferences.load(), m_iReferencesBefore);
    EXPECT_EQ(GetMapWidth(), 0);
}

TEST_F(InterfaceCacheTest, PlotForwardersAndIndexArithmetic)
{
    IObject* byXY = GetPlot(3, 2);
    // The index is y * width + x, here 2 * 80 + 3 = 163. Both lookups give the same object but
    // each adds its own reference, so it is released twice.
    IObject* byIndex = GetPlotByIndex(PlotXYToIndex(3, 2));
    ASSERT_NE(byXY, nullptr);
    EXPECT_EQ(byXY, byIndex);
    byXY->Release();
    byIndex->Release();

    struct IndexCase
    {
        int32_t index, x, y;
    };
    // The corners and one inner plot: 81 is 1 * 80 + 1, and 3999 is 49 * 80 + 79, the last plot of
    // the map.
    for (const IndexCase& c : {IndexCase{0, 0, 0}, IndexCase{81, 1, 1}, IndexCase{79, 79, 0}, IndexCase{3999, 79, 49}})
    {
        int32_t x = -1, y = -1;
        PlotIndexToXY(c.index, x, y);
        EXPECT_EQ(x, c.x) << c.index;
        EXPECT_EQ(y, c.y) << c.index;
        EXPECT_EQ(PlotXYToIndex(c.x, c.y), c.index);
    }
    IObject* neighbour = GetAdjacentPlot(0, 0, 4); // west of the first plot wraps to x 79
    IObject* wrapped = GetPlotByIndex(79);
    EXPECT_EQ(neighbour, wrapped);
    neighbour->Release();
    wrapped->Release();
    // One past the last index, 3999, gives null rather than wrapping.
    EXPECT_EQ(GetPlotByIndex(4000), nullptr);
    EXPECT_EQ(m_pStats->liveReferences.load(), m_iReferencesBefore + 5); // the cache holds five

    ClearGameInterfaces();
    int32_t x = -1, y = -1;
    PlotIndexToXY(81, x, y); // no map cached: no division by zero
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

TEST_F(InterfaceCacheTest, ComponentForwardersReleaseWhatTheyPassThrough)
{
    // Measured with the cache filled, so its own references do not disturb the differences below.
    const int32_t held = m_pStats->liveReferences.load();
    struct ComponentCase
    {
        const char* name;
        IObject* (*find)(ComponentRef);
        ComponentRef component;
        bool found;
    };
    // The sample's player 0 has a unit with id 2 but none with id 3, which pins the upper end of
    // the range. Negative players and ids must also give null.
    const ComponentCase cases[] = {
        {"unit", &GetPlayerComponentA, {0, kComponentUnit, 2}, true},
        {"district", &GetPlayerComponentB, {1, kComponentDistrict, 1}, true},
        {"city", &GetPlayerCity, {1, kComponentCity, 0}, true},
        {"city of no player", &GetPlayerCity, {-1, kComponentCity, 0}, false},
        {"no city id", &GetPlayerCity, {0, kComponentCity, -1}, false},
        {"player that does not exist", &GetPlayerComponentA, {7, kComponentUnit, 0}, false},
        {"unit id out of range", &GetPlayerComponentA, {0, kComponentUnit, 3}, false},
    };
    for (const ComponentCase& c : cases)
    {
        IObject* object = c.find(c.component);
        EXPECT_EQ(object != nullptr, c.found) << c.name;
        // The lookup goes through other objects on its way. A found component adds just the one
        // reference returned, a miss adds none.
        EXPECT_EQ(m_pStats->liveReferences.load(), held + (c.found ? 1 : 0)) << c.name;
        if (object)
            object->Release();
    }
    EXPECT_EQ(GetPlayer(-1), nullptr);
    EXPECT_EQ(GetLocalPlayerID(), 0);
    EXPECT_EQ(GetLocalObserverID(), -1);
    EXPECT_NE(GetLocalPlayerRecord(), nullptr);
    EXPECT_EQ(GetLocalObserverRecord(), nullptr);
    EXPECT_EQ(m_pStats->liveReferences.load(), held);
}

TEST_F(InterfaceCacheTest, LuaForwardersPassTheStateThrough)
{
    lua_State* state = luaL_newstate();
    ASSERT_NE(state, nullptr);
    const int32_t held = m_pStats->liveReferences.load();

    lua_pushinteger(state, 2);
    IObject* unit = GetGameObjectFromLua(kLuaObject0, state, -1);
    // The number is popped once the object has been fetched, so the stack is empty again before
    // the pushes below.
    lua_pop(state, 1);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(m_pStats->liveReferences.load(), held + 1); // the bridge was released again
    PushGameObject(state, static_cast<IUnit*>(unit));
    EXPECT_EQ(lua_tointeger(state, -1), 2);
    EXPECT_EQ(m_pStats->lastPushPosition.load(), 26);
    unit->Release();
    // The cast chooses the overload, which a bare nullptr could not. A null object still pushes a
    // value, nil, so the stack then holds two entries.
    PushGameObject(state, static_cast<ICity*>(nullptr));
    EXPECT_TRUE(lua_isnil(state, -1));
    EXPECT_EQ(lua_gettop(state), 2);
    EXPECT_EQ(GetGameObjectFromLua(kLuaObject3, state, 1), nullptr);
    // The unit was released above and the failed lookup returned nothing, so the count is back
    // where it started.
    EXPECT_EQ(m_pStats->liveReferences.load(), held);
    lua_close(state);
}
} // namespace
