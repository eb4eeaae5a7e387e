/*
 * Keeps vertex strides in a zero-initialised static array of atomics: relaxed access never tears a
 * value but orders no other memory between threads, and reads past the table give 0.
 */
#include "Graphics/VertexFormatStrides.h"

#include <atomic>

namespace Graphics
{
namespace
{
std::atomic<uint32_t>* Strides()
{
    static std::atomic<uint32_t> strides[kVertexFormatSlots] = {};
    return strides;
}
} // namespace

void RegisterVertexFormatStride(uint32_t index, uint32_t stride)
{
    if (index < kVertexFormatSlots)
        Strides()[index].store(stride, std::memory_order_relaxed);
}

uint32_t GetVertexFormatStride(uint32_t index)
{
    return index < kVertexFormatSlots ? Strides()[index].load(std::memory_order_relaxed) : 0;
}
} // namespace Graphics
