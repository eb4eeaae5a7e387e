#include "Tamber/API/DataServiceApi.h"

#include <new>

#include "Tamber/Framework/CommonFace.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/ErrorCodes.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/Memory.h"
#include "Tamber/Portvane/PortvaneClient.h"
#include "Tamber/Framework/ThreadManager.h"
#include "Tamber/Rest/RestRequest.h"

namespace tamber {

namespace {

template <typename T> T* makeHandler(DataServiceApi& owner)
{
    void* block = allocateWithRetry(sizeof(T));
    return block != nullptr ? new (block) T(owner) : nullptr;
}

template <typename T> void dropHandler(T*& handler)
{
    if (handler == nullptr)
        return;
    handler->~T();
    freeMemory(handler);
    handler = nullptr;
}

} // namespace

DispatchCommand::Callback toQueueCallback(Completion callback)
{
    // Through the generic function pointer type: only calls through the wrong type are undefined.
    return reinterpret_cast<DispatchCommand::Callback>(reinterpret_cast<void (*)()>(callback));
}

Completion fromQueueCallback(DispatchCommand::Callback callback)
{
    return reinterpret_cast<Completion>(reinterpret_cast<void (*)()>(callback));
}

DataServiceApi::DataServiceApi(const DataServiceRow& row) : m_row(row), m_name(row.name), m_serviceName(row.serviceName)
{
}

DataServiceApi::~DataServiceApi()
{
    deinitHandlers();
}

int32_t DataServiceApi::initHandlers()
{
    // A singleton initialised again after deinit gets its names back (its cache keys use them).
    m_name = m_row.name;
    m_serviceName = m_row.serviceName;
    m_dispatchHandler = makeHandler<DispatchHandler>(*this);
    if (m_dispatchHandler == nullptr)
        return -109;
    m_dispatchId = DispatchCommand::GetInstance().addHandler(m_dispatchHandler, m_row.handlerTag);
    if (m_dispatchId >= 1 && m_dispatchId <= DISPATCH_COMMAND_MAX_DISPATCHERS) {
        m_commandHandler = makeHandler<CommandHandler>(*this);
        if (m_commandHandler == nullptr) {
            deinitHandlers();
            return -109;
        }
        m_commandHandlerId = ThreadCommand::getInstance().addHandler(m_commandHandler);
        if (m_commandHandlerId >= 0 && m_commandHandlerId <= 16)
            return 0;
    }
    deinitHandlers();
    return -111;
}

void DataServiceApi::deinitHandlers()
{
    if (m_dispatchHandler != nullptr) {
        if (m_dispatchId > 0)
            DispatchCommand::GetInstance().removeHandler(m_dispatchHandler);
        dropHandler(m_dispatchHandler);
    }
    m_dispatchId = 0;
    if (m_commandHandler != nullptr) {
        if (m_commandHandlerId >= 0)
            ThreadCommand::getInstance().removeHandler(m_commandHandler);
        dropHandler(m_commandHandler);
        m_commandHandlerId = 0;
    }
}

void DataServiceApi::releaseNames()
{
    m_restUrl.clear();
    m_name.clear();
    m_serviceName.clear();
}

bool DataServiceApi::usable(const char* fullName) const
{
    if (APIManager::GetInstance().isApiRegistered(m_row.apiId))
        return true;
    Logger::log(2, "%s: Calling API function without initializing %s.", fullName, m_row.name);
    return false;
}

bool DataServiceApi::offline()
{
    const PortvaneClient* discovery = HeapSingleton<PortvaneClient>::peekInstance();
    return discovery != nullptr && discovery->isBlocked();
}

uint32_t DataServiceApi::withDefaults(uint32_t flags)
{
    return flags | RequestSettings::current().flags;
}

bool DataServiceApi::onCommandThread()
{
    return ThreadManager::isOfType(TT_ThreadCommand);
}

int32_t DataServiceApi::queue(int32_t type, int32_t requestId, uint32_t flags, Container* params, Container* results,
                              Completion callback, bool busy)
{
    if (m_commandHandlerId < 0 ||
        !ThreadCommand::getInstance().addCommand(type, m_commandHandlerId, requestId, flags, params, results,
                                                 toQueueCallback(callback), busy, false)) {
        Container::destroy(params);
        return -109;
    }
    return 101;
}

int32_t DataServiceApi::deliver(int32_t type, int32_t requestId, uint32_t flags, int32_t result, Container* results,
                                Completion callback)
{
    DispatchCommand::GetInstance().callHandler(type, m_dispatchId, flags & 0xFFFF0000u, requestId, result, results,
                                               toQueueCallback(callback));
    return result;
}

int32_t DataServiceApi::post(int32_t type, int32_t requestId, uint32_t flags, int32_t result, Container* results,
                             Completion callback)
{
    DispatchCommand::GetInstance().addCommand(flags, type, 1, m_dispatchId, requestId, result, true, results,
                                              toQueueCallback(callback));
    return 10002;
}

int32_t DataServiceApi::send(const char* caller, Container& message, Container& results, bool refreshAllowed,
                             uint32_t options)
{
    RestRequest* rest = HeapSingleton<RestRequest>::peekInstance();
    if (rest == nullptr) {
        results.clear(Container::kOwnedBySdk, false);
        ErrorCodes::setCodes(results, -1000, -1001);
        return -1;
    }
    return rest->Request(m_serviceName, caller, m_restUrl, message, results, refreshAllowed, options);
}

int32_t DataServiceApi::failureOf(Container& results, const char* caller)
{
    return resultFromResponse(results, caller);
}

void DataServiceApi::writeInvalidParameters(Container& results, const char* file, int32_t line)
{
    ErrorCodes::setCodes(results, -3000, -3002);
    ErrorCodes::setDebugInfo(results, "Some or all of the parameters are invalid.", file, line);
}

int32_t DataServiceApi::CommandHandler::handleCommand(int32_t state, int32_t command, uint32_t flags, uint64_t* out,
                                                      Container* params, void* userData,
                                                      ThreadCommand::Callback callback)
{
    if (out != nullptr)
        *out = 0;
    const int32_t handled = m_owner.runCommand(state, command, flags, params, static_cast<Container*>(userData),
                                               fromQueueCallback(callback));
    if (handled >= 0)
        return handled;
    Logger::log(3, "ERROR: CommandHandler::handleCommand(): Unhandled command (%d)\n", state);
    return kThreadCommandUnhandled;
}

int32_t DataServiceApi::DispatchHandler::handleEvent(int32_t state, uint32_t, int32_t*, DispatchCommand*)
{
    if (state == 1)
        return kDispatchHandled;
    Logger::log(3, "ERROR: %s::DispatchHandler::handleEvent(): Unhandled Event: %d", m_owner.m_row.name, state);
    return DispatchCommand::GetInstance().isEventPending() ? kDispatchFailed : kDispatchPollingContinue;
}

int32_t DataServiceApi::DispatchHandler::handleCallback(int32_t, int32_t command, int32_t packedResult, void* userData,
                                                        DispatchCommand::Callback callback)
{
    Completion completion = fromQueueCallback(callback);
    if (completion == nullptr)
        return packedResult;
    completion(command, packedResult, userData);
    return packedResult;
}

} // namespace tamber
