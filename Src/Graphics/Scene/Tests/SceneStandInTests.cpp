/*
 * Takes the render resource registry through creation, registration, lookup and destruction with
 * tracing on, then compares the results and the trace lines in order.
 */
#include "Graphics/Common/RenderGlobals.h"
#include "Graphics/Common/RenderResourceRegistry.h"
#include "Graphics/Common/GraphicsOptions.h"

#include "AppHost/Config.h"
#include "D3D12/D3D12Test.h"
#include "Graphics/Renderer.h"
#include "Platform/StandInTrace.h"

#include "Graphics/Scene/RenderView.h"
#include "Graphics/Scene/WorldGrid.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
TEST(SceneStandInTest, RegistryIsTraced)
{
    // Tracing has to be on before Create, or the first expected line would be missing.
    Platform::StandInTrace::Enable();
    RenderResourceRegistry* registry = RenderResourceRegistry::Create();
    ASSERT_EQ(RenderResourceRegistry::Get(), registry);
    int texture = 0;
    EXPECT_TRUE(registry->Register("UITexture", &texture));
    EXPECT_FALSE(registry->Register("", &texture));
    EXPECT_EQ(registry->Find("UITexture"), &texture);
    RenderResourceRegistry::Destroy();
    EXPECT_EQ(RenderResourceRegistry::Get(), nullptr);

    // The refused registration and the lookup leave no line, so three are expected.
    std::vector<std::string> trace = Platform::StandInTrace::Take();
    const std::vector<std::string> expected = {
        "RenderResourceRegistry Create",
        "RenderResourceRegistry Register UITexture",
        "RenderResourceRegistry Destroy",
    };
    EXPECT_EQ(trace, expected);
    Platform::StandInTrace::Disable();
}
} // namespace
