#pragma once
// The renderer's one swap chain: three flip buffers whose records take turns at one texture
// handle, so every user of that handle addresses the current back buffer. Main thread only;
// every change first waits until the GPU is idle.
#include "D3D12/D3D12.h"

#include <cstdint>

namespace Graphics
{
class SwapChain
{
public:
    // Stores the description and the chain and makes the back-buffer records; the result of
    // CreateSwapChainForHwnd (the chain is destroyed again when it failed).
    static HRESULT Create(const DXGI_SWAP_CHAIN_DESC1& desc, bool windowed, IDXGIFactory4* factory,
                          ID3D12CommandQueue* queue, uint64_t window);
    // Releases the buffers and the chain (leaving fullscreen first). The texture handle goes
    // back to the texture list: start-up clears the handle lists, so it lives for one
    // renderer start.
    static void Destroy();
    // One record per buffer; the handle is taken on first use. False when a buffer cannot be
    // had (the records stay released).
    static bool CreateBackBuffers();
    // The records lose their resources; the texture handle then names no resource, so draws
    // into it are skipped until the next CreateBackBuffers.
    static void ReleaseBackBuffers();
    static void SelectBackBuffer(uint32_t index);
    static bool ResizeTarget(const DXGI_MODE_DESC& mode);
    static bool SetFullscreen(bool fullscreen);
    // The chain's state; `fallback` without a chain.
    static bool IsFullscreenNow(bool fallback);
    static uint32_t GetCurrentBackBufferIndex();
    static HRESULT GetContainingOutput(IDXGIOutput** output);

    static IDXGISwapChain3* Get();
    static uint16_t GetTextureHandle();
    static const DXGI_SWAP_CHAIN_DESC1& GetDesc();
    static void SetDescSize(uint32_t width, uint32_t height);
    // The records hold their resources (false between a failed resize and the next one).
    static bool HasBackBuffers();
};
} // namespace Graphics
