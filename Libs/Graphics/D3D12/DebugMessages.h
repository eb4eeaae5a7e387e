#pragma once
class ID3D12InfoQueue;

namespace Graphics
{
// Writes every message the debug layer stored to "Renderer.log", then clears them.
void DrainDebugMessages(ID3D12InfoQueue* infoQueue);
} // namespace Graphics
