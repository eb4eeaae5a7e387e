// Scripts that destroy what the framework is walking: a context's update or input handler that
// destroys its own context or its parent, an animation's callbacks that destroy the animation's
// parent, a sort comparison that destroys the control being sorted. Each case runs under the
// sanitizers; what the script asks of the destroyed controls afterwards is a Lua error.
#include "ContextTestSupport.h"

#include "KilnUI/Core/ControlPass.h"
#include "KilnUI/Manager/InputStruct.h"

namespace
{
using KilnUITest::ContextTest;

constexpr const char* kRefused = "could not be called: the control was destroyed during this frame";

TEST_F(ContextTest, ScriptsThatDestroyWhatTheyStandIn)
{
    struct Case
    {
        const char* name;
        const char* innerScript; // the inner context's script
        const char* outerScript;
        int frames;
        bool input;          // a key goes to the contexts after the frames
        const char* refusal; // the method refused afterwards (its Lua name), or empty
    };
    const Case cases[] = {
        {"update destroys its own context",
         "ContextPtr:SetUpdate(function() ContextPtr:GetParent():DestroyChild(ContextPtr); Controls.X:SetText('a') end)",
         "x = 1", 2, false, "SetText"},
        {"update destroys its parent",
         "ContextPtr:SetUpdate(function() local box = ContextPtr:GetParent(); box:GetParent():DestroyChild(box); "
         "ContextPtr:SetHide(true) end)",
         "x = 1", 2, false, "SetHide"},
        {"input destroys its own context",
         "ContextPtr:SetInputHandler(function() ContextPtr:GetParent():DestroyChild(ContextPtr); "
         "ContextPtr:GetID(); return true end)",
         "x = 1", 0, true, "GetID"},
        {"anim step destroys the anim's parent", "x = 1",
         "Controls.S:RegisterAnimCallback(function(a) ContextPtr:DestroyChild(Controls.Box); a:Stop() end); "
         "Controls.S:Play()",
         3, false, "Stop"},
        {"anim end destroys the anim's parent and plays again", "x = 1",
         "Controls.S:RegisterEndCallback(function(a) ContextPtr:DestroyChild(Controls.Box); a:Play() end); "
         "Controls.S:Play()",
         30, false, "Play"},
        // A reload ends the thread the script runs in: it waits for the context's next update.
        {"update reloads its own context",
         "ContextPtr:SetUpdate(function() ContextPtr:Reload(); Controls.X:SetText('a') end)", "x = 1", 3, false, ""},
        {"sort destroys the sorted control", "x = 1",
         "Controls.Box:SortChildren(function(a, b) ContextPtr:DestroyChild(Controls.Box); return false end)", 1, false,
         ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Reports.clear();
        WriteFiles("Inner", "<Context><Label ID='X'/></Context>", c.innerScript);
        KilnUI::LuaContext* outer =
            Load("Outer",
                 std::string(R"(<Context Name="Outer"><Container ID="Box">)"
                             R"(<SlideAnim ID="S" Speed="10" Cycle="Once"/><Label ID="L1"/><Label ID="L2"/>)"
                             R"(<LuaContext ID="Inner" FileName=")") +
                     m_Folder.Path() + R"(/Inner"/></Container></Context>)",
                 c.outerScript);
        ASSERT_NE(outer, nullptr);
        for (int i = 0; i < c.frames; ++i)
            Update(0.2f);
        if (c.input)
        {
            KilnUI::ScopedUILock ui;
            m_Manager->ProcessInput(KilnUI::InputStruct::Key(0, 65));
        }
        EXPECT_EQ(KilnUI::GetHeldBackCount(), 0u) << "destroyed when the walk ended";
        // The outer context lives on and its script still answers.
        ASSERT_TRUE(Run(outer, "alive = ContextPtr:GetID()")) << Reports();
        EXPECT_EQ(Global(outer, "alive"), "Outer");
        if (*c.refusal)
            EXPECT_NE(Reports().find(std::string(c.refusal) + " " + kRefused), std::string::npos) << Reports();
        else
            EXPECT_EQ(Reports().find(kRefused), std::string::npos) << Reports();
        Unload(outer);
        m_Roots.clear();
    }
}
} // namespace
