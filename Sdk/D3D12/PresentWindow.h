#pragma once
// Presented frames shown in the window, when the window layer runs on a display
// (PresentWindow.cpp).
#include "Internal.h"

namespace D3D12Internal
{
// Shows the buffer a present shows in the window; nothing on the headless display.
void ShowPresentedImage(HWND window, Resource& buffer, UINT syncInterval);
} // namespace D3D12Internal
