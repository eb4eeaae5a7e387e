#include "Tamber/API/Telemetry/Telemetry.h"

#include "Tamber/Framework/Container.h"

namespace tamber {

Telemetry::~Telemetry()
{
    clearQueue();
}

int32_t Telemetry::QueueEvent(Container* event, uint32_t flags, int32_t requestId, const char*)
{
    if (event == nullptr)
        return -1;
    ScopedLock hold(lock);
    if (!queued.push(QueuedEvent{event, flags, requestId})) {
        Container::destroy(event);
        return -1;
    }
    return 0;
}

int32_t Telemetry::queueInternalEvent(Container* event)
{
    if (event == nullptr)
        return -103;
    Container::destroy(event);
    return -111;
}

uint64_t Telemetry::queuedCount()
{
    ScopedLock hold(lock);
    return queued.getSize();
}

const Container* Telemetry::queuedEvent(uint64_t index, int32_t* requestId)
{
    ScopedLock hold(lock);
    if (index >= queued.getSize())
        return nullptr;
    if (requestId != nullptr)
        *requestId = queued[index].requestId;
    return queued[index].event;
}

void Telemetry::clearQueue()
{
    ScopedLock hold(lock);
    for (uint64_t i = 0; i < queued.getSize(); ++i)
        Container::destroy(queued[i].event);
    queued.setCapacity(0);
}

} // namespace tamber
