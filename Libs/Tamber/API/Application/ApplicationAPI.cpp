#include "Tamber/API/Application/ApplicationAPI.h"

#include <new>

#include "Tamber/Framework/APIManager.h"
#include "Tamber/Framework/CommonFace.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/CommandTable.h"
#include "Tamber/Framework/ErrorCodes.h"
#include "Tamber/Framework/Keys.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/Memory.h"
#include "Tamber/Portvane/PortvaneClient.h"
#include "Tamber/Framework/SignedOnPlayer.h"
#include "Tamber/Framework/ThreadManager.h"
#include "Tamber/Framework/TokenStore.h"
#include "Tamber/Rest/LogMessage.h"
#include "Tamber/Rest/Message.h"
#include "Tamber/Rest/RestRequest.h"

namespace tamber {

namespace {

// The dispatch queue's API type of this API.
constexpr int32_t kApiType = 7;
constexpr int32_t kFindSiblingsCommand = 1;
constexpr const char* kCaller = "tamber::Application::FindSiblings";

bool g_failDispatchHandler = false;
bool g_failCommandHandler = false;

template <typename T> T* makeHandler(bool& failForTests)
{
    if (failForTests) {
        failForTests = false;
        return nullptr;
    }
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

const string& nameText()
{
    static const string name("Application");
    return name;
}

const string& serviceNameText()
{
    static const string name("apps");
    return name;
}

// A service error keeps only its error fields: the caller never sees a half-read answer.
void keepOnlyError(Container& results)
{
    const int32_t code = ErrorCodes::getCode(results);
    const int32_t detail = ErrorCodes::getDetailCode(results);
    const string message = ErrorCodes::getDebugMessage(results);
    results.clear(Container::kOwnedBySdk, false);
    if (code != 0 || detail != 0) {
        ErrorCodes::setCodes(results, code, detail);
        ErrorCodes::setDebugInfo(results, message.empty() ? nullptr : message.c_str(), nullptr, -1);
    }
}

// "result" an array, empty or with an element naming both the application and its platform;
// "params" holding "count".
bool isValidAnswer(Container& results)
{
    Container* list = nullptr;
    if (results.findContainer(keys::k_result, list) == Container::end() || !list->isArray())
        return false;
    bool named = list->empty();
    for (auto at = list->begin(); !named && at != Container::end(); ++at) {
        Container* element = (*at)->isOfType(Container::T_Container) ? (*at)->AsContainer() : nullptr;
        named = element != nullptr && element->exists(keys::k_appId) && element->exists(keys::k_onlineServicePlatform);
    }
    Container* params = nullptr;
    return named && results.findContainer(keys::k_params, params) != Container::end() && params->exists(keys::k_count);
}

// The result of a failed request by the service's detailed code.
int32_t mapServiceError(Container& results)
{
    const int32_t code = ErrorCodes::getCode(results);
    const int32_t detail = ErrorCodes::getDetailCode(results);
    struct Rule {
        bool applies;
        int32_t result;
        const char* text;
    };
    const Rule rules[] = {
        {detail == 10012 || detail == 10018 || detail == 10006, -101,
         "Application::FindSiblings: Server reported an invalid configuration or command, Server Error %d and Detail "
         "Error %d."},
        {detail == -2003, -112,
         "Application::FindSiblings: Server reported invalid context, Server Error %d and Detail Error %d."},
        {detail == 10009, -100,
         "Application::FindSiblings: Server reported error not found, Server Error %d and Detail Error %d."},
        {detail == 1000 || detail == 10011, -103,
         "Application::FindSiblings: One or more parameters were invalid, Server Error %d and Detail Error %d."},
    };
    for (const Rule& rule : rules) {
        if (rule.applies) {
            Logger::log(3, rule.text, code, detail);
            return rule.result;
        }
    }
    if (code != 0)
        Logger::log(3, "Application::FindSiblings: Failed with Server Error %d and Detail Error %d", code, detail);
    return -1;
}

} // namespace

int32_t Application::CommandHandler::handleCommand(int32_t state, int32_t command, uint32_t flags, uint64_t* out,
                                                   Container* params, void* userData, ThreadCommand::Callback callback)
{
    if (out != nullptr)
        *out = 0;
    if (params == nullptr)
        Asserter::fail("params", __LINE__, "ApplicationAPI.cpp", "%s", "");
    if (state != kFindSiblingsCommand || params == nullptr) {
        Logger::log(3, "ERROR: Application::handleCommand(): Unhandled Dispatch event (%d)\n", state);
        return kCommandUnhandled;
    }
    int64_t appSearchType = 0;
    int64_t count = 0;
    int64_t startIndex = 0;
    params->findI64(keys::k_appSearchType, appSearchType);
    params->findI64(keys::k_count, count);
    params->findI64(keys::k_startIndex, startIndex);
    Application* api = HeapSingleton<Application>::getInstance();
    if (api == nullptr)
        return kCommandUnhandled;
    const int32_t result =
        api->FindSiblings(command, flags, static_cast<int32_t>(startIndex), static_cast<int32_t>(count),
                          static_cast<int32_t>(appSearchType), static_cast<Container*>(userData), callback);
    DispatchCommand::GetInstance().addCommand(flags, 1, kFindSiblingsCommand, api->m_dispatchId, command, result, true,
                                              userData, callback);
    return kCommandHandled;
}

int32_t Application::DispatchHandler::handleEvent(int32_t state, uint32_t, int32_t*, DispatchCommand* dispatcher)
{
    if (state == kFindSiblingsCommand)
        return kDispatchHandled;
    Logger::log(3, "ERROR: Application::DispatchHandler::handleEvent(): Unhandled Event: %d", state);
    return dispatcher != nullptr && dispatcher->isDispatching() ? kDispatchFailed : kDispatchPollingContinue;
}

Application::~Application()
{
    deinit();
}

void Application::registerApi()
{
    using Single = HeapSingleton<Application>;
    APIManager::Registrar::getInstance().registerApi(
        [](const APIManager::Registration& record) { APIManager::GetInstance().addApi(Single::getInstance(), record); },
        []() -> APIPluggable* { return Single::CreateInstance(); }, []() { Single::destroyInstance(); },
        TAMBER_API_Application, "Application", "apps", kDependencies, false, true);
}

const string& Application::getName()
{
    return nameText();
}

const string& Application::getServiceName()
{
    return serviceNameText();
}

void Application::failNextHandlerAllocationForTests(bool dispatch)
{
    (dispatch ? g_failDispatchHandler : g_failCommandHandler) = true;
}

void Application::releaseHandlers()
{
    if (dispatchHandler != nullptr) {
        DispatchCommand::GetInstance().removeHandler(dispatchHandler);
        deleteHandler(dispatchHandler);
    }
    m_dispatchId = 0;
    if (commandHandler != nullptr) {
        ThreadCommand::getInstance().removeHandler(commandHandler);
        deleteHandler(commandHandler);
    }
}

int32_t Application::init(Container&)
{
    if (initialised)
        return 0;
    dispatchHandler = makeHandler<DispatchHandler>(g_failDispatchHandler);
    if (dispatchHandler == nullptr)
        return -109;
    m_dispatchId = DispatchCommand::GetInstance().addHandler(dispatchHandler, kApiType);
    if (m_dispatchId < 1)
        Asserter::fail("m_dispatchId >= 1", __LINE__, "ApplicationAPI.cpp", "%s", "");
    if (m_dispatchId >= 1 && m_dispatchId <= 16) {
        commandHandler = makeHandler<CommandHandler>(g_failCommandHandler);
        if (commandHandler == nullptr) {
            releaseHandlers();
            commandHandlerIndex = -1;
            return -109;
        }
        commandHandlerIndex = ThreadCommand::getInstance().addHandler(commandHandler);
        if (commandHandlerIndex >= 0 && commandHandlerIndex <= 16) {
            initialised = true;
            return 0;
        }
    }
    releaseHandlers();
    commandHandlerIndex = -1;
    return -111;
}

void Application::deinit()
{
    if (!initialised)
        return;
    releaseHandlers();
    commandHandlerIndex = 0;
    // The name texts are kept: a later instance in the process reports them as before.
    m_restUrl.clear();
    initialised = false;
}

int32_t Application::FindSiblings(int32_t command, uint32_t flags, int32_t startIndex, int32_t count,
                                  int32_t appSearchType, Container* results, DispatchCommand::Callback callback)
{
    if (!APIManager::GetInstance().isApiRegistered(TAMBER_API_Application)) {
        Logger::log(2, "%s: Calling API function without initializing %s.", kCaller, "Application");
        return -111;
    }
    if (PortvaneClient* discovery = HeapSingleton<PortvaneClient>::getInstance(); discovery && discovery->isBlocked())
        return -107;
    const SignedOnPlayer* player = SignedOnPlayer::peek();
    if (player == nullptr || player->signedOnLoginState() != 1)
        return -108;
    flags |= RequestSettings::current().flags;
    if (results == nullptr)
        return -103;

    if ((flags & kQueuedCall) != 0 && !ThreadManager::isOfType(TT_ThreadCommand)) {
        Logger::log(0, "Application::FindSiblings(%08x): Command %d Queued", flags, command);
        Container* params = Container::create();
        if (params == nullptr)
            return -109;
        params->insertI64(keys::k_startIndex, startIndex);
        params->insertI64(keys::k_count, count);
        params->insertI64(keys::k_appSearchType, appSearchType);
        if (!ThreadCommand::getInstance().addCommand(kFindSiblingsCommand, commandHandlerIndex, command, flags, params,
                                                     results, callback, true, false)) {
            Container::destroy(params);
            return -1;
        }
        return 101;
    }
    Logger::log(0, "Application::FindSiblings(%08x)", flags);
    const int32_t result = runFindSiblings(command, flags, startIndex, count, appSearchType, *results);
    DispatchCommand::GetInstance().callHandler(kFindSiblingsCommand, m_dispatchId, flags & 0xFFFF0000u, command, result,
                                               results, callback);
    return result;
}

int32_t Application::runFindSiblings(int32_t command, uint32_t flags, int32_t startIndex, int32_t count,
                                     int32_t appSearchType, Container& results)
{
    results.clear(Container::kOwnedBySdk, false);
    Logger::log(0, "Application(%08x): Start of FindSiblings...", flags);
    Message request("siblings", "find", 1, command);
    request.setTokenSelector(Token::TOKEN_REFRESHABLE_PLAYER_OR_APP);
    if (Container* params = request.params()) {
        params->insertI64(keys::k_appSearchType, appSearchType);
        params->insertI64(keys::k_startIndex, startIndex);
        params->insertI64(keys::k_count, count);
    }
    Utility::logMessage(0, kCaller, "Message", request);
    if (appSearchType < -3 || appSearchType > 3 || startIndex < 0 || count < 1) {
        ErrorCodes::setCodes(results, -3000, -3002);
        ErrorCodes::setDebugInfo(results, "Some or all of the parameters are invalid.", nullptr, -1);
        Utility::logMessage(0, kCaller, "Response", results);
        return -103;
    }
    RestRequest* rest = HeapSingleton<RestRequest>::getInstance();
    if (rest == nullptr)
        return -109;
    const uint32_t requestFlags =
        (flags & kCacheOnlyCall) != 0 ? TAMBER_REQ_CACHE_READ : (TAMBER_REQ_CACHE_READ | TAMBER_REQ_NETWORK);
    const int32_t sent = rest->Request(serviceNameText(), kCaller, m_restUrl, request, results, true, requestFlags);
    int32_t result = 0;
    bool serviceError = true;
    if (sent < 0)
        result = mapServiceError(results);
    else if (ErrorCodes::getCode(results) != 0)
        result = -1;
    else {
        serviceError = false;
        result = isValidAnswer(results) ? 0 : -102;
    }
    Utility::logMessage(0, kCaller, "Response", results);
    if (serviceError)
        keepOnlyError(results);
    return result;
}

} // namespace tamber
