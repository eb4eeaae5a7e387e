/*
 * Grows a pointer list from its inline array to heap blocks of doubled capacity (8, 16, 32) and
 * frees only the heap ones, since list may still point into the object itself.
 */
#include "XMLSerialization/DefaultReadContext.h"

#include <cstring>

#include "Platform/Memory.h"

namespace XMLSerialization
{
DefaultReadContext::~DefaultReadContext()
{
    if (list != inlineList)
        Platform::Free(list);
}

bool DefaultReadContext::Push(void* item)
{
    if (listSize == listCapacity)
    {
        const uint32_t capacity = listCapacity * 2;
        auto** grown = static_cast<void**>(Platform::Allocate(sizeof(void*) * capacity));
        // The old list is still in place, so a failed push loses nothing.
        if (grown == nullptr)
            return false;
        std::memcpy(grown, list, sizeof(void*) * listSize);
        if (list != inlineList)
            Platform::Free(list);
        list = grown;
        listCapacity = capacity;
    }
    list[listSize++] = item;
    return true;
}
} // namespace XMLSerialization
