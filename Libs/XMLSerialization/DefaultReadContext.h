#pragma once
// The read context that ConstructAndReadObject creates when its caller passes none: a zero
// count and a small list with inline storage. The asset-object handlers own its meaning;
// nothing in this library reads it.
#include <cstdint>

namespace XMLSerialization
{
struct DefaultReadContext
{
    static constexpr uint32_t kInline = 8;

    uint32_t count = 0;
    uint32_t listSize = 0;
    uint32_t listCapacity = kInline;
    void** list = inlineList;
    void* inlineList[kInline] = {};

    DefaultReadContext() = default;
    DefaultReadContext(const DefaultReadContext&) = delete;
    DefaultReadContext& operator=(const DefaultReadContext&) = delete;
    ~DefaultReadContext();

    bool Push(void* item);
};
} // namespace XMLSerialization
