// Recording a logon's outcome: the logon record from the session start's answer, the heartbeat
// switch, and the refresh token kept for the next run.
#include <cinttypes>

#include "Tamber/Cache/CacheManager.h"
#include "Tamber/Framework/Asserter.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/IdCipher.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/TokenStore.h"
#include "Tamber/Rest/RestRequest.h"
#include "Tamber/SSO/SSO_API.h"
#include "Tamber/Session/Session.h"

namespace tamber {

namespace {

// What stands for a token in log lines.
constexpr const char* kTokenMask = "********";

// A null container yields an empty string, so setupLogonSession can pass its answer on without a
// check. Callers treat an empty result as "not received".
string textOf(Container* from, const char* key)
{
    string out;
    if (from != nullptr)
        from->findString(staticstring(key), out);
    return out;
}

// The default goes into the result before the lookup, so each caller decides what a missing key
// means.
bool boolOf(Container& from, const char* key, bool absent)
{
    bool out = absent;
    from.findBool(staticstring(key), out);
    return out;
}

// The exchange hands back the previous setting, so a line is logged only when the switch really
// flips. Without a session nothing happens.
void switchHeartbeats(bool on)
{
    Session* session = HeapSingleton<Session>::peekInstance();
    if (session == nullptr)
        return;
    const bool was = session->sessionHeartbeatsOn.exchange(on);
    if (was != on)
        Logger::log(1, on ? "Heartbeats have been turned on." : "Heartbeats have been turned off.");
}

// During a logon this runs before _updateToken, so the lookup there sees the store as the refusal
// left it.
void clearPlayerTokens()
{
    Token::getInstance().reset(nullptr);
}

} // namespace

// Tells whether the store gave a refresh token, not whether tokenSettings now holds one: in
// platform mode the answer is true while tokenSettings stays cleared.
bool SSO_API::_updateToken()
{
    // Cleared first, so that neither the early return nor a platform logon leaves an earlier
    // logon's token in the settings.
    tokenSettings.clear();
    Token& tokens = Token::getInstance();
    string key;
    const string token = tokens.getToken(Token::TOKEN_PLAYER_REFRESH, key, false);
    if (token.empty())
        return false;
    const int64_t expiresOn = tokens.getExpiry("refreshExpiresOn");
    const bool platform = isPlatformMode();
    Logger::log(0, "_updateToken: Token=%s, ExpiresOn=%llu (isPlatformMode=%s)", kTokenMask,
                static_cast<unsigned long long>(expiresOn), platform ? "TRUE" : "FALSE");
    // Platform logons keep no refresh token between runs.
    if (!platform)
        tokenSettings.setToken(token.c_str(), expiresOn);
    CacheManager::GetInstance().saveCache(nullptr);
    return true;
}

// A negative result only updates the record. Any other result passes through both recorders, and
// each may replace it. For example, 0 becomes 3 when the answer carries isVerified, and then 100
// when the response came from the cache.
int32_t SSO_API::setupLogonSession(int32_t result, Container& response, Container* answer, uint32_t flags)
{
    const bool fromCache = RestRequest::isCachedResponse(response);
    const string firstPartyId = textOf(answer, "firstPartyPlayerId");
    const string firstPartyLocalId = textOf(answer, "firstPartyLocalPlayerId");
    if (result < 0) {
        recordFailedLogon(result, response, firstPartyId, firstPartyLocalId, fromCache);
    } else {
        // The session part must come first: the player part reads the playerId and heartbeatsOff
        // that it stores.
        result = recordLogonSession(result, response);
        result = recordLogonPlayer(result, response, firstPartyId, firstPartyLocalId, fromCache, flags);
    }
    const char* mode = ssoModeName(flags);
    // The token is looked up only after the recorders, since they may have reset the token store.
    if (_updateToken())
        Logger::log(0, "setupLogonSession(%s): Successful Logon with valid token: '%s' (expiresOn=%llu)", mode,
                    kTokenMask, static_cast<unsigned long long>(tokenSettings.refreshExpiresOn()));
    else
        Logger::log(0, "setupLogonSession(%s): Successful Logon without valid token? (Result = %d).", mode, result);
    return result;
}

// Ids that are missing here keep their recorded values, unlike after a successful logon, where the
// record takes over empty ones too.
void SSO_API::recordFailedLogon(int32_t result, Container& response, const string& firstPartyId,
                                const string& firstPartyLocalId, bool fromCache)
{
    SessionStatus& record = m_sessionStatus;
    if (const string playerId = textOf(&response, "playerId"); !playerId.empty())
        record.playerId = playerId;
    if (!firstPartyId.empty()) {
        record.firstPartyPlayerId = firstPartyId;
        record.encryptedFirstPartyPlayerId = Utility::encryptID(firstPartyId.c_str(), true);
    }
    if (!firstPartyLocalId.empty())
        record.firstPartyLocalPlayerId = firstPartyLocalId;
    // Only -10 turns the heartbeats off. Any other failure, such as -110, turns them on.
    record.heartbeatsOff = result == -10;
    switchHeartbeats(!record.heartbeatsOff);
    // Stored inverted: an answer without legalMustAgree makes the legal step optional.
    record.legalOptional = !boolOf(response, "legalMustAgree", false);
    record.isCached = fromCache;
    clearPlayerTokens();
}

// Missing ids do not end the method. It notes -102 and goes on, so the remaining fields are still
// recorded.
int32_t SSO_API::recordLogonSession(int32_t result, Container& response)
{
    SessionStatus& record = m_sessionStatus;
    int64_t number = 0;
    record.sessionId = textOf(&response, "sessionId");
    record.playerId = textOf(&response, "playerId");
    if (record.sessionId.empty()) {
        Logger::log(3, "SSO_API::Logon(): Failed to receive session_id in logon response.");
        clearPlayerTokens();
        result = -102;
    }
    if (record.playerId.empty()) {
        Logger::log(3, "SSO_API::Logon(): Failed to receive playerId in logon response.");
        clearPlayerTokens();
        result = -102;
    } else {
        // Encrypts and decrypts the id to prove that the round trip gives the same id. A mismatch
        // is reported to the asserter, but the result stays as it is.
        string test2 = Utility::encryptID(record.playerId.c_str(), true);
        if (Utility::decryptID(test2, false, true) != record.playerId)
            Asserter::fail("m_sessionStatus.playerId == test2", __LINE__, __FILE__, "%s",
                           "player id does not survive the id cipher");
    }
    if (response.findI64(staticstring::literal("platformType"), number) == response.end()) {
        Logger::log(2, "SSO_API::Logon(): Did not receive platformtype in logon response.");
        record.platformType = 0;
    } else {
        record.platformType = static_cast<int32_t>(number);
        // Only 0 and 3 are accepted. A platformType of 5, for instance, gives -10, even when a
        // missing id had already set -102.
        if (number != 0 && number != 3) {
            Logger::log(3,
                        "SSO_API::Logon(): Failed.  You are trying to connect to a system that isn't for your "
                        "onlineService, %" PRId64 " != %d",
                        number, 3);
            clearPlayerTokens();
            // recordLogonPlayer reads this flag at its end, to reset the tokens and switch the
            // heartbeats off.
            record.heartbeatsOff = true;
            result = -10;
        }
    }
    // Without this reset, a missing onlineStoreType would be recorded with the platformType still
    // held in number.
    number = 0;
    if (response.findI64(staticstring::literal("onlineStoreType"), number) == response.end())
        Logger::log(2, "SSO_API::Logon(): Did not receive onlineStoreType in logon response.");
    record.onlineStoreType = static_cast<int32_t>(number);
    number = 0;
    if (response.findI64(staticstring::literal("onlineServicePlatform"), number) == response.end())
        Logger::log(2, "SSO_API::Logon(): Did not receive onlineServiceType in logon Response");
    else if (number == 0)
        Logger::log(2, "SSO_API::Logon(): No service type chosen");
    record.onlineServicePlatform = static_cast<int32_t>(number);
    return result;
}

// Expects the result and the record as recordLogonSession left them. A missing first-party id is
// logged and clears both stored forms of it, but does not change the result.
int32_t SSO_API::recordLogonPlayer(int32_t result, Container& response, const string& firstPartyId,
                                   const string& firstPartyLocalId, bool fromCache, uint32_t flags)
{
    SessionStatus& record = m_sessionStatus;
    int64_t number = 0;
    if (!firstPartyId.empty()) {
        record.firstPartyPlayerId = firstPartyId;
        record.encryptedFirstPartyPlayerId = Utility::encryptID(firstPartyId.c_str(), true);
        string test = record.encryptedFirstPartyPlayerId;
        if (Utility::decryptID(test, false, true) != record.firstPartyPlayerId)
            Asserter::fail("test == m_sessionStatus.firstPartyPlayerId", __LINE__, __FILE__, "%s",
                           "first-party id does not survive the id cipher");
    } else {
        Logger::log(3, "SSO_API::Logon(): Failed to receive firstPartyPlayerId in logon info.");
        record.firstPartyPlayerId.clear();
        record.encryptedFirstPartyPlayerId.clear();
    }
    record.firstPartyLocalPlayerId = firstPartyLocalId;
    record.isNewPlayer = boolOf(response, "isNewPlayer", false);
    record.firstTimeInApp = !boolOf(response, "hasPlayedApp", false);
    bool verified = false;
    const bool verifiedPresent = response.findBool(staticstring::literal("isVerified"), verified) != response.end();
    record.isVerified = verified;
    // The presence of isVerified counts here, not its value: an answer with isVerified false also
    // turns 0 into 3. Other results stay.
    if (verifiedPresent && result == 0)
        result = 3;
    if (fromCache) {
        record.isCached = true;
        // Only the two plain successes become 100, so an error such as -102 is not hidden by a
        // cached response.
        if (result == 0 || result == 3)
            result = 100;
    }
    record.legalOptional = !boolOf(response, "legalMustAgree", false);
    number = 0;
    if (response.findI64(staticstring::literal("accountType"), number) == response.end()) {
        Logger::log(3, "SSO_API::Logon(): Failed to receive accountType in logon response.");
        clearPlayerTokens();
        // This replaces whatever came before, including a -10 from the platform check.
        result = -102;
    } else {
        record.accountType = static_cast<int32_t>(number);
    }
    record.fullAccountId = textOf(&response, "fullAccountId");
    if (record.fullAccountId.empty() && record.accountType == 3) {
        Logger::log(3, "SSO_API::setupLogonSession(PLATFORM): Failed to receive fullAccountId with accountType = "
                       "FULL.");
        if ((flags & TAMBER_LOGON_PLATFORM) != 0)
            Asserter::fail("always", __LINE__, __FILE__, "%s", "a full account without its id");
        // A full account (type 3) never leaves here with an empty account id unless the player id
        // is empty too.
        record.fullAccountId = record.playerId;
    }
    if (record.heartbeatsOff)
        clearPlayerTokens();
    switchHeartbeats(!record.heartbeatsOff);
    return result;
}

} // namespace tamber
