// The UI table's turn, action, player-operation and interface-mode functions, the user
// set-up check, and one run of hostile arguments against every function of the table.
#include "UITableTestSupport.h"

#include "App/GameCoreSupport/Host/GameCoreController.h"
#include "App/GameCoreSupport/UI/UILibrary.h"
#include "App/Vlq6App.h"
#include "GameCore/GameCore_Hash.h"

#include <fstream>
#include <set>
#include <string>

namespace
{
using UITableTesting::Record;
using UITableTesting::UITableTest;

// Reads one 32-bit mode number out of a posted record. In InterfaceModeChanged the mode that was
// left sits at offset 0 and the one entered at offset 4.
uint32_t UITableModeOf(const Record& record, size_t offset)
{
    return record.At<uint32_t>(offset);
}

TEST_F(UITableTest, InterfaceModesAreNameHashesAndAnnounceChanges)
{
    char pattern[] = "/tmp/aurevant6-uimode-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string path = std::string(pattern) + "/crc.txt";
    // The expected number is worked out by another implementation. zlib inverts all bits of a
    // CRC-32 at the end, and the XOR with 0xFFFFFFFF undoes that, so a mode given as text must
    // equal the CRC-32 before its final inversion.
    ASSERT_EQ(GameCoreTest::RunPython("-c \"import zlib; print(zlib.crc32(b'MOVE_TO') ^ 0xFFFFFFFF)\" > " +
                                      GameCoreTest::Quote(path)),
              0);
    uint64_t oracle = 0;
    std::ifstream(path) >> oracle;

    ASSERT_EQ(m_pManager->GetInterfaceMode(), App::GameCoreUIManager::kSelectionInterfaceMode);
    EXPECT_EQ(Eval("UI.GetInterfaceMode() == InterfaceModeTypes.SELECTION"), "true");
    const std::vector<Record> changed = Posted("UI.SetInterfaceMode('MOVE_TO', {Range = 3})");
    ASSERT_EQ(Names(changed), std::vector<std::string>{"InterfaceModeChanged"});
    EXPECT_EQ(UITableModeOf(changed[0], 0), App::GameCoreUIManager::kSelectionInterfaceMode);
    EXPECT_EQ(UITableModeOf(changed[0], 4), uint32_t(oracle));
    EXPECT_EQ(m_pManager->GetInterfaceMode(), uint32_t(oracle));
    // The string goes through the name hash, while this InterfaceModeTypes entry does not hold
    // that number, so the text and the constant of the same name cannot be swapped here.
    EXPECT_EQ(Eval("UI.GetInterfaceMode() == InterfaceModeTypes.MOVE_TO"), "false");

    // The same mode with new parameters: replaced, no event.
    EXPECT_TRUE(Posted("UI.SetInterfaceMode('MOVE_TO', {Other = 1})").empty());
    EXPECT_EQ(Eval("UI.GetInterfaceModeParameter('Range')"), "nil");
    EXPECT_EQ(Eval("UI.GetInterfaceModeParameter('Other')"), "1");
    // -1 under SELECTION changes only the parameters.
    Posted("UI.SetInterfaceMode(InterfaceModeTypes.SELECTION)");
    EXPECT_TRUE(Posted("UI.SetInterfaceMode(-1, {Kept = true})").empty());
    EXPECT_EQ(m_pManager->GetInterfaceMode(), App::GameCoreUIManager::kSelectionInterfaceMode);
    EXPECT_EQ(Eval("UI.GetInterfaceModeParameter('Kept')"), "true");
    // Asking for the mode already in force posts nothing, yet it still replaces the parameters:
    // called without a table, it removes Kept.
    EXPECT_TRUE(Posted("UI.SetInterfaceMode(InterfaceModeTypes.SELECTION)").empty());
    EXPECT_EQ(Eval("UI.GetInterfaceModeParameter('Kept')"), "nil");
    // With no mode at all, -1 falls back to SELECTION with its event and no parameters.
    m_pManager->SetInterfaceMode(0xFFFFFFFFu);
    const std::vector<Record> fallback = Posted("UI.SetInterfaceMode(-1, {Dropped = 1})");
    ASSERT_EQ(Names(fallback), std::vector<std::string>{"InterfaceModeChanged"});
    EXPECT_EQ(UITableModeOf(fallback[0], 0), 0xFFFFFFFFu);
    EXPECT_EQ(UITableModeOf(fallback[0], 4), App::GameCoreUIManager::kSelectionInterfaceMode);
    EXPECT_EQ(Eval("UI.GetInterfaceModeParameter('Dropped')"), "nil");
}

TEST_F(UITableTest, InterfaceModeParametersComeBackByKind)
{
    ASSERT_TRUE(Run("UI.SetInterfaceMode(InterfaceModeTypes.ATTACK, {Count = 3, Flag = true, Ratio = 0.5, "
                    "Name = 'abc', Empty = '', Nested = {1}})"));
    // Parameters are found by the hash of their name. A script may pass the name or that number:
    // both forms of Count must give 3.
    const std::string countHash = std::to_string(GameCore::MakeHash("Count"));
    const struct
    {
        const char* key;
        const char* value;
    } kCases[] = {
        {"'Count'", "3"},  {countHash.c_str(), "3"}, {"'Flag'", "true"},  {"'Ratio'", "0.5"},
        {"'Name'", "abc"}, {"'Nested'", "nil"},      {"'Absent'", "nil"}, {"nil", "nil"},
    };
    for (const auto& item : kCases)
        EXPECT_EQ(Eval(std::string("UI.GetInterfaceModeParameter(") + item.key + ")"), item.value) << item.key;
    // select('#', ...) counts the returned values, so 0 shows that the call returns nothing at all
    // for this parameter, which is different from returning one nil.
    EXPECT_EQ(Eval("select('#', UI.GetInterfaceModeParameter('Empty'))"), "0");
}

TEST_F(UITableTest, PlayerOperationsReachTheLibraryWithTheirArguments)
{
    // The two counts are running totals, so the rows depend on their order. The first three calls
    // are refused and leave both at 0; the fourth raises requests to 1, and the next two raise
    // queries to 1 and then 2. In the last row the missing third argument is refused, although an
    // explicit nil was accepted two rows earlier.
    const struct
    {
        const char* code;
        const char* result;
        int32_t requests;
        int32_t queries;
    } kCases[] = {
        {"UI.RequestPlayerOperation(0, 5)", "false", 0, 0},
        {"UI.RequestPlayerOperation({}, 5, {})", "false", 0, 0},
        {"UI.RequestPlayerOperation(-1, 5, {})", "false", 0, 0},
        {"UI.RequestPlayerOperation(1, 5, {A = 1, B = 'x'})", "true", 1, 0},
        {"UI.CanStartPlayerOperation(1, 6, nil)", "true", 1, 1},
        {"UI.CanStartPlayerOperation(0, 7, {}, true)", "true", 1, 2},
        {"UI.CanStartPlayerOperation(0, 7)", "false", 1, 2},
    };
    for (const auto& item : kCases)
    {
        EXPECT_EQ(Eval(item.code), item.result) << item.code;
        EXPECT_EQ(m_pStats->operationRequests.load(), item.requests) << item.code;
        EXPECT_EQ(m_pStats->operationQueries.load(), item.queries) << item.code;
    }
    // The refused final row must not overwrite what was recorded. Player 0 and operation 7 would
    // match it too, but test flag 1 comes from the row that passes true.
    EXPECT_EQ(m_pStats->lastOperationPlayer.load(), 0);
    EXPECT_EQ(m_pStats->lastOperation.load(), 7);
    EXPECT_EQ(m_pStats->lastOperationTest.load(), 1);
    ASSERT_EQ(Eval("UI.CanStartPlayerOperation(1, 6, {Z = 2})"), "true");
    EXPECT_EQ(m_pStats->lastOperationTest.load(), 0);
    EXPECT_EQ(m_pStats->lastOperationParameterCount.load(), 1);
}

TEST_F(UITableTest, ActionsGoThroughTheControllerAndTheTurnEndsOnce)
{
    const int32_t before = m_pStats->messagesWithoutData.load();
    ASSERT_TRUE(Run("UI.RequestAction(0x2cc9a6b5) UI.RequestAction(0x2cc9a6b5) UI.RequestAction(12345) "
                    "UI.RequestAction('0x2cc9a6b5')"));
    // Four calls give one message. The second end-of-turn request is held back because the first
    // is marked as sent, and neither 12345 nor the number written as a string is accepted as an
    // action.
    EXPECT_EQ(m_pStats->messagesWithoutData.load(), before + 1);
    GameCoreController::Get()->SetTurnCompleteSent(false);
    ASSERT_TRUE(Run("UI.RequestAction(0x2cc9a6b5) UI.RequestAction(0xbdab643d) UI.RequestAction(-246527618)"));
    // One message from the first script and three from the second. Resetting the flag let the
    // end-of-turn request through again, and -246527618 has the same 32 bits as 0xf14e497e, so an
    // id in signed form is accepted too.
    EXPECT_EQ(m_pStats->messagesWithoutData.load(), before + 4);
    EXPECT_EQ(Eval("select('#', UI.RequestAction(0xf14e497e))"), "0");
}

// The user set-up is checked once a run, whichever context asks first: the case that sees the
// first check runs in a process of its own, whatever asked before it.
class UITableUserSetupCheckTest : public UITableTest
{
};
AUREVANT_OWN_PROCESS_SUITE(UITableUserSetupCheckTest);

TEST_F(UITableUserSetupCheckTest, TurnFlagsAndTheOneTimeUserSetupCheck)
{
    EXPECT_EQ(Eval("table.concat({tostring(UI.CanEndTurn()), tostring(UI.IsProcessingMessages())}, ',')"),
              "true,false");
    ASSERT_TRUE(Run("UI.SkipNextAutoEndTurn(1)"));
    // Called without an argument, the function reports the flag instead of setting it. Passing 1
    // makes it read true, and after an explicit nil it reads false.
    EXPECT_EQ(Eval("UI.SkipNextAutoEndTurn()"), "true");
    ASSERT_TRUE(Run("UI.SkipNextAutoEndTurn(nil)"));
    EXPECT_EQ(Eval("UI.SkipNextAutoEndTurn()"), "false");

    m_pApp->SetUserSetupWarning(true);
    const std::vector<Record> first = Posted("UI.CheckUserSetup()");
    ASSERT_EQ(Names(first), std::vector<std::string>{"UserSetupWarning"});
    EXPECT_EQ(first[0].At<int32_t>(0), 0);
    EXPECT_EQ(first[0].At<uint32_t>(16), 0u);
    EXPECT_TRUE(Posted("UI.CheckUserSetup() UI.CheckUserSetup()").empty());
    m_pApp->SetUserSetupWarning(false);
}

TEST_F(UITableTest, HostileArgumentsNeverRaiseOrBreakTheQueues)
{
    int count = 0;
    // The sweep takes its names from the table itself, so a function added there is covered
    // without a change here.
    const char* const* names = App::UILibrary::FunctionNames(count);
    // Besides nil, the lists hold NaN (0/0), numbers far outside the integer and float ranges, a
    // 100000-character string, nested tables, and values with no plain conversion such as a
    // coroutine or a function.
    const char* kArguments[] = {
        "",
        "nil",
        "nil, nil, nil, nil, nil, nil, nil",
        "0/0, 0/0, 0/0, 0/0",
        "1e300, -1e300, 1e300, -1e300, 1e300, -1e300",
        "huge, huge, huge",
        "{{{}}}, {{}}, {}",
        "coroutine.create(function() end), print, UI",
        "{owner = 1e300, id = -1e300, city = 0/0}, {plotX = 1e300, plotY = 0/0}, true",
    };
    // Functions with strict arguments may raise the usual argument error, and nothing else.
    const std::set<std::string> strict = {
        "SanitizeText",         "ReferenceEventID",         "ReleaseEventID",        "SetPauseEventID",
        "SetARXTagContentByID", "SetARXTagsContentByClass", "SetARXTagPropertyByID", "SetARXTagsPropertyByClass"};
    // Both names are globals because failures is read by a later Eval, in a chunk of its own. Each
    // run of the script starts with an empty list.
    std::string script = "huge = string.rep('x', 100000) failures = {}\n";
    // Every function meets every argument list under pcall, so one error does not stop the sweep.
    // An empty list is written as nil, because a comma with nothing after it would not compile.
    // For a strict function an error counts as a failure only when its text lacks 'bad argument'.
    for (int i = 0; i < count; ++i)
        for (const char* arguments : kArguments)
            script += std::string("do local ok, e = pcall(UI.") + names[i] + ", " + (arguments[0] ? arguments : "nil") +
                      ") if not ok " +
                      (strict.count(names[i]) ? "and not string.find(tostring(e), 'bad argument', 1, true) " : "") +
                      "then failures[#failures + 1] = '" + names[i] + ": ' .. tostring(e) end end\n";
    Delivered();
    {
        ScriptTestSupport::ErrorCapture errors;
        ASSERT_TRUE(Run(script)) << errors.All();
    }
    EXPECT_EQ(Eval("table.concat(failures, '; ')"), "");

    // A table whose reads raise: the error reaches the script and nothing is posted.
    Delivered();
    // pcall returns false and then the message, and select(2, ...) keeps the message. Lua puts the
    // source position in front of it, so the check looks for 'boom' inside the text.
    EXPECT_EQ(
        Eval("select(2, pcall(UI.LookAt, setmetatable({}, {__index = function() error('boom') end})))").find("boom") !=
            std::string::npos,
        true);
    EXPECT_TRUE(Delivered().empty());

    // Everything posted by the sweep is a record the listeners know.
    ASSERT_TRUE(Run(script));
    const std::set<std::string> known = {"UnitSelectionChanged",
                                         "CitySelectionChanged",
                                         "DistrictSelectionChanged",
                                         "AllUnitsDeselected",
                                         "AllCitiesDeselected",
                                         "AllDistrictsDeselected",
                                         "LensClear",
                                         "InterfaceModeChanged",
                                         "Camera_SetPosition",
                                         "Camera_SetZoom",
                                         "Camera_FocusPan",
                                         "Camera_FocusUpdate",
                                         "Camera_FocusDrag",
                                         "Camera_OrbitDrag",
                                         "Camera_SetTiltMode",
                                         "Camera_SetFixedTilt",
                                         "ToggleGrid",
                                         "SetWorldRenderView",
                                         "UserSetupWarning"};
    const std::vector<Record> records = Delivered();
    // With no records at all the loop would pass without checking anything.
    EXPECT_FALSE(records.empty());
    for (const Record& record : records)
        EXPECT_EQ(known.count(record.name), 1u) << record.name;
}
} // namespace
