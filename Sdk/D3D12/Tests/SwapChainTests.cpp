/*
 * Drives a three-buffer DXGI flip chain on a fake-window test double and checks what presents
 * return, record and leave behind. The fixture builds a window, device, queue, closed command list
 * and factory, but no chain; a test calls Make first, then presents directly or after Move has
 * changed the current buffer's state. Results are read back through the D3D12Test hooks, which
 * hold state shared across the process: injected present results, device errors and the PNG
 * folder. That is why both SetUp and TearDown reset them. The last test follows presents out to
 * files on disk.
 */
#include "D3D12/D3D12.h"
#include "D3D12/D3D12Test.h"

#include "Window/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// A three-buffer flip chain on a headless window, with a direct list to move buffer states.
class SwapChainTest : public testing::Test
{
protected:
    void SetUp() override
    {
        D3D12Test::ResetAll();
        Window::ResetForTests();
        ASSERT_TRUE(Window::RegisterClass("SwapChainTest", &Window::DefWindowProc));
        m_window = Window::CreateWindowEx(0, "SwapChainTest", u"t", Window::WS_POPUP, 0, 0, 64, 48);
        // Taken before the device exists, so the baseline leaves out what the fixture creates and
        // TearDown can expect the same number again.
        m_live = D3D12Test::GetLiveObjectCount();
        ASSERT_EQ(D3D12CreateDevice(nullptr, D3D_FEATURE_LEVEL_11_0, &m_device), S_OK);
        D3D12_COMMAND_QUEUE_DESC queueDesc{D3D12_COMMAND_LIST_TYPE_DIRECT, 0, 0, 0};
        ASSERT_EQ(m_device->CreateCommandQueue(&queueDesc, &m_queue), S_OK);
        ASSERT_EQ(m_device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, &m_allocator), S_OK);
        ASSERT_EQ(m_device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, m_allocator, nullptr, &m_list), S_OK);
        // A new command list starts out recording. Closing it here lets Move open with Reset,
        // which needs a closed list, on its first call as on later ones.
        m_list->Close();
        ASSERT_EQ(CreateDXGIFactory2(0, &m_factory), S_OK);
    }
    void TearDown() override
    {
        // A test may end without a chain, for example when Make fails, so only this pointer is
        // checked. The chain goes before the factory and queue it was made from.
        if (m_chain)
            m_chain->Release();
        m_factory->Release();
        m_list->Release();
        m_allocator->Release();
        m_queue->Release();
        m_device->Release();
        // Compared after the fixture's own releases and before ResetAll, so a reference that a
        // test forgot to release shows up here as a higher count.
        EXPECT_EQ(D3D12Test::GetLiveObjectCount(), m_live);
        D3D12Test::ResetAll();
        Window::ResetForTests();
    }

    // Replaces the current chain, so a test can call it repeatedly and start again at buffer 0
    // with an empty present record.
    HRESULT Make(UINT flags)
    {
        if (m_chain)
            m_chain->Release();
        // Cleared so that a failed creation does not leave the released pointer for TearDown to
        // release a second time.
        m_chain = nullptr;
        DXGI_SWAP_CHAIN_DESC1 desc{};
        // The PNG test expects this 32 x 16 size in the image header; it differs from the 64 x 48
        // window, so the two cannot be mixed up.
        desc.Width = 32;
        desc.Height = 16;
        desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        desc.SampleDesc = {1, 0};
        desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
        desc.BufferCount = 3;
        desc.SwapEffect = DXGI_SWAP_EFFECT_FLIP_DISCARD;
        desc.Flags = flags;
        return m_factory->CreateSwapChainForHwnd(m_queue, m_window, &desc, nullptr, nullptr, &m_chain);
    }

    // Moves the current buffer between two states on the queue.
    void Move(uint32_t before, uint32_t after)
    {
        // GetBuffer hands out a reference, given back at the end. The index is read at call time,
        // so Move acts on the buffer that the next Present will show. A failed assertion here
        // leaves only Move, not the calling test.
        ID3D12Resource* buffer = nullptr;
        ASSERT_EQ(m_chain->GetBuffer(m_chain->GetCurrentBackBufferIndex(), &buffer), S_OK);
        m_allocator->Reset();
        m_list->Reset(m_allocator, nullptr);
        D3D12_RESOURCE_BARRIER barrier{};
        barrier.Type = D3D12_RESOURCE_BARRIER_TYPE_TRANSITION;
        barrier.Transition = {buffer, D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES, D3D12_RESOURCE_STATES(before),
                              D3D12_RESOURCE_STATES(after)};
        m_list->ResourceBarrier(1, &barrier);
        m_list->Close();
        ID3D12CommandList* lists[] = {m_list};
        m_queue->ExecuteCommandLists(1, lists);
        buffer->Release();
    }

    Window::Handle m_window = 0;
    int64_t m_live = 0;
    ID3D12Device* m_device = nullptr;
    ID3D12CommandQueue* m_queue = nullptr;
    ID3D12CommandAllocator* m_allocator = nullptr;
    ID3D12GraphicsCommandList* m_list = nullptr;
    IDXGIFactory4* m_factory = nullptr;
    IDXGISwapChain3* m_chain = nullptr;
};

TEST_F(SwapChainTest, PresentsFlipThreeBuffersByTheSyncAndTearingRules)
{
    ASSERT_EQ(Make(DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH | DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING), S_OK);
    // Four presents over three buffers wrap once: 0, 1, 2, then 0 again, which leaves buffer 1
    // current.
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(m_chain->Present(1, 0), S_OK);
    D3D12Test::SwapChainRecord record = D3D12Test::TakeSwapChainRecord(m_chain);
    EXPECT_EQ(record.presentedBuffers, (std::vector<UINT>{0, 1, 2, 0}));
    EXPECT_EQ(m_chain->GetCurrentBackBufferIndex(), 1u);

    struct Case
    {
        const char* what;
        bool tearingChain;
        bool fullscreen;
        UINT sync;
        UINT flags;
        HRESULT result;
    };
    // Intervals up to 4 pass and 5 is refused. Tearing needs three things together: a chain made
    // with the flag, windowed mode and interval 0. The refused tearing rows each break one of
    // them.
    const Case cases[] = {
        {"vsync", true, false, 1, 0, S_OK},
        {"four intervals", true, false, 4, 0, S_OK},
        {"five intervals", true, false, 5, 0, DXGI_ERROR_INVALID_CALL},
        {"tearing in a window", true, false, 0, DXGI_PRESENT_ALLOW_TEARING, S_OK},
        {"tearing with a sync interval", true, false, 1, DXGI_PRESENT_ALLOW_TEARING, DXGI_ERROR_INVALID_CALL},
        {"tearing in fullscreen", true, true, 0, DXGI_PRESENT_ALLOW_TEARING, DXGI_ERROR_INVALID_CALL},
        {"tearing on a chain made without it", false, false, 0, DXGI_PRESENT_ALLOW_TEARING, DXGI_ERROR_INVALID_CALL},
        {"no tearing in fullscreen", true, true, 0, 0, S_OK},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh chain per case makes the later checks absolute: one accepted present gives one
        // record and index 1, a refused one gives none and index 0.
        ASSERT_EQ(Make(c.tearingChain ? DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING : 0), S_OK);
        ASSERT_EQ(m_chain->SetFullscreenState(c.fullscreen, nullptr), S_OK);
        EXPECT_EQ(m_chain->Present(c.sync, c.flags), c.result);
        record = D3D12Test::TakeSwapChainRecord(m_chain);
        EXPECT_EQ(record.presentedBuffers.size(), c.result == S_OK ? 1u : 0u);
        if (c.result == S_OK)
        {
            EXPECT_EQ(record.lastSyncInterval, c.sync);
            EXPECT_EQ(record.lastFlags, c.flags);
        }
        EXPECT_EQ(m_chain->GetCurrentBackBufferIndex(), c.result == S_OK ? 1u : 0u);
    }
    // Refused presents report through their return code alone and add no device error.
    EXPECT_TRUE(D3D12Test::TakeDeviceErrors().empty());
}

TEST_F(SwapChainTest, PresentNeedsTheBufferInThePresentState)
{
    ASSERT_EQ(Make(0), S_OK);
    Move(D3D12_RESOURCE_STATE_PRESENT, D3D12_RESOURCE_STATE_RENDER_TARGET);
    EXPECT_EQ(m_chain->Present(0, 0), S_OK) << "the debug layer reports; the present still happens";
    // Taking the errors also empties the list, which the later check for no errors relies on.
    std::vector<std::string> errors = D3D12Test::TakeDeviceErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("not the present state"), std::string::npos) << errors[0];

    // The reported present still advanced the chain, so this moves buffer 1, which is still in the
    // present state. Buffer 0 stays a render target and is not shown again here.
    Move(D3D12_RESOURCE_STATE_PRESENT, D3D12_RESOURCE_STATE_RENDER_TARGET);
    Move(D3D12_RESOURCE_STATE_RENDER_TARGET, D3D12_RESOURCE_STATE_PRESENT);
    EXPECT_EQ(m_chain->Present(0, 0), S_OK);
    EXPECT_TRUE(D3D12Test::TakeDeviceErrors().empty());
}

TEST_F(SwapChainTest, FailuresCarryTheirCodesAndTheDeviceReason)
{
    ASSERT_EQ(Make(0), S_OK);
    const HRESULT reasons[] = {DXGI_ERROR_INVALID_CALL, DXGI_ERROR_DEVICE_REMOVED, DXGI_ERROR_DEVICE_HUNG,
                               DXGI_ERROR_DEVICE_RESET, DXGI_ERROR_DRIVER_INTERNAL_ERROR};
    for (HRESULT reason : reasons)
    {
        // The first argument is what Present returns, the second what the device then gives as its
        // removal reason; the two may differ.
        D3D12Test::SetPresentResult(DXGI_ERROR_DEVICE_REMOVED, reason);
        EXPECT_EQ(m_chain->Present(0, 0), DXGI_ERROR_DEVICE_REMOVED);
        EXPECT_EQ(m_device->GetDeviceRemovedReason(), reason);
    }
    // Without a second argument the reason reads S_OK, so the one left by the loop's last pass
    // does not linger.
    D3D12Test::SetPresentResult(DXGI_ERROR_DEVICE_RESET);
    EXPECT_EQ(m_chain->Present(0, 0), DXGI_ERROR_DEVICE_RESET);
    EXPECT_EQ(m_device->GetDeviceRemovedReason(), S_OK);
    D3D12Test::SetPresentResult(S_OK);
    EXPECT_EQ(m_chain->Present(0, 0), S_OK);
    // The six failed presents, five in the loop and one reset, are not counted.
    EXPECT_EQ(m_chain->GetPresentCount(), 1u);
}

TEST_F(SwapChainTest, TargetsFullscreenAndWindowAssociation)
{
    ASSERT_EQ(Make(0), S_OK);
    const DXGI_MODE_DESC mode{1280,
                              720,
                              {60, 1},
                              DXGI_FORMAT_R8G8B8A8_UNORM,
                              DXGI_MODE_SCANLINE_ORDER_PROGRESSIVE,
                              DXGI_MODE_SCALING_UNSPECIFIED};
    EXPECT_EQ(m_chain->ResizeTarget(&mode), S_OK);
    EXPECT_EQ(m_chain->ResizeTarget(nullptr), DXGI_ERROR_INVALID_CALL);
    EXPECT_EQ(m_chain->SetFullscreenState(1, nullptr), S_OK);
    BOOL fullscreen = 0;
    IDXGIOutput* output = nullptr;
    EXPECT_EQ(m_chain->GetFullscreenState(&fullscreen, &output), S_OK);
    EXPECT_EQ(fullscreen, 1);
    ASSERT_NE(output, nullptr) << "fullscreen is on an output";
    // The output comes back with a reference that the caller must release.
    output->Release();
    EXPECT_EQ(m_chain->SetFullscreenState(0, nullptr), S_OK);
    EXPECT_EQ(m_chain->GetFullscreenState(&fullscreen, &output), S_OK);
    // The variable still held the released pointer, so this passes only if the windowed query
    // itself writes null.
    EXPECT_EQ(output, nullptr);
    const D3D12Test::SwapChainRecord record = D3D12Test::TakeSwapChainRecord(m_chain);
    // The refused null mode leaves no entry; only the 1280 x 720 request is recorded.
    ASSERT_EQ(record.targets.size(), 1u);
    EXPECT_EQ(record.targets[0].Width, 1280u);
    EXPECT_EQ(record.fullscreenChanges, 2u);

    EXPECT_EQ(m_factory->MakeWindowAssociation(m_window, DXGI_MWA_NO_WINDOW_CHANGES | DXGI_MWA_NO_ALT_ENTER), S_OK);
    // An offset handle stands for a window that was never created.
    EXPECT_EQ(m_factory->MakeWindowAssociation(m_window + 100, 0), DXGI_ERROR_INVALID_CALL);
}
} // namespace

namespace
{
// A file that cannot be opened gives an empty vector, which the caller's size check turns into a
// failure before any byte is compared.
std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb"))
    {
        uint8_t chunk[4096];
        size_t read = 0;
        while ((read = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
            bytes.insert(bytes.end(), chunk, chunk + read);
        std::fclose(file);
    }
    return bytes;
}

// Each present writes the buffer it shows as the next numbered PNG (made folder included); a
// folder that cannot be written is one line on stderr, and presenting goes on.
TEST_F(SwapChainTest, PresentsWriteNumberedPngFilesOrOneLineForABadFolder)
{
    // The process id keeps parallel runs apart. The root is removed and not recreated, so the
    // present code has to make both folder levels.
    const std::string root = ::testing::TempDir() + "present_png_" + std::to_string(::getpid());
    std::filesystem::remove_all(root);
    const std::string folder = root + "/frames";
    D3D12Test::SetPresentImageFolder(folder);
    ASSERT_EQ(Make(0), S_OK);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(m_chain->Present(1, 0), S_OK);
    EXPECT_EQ(D3D12Test::GetPresentImageCount(), 3u);
    const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const char* name : {"present-000001.png", "present-000002.png", "present-000003.png"})
    {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = FileBytes(folder + "/" + name);
        // 33 bytes are the 8-byte signature plus the 25-byte IHDR chunk (length 4, type 4, data
        // 13, checksum 4), so the comparisons below stay inside the buffer.
        ASSERT_GT(bytes.size(), 33u);
        EXPECT_EQ(std::memcmp(bytes.data(), signature, 8), 0);
        // IHDR: 32 x 16, 8 bits, RGB.
        const uint8_t header[] = {0, 0, 0, 32, 0, 0, 0, 16, 8, 2};
        // IHDR data starts at 16, after the signature, chunk length and type. PNG stores width and
        // height as big-endian 32-bit numbers, hence 0, 0, 0, 32.
        EXPECT_EQ(std::memcmp(bytes.data() + 16, header, sizeof(header)), 0);
    }
    EXPECT_FALSE(std::filesystem::exists(folder + "/present-000004.png"));

    // A plain file where the folder should be.
    const std::string blocked = root + "/file";
    // Opening this works because the first presents already created the root folder.
    std::FILE* file = std::fopen(blocked.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    D3D12Test::SetPresentImageFolder(blocked + "/frames");
    ::testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m_chain->Present(1, 0), S_OK);
    const std::string errors = ::testing::internal::GetCapturedStderr();
    // Three images were counted before, so setting a new folder restarts the count.
    EXPECT_EQ(D3D12Test::GetPresentImageCount(), 0u);
    EXPECT_NE(errors.find("Presented frames are not written as PNG to \"" + blocked + "/frames\""), std::string::npos)
        << errors;
    // Three presents fail to write, yet one newline is expected: the message comes once per folder
    // set, not once per present.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    // The same chain served both halves, so the record holds all six presents, including those
    // whose image could not be written.
    EXPECT_EQ(D3D12Test::TakeSwapChainRecord(m_chain).presentedBuffers, (std::vector<UINT>{0, 1, 2, 0, 1, 2}));
    D3D12Test::ResetPresentImageFolder();
    std::filesystem::remove_all(root);
}
} // namespace
