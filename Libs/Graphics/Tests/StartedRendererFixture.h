#pragma once
// A started renderer over the software device with the staged shader package, for tests of
// what runs inside it (translation, the transient pool). No device errors may be left over.
#include "Graphics/Renderer.h"

#include "D3D12/D3D12Test.h"
#include "Window/Window.h"

#include <gtest/gtest.h>

#include <string>

class StartedRendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        D3D12Test::TakeDeviceErrors();
        D3D12Test::TakeDrawLog();
        Window::ResetForTests();
        ASSERT_TRUE(Window::RegisterClass("StartedRendererTest", &Window::DefWindowProc));
        Window::Handle window =
            Window::CreateWindowEx(0, "StartedRendererTest", u"t", Window::WS_POPUP, 0, 0, 64, 48);
        m_live = D3D12Test::GetLiveObjectCount();
        Graphics::Renderer::StartupParams description;
        description.windowed = 1;
        description.window = window;
        description.asyncCompute = 1; // tests run compute lists on the compute queue
        ASSERT_EQ(Graphics::Renderer::Startup(description), 0);
        ASSERT_TRUE(Graphics::Renderer::LoadShaderPackage(GRAPHICS_SHADER_PACKAGE_DIR));
    }
    void TearDown() override
    {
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
