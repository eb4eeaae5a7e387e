// The session branch of Start ("sessions.start") and Stop (the log-off, or "sessions.stop").
#include "Tamber/Auth/OAuth.h"
#include "Tamber/Framework/CommonFace.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/RequestId.h"
#include "Tamber/Framework/TextTests.h"
#include "Tamber/Framework/TokenStore.h"
#include "Tamber/Rest/LogMessage.h"
#include "Tamber/Rest/Message.h"
#include "Tamber/Session/Session.h"
#include "Tamber/Session/SessionSupport.h"
#include "Tamber/Session/SignOnHook.h"

namespace tamber {

namespace {

constexpr int32_t kGroupSession = 2;
constexpr int32_t kOpenAction = 7;
constexpr const char* kStartCaller = "tamber::Session::Start";
constexpr const char* kStopCaller = "tamber::Session::Stop";
// What a refused start answer keeps of its tokens: nothing.
constexpr const char* kTokenFields[] = {"tokenType",    "accessToken",      "expiresIn",       "expiresOn",
                                        "refreshToken", "refreshExpiresIn", "refreshExpiresOn"};

bool validIdAt(Container& result, const char* key)
{
    string text;
    return result.findString(staticstring(key), text) != Container::end() && Utility::isValidID(text);
}

int32_t resultFromFailure(Container& response, const char* caller)
{
    return resultFromResponse(response, caller);
}

} // namespace

int32_t Session::Start(int32_t sessionType, int32_t actionType, Container& params, Container& response, uint32_t flags)
{
    Logger::log(0, "Session::Start(type=%d, flags=%08x)", sessionType, flags);
    if (sessionType == 0)
        return logon(actionType, params, response, flags);
    if (sessionType < 0) {
        response.clear(0, false);
        Logger::log(3, "Session::Start(%d): Invalid session type", sessionType);
        return -1;
    }
    if (actionType != kOpenAction) {
        Logger::log(4, "Session::Start(SSO): failed due to invalid action.");
        return -1;
    }
    return openSession(sessionType, params, response, flags);
}

int32_t Session::openSession(int32_t sessionType, Container& params, Container& response, uint32_t flags)
{
    Message message("sessions", "start", 1, Context::GetInstance().nextRequestId());
    message.setTokenSelector(Token::TOKEN_ANY_REFRESHABLE);
    Container* out = message.params();
    if (out == nullptr)
        return -109;
    out->insertInt(staticstring("sessionType"), sessionType);
    for (const char* key : {"sessionCustomTypeLabel", "sessionId"})
        if (hasKey(params, key))
            out->insertString(staticstring(key), readText(params, key).c_str());
    if (!readText(params, "metaData").empty())
        out->insertString(staticstring("metaData"), readText(params, "metaData").c_str());
    for (const char* key : {"locked", "joinOnly"})
        if (hasKey(params, key))
            out->insertBool(staticstring(key), readBool(params, key, false));
    const bool locked = readBool(params, "locked", true);
    const bool joinOnly = readBool(params, "joinOnly", false);
    const std::string memberList = readText(params, "members");
    std::vector<std::string> members;
    if (!memberList.empty()) {
        if (sessionType != kGroupSession && locked && !joinOnly) {
            Logger::log(3, "Calling with type not as GROUP and with playerList or playerList with open session is "
                           "not allowed");
            return -1;
        }
        members = splitIds(memberList);
    }
    if (Container* array = Container::create()) {
        array->m_isArray = 1;
        for (const std::string& member : members)
            array->pushBackString(member.c_str());
        if (out->insert(staticstring("members"), array) == Container::end())
            Container::destroy(array);
    }
    Utility::logMessage(0, kStartCaller, "Message", message);
    const int32_t sent =
        sendSessionRequest(kStartCaller, sessionsEndpoint, message, response, sessionRestOptions(flags));
    if (sent < 0) {
        const int32_t result = resultFromFailure(response, kStartCaller);
        response.clear(0, false);
        return result;
    }
    int32_t result = -102;
    Container* answer = readChild(response, "result");
    std::string sessionId;
    if (answer != nullptr) {
        sessionId = hasKey(*answer, "sessionId") ? readText(*answer, "sessionId") : readText(params, "sessionId");
        const bool usable = Utility::isValidID(sessionId.c_str()) && validIdAt(*answer, "accessToken") &&
                            readInt(*answer, "expiresIn", 0) > 0 && validIdAt(*answer, "refreshToken") &&
                            readInt(*answer, "refreshExpiresIn", 0) > 0;
        if (usable) {
            Token::expiresInToOn(*answer, "expiresIn", "expiresOn");
            Token::expiresInToOn(*answer, "refreshExpiresIn", "refreshExpiresOn");
            if (sessionType == kGroupSession && readBool(*answer, "newSession", false))
                m_hostedSessions[sessionId] = true;
            if (sessionType == kGroupSession && !members.empty() && locked && !joinOnly)
                m_sessionMembers[sessionId] = members;
            result = 0;
        }
    }
    Utility::logMessage(0, kStartCaller, "Response", response);
    if (!sessionId.empty() && answer != nullptr) {
        if (result == 0) {
            Token::getInstance().setSessionToken(*answer, Token::TOKEN_SESSION_ACCESS, sessionId.c_str());
        } else {
            Token::getInstance().reset(sessionId.c_str());
            for (const char* key : kTokenFields)
                answer->erase(staticstring(key));
        }
    }
    return result;
}

int32_t Session::logoff(uint32_t flags)
{
    Token& tokens = Token::getInstance();
    if (tokens.getStringValue("accessToken") == "OFFLINE-MODE") {
        tokens.clear(Token::TOKEN_PLAYER_ACCESS);
        return -1;
    }
    const bool deleteTokens = (flags & 0x04u) != 0;
    Container scratch;
    if (OAuth* oauth = HeapSingleton<OAuth>::peekInstance())
        oauth->releaseAccessToken(deleteTokens, scratch, Context::GetInstance().nextRequestId());
    if (deleteTokens)
        tokens.reset(nullptr);
    else
        tokens.clear(Token::TOKEN_PLAYER_ACCESS);
    if (SignOnHook* signOn = SignOnHook::peek())
        signOn->resetLogonRecord();
    return 0;
}

int32_t Session::Stop(int32_t sessionType, uint32_t flags, const char* sessionId, Container* response,
                      Container* params)
{
    Logger::log(0, "Session::Stop(type=%d)", sessionType);
    if (sessionType == 0)
        return logoff(flags);
    if (sessionType < 0) {
        Logger::log(3, "Session::Stop(%d): Invalid session type", sessionType);
        return -1;
    }
    const int32_t context = Context::GetInstance().nextRequestId();
    Token& tokens = Token::getInstance();
    const std::string wanted = sessionId != nullptr ? sessionId : "";
    SessionInfo* info = wanted.empty() ? tokens.getCurrentSession() : tokens.findSession(wanted.c_str());
    if (info == nullptr) {
        if (response != nullptr)
            response->clear(0, false);
        return -100;
    }
    const std::string id(info->id.c_str(), info->id.size());
    Container scratch;
    Container& answer = response != nullptr ? *response : scratch;
    Message message("sessions", "stop", 1, context);
    message.setSessionId(id.c_str());
    if (Container* out = message.params()) {
        if (params != nullptr && hasKey(*params, "metaData"))
            out->insertString(staticstring("metaData"), readText(*params, "metaData").c_str());
        if (params != nullptr && hasKey(*params, "revokeNow"))
            out->insertBool(staticstring("revokeNow"), readBool(*params, "revokeNow", false));
        out->insertString(staticstring("sessionId"), id.c_str());
    }
    Utility::logMessage(0, kStopCaller, "Message", message);
    const int32_t sent = sendSessionRequest(kStopCaller, sessionsEndpoint, message, answer, sessionRestOptions(flags));
    bool stopped = false;
    if (sent < 0) {
        resultFromFailure(answer, kStopCaller);
    } else if (Container* result = readChild(answer, "result")) {
        if (readSuccess(*result) && Utility::isValidID(id.c_str())) {
            tokens.reset(id.c_str());
            stopped = true;
        }
        m_sessionMembers.erase(id);
        m_hostedSessions.erase(id);
    }
    Utility::logMessage(0, kStopCaller, "Response", answer);
    if (!stopped)
        answer.clear(0, false);
    return stopped ? 0 : -1;
}

} // namespace tamber
