// The heartbeat: a one-shot timer that re-arms itself queues the "Heartbeat" command, which
// carries one held token in turn to "sessions.heartbeat", takes the server's settings, counts
// failures (every API goes offline at the limit) and brings discovery back after the first
// success. Answers come from outside: every number is clamped before any arithmetic.
#include <cmath>

#include "Tamber/Auth/OAuth.h"
#include "Tamber/Framework/APIManager.h"
#include "Tamber/Framework/CommonFace.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/ErrorCodes.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Portvane/PortvaneClient.h"
#include "Tamber/Framework/Random.h"
#include "Tamber/Framework/RequestId.h"
#include "Tamber/Framework/SdkState.h"
#include "Tamber/Framework/Thread.h"
#include "Tamber/Framework/ThreadManager.h"
#include "Tamber/Framework/TimeUtility.h"
#include "Tamber/Framework/TimerCommand.h"
#include "Tamber/Framework/TokenStore.h"
#include "Tamber/Rest/LogMessage.h"
#include "Tamber/Rest/Message.h"
#include "Tamber/Rest/RestRequest.h"
#include "Tamber/Session/Session.h"
#include "Tamber/Session/SessionSupport.h"
#include "Tamber/Session/SignOnHook.h"

namespace tamber {

namespace {

constexpr const char* kHeartbeatCaller = "tamber::Session::heartbeat";
// Heartbeat requests: forced to the network, never counted by the REST layer's tracking.
constexpr uint32_t kHeartbeatOptions = TAMBER_REQ_FORCE_NETWORK | TAMBER_REQ_NETWORK | TAMBER_REQ_NO_SESSION_TRACKING;

int64_t clampTo(int64_t value, int64_t low, int64_t high)
{
    return value < low ? low : (value > high ? high : value);
}

} // namespace

ConfiguredHeartbeat& configuredHeartbeat()
{
    static ConfiguredHeartbeat values;
    return values;
}

namespace HeartbeatMath {

uint32_t clampInterval(int64_t seconds)
{
    return static_cast<uint32_t>(clampTo(seconds, 15, 60));
}
uint32_t clampSlowInterval(int64_t seconds)
{
    return static_cast<uint32_t>(clampTo(seconds, 30, 120));
}
// No lower bound in the settings; a negative count is no count at all.
uint32_t clampMaxFailures(int64_t count)
{
    return static_cast<uint32_t>(clampTo(count, 0, 5));
}
int32_t clampConnectTimeout(int64_t seconds)
{
    return static_cast<int32_t>(clampTo(seconds, 10, 90));
}
int32_t clampRequestTimeout(int64_t seconds)
{
    return static_cast<int32_t>(clampTo(seconds, 15, 90));
}

uint64_t firstDelayMs(uint32_t interval, uint32_t drawA, uint32_t drawB)
{
    const uint64_t span = static_cast<uint64_t>(interval == 0 ? 1 : interval) * 1000u;
    return 1000u + drawA % span + drawB % 1000u;
}

uint64_t nextDelayMs(uint32_t interval, uint32_t draw)
{
    return draw % 1000u + static_cast<uint64_t>(interval) * 1000u;
}

uint32_t slower(uint32_t interval, uint32_t slowInterval)
{
    const uint64_t longer = static_cast<uint64_t>(interval) + interval / 4;
    return longer > slowInterval ? (interval > slowInterval ? interval : slowInterval) : static_cast<uint32_t>(longer);
}

int32_t shortenedTimeout(uint32_t interval, int32_t upper, float factor, int32_t lower)
{
    const float v = std::ceil(static_cast<float>(interval) * factor);
    if (static_cast<float>(lower) > v)
        return lower;
    return static_cast<int32_t>(v < static_cast<float>(upper) ? v : static_cast<float>(upper));
}

} // namespace HeartbeatMath

void HeartbeatTokenList::update(const std::vector<TokenPair>& pairs)
{
    for (HeartbeatToken& entry : entries)
        entry.stale = true;
    for (const TokenPair& pair : pairs) {
        bool found = false;
        for (HeartbeatToken& entry : entries)
            if (entry.accessToken == pair.accessToken) {
                entry.stale = false;
                found = true;
            }
        if (!found) {
            HeartbeatToken fresh;
            static_cast<TokenPair&>(fresh) = pair;
            fresh.stale = false;
            entries.push_back(fresh);
        }
    }
    for (uint64_t at = 0; at < entries.size();) {
        if (!entries[at].stale) {
            ++at;
            continue;
        }
        entries[at] = entries.back();
        entries.pop_back();
        if (index >= at && index > 0)
            --index;
    }
}

const HeartbeatToken* HeartbeatTokenList::current()
{
    if (entries.empty())
        return nullptr;
    if (index >= entries.size())
        index = 0;
    return &entries[index];
}

int64_t TokenCountHistory::window(uint64_t n, uint32_t interval)
{
    uint64_t sum = n;
    for (uint64_t value : values)
        sum += value;
    const uint64_t average = sum / 6;
    values[next] = n;
    next = next >= 4 ? 0 : next + 1;
    const float larger = static_cast<float>(n > average ? n : average);
    return static_cast<int64_t>(static_cast<float>(interval) * 2.0f * larger + 1.0f);
}

uint64_t Session::firstHeartbeatDelayMs() const
{
    return HeartbeatMath::firstDelayMs(settings.interval, Random::next(), Random::next());
}

void Session::scheduleHeartbeat(uint64_t delayMs)
{
    TimerCommand::getInstance().addTimer(delayMs, kTimerId, &Session::onHeartbeatTimer);
}

void Session::onHeartbeatTimer()
{
    Session* session = HeapSingleton<Session>::peekInstance();
    if (session == nullptr || Global::isExiting())
        return;
    const uint32_t interval = session->doHeartbeat();
    // A deinit that ran meanwhile took the timer out: it stays out.
    if (interval == 0 || Global::isExiting() || !session->initialised)
        return;
    session->scheduleHeartbeat(HeartbeatMath::nextDelayMs(interval, Random::next()));
}

uint32_t Session::doHeartbeat()
{
    if (Global::isExiting())
        return settings.interval;
    if (ThreadCommand::getInstance().findCommand(commandHandlerIndex, 0) != nullptr)
        Logger::log(2, "Session::doHeartbeat: failed to queue heartbeat as last heartbeat has not completed.");
    else
        heartbeat(Context::GetInstance().nextRequestId(), kCallAsync | kCallInternal);
    return settings.interval;
}

void Session::queueRevoke(const char* sessionId)
{
    if (sessionId != nullptr && sessionId[0] != '\0')
        m_sessionsToRevoke[sessionId] = true;
}

uint32_t Session::IncrementHeartbeatErrorCount()
{
    if (m_isOffline)
        return static_cast<uint32_t>(heartbeatErrorCount.load());
    const int32_t count = ++heartbeatErrorCount;
    Logger::log(3, "%s:Heartbeat Failed Count: %d of %d", "tamber::Session::IncrementHeartbeatErrorCount", count,
                static_cast<int32_t>(settings.maxFailures));
    if (static_cast<uint32_t>(count) >= settings.maxFailures)
        goOffline();
    return static_cast<uint32_t>(count);
}

void Session::goOffline()
{
    m_isOffline = true;
    ScopedLock hold(m_transitionLock);
    APIManager::GetInstance().notifyPortvaneOffline();
}

void Session::heartbeatSucceeded(Container* result)
{
    if (m_isOffline.exchange(false)) {
        ScopedLock hold(m_transitionLock);
        APIManager::GetInstance().retrieveServiceDefsAndNotify(1);
    }
    heartbeatErrorCount = 0;
    applyHeartbeatSettings(result, false);
}

void Session::applyHeartbeatSettings(Container* source, bool fromConfiguration)
{
    if (source == nullptr)
        return;
    int64_t number = 0;
    if (source->findI64(staticstring("serverTime"), number) != Container::end())
        serverTime = number;
    ConfiguredHeartbeat& configured = configuredHeartbeat();
    struct Setting {
        const char* serverKey;
        const char* configKey;
        uint32_t (*clamp)(int64_t);
        int32_t& configured;
        std::atomic<uint32_t>& member;
    };
    const Setting rows[] = {
        {"expiresIn", "HBexpiresIn", &HeartbeatMath::clampInterval, configured.interval, settings.interval},
        {"slowExpiresIn", "HBslowExpiresIn", &HeartbeatMath::clampSlowInterval, configured.slowInterval,
         settings.slowInterval},
        {"maxFailures", "HBmaxFailures", &HeartbeatMath::clampMaxFailures, configured.maxFailures,
         settings.maxFailures},
    };
    for (const Setting& row : rows) {
        if (source->findI64(staticstring(fromConfiguration ? row.configKey : row.serverKey), number) ==
            Container::end())
            continue;
        // Taken as 32 bits, then brought into range.
        const uint32_t value = row.clamp(static_cast<int32_t>(static_cast<uint32_t>(number)));
        if (fromConfiguration) {
            row.configured = static_cast<int32_t>(value);
            row.member = value;
        } else if (row.configured == 0) {
            row.member = value;
        }
    }
}

void Session::collectTokens(std::vector<TokenPair>& pairs)
{
    Token& tokens = Token::getInstance();
    string key;
    auto addPair = [&](int32_t accessSelector, const char* accessExpiry, int32_t refreshSelector,
                       const char* refreshExpiry) {
        const string access = tokens.getToken(accessSelector, key, true);
        const string refresh = tokens.getToken(refreshSelector, key, true);
        if (access.empty() || refresh.empty())
            return;
        pairs.push_back(TokenPair{std::string(access.c_str(), access.size()), tokens.getExpiry(accessExpiry),
                                  std::string(refresh.c_str(), refresh.size()), tokens.getExpiry(refreshExpiry),
                                  accessSelector});
    };
    addPair(Token::TOKEN_APP_ACCESS, "appExpiresOn", Token::TOKEN_APP_REFRESH, "appRefreshExpiresOn");
    addPair(Token::TOKEN_PLAYER_ACCESS, "expiresOn", Token::TOKEN_PLAYER_REFRESH, "refreshExpiresOn");
    std::vector<SessionInfo> sessions;
    tokens.copySessions(sessions);
    for (const SessionInfo& info : sessions) {
        if (info.access.token.empty() || info.refresh.token.empty())
            continue;
        pairs.push_back(TokenPair{std::string(info.access.token.c_str(), info.access.token.size()), info.access.expiry,
                                  std::string(info.refresh.token.c_str(), info.refresh.token.size()),
                                  info.refresh.expiry, tokens.getSelectorOf(info.access.token.c_str())});
    }
}

void Session::refreshDueToken()
{
    const HeartbeatToken* entry = m_heartbeatTokenList.current();
    OAuth* oauth = HeapSingleton<OAuth>::peekInstance();
    if (entry == nullptr || oauth == nullptr)
        return;
    std::string sessionId;
    if (entry->selector == Token::TOKEN_SESSION_ACCESS)
        if (const SessionInfo* info = Token::getInstance().findSessionByAccessToken(entry->accessToken.c_str()))
            sessionId.assign(info->id.c_str(), info->id.size());
    const int32_t selector = entry->selector;
    for (int32_t attempts = 1; !oauth->refreshAccessToken(selector, sessionId.empty() ? nullptr : sessionId.c_str());
         ++attempts) {
        if (attempts > oauth->m_appAuthRetryCount) {
            Logger::log(3, "Token cannot be refreshed");
            return;
        }
        Thread::sleep(static_cast<uint32_t>(oauth->m_appAuthRetryDelay > 0 ? oauth->m_appAuthRetryDelay : 0));
    }
}

int32_t Session::signOnAgain()
{
    SignOnHook* signOn = SignOnHook::peek();
    if (signOn == nullptr)
        return -108;
    return signOn->signOnAgain(Context::GetInstance().nextRequestId());
}

int32_t Session::heartbeat(int32_t command, uint32_t flags)
{
    if (!sessionReady(kHeartbeatCaller))
        return -111;
    flags |= RequestSettings::current().flags;
    if (!ThreadManager::isOfType(TT_ThreadCommand) && (flags & kCallAsync) != 0) {
        ThreadCommand::getInstance().addCommand(0, commandHandlerIndex, command, flags, nullptr, nullptr, nullptr, true,
                                                false);
        return 101;
    }
    Logger::log(0, "Session(%08x): start of heartbeat()", flags);
    PortvaneClient* discovery = HeapSingleton<PortvaneClient>::peekInstance();
    if (discovery == nullptr || discovery->networkState != 1) {
        Logger::log(0, "Session: No heartbeats while network is not started.");
        return -111;
    }
    if (!appHasHeartbeat || !sessionHeartbeatsOn) {
        Logger::log(1, "Session: Heartbeats are turned off: %s : %s", appHasHeartbeat ? "APP ON" : "APP OFF",
                    sessionHeartbeatsOn ? "SESSION ON" : "SESSION OFF");
        return -1;
    }
    if (forceHeartbeatFailure) {
        ++forcedFailureCounter;
        if (forcedFailureCounter != 0 && forcedFailurePeriod > 0 && forcedFailureCounter % forcedFailurePeriod == 0) {
            heartbeatErrorCount = static_cast<int32_t>(settings.maxFailures);
            Logger::log(0, "Session::heartbeat: Debugging code forced heartbeat failure");
            IncrementHeartbeatErrorCount();
            return -1;
        }
    }
    string key;
    const string appToken = Token::getInstance().getToken(Token::TOKEN_APP_ACCESS_OR_REFRESHABLE, key, true);
    CommonFace* common = CommonFace::peek();
    const int32_t mode = common != nullptr ? common->getConnectionMode(nullptr, nullptr) : 0;
    if (m_isOffline || appToken.empty() || sessionsEndpoint.empty() || heartbeatEndpoint.empty()) {
        if (mode != 1 && mode != 2)
            settings.interval = HeartbeatMath::slower(settings.interval, settings.slowInterval);
        heartbeatErrorCount = 0;
        QueuePortvane();
        return -104;
    }
    if (mode == 1 && autoCacheLogin) {
        settings.interval = HeartbeatMath::slower(settings.interval, settings.slowInterval);
        heartbeatErrorCount = 0;
        return signOnAgain();
    }
    // Revoked sessions are stopped once, whatever the answer.
    const std::map<std::string, bool> revoked = std::move(m_sessionsToRevoke);
    m_sessionsToRevoke.clear();
    for (const auto& [id, unused] : revoked) {
        (void)unused;
        Container* params = Container::create();
        if (params == nullptr)
            continue;
        params->insertInt(staticstring("sessionType"), 2);
        params->insertString(staticstring("sessionId"), id.c_str());
        stopEntry(params, kCallAsync, 0, nullptr, nullptr);
    }
    std::vector<TokenPair> pairs;
    collectTokens(pairs);
    m_heartbeatTokenList.update(pairs);
    if (const HeartbeatToken* due = m_heartbeatTokenList.current()) {
        const int64_t window = m_tokenHistory.window(m_heartbeatTokenList.entries.size(), settings.interval);
        if (due->accessExpiry - window < Utility::getTime())
            refreshDueToken();
    }
    Container response;
    const int32_t result = sendHeartbeat(command, response);
    Utility::logMessage(0, kHeartbeatCaller, "Response", response);
    if (result < 0)
        IncrementHeartbeatErrorCount();
    else
        heartbeatSucceeded(readChild(response, "result"));
    return result;
}

int32_t Session::sendHeartbeat(int32_t command, Container& response)
{
    Message message("sessions", "heartbeat", 1, command);
    message.setTokenSelector(Token::TOKEN_APP_ACCESS_OR_REFRESHABLE);
    message.erase(staticstring("params"));
    if (!m_heartbeatTokenList.entries.empty()) {
        if (m_heartbeatTokenList.index >= m_heartbeatTokenList.entries.size()) {
            Asserter::fail("m_tokenIndex < m_heartbeatTokenList.size()", __LINE__, __FILE__, "%s", "");
            m_heartbeatTokenList.index = 0;
        }
        if (Container* header = message.header())
            header->insertString(staticstring("accessToken"),
                                 m_heartbeatTokenList.entries[m_heartbeatTokenList.index].accessToken.c_str());
        m_heartbeatTokenList.advance();
    }
    Utility::logMessage(0, kHeartbeatCaller, "Message", message);
    RestRequest* rest = HeapSingleton<RestRequest>::getInstance();
    if (rest == nullptr)
        return -1;
    const int32_t connect = rest->m_connectTimeout;
    const int32_t request = rest->m_requestTimeout;
    rest->setConnectTimeout(
        HeartbeatMath::shortenedTimeout(settings.interval, connect, 0.4f, settings.minHBConnectTimeout));
    rest->setRequestTimeout(
        HeartbeatMath::shortenedTimeout(settings.interval, request, 0.6f, settings.minHBRequestTimeout));
    const int32_t sent = sendSessionRequest(kHeartbeatCaller, heartbeatEndpoint, message, response, kHeartbeatOptions);
    rest->setConnectTimeout(connect);
    rest->setRequestTimeout(request);
    if (sent == -5 || sent == -4)
        return resultFromResponse(response, kHeartbeatCaller);
    if (sent == -7) {
        ErrorCodes::report(2, kHeartbeatCaller, "Error treated as success", response);
        return 1;
    }
    if (sent < 0)
        return -1;
    const bool warning = sent == 2 || sent == 3;
    if (readChild(response, "result") != nullptr) {
        if (warning)
            ErrorCodes::report(2, kHeartbeatCaller, "Ignored", response);
        return 0;
    }
    if (warning)
        ErrorCodes::report(2, kHeartbeatCaller, "Warning treated as Error, response not found", response);
    else
        ErrorCodes::report(3, kHeartbeatCaller, "Response not found", response);
    return -102;
}

} // namespace tamber
