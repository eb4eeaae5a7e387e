#pragma once
// Presented frames as PNG files (PresentImages.cpp).
#include "Internal.h"

namespace D3D12Internal
{
// Writes the buffer a present shows as the next numbered PNG of the chosen folder, if any.
void WritePresentedImage(Resource& buffer);
// Returns once every frame taken so far is written.
void FlushPresentedImages();
} // namespace D3D12Internal
