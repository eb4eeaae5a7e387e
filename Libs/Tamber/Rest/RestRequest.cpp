#include "Tamber/Rest/RestRequest.h"

#include <cstring>

#include "Tamber/Cache/CacheManager.h"
#include "Tamber/Framework/APIManager.h"
#include "Tamber/Framework/Asserter.h"
#include "Tamber/Framework/CommonFace.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/ErrorCodes.h"
#include "Tamber/Framework/FilepathManager.h"
#include "Tamber/Framework/Keys.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/SdkVersion.h"
#include "Tamber/Framework/SessionSwitches.h"
#include "Tamber/Framework/SignedOnPlayer.h"
#include "Tamber/Framework/TokenStore.h"
#include "Tamber/Rest/HttpTransport.h"
#include "Tamber/Rest/LogMessage.h"
#include "Tamber/Rest/RestErrors.h"
#include "Tamber/Rest/RestRequestPass.h"
#include "Tamber/Rest/SelfCheckBodies.h"

namespace tamber {

namespace {

bool cacheOnly(uint32_t flags)
{
    const uint32_t mode = flags & 0x1D;
    return mode == 0x01 || mode == 0x05;
}

Container* childObject(Container& parent, const staticstring& key)
{
    Container* child = nullptr;
    return parent.findContainer(key, child) != Container::end() ? child : nullptr;
}

Container* headerOf(Container& container)
{
    return childObject(container, keys::k_header);
}

void writeError(Container& response, const RestError& error, const char* message)
{
    ErrorCodes::setCodes(response, error.code, error.detailedCode);
    ErrorCodes::setDebugInfo(response, message != nullptr ? message : error.message, "RestRequest.cpp", -1);
}

int32_t resultOf(Container& response)
{
    const bool cachedAnswer = RestRequest::isCachedResponse(response);
    if (ErrorCodes::hasMalformedCodes(response))
        return cachedAnswer ? -5 : -4;
    Container* header = headerOf(response);
    if (header == nullptr)
        return 0;
    bool cached = false;
    bool warning = false;
    int64_t code = 0;
    header->findBool(keys::k_isCached, cached);
    header->findBool(keys::k_isWarning, warning);
    header->findI64(keys::k_code, code);
    if (warning)
        return cached ? 3 : 2;
    if (code != 0)
        return cached ? -5 : -4;
    return cached ? 1 : 0;
}

// The answer becomes a copy of the item's stored response; false without one.
bool copyCached(Container& item, Container& response)
{
    Container* stored = childObject(item, keys::k_cachedResponse);
    return stored != nullptr && response.copyFrom(*stored);
}

// The signed-on player, whose own items the cache searches first.
string playerId()
{
    const SignedOnPlayer* player = SignedOnPlayer::peek();
    return player != nullptr ? player->signedOnPlayerId() : string();
}

SessionSwitches* session()
{
    return SessionSwitches::peek();
}

const string& nameText()
{
    static const string name("RestRequest");
    return name;
}

} // namespace

RestRequest::~RestRequest()
{
    deinit();
}

void RestRequest::registerApi()
{
    using Single = HeapSingleton<RestRequest>;
    APIManager::Registrar::getInstance().registerApi(
        [](const APIManager::Registration& record) { APIManager::GetInstance().addApi(Single::getInstance(), record); },
        []() -> APIPluggable* { return Single::CreateInstance(); }, []() { Single::destroyInstance(); },
        TAMBER_API_RestRequest, "RestRequest", "RestRequest", 0, false, false);
}

int32_t RestRequest::init(Container&)
{
    if (initialised)
        return 0;
    if (!m_transportSuspended)
        Rest::open();
    m_language = "en-US";
    initialised = true;
    return 0;
}

void RestRequest::deinit()
{
    if (!initialised)
        return;
    if (!m_transportSuspended)
        Rest::close(true);
    m_isPortvaneOnline = false;
    m_transportSuspended = false;
    m_cooperativeRequestMode = false;
    m_language.clear();
    m_connectTimeout = 30;
    m_minConnectTimeout = 10;
    m_defaultConnectTimeout = 30;
    m_requestTimeout = 30;
    m_minRequestTimeout = 15;
    m_defaultRequestTimeout = 30;
    initialised = false;
}

void RestRequest::onPortvaneOnline()
{
    Logger::log(1, "Portvane is %s", m_isPortvaneOnline ? "ONLINE" : "OFFLINE");
    if (!m_isPortvaneOnline)
        Asserter::fail("m_isPortvaneOnline", __LINE__, "RestRequest.cpp", "%s", "");
}

void RestRequest::onPortvaneOffline()
{
    m_isPortvaneOnline = false;
    Logger::log(1, "Portvane is OFFLINE");
}

void RestRequest::onServiceDefsRetrieved(bool isConfigOnly)
{
    m_isPortvaneOnline = !isConfigOnly;
    Logger::log(1, "Portvane is %s, serviceDefs retrieved", isConfigOnly ? "OFFLINE" : "ONLINE");
}

void RestRequest::onClientConfig(Container* config)
{
    if (config == nullptr)
        return;
    const auto read = [config](const char* key, int64_t fallback) {
        int64_t value = fallback;
        config->findI64(staticstring(key), value);
        return value;
    };
    const auto clamp = [](int64_t value, int64_t low, int64_t high) {
        return static_cast<int32_t>(value < low ? low : (value > high ? high : value));
    };
    m_minConnectTimeout = clamp(read("minConnectTimeout", 10), 10, 90);
    m_defaultConnectTimeout = clamp(read("defaultConnectTimeout", 30), m_minConnectTimeout, 90);
    m_connectTimeout = m_defaultConnectTimeout;
    m_minRequestTimeout = clamp(read("minRequestTimeout", 15), 15, 90);
    m_defaultRequestTimeout = clamp(read("defaultRequestTimeout", 30), m_minRequestTimeout, 90);
    m_requestTimeout = m_defaultRequestTimeout;
    bool cooperative = false;
    config->findBool(staticstring("cooperativeRequestMode"), cooperative);
    setCooperativeRequestMode(cooperative);
}

const string& RestRequest::getName()
{
    return nameText();
}

const string& RestRequest::getServiceName()
{
    return nameText();
}

void RestRequest::setConnectTimeout(int32_t seconds)
{
    m_connectTimeout = seconds > m_minConnectTimeout ? seconds : m_minConnectTimeout;
}

void RestRequest::setRequestTimeout(int32_t seconds)
{
    m_requestTimeout = seconds > m_minRequestTimeout ? seconds : m_minRequestTimeout;
}

bool RestRequest::setNetworkEnabled(bool enabled)
{
    ScopedLock hold(m_lock);
    const bool wasSuspended = m_transportSuspended;
    m_transportSuspended = !enabled;
    if (!wasSuspended && !enabled)
        Rest::close(true);
    else if (wasSuspended && enabled)
        Rest::open();
    return true;
}

void RestRequest::setCooperativeRequestMode(bool on)
{
    m_cooperativeRequestMode = on;
    Rest::setCooperativeRequestMode(on);
}

bool RestRequest::isCachedResponse(Container& response)
{
    Container* header = headerOf(response);
    bool cached = false;
    return header != nullptr && header->findBool(keys::k_isCached, cached) != Container::end() && cached;
}

void RestRequest::recordTransfer(uint64_t sent, uint64_t received, uint64_t elapsedMs, bool failed, bool tlsFailure,
                                 bool timedOut)
{
    RequestStatistics& s = m_statistics;
    s.totalTime += static_cast<int64_t>(elapsedMs);
    s.uploadSize += static_cast<int64_t>(sent);
    s.downloadSize += static_cast<int64_t>(received);
    const int64_t n = ++s.numRequests;
    s.bandwidthUp = ((n - 1) * s.bandwidthUp + static_cast<int64_t>(sent)) / n;
    s.bandwidthDown = ((n - 1) * s.bandwidthDown + static_cast<int64_t>(received)) / n;
    s.numErrors += failed ? 1 : 0;
    s.numSSLErrors += tlsFailure ? 1 : 0;
    s.numTimeouts += timedOut ? 1 : 0;
}

bool RestRequest::getStatistics(RequestStatistics& out)
{
    if (!initialised || !m_lock.tryLock())
        return false;
    out = m_statistics;
    m_statistics = RequestStatistics{};
    m_lock.unlock();
    return true;
}

bool RestRequest::cacheAnswers(const string& serviceName, Container& message, Container& response, Pass& pass)
{
    CacheManager& cache = CacheManager::GetInstance();
    const string player = playerId();
    ScopedLock hold(cache.lock());
    Container* item = cache.findItem(serviceName.c_str(), player.c_str(), message, pass.keys);
    if (item == nullptr)
        return false;
    pass.hasItem = true;
    pass.expired =
        cache.isExpired(*item, pass.online ? CacheManager::kExpiryOnline : CacheManager::kExpiryOffline, true);
    if ((pass.flags & TAMBER_REQ_CACHE_READ) == 0 && !pass.expired)
        return false;
    if ((pass.flags & 0x1D) == 0x05 || !pass.expired) {
        if (childObject(*item, keys::k_cachedResponse) == nullptr) {
            Logger::log(3, "RestRequest: invalid item in %s cache wrong or missing cachesResponse type",
                        serviceName.c_str());
            Asserter::failNoExpression(__LINE__, "RestRequest.cpp", "%s", "");
            return false;
        }
        copyCached(*item, response);
        if (Container* header = headerOf(response)) {
            header->insertBool(keys::k_isCached, true);
            return true;
        }
        Logger::log(3, "RestRequest: Potentially invalid item in %s cache, missing response header.",
                    serviceName.c_str());
        if (cacheOnly(pass.flags))
            return true;
        response.clear(Container::kOwnedBySdk, false);
    }
    Container* header = headerOf(message);
    string cacheId;
    if (header != nullptr && header->exists(keys::k_cache)) {
        item->findString(keys::k_cacheId, cacheId);
        if (Container* conditional = Container::create()) {
            conditional->insertString(keys::k_cacheId, cacheId.c_str());
            if (header->insert(keys::k_cache, conditional) == Container::end())
                Container::destroy(conditional);
        }
    }
    return false;
}

bool RestRequest::reachable(const string& serviceName, const string& endpoint, Container& response, Pass& pass)
{
    if (cacheOnly(pass.flags)) {
        Logger::log(3, "RestRequest::Request serviceName(%s) request was not found in cache, or was expired.",
                    serviceName.c_str());
        writeError(response, RestErrors::kCacheMiss, nullptr);
        return false;
    }
    if (pass.online && (pass.flags & (TAMBER_REQ_NETWORK | TAMBER_REQ_FORCE_NETWORK)) != 0) {
        if (!endpoint.empty())
            return true;
        Logger::log(3, "RestRequest::Request serviceName(%s) could not be reached, no endpoint..", serviceName.c_str());
        writeError(response, RestErrors::kNoEndpoint, nullptr);
        return false;
    }
    Logger::log(3, "RestRequest::Request serviceName(%s) could not be reached, offline.", serviceName.c_str());
    writeError(response, RestErrors::kOffline, nullptr);
    return false;
}

int32_t RestRequest::send(const char* caller, const string& endpoint, Container& message, Container& response,
                          Pass& pass)
{
    string text;
    message.toJson(text, false, false);
    if (text.size() > kMaxMessageBytes) {
        const string why = string::format(RestErrors::kTooLarge.message, static_cast<int32_t>(text.size()),
                                          static_cast<int32_t>(kMaxMessageBytes));
        writeError(response, RestErrors::kTooLarge, why.c_str());
        if (Container* header = headerOf(message))
            header->erase(keys::k_cache);
        return -8;
    }
    const string agent =
        string::format("myZeph/%s (%s, %s)", SdkVersion::GetInstance().toString().c_str(), "Linux", m_language.c_str());
    const string logPath =
        string::format("%srest.log", FilepathManager::GetInstance().GetPath(FilepathManager::TYPE_LOG).c_str());
    const SessionSwitches* state = session();
    const bool trace = state != nullptr && state->debugMode.load() == 1;
    const bool traceToFile = state != nullptr && state->restLogToFile.load() == 1;
    Rest::setTimeouts(m_connectTimeout, m_requestTimeout);
    if (Logger::isEnabled(0))
        Logger::log(0, "%s: Request URL %s", caller != nullptr ? caller : "", endpoint.c_str());
    pass.body.clear();
    pass.shownEndpoint = Rest::shownUrl(endpoint.c_str());
    pass.raw = Rest::transfer(endpoint.c_str(), text.c_str(), text.size(), pass.body, agent.c_str(), pass.httpStatus,
                              trace, traceToFile, logPath.c_str(), (pass.flags & TAMBER_REQ_HTTP_GET) != 0);
    const TransferStatistics& last = Rest::lastTransfer();
    recordTransfer(last.bytesSent, last.bytesReceived, last.elapsedMs, last.failed || (pass.raw != 0 && pass.raw != -4),
                   last.tlsFailure, last.timedOut);
    switch (pass.raw) {
    case 0:
        return 0;
    case -4:
        return -4;
    case -3:
        return -1;
    case -2:
        return -3;
    case -1:
        return -2;
    default:
        return -1;
    }
}

bool RestRequest::substitute(Pass& pass)
{
    int32_t raw = pass.raw;
    if (!SelfCheckBodies::substitute(m_selfCheckMode, pass.body, raw, false, 1))
        return false;
    pass.raw = raw;
    return true;
}

bool RestRequest::evaluateResponse(Container& response, Pass& pass)
{
    if (pass.raw == 0 || pass.raw == -4) {
        Container* header = headerOf(response);
        int64_t code = 0;
        int64_t detail = 0;
        int64_t context = -1;
        bool warning = false;
        string serviceMessage;
        if (header != nullptr) {
            header->findI64(keys::k_code, code);
            header->findI64(keys::k_detailedCode, detail);
            header->findI64(keys::k_appContext, context);
            header->findBool(keys::k_isWarning, warning);
            header->findString(keys::k_debugMessage, serviceMessage);
        }
        if (code != 0 && !warning)
            pass.raw = -4;
        if (detail == 10004)
            Asserter::fail("error_detail != ErrorCodes::REQUEST_PARSE_FAILURE", __LINE__, "RestRequest.cpp", "%s", "");
        pass.result = warning ? 2 : (code != 0 ? -4 : 0);
        if (response.exists(keys::k_bad_data)) {
            pass.raw = -1;
            pass.result = -9;
            string why(RestErrors::kInvalidResponse.message);
            const string quoted = RestErrors::quotedBody(pass.body.c_str(), pass.body.size());
            why.appendBytes(quoted.c_str(), quoted.size());
            Logger::logFailure(3, "RestRequest::Request %s (%s)", why.c_str(), pass.shownEndpoint.c_str());
            writeError(response, RestErrors::kInvalidResponse, why.c_str());
            return false;
        }
        if (ErrorCodes::hasMalformedCodes(response)) {
            // Kept as it came for the caller's judgement (-102), but neither stored nor a success.
            pass.raw = -1;
            pass.result = -4;
            Logger::logFailure(3,
                               "RestRequest::Request Invalid answer: the header or its codes have the wrong type (%s).",
                               pass.shownEndpoint.c_str());
            return false;
        }
        if (response.empty()) {
            pass.raw = -1;
            pass.result = -2;
            const char* start = std::strstr(pass.body.c_str(), "<html>");
            if (start == nullptr)
                start = pass.body.c_str();
            const uint64_t rest = pass.body.size() - static_cast<uint64_t>(start - pass.body.c_str());
            writeError(response, RestErrors::kNoResponse, RestErrors::quotedBody(start, rest).c_str());
            return false;
        }
        if (context != -1 && context != pass.expectedContext) {
            pass.result = -10;
            writeError(response, RestErrors::kWrongContext, nullptr);
            return false;
        }
        if (code == 10000 && (detail == 10007 || detail == 10008)) {
            pass.result = -7;
            return true;
        }
        if (code != 0 || detail != 0) {
            string why(pass.raw != 0 ? "Embedded Error Code: " : "Embedded Warning Code: ");
            why.appendBytes(serviceMessage.c_str(), serviceMessage.size());
            ErrorCodes::setDebugInfo(response, why.c_str(), nullptr, -1);
        }
        return false;
    }
    if (pass.raw == -1)
        writeError(response, RestErrors::kNoResponse, nullptr);
    else if (pass.raw == -2)
        writeError(response, RestErrors::kHttpError,
                   string::format(RestErrors::kHttpError.message, pass.httpStatus).c_str());
    else
        writeError(response, RestErrors::kRequestFailed, nullptr);
    if ((pass.flags & (TAMBER_REQ_NO_SESSION_TRACKING | TAMBER_REQ_HTTP_GET)) == 0)
        if (SessionSwitches* state = session())
            state->IncrementHeartbeatErrorCount();
    return false;
}

void RestRequest::finishWithCache(const string& serviceName, Container& message, Container& response, Pass& pass)
{
    CacheManager& cache = CacheManager::GetInstance();
    ScopedLock hold(cache.lock());
    Container* item = pass.hasItem ? cache.findItemByKeys(pass.keys) : nullptr;
    const bool answered = pass.raw == 0 || (pass.raw == -4 && (pass.flags & TAMBER_REQ_NO_CACHE_ERRORS) == 0);
    if (answered && (pass.flags & TAMBER_REQ_NO_CACHE_STORE) == 0) {
        // Without an item the keys come from the request itself (the lookup may not have run);
        // a request without an action is never stored.
        if (item == nullptr && !CacheKey::keysFromRequest(serviceName.c_str(), playerId().c_str(), message, pass.keys))
            return;
        if ((pass.flags & TAMBER_REQ_NO_SESSION_TRACKING) == 0)
            if (SessionSwitches* state = session())
                state->ResetHeartbeatErrorCount();
        if (Container* header = headerOf(response))
            header->erase(keys::k_isCached);
        if (item != nullptr)
            cache.updateItem(*item, message, response, pass.keys);
        else
            cache.createItemFromServerData(message, response, pass.keys);
        return;
    }
    if (item == nullptr || pass.raw == 0 || pass.raw == -4)
        return;
    const bool expiredBoth = cache.isExpired(*item, CacheManager::kExpiryBoth, false);
    bool expired = pass.expired;
    if (!pass.online || ((pass.flags & TAMBER_REQ_CACHE_READ) != 0 && (pass.flags & TAMBER_REQ_CACHE_STALE) != 0))
        expired = expiredBoth;
    if (!expired && (pass.flags & (TAMBER_REQ_CACHE_FALLBACK | TAMBER_REQ_CACHE_STALE)) != 0 &&
        copyCached(*item, response)) {
        if (Container* header = headerOf(response)) {
            header->insertBool(keys::k_isCached, true);
            pass.result = resultOf(response);
        } else {
            pass.result = 1;
            ErrorCodes::setDebugInfo(response, "Cached No Header", nullptr, -1);
            ErrorCodes::setCodes(response, 0, 0);
        }
        return;
    }
    if (expiredBoth)
        cache.deleteItem(pass.keys);
}

int32_t RestRequest::Request(const string& serviceName, const char* caller, const string& endpoint, Container& message,
                             Container& response, bool refreshAllowed, uint32_t flags)
{
    ScopedLock hold(m_lock);
    Pass pass;
    pass.flags = flags;
    pass.refreshAllowed = refreshAllowed;
    pass.online = m_isPortvaneOnline || (flags & TAMBER_REQ_FORCE_NETWORK) != 0;
    response.clear(0, false);

    Container* header = headerOf(message);
    if (header != nullptr)
        header->findI64(keys::k_appContext, pass.expectedContext);
    if (header != nullptr)
        resolveTokens(message, pass);
    Utility::logMessage(0, "tamber::RestRequest::Request", "Message", message);
    if (pass.invalid) {
        writeError(response, RestErrors::kInvalidSession, nullptr);
        return pass.result;
    }

    RequestSettings& common = RequestSettings::current();
    if (common.precacheMode >= 1) {
        pass.flags = TAMBER_REQ_NETWORK | TAMBER_REQ_FORCE_NETWORK;
        pass.online = true;
        Container* params = childObject(message, keys::k_params);
        if (params == nullptr && (params = Container::create()) != nullptr &&
            message.insert(keys::k_params, params) == Container::end()) {
            Container::destroy(params);
            params = nullptr;
        }
        if (params != nullptr) {
            params->insertBool(keys::k_preCache, true);
            params->insertString(keys::k_precacheProductEdition, common.precacheProductEdition.c_str());
        }
    }

    if (header != nullptr && m_selfCheckMode == 0 && cacheAnswers(serviceName, message, response, pass))
        return resultOf(response);
    if (!reachable(serviceName, endpoint, response, pass))
        return pass.result;

    bool needRefresh = false;
    if (!pass.refreshAllowed)
        Logger::log(0, "RestRequest::Request Operation issued with refresh token support turned off.");
    else if (header != nullptr)
        needRefresh = checkTokens(*header, pass);

    for (int32_t refreshes = 0;;) {
        if (needRefresh && pass.credentialsRecognised && header != nullptr &&
            !refreshWithRetry(*header, pass, response))
            return pass.result;
        pass.result = send(caller, endpoint, message, response, pass);
        if (pass.result == -8)
            return pass.result;
        if (!(serviceName == string("sessions")))
            pass.substituted = substitute(pass);
        if (header != nullptr)
            header->erase(keys::k_cache);
        if (!response.parseJson(pass.body.c_str(), pass.body.size())) {
            response.clear(Container::kOwnedBySdk, false);
            if (pass.raw == 0 || pass.raw == -4)
                response.insertString(keys::k_bad_data, "invalid_json_form");
        }
        if (!evaluateResponse(response, pass))
            break;
        if (!pass.credentialsRecognised || refreshes != 0) {
            Logger::log(0,
                        "RestRequest::Request Can't refresh because refresh is invalid or missing, or too many "
                        "retries %d.",
                        refreshes);
            break;
        }
        ++refreshes;
        Token& tokens = Token::getInstance();
        if (pass.tokenKind == Token::TOKEN_SESSION_ACCESS) {
            if (SessionInfo* owner = tokens.findSession(pass.sessionId.c_str()))
                Token::expire(owner->access);
        } else {
            tokens.clear(pass.tokenKind);
        }
        response.clear(Container::kOwnedBySdk, false);
        Logger::log(0, "RestRequest::Request Refresh because HTTP error or server said ACCESS_TOKEN_EXPIRED, or "
                       "NOT_AUTHORIZED.");
        needRefresh = true;
    }

    if (header != nullptr && !pass.substituted)
        finishWithCache(serviceName, message, response, pass);
    return pass.result;
}

} // namespace tamber
