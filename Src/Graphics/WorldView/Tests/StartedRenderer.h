#pragma once
// A renderer started over the software device for the world view's resource tests; the
// render globals' targets go before it stops, and no device object may be left behind.
#include "Graphics/RenderGlobals.h"
#include "Graphics/Renderer.h"

#include "D3D12/D3D12Test.h"
#include "Window/Window.h"

#include <gtest/gtest.h>

#include <string>

class WorldViewRendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        D3D12Test::TakeDeviceErrors();
        Window::ResetForTests();
        ASSERT_TRUE(Window::RegisterClass("WorldViewRendererTest", &Window::DefWindowProc));
        Window::Handle window =
            Window::CreateWindowEx(0, "WorldViewRendererTest", u"t", Window::WS_POPUP, 0, 0, 64, 48);
        m_live = D3D12Test::GetLiveObjectCount();
        Graphics::Renderer::StartupParams params;
        params.windowed = 1;
        params.window = window;
        params.width = 64;
        params.height = 48;
        ASSERT_EQ(Graphics::Renderer::Startup(params), 0);
    }
    void TearDown() override
    {
        RenderGlobals::ReleaseTargets();
        Graphics::Renderer::Shutdown();
        EXPECT_EQ(D3D12Test::GetLiveObjectCount(), m_live);
        Graphics::Renderer::FlushResources();
        Window::ResetForTests();
        for (const std::string& error : D3D12Test::TakeDeviceErrors())
            ADD_FAILURE() << "device error: " << error;
    }

private:
    int64_t m_live = 0;
};
