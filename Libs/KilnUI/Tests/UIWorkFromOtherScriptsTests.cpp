// A LuaEvents handler in a UI context that changes the UI, raised by a script that holds only
// the Lua lock (the automation harness, a gameplay script): the handler runs and the UI
// changes, with the locks taken in their order and nothing left held.
#include "ContextTestSupport.h"

#include "KilnUI/Controls/TextControl/TextControl.h"
#include "LuaSystem/LuaOnlyEvents.h"

namespace
{
using KilnUITest::ContextTest;

TEST_F(ContextTest, LuaEventsFromAnotherScriptMayChangeTheUI)
{
    KilnUI::LuaContext* ui = Load(
        "Menu", "<Context><Label ID='Title' String='old'/><Container ID='Box'><Label ID='Gone'/></Container></Context>",
        "x = 1");
    KilnUI::LuaContext* other = Load("Other", "<Context/>", "x = 1");
    ASSERT_NE(ui, nullptr);
    ASSERT_NE(other, nullptr);
    for (KilnUI::LuaContext* context : {ui, other})
        ASSERT_TRUE(LuaSystem::InstallLuaEvents(context->GetThread()->GetThread()));
    ASSERT_TRUE(Run(ui, "LuaEvents.SetTitle.Add(function(text) Controls.Title:SetText(text); "
                        "Controls.Box:DestroyChild(Controls.Gone); heard = text end)"));
    {
        // As the automation script runs: the Lua lock only.
        LuaSystem::ScopedLock lua;
        ASSERT_TRUE(LuaSystem::RunString(other->GetThread()->GetThread(), "LuaEvents.SetTitle('new')")) << Reports();
    }
    EXPECT_EQ(KilnUI::GetUILockCount(), 0);
    EXPECT_FALSE(LuaSystem::IsHeldByThisThread());
    EXPECT_EQ(Global(ui, "heard"), "new");
    auto* title = static_cast<KilnUI::TextControl*>(ui->InternalLookUpControl("Title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetText(), "new");
    EXPECT_EQ(ui->InternalLookUpControl("Box")->GetNumChildren(), 0);
    EXPECT_TRUE(m_Reports.empty()) << Reports();
}
} // namespace
