#pragma once
// What frame submission and the frame step share inside the renderer.
#include <cstdint>

namespace Graphics::Internal
{
// The writer side of the resource-table lock, held while the frame's lists are recorded and
// executed. Released again at the end of submission: the application runs game and network
// updates on the main thread before the frame step, and they may replace buffer storage
// (the reader side); the frame step takes the lock again for its resource work.
void LockTablesForFrame();
void UnlockTablesForFrame();
// Node 0's video-memory figures, stored for the statistics.
void StoreVideoMemoryInfo();
// The debug layer's messages, written to the renderer log.
void DrainDeviceMessages();
void ResetRecordingJobCount();
// The streams and memory nodes of the submission list as submission finds it; the frame step
// resets them even when their sets were dropped.
void CollectSubmittedFrame();
// The swap chain's current back-buffer index; false without a swap chain.
bool GetSwapChainIndex(uint32_t& index);
} // namespace Graphics::Internal

namespace Graphics::Internal
{
// The frame counter moves on by one (the frame step).
void AdvanceFrameCounter();
} // namespace Graphics::Internal
