#include "Tamber/Framework/ContainerArrayIndices.h"

#include <cstdio>

namespace tamber {

ContainerArrayIndices& ContainerArrayIndices::GetInstance()
{
    static ContainerArrayIndices instance;
    return instance;
}

bool ContainerArrayIndices::fill()
{
    if (keys.getSize() == kCount)
        return true;
    keys.setCapacity(0);
    if (!keys.setCapacity(kCount))
        return false;
    char text[5];
    for (uint32_t i = 0; i < kCount; ++i) {
        std::snprintf(text, sizeof(text), "%04u", i);
        const staticstring made(text);
        if (!made.isComplete() || !keys.push(made)) {
            keys.setCapacity(0);
            return false;
        }
    }
    return true;
}

const staticstring& ContainerArrayIndices::key(uint32_t index)
{
    ScopedLock hold(lock);
    if (index >= kCount || !fill())
        return staticstring::GetEmpty();
    return keys[index];
}

void ContainerArrayIndices::release()
{
    ScopedLock hold(lock);
    keys.setCapacity(0);
}

} // namespace tamber
