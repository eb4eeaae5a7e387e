#include "Tamber/Startup/COMMON.h"

#include <new>

#include "Tamber/API/AnonymousDOB/AnonymousDOB.h"
#include "Tamber/API/Application/ApplicationAPI.h"
#include "Tamber/API/Languages/Languages.h"
#include "Tamber/API/Legal/Legal.h"
#include "Tamber/API/News/News.h"
#include "Tamber/API/Player/Player.h"
#include "Tamber/API/PlayerStats/PlayerStats.h"
#include "Tamber/API/Storage/StorageAPI.h"
#include "Tamber/API/Strings/Strings.h"
#include "Tamber/API/Telemetry/Telemetry.h"
#include "Tamber/Auth/OAuth.h"
#include "Tamber/Cache/CacheManager.h"
#include "Tamber/Framework/APIManager.h"
#include "Tamber/Framework/ErrorCodes.h"
#include "Tamber/Framework/FilepathManager.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/Memory.h"
#include "Tamber/Portvane/PortvaneClient.h"
#include "Tamber/Framework/Random.h"
#include "Tamber/Rest/RestRequest.h"
#include "Tamber/Framework/Singleton.h"
#include "Tamber/Framework/TimeUtility.h"
#include "Tamber/Framework/TimerCommand.h"
#include "Tamber/Framework/TokenStore.h"
#include "Tamber/SSO/SSO_API.h"
#include "Tamber/Session/Session.h"

namespace tamber {

namespace {

// The registration of every API, in this order; the registrar sorts by id before it creates.
// An API that is not built yet has no row.
using RegisterFn = void (*)();
constexpr RegisterFn kRegistrations[] = {
    &COMMON::registerApi,    &RestRequest::registerApi,  &PortvaneClient::registerApi, &OAuth::registerApi,
    &Session::registerApi,   &SSO_API::registerApi,      &Application::registerApi,    &Strings::registerApi,
    &Languages::registerApi, &AnonymousDOB::registerApi, &Player::registerApi,         &Legal::registerApi,
    &Telemetry::registerApi, &News::registerApi,         &PlayerStats::registerApi,    &StorageAPI::registerApi,
};

bool g_failDispatchHandler = false;
bool g_failCommandHandler = false;

// The SDK's allocator with its retries; null when no memory could be had.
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

// Kept across a shutdown: a core API made again after one reports its names as before.
string& nameText()
{
    static string name("COMMON");
    return name;
}

string& serviceNameText()
{
    static string name("common");
    return name;
}

} // namespace

int32_t COMMON::CommandHandler::handleCommand(int32_t, int32_t, uint32_t, uint64_t* out, Container*, void*,
                                              ThreadCommand::Callback)
{
    if (out != nullptr)
        *out = 0;
    return kDispatchEventHeld;
}

int32_t COMMON::DispatchHandler::handleEvent(int32_t state, uint32_t, int32_t*, DispatchCommand* dispatcher)
{
    if (state == 1)
        return kDispatchHandled;
    if (state == 2 && dispatcher != nullptr) {
        if (const DispatchCommand::CommandItem* item = dispatcher->getCurrentCommand()) {
            const char* header = item->strings[0] != nullptr ? item->strings[0]->c_str() : "";
            const char* message = item->strings[1] != nullptr ? item->strings[1]->c_str() : "";
            Logger::GetInstance().writeLine(item->level, header, message);
        }
    }
    return kDispatchPollingContinue;
}

COMMON::COMMON()
{
    m_settings = RequestSettings();
    registerApis();
}

void COMMON::registerApis()
{
    for (RegisterFn registration : kRegistrations)
        registration();
}

COMMON::~COMMON()
{
    releaseHandlers();
    m_settings = RequestSettings();
}

void COMMON::registerApi()
{
    using Single = HeapSingleton<COMMON>;
    APIManager::Registrar::getInstance().registerApi(
        [](const APIManager::Registration& record) { APIManager::GetInstance().addApi(Single::getInstance(), record); },
        []() -> APIPluggable* { return Single::CreateInstance(); }, []() { Single::destroyInstance(); },
        TAMBER_API_COMMON, "COMMON", "common", kDependencies, false, false);
}

const string& COMMON::getName()
{
    return nameText();
}

const string& COMMON::getServiceName()
{
    return serviceNameText();
}

void COMMON::failNextHandlerAllocationForTests(bool dispatch)
{
    (dispatch ? g_failDispatchHandler : g_failCommandHandler) = true;
}

void COMMON::releaseHandlers()
{
    m_logLineDispatcher.store(0, std::memory_order_release);
    if (dispatchHandler != nullptr) {
        DispatchCommand::GetInstance().removeHandler(dispatchHandler);
        deleteHandler(dispatchHandler);
    }
    m_dispatchId = 0;
    if (commandHandler != nullptr) {
        ThreadCommand::getInstance().removeHandler(commandHandler);
        deleteHandler(commandHandler);
    }
    commandHandlerIndex = -1;
}

void COMMON::stopServices()
{
    CacheManager::GetInstance().deinit();
    Token::getInstance().deinit();
    TimerCommand::getInstance().stop();
    DispatchCommand::GetInstance().deinit();
    ThreadCommand::getInstance().deinit();
}

int32_t COMMON::init(Container&)
{
    if (initialised)
        return 0;
    // The SDK's own generator: the program's rand and its seed stay untouched.
    Random::seed(Utility::getTickCount());
    ThreadCommand::getInstance().init();
    DispatchCommand::GetInstance().init();
    TimerCommand::getInstance().init();
    Token::getInstance().init();
    // Its file is read now; a cache that cannot start leaves requests to the network.
    if (!CacheManager::GetInstance().init())
        Logger::log(3, "COMMON::init: the response cache could not start");
    productEditionLoaded = false;
    Logger::log(1, "productEdition: %s", getProductEdition().c_str());

    // A start that fails takes down what it started: nothing it made outlives the shut-down,
    // which releases every pool page.
    dispatchHandler = makeHandler<DispatchHandler>(g_failDispatchHandler);
    if (dispatchHandler == nullptr) {
        stopServices();
        return -109;
    }
    m_dispatchId = DispatchCommand::GetInstance().addHandler(dispatchHandler, 1);
    if (m_dispatchId >= 1 && m_dispatchId <= 16) {
        commandHandler = makeHandler<CommandHandler>(g_failCommandHandler);
        if (commandHandler == nullptr) {
            releaseHandlers();
            stopServices();
            return -109;
        }
        commandHandlerIndex = ThreadCommand::getInstance().addHandler(commandHandler);
        if (commandHandlerIndex >= 0 && commandHandlerIndex <= 16) {
            initialised = true;
            m_logLineDispatcher.store(m_dispatchId, std::memory_order_release);
            return 0;
        }
    }
    releaseHandlers();
    stopServices();
    return -111;
}

void COMMON::deinit()
{
    if (!initialised)
        return;
    releaseHandlers();
    appPublicId.clear();
    appSecret.clear();
    productVersion = -1;
    precacheMode = 0;
    flags = 0;
    debugSwitch = false;
    productEditionLoaded = false;
    productEdition.clear();
    precacheProductEdition.clear();
    savedDebugMode = -1;
    debugModeSaved = false;
    savedRestLogToFile = -1;
    restLogToFileSaved = false;
    savedLogLevel = 5;
    stopServices();
    m_restUrl.clear();
    initialised = false;
}

bool COMMON::setDebugOption(int32_t option, bool value)
{
    if (option == 1) {
        debugSwitch = value;
        return true;
    }
    if (option == 3 || option == 4) {
        if (Telemetry* telemetry = HeapSingleton<Telemetry>::getInstance()) {
            if (option == 3)
                telemetry->disableLimits(value ? 1 : 0);
            else
                telemetry->setLogEventQueueing(value);
        }
        return true;
    }
    if (option >= 5 && option <= 10) {
        PortvaneClient* discovery = HeapSingleton<PortvaneClient>::getInstance();
        if (discovery == nullptr)
            return true;
        switch (option) {
        case 5:
            discovery->debugNoForceNetwork = value;
            break;
        case 6:
            discovery->debugOnceArmed = true;
            discovery->debugNoForceNetworkOnce = value;
            break;
        case 7:
            discovery->alternateBuiltInId = value;
            break;
        case 8:
            discovery->setDebugForceAtCapacity(value);
            break;
        case 9:
            discovery->setDebugForceFailedWhiteList(value);
            break;
        default:
            discovery->setDebugForceBanned(value);
            break;
        }
        return true;
    }
    if (option == 11) {
        if (Session* session = HeapSingleton<Session>::getInstance())
            session->forceHeartbeatFailure = value;
        return true;
    }
    return option == 15;
}

bool COMMON::setDebugValue(int32_t option, int32_t value)
{
    if (option == 2) {
        if (RestRequest* rest = HeapSingleton<RestRequest>::peekInstance())
            rest->m_selfCheckMode = value;
        return true;
    }
    if (option == 12) {
        if (Session* session = HeapSingleton<Session>::getInstance())
            session->forcedFailurePeriod = value;
        return true;
    }
    return option == 14;
}

bool COMMON::getOptionFlag(int32_t which)
{
    Session* session = HeapSingleton<Session>::getInstance();
    if (session == nullptr)
        return false;
    if (which == 6)
        return !session->debugModeMax;
    if (which == 7)
        return session->debugModeMin;
    return false;
}

void COMMON::setAppCredentials(const char* publicId, const char* secret)
{
    appPublicId = string(publicId != nullptr ? publicId : "");
    appSecret = string(secret != nullptr ? secret : "");
}

int32_t COMMON::setDispatchEventComplete(Container* container)
{
    return container != nullptr && DispatchCommand::GetInstance().SetDispatchEventComplete(*container) ? 0 : -1;
}

void COMMON::onClientConfig(Container* config)
{
    if (config != nullptr && FilepathManager::GetInstance().applyConfig(*config, true))
        Logger::GetInstance().reopen();
}

int32_t COMMON::getConnectionMode(bool* accepted, bool* anonymous)
{
    bool online = false;
    int32_t networkState = 0;
    int32_t listenerState = 0;
    if (RestRequest* rest = HeapSingleton<RestRequest>::peekInstance())
        online = rest->initialised && rest->m_isPortvaneOnline;
    if (PortvaneClient* discovery = HeapSingleton<PortvaneClient>::peekInstance();
        discovery && discovery->initialised) {
        networkState = discovery->networkState;
        listenerState = discovery->listenerState;
    }
    bool first = false;
    bool second = true;
    if (initialised && flags != 0)
        second = (flags & 0x400000u) == 0;

    int32_t mode = -5;
    SSO_API* sso = HeapSingleton<SSO_API>::peekInstance();
    const bool signOnReady = sso != nullptr && sso->initialised;
    // The logon record is the command thread's: what this reads of it is taken under its lock,
    // and nothing that takes another lock runs while it is held (the login state takes the
    // API manager's first).
    const int32_t loginState = signOnReady ? sso->getLoginState() : 0;
    int32_t accountType = 0;
    bool cached = false;
    bool offlineAgreed = false;
    bool refused = false;
    if (signOnReady) {
        SSO_API::RecordLock hold(sso->m_recordLock);
        accountType = sso->getAccountType();
        cached = sso->m_sessionStatus.isCached;
        offlineAgreed = sso->m_sessionStatus.offlineLegalAgreed;
        refused = sso->refusedOtherPlatform;
    }
    if (loginState > 0) {
        if (accountType == 1)
            second = true;
        first = accountType == 2 || accountType == 3;
        mode = cached ? 1 : (online ? 4 : 2);
    } else {
        if (signOnReady)
            first = offlineAgreed;
        if (signOnReady && refused)
            mode = -4;
        else if (networkState == -2)
            mode = -2;
        else if (networkState == -3)
            mode = -1;
        else if (listenerState == -4)
            mode = -3;
        else if (first)
            mode = 0;
        else if (online)
            mode = 3;
    }
    if (accepted != nullptr)
        *accepted = first;
    if (anonymous != nullptr)
        *anonymous = second;
    return mode;
}

} // namespace tamber
