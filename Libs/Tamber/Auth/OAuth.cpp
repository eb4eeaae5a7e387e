#include "Tamber/Auth/OAuth.h"

#include <iterator>
#include <string_view>

#include "Tamber/Auth/LegalAcceptance.h"
#include "Tamber/Framework/APIManager.h"
#include "Tamber/Framework/CommonFace.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/ErrorCodes.h"
#include "Tamber/Framework/LogMask.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/RequestId.h"
#include "Tamber/Framework/StaticString.h"
#include "Tamber/Framework/TextTests.h"
#include "Tamber/Framework/Thread.h"
#include "Tamber/Framework/TimeUtility.h"
#include "Tamber/Framework/TokenStore.h"
#include "Tamber/Rest/LogMessage.h"
#include "Tamber/Rest/Message.h"
#include "Tamber/Rest/RestRequest.h"

namespace tamber {

namespace {

constexpr const char* kLogonCaller = "tamber::OAuth::authLogon";
constexpr const char* kLogoffCaller = "tamber::OAuth::releaseAccessToken";
constexpr int32_t kClientRetriable = -1000;
constexpr uint32_t kDependencies = 3;

const char* const kTokenFields[] = {"tokenType",    "accessToken",      "expiresIn",       "expiresOn",
                                    "refreshToken", "refreshExpiresIn", "refreshExpiresOn"};
const char* const kMoreDataFields[] = {"legalDocs", "tosContext", "tosText", "dobNeeded"};

const string& nameText()
{
    static const string name("OAuth");
    return name;
}

const string& serviceNameText()
{
    static const string name("singlesignon");
    return name;
}

void writeError(Container& response, int32_t code, int32_t detailedCode, const char* message, bool saveFirst)
{
    if (saveFirst)
        ErrorCodes::saveCodes(response);
    ErrorCodes::setCodes(response, code, detailedCode);
    ErrorCodes::setDebugInfo(response, message, nullptr, -1);
}

Container* resultOf(Container& response)
{
    Container* result = nullptr;
    if (response.findContainer(staticstring("result"), result) == Container::end() || result == nullptr ||
        result->isArray())
        return nullptr;
    return result;
}

int64_t intOr(Container& container, const char* key, int64_t fallback)
{
    int64_t value = fallback;
    container.findI64(staticstring(key), value);
    return value;
}

// A bearer pair of valid ids with positive lifetimes; anything else is no pair at all.
bool isCompletePair(Container& result)
{
    string tokenType;
    return result.findString(staticstring("tokenType"), tokenType) != Container::end() &&
           std::string_view(tokenType.c_str(), tokenType.size()) == "bearer" &&
           Utility::hasHexString(result, "accessToken") && Utility::hasHexString(result, "refreshToken") &&
           intOr(result, "expiresIn", 0) > 0 && intOr(result, "refreshExpiresIn", 0) > 0;
}

bool wantsMoreData(Container& result)
{
    bool dobNeeded = false;
    result.findBool(staticstring("dobNeeded"), dobNeeded);
    return LegalAcceptance::countResponseDocuments(result) > 0 || LegalAcceptance::hasTermsOfService(result) ||
           dobNeeded;
}

void removeKeys(Container& container, const char* const* keys, size_t count)
{
    for (size_t index = 0; index < count; ++index)
        container.erase(staticstring(keys[index]));
}

// The caller reads the header and the answer's members side by side.
void flattenResult(Container& response)
{
    Container* result = resultOf(response);
    if (result == nullptr)
        return;
    response.erase(staticstring("result"), true);
    response.merge(*result, true, false);
    Container::destroy(result);
}

// The engine's request, or -1 with its error when it cannot be had.
int32_t sendThroughEngine(const string& service, const char* caller, const string& url, Container& message,
                          Container& response, bool refreshAllowed, uint32_t flags)
{
    RestRequest* rest = HeapSingleton<RestRequest>::getInstance();
    if (rest == nullptr) {
        ErrorCodes::setCodes(response, -1000, -1001);
        return -1;
    }
    return rest->Request(service, caller, url, message, response, refreshAllowed, flags);
}

int32_t clampTo(int64_t value, int32_t low, int32_t high)
{
    return value < low ? low : value > high ? high : static_cast<int32_t>(value);
}

} // namespace

void OAuth::registerApi()
{
    using Single = HeapSingleton<OAuth>;
    if (!ShouldRegisterApi(TAMBER_API_OAuth))
        return;
    APIManager::Registrar::getInstance().registerApi(
        [](const APIManager::Registration& record) { APIManager::GetInstance().addApi(Single::getInstance(), record); },
        []() -> APIPluggable* { return Single::CreateInstance(); }, []() { Single::destroyInstance(); },
        TAMBER_API_OAuth, "OAuth", "singlesignon", kDependencies, false, true);
}

int32_t OAuth::init(Container&)
{
    initialised = true;
    return 0;
}

void OAuth::deinit()
{
    if (!initialised)
        return;
    m_restUrl.clear();
    initialised = false;
}

const string& OAuth::getName()
{
    return nameText();
}

const string& OAuth::getServiceName()
{
    return serviceNameText();
}

void OAuth::onClientConfig(Container* config)
{
    if (config == nullptr)
        return;
    int64_t value = 0;
    if (config->findI64(staticstring("appAuthRetryCount"), value) != Container::end())
        m_appAuthRetryCount = clampTo(value, 1, 5);
    if (config->findI64(staticstring("appAuthRetryDelay"), value) != Container::end())
        m_appAuthRetryDelay = clampTo(value, 25, 2000);
    bool retry = true;
    if (config->findBool(staticstring("retryOnDNSTimeout"), retry) != Container::end())
        m_retryOnDnsTimeout = retry;
}

const OAuth::Grant* OAuth::findGrant(int32_t grantType)
{
    for (const Grant& grant : kGrants)
        if (grant.grant == grantType)
            return &grant;
    return nullptr;
}

bool OAuth::hasRequired(const Grant& grant, Container& params)
{
    switch (grant.needs) {
    case Needs::Nothing:
        return true;
    case Needs::Code:
        return Utility::hasHexString(params, "code");
    case Needs::RefreshToken:
        return Utility::hasHexString(params, "refreshToken");
    case Needs::Email:
        return Utility::hasValidEmail(params, "email");
    case Needs::EmailAndPassword:
        return Utility::hasValidEmail(params, "email") && Utility::hasValidPassword(params, "password");
    }
    return false;
}

void OAuth::authLogon(int32_t grantType, Container& params, Container& response, int32_t appContext,
                      bool allowCachedResult, int32_t tokenSelector, const SessionInfo*)
{
    const uint32_t flags =
        allowCachedResult
            ? (TAMBER_REQ_NETWORK | TAMBER_REQ_CACHE_READ | TAMBER_REQ_CACHE_FALLBACK | TAMBER_REQ_CACHE_STALE)
            : TAMBER_REQ_NETWORK;
    const Grant* grant = findGrant(grantType);
    bool refreshOnly = false;
    if (grant != nullptr && grant->grant == kGrantRefreshToken)
        params.findBool(staticstring("refreshOnly"), refreshOnly);
    for (int32_t attemptsLeft = m_appAuthRetryCount; attemptsLeft > 0;) {
        Message message("auths", "logon", 1, appContext);
        if (tokenSelector != 0)
            message.setTokenSelector(tokenSelector);
        if (message.params() != nullptr)
            message.params()->merge(params, true, false);
        if (grant == nullptr)
            Logger::log(0, "authLogon: failed due to invalid grant type in switch(%d)", grantType);
        else if (message.params() != nullptr)
            message.params()->insertString(staticstring("grantType"), grant->grantType);
        Utility::logMessage(0, kLogonCaller, "Message", message);
        if (grant == nullptr || !hasRequired(*grant, params)) {
            writeError(response, -3000, -3002, "Some or all of the parameters are invalid.", false);
            Utility::logMessage(0, kLogonCaller, "Response", response);
            return;
        }
        const bool retry = logonAttempt(*grant, message, response, flags, refreshOnly);
        attemptsLeft = retry ? attemptsLeft - 1 : 0;
        if (attemptsLeft > 0)
            Thread::sleep(static_cast<uint32_t>(m_appAuthRetryDelay > 0 ? m_appAuthRetryDelay : 0));
    }
    flattenResult(response);
}

bool OAuth::logonAttempt(const Grant& grant, Container& message, Container& response, uint32_t flags, bool refreshOnly)
{
    const int32_t rc = sendThroughEngine(serviceNameText(), kLogonCaller, m_restUrl, message, response,
                                         grant.grant != kGrantRefreshToken, flags);
    bool moreData = false;
    bool tokensOk = false;
    bool stop = false;
    Container* result = nullptr;
    if (rc < 0) {
        resultFromResponse(response, kLogonCaller);
    } else if ((result = resultOf(response)) == nullptr) {
        writeError(response, -1000, -1003, "data received from the server missing result.", true);
        stop = true;
    } else {
        moreData = wantsMoreData(*result);
        if (moreData)
            writeError(response, -3000, -3001, "need more data.", true);
        tokensOk = isCompletePair(*result);
        if (tokensOk) {
            const int64_t now = Utility::getTime();
            result->insertI64(staticstring("expiresOn"), now + intOr(*result, "expiresIn", 0));
            result->insertI64(staticstring("refreshExpiresOn"), now + intOr(*result, "refreshExpiresIn", 0));
        } else if (!moreData) {
            writeError(response, -1000, -1003, "data received from the server missing access or refresh token.", true);
            stop = true;
        }
    }
    Utility::logMessage(0, kLogonCaller, "Response", response);
    Token& tokens = Token::getInstance();
    if (tokensOk) {
        if (!refreshOnly) {
            tokens.setSessionToken(*result, Token::TOKEN_PLAYER_ACCESS, nullptr);
            tokens.saveTokens(1);
        }
    } else {
        // Never a half pair: neither the store nor the caller keeps part of an answer.
        tokens.reset(nullptr);
        if (result != nullptr)
            removeKeys(*result, kTokenFields, std::size(kTokenFields));
    }
    if (moreData || tokensOk || stop)
        return false;
    if (result != nullptr)
        removeKeys(*result, kMoreDataFields, std::size(kMoreDataFields));
    return ErrorCodes::getCode(response) == kClientRetriable;
}

bool OAuth::refreshAccessToken(int32_t tokenKind, const char* sessionId)
{
    const int32_t refreshKind = Token::refreshSelectorOf(tokenKind);
    Token& tokens = Token::getInstance();
    const bool hasSessionId = sessionId != nullptr && sessionId[0] != '\0';
    bool accessValid = false;
    bool refreshValid = false;
    string refreshToken;
    if (tokenKind == Token::TOKEN_SESSION_ACCESS) {
        if (!hasSessionId) {
            tokens.reset(nullptr);
            return false;
        }
        if (const SessionInfo* session = tokens.findSession(sessionId)) {
            accessValid = !Token::hasExpired(session->access);
            refreshValid = !session->refresh.token.empty() && !Token::hasExpired(session->refresh);
            refreshToken = session->refresh.token;
        }
    } else {
        accessValid = tokens.isSelectorValid(tokenKind, true);
        refreshValid = refreshKind != 0 && tokens.isSelectorValid(refreshKind, true);
        if (refreshValid) {
            string key;
            refreshToken = tokens.getToken(refreshKind, key, true);
        }
    }
    if (accessValid)
        return true;
    if (!refreshValid) {
        tokens.reset(nullptr);
        return false;
    }
    Logger::log(1, "Refreshing token type %d using type %d", tokenKind, refreshKind);
    Container params;
    params.insertString(staticstring("refreshToken"), refreshToken.c_str());
    params.insertBool(staticstring("refreshOnly"), true);
    Container response;
    authLogon(kGrantRefreshToken, params, response, Context::GetInstance().nextRequestId(), false, tokenKind,
              hasSessionId ? tokens.findSession(sessionId) : nullptr);
    string accessToken;
    if (response.findString(staticstring("accessToken"), accessToken) == Container::end() || accessToken.empty()) {
        tokens.reset(nullptr);
        return false;
    }
    // The store keeps pairs under the access kinds only.
    const int32_t storeKind = tokenKind <= Token::TOKEN_PLAYER_REFRESH ? Token::TOKEN_PLAYER_ACCESS
                              : tokenKind <= Token::TOKEN_APP_REFRESH  ? Token::TOKEN_APP_ACCESS
                                                                       : Token::TOKEN_SESSION_ACCESS;
    if (hasSessionId) {
        string newId;
        response.findString(staticstring("sessionId"), newId);
        if (std::string_view(newId.c_str(), newId.size()) == std::string_view(sessionId)) {
            tokens.setSessionToken(response, storeKind, sessionId);
        } else {
            Logger::log(2,
                        "OAuth::refreshAccessToken - Refreshed access token with sessionId [%s] but received a new "
                        "sessionId [%s] updating sessionId",
                        Utility::shownId(sessionId).c_str(), Utility::shownId(newId.c_str()).c_str());
            if (tokens.removeSession(sessionId))
                tokens.setSessionToken(response, storeKind, newId.c_str());
            else
                Logger::log(2, "OAuth::refreshAccessToken - Could not remove sessionInfo with sessionId=[%s]",
                            Utility::shownId(sessionId).c_str());
        }
    } else {
        tokens.setSessionToken(response, storeKind, nullptr);
    }
    tokens.saveTokens(tokenKind);
    return true;
}

void OAuth::releaseAccessToken(bool deleteTokens, Container& response, int32_t appContext)
{
    for (int32_t attemptsLeft = m_appAuthRetryCount; attemptsLeft > 0;) {
        Message message("auths", "logoff", 1, appContext);
        message.setTokenSelector(Token::TOKEN_PLAYER_ACCESS_OR_REFRESHABLE);
        if (message.params() != nullptr)
            message.params()->insertBool(staticstring("deleteTokens"), deleteTokens);
        Utility::logMessage(0, kLogoffCaller, "Message", message);
        const int32_t rc = sendThroughEngine(serviceNameText(), kLogoffCaller, m_restUrl, message, response, true,
                                             TAMBER_REQ_NETWORK | TAMBER_REQ_CACHE_READ);
        bool successful = false;
        if (rc < 0) {
            resultFromResponse(response, kLogoffCaller);
        } else {
            Container* result = resultOf(response);
            if (result == nullptr || result->findBool(staticstring("successful"), successful) == Container::end())
                writeError(response, -1000, -1003, "data received from the server appears to be invalid.", false);
        }
        Utility::logMessage(0, kLogoffCaller, "Response", response);
        if (successful)
            break;
        const bool retry = ErrorCodes::getCode(response) == kClientRetriable;
        if (!retry || --attemptsLeft == 0)
            break;
        // Emptied only when another attempt follows: the last failure stays for the caller,
        // and the tokens stay with it.
        response.clear(Container::kOwnedBySdk, false);
        Thread::sleep(static_cast<uint32_t>(m_appAuthRetryDelay > 0 ? m_appAuthRetryDelay : 0));
    }
    if (ErrorCodes::getCode(response) == 0)
        Token::getInstance().reset(nullptr);
}

} // namespace tamber
