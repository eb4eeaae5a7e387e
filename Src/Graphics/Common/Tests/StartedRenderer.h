#pragma once
// A renderer started over the software device for the world view's resource tests, with the
// frame's targets the application would hand the render globals; they and the render globals'
// targets go before it stops, and no device object may be left behind.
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
        // The frame's targets as the application makes them: 10-bit colour, its depth buffer and
        // the resolve target, at the back buffer's size.
        Graphics::RenderTextureDesc colour;
        colour.width = params.width;
        colour.height = params.height;
        colour.format = kFrameColorFormat;
        primaryColor = Graphics::Renderer::CreateRenderTexture(colour, "PrimaryColor", 0);
        auxColor = Graphics::Renderer::CreateRenderTexture(colour, "AuxColor", 0);
        Graphics::DepthTargetDesc depth;
        depth.width = params.width;
        depth.height = params.height;
        primaryDepth = Graphics::Renderer::CreateDepthTarget(depth, 1);
        ASSERT_NE(primaryColor, 0);
        ASSERT_NE(auxColor, 0);
        ASSERT_NE(primaryDepth, 0);
        RenderGlobals::SetFrameTargets(primaryColor, primaryDepth, auxColor);
    }
    void Stop()
    {
        Graphics::SubmissionList::EndFrame();
        RenderGlobals::SetFrameTargets(0, 0, 0);
        for (uint16_t* texture : {&primaryColor, &auxColor})
        {
            if (*texture)
                Graphics::Renderer::ReleaseTexture(*texture);
            *texture = 0;
        }
        if (primaryDepth)
            Graphics::Renderer::ReleaseDepthTarget(primaryDepth);
        primaryDepth = 0;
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
    static constexpr uint32_t kFrameColorFormat = 24; // R10G10B10A2
    int64_t live = 0;
    bool started = false;
    uint16_t primaryColor = 0, auxColor = 0, primaryDepth = 0;
};

class WorldViewRendererTest : public ::testing::Test
{
protected:
    void SetUp() override { m_Renderer.Start(); }
    void TearDown() override { m_Renderer.Stop(); }
    WorldViewTestRenderer m_Renderer;
};
