// The automation harness: command line and JSON options, script sets, parameter storage,
// save names, random numbers, the Lua table, notifications and input handlers.
#include "App/Automation/Automation.h"
#include "App/Scripting/AppLuaScriptSystem.h"
#include "DataVariant/Data_TypedVariant.h"
#include "DataVariant/Data_VariantParameters.h"
#include "Events/Events_Base.h"
#include "Events/Systems/EventSystem_Serial.h"
#include "Events/Systems/SerialPayloads.h"
#include "GameCoreSupport/GameCoreTestSupport.h"
#include "KilnUI/Manager/InputStruct.h"
#include "KilnUI/Manager/UIManager.h"
#include "LuaSystem/ErrorReporting.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaThread.h"
#include "LuaSystem/ScriptLoading.h"
#include "LuaVM/LuaVM.h"
#include "Platform/Utf.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace AutomationTests
{
// Tests the automation harness through its three entrances: command lines and files, Lua code run
// in a context, and events queued and then published. Parsed options fill script sets and
// parameters. A published start-up event only notes the work, the next update call loads the
// scripts, and their effects are read back from the log. The harness keeps its state for the whole
// process, so the fixture shuts it down and clears it before each test. The second namespace uses
// the same fixture to look closer at subscriptions, queue space and script sets.
class AutomationTest : public GameCoreTest::GameCoreFixture
{
protected:
    void SetUp() override
    {
        GameCoreFixture::SetUp();
        ASSERT_NE(App::AppLuaScriptSystem::Create(), nullptr);
        // Error texts go to the fixture through its this pointer. The sink that was set before is
        // kept so TearDown can put it back.
        m_Previous = LuaSystem::SetErrorSink({this, [](void* self, const char* text) {
                                                  static_cast<AutomationTest*>(self)->m_Reports.emplace_back(text);
                                              }});
        // An earlier test in the same process may have left scripts, parameters, a pause or a save
        // counter behind; each is put back to its start value here.
        Automation::Shutdown();
        Automation::Parameters().Clear();
        Automation::SetActiveForTests(false);
        Automation::SetPaused(false);
        Automation::ResetSaveNamesForTests();
        Automation::SetLoadGameViewCurrent(false);
    }
    void TearDown() override
    {
        Automation::Shutdown();
        Automation::SetActiveForTests(false);
        // The sink points at this fixture, so it has to be replaced before the object is
        // destroyed.
        LuaSystem::RestoreErrorSink(m_Previous);
        App::AppLuaScriptSystem::Delete();
        GameCoreFixture::TearDown();
    }
    std::string WriteFile(const std::string& name, const std::string& bytes) const
    {
        const std::string path = m_Home + "/" + name;
        // Binary mode keeps the bytes as given on Windows too. The temporary stream closes at the
        // end of the statement, so the file is complete when the path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    void Parse(std::vector<std::string> arguments)
    {
        // The pointers lead into the by-value argument list and are good only until Parse returns.
        // An empty list gives a count of 0, without even a program name.
        std::vector<char*> pointers;
        for (std::string& argument : arguments)
            pointers.push_back(argument.data());
        Automation::ParseCommandLine(int32_t(pointers.size()), pointers.data());
    }
    // Runs code in a context with the harness table; the first result as text ("" none).
    std::string Run(const std::string& code)
    {
        App::AppLuaScriptSystem* system = App::AppLuaScriptSystem::Get();
        // One context is made on first use and kept for the whole test, so Lua globals set by one
        // Run can be read by the next.
        if (!m_Context)
        {
            m_Context.reset(system->CreateContext(0));
            system->InitializeContext(m_Context.get());
        }
        lua_State* thread = m_Context->GetThread();
        // Only errors of this run may show up in its result.
        m_Reports.clear();
        // The wrapper lets the code use return, and assigning to a single variable keeps just the
        // first result. "return 5" becomes "__r = nil __r = (function() return 5 end)()". Code
        // that ends in a Lua line comment would swallow the closing part.
        if (!LuaSystem::RunString(thread, ("__r = nil __r = (function() " + code + " end)()").c_str()))
        {
            // A failure comes back as text that starts with "error:", so a test can search it for
            // a message, and a comparison with an expected result shows the reason when it fails.
            std::string all = "error:";
            for (const std::string& report : m_Reports)
                all += " " + report;
            return all;
        }
        // Held while the Lua stack is used directly, until the result has been copied.
        LuaSystem::ScopedLock lock;
        lua_getglobal(thread, "__r");
        std::string result;
        if (lua_isboolean(thread, -1))
            result = lua_toboolean(thread, -1) ? "true" : "false";
        else if (lua_isstring(thread, -1))
            result = lua_tostring(thread, -1);
        else if (!lua_isnil(thread, -1))
            result = "<value>";
        // The text has been copied by now; Lua may free the string once it is off the stack.
        lua_pop(thread, 1);
        return result;
    }
    // Null when the set or the key is missing. The value belongs to the parameter store, so it
    // should be fetched again after anything that changes the set.
    static const Data::TypedVariant* Value(const char* set, const char* key)
    {
        return Automation::Parameters().GetValue(set, key);
    }

    LuaSystem::ErrorSink m_Previous;
    // Texts caught by the error sink since the last Run began.
    std::vector<std::string> m_Reports;
    std::unique_ptr<LuaSystem::LuaThread> m_Context;
};

TEST_F(AutomationTest, CommandLineOptionsFillTheStartupSets)
{
    const std::string a = WriteFile("a.lua", "");
    const std::string b = WriteFile("b.lua", "");
    const std::string c = WriteFile("c.lua", "");
    // Covers the forms at once: option names in either case, a quoted list, both separators, a
    // blank after one of them, an empty entry between two commas, a repeated path, a stray word
    // and an option at the end without its value. Three different paths are left.
    Parse({"prog", "-AUTOSCRIPT", "\"" + a + "; " + b + ",," + c + "\"", "-autoparams", "Test=Smoke;Turns=2",
           "-autoscript", a, "other", "-autoscript"});
    EXPECT_EQ(Automation::GetScriptCount("Startup"), 3u);
    const Data::TypedVariant* turns = Value("Startup", "Turns");
    ASSERT_NE(turns, nullptr);
    // The parameter text "2" is stored as a number, not as a string.
    EXPECT_EQ(turns->GetType(), Data::dvt_Int32);
    EXPECT_EQ(turns->m_Value.m_Payload.m_iValue, 2);
    ASSERT_NE(Value("Startup", "Test"), nullptr);

    // JSON: scripts and tests; unreadable, empty, malformed and deeply nested files add nothing.
    Automation::Shutdown();
    // With sets and parameters emptied, the counts below come from the JSON files alone.
    Automation::Parameters().Clear();
    const std::string json = WriteFile("run.json", "{\"Scripts\":[\"" + b + "\"],\"Tests\":[\"Mode=Fast\"]}");
    // One hundred thousand open brackets would exhaust the stack of a parser that recurses without
    // a limit, so this file has to be refused by depth.
    const std::string deep = WriteFile("deep.json", std::string(100000, '[') + std::string(100000, ']'));
    const std::string empty = WriteFile("empty.json", "");
    const std::string bad = WriteFile("bad.json", "{\"Scripts\": [");
    // All four files stand in one command line, so none of the failures may break off the parsing
    // or leave half a result.
    Parse({"prog", "-autojson", m_Home + "/missing.json", "-autojson", deep, "-autojson", empty, "-autojson", bad});
    EXPECT_EQ(Automation::GetScriptCount("Startup"), 0u);
    Parse({"prog", "-autojson", json});
    EXPECT_EQ(Automation::GetScriptCount("Startup"), 1u);
    // An entry of "Tests" has the name=value form of -autoparams and ends in the same Startup
    // parameters.
    EXPECT_NE(Value("Startup", "Mode"), nullptr);
}

TEST_F(AutomationTest, WithoutScriptsAppInitSwitchesNothingOn)
{
    Parse({"prog"});
    // Queueing only stores the event, publishing delivers it, and the update does the deferred
    // work. All three steps are needed, or the harness would look inactive simply because nothing
    // had reached it.
    Events::Queue<SequenceEvent::AppInitComplete>();
    EventSystem_Sequence::Publish();
    Automation::OnAppUpdateComplete(0.f);
    EXPECT_FALSE(Automation::IsActive());
    EXPECT_EQ(ReadLog("Automation.log").find("Logging Startup:"), std::string::npos);
}

TEST_F(AutomationTest, StartupScriptsLoadOnAppInitAndHearTheNotifications)
{
    // The handlers write to the harness log, so the log shows which notifications came and in
    // which order.
    const std::string script = WriteFile("Smoke.lua", R"(
LuaEvents.AutomationAppInitComplete.Add(function() Automation.Log("init") end)
LuaEvents.AutomationAppUpdateComplete.Add(function() Automation.Log("update") end)
LuaEvents.AutomationPostGameInitialization.Add(function(loaded) Automation.Log("post " .. tostring(loaded)) end)
)");
    const std::string broken = WriteFile("Broken.lua", "function (");
    Parse({"prog", "-autoscript", script});
    Events::Queue<SequenceEvent::AppInitComplete>();
    EventSystem_Sequence::Publish();
    EXPECT_FALSE(Automation::IsActive()); // the work waits for the update
    // This one update loads the script, sends the init notification and then the update
    // notification. The only "update" in the log comes from here.
    Automation::OnAppUpdateComplete(0.f);
    EXPECT_TRUE(Automation::IsActive());
    size_t loaded = 0;
    // The return value counts the listed scripts; the out parameter counts those that loaded.
    EXPECT_EQ(Automation::GetScriptCount("Startup", &loaded), 1u);
    EXPECT_EQ(loaded, 1u);
    Automation::SetLoadGameViewCurrent(true);
    Automation::OnAppUpdateComplete(0.f); // no update notification while loading a game
    Automation::SetLoadGameViewCurrent(false);
    Automation::OnPostGameInitialization(true);

    const std::string log = ReadLog("Automation.log");
    EXPECT_NE(log.find("Logging Startup:"), std::string::npos);
    // Checks the shape of the banner's time: month name, day and year, then a colon directly
    // before the hour.
    EXPECT_TRUE(std::regex_search(log, std::regex(R"([A-Z][a-z]{2} \d{2}, \d{4} :\d{2}:\d{2}:\d{2})")));
    const size_t init = log.find("init");
    const size_t update = log.find("update");
    const size_t post = log.find("post true");
    // A missing text gives npos, the largest size_t, which would make the order check below
    // misleading; so each search has to succeed first.
    ASSERT_NE(init, std::string::npos) << log;
    ASSERT_NE(update, std::string::npos) << log;
    ASSERT_NE(post, std::string::npos) << log;
    EXPECT_LT(init, update);
    EXPECT_EQ(log.find("update", update + 1), std::string::npos) << "one update notification";

    // A failing script stays unloaded and keeps a fresh harness off.
    Automation::Shutdown();
    Automation::SetActiveForTests(false);
    Parse({"prog", "-autoscript", broken});
    Events::Queue<SequenceEvent::AppInitComplete>();
    EventSystem_Sequence::Publish();
    Automation::OnAppUpdateComplete(0.f);
    EXPECT_FALSE(Automation::IsActive());
    // A script with a syntax error stays listed but does not count as loaded. The variable still
    // held 1 from above, so the 0 was written by this call.
    EXPECT_EQ(Automation::GetScriptCount("Startup", &loaded), 1u);
    EXPECT_EQ(loaded, 0u);
}

TEST_F(AutomationTest, ParameterFunctionsStoreTypedValues)
{
    struct Case
    {
        const char* code;
        Data::VariantType type;
        // A double holds each int32 and each float used here exactly, so one column serves both.
        double value;
    } const cases[] = {
        {"Automation.SetLocalParameter('k', 2.0)", Data::dvt_Int32, 2},
        {"Automation.SetLocalParameter('k', 2.5)", Data::dvt_Float, 2.5},
        {"Automation.SetLocalParameter('k', 16777217)", Data::dvt_Int32, 16777217},
        {"Automation.SetLocalParameter('k', -2147483648)", Data::dvt_Int32, -2147483648.0},
        {"Automation.SetLocalParameter('k', 1e10)", Data::dvt_Float, 1e10},
        {"Automation.SetLocalParameter('k', true)", Data::dvt_Bool, 1},
        {"Automation.SetLocalParameter('k', 'text')", Data::dvt_char8, 0},
    };
    // Each case writes the same key, so a new value also has to replace the type of the one
    // before. For the boolean and the text only the type is checked.
    for (const Case& c : cases)
    {
        EXPECT_EQ(Run(c.code), "") << c.code;
        const Data::TypedVariant* value = Value("Local", "k");
        ASSERT_NE(value, nullptr) << c.code;
        EXPECT_EQ(value->GetType(), c.type) << c.code;
        if (c.type == Data::dvt_Int32)
        {
            EXPECT_EQ(value->m_Value.m_Payload.m_iValue, int32_t(c.value)) << c.code;
        }
        if (c.type == Data::dvt_Float)
        {
            EXPECT_FLOAT_EQ(value->m_Value.m_Payload.m_fValue, float(c.value)) << c.code;
        }
    }
    EXPECT_NE(Run("Automation.SetLocalParameter('k', {})").find("Argument must be [boolean, number, or string]."),
              std::string::npos);
    // The message has to blame argument 2, the value, and not the key.
    EXPECT_NE(Run("Automation.SetLocalParameter('k', {})").find("#2"), std::string::npos);

    // Defaults: Local stores them, Startup does not, no default gives nothing.
    EXPECT_EQ(Run("return Automation.GetLocalParameter('missing', 5)"), "5");
    // The 5 was stored by the call above, which is why it returns without a default now.
    EXPECT_EQ(Run("return Automation.GetLocalParameter('missing')"), "5");
    EXPECT_EQ(Run("return Automation.GetStartupParameter('missing', 5)"), "5");
    // Run turns nil and "no value" into the same empty text, so select('#') counts the results: 0
    // means nothing was returned, not even nil.
    EXPECT_EQ(Run("return select('#', Automation.GetStartupParameter('missing'))"), "0");
    EXPECT_EQ(Run("Automation.SetSetParameter('Mine', 'a', 'b') return Automation.GetSetParameter('Mine', 'a')"), "b");
    // Storing a table replaces the whole set: key 'a' from the line above is gone, so two keys are
    // counted and not three.
    EXPECT_EQ(Run("Automation.SetParameterSet('Mine', {x = 1, y = {z = true}}) "
                  "local n = 0 for _ in pairs(Automation.GetParameterSet('Mine')) do n = n + 1 end return n"),
              "2");
    // A cleared set still exists and reads as an empty table, while a set that was never made
    // gives nothing.
    EXPECT_EQ(Run("Automation.ClearParameterSet('Mine') return next(Automation.GetParameterSet('Mine')) == nil"),
              "true");
    EXPECT_EQ(Run("return Automation.GetParameterSet('Nothing')"), "");
    // A set reads back by the names it was stored with, nested tables and number keys too.
    EXPECT_EQ(Run("Automation.SetParameterSet('Named', {x = 1, y = {z = true}, [3] = 'c'}) "
                  "local t = Automation.GetParameterSet('Named') "
                  "return tostring(t.x) .. ' ' .. tostring(t.y.z) .. ' ' .. tostring(t[3])"),
              "1 true c");

    // Switching on clears Local and logs one banner however often it is asked.
    EXPECT_EQ(Run("Automation.SetActive(true) Automation.SetActive(1) return Automation.IsActive()"), "true");
    // The default stored under 'missing' earlier went away when the harness was switched on.
    EXPECT_EQ(Value("Local", "missing"), nullptr);
    EXPECT_EQ(Run("Automation.Pause(true) return Automation.IsPaused()"), "true");
    Automation::SetActive(false);
    // Switching the harness off ends a pause too.
    EXPECT_FALSE(Automation::IsPaused());
    const std::string log = ReadLog("Automation.log");
    // Searching again from one character past the first banner finds no second one.
    EXPECT_EQ(log.find("Logging Startup:", log.find("Logging Startup:") + 1), std::string::npos);
    EXPECT_NE(log.find("Logging Shutdown:"), std::string::npos);
}

TEST_F(AutomationTest, SaveNamesRandomNumbersAndTestComplete)
{
    const std::string first = Run("return Automation.GenerateSaveName('X_')");
    const std::string second = Run("return Automation.GenerateSaveName('X_')");
    const std::regex pattern(R"(^X_Automation_\d{4}_\d{2}_\d{2}__\d{2}_\d{2}_\d{2}_000[01]$)");
    EXPECT_TRUE(std::regex_match(first, pattern)) << first;
    // Both names share the prefix and the time stamp and differ only in the last four digits, 0000
    // and 0001. The stamp therefore has to belong to the run and not to the single name.
    EXPECT_EQ(first.substr(0, first.size() - 4) + "0001", second);
    // The last generated name is kept without the caller's prefix.
    EXPECT_EQ("X_" + Run("return Automation.GetLastGeneratedSaveName()"), second);
    char tight[8] = "$(ID)";
    // The expansion happens in place: the token and the terminator take 6 of 8 bytes, the result
    // "0007" takes 5.
    Automation::ExpandSaveName(tight, sizeof tight, 7);
    EXPECT_STREQ(tight, "0007");
    // The run name does not fit a 16-character buffer: the token stays.
    char small[16] = "$(Automation)";
    Automation::ExpandSaveName(small, sizeof small);
    EXPECT_STREQ(small, "$(Automation)");

    // A fixed seed makes the draws repeatable, so the spread checked below cannot vary from run to
    // run.
    Automation::SeedRandom(1234);
    std::vector<int> counts(10, 0);
    for (int i = 0; i < 100000; ++i)
    {
        const uint32_t draw = Automation::GetRandomNumber(10);
        // Stops the test before a draw outside the range could index past the counters.
        ASSERT_LT(draw, 10u);
        ++counts[draw];
    }
    for (int count : counts)
        EXPECT_NEAR(count, 10000, 300);
    // The bound itself is excluded. A bound of 1 leaves only 0, and a bound of 0 has to give 0 as
    // well instead of dividing by zero.
    EXPECT_EQ(Automation::GetRandomNumber(0), 0u);
    EXPECT_EQ(Automation::GetRandomNumber(1), 0u);
    EXPECT_EQ(Run("return Automation.GetRandomNumber(1)"), "0");
    EXPECT_NE(Run("return Automation.GetRandomNumber('x')").find("number expected"), std::string::npos);
    // The limits fit seconds since 1970; milliseconds would be far above the upper one.
    EXPECT_EQ(Run("local t = Automation.GetTime() return t > 1.6e9 and t < 1e10"), "true");

    // Test complete: the text survives the deferred copy into the notification step.
    std::vector<std::string> texts;
    // The listener is a plain function pointer and cannot capture, so it reaches the local list
    // through a static pointer.
    static std::vector<std::string>* seen = nullptr;
    seen = &texts;
    const Events::ListenerDelegate listener(+[](const void* payload) {
        seen->push_back(static_cast<const SerialEvent::AutomationTestCompleteData*>(payload)->m_Text.c_str());
    });
    Events::Subscribe<SerialEvent::AutomationTestComplete>(listener);
    Run("Automation.SendTestComplete('done') Automation.SendTestComplete()");
    // The two sends only queued records; the listener runs during this call. A send without an
    // argument arrives as empty text.
    EventSystem_Serial::Publish();
    Events::Unsubscribe<SerialEvent::AutomationTestComplete>(listener);
    EXPECT_EQ(texts, (std::vector<std::string>{"done", ""}));
}

TEST_F(AutomationTest, InputHandlersConsumeInOrderAndErrorsDoNot)
{
    // The functions are Lua globals so that one of them can be named again for removal. The last
    // call passes 42, which is no function and is not added, so three handlers remain.
    Run("Calls = '' "
        "Raising = function() Calls = Calls .. 'r' error('boom') end "
        "Eating = function(input) Calls = Calls .. 'e' return input == 'key' end "
        "Later = function() Calls = Calls .. 'l' return false end "
        "Automation.SetInputHandler(Raising) Automation.SetInputHandler(Eating) "
        "Automation.SetInputHandler(Later) Automation.SetInputHandler(42)");
    EXPECT_EQ(Automation::GetInputHandlerCount(), 3u);
    // The harness passes the input on without knowing its type; this function turns it into the
    // Lua value the handlers receive.
    auto push = [](lua_State* state, const void* input) { lua_pushstring(state, static_cast<const char*>(input)); };
    EXPECT_TRUE(Automation::ProcessInput(push, "key"));
    // Raising fails and the input moves on, then Eating takes it, so Later is never asked: "re".
    // For "mouse" nobody returns true, all three run, and "rel" is appended.
    EXPECT_EQ(Run("return Calls"), "re");
    EXPECT_FALSE(Automation::ProcessInput(push, "mouse"));
    EXPECT_EQ(Run("return Calls"), "rerel");
    // The handler is found by the function value itself.
    Run("Automation.RemoveInputHandler(Eating)");
    EXPECT_EQ(Automation::GetInputHandlerCount(), 2u);
    Automation::UnloadScripts();
    EXPECT_EQ(Automation::GetInputHandlerCount(), 0u);
}

// The harness's input handlers see every input record the UI routes, before the UI, as the
// framework's input objects: one that takes a record keeps it from the UI. The shut-down takes
// the pre-processor off the UI manager.
TEST_F(AutomationTest, TheUIsInputRecordsReachTheHandlersBeforeTheUI)
{
    KilnUI::KilnUI_UIManager manager;
    // The manager is made global before Parse starts the harness, which attaches its pre-processor
    // to it even without any options.
    KilnUI::KilnUI_UIManager::SetGlobal(&manager);
    Parse({});
    Run("Seen = '' "
        "Automation.SetInputHandler(function(r) Seen = Seen .. r:GetMessageType() .. ':' .. r:GetKey() .. ' ' "
        "return r:GetKey() == 65 end)");
    using IS = KilnUI::InputStruct;
    EXPECT_TRUE(manager.ProcessInput(IS::Key(1, 65)));
    // The handler saw this record too but did not return true, and the UI behind it has no use for
    // it, so the call answers false.
    EXPECT_FALSE(manager.ProcessInput(IS::Key(0, 66)));
    EXPECT_EQ(Run("return Seen"), "1:65 0:66 ");
    Automation::Shutdown();
    // The same record that was taken above is no longer taken, which shows the handler is out of
    // the path.
    EXPECT_FALSE(manager.ProcessInput(IS::Key(1, 65)));
    // The manager is a local variable, so the global pointer must not outlive it.
    KilnUI::KilnUI_UIManager::SetGlobal(nullptr);
}
} // namespace AutomationTests

namespace AutomationSetTests
{
using AutomationTests::AutomationTest;

// The used count of the serial queue's write half.
struct LockFreeQueueProbe
{
    uint32_t Used() const
    {
        // The lowest bit of the selector tells which of the two halves is being written.
        const Events::LockFreeEventQueue& queue = g_EventSystemSerial.m_Queue;
        return queue.m_aHalves[queue.m_uSelector & 1u].m_uUsed;
    }
};

// The recorder is a plain function without a context argument, so the list is reached through this
// pointer. It leads to a local of the running test and is valid only while that test records.
std::vector<std::string>* g_pListenerCalls = nullptr;

void RecordListener(const char* eventName, bool subscribe)
{
    g_pListenerCalls->push_back(std::string(subscribe ? "+" : "-") + eventName);
}

TEST_F(AutomationTest, SixSubscriptionsMadeAndRemovedInOrder)
{
    std::vector<std::string> calls;
    g_pListenerCalls = &calls;
    // Set after the fixture's own shut-down, so only the calls of this test are recorded.
    Automation::SetListenerRecorderForTests(&RecordListener);
    Parse({"prog"});
    Automation::Shutdown();
    Automation::Shutdown(); // nothing left to remove
    // TearDown shuts the harness down once more; with the recorder still set it could write into a
    // list that no longer exists.
    Automation::SetListenerRecorderForTests(nullptr);
    const std::vector<std::string> order = {
        "SequenceEvent::AppInitComplete", "SerialEvent::AfterGameplayContentChange", "LocalMachineEvent::BeginGameView",
        "SerialEvent::BeginMainMenu",     "SerialEvent::AutomationTestComplete",     "LocalMachineEvent::RunBenchmark"};
    std::vector<std::string> expected;
    // The removals run in the same order as the subscriptions, not in reverse: six names with "+",
    // then the same six with "-". The second shut-down adds nothing to these twelve.
    for (const char* sign : {"+", "-"})
        for (const std::string& name : order)
            expected.push_back(sign + name);
    EXPECT_EQ(calls, expected);
}

// The test-complete record takes 384 bytes of the serial queue's write half: it fits while
// exactly that much is left, and is dropped with one byte less.
TEST_F(AutomationTest, TestCompleteRecordFitsTheLastBytesOfTheQueue)
{
    struct Case
    {
        const char* name;
        // Bytes still unused in the write half when the record is sent.
        uint32_t left;
        const char* text;
        bool sent;
        std::string carried;
    };
    const std::string longText(300, 'k');
    const Case cases[] = {
        {"384 bytes left", 384, "fits", true, "fits"},
        {"383 bytes left", 383, "dropped", false, ""},
        {"null text", 1 << 20, nullptr, true, ""},
        {"300 characters", 1 << 20, longText.c_str(), true, std::string(255, 'k')},
    };
    static std::vector<std::string>* seen = nullptr;
    std::vector<std::string> texts;
    seen = &texts;
    const Events::ListenerDelegate listener(+[](const void* payload) {
        seen->push_back(static_cast<const SerialEvent::AutomationTestCompleteData*>(payload)->m_Text.c_str());
    });
    constexpr uint32_t kHalf = Events::LockFreeHalf::kAreaSize;
    for (const Case& c : cases)
    {
        EventSystem_Serial::Discard();
        texts.clear();
        {
            // A filler record of an unlisted kind brings the half to the bytes left.
            auto filler = Events::SerialSystem::Reserve(kHalf - c.left, 0);
            // The filler takes the whole half except the bytes wanted: with 384 left the record
            // fills it to the end. Its handle leaves scope before the next record is reserved.
            ASSERT_TRUE(filler) << c.name;
        }
        LockFreeQueueProbe probe;
        const uint32_t before = probe.Used();
        Automation::SendTestComplete(c.text);
        // A dropped record must leave the used count as it was, without a partial reservation.
        EXPECT_EQ(probe.Used(), before + (c.sent ? 384u : 0u)) << c.name;
        EventSystem_Serial::Discard(); // the filler is no record to publish
        if (!c.sent)
            continue;
        Events::Subscribe<SerialEvent::AutomationTestComplete>(listener);
        // The first record was discarded along with the filler, so the text is sent again into the
        // empty queue and its delivery is checked there.
        Automation::SendTestComplete(c.text);
        EventSystem_Serial::Publish();
        Events::Unsubscribe<SerialEvent::AutomationTestComplete>(listener);
        EXPECT_EQ(texts, std::vector<std::string>{c.carried}) << c.name;
    }
}

TEST_F(AutomationTest, ScriptSetsHoldEachPathOncePerSet)
{
    const std::string a = WriteFile("a.lua", ""), b = WriteFile("B.lua", "");
    const std::u16string pathA = Platform::Utf8ToUtf16(a), pathB = Platform::Utf8ToUtf16(b);
    std::u16string upperA = pathA;
    // The fifth character from the end of "a.lua" is the name's only letter before the dot. No
    // file is written under the changed path, so the set compares path text and does not ask the
    // file system.
    upperA[upperA.size() - 5] = u'A'; // ".../A.lua": another file name by case
    const std::string longName(300, 'n');
    struct Case
    {
        const char* name;
        std::function<void()> add;
        const char* set;
        size_t count;
    };
    // Each case fills a set of its own, so the counts cannot mix.
    const Case cases[] = {
        {"same path twice in one set",
         [&] { Automation::AddScript("One", pathA.c_str()), Automation::AddScript("One", pathA.c_str()); }, "One", 1},
        {"the same path in a second set", [&] { Automation::AddScript("Two", pathA.c_str()); }, "Two", 1},
        {"paths differing in case",
         [&] { Automation::AddScript("Case", pathA.c_str()), Automation::AddScript("Case", upperA.c_str()); }, "Case",
         2},
        {"a null path adds nothing, not even the set", [&] { Automation::AddScript("Null", nullptr); }, "Null", 0},
    };
    for (const Case& c : cases)
    {
        c.add();
        // Asking for the scripts of a set that does not exist gives an empty list.
        EXPECT_EQ(Automation::GetScripts(c.set).size(), c.count) << c.name;
    }
    EXPECT_EQ(Automation::GetScriptCount("One"), 1u);
    EXPECT_EQ(nullptr, Automation::FindScriptSet("Null"));
    EXPECT_EQ(nullptr, Automation::FindScriptSet("one")) << "names are case-sensitive";
    EXPECT_EQ(nullptr, Automation::FindScriptSet(nullptr));

    // A 300-character name is kept cut to 255; the full name then matches no set.
    const Automation::ScriptSet* cut = Automation::GetOrCreateScriptSet(longName.c_str());
    EXPECT_EQ(std::string(Automation::GetScriptSetName(cut)), longName.substr(0, 255));
    EXPECT_EQ(nullptr, Automation::FindScriptSet(longName.c_str()));
    EXPECT_EQ(cut, Automation::FindScriptSet(longName.substr(0, 255).c_str()));
    // The lookup compares the uncut name and misses, so a further set is made under the same
    // shortened name; a search for that name still finds the first one.
    EXPECT_NE(cut, Automation::GetOrCreateScriptSet(longName.c_str()));
    // Null names never match: each makes another set with an empty name.
    const Automation::ScriptSet* first = Automation::GetOrCreateScriptSet(nullptr);
    EXPECT_NE(first, Automation::GetOrCreateScriptSet(nullptr));
    EXPECT_STREQ(Automation::GetScriptSetName(first), "");
    // Three more sets have been made since, and the pointer from the beginning still holds.
    // Callers may keep such a pointer while sets are added.
    EXPECT_EQ(cut, Automation::FindScriptSet(longName.substr(0, 255).c_str())) << "sets stay where they are";

    // Clearing a parameter set that does not exist makes none; shut-down empties the sets.
    Automation::ClearParameterSet("Absent");
    EXPECT_EQ(nullptr, Automation::Parameters().FindSet("Absent"));
    Automation::AddScript("Startup", pathB.c_str());
    // Makes sure there is a set to remove, so the null after the shut-down means something.
    ASSERT_NE(nullptr, Automation::FindScriptSet("Startup"));
    Automation::Shutdown();
    EXPECT_EQ(nullptr, Automation::FindScriptSet("Startup"));
    // The shut-down removes sets with names of the caller's choice as well as Startup.
    EXPECT_EQ(nullptr, Automation::FindScriptSet("One"));
}
} // namespace AutomationSetTests
