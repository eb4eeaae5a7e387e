// The application's UI frame: CreateUI hands the manager one stream per named layer, the
// update job renders into them, the post-render step submits them, and DestroyUI takes them
// down after the manager.
#include "App/AppUI.h"
#include "App/ViewState.h"
#include "Graphics/FrameLists.h"
#include "Graphics/Renderer.h"
#include "Graphics/SubmissionList.h"
#include "KilnUI/Manager/UIManager.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(AppUIDraw, EveryNamedLayerSubmitsOneUISetAFrame)
{
    Graphics::EndCommandFrame();
    const uint32_t liveBuffers = Graphics::Renderer::GetLiveBufferCount();
    ASSERT_TRUE(App::CreateUI(1280, 720, 1.0f, 0, 0));
    KilnUI::KilnUI_UIManager* manager = KilnUI::KilnUI_UIManager::GetGlobal();
    ASSERT_NE(manager, nullptr);
    for (uint32_t layer = 0; layer < 8; ++layer)
        EXPECT_EQ(manager->GetLayerStream(layer) != nullptr, layer < 7) << layer;

    App::RenderTargetBlock targets{};
    targets.primaryColor = 7;
    for (int frame = 0; frame < 2; ++frame)
    {
        App::UIUpdateJob(0.016f, true, targets);
        App::UIPostRender();
        const char* names[4] = {};
        uint32_t counts[4] = {};
        ASSERT_EQ(Graphics::Renderer::CountSubmittedSetNames(names, counts, 4), 1u);
        EXPECT_STREQ(names[0], "UI");
        EXPECT_EQ(counts[0], 7u);
        EXPECT_EQ(Graphics::SubmissionList::GetEntries()[0].set->surface.targets[0], 7);
        Graphics::EndCommandFrame();
    }
    App::DestroyUI();
    Graphics::EndCommandFrame();
    EXPECT_EQ(KilnUI::KilnUI_UIManager::GetGlobal(), nullptr);
    EXPECT_EQ(Graphics::Renderer::GetLiveBufferCount(), liveBuffers);
}
