#pragma once
// Stand-in for the bloom effect's chain of render targets, replaced by scene rendering
// support: Create and Destroy record their calls in Platform::StandInTrace and keep the size.
#include <cstdint>

namespace BloomChain
{
// Creates the chain at the back buffer's size (a second Create replaces the first).
void Create(uint32_t width, uint32_t height);
// Nothing when no chain exists.
void Destroy();
bool Exists();
uint32_t GetWidth();
uint32_t GetHeight();
} // namespace BloomChain
