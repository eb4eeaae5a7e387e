#pragma once
// A renderer started over the software device for the world view's resource tests; the
// render globals' targets go before it stops, and no device object may be left behind.
#include "Graphics/Common/RenderGlobals.h"
#include "Graphics/Renderer.h"
#include "Graphics/SubmissionList.h"

#include "D3D12/D3D12Test.h"
#include "Window/Window.h"

#include <gtest/gtest.h>

#include <string>

struct WorldViewTestRenderer
{
    void Start()
    {
        D3D12Test::TakeDeviceErrors();
        Window::ResetForTests();
        ASSERT_TRUE(Window::RegisterClass("WorldViewRendererTest", &Window::DefWindowProc));
        Window::Handle window =
            Window::CreateWindowEx(0, "WorldViewRendererTest", u"t", Window::WS_POPUP, 0, 0, 64, 48);
        live = D3D12Test::GetLiveObjectCount();
        Graphics::Renderer::StartupParams params;
        params.windowed = 1;
        params.window = window;
        params.width = 64;
        params.height = 48;
        ASSERT_EQ(Graphics::Renderer::Startup(params), 0);
        started = true;
    }
    void Stop()
    {
        Graphics::SubmissionList::EndFrame();
        RenderGlobals::ReleaseTargets();
        if (started)
            Graphics::Renderer::Shutdown();
        started = false;
        EXPECT_EQ(D3D12Test::GetLiveObjectCount(), live);
        Graphics::Renderer::FlushResources();
        Window::ResetForTests();
        for (const std::string& error : D3D12Test::TakeDeviceErrors())
            ADD_FAILURE() << "device error: " << error;
    }
    int64_t live = 0;
    bool started = false;
};

class WorldViewRendererTest : public ::testing::Test
{
protected:
    void SetUp() override { m_Renderer.Start(); }
    void TearDown() override { m_Renderer.Stop(); }
    WorldViewTestRenderer m_Renderer;
};
