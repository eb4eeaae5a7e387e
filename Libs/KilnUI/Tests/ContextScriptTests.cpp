// What scripts see of the framework: method tables and their signature texts, the control
// base's and the UI manager's methods, hostile scripts and layouts, and repeated cycles.
#include "ContextTestSupport.h"

#include "KilnUI/Core/UIObjectCache.h"
#include "KilnUI/Lua/Binding.h"
#include "KilnUI/Manager/InputStruct.h"
#include "LuaSystem/MemoryFigures.h"
#include "Platform/StandInTrace.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>

namespace
{
using KilnUITest::ContextTest;
using KilnUITest::kTwoLabels;

struct SignatureRow
{
    std::string type, method, text;
};

// Reads one row per line in the form type|method|text. A missing file or a line with fewer than
// two bars adds no row, which the caller notices through its check of the row count.
std::vector<SignatureRow> ReadSignatures()
{
    // The path is built from this source file's own path at compile time, so the fixture must
    // still be there when the test runs.
    std::ifstream file(std::filesystem::path(__FILE__).parent_path() / "Fixtures" / "MethodSignatures.txt");
    std::vector<SignatureRow> rows;
    std::string line;
    while (std::getline(file, line))
    {
        const size_t a = line.find('|');
        // Without a first bar, a + 1 wraps to 0 and this search finds nothing either, so the line
        // is dropped below. Bars after the second stay in the text: "A|B|x|y" gives "A", "B" and
        // "x|y".
        const size_t b = line.find('|', a + 1);
        if (a != std::string::npos && b != std::string::npos)
            rows.push_back({line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1)});
    }
    return rows;
}

// Returns the number of methods in the class's own table and how many of them are const, in that
// order.
template <typename C> std::pair<uint32_t, uint32_t> CountEntries()
{
    const TypeExposures::TypeDescriptor& descriptor = TypeExposures::ExposedClass<C>::GetTypeDescriptor();
    uint32_t constCount = 0;
    for (uint64_t i = 0; i < descriptor.m_uNumEntries; ++i)
        constCount += descriptor.m_aEntries[i].m_bConst ? 1u : 0u;
    return {static_cast<uint32_t>(descriptor.m_uNumEntries), constCount};
}

TEST_F(ContextTest, MethodTablesMatchTheirSignatureTexts)
{
    KilnUI::LuaContext* context =
        Load("Tables", R"(<Context Name="Tables"><Container ID="Box"/><Context ID="Plain"/></Context>)",
             R"(
        ContextPtr:SetInputHandler(function(r) record = r end, true)
        function Describe(object, name) return tostring(object[name]) end
    )");
    ASSERT_NE(context, nullptr);
    // Sending a key makes the script's input handler store its argument in the global `record`,
    // which the InputStruct rows need. The handler returns nothing, so the input counts as not
    // handled.
    ASSERT_TRUE(context->ProcessInput(KilnUI::InputStruct::Key(0, 1), {}) == false);
    const std::vector<SignatureRow> rows = ReadSignatures();
    // The sum of the table sizes checked below: 80 + 0 + 23 + 18 + 16 = 137. A method added to a
    // table needs a row in the fixture and a new count in both places.
    ASSERT_EQ(rows.size(), 137u);
    // Maps each type in the fixture to a Lua expression for a live object of that type. A type
    // missing here makes `at` throw, which fails the test.
    const std::map<std::string, std::string> instances = {{"ControlBase", "Controls.Box"},
                                                          {"LuaContext", "ContextPtr"},
                                                          {"KilnUI_UIManager", "UIManager"},
                                                          {"InputStruct", "record"}};
    for (const SignatureRow& row : rows)
    {
        // Reads the method as a field without calling it and turns it into text, so this compares
        // the signature text that a script would see.
        const std::string code = "r = Describe(" + instances.at(row.type) + ", '" + row.method + "')";
        ASSERT_TRUE(Run(context, code)) << code << Reports();
        EXPECT_EQ(Global(context, "r"), row.text) << row.type << "::" << row.method;
    }
    EXPECT_EQ(CountEntries<KilnUI::ControlBase>(), std::make_pair(80u, 20u));
    // The plain context has no methods of its own; what it offers to scripts comes from the
    // control base, as checked further down.
    EXPECT_EQ(CountEntries<KilnUI::ContextBase>(), std::make_pair(0u, 0u));
    EXPECT_EQ(CountEntries<KilnUI::LuaContext>(), std::make_pair(23u, 1u));
    EXPECT_EQ(CountEntries<KilnUI::KilnUI_UIManager>(), std::make_pair(18u, 2u));
    EXPECT_EQ(CountEntries<KilnUI::InputStruct>(), std::make_pair(16u, 16u));

    // A const manager offers only its two const methods; a plain context exactly the
    // control base's methods.
    {
        // The UI lock is taken before the Lua lock, the order Run uses as well. Taking them the
        // other way round on another thread could deadlock.
        KilnUI::ScopedUILock ui;
        LuaSystem::ScopedLock lua;
        lua_State* thread = context->GetThread()->GetThread();
        TypeExposures::PushInstanceConst<KilnUI::KilnUI_UIManager>(thread, m_Manager.get());
        lua_setglobal(thread, "constManager");
    }
    // Builds a Lua table such as names = {'A','B',}; Lua accepts the comma after the last item.
    std::string names = "names = {";
    for (const SignatureRow& row : rows)
        if (row.type == "ControlBase")
            names += "'" + row.method + "',";
    ASSERT_TRUE(Run(context, names + "}"));
    ASSERT_TRUE(Run(context, R"(
        local plain = ContextPtr:LookUpControl('Plain')
        local missing = 0
        for _, name in ipairs(names) do if plain[name] == nil then missing = missing + 1 end end
        plainOffers = missing .. "," .. tostring(plain.SetUpdate) .. "," .. tostring(plain.LookUpControl)
        local count = 0
        for _, name in ipairs({'DequeuePopup','DisablePopupQueue','GetHash','IsHideAll','IsPopupQueueDisabled',
                               'QueuePopup','Log','SetDrawControlBounds'}) do
            if constManager[name] ~= nil then count = count + 1 end
        end
        constOffers = count .. "," .. tostring(constManager:IsHideAll())
    )")) << Reports();
    // No control base method is missing, and SetUpdate and LookUpControl, which belong to the Lua
    // context, are nil on a plain one.
    EXPECT_EQ(Global(context, "plainOffers"), "0,nil,nil");
    // Of the eight names tried only IsHideAll and IsPopupQueueDisabled are found on the const
    // manager, and the first can also be called through it.
    EXPECT_EQ(Global(context, "constOffers"), "2,false");
}

TEST_F(ContextTest, ControlBaseAndManagerMethods)
{
    Platform::StandInTrace::Enable();
    KilnUI::LuaContext* context = Load("Methods", R"(<Context Name="Methods">
          <Container ID="Box" Size="40,30" ToolTip=""><Container ID="A"/><Container ID="B"/><Container ID="C"/></Container>
          <Container ID="Empty"/>
        </Context>)",
                                       "x = 1");
    ASSERT_NE(context, nullptr);
    {
        KilnUI::ScopedUILock ui;
        LuaSystem::ScopedLock lua;
        lua_State* thread = context->GetThread()->GetThread();
        // Installed as a bare global function and not as a method, so the scripts below pass nil
        // in its first place and the control second.
        lua_pushcfunction(thread, &KilnUI::KilnUI_UIManager::lPushModal);
        lua_setglobal(thread, "PushModal");
    }
    KilnUI::ControlBase* box = context->InternalLookUpControl("Box");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->IsToolTipEnabled()) << "an empty ToolTip attribute enables a tooltip";

    struct Case
    {
        const char* code;
        const char* expected; // the text of `r`
    };
    // The rows run in order on one context and build on each other. The tooltip is off when the
    // overlong one is refused, because the row before turned it off. The descending sort needs all
    // three children, so it comes before the row whose comparison destroys one and leaves 2.
    // Comparisons that always say true or raise an error must still keep all 3. The colour, the
    // log, the popup queue and the modal stack are checked after the loop.
    const Case cases[] = {
        {"local hidden = 0; Controls.Empty:RegisterWhenHidden(function() hidden = hidden + 1 end);"
         "Controls.Empty:SetShow(false); r = tostring(Controls.Empty:IsHidden()) .. hidden",
         "true1"},
        {"local hidden = 0; Controls.C:RegisterWhenHidden(function() hidden = hidden + 1 end);"
         "Controls.C:SetHide(true); Controls.C:SetHide(true); r = hidden",
         "2"},
        {"r = #Controls.Empty:GetChildren() .. ',' .. #Controls.Box:GetChildren()", "0,3"},
        {"Controls.Box:SetToolTipString(''); r = tostring(Controls.Box:IsToolTipEnabled())", "false"},
        {"Controls.Box:SetToolTipString(string.rep('x', 10000)); r = tostring(Controls.Box:IsToolTipEnabled())",
         "false"},
        {"Controls.Box:SetToolTipString('tip'); r = Controls.Box:GetToolTipString()", "tip"},
        {"local s = Controls.Box:GetSize(); r = s.x .. ',' .. s.y", "40,30"},
        {"Controls.Box:SetOffset{x = 3, y = 4}; local x, y = Controls.Box:GetOffsetVal(); r = x .. ',' .. y", "3,4"},
        {"Controls.Box:SetColor(1, 0, 0); r = 'set'", "set"},
        {"r = UIManager:GetHash('abc') .. ',' .. UIManager:GetHash('ABC')", "1552166763,1552166763"},
        {"UIManager:Log('one', 'two'); UIManager:Log('only'); r = 'logged'", "logged"},
        {"UIManager:QueuePopup(ContextPtr, nil); r = 'queued'", "queued"},
        {"PushModal(nil, Controls.Box, false); PushModal(nil, Controls.Box, 0); r = 'pushed'", "pushed"},
        {"local w, h = UIManager:GetScreenSizeVal(); r = w .. 'x' .. h", "1280x720"},
        {"Controls.Box:SortChildren(function() return true end); r = Controls.Box:GetNumChildren()", "3"},
        {"Controls.Box:SortChildren(function() error('no order') end); r = Controls.Box:GetNumChildren()", "3"},
        {"Controls.Box:SortChildren(function(a, b) return a:GetID() > b:GetID() end);"
         "local c = Controls.Box:GetChildren(); r = c[1]:GetID() .. c[2]:GetID() .. c[3]:GetID()",
         "CBA"},
        {"local n = 0; Controls.Box:SortChildren(function(a, b) n = n + 1;"
         "  if n == 2 then Controls.Box:DestroyChild(b) end; return true end);"
         "r = Controls.Box:GetNumChildren()",
         "2"},
        {"Controls.Box:SetSize{x = 0/0, y = 1e300}; r = 'sized'", "sized"},
        {"Controls.Box:SetOffset('x'); r = 'offset'", "offset"},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(Run(context, c.code)) << c.code << "\n" << Reports();
        EXPECT_EQ(Global(context, "r"), c.expected) << c.code;
    }
    // Red was given as 1, green and blue as 0, which are the two zero bytes in the middle. Alpha
    // was left out and comes out full.
    EXPECT_EQ(box->GetColorValue(), 0xFF0000FFu);
    const std::string log = ReadLog("UserInterface.log");
    // The line break is part of the search, so this also checks that a log line ends with a
    // carriage return and a line feed.
    EXPECT_NE(log.find("UILua: only\r\n"), std::string::npos);
    EXPECT_EQ(log.find("UILua: one"), std::string::npos) << "two texts write nothing";
    EXPECT_TRUE(m_Manager->IsInPopupQueue(context)) << "nil priority queues with 0";
    EXPECT_EQ(m_Manager->GetPopupPriority(context), 0u);
    // The same control is pushed twice, once with false and once with 0, and each push takes its
    // own entry.
    EXPECT_EQ(m_Manager->GetModalStackSize(), 2u) << "both pushes reach the stack";
    EXPECT_TRUE(m_Manager->IsTopModal(box));
    m_Manager->PopAllInterrupts();
    Platform::StandInTrace::Disable();
}

TEST_F(ContextTest, HostileScriptsAndLayoutsGiveErrorsNotCrashes)
{
    // A script outside the content folders, which would change the manager if it ran.
    KilnUITest::TempFolder outside;
    outside.Write("Outside.lua", "UIManager:DisablePopupQueue(true)");
    outside.Write("Outside.xml", "<Context/>");
    // The raw string keeps the single backslashes, so this name climbs with Windows separators,
    // while the script rows below climb with forward slashes.
    m_Folder.Write("Climb.xml", R"(<Context><LuaContext ID="Up" FileName="..\..\..\x"/></Context>)");
    // The handler asks for the opposite state each time it is called outside of loading, so a
    // single SetHide leads to further calls from within itself.
    KilnUI::LuaContext* context = Load("Hostile", R"(<Context Name="Hostile"><Container ID="Box"/></Context>)", R"(
        ContextPtr:SetShowHideHandler(function(hidden, init) if not init then ContextPtr:SetHide(not hidden) end end)
    )");
    ASSERT_NE(context, nullptr);
    struct Case
    {
        const char* code;
        const char* expected;
    };
    // The string must live as long as `cases`, which keeps only a pointer to its text. The inner
    // parentheses cut the call down to exactly one value, so tostring has an argument even when
    // the call returns nothing.
    const std::string outsideCall = "r = tostring((ContextPtr:LoadNewContext('" + outside.Path() + "/Outside')))";
    // A refused path gives nil and lets the script go on, while a table in place of the name
    // raises an error, which pcall turns into false. SetInputHandler(5) does not stop the script
    // either: the next statement still sets `r`, and the failure is looked for in the reports
    // below.
    const Case cases[] = {
        {"r = tostring((ContextPtr:LoadNewContext('../../../x')))", "nil"},
        {"r = tostring((ContextPtr:LoadNewContext('/etc/hosts')))", "nil"},
        {outsideCall.c_str(), "nil"},
        {"r = tostring(pcall(ContextPtr.LoadNewContext, ContextPtr, {}))", "false"},
        {"r = tostring((ContextPtr:LoadNewContext(string.rep('a', 100000))))", "nil"},
        {"ContextPtr:SetInputHandler(5); r = 'input'", "input"},
        {"r = tostring((LookUpControl(nil)))", "nil"},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(Run(context, c.code)) << c.code << "\n" << Reports();
        EXPECT_EQ(Global(context, "r"), c.expected) << c.code;
    }
    EXPECT_FALSE(m_Manager->IsPopupQueueDisabled()) << "the outside script did not run";
    EXPECT_NE(ReadLog("UserInterface.log").find("outside the content folders"), std::string::npos);
    // The wrong argument did not stop the script, so the error sink is where it shows.
    EXPECT_NE(Reports().find("LuaContext::SetInputHandler could not be called: received an invalid argument."),
              std::string::npos)
        << Reports();

    // A layout name that climbs out loads nothing.
    KilnUI::ContextBase* climb = context->LoadNewContext(Base("Climb").c_str());
    ASSERT_NE(climb, nullptr);
    auto* up = KilnUI::ContextBase::Cast(climb->InternalLookUpControl("Up"));
    ASSERT_NE(up, nullptr);
    // The inner context is still created and found by its ID, but nothing was loaded into it.
    EXPECT_EQ(up->GetNumChildren(), 0);

    // A show/hide handler that hides or shows its own context again.
    KilnUI::ScopedUILock ui;
    // The handler answers each call with the opposite state, so what is tested is that the nesting
    // comes to an end, not which state wins.
    context->SetHide(true);
    context->SetHide(false);
    // Update takes the UI lock again while this scope still holds it, so the test relies on a lock
    // that one thread can take twice.
    Update();
}

// Loads, updates and destroys the same context many times, then compares live objects, Lua threads
// and Lua memory with figures taken after a few warm-up rounds.
TEST_F(ContextTest, CyclesLeaveNothingBehind)
{
    // The files are written once and Load is not used, since it would put each context on the
    // fixture's list and keep it alive until TearDown.
    WriteFiles("Cycle", kTwoLabels, R"(
        Controls.Title:SetText("x")
        ContextPtr:SetUpdate(function() end)
        ContextPtr:SetShutdown(function() end)
    )");
    auto cycle = [this] {
        KilnUI::LuaContext* context = KilnUI::LuaContext::Create();
        // ASSERT_NE returns from the lambda only and needs a void function, so `cycle` must not
        // return a value.
        ASSERT_NE(context, nullptr);
        {
            KilnUI::ScopedUILock ui;
            context->InitializeFromFile(Base("Cycle").c_str());
            context->Update(0.1f);
            context->Shutdown();
        }
        context->DestroyControl();
    };
    // Looks a class cache up by its name, walking until the index gives null. A name that matches
    // no cache gives 0, so the names passed in must be exact. The 0u keeps both returns of one
    // type, as the deduced return type demands.
    auto inUse = [](const char* name) {
        for (uint32_t i = 0; KilnUI::GetClassCacheAt(i); ++i)
            if (std::strcmp(KilnUI::GetClassCacheAt(i)->GetName(), name) == 0)
                return KilnUI::GetClassCacheAt(i)->GetNumInUse();
        return 0u;
    };
    // Counts the entries of the global table Threads in the main state.
    auto threads = [this] {
        LuaSystem::ScopedLock lua;
        lua_State* main = m_System->GetMainState();
        lua_getglobal(main, "Threads");
        int count = 0;
        // Each round pops the value and leaves the key, from which lua_next finds the following
        // entry. The last call removes the key itself, so the pop after the loop takes only the
        // table and the stack ends as it began.
        for (lua_pushnil(main); lua_next(main, -2); lua_pop(main, 1))
            ++count;
        lua_pop(main, 1);
        return count;
    };
    auto memory = [this] {
        LuaSystem::ScopedLock lua;
        // A full collection comes first so that garbage is not counted; the figure returned is in
        // kilobytes.
        lua_gc(m_System->GetMainState(), LUA_GCCOLLECT, 0);
        return lua_gc(m_System->GetMainState(), LUA_GCCOUNT, 0);
    };
    // The first rounds may fill caches and tables that stay for later use, so the baselines are
    // taken only after five of them.
    for (int i = 0; i < 5; ++i)
        cycle();
    const uint32_t contexts = inUse("LuaContext");
    const uint32_t labels = inUse("TextControl");
    const int threadCount = threads();
    const int kilobytes = memory();
    for (int i = 0; i < 100; ++i)
        cycle();
    EXPECT_EQ(inUse("LuaContext"), contexts);
    EXPECT_EQ(inUse("TextControl"), labels);
    EXPECT_EQ(threads(), threadCount);
    // The slack of 8 KB allows for small shifts but not for a steady leak: 0.1 KB lost per round
    // would add 10 KB over 100 rounds.
    EXPECT_LE(memory(), kilobytes + 8) << "Lua memory stays flat";
}

// The control an enter callback grants the mouse-over to, from Lua.
KilnUI::ControlBase* g_pNestedGrantTarget = nullptr;

// A Lua C function receives only the state, so the target comes from the global above; with none
// set it does nothing. The 0 means no results for the script.
int GrantNestedFromLua(lua_State*)
{
    if (g_pNestedGrantTarget)
        g_pNestedGrantTarget->GrantedMouseOver();
    return 0;
}

TEST_F(ContextTest, AGrantInsideAnEnterCallbackDoesNothing)
{
    KilnUI::LuaContext* context = Load("Nested", R"(<Context Name="Nested">
          <Container ID="Outer" Size="40,30"><Container ID="Inner" Size="10,10"/></Container>
        </Context>)",
                                       R"(
        entered = ""
        Controls.Outer:RegisterMouseEnterCallback(function() entered = entered .. "outer;"; GrantNested() end)
        Controls.Inner:RegisterMouseEnterCallback(function() entered = entered .. "inner;" end)
        Controls.Inner:RegisterMouseExitCallback(function() entered = entered .. "left;" end)
    )");
    ASSERT_NE(context, nullptr);
    {
        KilnUI::ScopedUILock ui;
        LuaSystem::ScopedLock lua;
        lua_State* thread = context->GetThread()->GetThread();
        lua_pushcfunction(thread, &GrantNestedFromLua);
        // The script's callback looks GrantNested up when it runs, so defining it after the load
        // is early enough as long as no grant has happened yet.
        lua_setglobal(thread, "GrantNested");
    }
    KilnUI::ControlBase* outer = context->InternalLookUpControl("Outer");
    KilnUI::ControlBase* inner = context->InternalLookUpControl("Inner");
    ASSERT_TRUE(outer && inner);
    // Set before the grant, because Outer's enter callback calls GrantNested, which then grants
    // Inner while Outer's grant is still running.
    g_pNestedGrantTarget = inner;
    outer->GrantedMouseOver();
    EXPECT_EQ(Global(context, "entered"), "outer;") << Reports();
    EXPECT_TRUE(outer->HasMouseOver());
    EXPECT_FALSE(inner->HasMouseOver()) << "the nested grant did nothing";
    g_pNestedGrantTarget = nullptr;
    // The same grant now works because no callback is running: "inner;" and then "left;" are added
    // to the "outer;" from before.
    inner->GrantedMouseOver();
    inner->LostMouseOver();
    EXPECT_EQ(Global(context, "entered"), "outer;inner;left;");
    outer->LostMouseOver();
}
} // namespace

namespace
{
// A mod's files (a layout and script imported over the game's resolve into the mods' folder)
// load like content; a folder that is neither stays refused.
TEST_F(ContextTest, FilesInTheModsFolderLoadLikeContent)
{
    // A second temporary folder, outside the one that SetUp added as content root, so its files
    // start out refused.
    KilnUITest::TempFolder mods;
    mods.Write("Menu.xml", "<Context><Label ID='Title'/></Context>");
    mods.Write("Menu.lua", "Controls.Title:SetText('from the mod'); ran = true");
    KilnUI::LuaContext* host = Load("Host", "<Context/>", "x = 1");
    ASSERT_NE(host, nullptr);
    const std::string load = "r = tostring(ContextPtr:LoadNewContext('" + mods.Path() + "/Menu') ~= nil)";
    ASSERT_TRUE(Run(host, load));
    EXPECT_EQ(Global(host, "r"), "false");
    EXPECT_NE(ReadLog("UserInterface.log").find("outside the content folders"), std::string::npos)
        << "refused before the folder is a mods folder";
    // Only this call lies between the refused load and the one that works, so the new root counts
    // from the next load on.
    m_Manager->AddModRoot(KilnUITest::ToU16(mods.Path()).c_str());
    // Gives the text "false" if the load fails and the number of children if it works, here "1"
    // for the single label.
    ASSERT_TRUE(Run(host, "menu = ContextPtr:LoadNewContext('" + mods.Path() +
                              "/Menu'); "
                              "r = tostring(menu ~= nil and menu:GetNumChildren())"))
        << Reports();
    EXPECT_EQ(Global(host, "r"), "1") << "the mod's layout";
    // The reports have been collected since the start of the test, so this also shows that the
    // refused load went to the log only and not to the error sink.
    EXPECT_TRUE(m_Reports.empty()) << Reports();
}
} // namespace
