#include "Tamber/SSO/SSO_API.h"

#include <chrono>
#include <new>
#include <thread>

#include "Tamber/Cache/CacheManager.h"
#include "Tamber/Framework/APIManager.h"
#include "Tamber/Framework/CriticalSection.h"
#include "Tamber/Framework/Asserter.h"
#include "Tamber/Framework/CommonFace.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/Memory.h"
#include "Tamber/Portvane/PortvaneClient.h"
#include "Tamber/Framework/ThreadManager.h"
#include "Tamber/Framework/TokenStore.h"
#include "Tamber/Auth/OAuth.h"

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
    static string name("SSO_API");
    return name;
}

string& serviceNameText()
{
    static string name("singlesignon");
    return name;
}

struct ResultName {
    int32_t value;
    const char* name;
};
constexpr ResultName kResultNames[] = {
    {0, "TAMBER_SSO_SUCCESS"},
    {1, "TAMBER_SSO_SUCCESS_LOGOFF"},
    {2, "TAMBER_SSO_SUCCESS_LOGOFF_OFFLINE"},
    {3, "TAMBER_SSO_SUCCESS_VERIFIED"},
    {4, "TAMBER_SSO_SUCCESS_NEW_ACCOUNT"},
    {5, "TAMBER_SSO_SUCCESS_ANONYMOUS"},
    {6, "TAMBER_SSO_SUCCESS_LINK_FAILED"},
    {7, "TAMBER_SSO_SUCCESS_UNLINK_FAILED"},
    {8, "TAMBER_SSO_SUCCESS_CREATE_LINK_FAILED"},
    {9, "TAMBER_SSO_SUCCESS_UPGRADE_FAILED"},
    {10, "TAMBER_SSO_SUCCESS_PLATFORM_ALREADY_LINKED"},
    {11, "TAMBER_SSO_SUCCESS_FULL_ALREADY_LINKED"},
    {12, "TAMBER_SSO_SUCCESS_NOT_OLD_ENOUGH"},
    {13, "TAMBER_SSO_SUCCESS_NOT_VERIFIED"},
    {100, "TAMBER_SSO_SUCCESS_CACHED_RESULTS"},
    {101, "TAMBER_SSO_POLLING_STARTED"},
    {102, "TAMBER_SSO_POLLING_CONTINUE"},
    {103, "TAMBER_SSO_WAITING_EVENT"},
    {-1, "TAMBER_SSO_FAILED"},
    {-2, "TAMBER_SSO_FAILED_NO_NEW_ACCOUNTS"},
    {-3, "TAMBER_SSO_FAILED_LOCKED"},
    {-4, "TAMBER_SSO_FAILED_NOT_VERIFIED"},
    {-5, "TAMBER_SSO_FAILED_ALREADY_LOGGED_IN"},
    {-6, "TAMBER_SSO_FAILED_OFFLINE_NO_STATUS"},
    {-7, "TAMBER_SSO_FAILED_PLATFORM_ALREADY_LINKED"},
    {-8, "TAMBER_SSO_FAILED_FULL_ALREADY_LINKED"},
    {-9, "TAMBER_SSO_FAILED_MUST_BE_INTERACTIVE"},
    {-10, "TAMBER_SSO_FAILED_USER_BANNED"},
    {-11, "TAMBER_SSO_FAILED_MUST_AGREE"},
    {-12, "TAMBER_SSO_FAILED_NOT_OLD_ENOUGH"},
    {-13, "TAMBER_SSO_FAILED_OFFLINE_TOS_ACCEPTED"},
    {-100, "TAMBER_SSO_FAILED_NOT_FOUND"},
    {-101, "TAMBER_SSO_FAILED_INTERNAL_SERVER_ERROR"},
    {-102, "TAMBER_SSO_FAILED_INVALID_SERVER_RESPONSE"},
    {-103, "TAMBER_SSO_FAILED_INVALID_PARAMETERS"},
    {-104, "TAMBER_SSO_FAILED_INVALID_CREDENTIALS"},
    {-105, "TAMBER_SSO_FAILED_INVALID_APP_ID"},
    {-106, "TAMBER_SSO_FAILED_API_BUSY"},
    {-107, "TAMBER_SSO_FAILED_APP_BLOCKED"},
    {-108, "TAMBER_SSO_FAILED_NOT_LOGGED_IN"},
    {-109, "TAMBER_SSO_FAILED_OUT_OF_MEMORY"},
    {-110, "TAMBER_SSO_FAILED_OFFLINE"},
    {-111, "TAMBER_SSO_FAILED_API_NOT_INITIALIZED"},
    {-112, "TAMBER_SSO_FAILED_INVALID_CONTEXT"},
    {-113, "TAMBER_SSO_FAILED_AT_CAPACITY"},
    {-114, "TAMBER_SSO_FAILED_WHITELIST"},
};

} // namespace

const char* ssoModeName(uint32_t flags)
{
    for (const SsoModeName& row : kSsoModeNames)
        if ((flags & row.flag) != 0)
            return row.name;
    return "LOGON MYZEPH";
}

const char* ssoResultName(int32_t result)
{
    for (const ResultName& row : kResultNames)
        if (row.value == result)
            return row.name;
    return "UNKNOWN";
}

bool ssoReady(const char* caller)
{
    if (APIManager::GetInstance().lookup(TAMBER_API_SSO_API) != nullptr)
        return true;
    if (caller != nullptr)
        Logger::log(2, "%s: Calling API function without initializing %s.", caller, "SSO_API");
    return false;
}

SSO_API::SSO_API()
{
    GetAssertHandlers().setReportAsEvent(assertTelemetry);
}

SSO_API::~SSO_API()
{
    deinit();
    // An init that failed part-way registered the stored token and copied the settings
    // already: the cache must not keep a pointer to the one, nor the other leak.
    CacheManager::GetInstance().unregisterCachableObject(&tokenSettings);
    Container::destroy(m_clientSettings);
    m_clientSettings = nullptr;
}

void SSO_API::registerApi()
{
    using Single = HeapSingleton<SSO_API>;
    if (!ShouldRegisterApi(TAMBER_API_SSO_API))
        return;
    APIManager::Registrar::getInstance().registerApi(
        [](const APIManager::Registration& record) { APIManager::GetInstance().addApi(Single::getInstance(), record); },
        []() -> APIPluggable* { return Single::getInstance(); }, []() { Single::destroyInstance(); },
        TAMBER_API_SSO_API, "SSO_API", "singlesignon", kOptions, false, true);
}

const string& SSO_API::getName()
{
    return nameText();
}

const string& SSO_API::getServiceName()
{
    return serviceNameText();
}

void SSO_API::releaseHandlers()
{
    if (m_dispatchHandler != nullptr) {
        DispatchCommand::GetInstance().removeHandler(m_dispatchHandler);
        deleteHandler(m_dispatchHandler);
    }
    m_dispatcherId = 0;
    if (m_commandHandler != nullptr) {
        ThreadCommand::getInstance().removeHandler(m_commandHandler);
        deleteHandler(m_commandHandler);
    }
    m_commandHandlerIndex = -1;
}

int32_t SSO_API::init(Container& clientSettings)
{
    if (initialised)
        return 0;
    CacheManager::GetInstance().registerCachableObject(&tokenSettings, TokenSettings::kName);
    loadTokenSettings();
    Container::destroy(m_clientSettings);
    m_clientSettings = Container::createCopy(clientSettings);
    if (m_clientSettings == nullptr)
        return -109;
    if (Container* legal = nullptr;
        m_clientSettings->findContainer(staticstring::literal("legal"), legal) != Container::end() &&
        legal != nullptr) {
        legal->findBool(staticstring::literal("offline_info"), offline_info);
        legal->findBool(staticstring::literal("offline_1stparty_info"), offline_1stparty_info);
    }
    m_dispatchHandler = makeHandler<DispatchHandler>();
    if (m_dispatchHandler == nullptr)
        return -109;
    m_dispatcherId = DispatchCommand::GetInstance().addHandler(m_dispatchHandler, kDispatchApiType);
    if (m_dispatcherId >= 1 && m_dispatcherId <= 16) {
        m_commandHandler = makeHandler<CommandHandler>();
        if (m_commandHandler == nullptr) {
            releaseHandlers();
            return -109;
        }
        m_commandHandlerIndex = ThreadCommand::getInstance().addHandler(m_commandHandler);
        if (m_commandHandlerIndex >= 0 && m_commandHandlerIndex <= 16) {
            ThreadCommand::getInstance().setBusyDispatcherId(m_dispatcherId);
            m_isPortvaneOnline = false;
            initialised = true;
            return 0;
        }
    }
    releaseHandlers();
    return -111;
}

void SSO_API::deinit()
{
    if (!initialised)
        return;
    releaseHandlers();
    ThreadCommand::getInstance().setBusyDispatcherId(0);
    listener = nullptr;
    CacheManager::GetInstance().unregisterCachableObject(&tokenSettings);
    m_strings.clear(Container::kOwnedBySdk, false);
    m_stringsSection = "sso";
    Container::destroy(m_clientSettings);
    m_clientSettings = nullptr;
    m_restUrl.clear();
    initialised = false;
}

void SSO_API::onPortvaneOnline()
{
    if (!m_isPortvaneOnline)
        Asserter::fail("m_isPortvaneOnline", __LINE__, __FILE__, "%s", "");
}

void SSO_API::onPortvaneOffline()
{
    m_isPortvaneOnline = false;
}

void SSO_API::onServiceDefsRetrieved(bool isConfigOnly)
{
    if (!m_isPortvaneOnline && !isConfigOnly && m_sessionStatus.isCached) {
        // A logon answered from the cache gets a real token as soon as the services are back.
        if (OAuth* oauth = HeapSingleton<OAuth>::peekInstance()) {
            for (int32_t attempt = 0; attempt < oauth->m_appAuthRetryCount; ++attempt) {
                if (oauth->refreshAccessToken(Token::TOKEN_PLAYER_ACCESS, nullptr))
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(oauth->m_appAuthRetryDelay));
            }
        }
    }
    m_isPortvaneOnline = !isConfigOnly;
}

void SSO_API::onClientConfig(Container* config)
{
    if (config == nullptr)
        return;
    auto flag = [config](const char* key, bool fallback) {
        bool value = fallback;
        config->findBool(staticstring(key), value);
        return value;
    };
    displayCapacity = flag("displayCapacity", true);
    displayWhitelist = flag("displayWhitelist", true);
    displayServersDown = flag("displayServersDown", true);
    alwaysDisplayOfflineStatus = flag("alwaysDisplayOfflineStatus", true);
    displayOfflineStatusNoNetworking = flag("displayOfflineStatusNoNetworking", false);
    assertTelemetry = flag("assertTelemetry", false);
    GetAssertHandlers().setReportAsEvent(assertTelemetry);
}

// --- the stored refresh token ---

void SSO_API::loadTokenSettings()
{
    CacheManager& cache = CacheManager::GetInstance();
    if (!cache.refreshFromObjectCache(&tokenSettings, false))
        return;
    Token& tokens = Token::getInstance();
    if (!tokenSettings.isUsable()) {
        tokenSettings.clear();
        string key;
        const string held = tokens.getToken(Token::TOKEN_PLAYER_REFRESH, key, true);
        if (!held.empty())
            tokenSettings.setToken(held.c_str(), tokens.getExpiry("refreshExpiresOn"));
        cache.saveCache(nullptr);
    }
    if (tokenSettings.isUsable()) {
        tokens.reset(nullptr);
        tokens.setToken(Token::TOKEN_PLAYER_REFRESH, tokenSettings.refreshToken().c_str(),
                        tokenSettings.refreshExpiresOn());
    }
}

void SSO_API::dropTokenSettings()
{
    tokenSettings.clear();
    CacheManager& cache = CacheManager::GetInstance();
    ScopedLock hold(cache.lock());
    if (cache.objectCache().erase(staticstring(TokenSettings::kName)))
        cache.markDirty();
}

// --- accessors ---

int32_t SSO_API::getLoginState() const
{
    if (!ssoReady(nullptr))
        return 0;
    RecordLock hold(m_recordLock);
    const SessionStatus& record = activeRecord();
    if (record.accountType == 0)
        return 0;
    if (record.isCached)
        return 2;
    Token& tokens = Token::getInstance();
    if (tokens.isValid("accessToken", true))
        return 1;
    if (tokens.isValid("accessToken", false) && tokens.isValid("refreshToken", true))
        return 1;
    return 0;
}

bool SSO_API::isFullAccount() const
{
    if (!initialised)
        return false;
    // The login state first: it takes the API manager's lock, never under the record's.
    const int32_t state = getLoginState();
    RecordLock hold(m_recordLock);
    if (state == 0)
        return m_sessionStatus.offlineLegalAgreed;
    return m_sessionStatus.accountType > 1;
}

bool SSO_API::canUpgradeAccount() const
{
    const int32_t state = getLoginState();
    RecordLock hold(m_recordLock);
    if (state == 0 || (m_sessionStatus.logonFlags & TAMBER_LOGON_PLATFORM) == 0)
        return false;
    const SessionStatus& record = activeRecord();
    return record.accountType == 3 && !record.fullAccountId.empty();
}

bool SSO_API::hasRefreshToken() const
{
    return Token::getInstance().isValid("refreshToken", true);
}

int32_t SSO_API::getNetworkState() const
{
    const PortvaneClient* discovery = HeapSingleton<PortvaneClient>::peekInstance();
    return discovery != nullptr ? discovery->networkState.load() : 0;
}

int32_t SSO_API::getNetworkSwitch() const
{
    const PortvaneClient* discovery = HeapSingleton<PortvaneClient>::peekInstance();
    return discovery != nullptr ? discovery->networkSwitch.load() : -1;
}

// --- busy indicator ---

SSO_Listener* SSO_API::listenerFor(uint32_t flags)
{
    if ((flags & COMMON_ASYNC) != 0 && ThreadManager::isOfType(TT_ThreadCommand))
        return &pollingReceiver;
    return listener;
}

bool SSO_API::showBusy(bool interactive, const char* text, float timeoutSeconds, uint32_t flags)
{
    SSO_Listener* target = listenerFor(flags);
    if (!interactive || target == nullptr || getNetworkSwitch() != 0)
        return false;
    target->SetBusyStatus(text, 1, timeoutSeconds);
    return true;
}

void SSO_API::hideBusy(uint32_t flags)
{
    if (SSO_Listener* target = listenerFor(flags))
        target->SetBusyStatus("", 0, 0.0f);
}

} // namespace tamber
