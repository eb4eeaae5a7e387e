#include "Tamber/API/Telemetry/Telemetry.h"

#include "Tamber/Framework/Container.h"

namespace tamber {

Telemetry::~Telemetry()
{
    clearQueue();
    clearAdmin();
    Container::destroy(serverConfig);
}

int32_t Telemetry::administer(Admin operation, const Container* request, const char* id, Container& response,
                              int32_t requestId)
{
    ScopedLock hold(lock);
    ++adminCalls;
    lastAdmin = operation;
    lastAdminRequestId = requestId;
    lastAdminId = string(id != nullptr ? id : "");
    Container::destroy(lastAdminRequest);
    lastAdminRequest = request != nullptr ? Container::createCopy(*request) : nullptr;
    if (adminResponse != nullptr)
        response.copyFrom(*adminResponse);
    return adminAnswer;
}

void Telemetry::clearAdmin()
{
    ScopedLock hold(lock);
    adminCalls = 0;
    lastAdmin = Admin::None;
    lastAdminRequestId = 0;
    lastAdminId = string("");
    Container::destroy(lastAdminRequest);
    lastAdminRequest = nullptr;
    Container::destroy(adminResponse);
    adminResponse = nullptr;
    adminAnswer = 0;
}

bool Telemetry::setServerConfig(const Container& config)
{
    Container* copy = Container::createCopy(config);
    if (copy == nullptr)
        return false;
    ScopedLock hold(lock);
    Container::destroy(serverConfig);
    serverConfig = copy;
    return true;
}

int32_t Telemetry::QueueEvent(Container* event, uint32_t flags, int32_t requestId, const char* category)
{
    if (event == nullptr)
        return -1;
    ScopedLock hold(lock);
    if (!queued.push(QueuedEvent{event, flags, requestId, string(category != nullptr ? category : "")})) {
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

int32_t Telemetry::FlushQueue(uint32_t flags, int32_t requestId, uint64_t value, int32_t bufferId, const char* text)
{
    ScopedLock hold(lock);
    ++flushes;
    lastRequest.flags = flags;
    lastRequest.requestId = requestId;
    lastRequest.value = value;
    lastRequest.bufferId = bufferId;
    lastRequest.text = string(text != nullptr ? text : "");
    return flushAnswer;
}

uint64_t Telemetry::flushCount()
{
    ScopedLock hold(lock);
    return flushes;
}

bool Telemetry::lastFlush(FlushRequest& out)
{
    ScopedLock hold(lock);
    if (flushes == 0)
        return false;
    out = lastRequest;
    return true;
}

void Telemetry::clearFlushes()
{
    ScopedLock hold(lock);
    flushes = 0;
    lastRequest = FlushRequest{};
}

const Container* Telemetry::queuedEvent(uint64_t index, int32_t* requestId, uint32_t* flags, string* category)
{
    ScopedLock hold(lock);
    if (index >= queued.getSize())
        return nullptr;
    if (requestId != nullptr)
        *requestId = queued[index].requestId;
    if (flags != nullptr)
        *flags = queued[index].flags;
    if (category != nullptr)
        *category = queued[index].category;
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
