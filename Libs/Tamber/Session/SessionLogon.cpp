// The logon step (Start with session type 0): each action checks the call flags and its
// inputs, runs exactly one OAuth exchange and turns the outcome into a result code. Storing
// the tokens is the exchange's work. No credential reaches the log: e-mails are masked and
// passwords appear by length only.
#include "Tamber/Auth/OAuth.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/ErrorCodes.h"
#include "Tamber/Framework/LogMask.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/RequestId.h"
#include "Tamber/Framework/TextTests.h"
#include "Tamber/Framework/TimeUtility.h"
#include "Tamber/Framework/TokenStore.h"
#include "Tamber/Session/Session.h"
#include "Tamber/Session/SessionSupport.h"

namespace tamber {

namespace {

enum Action : int32_t { kSso = 0, kPlatform, kLink, kUnlink, kCreate, kUpgrade, kRefresh };

constexpr uint32_t kCreateFlag = 0x01;
constexpr uint32_t kPlatformFlag = 0x04;
constexpr uint32_t kLinkFlag = 0x08;
constexpr uint32_t kUnlinkFlag = 0x10;
constexpr uint32_t kUpgradeFlag = 0x20;
constexpr uint32_t kLegacyTosFlag = 0x00200000;
constexpr uint32_t kNoAnonymousFlag = 0x00400000;
constexpr uint32_t kNoOfflineModeFlag = 0x01000000;
constexpr const char* kCaller = "tamber::Session::Start";

struct ActionRow {
    int32_t action;
    const char* label;
    uint32_t required;
    uint32_t forbidden;
    int32_t grant;
    int32_t tokenSelector;
    bool cacheAllowed;
};

// The OAuth grants are those of OAuth::kGrants.
constexpr ActionRow kActions[] = {
    {kSso, "SSO", 0, kCreateFlag | kLinkFlag | kUnlinkFlag | kUpgradeFlag, 2, 5, true},
    {kPlatform, "PLATFORM", kPlatformFlag, kCreateFlag | kLinkFlag | kUnlinkFlag | kUpgradeFlag, 4, 10, true},
    {kLink, "LINK", kPlatformFlag | kLinkFlag, kCreateFlag | kUnlinkFlag | kUpgradeFlag, 7, 2, false},
    {kUnlink, "UNLINK", kPlatformFlag | kUnlinkFlag, kCreateFlag | kLinkFlag | kUpgradeFlag, 5, 2, false},
    {kCreate, "CREATE", kCreateFlag, kUnlinkFlag | kUpgradeFlag, 3, 10, false},
    {kUpgrade, "UPGRADE", kPlatformFlag | kUpgradeFlag, kCreateFlag | kLinkFlag | kUnlinkFlag, 6, 2, false},
    {kRefresh, "REFRESH", 0, kCreateFlag | kPlatformFlag | kLinkFlag | kUnlinkFlag | kUpgradeFlag, 1, 5, true},
};
static_assert(kActions[kRefresh].action == kRefresh, "the table is indexed by action");

// Ends an action on a bad input: the response holds only the codes.
int32_t invalidInput(Container& response, int32_t result, const char* format, const char* text = nullptr,
                     int32_t size = -1)
{
    if (size >= 0)
        Logger::log(3, format, size);
    else
        Logger::log(3, format, text != nullptr ? text : "");
    response.clear(2, false);
    ErrorCodes::setCodes(response, 1000, 1003);
    return result;
}

bool validTokenAt(Container& response, const char* tokenKey, const char* expiryKey)
{
    string token;
    int64_t expiry = 0;
    return response.findString(staticstring(tokenKey), token) != Container::end() && Utility::isValidID(token) &&
           response.findI64(staticstring(expiryKey), expiry) != Container::end() && expiry >= Utility::getTime();
}

bool isCached(Container& response)
{
    Container* header = readChild(response, "header");
    return header != nullptr && readBool(*header, "isCached", false);
}

// A failure of the exchange: one line with the codes, then -110 for a retriable one.
int32_t reported(Container& response, int32_t level, const char* message, int32_t code, int32_t otherwise)
{
    ErrorCodes::report(level, kCaller, message, response);
    return code == -1000 ? -110 : otherwise;
}

} // namespace

int32_t logonOutcome(int32_t action, Container& response)
{
    if (action < kSso || action > kRefresh)
        return -1;
    const ActionRow& row = kActions[action];
    const int32_t code = ErrorCodes::getCode(response);
    const int32_t detailed = ErrorCodes::getDetailCode(response);
    const bool cached = isCached(response);
    const bool valid = validTokenAt(response, "accessToken", "expiresOn");
    const int64_t accountType = readInt(response, "accountType", 0);
    if (valid)
        Logger::log(1, "Session::Start(%s): access token received%s.", row.label, cached ? " (cached)" : "");
    else
        Logger::log(3, "Session::Start(%s): no valid access token%s.", row.label, cached ? " (cached)" : "");
    switch (row.action) {
    case kSso:
    case kPlatform:
    case kRefresh:
        if (code == 0) {
            if (valid || (cached && validTokenAt(response, "refreshToken", "refreshExpiresOn")))
                return 0;
            return -110;
        }
        if (row.action == kSso)
            return reported(response, 0, "Logon failed.", code, -1);
        if (row.action == kRefresh)
            return reported(response, 3, "Refresh failed.", code, -1);
        if (detailed == -3001)
            return valid ? 5 : -110;
        if (detailed == 1008) {
            if (valid)
                return 5;
            Logger::log(3, "Session::Start(PLATFORM): Server rejected based on age gate.");
            return -12;
        }
        return reported(response, 3, "Platform Logon failed.", code, -1);
    case kLink:
        if (code == 0)
            return valid ? 0 : -1;
        if (detailed == 17001)
            return valid ? 10 : -7;
        if (detailed == 17002)
            return valid ? 11 : -8;
        if (code == -1000)
            return reported(response, 3, "Link failed.", code, -110);
        if (accountType == 1 || accountType == 2)
            return reported(response, 2, "Link failed.  User remained logged in.", code, 6);
        return reported(response, 3, "Link failed.", code, -1);
    case kUnlink:
        if (code == 0)
            return valid ? 0 : -1;
        if (code == -1000)
            return reported(response, 3, "Unlink failed.", code, -110);
        if (accountType == 1 || accountType == 2)
            return reported(response, 2, "Unlink failed.  User remains logged in.", code, 7);
        return reported(response, 3, "Unlink failed.", code, -1);
    case kCreate:
        if (code == 0)
            return valid ? 4 : -1;
        if (detailed == 17001)
            return valid ? 10 : -7;
        if (code == -1000)
            return reported(response, 3, "Create failed.", code, -110);
        if (accountType == 1 || accountType == 2)
            return reported(response, 2, "Create & Link failed. User remains logged in.", code, 8);
        return reported(response, 3, "Create failed.", code, -1);
    default: // UPGRADE
        if (code == 0)
            return valid ? 0 : -110;
        if (detailed == -3001)
            return valid ? 5 : -110;
        if (code == 1000 && detailed == 1008)
            return valid ? 12 : -110;
        if (code == -1000)
            return reported(response, 3, "Upgrade failed.", code, -110);
        return reported(response, 3, "Upgrade failed.", code, accountType == 1 ? 5 : -1);
    }
}

namespace {

// The checks before the exchange: 0 to go on, else the action's result.
int32_t checkInputs(const ActionRow& row, Container& params, Container& response, uint32_t flags)
{
    const std::string email = readText(params, "email");
    const std::string password = readText(params, "password");
    const std::string platformId = readText(params, "firstPartyPlayerId");
    const std::string shownEmail = maskedEmail(email);
    const bool emailValid = Utility::isValidEmail(email.c_str());
    const bool passwordValid = Utility::isValidPassword(password.c_str(), false);
    const int32_t passwordSize = static_cast<int32_t>(password.size());
    switch (row.action) {
    case kSso:
        if (!emailValid)
            return invalidInput(response, -104, "Session::Start(SSO): Invalid email [%s].", shownEmail.c_str());
        if (!passwordValid)
            return invalidInput(response, -104, "Session::Start(SSO): Invalid password [size %d].", nullptr,
                                passwordSize);
        Logger::log(0, "Session::Start(SSO): User Logon (valid email [%s] and password [size %d])", shownEmail.c_str(),
                    passwordSize);
        return 0;
    case kPlatform:
        if (!platformId.empty()) {
            Logger::log(0, "Session::Start(PLATFORM): Logon Platform User (user id string [%s])",
                        Utility::shownId(platformId.c_str()).c_str());
            Logger::log(1, "Session::Start(PLATFORM): Exchanging Platform ID for Access Token (user id string [%s])",
                        Utility::shownId(platformId.c_str()).c_str());
            return 0;
        }
        if (!readText(params, "firstPartyLocalPlayerId").empty()) {
            // The report logs only with codes; this refusal has none of its own.
            if (!ErrorCodes::report(3, kCaller, "Platform Logon failed due to localUserId only", response))
                Logger::log(3, "%s: Platform Logon failed due to localUserId only", kCaller);
            return -110;
        }
        return invalidInput(response, -104,
                            "Session::Start(PLATFORM): Invalid Action: Platform Logon missing 1st party id.");
    case kLink:
        if (platformId.empty())
            return invalidInput(response, -104, "Session::Start(LINK): Invalid Action: Link missing platform id.");
        if (!emailValid)
            return invalidInput(response, -1, "Session::Start(LINK): Invalid email [%s].", shownEmail.c_str());
        if (!passwordValid)
            return invalidInput(response, -1, "Session::Start(LINK): Invalid password [size %d].", nullptr,
                                passwordSize);
        Logger::log(1, "Session::Start(LINK): User Link (valid email [%s] and password [size %d])", shownEmail.c_str(),
                    passwordSize);
        return 0;
    case kUnlink:
        Logger::log(1, "Session::Start(UNLINK): User Unlink Accounts");
        return 0;
    case kCreate: {
        const bool hasAge = !readText(params, "dob").empty() || hasKey(params, "ageGroup");
        const bool platformMissing = (flags & kPlatformFlag) != 0 && platformId.empty();
        if (!emailValid && !hasAge)
            return invalidInput(response, -104,
                                "Session::Start(CREATE): Invalid Action: Create missing dob/ageGroup and email");
        if (!emailValid) {
            Logger::log(3, "Session::Start(CREATE): Invalid email [%s].", shownEmail.c_str());
            response.clear(2, false);
            ErrorCodes::setCodes(response, 1000, 1001);
            return -103;
        }
        if (!hasAge)
            return invalidInput(response, -104, "Session::Start(CREATE): Invalid Action: Create missing dob/ageGroup");
        if (platformMissing)
            return invalidInput(response, -104, "Session::Start(CREATE): Invalid Action: Platform ID missing");
        Logger::log(1, "Session::Start(CREATE): Create User (valid email [%s] and no password)", shownEmail.c_str());
        Logger::log(1, "Session::Start(CREATE): Exchanging username for Access Token (username=%s).",
                    shownEmail.c_str());
        return 0;
    }
    case kUpgrade:
        if (platformId.empty())
            return invalidInput(response, -104,
                                "Session::Start(UPGRADE): Invalid Action: Upgrade missing 1st party id.");
        Logger::log(1, "Session::Start(UPGRADE): Upgrade to Platform User (user id string [%s])",
                    Utility::shownId(platformId.c_str()).c_str());
        Logger::log(1,
                    "Session::Start(UPGRADE): Upgrade Platform ID for Platform Account Access Token (user id string "
                    "[%s])",
                    Utility::shownId(platformId.c_str()).c_str());
        return 0;
    default: // REFRESH
        if (!validTokenAt(params, "refreshToken", "refreshExpiresOn"))
            return invalidInput(response, -104,
                                "Session::Start(REFRESH): Invalid Action: Refresh missing valid token.");
        Logger::log(1, "Session::Start(REFRESH): Refresh token logon.");
        return 0;
    }
}

} // namespace

int32_t Session::logon(int32_t actionType, Container& params, Container& response, uint32_t flags)
{
    const bool anonymous = readBool(params, "anonymous", false);
    const bool allowed = (flags & kNoAnonymousFlag) == 0 || anonymous;
    if (!allowed)
        Logger::log(2, "Session::Start(): Can not allow anonymous logon because TAMBER_LOGON_NO_ANONYMOUS_ACCOUNTS or "
                       "'anonymous' is set.");
    params.insertBool(staticstring("anonymous"), allowed);
    if ((flags & kLegacyTosFlag) != 0) {
        Logger::log(1, "Session::Start(): Using merged TOS & PP method.");
        params.insertBool(staticstring("legacyTos"), true);
    }
    if (actionType < kSso || actionType > kRefresh) {
        Logger::log(4, "Session::Start(SSO): failed due to invalid action.");
        return -1;
    }
    const ActionRow& row = kActions[actionType];
    if ((flags & row.required) != row.required || (flags & row.forbidden) != 0)
        return -103;
    if (const int32_t refused = checkInputs(row, params, response, flags); refused != 0)
        return refused;
    OAuth* oauth = HeapSingleton<OAuth>::getInstance();
    if (oauth == nullptr)
        return -109;
    const bool cacheAllowed = row.cacheAllowed && (flags & kNoOfflineModeFlag) == 0;
    oauth->authLogon(row.grant, params, response, Context::GetInstance().nextRequestId(), cacheAllowed,
                     row.tokenSelector, nullptr);
    return logonOutcome(row.action, response);
}

} // namespace tamber
