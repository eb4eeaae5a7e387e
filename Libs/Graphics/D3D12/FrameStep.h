#pragma once
// What frame submission and the frame step share inside the renderer.
#include <cstdint>

namespace Graphics::Internal
{
// The writer side of the resource-table lock, held from submission to the frame step.
void LockTablesForFrame();
// Node 0's video-memory figures, stored for the statistics.
void StoreVideoMemoryInfo();
// The debug layer's messages, written to the renderer log.
void DrainDeviceMessages();
void ResetRecordingJobCount();
// The swap chain's current back-buffer index; false without a swap chain.
bool GetSwapChainIndex(uint32_t& index);
} // namespace Graphics::Internal

namespace Graphics::Internal
{
// The frame counter moves on by one (the frame step).
void AdvanceFrameCounter();
} // namespace Graphics::Internal
