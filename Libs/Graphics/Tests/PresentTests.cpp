// The swap chain, present, resizes, fullscreen changes and activation, over the software
// device's swap chain (D3D12Test::TakeSwapChainRecord).
#include "GraphicsTestSupport.h"
#include "StartedRendererFixture.h"

#include "Graphics/CommandStream.h"
#include "Graphics/D3D12/SwapChain.h"
#include "Graphics/D3D12/TextureRecord.h"
#include "Graphics/CommandRecords.h"
#include "Graphics/FrameLists.h"
#include "Graphics/SubmissionList.h"

#include "D3D12/D3D12.h"
#include "D3D12/D3D12Test.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Runs frames and mode changes through the renderer and checks them against what the software swap
// chain recorded. Frame does the whole cycle: an optional clear goes into m_stream, the frame is
// submitted and presented, then the frame step moves on to the next buffer. Taking a swap-chain
// record also empties it, so a test takes one to drop earlier activity and another to see just the
// effect of the calls between. The forced present result and the vsync switch outlive a test body,
// so TearDown puts both back.
class PresentTest : public StartedRendererTest
{
protected:
    void SetUp() override
    {
        // Small frames: every clear is done texel by texel on the CPU.
        m_params.width = 256;
        // The size has to be in m_params before the base SetUp starts the renderer; a later test
        // compares the back buffer with these same fields.
        m_params.height = 144;
        StartedRendererTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so it is checked
        // here before the swap chain and stream are used.
        if (HasFatalFailure())
            return;
        Graphics::SubmissionList::EndFrame();
        m_stream = Graphics::CommandStream::Create({0, 256, 64 * 1024, 4096, 64, 8, 4, 2, 0}, 0);
        // Drops what startup recorded, so that a test's first record holds only its own calls.
        D3D12Test::TakeSwapChainRecord(Chain());
    }
    void TearDown() override
    {
        // TearDown also runs after a failed assertion, so a forced present failure or vsync left
        // off in mid-test does not reach the next test.
        D3D12Test::SetPresentResult(S_OK);
        Graphics::Renderer::SetVSync(true);
        if (m_stream)
            Graphics::CommandStream::Destroy(m_stream);
        Graphics::Renderer::IncFrame();
        StartedRendererTest::TearDown();
    }

    static IDXGISwapChain3* Chain() { return Graphics::SwapChain::Get(); }
    // Looks the resource up through the handle's texture slot on each call, so it follows the
    // buffer the handle currently names. Returns null when there is no record or the record has no
    // resource. No reference is added: a caller that keeps the pointer across a resize must call
    // AddRef itself.
    static ID3D12Resource* BackBufferResource()
    {
        const Graphics::TrackedResource* record = Graphics::GetTextureSlot(Graphics::Renderer::GetBackBuffer()).record;
        return record ? record->resource[0] : nullptr;
    }
    // The first texel of swap-chain buffer i.
    static uint32_t FirstTexel(UINT i)
    {
        ID3D12Resource* buffer = nullptr;
        // If GetBuffer fails the result stays 0, which matches none of the opaque colours the
        // tests expect.
        uint32_t texel = 0;
        if (SUCCEEDED(Chain()->GetBuffer(i, &buffer)))
        {
            D3D12Test::ReadResourceBytes(buffer, 0, &texel, sizeof(texel));
            // GetBuffer hands out a reference. One left behind would make the next ResizeBuffers
            // fail.
            buffer->Release();
        }
        return texel;
    }
    // One frame: a clear of the back buffer (when asked), submission, present, frame step.
    bool Frame(const float* clear)
    {
        if (clear)
        {
            m_stream->ClearRT(Graphics::Renderer::GetBackBuffer(), clear);
            // ClearRT adds a command set of its own, without Begin and End, so the set to submit
            // is the last one in the stream.
            m_stream->Submit(m_stream->GetSetCount() - 1);
        }
        Graphics::Renderer::SubmitFrame();
        const bool presented = Graphics::Renderer::Present();
        // The frame step runs even when Present returned false, so a test can call Frame again
        // straight after a failure.
        Graphics::Renderer::IncFrame();
        return presented;
    }
    // Returns 0 on success. The renderer takes width, height and the rest by pointer, so they
    // point at locals and parameters here and the caller's values cannot change. The rate of 60
    // turns up as 60 / 1 in the first recorded target.
    int32_t Mode(uint32_t width, uint32_t height, bool fullScreen)
    {
        uint32_t refresh = 60;
        int32_t count = 1, quality = 0;
        return Graphics::Renderer::SetScreenMode(&width, &height, &count, &quality, &refresh, fullScreen,
                                                 m_params.window);
    }

    Graphics::CommandStream* m_stream = nullptr;
};

TEST_F(PresentTest, FramesVisitTheThreeBuffersInTurnWithoutDeviceErrors)
{
    const Graphics::TextureHandle backBuffer = Graphics::Renderer::GetBackBuffer();
    ASSERT_NE(backBuffer, 0);
    std::vector<UINT> slots;
    // Ten frames go round the three buffers three times and start a fourth round, so each buffer
    // is also cleared and shown after having been presented before.
    for (uint32_t frame = 0; frame < 10; ++frame)
    {
        SCOPED_TRACE(frame);
        // Read before Frame, because the frame step inside it moves on to the next slot.
        const uint32_t slot = Graphics::Renderer::GetFrameSlot();
        slots.push_back(slot);
        // The handle addresses the buffer the swap chain will show next.
        ID3D12Resource* shown = nullptr;
        ASSERT_EQ(Chain()->GetBuffer(slot, &shown), S_OK);
        EXPECT_EQ(BackBufferResource(), shown);
        shown->Release();
        // Each frame gets its own red, from 1/16 to 10/16, so a texel left from an earlier round
        // cannot pass for the new one.
        const float red = float(frame + 1) / 16.0f;
        const float color[4] = {red, 0.0f, 1.0f, 1.0f};
        ASSERT_TRUE(Frame(color));
        EXPECT_EQ(Graphics::Renderer::GetBackBuffer(), backBuffer) << "the handle stays";
        // Red is the low byte, blue the third and alpha the top one. Frame 0: 1/16 * 255 + 0.5 =
        // 16.4, cut to 16, gives 0xFFFF0010. Frame 9: 159.375 + 0.5 is cut to 159, giving
        // 0xFFFF009F.
        EXPECT_EQ(FirstTexel(slot), 0xFFFF0000u | uint32_t(red * 255.0f + 0.5f)) << "cleared, then shown";
        ID3D12Resource* presented = nullptr;
        ASSERT_EQ(Chain()->GetBuffer(slot, &presented), S_OK);
        // The clear needs the buffer as a render target, so this shows that it was moved back to
        // the present state before being shown.
        EXPECT_EQ(D3D12Test::GetResourceState(presented, 0), uint32_t(D3D12_RESOURCE_STATE_PRESENT));
        presented->Release();
    }
    EXPECT_EQ(slots, (std::vector<UINT>{0, 1, 2, 0, 1, 2, 0, 1, 2, 0}));
    EXPECT_EQ(D3D12Test::TakeSwapChainRecord(Chain()).presentedBuffers, slots) << "as the device reports";
    EXPECT_TRUE(D3D12Test::TakeDeviceErrors().empty());
}

TEST_F(PresentTest, VsyncAndFullscreenDecideTheSyncIntervalAndTearing)
{
    struct Case
    {
        bool vsync;
        bool fullScreen;
        UINT sync;
        UINT flags;
    };
    // DXGI accepts the tearing flag only with sync interval 0 and outside exclusive fullscreen, so
    // just one of the four combinations carries it.
    const Case cases[] = {
        {true, false, 1, 0},
        {false, false, 0, DXGI_PRESENT_ALLOW_TEARING}, // a window without vsync tears
        {true, true, 1, 0},
        {false, true, 0, 0}, // never in fullscreen
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.vsync ? "vsync" : "no vsync") + (c.fullScreen ? ", fullscreen" : ", window"));
        // Each case sets both the mode and vsync, so no case leans on the state left by the one
        // before.
        ASSERT_EQ(Mode(1280, 720, c.fullScreen), 0);
        EXPECT_EQ(Graphics::Renderer::GetFullscreenFlag(), c.fullScreen);
        Graphics::Renderer::SetVSync(c.vsync);
        EXPECT_EQ(Graphics::Renderer::GetVSync(), c.vsync);
        ASSERT_TRUE(Frame(nullptr));
        const D3D12Test::SwapChainRecord record = D3D12Test::TakeSwapChainRecord(Chain());
        EXPECT_EQ(record.lastSyncInterval, c.sync);
        EXPECT_EQ(record.lastFlags, c.flags);
    }
}

TEST_F(PresentTest, FailedPresentsAreFalseWithTheirLine)
{
    struct Case
    {
        HRESULT result;
        HRESULT reason;
        const char* line;
    };
    // A removed device makes the renderer report the removal reason instead of the present result.
    // "Device reset" comes from the result and "Device Reset" from the reason, so the capitals
    // tell the two paths apart. A reason without a name of its own is printed in hex, as E_FAIL
    // is, and other failed results get the general HRESULT line.
    const Case cases[] = {
        {DXGI_ERROR_DEVICE_RESET, S_OK, "Renderer::Present(): DXGI Error: Device reset"},
        {DXGI_ERROR_DEVICE_REMOVED, DXGI_ERROR_INVALID_CALL, "Renderer::Present(): DXGI Error: Invalid Call"},
        {DXGI_ERROR_DEVICE_REMOVED, DXGI_ERROR_DEVICE_REMOVED, "Renderer::Present(): DXGI Error: Device Removed"},
        {DXGI_ERROR_DEVICE_REMOVED, DXGI_ERROR_DEVICE_HUNG, "Renderer::Present(): DXGI Error: Device Hung"},
        {DXGI_ERROR_DEVICE_REMOVED, DXGI_ERROR_DEVICE_RESET, "Renderer::Present(): DXGI Error: Device Reset"},
        {DXGI_ERROR_DEVICE_REMOVED, DXGI_ERROR_DRIVER_INTERNAL_ERROR,
         "Renderer::Present(): DXGI Error: Driver Internal Error"},
        {DXGI_ERROR_DEVICE_REMOVED, E_FAIL, "Renderer::Present(): DXGI Device removed with reason: 0x80004005"},
        {E_OUTOFMEMORY, S_OK, "Present failed with HRESULT: 0x8007000e"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        D3D12Test::SetPresentResult(c.result, c.reason);
        // A new capture for each case, so that the count of one covers this frame alone.
        GraphicsTest::RendererLogCapture log;
        EXPECT_FALSE(Frame(nullptr));
        EXPECT_EQ(log.CountContaining(c.line), 1u);
    }
    D3D12Test::SetPresentResult(S_OK);
    EXPECT_TRUE(Frame(nullptr)) << "nothing was recreated, and nothing needed to be";
}

TEST_F(PresentTest, ModeChangesResizeTheTargetAndTheBuffers)
{
    // Resizes: a zero side takes the last mode's size.
    Graphics::Renderer::ViewResized(100, 60);
    EXPECT_EQ(Graphics::Renderer::GetBackBufferWidth(), 100u);
    EXPECT_EQ(Graphics::Renderer::GetBackBufferHeight(), 60u);
    Graphics::Renderer::ViewResized(0, 0);
    EXPECT_EQ(Graphics::Renderer::GetBackBufferWidth(), m_params.width);
    EXPECT_EQ(Graphics::Renderer::GetBackBufferHeight(), m_params.height);
    // The two resizes above are dropped here, so the record below holds only the switch to
    // fullscreen.
    D3D12Test::TakeSwapChainRecord(Chain());

    // Into fullscreen: the target before and after the switch, the second without a rate.
    ASSERT_EQ(Mode(1920, 1080, true), 0);
    D3D12Test::SwapChainRecord record = D3D12Test::TakeSwapChainRecord(Chain());
    // Fatal rather than EXPECT, because the lines below index both targets.
    ASSERT_EQ(record.targets.size(), 2u);
    EXPECT_EQ(record.targets[0].Width, 1920u);
    EXPECT_EQ(record.targets[0].RefreshRate.Numerator, 60u);
    EXPECT_EQ(record.targets[0].RefreshRate.Denominator, 1u);
    EXPECT_EQ(record.targets[1].RefreshRate.Numerator, 0u);
    EXPECT_EQ(record.targets[1].RefreshRate.Denominator, 0u);
    EXPECT_TRUE(Graphics::Renderer::GetFullscreenFlag());
    EXPECT_EQ(Graphics::Renderer::GetBackBufferWidth(), 1920u);

    // Back to a window: again twice, the second with refresh 0 / 0.
    ASSERT_EQ(Mode(800, 600, false), 0);
    record = D3D12Test::TakeSwapChainRecord(Chain());
    ASSERT_EQ(record.targets.size(), 2u);
    EXPECT_EQ(record.targets[0].Width, 800u);
    EXPECT_EQ(record.targets[0].RefreshRate.Numerator, 60u);
    EXPECT_EQ(record.targets[1].Width, 800u);
    EXPECT_EQ(record.targets[1].RefreshRate.Denominator, 0u);
    EXPECT_FALSE(Graphics::Renderer::GetFullscreenFlag());
    EXPECT_EQ(Graphics::Renderer::GetBackBufferWidth(), 800u);

    // The same state again: one target change only.
    ASSERT_EQ(Mode(640, 480, false), 0);
    // From window to window there is no fullscreen switch, so the second target change that
    // follows a switch is not made.
    EXPECT_EQ(D3D12Test::TakeSwapChainRecord(Chain()).targets.size(), 1u);

    // Activation: fullscreen is left while inactive and re-entered on return.
    ASSERT_EQ(Mode(1280, 720, true), 0);
    D3D12Test::TakeSwapChainRecord(Chain());
    Graphics::Renderer::OnAppActivated(); // already fullscreen: nothing
    EXPECT_EQ(D3D12Test::TakeSwapChainRecord(Chain()).fullscreenChanges, 0u);
    // The renderer must remember that it left fullscreen by deactivation: the flag reads false
    // now, yet the next activation has to go back.
    Graphics::Renderer::OnAppDeactivated();
    EXPECT_FALSE(Graphics::Renderer::GetFullscreenFlag());
    record = D3D12Test::TakeSwapChainRecord(Chain());
    EXPECT_EQ(record.targets.size(), 1u);
    EXPECT_EQ(record.fullscreenChanges, 1u);
    Graphics::Renderer::OnAppActivated();
    EXPECT_TRUE(Graphics::Renderer::GetFullscreenFlag());
    record = D3D12Test::TakeSwapChainRecord(Chain());
    // Coming back takes the same two steps as entering fullscreen through a mode change, with the
    // second target again lacking a rate.
    ASSERT_EQ(record.targets.size(), 2u);
    EXPECT_EQ(record.targets[1].RefreshRate.Denominator, 0u);
    // Presents once after all the switches, to show that the buffers still fit the swap chain and
    // no device error was raised on the way.
    ASSERT_TRUE(Frame(nullptr));
    EXPECT_TRUE(D3D12Test::TakeDeviceErrors().empty());
}

// A buffer still referenced makes the resize fail: the records stay released until the next
// resize, and work into the back-buffer handle is skipped, never done on the old buffer.
TEST_F(PresentTest, WhileTheBuffersAreReleasedTheBackBufferIsSkipped)
{
    const Graphics::TextureHandle backBuffer = Graphics::Renderer::GetBackBuffer();
    ID3D12Resource* held = BackBufferResource();
    ASSERT_NE(held, nullptr);
    // This extra reference is what makes the resize fail: ResizeBuffers needs every outside
    // reference to the buffers gone. It also keeps the old buffer alive, so its bytes can be read
    // after the renderer has let go.
    held->AddRef();
    uint32_t before[4] = {};
    ASSERT_TRUE(D3D12Test::ReadResourceBytes(held, 0, before, sizeof(before)));

    GraphicsTest::RendererLogCapture log;
    EXPECT_FALSE(Graphics::Renderer::ResizeDXGIBuffers(200, 100));
    EXPECT_EQ(log.CountContaining("Calling ResizeBuffers() on the swap chain failed! Error: 0x887a0001"), 1u);
    // The renderer gives up its own references before it calls ResizeBuffers, so after the failure
    // the handle is still valid but has no resource behind it.
    EXPECT_EQ(BackBufferResource(), nullptr);
    EXPECT_EQ(Graphics::Renderer::GetBackBuffer(), backBuffer) << "the handle stays";

    // A clear and a draw set into the released handle.
    const uint16_t shaderSet = Graphics::Renderer::CreateShaderPackageInstance(nullptr, 0, 69);
    Graphics::DrawState state{};
    state.shaderPackage = 69;
    state.primitiveType = 4;
    state.primitiveCount = 2;
    const uint32_t block = Graphics::Renderer::CreateStateBlock(state);
    ASSERT_TRUE(shaderSet && block);
    // White would turn the compared bytes into 0xFF, so a clear that landed on the old buffer
    // would show against the bytes read before.
    const float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    m_stream->ClearRT(backBuffer, color);
    m_stream->Submit(m_stream->GetSetCount() - 1);
    Graphics::CommandSetDesc desc{};
    desc.targetCount = 1;
    desc.targets = &backBuffer;
    const uint32_t set = m_stream->BeginCommandSet(desc, "IntoTheBackBuffer");
    m_stream->DrawInstanced(block, shaderSet, 0, 0, 1);
    m_stream->EndCommandSet();
    m_stream->Submit(set);
    // Both logs are emptied just before the frame, so whatever they hold afterwards came from it.
    D3D12Test::TakeDrawLog();
    D3D12Test::TakeDeviceErrors();
    EXPECT_TRUE(Frame(nullptr));
    EXPECT_TRUE(D3D12Test::TakeDrawLog().empty()) << "the set's draw was issued";
    // One line in all, although the clear and the draw set both name the released handle.
    EXPECT_EQ(log.CountContaining("has no resource"), 1u);
    uint32_t after[4] = {};
    ASSERT_TRUE(D3D12Test::ReadResourceBytes(held, 0, after, sizeof(after)));
    EXPECT_EQ(std::memcmp(before, after, sizeof(before)), 0) << "the old buffer was not cleared";
    // The set draws nothing at all: no draw reaches the device with nothing bound or with a
    // resource that is gone.
    for (const std::string& error : D3D12Test::TakeDeviceErrors())
        ADD_FAILURE() << error;

    // Let go, resize: the handle names the new buffers.
    held->Release();
    // Asks for the same size as the failed attempt. It must still rebuild the buffers and not be
    // passed over as no change, and it can work only now that the held reference is gone.
    Graphics::Renderer::ViewResized(200, 100);
    EXPECT_EQ(Graphics::Renderer::GetBackBufferWidth(), 200u);
    ASSERT_NE(BackBufferResource(), nullptr);
    EXPECT_NE(BackBufferResource()->GetDesc().Width, 0u);
    const uint32_t slot = Graphics::Renderer::GetFrameSlot();
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    EXPECT_TRUE(Frame(green));
    // Alpha and green are full, red and blue zero: the clear reached the new buffer through the
    // old handle.
    EXPECT_EQ(FirstTexel(slot), 0xFF00FF00u);
    Graphics::Renderer::ReleaseStateBlock(block);
    Graphics::Renderer::ReleaseShaderPackageInstance(shaderSet);
}
} // namespace
