/*
 * Checks that the overlay passes its render on to the system it was given, and leaves the command
 * stream untouched while it has none. A recording system keeps the arguments of each call and
 * opens one named, empty command set per call, so the test can compare both the forwarded values
 * and the sets that reach the submitted frame. Each of the two submissions is closed with
 * EndFrame, and the test destroys the stream at the end.
 */
#include "Graphics/WorldView/Overlays/VisualEffectOverlay.h"

#include "Graphics/Common/Tests/StartedRenderer.h"
#include "Graphics/Tests/RecordedFrame.h"
#include "Graphics/WorldView/Overlays/OverlayRenderContext.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// An effect system that records one named set into the stream it is given.
class RecordingEffects final : public VisualEffectOverlay::System
{
public:
    void DrawOverlay(uint32_t viewIndex, uint16_t target, const float viewport[6],
                     Graphics::CommandStream& stream) override
    {
        views.push_back(viewIndex);
        targets.push_back(target);
        widths.push_back(viewport[2]);
        Graphics::CommandSetDesc desc = {};
        desc.targetCount = 1;
        // Points at the by-value parameter, which lives until this call returns, so the set is
        // begun and ended within its lifetime.
        desc.targets = &target;
        stream.BeginCommandSet(desc, "Effects In Overlay");
        stream.EndCommandSet();
    }
    std::vector<uint32_t> views;
    std::vector<uint16_t> targets;
    std::vector<float> widths;
};

using VisualEffectOverlayTest = WorldViewRendererTest;

TEST_F(VisualEffectOverlayTest, DrawsOnlyThroughItsSystemIntoTheOverlaysStream)
{
    VisualEffectOverlay overlay;
    RecordingEffects effects;
    Graphics::CommandStream* stream = overlay.CreateCommandStream();
    ASSERT_NE(stream, nullptr);
    OverlayRenderContext context;
    context.stream = stream;
    context.target = 7;
    context.viewport[2] = 640.0f;
    // Before the system is set nothing touches the stream.
    overlay.Render(context);
    stream->SubmitAll();
    EXPECT_TRUE(GraphicsTest::RecordedFrame::Read().sets.empty());
    Graphics::SubmissionList::EndFrame();

    overlay.SetSystem(&effects);
    // Only the view index changes between renders, so the views must read 0, 1, 2 while target 7
    // and width 640 repeat.
    for (uint32_t copy = 0; copy < 3; ++copy)
    {
        context.viewIndex = copy;
        overlay.Render(context);
    }
    EXPECT_EQ(effects.views, (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(effects.targets, (std::vector<uint16_t>{7, 7, 7}));
    EXPECT_EQ(effects.widths, (std::vector<float>{640.0f, 640.0f, 640.0f}));
    stream->SubmitAll();
    const GraphicsTest::RecordedFrame frame = GraphicsTest::RecordedFrame::Read();
    // Stops the test on a wrong count, because sets[0] is indexed below.
    ASSERT_EQ(frame.sets.size(), 3u);
    EXPECT_EQ(frame.sets[0].name, "Effects In Overlay");
    EXPECT_EQ(frame.sets[0].stream, stream);
    Graphics::SubmissionList::EndFrame();
    Graphics::CommandStream::Destroy(stream);
}
} // namespace
