// Editing a context's files while the UI runs reloads the context.
#include "ContextTestSupport.h"

#include <chrono>
#include <functional>
#include <thread>

namespace
{
using KilnUITest::ContextTest;

// Rewrites a file and moves its write time forward, so every edit is seen as a change.
void Rewrite(const std::string& path, const std::string& text)
{
    // Static, so the offset grows across all tests in the process: the first edit is stamped one
    // second ahead, the second two. Two edits within one clock tick still get different times.
    static int s_edits = 0;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    // The temporary stream above is closed at the end of its own statement. Were it still open
    // here, a late flush could replace the time set by this call.
    std::filesystem::last_write_time(path,
                                     std::filesystem::file_time_type::clock::now() + std::chrono::seconds(++s_edits));
}

// Runs the manager's watcher until `done` holds; false after a few seconds.
bool PollWatcher(KilnUI::KilnUI_UIManager& manager, const std::function<bool()>& done)
{
    // The steady clock keeps the limit at five seconds even if the system time is changed during
    // the run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline)
    {
        // The watcher runs on the calling thread and before the condition is tested, so a reload
        // made by this call is seen in the same pass.
        manager.UpdateWatcher();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Both handlers leave traces that C++ can read: the init handler logs its argument and IsHotLoad,
// and the shutdown handler sets the popup queue flag.
const char* const kReloadScript = R"(
    ContextPtr:SetInitHandler(function(hot) UIManager:Log("init " .. tostring(hot) .. " " .. tostring(ContextPtr:IsHotLoad())) end)
    ContextPtr:SetShutdown(function() UIManager:DisablePopupQueue(true) end)
)";

TEST_F(ContextTest, EditingTheScriptReloadsTheContext)
{
    KilnUI::LuaContext* context = Load("Hot", KilnUITest::kTwoLabels, kReloadScript);
    ASSERT_NE(context, nullptr);
    ASSERT_NE(context->GetThread(), nullptr);
    // On the first load both the argument and IsHotLoad are false; after the edits the log must
    // also hold a line with both true.
    EXPECT_NE(ReadLog("UserInterface.log").find("UILua: init false false"), std::string::npos);
    const std::string script = m_Folder.Path() + "/Hot.lua";
    for (int edit = 1; edit <= 2; ++edit)
    {
        SCOPED_TRACE(edit);
        // Cleared in each pass, so that finding it set afterwards proves the shutdown handler ran
        // for this edit and not for an earlier one.
        m_Manager->DisablePopupQueue(false);
        const uint32_t before = context->GetThreadGeneration();
        // The appended line gives each pass its own value, so reading "2" in the second pass
        // proves that the new text ran and not the text of the first.
        Rewrite(script, std::string(kReloadScript) + "edits = " + std::to_string(edit) + "\n");
        ASSERT_TRUE(PollWatcher(*m_Manager, [&] { return Global(context, "edits") == std::to_string(edit); }))
            << Reports();
        EXPECT_TRUE(m_Manager->IsPopupQueueDisabled()) << "the shutdown handler ran";
        EXPECT_EQ(context->GetThreadGeneration(), before + 1) << "a new thread";
        EXPECT_NE(context->GetThread(), nullptr);
        // The flag is up only while the reload runs: the init handler saw true, and here it is
        // false again.
        EXPECT_FALSE(m_Manager->IsHotLoad());
        EXPECT_TRUE(context->IsInitialized());
        EXPECT_NE(context->InternalLookUpControl("Title"), nullptr);
    }
    EXPECT_NE(ReadLog("UserInterface.log").find("UILua: init true true"), std::string::npos);
}

TEST_F(ContextTest, BrokenLayoutsReloadWithoutControlsAndRecover)
{
    KilnUI::LuaContext* context = Load("Broken", KilnUITest::kTwoLabels, "runs = (runs or 0) + 1\nran = true\n");
    ASSERT_NE(context, nullptr);
    const std::string layout = m_Folder.Path() + "/Broken.xml";
    // The text stops inside the Label tag, so it cannot be parsed as XML.
    Rewrite(layout, "<Context><Label ID=\"Title\"");
    // Title going missing is the sign of the reload: a broken layout does not keep the controls of
    // the last good one.
    ASSERT_TRUE(PollWatcher(*m_Manager, [&] { return context->InternalLookUpControl("Title") == nullptr; }));
    EXPECT_EQ(Global(context, "ran"), "true") << "the script still runs";
    Rewrite(layout, KilnUITest::kTwoLabels);
    ASSERT_TRUE(PollWatcher(*m_Manager, [&] { return context->InternalLookUpControl("Title") != nullptr; }))
        << "the fixed layout loads by itself";

    // A plain context with a broken layout stays uninitialised but watched.
    m_Folder.Write("PlainBroken.xml", "<Context");
    KilnUI::ContextBase* plain = KilnUI::ContextBase::Create();
    // Listed only for TearDown, which shuts it down and destroys it; unlike Load, this does not
    // add it to the manager's roots.
    m_Roots.push_back(plain);
    plain->SetBaseFileName(Base("PlainBroken").c_str());
    {
        KilnUI::ScopedUILock ui;
        plain->Initialize();
    }
    EXPECT_FALSE(plain->IsInitialized());
    Rewrite(m_Folder.Path() + "/PlainBroken.xml", R"(<Context Name="Fixed"/>)");
    ASSERT_TRUE(PollWatcher(*m_Manager, [&] { return plain->IsInitialized(); }));
    // The new layout gives a Name but no ID, so the ID is the reload text with the path without
    // its extension, and the line break at the end is part of it.
    EXPECT_STREQ(plain->GetID(), ("Context Reloaded: " + m_Folder.Path() + "/PlainBroken\n").c_str())
        << "a context without an ID is named by its reload";
}
} // namespace

namespace
{
TEST_F(ContextTest, AChangedStyleFileIsReadAtTheNextReload)
{
    const std::string styles = m_Folder.Write("Styles.xml", R"(<S><Big FontSize="30"/></S>)");
    m_Manager->LoadStyleDoc(KilnUITest::ToU16(styles).c_str());
    KilnUI::LuaContext* context = Load("Styled", R"(<Context Name="Styled" Style="Big"/>)", "x = 1");
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->GetDefaultFontSize(), 30);
    Rewrite(styles, R"(<S><Big FontSize="40"/></S>)");
    EXPECT_EQ(context->GetDefaultFontSize(), 30) << "nothing reads it before a reload";
    Rewrite(m_Folder.Path() + "/Styled.lua", "x = 2");
    ASSERT_TRUE(PollWatcher(*m_Manager, [&] { return Global(context, "x") == "2"; }));
    // Only the script was touched after the style edit, yet the size goes from 30 to 40, so a
    // reload for one file also reads the changed style file.
    EXPECT_EQ(context->GetDefaultFontSize(), 40);
}
// A layout root whose style names itself through another: the context loads with what the
// chain gave it, its script runs, and the loop is logged once.
TEST_F(ContextTest, ALayoutRootWhoseStyleLoopsStillLoads)
{
    const std::string styles =
        m_Folder.Write("Styles.xml", R"(<S><Big Style="Bigger" FontSize="30"/><Bigger Style="Big"/></S>)");
    m_Manager->LoadStyleDoc(KilnUITest::ToU16(styles).c_str());
    KilnUI::LuaContext* context =
        Load("Looped", R"(<Context Name="Looped" Style="Big"><Image ID="I" Style="Bigger"/></Context>)", "x = 1");
    ASSERT_NE(context, nullptr);
    // Big supplies 30 itself and Bigger adds no size, so cutting the chain where it returns to Big
    // loses nothing.
    EXPECT_EQ(context->GetDefaultFontSize(), 30);
    EXPECT_EQ(Global(context, "x"), "1");
    const std::string log = ReadLog("UserInterface.log");
    const std::string line = "Style loop in " + styles + ": Big -> Bigger -> Big";
    EXPECT_NE(log.find(line), std::string::npos) << log;
    // The image enters the loop at Bigger, so its line lists the same styles from that starting
    // point.
    EXPECT_NE(log.find("Style loop in " + styles + ": Bigger -> Big -> Bigger"), std::string::npos) << log;
}
} // namespace
