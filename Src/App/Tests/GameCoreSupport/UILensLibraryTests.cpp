// The UILens script table over the game-core UI manager's lenses: argument rules, the
// records its calls post, hostile arguments, and a table with no manager behind it.
#include "GameCoreTestSupport.h"

#include "App/GameCoreSupport/Context/GameCore_Interfaces.h"
#include "App/GameCoreSupport/UI/GameCoreUIManager.h"
#include "App/Scripting/AppLuaScriptSystem.h"
#include "App/Scripting/Tests/ScriptTestSupport.h"
#include "Events/Systems/EventSystem_Serial.h"
#include "LuaSystem/LuaThread.h"
#include "LuaSystem/ScriptLoading.h"
#include "Platform/TextHash.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
using App::GameCoreUIManager;
using App::HexListData;

// One delivered event: the id tells which payload type the bytes hold.
struct UILensRecord
{
    uint32_t id;
    std::vector<uint8_t> payload;

    // A plain reinterpretation without a check. T must be the payload type that belongs to id, and
    // the reference lasts as long as this record does.
    template <typename T> const T& As() const { return *reinterpret_cast<const T*>(payload.data()); }
};

// Shared by all listeners because they are bound without an object and have nowhere else to write.
// Posted empties it around each run.
std::vector<UILensRecord>& UILensSeen()
{
    static std::vector<UILensRecord> seen;
    return seen;
}

// The record size counts a 16-byte header that lies before the payload pointer, so it is
// subtracted from the length. Copying is needed because the record is examined after the publish
// has ended.
template <typename E> void UILensRecordOf(void*, const void* payload)
{
    const auto* bytes = static_cast<const uint8_t*>(payload);
    UILensSeen().push_back(UILensRecord{E::kNumber, std::vector<uint8_t>(bytes, bytes + E::kRecordSize - 16)});
}

// Instantiates one listener per event type, so the stored id comes from the type and not from the
// data.
template <typename E> void UILensListen()
{
    Events::Subscribe<E>(Events::ListenerDelegate(nullptr, &UILensRecordOf<E>));
}

// Runs script snippets in a real Lua context and looks at the serial events they post. No UI
// manager exists until a test calls Bootstrap, which lets a test cover that state too.
class UILensLibraryTest : public GameCoreTest::GameCoreFixture
{
protected:
    void SetUp() override
    {
        GameCoreFixture::SetUp();
        GameCore::GameContext* context = LoadSample();
        ASSERT_NE(context, nullptr);
        GameCore::SetGameInterfaces(context);
        // Removes serial records queued before this test, which the new listeners would otherwise
        // collect.
        EventSystem_Serial::Discard();
        UILensListen<SerialEvent::LensBonusDistict>();
        UILensListen<SerialEvent::LensAdjacentBonusDistict>();
        UILensListen<SerialEvent::LensClear>();
        UILensListen<SerialEvent::LensFocusHex>();
        UILensListen<SerialEvent::LensLayerOn>();
        UILensListen<SerialEvent::LensLayerOff>();
        UILensListen<SerialEvent::LensUnFocusHex>();
        UILensListen<SerialEvent::LensUpdatePath>();
        UILensListen<SerialEvent::LensUpdateArea>();
        UILensListen<SerialEvent::LensUpdateGrowthHex>();
        m_pSystem = App::AppLuaScriptSystem::Create();
        ASSERT_NE(m_pSystem, nullptr);
        m_Context.reset(m_pSystem->CreateContext(0));
        m_pSystem->InitializeContext(m_Context.get());
    }
    // The context goes before the script system that created it. Resetting it is harmless when
    // SetUp failed early, as the pointer is then null.
    void TearDown() override
    {
        m_Context.reset();
        App::AppLuaScriptSystem::Delete();
        GameCoreUIManager::SetInstance(nullptr);
        EventSystem_Serial::Discard();
        GameCore::ClearGameInterfaces();
        GameCoreFixture::TearDown();
    }
    // With false the manager exists but its lenses stay off, a state of its own that the table
    // must treat like no manager.
    void Bootstrap(bool enable)
    {
        GameCoreUIManager::SetInstance(new GameCoreUIManager());
        if (enable)
            GameCoreUIManager::GetInstance()->EnableLenses();
    }
    bool Run(const std::string& code) { return LuaSystem::RunString(m_Context->GetThread(), code.c_str()); }
    std::string Eval(const std::string& code) { return ScriptTestSupport::EvalToString(m_Context->GetThread(), code); }
    // The records the code posts, as the next publish delivers them.
    std::vector<UILensRecord> Posted(const std::string& code)
    {
        // Delivers what earlier code left in the queue, and the next line throws it away. Without
        // this, an Eval or Run made before would add its records to this result.
        EventSystem_Serial::Publish();
        UILensSeen().clear();
        EXPECT_TRUE(Run(code)) << code;
        EventSystem_Serial::Publish();
        std::vector<UILensRecord> seen;
        // The swap also leaves the shared list empty for the next call.
        seen.swap(UILensSeen());
        return seen;
    }

    App::AppLuaScriptSystem* m_pSystem = nullptr;
    std::unique_ptr<LuaSystem::LuaThread> m_Context;
};

TEST_F(UILensLibraryTest, NothingHappensWithoutAnEnabledManager)
{
    const char* queries = "table.concat({tostring(UILens.IsLensActive()), tostring(UILens.IsLayerOn(1)), "
                          "tostring(UILens.IsLayerTogglable(1)), tostring(UILens.IsPlayerLensSetToActive())}, ',')";
    const std::string calls = "UILens.ToggleLayerOn(3) UILens.ClearHex() UILens.FocusHex(1, 2) "
                              "UILens.SetLayerHexesArea(1, 0, {1}) UILens.SetAdjacencyBonusDistict(1, 'A')";
    // Bootstrap(false) at the end of the first pass prepares the second. It runs once more after
    // the second pass, so the growth call below meets a manager with its lenses off.
    for (int stage = 0; stage < 2; ++stage)
    {
        // Before any bootstrap, then with a manager whose lenses are not enabled.
        EXPECT_EQ(Eval(queries), "false,false,false,false") << stage;
        EXPECT_TRUE(Posted(calls).empty()) << stage;
        Bootstrap(false);
    }
    // The growth hex is posted without the manager's consent.
    const std::vector<UILensRecord> growth = Posted("UILens.SetLayerGrowthHex(3, 2, 81, 1.5, 'Grow')");
    ASSERT_EQ(growth.size(), 1u);
    const auto& record = growth[0].As<SerialEvent::LensGrowthHexData>();
    // The first two arguments, 3 and 2, arrive in the opposite order: 2 in m_iValueA and 3 in
    // m_iValueB.
    EXPECT_EQ(record.m_iValueA, 2);
    EXPECT_EQ(record.m_iValueB, 3);
    EXPECT_EQ(record.m_uNameHash, Platform::HashString("Grow"));
    // Plot numbers count along rows, and the sample map is 80 plots wide: 81 = 1 * 80 + 1 gives
    // (1, 1).
    EXPECT_EQ(record.m_iX, 1);
    EXPECT_EQ(record.m_iY, 1);
    // The amount is a float whose bits travel in an integer field, so they are copied out; a
    // conversion would give a different number.
    float amount = 0;
    std::memcpy(&amount, &record.m_iValueC, sizeof amount);
    EXPECT_EQ(amount, 1.5f);
    // A table in place of the name drops the whole call.
    EXPECT_TRUE(Posted("UILens.SetLayerGrowthHex(3, 2, 81, 1.5, {})").empty());
}

TEST_F(UILensLibraryTest, ArgumentRulesOfTheFunctions)
{
    Bootstrap(true);
    EXPECT_EQ(Eval("UILens.IsLensActive()"), "true");
    EXPECT_EQ(Eval("UILens.IsPlayerLensSetToActive()"), "true");

    // The style only with exactly three arguments.
    std::vector<UILensRecord> records = Posted("UILens.FocusHex(3, 100, 'X') UILens.FocusHex(3, 100, 'X', 1)");
    ASSERT_EQ(records.size(), 2u);
    const auto& focus = records[0].As<SerialEvent::LensFocusHexData>();
    EXPECT_EQ(focus.m_uLayer, 3);
    // Plot 100 is 1 * 80 + 20, so x is 20 and y is 1.
    EXPECT_EQ(focus.m_iX, 20);
    EXPECT_EQ(focus.m_iY, 1);
    EXPECT_EQ(static_cast<uint32_t>(focus.m_iValue), Platform::HashString("X"));
    // With a fourth argument the style is left at 0, although 'X' was given again.
    EXPECT_EQ(records[1].As<SerialEvent::LensFocusHexData>().m_iValue, 0);

    // Five arguments: the area reads entries and style, the path neither.
    records = Posted("UILens.SetLayerHexesArea(30, 0, {1, 2}, {{'N', 5}}, 'S') "
                     "UILens.SetLayerHexesPath(30, 0, {1, 2}, {{'N', 5}}, 'S') "
                     "UILens.SetLayerHexesPath(31, 0, {1}, {{'N', 5, 6}})");
    // The area call posts its plots and then its entries, two records. The path with five
    // arguments posts one, and the path with four posts two again: 2 + 1 + 2 = 5.
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[0].As<HexListData>().styleHash, Platform::HashString("S"));
    EXPECT_EQ(records[1].As<HexListData>().entryCount, 1);
    EXPECT_EQ(records[1].As<HexListData>().entries[0].nameHash, Platform::HashString("N"));
    EXPECT_EQ(records[1].As<HexListData>().entries[0].toX, 5); // no third element: the from plot
    EXPECT_EQ(records[2].id, SerialEvent::LensUpdatePath::kNumber);
    EXPECT_EQ(records[2].As<HexListData>().styleHash, 0u);
    EXPECT_EQ(records[4].As<HexListData>().entries[0].toX, 6);

    // A colour number, then a table of colours.
    records = Posted("UILens.SetLayerHexesColoredArea(7, 0, {1, 2}, 255)");
    ASSERT_EQ(records.size(), 1u);
    // A single colour is stored once for the whole record, which then needs no entries.
    EXPECT_EQ(records[0].As<HexListData>().colour, 255);
    EXPECT_EQ(records[0].As<HexListData>().entryCount, 0);
    records = Posted("UILens.SetLayerHexesColoredArea(7, 0, {1, 2}, {255, 128})");
    // A colour table posts a second record with one entry per colour. The record-wide colour is -1
    // in both, and the entries hold 255 and 128.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].As<HexListData>().colour, -1);
    EXPECT_EQ(records[1].As<HexListData>().colour, -1);
    EXPECT_EQ(records[1].As<HexListData>().entries[0].colour, 255);
    EXPECT_EQ(records[1].As<HexListData>().entries[1].colour, 128);
    const App::LensLayerState* seven = GameCoreUIManager::GetInstance()->GetLensManager().FindLayerState(7);
    ASSERT_NE(seven, nullptr);
    ASSERT_EQ(seven->storedPlots.size(), 4u);
    // This plot is not from the lists given: they held 1 and 2, while (0, 0) is plot 0.
    EXPECT_EQ(seven->storedPlots[3].m_iX, 0);
    EXPECT_EQ(seven->storedPlots[3].m_iY, 0);
    // A colour above 2^31 keeps its bit pattern.
    records = Posted("UILens.SetLayerHexesColoredArea(7, 0, {1}, 4294967295)");
    ASSERT_EQ(records.size(), 1u);
    // 4294967295 is 0xFFFFFFFF, which reads as -1 in a signed 32-bit field.
    EXPECT_EQ(records[0].As<HexListData>().colour, -1);

    // Only a plot: nothing; a plot, nil and one bonus: one adjacency record.
    EXPECT_TRUE(Posted("UILens.SetAdjacencyBonusDistict(5)").empty());
    records = Posted("UILens.SetAdjacencyBonusDistict(5, nil, {{direction = 2, iconArtdef = 'A', inBonus = true, "
                     "outBonus = true}, 'junk'})");
    // The nil name leaves out the district's own record, and the string 'junk' is skipped because
    // it is not a table.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].id, SerialEvent::LensAdjacentBonusDistict::kNumber);
    const auto& adjacent = records[0].As<SerialEvent::LensAdjacentBonusData>();
    EXPECT_EQ(adjacent.m_iValueB, 2);
    // The value depends on the two bonus flags: 2 here with both set, 1 further down with outBonus
    // alone.
    EXPECT_EQ(adjacent.m_iValueC, 2);
    EXPECT_EQ(static_cast<uint32_t>(adjacent.m_iValueA), Platform::HashString("A"));
    records =
        Posted("UILens.SetAdjacencyBonusDistict(5, 'B', {{outBonus = true}}) UILens.SetAdjacencyBonusDistict(5, {})");
    // Both records come from the first call, the named bonus before its adjacency. The second
    // call, with a table as the name, posts nothing.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].id, SerialEvent::LensBonusDistict::kNumber);
    EXPECT_EQ(records[1].As<SerialEvent::LensAdjacentBonusData>().m_iValueC, 1);

    // ClearHex() is plot (0, 0) of layer 0; ClearHexes with a third argument does nothing.
    records = Posted("UILens.ClearHex() UILens.ClearHexes(1, {1, 2}, 3)");
    ASSERT_EQ(records.size(), 1u);
    const auto& clear = records[0].As<SerialEvent::LensClearData>();
    EXPECT_EQ(clear.m_uLayer, 0);
    EXPECT_EQ(clear.m_uCount, 1);
    EXPECT_EQ(clear.m_aHexes[0].m_iX, 0);
    EXPECT_EQ(clear.m_aHexes[0].m_iY, 0);

    // Layers keep their low 8 bits: 261 is layer 5.
    records = Posted("UILens.ToggleLayerOn(261)");
    ASSERT_EQ(records.size(), 1u);
    // 261 is 256 + 5, so 5 remains, and the query below finds the layer under that number.
    EXPECT_EQ(records[0].payload[0], 5);
    EXPECT_EQ(Eval("UILens.IsLayerOn(5)"), "true");
}

// Feeds the functions NaN (0/0), numbers far outside the integer range, lists with holes, wrong
// types and a list of 100000 plots. Each snippet has to finish without a script error.
TEST_F(UILensLibraryTest, HostileArgumentsPostWithinTheQueuesRoom)
{
    Bootstrap(true);
    const char* calls[] = {
        "local t = {1, nil, 3} t[10] = 4 UILens.SetLayerHexesArea(2, 0, t, {t, {{}}, 'x', 5})",
        "UILens.SetLayerHexesPath('7', '0', {{{}}, 'a', true}, {{{1}, {2}, {3}}})",
        "UILens.FocusHex(0/0, 1e300, -1e300) UILens.ClearHex(-1e300, 0/0)",
        "UILens.SetLayerHexesColoredArea(0/0, 1e300, {0/0, -1e300}, {1e300, 0/0, 'x', {}})",
        "UILens.SetLayerGrowthHex(0/0, 1e300, -1e300, 1e300, 0/0)",
        "UILens.SetAdjacencyBonusDistict(0/0, 1e300, {{direction = 0/0, iconArtdef = {}}})",
        "UILens.SetActive({}) UILens.SetActive(nil) UILens.SetActive(5) UILens.ToggleLayerOff('z')",
        "local t = {} for i = 1, 100000 do t[i] = i end UILens.SetLayerHexesPath(3, 1, t) "
        "UILens.ClearHexes(3, t) UILens.ClearLayerHexes(3) UILens.SetLayerHexesArea(4, 1, {}, t)",
    };
    for (const char* code : calls)
    {
        EXPECT_TRUE(Run(code)) << code;
        // Publishing after each snippet delivers its records, so one snippet's load does not add
        // to the next one's.
        EventSystem_Serial::Publish();
    }
    // NaN matches no layer, so the query answers false.
    EXPECT_EQ(Eval("UILens.IsLayerOn(0/0)"), "false");
    // The table still works afterwards.
    EXPECT_EQ(Posted("UILens.ToggleLayerOn(9)").size(), 1u);
}
} // namespace
