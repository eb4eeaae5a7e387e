#include "Tamber/Session/Session.h"

#include <new>

#include "Tamber/Framework/APIManager.h"
#include "Tamber/Framework/Asserter.h"
#include "Tamber/Framework/CommonFace.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/Memory.h"
#include "Tamber/Portvane/PortvaneClient.h"
#include "Tamber/Framework/RequestId.h"
#include "Tamber/Framework/SdkState.h"
#include "Tamber/Framework/ThreadManager.h"
#include "Tamber/Framework/TimerCommand.h"
#include "Tamber/Session/SessionSupport.h"

namespace tamber {

namespace {

template <typename T> T* makeHandler()
{
    void* block = allocateWithRetry(sizeof(T));
    return block != nullptr ? new (block) T() : nullptr;
}

template <typename T> void deleteHandler(T*& handler)
{
    if (handler == nullptr)
        return;
    handler->~T();
    freeMemory(handler);
    handler = nullptr;
}

string& nameText()
{
    static string name("Session");
    return name;
}

string& serviceNameText()
{
    static string name("sessions");
    return name;
}

// The two callback types share one slot of the queues: the conversion goes back and forth
// between the same types, which keeps the call well-defined.
DispatchCommand::Callback toQueueCallback(Session::Completion callback)
{
    using Generic = void (*)();
    return reinterpret_cast<DispatchCommand::Callback>(reinterpret_cast<Generic>(callback));
}

} // namespace

bool sessionReady(const char* caller)
{
    if (APIManager::GetInstance().isApiRegistered(TAMBER_API_Session))
        return true;
    if (caller != nullptr)
        Logger::log(2, "%s: Calling API function without initializing %s.", caller, "Session");
    return false;
}

Session::Session()
{
    m_transitionLock.init();
}

Session::~Session()
{
    deinit();
    m_transitionLock.destroy();
}

void Session::registerApi()
{
    using Single = HeapSingleton<Session>;
    if (!ShouldRegisterApi(TAMBER_API_Session))
        return;
    // The create callback answers the one instance: the logger and the switches may have
    // made it before the SDK started.
    APIManager::Registrar::getInstance().registerApi(
        [](const APIManager::Registration& record) { APIManager::GetInstance().addApi(Single::getInstance(), record); },
        []() -> APIPluggable* { return Single::getInstance(); }, []() { Single::destroyInstance(); },
        TAMBER_API_Session, "Session", "sessions", kDependencies, false, true);
}

const string& Session::getName()
{
    return nameText();
}

const string& Session::getServiceName()
{
    return serviceNameText();
}

void Session::releaseHandlers()
{
    if (m_dispatchHandler != nullptr) {
        DispatchCommand::GetInstance().removeHandler(m_dispatchHandler);
        deleteHandler(m_dispatchHandler);
    }
    m_dispatchId = 0;
    if (m_commandHandler != nullptr) {
        ThreadCommand::getInstance().removeHandler(m_commandHandler);
        deleteHandler(m_commandHandler);
    }
    commandHandlerIndex = -1;
}

int32_t Session::init(Container&)
{
    if (initialised)
        return 0;
    initialised = true;
    m_isOffline = true;
    scheduleHeartbeat(firstHeartbeatDelayMs());
    // A failed start leaves the API not ready, with no timer behind it.
    auto refuse = [this](int32_t result) {
        releaseHandlers();
        TimerCommand::getInstance().removeTimer(kTimerId);
        initialised = false;
        return result;
    };
    m_dispatchHandler = makeHandler<DispatchHandler>();
    if (m_dispatchHandler == nullptr)
        return refuse(-109);
    m_dispatchId = DispatchCommand::GetInstance().addHandler(m_dispatchHandler, kDispatchApiType);
    if (m_dispatchId < 1)
        Asserter::fail("m_dispatchId >= 1", __LINE__, __FILE__, "%s", "");
    if (m_dispatchId >= 1 && m_dispatchId <= 16) {
        m_commandHandler = makeHandler<CommandHandler>();
        if (m_commandHandler == nullptr)
            return refuse(-109);
        commandHandlerIndex = ThreadCommand::getInstance().addHandler(m_commandHandler);
        if (commandHandlerIndex >= 0 && commandHandlerIndex <= 16)
            return 0;
    }
    return refuse(-111);
}

void Session::deinit()
{
    if (!initialised)
        return;
    TimerCommand::getInstance().removeTimer(kTimerId);
    releaseHandlers();
    m_isOffline = true;
    m_heartbeatTokenList.clear();
    m_sessionMembers.clear();
    m_hostedSessions.clear();
    m_sessionsToRevoke.clear();
    m_restUrl.clear();
    sessionsEndpoint.clear();
    heartbeatEndpoint.clear();
    initialised = false;
}

const Session::CommandRow Session::kCommands[6] = {
    {0, "Heartbeat", nullptr},
    {1, "Portvane", nullptr},
    {2, "StartSession", &Session::startCommand},
    {3, "StopSession", &Session::stopCommand},
    {4, "UpdatePlayers", &Session::updatePlayers},
    {5, "GetSessionInfo", &Session::getSessionInfo},
};

// --- queueing and dispatch ---

int32_t Session::runEntry(int32_t commandId, Container* params, uint32_t flags, int32_t command, Container* response,
                          Completion callback)
{
    const char* name = kCommands[commandId].name;
    if (!sessionReady(nullptr)) {
        Container::destroy(params);
        return -111;
    }
    if (!ThreadManager::isOfType(TT_ThreadCommand) && (flags & kCallAsync) != 0) {
        Logger::log(0, "%s(%08x): Command %d Queued", name, flags, command);
        if (!ThreadCommand::getInstance().addCommand(commandId, commandHandlerIndex, command, flags, params, response,
                                                     toQueueCallback(callback), true, false)) {
            Container::destroy(params);
            return -1;
        }
        return 101;
    }
    if (!ThreadManager::isOfType(TT_ThreadCommand))
        Logger::log(0, "%s(%08x)", name, flags);
    Container scratch;
    Container& answer = response != nullptr ? *response : scratch;
    const Operation operation = kCommands[commandId].handler;
    const int32_t result = (this->*operation)(*params, answer, flags) >= 0 ? 0 : -1;
    Container::destroy(params);
    DispatchCommand::GetInstance().callHandler(commandId, m_dispatchId, flags & 0xFFFF0000u, command, result,
                                               commandId == 3 ? nullptr : response, toQueueCallback(callback));
    return result;
}

int32_t Session::startCommand(Container& params, Container& response, uint32_t flags)
{
    return Start(static_cast<int32_t>(readInt(params, "sessionType", 0)),
                 static_cast<int32_t>(readInt(params, "actionType", 0)), params, response, flags);
}

int32_t Session::stopCommand(Container& params, Container& response, uint32_t flags)
{
    const std::string id = readText(params, "sessionId");
    return Stop(static_cast<int32_t>(readInt(params, "sessionType", 0)), flags, id.c_str(), &response, &params);
}

int32_t Session::startEntry(Container* params, uint32_t flags, int32_t command, Container* response,
                            Completion callback)
{
    if (params == nullptr) {
        Asserter::fail("params", __LINE__, __FILE__, "%s", "");
        return -103;
    }
    return runEntry(2, params, flags, command, response, callback);
}

int32_t Session::stopEntry(Container* params, uint32_t flags, int32_t command, Container* response, Completion callback)
{
    if (params == nullptr)
        return -103;
    return runEntry(3, params, flags, command, response, callback);
}

int32_t Session::updateEntry(Container* params, uint32_t flags, int32_t command, Container* response,
                             Completion callback)
{
    if (params == nullptr)
        return -103;
    return runEntry(4, params, flags, command, response, callback);
}

int32_t Session::infoEntry(Container* params, uint32_t flags, int32_t command, Container* response, Completion callback)
{
    if (params == nullptr)
        return -103;
    return runEntry(5, params, flags, command, response, callback);
}

int32_t Session::CommandHandler::handleCommand(int32_t state, int32_t command, uint32_t flags, uint64_t* out,
                                               Container* params, void* userData, ThreadCommand::Callback callback)
{
    if (out != nullptr)
        *out = 0;
    Session* session = HeapSingleton<Session>::peekInstance();
    if (session == nullptr)
        return kThreadCommandUnhandled;
    DispatchCommand& queue = DispatchCommand::GetInstance();
    switch (state) {
    case 0: {
        const int32_t result = session->heartbeat(command, flags);
        queue.addCommand(flags, 0, 1, session->m_dispatchId, command, result, true, nullptr, nullptr);
        return kDispatchEventHeld;
    }
    case 1:
        session->DoPortvane();
        return kDispatchEventHeld;
    default: {
        auto* response = static_cast<Container*>(userData);
        TableCommand queued;
        queued.flags = flags;
        queued.requestId = command;
        queued.dispatcherId = session->m_dispatchId;
        queued.params = params;
        queued.results = response;
        queued.callback = callback;
        const auto run = [&](Operation operation) {
            Container scratch;
            return (session->*operation)(*params, response != nullptr ? *response : scratch, flags) >= 0 ? 0 : -1;
        };
        return runTableCommand(kCommands, state, queued, run,
                               "Session::handleCommand(): Unhandled Dispatch event (%d)\n");
    }
    }
}

int32_t Session::DispatchHandler::handleEvent(int32_t state, uint32_t, int32_t*, DispatchCommand* dispatcher)
{
    if (state == 1)
        return kDispatchHandled;
    Logger::log(3, "ERROR: Session::DispatchHandler::handleEvent(): Unhandled Event: %d", state);
    return dispatcher != nullptr && dispatcher->isEventPending() ? kDispatchFailed : kDispatchPollingContinue;
}

int32_t Session::DispatchHandler::handleCallback(int32_t, int32_t command, int32_t packedResult, void* userData,
                                                 DispatchCommand::Callback callback)
{
    if (callback != nullptr)
        reinterpret_cast<Completion>(reinterpret_cast<void (*)()>(callback))(command, packedResult, userData);
    return packedResult;
}

// --- discovery ---

void Session::onServiceDefsRetrieved(bool isConfigOnly)
{
    if (isConfigOnly) {
        onPortvaneOffline();
        return;
    }
    APIPluggable::onServiceDefsRetrieved(false);
    sessionsEndpoint = m_restUrl;
    heartbeatEndpoint = m_restUrl;
    if (!sessionsEndpoint.empty() && !heartbeatEndpoint.empty()) {
        m_isOffline = false;
        return;
    }
    Asserter::failNoExpression(__LINE__, __FILE__, "%s", "Session: no endpoint for the \"sessions\" service");
    onPortvaneOffline();
}

void Session::onPortvaneOffline()
{
    m_isOffline = true;
    sessionsEndpoint.clear();
    heartbeatEndpoint.clear();
    m_restUrl.clear();
}

void Session::onPortvaneOnline()
{
    if (m_isOffline)
        Asserter::fail("!m_isOffline", __LINE__, __FILE__, "%s", "");
    if (sessionsEndpoint.empty() || heartbeatEndpoint.empty())
        onPortvaneOffline();
}

void Session::DoPortvane()
{
    if (!sessionReady("tamber::Session::DoPortvane") || !ThreadManager::isOfType(TT_ThreadCommand))
        return;
    if (!m_isOffline || !sessionHeartbeatsOn)
        return;
    // Discovery after an outage is worth a full log; the settings come back afterwards.
    const int32_t savedDebugMode = debugMode.exchange(1);
    PortvaneClient* discovery = HeapSingleton<PortvaneClient>::peekInstance();
    if (discovery != nullptr && discovery->networkState == 1) {
        int32_t state = 0;
        int32_t result = 0;
        {
            ScopedLock hold(m_transitionLock);
            result = APIManager::GetInstance().retrieveServiceDefsAndNotify(1, &state);
        }
        if (result >= 0)
            Logger::log(0, "Session::DoPortvane(): Portvane initialized successfully.");
        if (state == PortvaneClient::kStateBanned || state == PortvaneClient::kStateFailedWhiteList)
            settings.interval = settings.slowInterval.load();
    }
    debugMode.store(savedDebugMode);
}

void Session::QueuePortvane()
{
    if (!sessionReady("tamber::Session::QueuePortvane"))
        return;
    const int32_t command = Context::GetInstance().nextRequestId();
    uint32_t flags = kCallAsync | kCallInternal;
    flags |= RequestSettings::current().flags;
    ThreadCommand::getInstance().addCommand(1, commandHandlerIndex, command, flags, nullptr, nullptr, nullptr, true,
                                            false);
}

} // namespace tamber
