/*
 * Grows an array of plot keys on demand and frees it with the stack.
 */
#include "Graphics/WorldView/Map/PlotKeyStack.h"

#include "Platform/Memory.h"

PlotKeyStack::~PlotKeyStack()
{
    Platform::Free(data);
}

void PlotKeyStack::Reserve(uint32_t keys)
{
    if (capacity >= keys)
        return;
    data = static_cast<uint64_t*>(Platform::Reallocate(data, sizeof(uint64_t) * keys));
    capacity = keys;
}

void PlotKeyStack::Push(uint64_t key)
{
    if (count == capacity)
    {
        // Doubled in 64 bits, so a capacity of 2^31 gives 2^32 and is clamped instead of wrapping
        // to 0.
        const uint64_t doubled = capacity ? static_cast<uint64_t>(capacity) * 2 : 16;
        Reserve(doubled > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(doubled));
    }
    data[count++] = key;
}
