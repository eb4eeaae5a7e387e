// The logon command: the mode checks, one or more attempts (the player's choice or the stored
// refresh token, then one logon step of the session API), the age, terms and legal questions
// the service asks for, the offline fallback, and the finish that records the outcome.
#include "Tamber/API/AnonymousDOB/AnonymousDOB.h"
#include "Tamber/Auth/LegalAcceptance.h"
#include "Tamber/API/Telemetry/Telemetry.h"
#include "Tamber/Cache/CacheManager.h"
#include "Tamber/Framework/APIManager.h"
#include "Tamber/Framework/Asserter.h"
#include "Tamber/Framework/CommonFace.h"
#include "Tamber/Framework/ErrorCodes.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Portvane/PortvaneClient.h"
#include "Tamber/Framework/RequestId.h"
#include "Tamber/Framework/SdkState.h"
#include "Tamber/Framework/ThreadManager.h"
#include "Tamber/Framework/TokenStore.h"
#include "Tamber/Rest/RestRequest.h"
#include "Tamber/SSO/SSO_API.h"
#include "Tamber/Session/Session.h"
#include "Tamber/Session/SessionSupport.h"

namespace tamber {

namespace {

constexpr const char* kCaller = "tamber::SSO_API::Logon";
constexpr const char* kTokenMask = "********";
constexpr uint32_t kAnyMode = TAMBER_LOGON_CREATE | TAMBER_LOGON_LINK | TAMBER_LOGON_UNLINK | TAMBER_LOGON_UPGRADE;

// The logon steps of the session API.
enum Action : int32_t { kActionSso = 0, kActionPlatform, kActionLink, kActionUnlink, kActionCreate, kActionUpgrade,
                        kActionRefresh };

// What the logon fills into a session start from the player's answers.
constexpr const char* kFilledKeys[] = {"firstPartyPlayerId", "firstPartyLocalPlayerId", "anonymous", "ageGroup",
                                       "developerUserDomain", "developerUserName", "servicePlatformTicket", "alias",
                                       "region"};
// What a caller's results never get of the logon answer.
constexpr const char* kPrivateKeys[] = {"dobNeeded", "tosContext", "tokenType", "tosText",
                                        "accessToken", "expiresIn", "legalDocs"};

string textOf(Container& from, const char* key)
{
    string out;
    from.findString(staticstring(key), out);
    return out;
}

bool boolOf(Container& from, const char* key)
{
    bool out = false;
    from.findBool(staticstring(key), out);
    return out;
}

int64_t intOf(Container& from, const char* key)
{
    int64_t out = 0;
    from.findI64(staticstring(key), out);
    return out;
}

// A copy of one value; child containers deep-copied.
void copyKey(Container& from, Container& to, const char* key)
{
    Container::iterator found = from.find(staticstring(key));
    if (found == Container::end())
        return;
    to.erase(staticstring(key));
    if (found->isOfType(Container::T_Container)) {
        Container* child = nullptr;
        from.findContainer(staticstring(key), child);
        if (child != nullptr)
            if (Container* copy = Container::createCopy(*child))
                if (to.insert(staticstring(key), copy) == Container::end())
                    Container::destroy(copy);
        return;
    }
    to.insertNode(staticstring(key), *found);
}

bool hasRefreshTokenUnexpired()
{
    return Token::getInstance().isValid("refreshToken", true);
}

void clearPlayerTokens()
{
    Token::getInstance().reset(nullptr);
}

} // namespace

bool SSO_API::dialogueAbandoned() const
{
    // Both are atomics: the command thread reads them while the application's thread shuts down.
    return Global::isShuttingDown() || Global::isExiting();
}

int32_t SSO_API::logonBody(int32_t command, uint32_t flags, Container* results, Completion callback)
{
    SSO_Listener* target = listenerFor(flags);
    const bool platform = (flags & TAMBER_LOGON_PLATFORM) != 0;
    // Cached answers may not change accounts: the services have not seen this player yet.
    if (m_sessionStatus.isCached && (flags & kAnyMode) != 0) {
        Logger::log(3, "Logon: In cached mode you may not CREATE, LINK, UPGRADE or UNLINK accounts");
        const char* body = (flags & TAMBER_LOGON_CREATE) != 0   ? "Status_Body_CreateFailOffline"
                           : (flags & TAMBER_LOGON_LINK) != 0    ? "Status_Body_LinkFailOffline"
                           : (flags & TAMBER_LOGON_UPGRADE) != 0 ? "Status_Body_UpgradeFailOffline"
                                                                 : "Status_Body_UnlinkFailOffline";
        const char* title = (flags & COMMON_SILENT) != 0 ? "Status_Title" : statusTitleKey(flags, false);
        if (target != nullptr) {
            if (target == &pollingReceiver && platform)
                pollingReceiver.platformConnectionStatus(getString(title).c_str(), getString(body).c_str(),
                                                         getString("Status_Buttons").c_str());
            else
                target->ConnectionStatus(getString(title).c_str(), getString(body).c_str(),
                                         getString("Status_Buttons").c_str());
        }
        deliver(1, command, flags, -110, results, callback);
        return -110;
    }

    Token& tokens = Token::getInstance();
    m_savedSessionStatus = m_sessionStatus;
    tokens.saveTokens(1);
    previousLoginState = getLoginState();
    m_sessionStatus.reset();
    m_sessionStatus.logonFlags = flags;
    m_sessionStatus.logonInProgress = true;
    const bool interactive = (flags & (COMMON_SILENT | COMMON_DONT_SHOW_BUSY)) == 0;
    Logger::log(0, "SSO(%08x): Start of Logon...", flags);

    const bool stringsLoaded = internalLoadStrings(Context::GetInstance().nextRequestId(), flags | COMMON_INTERNAL);

    Container answer;
    Container age;
    Container request;
    Container response;
    Container tosRecord;
    Container legalRecord;

    // A queued dialogue whose wait ended at shutdown: nothing of this logon stays.
    auto abandon = [&]() {
        Logger::log(2, "SSO_API::Logon(): The dialogue was abandoned, the SDK is shutting down.");
        m_sessionStatus = m_savedSessionStatus;
        m_sessionStatus.logonInProgress = false;
        tokens.setTokensFromSaved(nullptr);
        deliver(1, command, flags, -1, results, callback);
        return -1;
    };

    // No memory for the telemetry event: the logon ends here, signed off, and delivers nothing.
    auto outOfMemory = [&]() {
        Logger::log(4, "SSO_API::Logon(): out of memory for the telemetry event.");
        m_sessionStatus.logonInProgress = false;
        clearPlayerTokens();
        return -109;
    };

    PortvaneClient* discovery = HeapSingleton<PortvaneClient>::peekInstance();
    const int32_t portvaneState = discovery != nullptr ? discovery->state() : PortvaneClient::kStateIdle;
    auto offlineWith = [&](int32_t result) {
        if (discovery != nullptr) {
            if (!discovery->m_uiMessage.empty())
                answer.insertString(staticstring::literal("portvaneUIMessage"), discovery->m_uiMessage.c_str());
            if (!discovery->m_uiLabel.empty())
                answer.insertString(staticstring::literal("portvaneUILabel"), discovery->m_uiLabel.c_str());
        }
        return CheckOffline(result, command, flags, target, answer, results, callback);
    };
    if (portvaneState == PortvaneClient::kStateBanned) {
        Logger::log(3, "User is blocked by something misconfigured on the server.");
        return offlineWith(-107);
    }
    if (portvaneState == PortvaneClient::kStateFailedWhiteList) {
        Logger::log(3, "User is blocked by whitelist, capacity or other.");
        return offlineWith(-114);
    }
    if (portvaneState == PortvaneClient::kStateAtCapacity) {
        ErrorCodes::report(3, kCaller, "Portvane is at capacity, failed offline.", m_strings);
        return offlineWith(-113);
    }
    if (!stringsLoaded) {
        ErrorCodes::report(3, kCaller, "Could not read strings, failed offline.", m_strings);
        return offlineWith(-110);
    }

    int32_t choice = -2;
    int32_t retryReason = 0;
    int32_t savedChoice = -2;
    int32_t result = 0;
    bool finishFromSetup = false;
    Session* session = HeapSingleton<Session>::peekInstance();

    for (;;) {
        Logger::log(0, "SSO_API::Logon(): Trying to Logon()");
        request.clear(Container::kOwnedBySdk, false);
        response.clear(Container::kOwnedBySdk, false);
        choice = -2;
        bool retry = false;
        const char* mode = ssoModeName(flags);
        if (tosRecord.exists(staticstring::literal("tosContext")) && boolOf(tosRecord, "tosAccepted")) {
            copyKey(tosRecord, request, "tosContext");
            copyKey(tosRecord, request, "tosAccepted");
        }
        if (Container* documents = nullptr;
            legalRecord.findContainer(staticstring::literal("legalDocs"), documents) != Container::end() &&
            documents != nullptr && !documents->empty())
            copyKey(legalRecord, request, "legalDocs");

        if (retryReason == -3001) {
            choice = savedChoice;
            retryReason = 0;
        } else {
            answer.clear(Container::kOwnedBySdk, false);
            answer.insertString(staticstring::literal("flags"), std::to_string(flags).c_str());
            if (platform) {
                if (target != nullptr)
                    target->GetPlatformInfo(&answer);
                if (dialogueAbandoned())
                    return abandon();
                int64_t version = 0;
                if (answer.findI64(staticstring::literal("productVersion"), version) != Container::end())
                    RequestSettings::current().productVersion = version;
            }
            const bool tokenOnlyPlain = (flags & TAMBER_LOGON_TOKEN_ONLY) != 0 &&
                                        (flags & (TAMBER_LOGON_PLATFORM | TAMBER_LOGON_LINK | TAMBER_LOGON_UPGRADE)) == 0;
            if ((flags & TAMBER_LOGON_UNLINK) != 0 && hasRefreshTokenUnexpired()) {
                Logger::log(1, "SSO_API::Logon(%s): Unlink using Access Token (%s)", mode, kTokenMask);
                choice = 6;
            } else if ((flags & TAMBER_LOGON_CREATE) != 0) {
                // The create path below asks.
            } else if (tokenOnlyPlain) {
                Logger::log(1, "SSO_API::Logon(%s): Logon using Refresh Token: %s (requested)", mode, kTokenMask);
                if (!hasRefreshTokenUnexpired()) {
                    clearPlayerTokens();
                    result = -1;
                    finishFromSetup = true;
                    break;
                }
                choice = 5;
            } else if ((flags & (TAMBER_LOGON_PLATFORM | TAMBER_LOGON_LINK | TAMBER_LOGON_UPGRADE)) != 0 ||
                       !hasRefreshTokenUnexpired()) {
                if (platform)
                    Logger::log(1, "SSO_API::Logon(%s): Using 1st Party Platform mode.", mode);
                if (!platform || (flags & TAMBER_LOGON_CREATE) != 0)
                    Logger::log(1, "SSO_API::Logon(%s): Using Username and Email UI.", mode);
                if (!platform)
                    clearPlayerTokens();
                const bool link = (flags & TAMBER_LOGON_LINK) != 0;
                const char* body = link ? "Link_Body" : "LogOn_Body";
                if (retryReason == 1003) {
                    body = link ? "Link_Body_InvalidCreds" : "LogOn_Body_InvalidCreds";
                    retryReason = 0;
                }
                if (!platform || link) {
                    if (target != nullptr)
                        target->GetLogonInfo(getString(link ? "Link_Title" : "LogOn_Title").c_str(),
                                             getString(body).c_str(),
                                             getString(link ? "Link_Buttons" : "LogOn_Buttons").c_str(), &answer);
                    if (dialogueAbandoned())
                        return abandon();
                }
                if (!answer.empty()) {
                    int32_t status = 0;
                    if (readStatus(answer, status)) {
                        Logger::log(0, "SSO_API::Logon(%s): Status = %d", mode, status);
                        choice = status == 4 && (flags & TAMBER_LOGON_UPGRADE) != 0 ? 7 : status;
                    } else {
                        Logger::log(2, "SSO_API::Logon(%s): Missing status code", mode);
                    }
                } else {
                    Logger::log(2, "SSO_API::Logon(%s): No container items provided.", mode);
                }
            } else {
                Logger::log(1, "SSO_API::Logon(%s): Logon using Refresh Token: %s", mode, kTokenMask);
                choice = 5;
            }

            // The create path.
            if ((flags & TAMBER_LOGON_CREATE) != 0 || choice == 1 || choice == 2) {
                flags = (flags & ~(TAMBER_LOGON_TOKEN_ONLY | COMMON_SILENT | TAMBER_LOGON_LINK | TAMBER_LOGON_UNLINK |
                                   TAMBER_LOGON_UPGRADE)) |
                        TAMBER_LOGON_CREATE;
                m_sessionStatus.logonFlags = flags;
                mode = ssoModeName(flags);
                if (choice == 2 && answer.exists(staticstring::literal("email")) && textOf(answer, "email").empty()) {
                    choice = 1;
                    Logger::log(1, "SSO_API::Logon(%s): New Account.", mode);
                } else if (choice == 2) {
                    Logger::log(1, "SSO_API::Logon(%s): Account Info received (email = %s)", mode,
                                maskedEmail(std::string(textOf(answer, "email").c_str())).c_str());
                } else {
                    Logger::log(1, "SSO_API::Logon(%s): New Account.", mode);
                }
                if (!platform)
                    clearPlayerTokens();
                bool gateEnded = false;
                const bool merged = (flags & TAMBER_LOGON_MERGED_AGE_GATE) != 0;
                if (!(merged && choice != 2) && !platform && retryReason != 1001 && retryReason != 1002) {
                    const bool failed = GetDOB(retryReason == 1008, flags, choice, response, age, target);
                    if (dialogueAbandoned())
                        return abandon();
                    retryReason = 0;
                    gateEnded = failed;
                }
                if (!gateEnded && choice != 2) {
                    Logger::log(0, "SSO_API::Logon(%s): Create New Account UI.", mode);
                    const char* body = merged ? "CreateAccount_Body_WithAgeGate" : "CreateAccount_Body";
                    if (retryReason == 1001 || retryReason == 1002) {
                        body = retryReason == 1001 ? "CreateAccount_Body_InvalidEmailFormat"
                                                   : "CreateAccount_Body_AlreadyRegistered";
                        if (APIManager::GetInstance().isApiInitialized(TAMBER_API_Telemetry)) {
                            Container* event = Container::create();
                            if (event == nullptr)
                                return outOfMemory();
                            event->insertString(staticstring::literal("eventName"), "InvalidEmailAccountEntered");
                            event->insertBool(staticstring(retryReason == 1001 ? "invalidFormat" : "alreadyExists"),
                                              true);
                            Telemetry::queueInternalEvent(event);
                        }
                        retryReason = 0;
                    }
                    if (target != nullptr)
                        target->GetNewAccountInfo(getString("CreateAccount_Title").c_str(), getString(body).c_str(),
                                                  getString("CreateAccount_Buttons").c_str(), &answer);
                    if (dialogueAbandoned())
                        return abandon();
                    if (!answer.empty()) {
                        int32_t status = 0;
                        if (!readStatus(answer, status)) {
                            Logger::log(2, "SSO_API::Logon(%s): Missing status code", mode);
                            choice = -2;
                        } else if (status == 0) {
                            choice = 0;
                        } else {
                            choice = 2;
                            bool dateGiven = false;
                            bool failed = false;
                            if (merged) {
                                copyKey(answer, age, "dob");
                                failed = verifyDOB(choice, response, age, dateGiven);
                            } else {
                                failed = checkNewAccountAge(choice, response, answer, age, dateGiven);
                            }
                            if (failed)
                                choice = -1;
                        }
                    } else {
                        Logger::log(2, "SSO_API::Logon(%s): No container items provided.", mode);
                        choice = -2;
                    }
                }
            }
        }

        // One logon step.
        const bool canRestore = platform && m_savedSessionStatus.accountType != 0;
        const bool link = (flags & TAMBER_LOGON_LINK) != 0;
        const bool offlineAllowed = (flags & COMMON_NO_OFFLINE_MODE) == 0;
        bool retryAsked = false;
        int32_t code = 0;
        int32_t detailed = 0;
        auto start = [&](int32_t action, bool sendEmail, bool sendPassword, const char* busyKey) {
            if (action != kActionRefresh) {
                for (const char* key : kFilledKeys)
                    copyKey(answer, request, key);
                if (sendEmail)
                    copyKey(answer, request, "email");
                if (sendPassword)
                    copyKey(answer, request, "password");
                const string dob = !textOf(age, "dob").empty() ? textOf(age, "dob") : textOf(answer, "dob");
                if (!dob.empty())
                    request.insertString(staticstring::literal("dob"), dob.c_str());
            }
            request.insertString(staticstring::literal("locale"), RequestSettings::current().locale.c_str());
            const bool busy = showBusy(interactive, getString(busyKey).c_str(), kBusyTimeoutSeconds, flags);
            const int32_t answered =
                session != nullptr ? session->Start(0, action, request, response, flags) : -111;
            code = ErrorCodes::getCode(response);
            detailed = ErrorCodes::getDetailCode(response);
            if (busy)
                hideBusy(flags);
            return answered;
        };
        auto report = [&](int32_t level, const char* message) {
            ErrorCodes::report(level, kCaller, message, response);
        };
        auto goOffline = [&](int32_t level, const char* message, Container& loginInfo) {
            report(level, message);
            string refresh;
            request.findString(staticstring::literal("refreshToken"), refresh);
            if (!refresh.empty())
                tokens.setToken(Token::TOKEN_PLAYER_REFRESH, refresh.c_str(), intOf(request, "refreshExpiresOn"));
            return CheckOffline(-110, command, flags, target, loginInfo, results, callback);
        };
        auto restore = [&](int32_t restored, bool showStatus, bool offline) {
            Logger::log(1, "SSO_API::Logon(%s): Restoring session.", ssoModeName(flags));
            m_sessionStatus = m_savedSessionStatus;
            tokens.setTokensFromSaved(nullptr);
            if (showStatus)
                showLogonStatus(target, restored, choice, flags, offline);
            m_sessionStatus.logonInProgress = false;
            deliver(1, command, flags, restored, results, callback);
            return restored;
        };
        auto legalRequest = [&](int32_t silentLevel, const char* silentMessage, int32_t agreeLevel,
                                const char* agreeMessage) {
            if (intOf(response, "accountType") == 1 && (flags & COMMON_SILENT) != 0)
                report(silentLevel, silentMessage);
            else
                report(agreeLevel, agreeMessage);
            retryAsked = true;
            retryReason = -3001;
        };

        switch (choice) {
        case 2: {
            Logger::log(1, "SSO_API::Logon(%s): Account Info received (email = %s, dob = %s)", "CREATE",
                        maskedEmail(std::string(textOf(answer, "email").c_str())).c_str(), kTokenMask);
            Logger::log(1, "SSO_API::Logon(%s): Trying to start a session.", "CREATE");
            result = start(kActionCreate, true, false, "Activity_CreateAccount");
            if (detailed == 1001 || detailed == 1002) {
                report(3, "Could not create account, retrying.");
                retry = true;
                retryReason = detailed;
            } else if (detailed == -3001) {
                report(3, "Request agreement to legal documents.");
                retryAsked = true;
                retryReason = -3001;
            } else if (detailed == 17001) {
                Logger::log(1, "SSO_API::Logon(%s): Restoring session.", "CREATE");
                result = 10;
            } else if (canRestore || (code != -2000 && code != -1000) || !offlineAllowed) {
                if (code != 0) {
                    report(3, "Unexpected.");
                    if (canRestore)
                        return restore(6, true, false);
                }
            } else {
                return goOffline(3, "Unable to create new account", request);
            }
            break;
        }
        case 3: {
            Logger::log(1, "SSO_API::Logon(%s): Trying to start a session.", mode);
            result = start(link ? kActionLink : kActionSso, true, true, link ? "Activity_Communicating" : "Activity_LoggingIn");
            if (detailed == 1001) {
                report(3, link ? "Invalid email - Retrying Link." : "Invalid email - Retrying Logon.");
                retry = true;
                retryReason = 1001;
            } else if (detailed == 1003) {
                report(3, link ? "Invalid credentials - Retrying Link." : "Invalid credentials - Retrying Logon.");
                retry = true;
                retryReason = 1003;
            } else if (detailed == 1009) {
                report(0, link ? "Unable to link." : "Unable to logon.");
                result = link ? 13 : -4;
            } else if (detailed == 6001 || detailed == 6002) {
                report(0, link ? "Unable to link." : "Unable to logon.");
                result = link ? 6 : -3;
                if (link && canRestore)
                    return restore(result, true, false);
            } else if (detailed == 6010) {
                report(0, link ? "Unable to link." : "Unable to logon.");
                result = link ? 6 : -10;
            } else if (detailed == -3001) {
                legalRequest(2, "Request for legal denied in SLIENT mode, Logon in Anonymous mode.", 1,
                             "Requesting agreement to legal documents.");
            } else if (!link && !canRestore && (code == -2000 || code == -1000) && offlineAllowed) {
                return goOffline(0, "Unable to logon.", request);
            } else if (link && (detailed == 17001 || detailed == 17002)) {
                const int64_t type = intOf(response, "accountType");
                report(2, type == 1   ? "Anonymous trying to link with FULL."
                          : type == 2 ? "Platform trying to link with FULL."
                                      : "Account already linked.");
            } else if (code != 0) {
                report(0, "Unexpected.");
                if (link && canRestore)
                    return restore(6, true, false);
            }
            break;
        }
        case 4: {
            result = start(kActionPlatform, false, false, "Activity_LoggingIn");
            if (detailed == 6002) {
                report(0, "Can not logon.");
                result = -3;
            } else if (detailed == 6010) {
                report(0, "Can not logon.");
                result = -10;
            } else if (detailed == -3001) {
                legalRequest(3, "Request for legal denied in SLIENT mode, Logon in Anonymous mode.", 3,
                             "Requesting agreement to legal documents.");
            } else if ((code == -2000 || code == -1000) && offlineAllowed) {
                return goOffline(3, "Can not logon.", request);
            } else if (code != 0) {
                report(3, "Unexpected.");
            }
            break;
        }
        case 5: {
            Logger::log(1, "SSO_API::Logon(%s): Trying to start using a refresh token.", mode);
            string key;
            const string refresh = tokens.getToken(Token::TOKEN_PLAYER_REFRESH, key, false);
            request.insertString(staticstring::literal("refreshToken"), refresh.c_str());
            request.insertI64(staticstring::literal("refreshExpiresOn"), tokens.getExpiry("refreshExpiresOn"));
            result = start(kActionRefresh, false, false, "Activity_LoggingIn");
            if (detailed == 1009) {
                report(3, "Can not logon.");
                result = -4;
            } else if (detailed == 6001 || detailed == 6002) {
                report(3, "Can not logon.");
                result = -3;
            } else if (detailed == 6010) {
                report(3, "Can not logon.");
                result = -10;
            } else if (detailed == -3001) {
                report(3, "Requesting agreement to legal documents.");
                if ((flags & (COMMON_SILENT | TAMBER_LOGON_TOKEN_ONLY)) != 0) {
                    result = -1;
                } else {
                    retryAsked = true;
                    retryReason = -3001;
                }
            } else if ((code == -2000 || code == -1000) && offlineAllowed) {
                return goOffline(3, "Can not logon.", answer);
            } else if (code != 0) {
                report(3, "Can not logon.");
            }
            break;
        }
        case 6: {
            Logger::log(1, "SSO_API::Logon(%s): Trying to unlink accounts.", mode);
            result = start(kActionUnlink, false, false, "Activity_Communicating");
            if (code != 0) {
                report(3, "Can not unlink due to being offline");
                if (canRestore)
                    return restore(7, true, detailed >= -1004 && detailed <= -1001 && detailed != -1003);
            }
            break;
        }
        case 7: {
            Logger::log(1, "SSO_API::Logon(%s): Trying to start a session.", mode);
            result = start(kActionUpgrade, false, false, "Activity_Communicating");
            if (detailed == 6002) {
                report(3, "Can not upgrade.");
                result = -3;
            } else if (detailed == 6010) {
                report(0, "Can not upgrade.");
                result = -10;
            } else if (detailed == -3001) {
                legalRequest(3, "Request for legal denied in SLIENT mode, Upgrade not allowed, Logon in Anonymous mode.",
                             3, "Requesting agreement to legal documents - Retrying.");
            } else if (code != 0 && result < 0) {
                report(3, "Can not upgrade.");
                if (canRestore)
                    return restore(6, true, false);
            } else {
                report(3, "Unexpected?");
            }
            break;
        }
        case -1: {
            Logger::log(2, "SSO_API::Logon(): UI Failed for age gate.");
            if (canRestore && (flags & (TAMBER_LOGON_CREATE | TAMBER_LOGON_LINK)) != 0 &&
                m_savedSessionStatus.accountType == 1 && (flags & TAMBER_LOGON_NO_ANONYMOUS_ACCOUNTS) == 0)
                return restore(12, true, false);
            result = -12;
            break;
        }
        default: {
            Logger::log(1, "SSO_API::Logon(): UI Failed from user cancelling.");
            const bool anonymousBefore =
                m_savedSessionStatus.accountType == 1 && (flags & TAMBER_LOGON_NO_ANONYMOUS_ACCOUNTS) == 0;
            if (canRestore && (flags & (TAMBER_LOGON_CREATE | TAMBER_LOGON_LINK)) != 0 &&
                (anonymousBefore || m_savedSessionStatus.accountType == 2))
                return restore((flags & TAMBER_LOGON_CREATE) != 0 ? 8 : 6, false, false);
            clearPlayerTokens();
            result = -108;
            break;
        }
        }

        if (detailed == -3001) {
            const int32_t legalOutcome = legalStep(flags, result, choice, savedChoice, retryReason, retryAsked,
                                                   answer, age, response, tosRecord, legalRecord, target);
            if (legalOutcome == kLegalOffline) {
                legalTextUnavailable = false;
                return CheckOffline(result, command, flags, target, answer, results, callback);
            }
            if (legalOutcome == kLegalAbandoned)
                return abandon();
            retry = retryAsked;
        }
        if (!retry)
            break;
        Logger::log(1, "SSO_API::Logon(): Retrying...");
    }

    // Finish.
    if (!finishFromSetup) {
        if ((result == 5 || result == 6 || result == 8 || result == 9 || result == 12) && !textOf(age, "dob").empty())
            if (AnonymousDOB* dob = HeapSingleton<AnonymousDOB>::peekInstance())
                dob->SetDOB(Context::GetInstance().nextRequestId(), textOf(age, "dob"));
        if (results != nullptr && results != &Container::GetEmpty() && result >= 0 &&
            !textOf(response, "playerId").empty()) {
            Logger::log(0, "SSO_API::Logon(): Filling out player info...");
            for (Container::iterator it = response.begin(); it != Container::end(); ++it) {
                bool skipped = false;
                for (const char* key : kPrivateKeys)
                    skipped = skipped || it.key() == staticstring(key);
                if (!skipped)
                    copyKey(response, *results, it.key().c_str());
            }
            string key;
            const string access = tokens.getToken(Token::TOKEN_PLAYER_ACCESS, key, false);
            results->insertString(staticstring::literal("accessToken"), access.c_str());
        }
    }
    result = setupLogonSession(result, response, &answer, flags);
    m_sessionStatus.logonInProgress = false;
    if (m_sessionStatus.isCached && (result == -12 || result == -11))
        result = -110;
    if (result == -110 || result == -102)
        return CheckOffline(result, command, flags, target, answer, results, callback);
    const int32_t state = getLoginState();
    if (result >= 0 && state != 0 && state != previousLoginState)
        APIManager::GetInstance().notifyLoggedOn(m_sessionStatus.isCached);
    showLogonStatus(target, result, choice, flags, false);
    if (result == 11 && m_logonDepth == 0) {
        // Once: a service that keeps answering 11 would otherwise never let the logon end.
        ++m_logonDepth;
        Logon(command, flags, results, callback);
        --m_logonDepth;
    }
    CacheManager::GetInstance().saveCache(nullptr);
    deliver(1, command, flags, result, results, callback);
    return result;
}

} // namespace tamber
