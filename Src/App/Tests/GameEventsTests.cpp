// GameEvents over two script contexts and the native raises: entries per context, handlers
// of every context reached by every raise, the five folds, handler errors and list changes
// during a raise, and the shared metatables closed to scripts.
#include "App/Tests/TestTimeLimits.h"
#include "App/GameCoreSupport/Host/GameCore_ScriptSystem.h"
#include "App/Scripting/AppLuaScriptSystem.h"
#include "App/Scripting/GameEvents.h"
#include "App/Scripting/ScriptingServicesLocal.h"
#include "App/Scripting/Tests/ScriptTestSupport.h"
#include "KilnUI/Core/UILock.h"
#include "KilnUI/Manager/UIManager.h"
#include "LuaSystem/ErrorReporting.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaThread.h"
#include "LuaSystem/ProtectedCall.h"
#include "LuaSystem/ScriptLoading.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace GameEventsTests
{
using Context = std::unique_ptr<LuaSystem::LuaThread>;

using ErrorLines = ScriptTestSupport::ErrorCapture;

// Runs the code, then gives the value of the expression as text.
std::string RunIn(lua_State* thread, const std::string& code, const std::string& expression)
{
    // Code and expression run as one chunk, so locals of the code are visible to the expression,
    // and the line break keeps a closing comment from swallowing it. The result goes through the
    // global __r of that context. A chunk that fails gives "<error>", which none of the cases
    // expects.
    if (!LuaSystem::RunString(thread, (code + "\n__r = tostring(" + expression + ")").c_str()))
        return "<error>";
    LuaSystem::ScopedLock lock;
    lua_getglobal(thread, "__r");
    // The text is copied before the pop, since Lua may free a string once it is off the stack.
    std::string text = lua_isstring(thread, -1) ? lua_tostring(thread, -1) : "<none>";
    lua_pop(thread, 1);
    return text;
}

// Runs the handlers fixture in one context, which then holds its own copies of them.
bool LoadHandlers(lua_State* thread)
{
    std::ifstream file(std::string(AUREVANT_SOURCE_DIR) + "/Src/App/Tests/Fixtures/Handlers.lua", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // An unreadable file gives empty text and so false, which stops SetUp. The chunk name is what
    // error messages show as the source.
    return !text.empty() && LuaSystem::RunBuffer(thread, text.data(), text.size(), "Handlers.lua");
}

// Uses the "%.14g" form in which Lua 5.1 prints numbers, so both sides are rounded alike. 0.1f +
// 0.2f gives "0.30000001192093", while the same sum in doubles would give "0.3".
std::string FloatText(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.14g", double(value));
    return text;
}

// Two contexts of one script system, each with its own globals and its own copies of the handlers,
// so a test can tell which context a handler ran in.
class GameEventsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The services are installed before the script system is created and removed after it is
        // deleted.
        App::ScriptingServicesLocal::Install();
        m_pSystem = App::AppLuaScriptSystem::Create();
        ASSERT_NE(m_pSystem, nullptr);
        m_A = NewContext();
        m_B = NewContext();
        ASSERT_TRUE(LoadHandlers(A()));
        ASSERT_TRUE(LoadHandlers(B()));
    }
    void TearDown() override
    {
        // The contexts were created by the system, so they are released while it still exists.
        m_A.reset();
        m_B.reset();
        App::AppLuaScriptSystem::Delete();
        App::ScriptingServicesLocal::Remove();
    }
    Context NewContext()
    {
        Context context(m_pSystem->CreateContext(0));
        m_pSystem->InitializeContext(context.get());
        return context;
    }
    lua_State* A() const { return m_A->GetThread(); }
    lua_State* B() const { return m_B->GetThread(); }

    App::AppLuaScriptSystem* m_pSystem = nullptr;
    Context m_A, m_B;
};

TEST_F(GameEventsTest, RaisesFromEveryContextReachEveryHandler)
{
    ErrorLines errors;
    // Each case runs inA, then inB together with the expression. All cases share the two contexts,
    // so each uses event names of its own; a reused name would bring in handlers left by an
    // earlier case.
    struct Case
    {
        const char* what;
        const char* inA;        // run in context A first
        const char* inB;        // then in B
        const char* expression; // evaluated in B
        // Several results are often joined without a separator: "true0" is a Call that gave true
        // and a Count of 0. It is a std::string because one expected value is worked out at run
        // time.
        std::string expected;
    };
    // An event without handlers gives nil, while one whose handlers all fail gives each fold's
    // start value: true for TestAll, false for TestAny and 0 for the sums. Handlers.Zero counts as
    // true because in Lua only nil and false are false. The integer sum wraps at 32 bits:
    // 2147483647 + 1 gives -2147483648. In the Shrink case, "11" is a sum of 1 from the handler
    // that still ran, followed by a count of 1.
    const Case cases[] = {
        {"any name gives an entry", "", "", "type(GameEvents.Anything) .. type(GameEvents[7])", "tabletable"},
        {"one entry per context and name", "EntryA = tostring(GameEvents.Same)", "EntryB = tostring(GameEvents.Same)",
         "tostring(GameEvents.Same) == EntryB", "true"},
        {"A's handler is reached from B; B counts only its own", "GameEvents.Reach.Add(Handlers.Remember)", "",
         "tostring(GameEvents.Reach.Call(5)) .. GameEvents.Reach.Count()", "true0"},
        {"no handlers: every raise gives nil", "", "",
         "tostring(GameEvents.None.Call()) .. tostring(GameEvents.None.TestAll()) .. "
         "tostring(GameEvents.None.TestAny()) .. tostring(GameEvents.None.Accumulate()) .. "
         "tostring(GameEvents.None.AccumulateINT())",
         "nilnilnilnilnil"},
        {"handlers that all fail", "GameEvents.Fail.Add(Handlers.Boom)", "GameEvents.Fail.Add(Handlers.Bang)",
         "tostring(GameEvents.Fail.Call()) .. tostring(GameEvents.Fail.TestAll()) .. "
         "tostring(GameEvents.Fail.TestAny()) .. GameEvents.Fail.Accumulate() .. "
         "GameEvents.Fail.AccumulateINT()",
         "truetruefalse00"},
        {"1.5 and 2.25", "GameEvents.Sum.Add(Handlers.OneAndAHalf)", "GameEvents.Sum.Add(Handlers.TwoAndAQuarter)",
         "GameEvents.Sum.Accumulate() .. ' ' .. GameEvents.Sum.AccumulateINT()", "3.75 3"},
        {"0.1 and 0.2 add as 32-bit floats", "GameEvents.Small.Add(Handlers.PointOne)",
         "GameEvents.Small.Add(Handlers.PointTwo)", "GameEvents.Small.Accumulate()", FloatText(0.1f + 0.2f)},
        {"a numeric string counts, a table does not", "GameEvents.Odd.Add(Handlers.NumericText)",
         "GameEvents.Odd.Add(Handlers.Table)", "GameEvents.Odd.AccumulateINT() .. ' ' .. GameEvents.Odd.Accumulate()",
         "2 2"},
        {"the integer sum wraps", "GameEvents.Wrap.Add(Handlers.Largest)", "GameEvents.Wrap.Add(Handlers.One)",
         "GameEvents.Wrap.AccumulateINT()", "-2147483648"},
        {"nothing returned is nil", "GameEvents.Quiet.Add(Handlers.Nothing)", "",
         "tostring(GameEvents.Quiet.Call()) .. tostring(GameEvents.Quiet.TestAny()) .. "
         "GameEvents.Quiet.Accumulate() .. GameEvents.Quiet.AccumulateINT()",
         "falsefalse00"},
        {"any true, all true", "GameEvents.Mixed.Add(Handlers.Zero)", "GameEvents.Mixed.Add(Handlers.False)",
         "tostring(GameEvents.Mixed.TestAny()) .. tostring(GameEvents.Mixed.TestAll())", "truefalse"},
        {"one Remove takes every copy", "",
         "local f = Handlers.Nothing\nGameEvents.Twice.Add(f)\nGameEvents.Twice.Add(f)\n"
         "GameEvents.Twice.Add(print)\nGameEvents.Twice.Remove(f)\nGameEvents.Twice.Remove(nil)",
         "GameEvents.Twice.Count()", "1"},
        {"RemoveAll", "", "GameEvents.Gone.Add(print)\nGameEvents.Gone.Add(print)\nGameEvents.Gone.RemoveAll()",
         "GameEvents.Gone.Count() .. tostring(GameEvents.Gone.Call())", "0nil"},
        {"a handler added during a raise waits for the next", "", "GameEvents.Grow.Add(Handlers.AddDuringRaise)",
         "tostring(GameEvents.Grow.Call()) .. GameEvents.Grow.Count()", "false2"},
        {"a handler removed during a raise fails (reported), the rest run", "",
         "GameEvents.Shrink.Add(Handlers.RemoveOneDuringRaise)\nGameEvents.Shrink.Add(Handlers.One)",
         "GameEvents.Shrink.AccumulateINT() .. GameEvents.Shrink.Count()", "11"},
        {"':' passes the entry first; Add and Remove take their last argument",
         "GameEvents.Colon:Add(Handlers.FirstIsEntry)", "", "GameEvents.Colon:AccumulateINT(4)", "0"},
        {"handlers see their own context's globals", "Mine = 'A'\nGameEvents.Env.Add(Handlers.SeeMine)",
         "Mine = 'B'\nGameEvents.Env.Call()", "Seen", "nil"},
        {"the raise returns exactly one value", "GameEvents.One.Add(Handlers.Three)", "",
         "select('#', GameEvents.One.Call(1, 2, 3)) .. select('#', GameEvents.None2.Call())", "11"},
        {"shared metatables are closed", "", "",
         "tostring(getmetatable(GameEvents)) .. type(getmetatable(GameEvents.Meta)) .. "
         "tostring(pcall(setmetatable, GameEvents.Meta, {}))",
         "falsetablefalse"},
    };
    for (const Case& c : cases)
    {
        // A's code has to work before B's part means anything, so an error here ends the test.
        ASSERT_EQ(RunIn(A(), c.inA, "true"), "true") << c.what;
        EXPECT_EQ(RunIn(B(), c.inB, c.expression), c.expected) << c.what;
    }
    // The raise came from B with 5, but the handler belongs to A and wrote to A's globals.
    EXPECT_EQ(RunIn(A(), "", "Remembered"), "5");
    // The texts carry the tables' addresses, so different texts mean that each context has an
    // entry of its own for the same name.
    EXPECT_NE(RunIn(A(), "", "EntryA"), RunIn(B(), "", "EntryB"));
    // The handler added during the raise has not run, as that event was never raised again.
    EXPECT_EQ(RunIn(B(), "", "Added"), "0");
    EXPECT_EQ(RunIn(A(), "", "Seen"), "A");
    // Raised from A, the first argument is A's own entry.
    EXPECT_EQ(RunIn(A(), "", "GameEvents.Colon:AccumulateINT(4)"), "4");
    // "boom", "bang" (five raises each) and the removed handler's failed call.
    EXPECT_EQ(errors.lines.size(), 11u);
}

TEST_F(GameEventsTest, NativeRaisesAndReinstalledContexts)
{
    ErrorLines errors;
    // The start values differ from false and 0, so a value that was cleared can be told from one
    // left alone.
    bool flag = true;
    float sum = 1.0f;
    int32_t count = 5;
    EXPECT_FALSE(GameEvents::Call("Native", nullptr, &flag));
    EXPECT_FALSE(flag); // cleared even without a handler
    flag = true;
    EXPECT_FALSE(GameEvents::CallTestAll("Native", nullptr, &flag));
    EXPECT_TRUE(flag); // left as it was
    EXPECT_FALSE(GameEvents::CallAccumulate("Native", nullptr, &sum));
    EXPECT_EQ(sum, 1.0f);

    ASSERT_EQ(RunIn(A(), "GameEvents.Native.Add(Handlers.Describe)", "true"), "true");
    ASSERT_EQ(RunIn(B(), "GameEvents.Native.Add(Handlers.One)", "true"), "true");
    // One list serves several raises, none of which frees it; the test deletes it once it is done
    // with it.
    TypedDataVariantParameters* arguments = TypedDataVariantParameters::Create(0);
    ASSERT_NE(arguments, nullptr);
    arguments->PushInt(7);
    arguments->PushFloat(0.5f);
    arguments->PushString("word", 4);
    arguments->PushBool(true);
    EXPECT_TRUE(GameEvents::CallAccumulate("Native", arguments, &sum));
    // The sum goes on from the caller's value: 1.0 + 2.5 from Describe + 1 from One = 4.5.
    EXPECT_EQ(sum, 4.5f);
    EXPECT_EQ(RunIn(A(), "", "Got"), "7 0.5 word true");
    EXPECT_TRUE(GameEvents::CallAccumulateINT("Native", arguments, &count));
    EXPECT_EQ(count, 5 + 3);
    flag = false;
    EXPECT_TRUE(GameEvents::Call("Native", arguments, &flag));
    EXPECT_TRUE(flag);
    // The two handlers add 3 again. INT_MAX + 1 wraps to INT_MIN, and the other 2 give INT_MIN +
    // 2. The null list is a raise without arguments.
    count = INT_MAX;
    EXPECT_TRUE(GameEvents::CallAccumulateINT("Native", nullptr, &count));
    EXPECT_EQ(count, INT_MIN + 2);
    ASSERT_EQ(RunIn(B(), "GameEvents.Native.Add(Handlers.False)", "true"), "true");
    // Starting from false shows that the raise itself sets true; TestAll then has to turn that
    // true back to false because of the new handler.
    flag = false;
    EXPECT_TRUE(GameEvents::CallTestAny("Native", nullptr, &flag));
    EXPECT_TRUE(flag);
    EXPECT_TRUE(GameEvents::CallTestAll("Native", nullptr, &flag));
    EXPECT_FALSE(flag);
    TypedDataVariantParameters::Delete(arguments);
    // A null name is looked up as nil: reported, and nothing ran.
    EXPECT_FALSE(GameEvents::CallTestAny(nullptr, nullptr, &flag));
    // The null name's error is the only one so far, so none of the raises above reported anything.
    EXPECT_TRUE(errors.lines.size() == 1u) << errors.lines.size();

    // A re-installed context starts empty; its old handlers go with the next collection.
    EXPECT_TRUE(GameEvents::Install(B()));
    EXPECT_EQ(RunIn(B(), "", "GameEvents.Native.Count()"), "0");
    {
        LuaSystem::ScopedLock lock;
        // A full collection on the shared main state, made under the Lua lock.
        lua_gc(m_pSystem->GetMainState(), LUA_GCCOLLECT, 0);
    }
    sum = 0.0f;
    EXPECT_TRUE(GameEvents::CallAccumulate("Native", nullptr, &sum));
    // Only Describe's 2.5 is left; the 1 that One used to add is gone along with B's old handlers.
    EXPECT_EQ(sum, 2.5f);
    EXPECT_FALSE(GameEvents::Install(nullptr));
}
// The gameplay library raises from its own thread while the main thread updates the UI, whose
// handlers call Lua: both take the UI lock before the Lua lock, so neither waits on the other
// for ever, and the lock-order check (it stops the program) stays quiet.
TEST_F(GameEventsTest, RaisesFromAnotherThreadDuringUIUpdates)
{
    KilnUI::KilnUI_UIManager manager;
    KilnUI::KilnUI_UIManager::SetGlobal(&manager);
    ASSERT_EQ(RunIn(A(), "GameEvents.TestAny.Add(Handlers.CountRaise)\nOnUpdate = Handlers.OnUpdate", "true"), "true");
    GameCore::IGameCoreScriptSystem* scripts = GameCoreScriptSystem::Get();
    constexpr int kRaises = 1000;
    std::atomic<bool> done{false};
    // launch::async forces a real second thread, as a deferred task would not start until get().
    // The lambda uses this function's locals by reference, so they have to outlive it.
    auto raiser = std::async(std::launch::async, [&] {
        int answeredTrue = 0;
        for (int i = 1; i <= kRaises; ++i)
        {
            GameCore::ITypedDataVariantParameters* list = scripts->CreateEmptyArgumentList();
            list->PushInt(i);
            bool answer = false;
            // The locks are held around the raise only; the argument list is made and destroyed
            // outside them.
            scripts->Lock();
            if (scripts->TestAnyGameEvent("TestAny", list, &answer) && answer)
                ++answeredTrue;
            scripts->Unlock();
            scripts->DestroyArgumentList(list);
        }
        // Set after the last raise, so the main thread keeps updating for as long as raises can
        // still come.
        done = true;
        return answeredTrue;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(AppTestTime::Scaled(60));
    while (!done)
    {
        {
            // The UI lock is taken first and the Lua lock second. The inner block releases both
            // before the yield, in reverse order, so the raising thread gets its chance.
            KilnUI::ScopedUILock ui;
            LuaSystem::ScopedLock lua;
            lua_getglobal(A(), "OnUpdate");
            LuaSystem::ProtectedCall(A(), 0, 0);
        }
        if (std::chrono::steady_clock::now() > deadline)
        {
            ADD_FAILURE() << "the raises did not finish: deadlock";
            // Ending the program is the only way out here: the future's destructor waits for its
            // task and would hang on a blocked thread.
            std::abort();
        }
        std::this_thread::yield();
    }
    // Of the 1000 raises exactly one was answered with true. get() also waits for the thread to
    // end, so nothing raises any more when the manager is taken away below.
    EXPECT_EQ(raiser.get(), 1);
    KilnUI::KilnUI_UIManager::SetGlobal(nullptr);
    // No raise was lost between the threads. The lines after it show that the updates really ran
    // and that both locks were given back.
    EXPECT_EQ(RunIn(A(), "", "Raised"), "1000");
    EXPECT_NE(RunIn(A(), "", "Updates"), "0");
    EXPECT_EQ(KilnUI::GetUILockCount(), 0);
    EXPECT_FALSE(LuaSystem::IsHeldByThisThread());
    // The instance obtained from Get goes before TearDown deletes the script system.
    GameCoreScriptSystem::DestroyInstance();
}
} // namespace GameEventsTests
