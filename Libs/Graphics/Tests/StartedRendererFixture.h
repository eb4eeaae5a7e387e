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
        Window::Handle window = Window::CreateWindowEx(0, "StartedRendererTest", u"t", Window::WS_POPUP, 0, 0, 64, 48);
        m_live = D3D12Test::GetLiveObjectCount();
        Graphics::Renderer::StartupParams& description = m_params;
        description.windowed = 1;
        description.window = window;
        if (m_nodes > 1)
        {
            // The software device's linked adapter: multi-GPU is on for the renderer's life.
            D3D12Test::AdapterSetup linked = D3D12Test::GetDefaultAdapterSetup();
            linked.nodeCount = m_nodes;
            D3D12Test::SetAdapterSetups(&linked, 1);
            description.adapterSelection.nodeCount[0] = m_nodes;
        }
        description.asyncCompute = 1; // tests run compute lists on the compute queue
        ASSERT_EQ(Graphics::Renderer::Startup(description), 0);
        ASSERT_TRUE(Graphics::Renderer::LoadShaderPackage(m_packageDir));
    }
    void TearDown() override
    {
        Graphics::Renderer::Shutdown();
        if (m_nodes > 1)
            D3D12Test::ResetAdapters();
        EXPECT_EQ(D3D12Test::GetLiveObjectCount(), m_live);
        Graphics::Renderer::FlushResources();
        Window::ResetForTests();
        for (const std::string& error : D3D12Test::TakeDeviceErrors())
            ADD_FAILURE() << "device error: " << error;
    }

    // GPU nodes to start on; a fixture sets it before SetUp.
    uint32_t m_nodes = 1;
    // The folder of the shader package to load; a fixture sets it before SetUp.
    const char* m_packageDir = GRAPHICS_SHADER_PACKAGE_DIR;
    Graphics::Renderer::StartupParams m_params;

private:
    int64_t m_live = 0;
};
