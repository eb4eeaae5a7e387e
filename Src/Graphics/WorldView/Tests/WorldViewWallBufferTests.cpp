// The wall curves' typed buffers on the software renderer: kind 1, one float an element,
// renewed for writing on the frames they changed and released with the manager.
#include "Graphics/Common/Tests/StartedRenderer.h"
#include "Graphics/WorldView/Landmarks/TBufferManager.h"

#include <gtest/gtest.h>

#include <vector>

TEST_F(WorldViewRendererTest, WallCurveBuffersAreRendererTypedBuffers)
{
    const uint32_t before = Graphics::Renderer::GetLiveHandleCount();
    WorldView::TBufferManager buffers;
    buffers.Configure(1, 41);
    EXPECT_EQ(buffers.GetElementBytes(), 4u);
    const std::vector<float> chain(45, 1.5f);
    const WorldView::TBufferSlot slot = buffers.Allocate(45, chain.data());
    ASSERT_TRUE(slot.IsValid());
    EXPECT_NE(slot.buffer, 0u);
    EXPECT_EQ(Graphics::Renderer::GetLiveHandleCount(), before + 1);
    ASSERT_TRUE(buffers.GetBufferInfo(0).dirty);
    buffers.Upload(0);
    EXPECT_FALSE(buffers.GetBufferInfo(0).dirty) << "the renderer gave fresh memory for the upload";
    // A second slot shares the buffer.
    EXPECT_EQ(buffers.Allocate(16, chain.data()).buffer, slot.buffer);
    buffers.Upload(0);
    EXPECT_FALSE(buffers.GetBufferInfo(0).dirty);
    buffers.Shutdown();
    EXPECT_EQ(Graphics::Renderer::GetLiveHandleCount(), before);
}
