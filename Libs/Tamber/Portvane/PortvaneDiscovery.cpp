// One discovery: "configs.generate" to the bootstrap URL, then at most three alternate rounds
// when the answer names a discovery instance not tried yet.
#include <algorithm>
#include <string>

#include "Tamber/Cache/CacheManager.h"
#include "Tamber/Framework/APIManager.h"
#include "Tamber/Framework/CommonFace.h"
#include "Tamber/Framework/ErrorCodes.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Portvane/PortvaneClient.h"
#include "Tamber/Portvane/PortvaneDefaults.h"
#include "Tamber/Framework/RequestId.h"
#include "Tamber/Framework/SessionSwitches.h"
#include "Tamber/Framework/SignedOnPlayer.h"
#include "Tamber/Framework/Singleton.h"
#include "Tamber/Framework/StaticString.h"
#include "Tamber/Framework/TextTests.h"
#include "Tamber/Framework/TimeUtility.h"
#include "Tamber/Framework/TokenStore.h"
#include "Tamber/Rest/LogMessage.h"
#include "Tamber/Rest/Message.h"
#include "Tamber/Rest/RestRequest.h"

namespace tamber {

namespace {

constexpr const char* kRequestCaller = "tamber::PortvaneClient::_requestServiceList";
constexpr uint32_t kFlagsCacheOnly = TAMBER_REQ_CACHE_READ | TAMBER_REQ_CACHE_STALE;
constexpr uint32_t kFlagsNetwork = TAMBER_REQ_CACHE_READ | TAMBER_REQ_CACHE_STALE | TAMBER_REQ_FORCE_NETWORK |
                                   TAMBER_REQ_NETWORK | TAMBER_REQ_NO_SESSION_TRACKING | TAMBER_REQ_NO_CACHE_ERRORS;

// The session's heartbeat switch, with its line when it changes.
void SetSessionHeartbeats(bool on)
{
    SessionSwitches* session = SessionSwitches::peek();
    if (session == nullptr || session->sessionHeartbeatsOn.load() == on)
        return;
    Logger::log(1, on ? "Heartbeats have been turned on." : "Heartbeats have been turned off.");
    session->sessionHeartbeatsOn = on;
}

Container* ObjectAt(Container& container, const char* key)
{
    Container* found = nullptr;
    if (container.findContainer(staticstring(key), found) == Container::end() || found == nullptr || found->isArray())
        return nullptr;
    return found;
}

Container* ArrayAt(Container& container, const char* key)
{
    Container* found = nullptr;
    if (container.findContainer(staticstring(key), found) == Container::end() || found == nullptr || !found->isArray())
        return nullptr;
    return found;
}

bool NamedPortvane(Container& service)
{
    string name;
    return service.findString(staticstring("serviceName"), name) != Container::end() && name == string("portvane");
}

bool Tried(const std::vector<std::string>& tried, const string& url)
{
    return std::find(tried.begin(), tried.end(), std::string(url.c_str(), url.size())) != tried.end();
}

// The endpoints the APIs take when the definitions arrive.
string LookUpEndpoint(const string& serviceName)
{
    PortvaneClient* client = HeapSingleton<PortvaneClient>::peekInstance();
    return client != nullptr ? client->getServiceEndpoint(serviceName, nullptr) : string();
}

} // namespace

bool PortvaneClient::addRequestedService(const char* name)
{
    if (name == nullptr)
        return false;
    for (Container::iterator it = m_requestedServiceNames.begin(); it != Container::end(); ++it)
        if (it->isOfType(Container::T_String) && it->AsString() == string(name))
            return false;
    return m_requestedServiceNames.pushBackString(name) != Container::end();
}

void PortvaneClient::clearAnswerState()
{
    if (!isBlocked())
        m_state = kStateOffline;
    m_serverDefsWereCached = false;
    m_retryAlternate = false;
    m_authorization.clear(Container::kOwnedBySdk, false);
    m_uiMessage.clear();
    m_uiLabel.clear();
    m_selectedConfig.clear();
}

void PortvaneClient::resetServiceDefs(bool dropPending)
{
    setServiceDefs(nullptr);
    // Counted per retrieval, not per request: otherwise answers naming ever new instances
    // would never end the alternate rounds.
    m_alternateCount = 0;
    if (dropPending) {
        ScopedLock hold(m_lock);
        Container::destroy(m_pendingServiceDefs);
        m_pendingServiceDefs = nullptr;
    }
    clearAnswerState();
}

int32_t PortvaneClient::retrieveServiceDefs(int32_t& state)
{
    resetServiceDefs(true);
    // Nothing but fatal lines until the client configuration says what may be logged.
    if (SessionSwitches* session = SessionSwitches::peek())
        session->setLoggingLockdown(true);
    m_verboseLoggingAllowed = false;
    SetSessionHeartbeats(false);
    TriedList tried;
    int32_t result = 0;
    const string url = m_bootstrapUrl.getUrl();
    if (url.empty()) {
        Logger::log(4, "Error: Portvane::PortvaneClient::retrieveServiceDefs(): no suitable bootstrap servers found "
                       "in bootstrap list.");
        result = -4;
    } else {
        Logger::log(-1, "PortvaneClient::retrieveServiceDefs: attempting to connect with bootstrap urls '%s'",
                    url.c_str());
        Container response;
        result = requestServiceList(url, response, tried);
        if (networkState != 0 && m_state == kStateServiceDefsPending) {
            while (m_retryAlternate) {
                if (++m_alternateCount > kMaxAlternateRounds)
                    break;
                m_retryAlternate = false;
                result = tryAlternateCandidates(response, tried);
                if (m_state != kStateServiceDefsPending)
                    break;
            }
            if (m_state == kStateServiceDefsPending) {
                ScopedLock hold(m_lock);
                if (m_serviceDefs != nullptr)
                    Asserter::fail("!m_serviceDefs", __LINE__, "PortvaneDiscovery.cpp", "%s", "");
                Container::destroy(m_serviceDefs);
                m_serviceDefs = m_pendingServiceDefs;
                m_pendingServiceDefs = nullptr;
                m_state = kStateServiceDefsRetrieved;
            }
        }
    }
    if (m_state == kStateServiceDefsRetrieved)
        APIPluggable::setEndpointLookup(&LookUpEndpoint);
    if (m_state == kStateServiceDefsRetrieved || result == 1)
        APIManager::GetInstance().notifyServiceDefsRetrieved(result == 1);
    if (m_state == kStateServiceDefsRetrieved) {
        Logger::log(0, "Portvane::PortvaneClient::retrieveServiceDefs: retrieved services.");
        storeClientConfig();
    } else {
        if (m_state >= 0)
            resetServiceDefs(true);
        Logger::log(4, "PortvaneClient::retrieveServiceDefs: Unable to retrieve Portvane services, services offline.");
    }
    listenerState = m_state.load();
    state = m_state;
    m_verboseLoggingAllowed = true;
    return result;
}

int32_t PortvaneClient::requestServiceList(const string& url, Container& response, TriedList& tried)
{
    setServiceDefs(nullptr);
    clearAnswerState();
    response.clear(Container::kOwnedBySdk, false);

    const int32_t context = Context::GetInstance().nextRequestId();
    m_requestContext = context;
    Message message("configs", "generate", 1, context);
    if (const int32_t refused = buildDiscoveryMessage(message, response); refused != 0)
        return refused;
    const int32_t rc = sendDiscoveryRequest(url, message, response);
    patchPrecache(rc, message);

    bool configApplied = false;
    bool judged = false;
    const bool answered = rc == 0 || rc == 1 || rc > 3;
    if (answered) {
        m_serverDefsWereCached = rc == 1;
        configApplied = setupClientConfig(response) == 0;
    }
    // When the configuration allows detailed output and the session is in debug mode, the
    // exchange goes to the log (masked: no credential reaches it).
    if (m_verboseLoggingAllowed) {
        const SessionSwitches* session = SessionSwitches::peek();
        if (session != nullptr && session->debugMode.load() == 1) {
            Utility::logMessage(0, kRequestCaller, "Message", message);
            Utility::logMessage(0, kRequestCaller, "Response", response);
        }
    }

    const bool forced = applyForcedState(response);
    const int32_t result = judgeDiscoveryAnswer(url, response, tried, rc, answered, forced, configApplied, judged);
    applyBlockedState(response, forced);
    finishDiscoveryEvent(judged);
    if (result < 0)
        Logger::log(3, "PortvaneClient::_requestServiceList failed.");
    else
        Logger::log(1, "PortvaneClient::_requestServiceList was successful.");
    // A configuration that allows no debug output beats a setting the application holds.
    if (!m_verboseLoggingAllowed)
        dropHeldDebugMode();
    return configApplied && m_state < kStateServiceDefsRetrieved ? 1 : result;
}

// The application's credentials and the service names asked for; -104 without valid ids.
int32_t PortvaneClient::buildDiscoveryMessage(Message& message, Container& response)
{
    RequestSettings& common = RequestSettings::current();
    if (!Utility::isValidID(common.appPublicId) || !Utility::isValidID(common.appSecret)) {
        Logger::log(4,
                    "%s: Trying to initialize myZeph without client information.  Please call setTamberClientInfo "
                    "before myZephInit.",
                    kRequestCaller);
        ErrorCodes::setCodes(response, -3000, -3002);
        ErrorCodes::setDebugInfo(response, "Some or all of the parameters are invalid.", nullptr, -1);
        Utility::logMessage(0, kRequestCaller, "Response", response);
        return -104;
    }
    startDiscoveryEvent();
    message.setAppCredentials(common.appPublicId.c_str(), common.appSecret.c_str(), PortvaneDefaults::kPortvaneSecret);
    if (Container* params = message.params()) {
        if (Container* names = Container::create()) {
            for (Container::iterator it = m_requestedServiceNames.begin(); it != Container::end(); ++it)
                if (it->isOfType(Container::T_String))
                    names->pushBackString(it->AsString().c_str());
            if (params->insert(staticstring("serviceNames"), names) == Container::end())
                Container::destroy(names);
        }
        addPortvaneInfo(*params, common.productEdition);
        params->insertString(staticstring("locale"), common.locale.c_str());
    }
    return 0;
}

// The API manager's "portvaneInfo" with one "productEdition<n>" per entry of the product
// editions ("a,b": "productEdition1" "a", "productEdition2" "b"). Editions without a
// "portvaneInfo" make an empty one first, which is sent from then on.
void PortvaneClient::addPortvaneInfo(Container& params, const string& editions)
{
    Container& info = APIManager::GetInstance().serviceDiscoveryInfo();
    Container* kept = ObjectAt(info, "portvaneInfo");
    if (kept == nullptr && !editions.empty()) {
        kept = Container::create();
        if (kept != nullptr && info.insert(staticstring("portvaneInfo"), kept) == Container::end()) {
            Container::destroy(kept);
            kept = nullptr;
        }
    }
    if (kept == nullptr)
        return;
    Container* sent = Container::createCopy(*kept);
    if (sent == nullptr)
        return;
    const std::string text(editions.c_str(), editions.size());
    size_t start = 0;
    for (int32_t number = 1; !text.empty() && start <= text.size(); ++number) {
        const size_t comma = std::min(text.find(',', start), text.size());
        const std::string key = "productEdition" + std::to_string(number);
        sent->insertString(staticstring(key.c_str()), text.substr(start, comma - start).c_str());
        start = comma + 1;
    }
    if (params.insert(staticstring("portvaneInfo"), sent) == Container::end())
        Container::destroy(sent);
}

// From the cache alone while the network is off; the REST layer's answer.
int32_t PortvaneClient::sendDiscoveryRequest(const string& url, Message& message, Container& response)
{
    uint32_t flags = kFlagsCacheOnly;
    if (networkState != 0) {
        flags = kFlagsNetwork;
        if (debugNoForceNetwork || (debugNoForceNetworkOnce && debugOnceArmed)) {
            flags &= ~static_cast<uint32_t>(TAMBER_REQ_FORCE_NETWORK);
            if (!debugNoForceNetwork)
                debugOnceArmed = false;
        }
    }
    RestRequest* rest = HeapSingleton<RestRequest>::getInstance();
    int32_t rc = -1;
    if (rest != nullptr) {
        rest->setConnectTimeout(m_connectTimeout);
        rest->setRequestTimeout(m_requestTimeout);
        rc = rest->Request(string("portvane"), kRequestCaller, url, message, response, true, flags);
        rest->setConnectTimeout(0);
        rest->setRequestTimeout(0);
    }
    return rc;
}

// Building a pre-cache (modes 2 and 3): the stored discovery answer's logging settings are
// overwritten, off for a shipped pre-cache (2), full for a debugging one (3). A key is only
// overwritten where it is present with the type it has here.
void PortvaneClient::patchPrecache(int32_t rc, Message& message)
{
    const int32_t mode = RequestSettings::current().precacheMode;
    if (mode != 2 && mode != 3)
        return;
    Logger::log(-1, "PortvaneClient: Building precache.");
    if (rc == 1)
        return;
    const SignedOnPlayer* player = SignedOnPlayer::peek();
    const string playerId = player != nullptr ? player->signedOnPlayerId() : string();
    CacheManager& cache = CacheManager::GetInstance();
    ScopedLock hold(cache.lock());
    CacheKeys keys;
    Container* item = cache.findItem("portvane", playerId.c_str(), message, keys);
    Container* cached = item != nullptr ? ObjectAt(*item, "cachedResponse") : nullptr;
    Container* answer = cached != nullptr ? ObjectAt(*cached, "result") : nullptr;
    Container* settings = answer != nullptr ? ObjectAt(*answer, "clientConfigSettings") : nullptr;
    if (settings == nullptr)
        return;
    Logger::log(-1, "PortvaneClient: Building precache, forcing logging to be off.");
    const bool full = mode == 3;
    const struct {
        const char* key;
        int64_t level;
    } levels[] = {{"logLevelMin", full ? 0 : 4}, {"logLevelMax", 4}, {"logLevel", full ? 0 : 4}};
    for (const auto& level : levels)
        if (settings->find(staticstring(level.key), Container::T_Int) != Container::end())
            settings->insertI64(staticstring(level.key), level.level);
    const struct {
        const char* key;
        bool on;
    } switches[] = {{"debugModeMin", false},         {"debugModeMax", full},         {"debugMode", full},
                    {"restLogToFileModeMin", false}, {"restLogToFileModeMax", full}, {"restLogToFileMode", full}};
    for (const auto& entry : switches)
        if (settings->find(staticstring(entry.key), Container::T_Bool) != Container::end())
            settings->insertBool(staticstring(entry.key), entry.on);
}

// The debugging options (and a network switched off) decide the state instead of the answer.
bool PortvaneClient::applyForcedState(Container& response)
{
    if (debugForceAtCapacity) {
        ErrorCodes::setCodes(response, 18000, 18004);
        ErrorCodes::setDebugInfo(response, "Forced at Capacity", nullptr, -1);
        m_state = kStateAtCapacity;
        m_uiMessage = "Debugging option forced at Capacity";
    } else if (debugForceFailedWhiteList) {
        ErrorCodes::setCodes(response, 18000, 18003);
        ErrorCodes::setDebugInfo(response, "Forced failed White List", nullptr, -1);
        m_state = kStateFailedWhiteList;
        m_uiMessage = "Debugging option forced at failure of white list";
    } else if (debugForceBanned) {
        ErrorCodes::setCodes(response, 18000, 18002);
        ErrorCodes::setDebugInfo(response, "Forced user Banned", nullptr, -1);
        m_state = kStateBanned;
        m_uiMessage = "Debugging option forced app Banned";
    } else if (networkState == 0) {
        m_state = kStateOffline;
        ErrorCodes::setCodes(response, 18000, 18001);
        ErrorCodes::setDebugInfo(response, "Force portvane offline", nullptr, -1);
    } else {
        return false;
    }
    return true;
}

int32_t PortvaneClient::judgeDiscoveryAnswer(const string& url, Container& response, TriedList& tried, int32_t rc,
                                             bool answered, bool forced, bool configApplied, bool& judged)
{
    int32_t result = 0;
    if (!forced && answered) {
        if (m_serverDefsWereCached) {
            result = configApplied ? 1 : -5;
        } else {
            result = setupServiceDefs(response, tried);
            judged = true;
            if (!Tried(tried, url))
                tried.emplace_back(url.c_str(), url.size());
            if (m_state != kStateServiceDefsRetrieved) {
                ErrorCodes::setCodes(response, 18000, 18001);
                ErrorCodes::setDebugInfo(response, "Portvane Error", nullptr, -1);
            }
        }
        return result;
    }
    if (m_serverDefsWereCached) {
        result = configApplied ? 1 : -5;
    } else if (rc == -12) {
        Logger::log(4, "PortvaneClient::Offline due to DNS error.");
        result = -5;
    } else {
        result = resultFromResponse(response, kRequestCaller);
    }
    switch (ErrorCodes::getDetailCode(response)) {
    case 18002:
        m_state = kStateBanned;
        break;
    case 18003:
        m_state = kStateFailedWhiteList;
        break;
    case 18004:
        m_state = kStateAtCapacity;
        break;
    default:
        break;
    }
    return result;
}

// Heartbeats off while blocked (on at capacity); the service's texts for the blocked player.
void PortvaneClient::applyBlockedState(Container& response, bool forced)
{
    if (m_state == kStateAtCapacity || !isBlocked())
        SetSessionHeartbeats(true);
    else if (m_state == kStateFailedWhiteList || m_state == kStateBanned)
        SetSessionHeartbeats(false);
    if (isBlocked() && !forced) {
        Container* answer = ObjectAt(response, "result");
        string text;
        m_uiMessage = answer != nullptr && answer->findString(staticstring("uiMessage"), text) != Container::end()
                          ? text
                          : string();
        text.clear();
        m_uiLabel = answer != nullptr && answer->findString(staticstring("uiLabel"), text) != Container::end()
                        ? text
                        : string();
    }
}

void PortvaneClient::dropHeldDebugMode()
{
    // Nothing is saved while there is no COMMON.
    int32_t heldMode = -1;
    bool held = false;
    if (const CommonFace* saved = CommonFace::peek())
        saved->getSavedDebugMode(heldMode, held);
    SessionSwitches* session = SessionSwitches::peek();
    if (held && session != nullptr) {
        session->setDebugMode(0);
        session->setRestLogToFileMode(0);
    }
}

int32_t PortvaneClient::setupClientConfig(Container& response)
{
    Container* answer = ObjectAt(response, "result");
    if (answer == nullptr) {
        Logger::log(-1, "PortvaneClient::setupClientConfig validation failed.");
        return -102;
    }
    const char* origin = RestRequest::isCachedResponse(response) ? "CACHED" : "RECEIVED";
    Container* settings = ObjectAt(*answer, "clientConfigSettings");
    if (settings == nullptr) {
        APIManager::GetInstance().setClientConfig(nullptr);
        Logger::log(-1, "PortvaneClient::setupClientConfig: No Client Configurations Received - Response %s.", origin);
        return -2;
    }
    Logger::log(-1, "PortvaneClient::setupClientConfig: Client Configurations - Response %s.", origin);
    answer->erase(staticstring("clientConfigSettings"), true);
    int64_t value = 0;
    if (settings->findI64(staticstring("portvaneConnectTimeout"), value) != Container::end())
        m_connectTimeout = static_cast<int32_t>(value);
    if (settings->findI64(staticstring("portvaneRequestTimeout"), value) != Container::end())
        m_requestTimeout = static_cast<int32_t>(value);
    // The manager keeps the configuration; this client is not among its entries yet, so it
    // hears the configuration here.
    APIManager::GetInstance().setClientConfig(settings);
    onClientConfig(settings);
    if (SessionSwitches* session = SessionSwitches::peek())
        m_verboseLoggingAllowed = session->debugModeMax;
    return 0;
}

bool PortvaneClient::takeBootstrapFrom(Container& service)
{
    Container* instances = ArrayAt(service, "serviceInstances");
    if (instances == nullptr || instances->empty())
        return false;
    Container::iterator first = instances->begin();
    Container* instance = first->isOfType(Container::T_Container) ? first->AsContainer() : nullptr;
    if (instance == nullptr)
        return false;
    string protocol;
    string host;
    string baseUri;
    if (instance->findString(staticstring("protocol"), protocol) == Container::end() || protocol.empty() ||
        instance->findString(staticstring("host"), host) == Container::end() || host.empty() ||
        instance->findString(staticstring("baseUri"), baseUri) == Container::end() || baseUri.empty())
        return false;
    m_bootstrapUrl.setScheme(protocol);
    m_bootstrapUrl.setHost(host.c_str(), host.size());
    m_bootstrapUrl.setPath(baseUri);
    return true;
}

int32_t PortvaneClient::setupServiceDefs(Container& response, TriedList& tried)
{
    Container* answer = ObjectAt(response, "result");
    if (answer == nullptr) {
        Logger::log(3, "PortvaneClient::setupServiceDefs: 'result' section not found");
        return -102;
    }
    string selected;
    if (answer->findString(staticstring("selectedConfig"), selected) != Container::end()) {
        Logger::log(1, "PortvaneClient::setupServiceDefs: Config found %s.", selected.c_str());
        m_selectedConfig = selected;
    }
    Container* authorization = ObjectAt(*answer, "authorization");
    if (authorization == nullptr) {
        Logger::log(3, "PortvaneClient::setupServiceDefs: 'authorization' section not found");
        return -102;
    }
    // An array is what the lookup walks: anything else is a missing section.
    Container* services = ArrayAt(*answer, "services");
    if (services == nullptr) {
        Logger::log(3, "PortvaneClient::setupServiceDefs: 'services' section not found");
        return -102;
    }
    m_authorization.clear(Container::kOwnedBySdk, false);
    m_authorization.copyFrom(*authorization);
    Token::expiresInToOn(m_authorization, "expiresIn", "expiresOn");
    Token::expiresInToOn(m_authorization, "refreshExpiresIn", "refreshExpiresOn");
    string access;
    string refresh;
    int64_t accessExpiry = 0;
    int64_t refreshExpiry = 0;
    m_authorization.findI64(staticstring("expiresOn"), accessExpiry);
    m_authorization.findI64(staticstring("refreshExpiresOn"), refreshExpiry);
    if (m_authorization.findString(staticstring("accessToken"), access) == Container::end() ||
        !Utility::isValidID(access) || Token::isTimeExpired(accessExpiry)) {
        Logger::log(3, "PortvaneClient::setupServiceDefs: access token not found");
        return -102;
    }
    if (m_authorization.findString(staticstring("refreshToken"), refresh) == Container::end() ||
        !Utility::isValidID(refresh) || Token::isTimeExpired(refreshExpiry)) {
        Logger::log(3, "PortvaneClient::setupServiceDefs: refresh token not found");
        return -102;
    }
    Token& tokens = Token::getInstance();
    tokens.setToken(Token::TOKEN_APP_ACCESS, access.c_str(), accessExpiry);
    tokens.setToken(Token::TOKEN_APP_REFRESH, refresh.c_str(), refreshExpiry);

    bool pending = false;
    for (Container::iterator it = services->begin(); it != Container::end() && !pending; ++it) {
        Container* service = it->isOfType(Container::T_Container) ? it->AsContainer() : nullptr;
        if (service == nullptr || !NamedPortvane(*service) || !takeBootstrapFrom(*service))
            continue;
        pending = !Tried(tried, m_bootstrapUrl.getUrl());
    }
    answer->erase(staticstring("services"), true);
    if (pending) {
        ScopedLock hold(m_lock);
        Container::destroy(m_pendingServiceDefs);
        m_pendingServiceDefs = services;
        m_state = kStateServiceDefsPending;
        m_retryAlternate = true;
        return 0;
    }
    setServiceDefs(services);
    m_state = kStateServiceDefsRetrieved;
    return 0;
}

int32_t PortvaneClient::tryAlternateCandidates(Container& response, TriedList& tried)
{
    Container* pending = m_pendingServiceDefs;
    if (pending == nullptr || !pending->isArray())
        return -2;
    // The requests below replace the pending definitions: walk a copy.
    Container* candidates = Container::createCopy(*pending);
    if (candidates == nullptr)
        return -2;
    int32_t result = -2;
    for (Container::iterator it = candidates->begin(); it != Container::end(); ++it) {
        Container* service = it->isOfType(Container::T_Container) ? it->AsContainer() : nullptr;
        if (service == nullptr || !NamedPortvane(*service) || !takeBootstrapFrom(*service))
            continue;
        const string url = m_bootstrapUrl.getUrl();
        if (url.empty() || Tried(tried, url))
            continue;
        Logger::log(0, "PortvaneClient::retrieveServiceDefs: attempting to connect with alternate candidate urls '%s'",
                    url.c_str());
        result = requestServiceList(url, response, tried);
        if (m_state == kStateServiceDefsRetrieved || m_retryAlternate || result == 1 || result < 0)
            break;
    }
    Container::destroy(candidates);
    return result;
}

} // namespace tamber
