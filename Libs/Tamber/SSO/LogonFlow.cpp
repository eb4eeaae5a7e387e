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
// Logged in place of tokens and dates of birth, so that neither reaches the log.
constexpr const char* kTokenMask = "********";
// The modes that change an account. logonBody refuses them while the session runs on cached data.
constexpr uint32_t kAnyMode = TAMBER_LOGON_CREATE | TAMBER_LOGON_LINK | TAMBER_LOGON_UNLINK | TAMBER_LOGON_UPGRADE;

// The logon steps of the session API.
enum Action : int32_t {
    // The values follow from the position, 0 to 6, and reach Session::Start as plain integers, so
    // inserting or moving an entry changes what the session is told. They are not the choice
    // numbers: choice 5, for example, starts kActionRefresh, which is 6.
    kActionSso = 0,
    kActionPlatform,
    kActionLink,
    kActionUnlink,
    kActionCreate,
    kActionUpgrade,
    kActionRefresh
};

// What the logon fills into a session start from the player's answers.
constexpr const char* kFilledKeys[] = {
    "firstPartyPlayerId", "firstPartyLocalPlayerId", "anonymous", "ageGroup", "developerUserDomain",
    "developerUserName",  "servicePlatformTicket",   "alias",     "region"};
// What a caller's results never get of the logon answer.
constexpr const char* kPrivateKeys[] = {"dobNeeded",   "tosContext", "tokenType", "tosText",
                                        "accessToken", "expiresIn",  "legalDocs"};

// An absent key reads as an empty text; the checks for email, dob and playerId below rely on that.
string textOf(Container& from, const char* key)
{
    string out;
    from.findString(staticstring(key), out);
    return out;
}

// An absent key reads as false, so a record without tosAccepted counts as not accepted.
bool boolOf(Container& from, const char* key)
{
    bool out = false;
    from.findBool(staticstring(key), out);
    return out;
}

// An absent key reads as 0, so a response without accountType matches neither type 1 nor type 2.
int64_t intOf(Container& from, const char* key)
{
    int64_t out = 0;
    from.findI64(staticstring(key), out);
    return out;
}

// A copy of one value; child containers deep-copied.
void copyKey(Container& from, Container& to, const char* key)
{
    // Without a source value the destination keeps what it had. Otherwise its old entry is erased
    // first, so from and to must be different containers: the erase would remove the very node
    // that found refers to.
    Container::iterator found = from.find(staticstring(key));
    if (found == Container::end())
        return;
    to.erase(staticstring(key));
    if (found->isOfType(Container::T_Container)) {
        Container* child = nullptr;
        from.findContainer(staticstring(key), child);
        // The copy belongs to the destination once it is inserted. If the insertion fails nobody
        // else holds it, so it is destroyed here.
        if (child != nullptr)
            if (Container* copy = Container::createCopy(*child))
                if (to.insert(staticstring(key), copy) == Container::end())
                    Container::destroy(copy);
        return;
    }
    to.insertNode(staticstring(key), *found);
}

// Decides in chooseLogonKind whether a logon can go ahead without asking the player.
bool hasRefreshTokenUnexpired()
{
    return Token::getInstance().isValid("refreshToken", true);
}

// Drops the live tokens only. The set that beginLogon saved remains for setTokensFromSaved, which
// is how a cancelled link can still return to the earlier session.
void clearPlayerTokens()
{
    Token::getInstance().reset(nullptr);
}

} // namespace

// chooseLogonKind and askNewAccount ask this after each dialogue and before they act on its
// outcome, because a wait cut short by shutdown leaves no real answer. True leads to abandonLogon.
bool SSO_API::dialogueAbandoned() const
{
    // Both are atomics: the command thread reads them while the application's thread shuts down.
    return Global::isShuttingDown() || Global::isExiting();
}

// The state of one logon, shared by its steps and kept on logonBody's stack. The pointers are
// borrowed and not freed here. Part of the state lasts over the retries, part is reset by
// prepareAttempt or startChosenLogon for each attempt.
struct LogonRun {
    LogonRun(int32_t command, uint32_t flags, Container* results, SSO_API::Completion callback, SSO_Listener* target)
        : command(command), flags(flags), results(results), callback(callback), target(target),
          platform((flags & TAMBER_LOGON_PLATFORM) != 0)
    {
    }

    int32_t command;
    // Not constant: askNewAccount turns the logon into a create and rewrites these, and later
    // attempts and finishLogon then use the new flags.
    uint32_t flags;
    Container* results;
    SSO_API::Completion callback;
    SSO_Listener* target;
    bool platform;
    // Set once by beginLogon from the flags the logon started with. It does not change when
    // askNewAccount removes COMMON_SILENT.
    bool interactive = false;
    PortvaneClient* discovery = nullptr;
    Session* session = nullptr;

    // The player's latest answers. They are cleared before a new dialogue but kept over a legal
    // retry, so that the same credentials can be sent again without asking.
    Container answer;
    // Lasts over the attempts. After an email error the age gate is skipped, and the date held
    // here is judged again with the new answers.
    Container age;
    // The request and the response are emptied at the start of each attempt, so neither old fields
    // nor old error codes carry over.
    Container request;
    Container response;
    // The two records outlive the attempts: prepareAttempt copies the agreements in them into the
    // next request, which is how a retry can get past the service's demand.
    Container tosRecord;
    Container legalRecord;

    // -2 is no usable answer, -1 a refusal by the age check, 0 a cancel, 1 a new account still to
    // be asked for, 2 create, 3 credentials, 4 platform, 5 refresh token, 6 unlink, 7 upgrade. The
    // values 2 to 7 start a session step; others end in endWithoutChoice.
    int32_t choice = -2;
    // The detail code that caused the retry. It selects the wording of the next dialogue, or for
    // -3001 skips the dialogue, and is set back to 0 once used.
    int32_t retryReason = 0;
    // Passed to legalStep and taken up again as the choice of the attempt that follows a legal
    // request.
    int32_t savedChoice = -2;
    int32_t result = 0;
    // Set when a token-only logon finds no valid token. finishLogon then skips the date of birth
    // and the caller's results, as there was no session step to take them from.
    bool finishFromSetup = false;
    // The answer of a step that ends the logon.
    int32_t returned = 0;

    // Of the current attempt.
    const char* mode = nullptr;
    // retry is what the loop in logonBody obeys. retryAsked is only a wish for a legal retry,
    // which becomes retry in askLegalAgreement after the questions have been put.
    bool retry = false;
    bool retryAsked = false;
    // Both are read from the response after a session step. The steps test the detail code first
    // and fall back on the general code for failures they do not know.
    int32_t code = 0;
    int32_t detailed = 0;
    bool canRestore = false;
    bool link = false;
    bool offlineAllowed = false;

    // Lets a step end the logon in one statement. The value passed in comes from a method that has
    // already wound up the logon, so logonBody returns it without going through finishLogon.
    LogonStep end(int32_t value)
    {
        returned = value;
        return LogonStep::Return;
    }
};

// Runs the attempts. Next leads on to the following step, Finish leaves the loop for finishLogon,
// and Return hands back a result that is already dealt with. An attempt without a retry request
// also leads to finishLogon.
int32_t SSO_API::logonBody(int32_t command, uint32_t flags, Container* results, Completion callback)
{
    LogonRun run(command, flags, results, callback, listenerFor(flags));
    // Cached answers may not change accounts: the services have not seen this player yet.
    if (m_sessionStatus.isCached && (flags & kAnyMode) != 0)
        return refuseInCachedMode(run);
    const bool stringsLoaded = beginLogon(run);
    if (std::optional<int32_t> refused = refuseWhenBlocked(run, stringsLoaded))
        return *refused;

    // May be null; startLogonSession then answers -111 in place of calling it.
    run.session = HeapSingleton<Session>::peekInstance();
    for (;;) {
        prepareAttempt(run);
        LogonStep step = chooseLogonKind(run);
        if (step == LogonStep::Next)
            step = startChosenLogon(run);
        if (step == LogonStep::Next)
            step = askLegalAgreement(run);
        if (step == LogonStep::Return)
            return run.returned;
        if (step == LogonStep::Finish || !run.retry)
            break;
        Logger::log(1, "SSO_API::Logon(): Retrying...");
    }
    return finishLogon(run);
}

// Runs before beginLogon, so the session record and the tokens are still untouched and nothing has
// to be restored.
int32_t SSO_API::refuseInCachedMode(LogonRun& run)
{
    const uint32_t flags = run.flags;
    Logger::log(3, "Logon: In cached mode you may not CREATE, LINK, UPGRADE or UNLINK accounts");
    // With several modes set the first match decides, in the order create, link, upgrade, unlink:
    // create together with link shows the create message.
    const char* body = (flags & TAMBER_LOGON_CREATE) != 0    ? "Status_Body_CreateFailOffline"
                       : (flags & TAMBER_LOGON_LINK) != 0    ? "Status_Body_LinkFailOffline"
                       : (flags & TAMBER_LOGON_UPGRADE) != 0 ? "Status_Body_UpgradeFailOffline"
                                                             : "Status_Body_UnlinkFailOffline";
    const char* title = (flags & COMMON_SILENT) != 0 ? "Status_Title" : statusTitleKey(flags, false);
    if (run.target != nullptr) {
        // The polling receiver has a separate entry for platform logons; other listeners get the
        // ordinary status call.
        if (run.target == &pollingReceiver && run.platform)
            pollingReceiver.platformConnectionStatus(getString(title).c_str(), getString(body).c_str(),
                                                     getString("Status_Buttons").c_str());
        else
            run.target->ConnectionStatus(getString(title).c_str(), getString(body).c_str(),
                                         getString("Status_Buttons").c_str());
    }
    deliver(1, run.command, flags, -110, run.results, run.callback);
    return -110;
}

// Saves what a failed logon gives back, starts a fresh logon record and loads the strings.
bool SSO_API::beginLogon(LogonRun& run)
{
    // The login state before the lock: it takes the API manager's, never under the record's.
    previousLoginState = getLoginState();
    // Has to come before any step that clears or replaces the tokens, since restoreSession and
    // abandonLogon return to this saved set.
    Token::getInstance().saveTokens(1);
    {
        // Saving, resetting and marking the record share one lock, so a reader that takes the lock
        // sees either the old session or a logon in progress, never the blank state between. The
        // copy must precede the reset.
        RecordLock hold(m_recordLock);
        m_savedSessionStatus = m_sessionStatus;
        m_sessionStatus.reset();
        m_sessionStatus.logonFlags = run.flags;
        m_sessionStatus.logonInProgress = true;
    }
    run.interactive = (run.flags & (COMMON_SILENT | COMMON_DONT_SHOW_BUSY)) == 0;
    Logger::log(0, "SSO(%08x): Start of Logon...", run.flags);
    // A failure to load is only returned here; refuseWhenBlocked turns it into the offline path.
    return internalLoadStrings(Context::GetInstance().nextRequestId(), run.flags | COMMON_INTERNAL);
}

// An empty optional means that the logon may go on. A value is the final result, already handled
// by CheckOffline.
std::optional<int32_t> SSO_API::refuseWhenBlocked(LogonRun& run, bool stringsLoaded)
{
    run.discovery = HeapSingleton<PortvaneClient>::peekInstance();
    // Without a client the state reads as idle, so discovery blocks nothing. The three blocking
    // states are tested before the strings, so a banned player without strings gets -107 and not
    // -110.
    const int32_t portvaneState = run.discovery != nullptr ? run.discovery->state() : PortvaneClient::kStateIdle;
    if (portvaneState == PortvaneClient::kStateBanned) {
        Logger::log(3, "User is blocked by something misconfigured on the server.");
        return offlineForDiscovery(run, -107);
    }
    if (portvaneState == PortvaneClient::kStateFailedWhiteList) {
        Logger::log(3, "User is blocked by whitelist, capacity or other.");
        return offlineForDiscovery(run, -114);
    }
    if (portvaneState == PortvaneClient::kStateAtCapacity) {
        ErrorCodes::report(3, kCaller, "Portvane is at capacity, failed offline.", m_strings);
        return offlineForDiscovery(run, -113);
    }
    if (!stringsLoaded) {
        ErrorCodes::report(3, kCaller, "Could not read strings, failed offline.", m_strings);
        return offlineForDiscovery(run, -110);
    }
    return std::nullopt;
}

int32_t SSO_API::offlineForDiscovery(LogonRun& run, int32_t result)
{
    // A message or label from discovery travels to CheckOffline inside the answer container. Empty
    // ones are left out, so the presence of a key means that there is text.
    if (run.discovery != nullptr) {
        if (!run.discovery->m_uiMessage.empty())
            run.answer.insertString(staticstring::literal("portvaneUIMessage"), run.discovery->m_uiMessage.c_str());
        if (!run.discovery->m_uiLabel.empty())
            run.answer.insertString(staticstring::literal("portvaneUILabel"), run.discovery->m_uiLabel.c_str());
    }
    return CheckOffline(result, run.command, run.flags, run.target, run.answer, run.results, run.callback);
}

// A fresh request that carries the terms and legal documents already agreed to.
void SSO_API::prepareAttempt(LogonRun& run)
{
    Logger::log(0, "SSO_API::Logon(): Trying to Logon()");
    run.request.clear(Container::kOwnedBySdk, false);
    run.response.clear(Container::kOwnedBySdk, false);
    // retryReason is deliberately not reset with the choice, because the dialogue of this attempt
    // still needs it for its wording.
    run.choice = -2;
    run.retry = false;
    // Worked out again for each attempt, since askNewAccount may have changed the flags during the
    // last one.
    run.mode = ssoModeName(run.flags);
    // A rejected acceptance stays in the record but is not sent; both the context and a true
    // tosAccepted are needed.
    if (run.tosRecord.exists(staticstring::literal("tosContext")) && boolOf(run.tosRecord, "tosAccepted")) {
        copyKey(run.tosRecord, run.request, "tosContext");
        copyKey(run.tosRecord, run.request, "tosAccepted");
    }
    if (Container* documents = nullptr;
        run.legalRecord.findContainer(staticstring::literal("legalDocs"), documents) != Container::end() &&
        documents != nullptr && !documents->empty())
        copyKey(run.legalRecord, run.request, "legalDocs");
}

// The kind of logon: the choice held over a legal retry, the stored refresh token, or the
// player's answer to the logon dialogue; then the new-account questions where it creates one.
LogonStep SSO_API::chooseLogonKind(LogonRun& run)
{
    // After a legal request the player has already chosen and answered. The old choice is taken up
    // and run.answer left alone, so the same step runs again, now with the agreements in its
    // request.
    if (run.retryReason == -3001) {
        run.choice = run.savedChoice;
        run.retryReason = 0;
        return LogonStep::Next;
    }
    const uint32_t flags = run.flags;
    const char* mode = run.mode;
    run.answer.clear(Container::kOwnedBySdk, false);
    run.answer.insertString(staticstring::literal("flags"), std::to_string(flags).c_str());
    if (run.platform) {
        if (run.target != nullptr)
            run.target->GetPlatformInfo(&run.answer);
        // Tested before the platform data is used, because a call ended by shutdown may have
        // filled in nothing.
        if (dialogueAbandoned())
            return run.end(abandonLogon(run));
        int64_t version = 0;
        if (run.answer.findI64(staticstring::literal("productVersion"), version) != Container::end())
            RequestSettings::current().productVersion = version;
    }
    // Token-only counts as plain when no platform, link or upgrade flag stands beside it. With one
    // of those, the branch further down handles the logon.
    const bool tokenOnlyPlain = (flags & TAMBER_LOGON_TOKEN_ONLY) != 0 &&
                                (flags & (TAMBER_LOGON_PLATFORM | TAMBER_LOGON_LINK | TAMBER_LOGON_UPGRADE)) == 0;
    // The order of the branches is the precedence. An unlink without a valid refresh token does
    // not end here; it falls through to the later branches and may lead to the logon dialogue.
    if ((flags & TAMBER_LOGON_UNLINK) != 0 && hasRefreshTokenUnexpired()) {
        Logger::log(1, "SSO_API::Logon(%s): Unlink using Access Token (%s)", mode, kTokenMask);
        run.choice = 6;
    } else if ((flags & TAMBER_LOGON_CREATE) != 0) {
        // The create path below asks.
    } else if (tokenOnlyPlain) {
        Logger::log(1, "SSO_API::Logon(%s): Logon using Refresh Token: %s (requested)", mode, kTokenMask);
        // A token-only logon must not open a dialogue, so without a valid token it ends at once
        // with -1.
        if (!hasRefreshTokenUnexpired()) {
            clearPlayerTokens();
            run.result = -1;
            run.finishFromSetup = true;
            return LogonStep::Finish;
        }
        run.choice = 5;
    } else if ((flags & (TAMBER_LOGON_PLATFORM | TAMBER_LOGON_LINK | TAMBER_LOGON_UPGRADE)) != 0 ||
               !hasRefreshTokenUnexpired()) {
        if (run.platform)
            Logger::log(1, "SSO_API::Logon(%s): Using 1st Party Platform mode.", mode);
        if (!run.platform || (flags & TAMBER_LOGON_CREATE) != 0)
            Logger::log(1, "SSO_API::Logon(%s): Using Username and Email UI.", mode);
        // A logon by name starts without the old player's tokens. On a platform they are kept.
        if (!run.platform)
            clearPlayerTokens();
        const bool link = (flags & TAMBER_LOGON_LINK) != 0;
        const char* body = link ? "Link_Body" : "LogOn_Body";
        if (run.retryReason == 1003) {
            body = link ? "Link_Body_InvalidCreds" : "LogOn_Body_InvalidCreds";
            run.retryReason = 0;
        }
        // On a platform without a link no dialogue is needed: the answer filled by GetPlatformInfo
        // is read below in its place.
        if (!run.platform || link) {
            if (run.target != nullptr)
                run.target->GetLogonInfo(getString(link ? "Link_Title" : "LogOn_Title").c_str(),
                                         getString(body).c_str(),
                                         getString(link ? "Link_Buttons" : "LogOn_Buttons").c_str(), &run.answer);
            if (dialogueAbandoned())
                return run.end(abandonLogon(run));
        }
        if (!run.answer.empty()) {
            int32_t status = 0;
            if (readStatus(run.answer, status)) {
                Logger::log(0, "SSO_API::Logon(%s): Status = %d", mode, status);
                // The status is used directly as the choice, so 3 means credentials and 2 a new
                // account. The exception is 4 during an upgrade, which becomes 7. Without a status
                // the choice stays -2 and the logon ends as cancelled.
                run.choice = status == 4 && (flags & TAMBER_LOGON_UPGRADE) != 0 ? 7 : status;
            } else {
                Logger::log(2, "SSO_API::Logon(%s): Missing status code", mode);
            }
        } else {
            Logger::log(2, "SSO_API::Logon(%s): No container items provided.", mode);
        }
    } else {
        Logger::log(1, "SSO_API::Logon(%s): Logon using Refresh Token: %s", mode, kTokenMask);
        run.choice = 5;
    }
    // The create flag leads here whatever the choice is. Without it, an answer of 1 or 2 in the
    // logon dialogue switches to creating an account.
    if ((flags & TAMBER_LOGON_CREATE) != 0 || run.choice == 1 || run.choice == 2)
        return askNewAccount(run);
    return LogonStep::Next;
}

// The create path: the logon becomes a create, with the age gate and the new-account dialogue.
LogonStep SSO_API::askNewAccount(LogonRun& run)
{
    // Silence is lifted because this path has to ask the player. Link, unlink, upgrade and
    // token-only go as well, so that the following steps see nothing but a create.
    run.flags = (run.flags & ~(TAMBER_LOGON_TOKEN_ONLY | COMMON_SILENT | TAMBER_LOGON_LINK | TAMBER_LOGON_UNLINK |
                               TAMBER_LOGON_UPGRADE)) |
                TAMBER_LOGON_CREATE;
    const uint32_t flags = run.flags;
    // The session record follows the changed flags, so that it describes the create and not the
    // logon first requested.
    m_sessionStatus.logonFlags = flags;
    run.mode = ssoModeName(flags);
    const char* mode = run.mode;
    // Choice 2 claims that the account details are already there. An email field that is present
    // but empty contradicts that, so the choice becomes 1 and the new-account dialogue opens.
    if (run.choice == 2 && run.answer.exists(staticstring::literal("email")) && textOf(run.answer, "email").empty()) {
        run.choice = 1;
        Logger::log(1, "SSO_API::Logon(%s): New Account.", mode);
    } else if (run.choice == 2) {
        Logger::log(1, "SSO_API::Logon(%s): Account Info received (email = %s)", mode,
                    maskedEmail(std::string(textOf(run.answer, "email").c_str())).c_str());
    } else {
        Logger::log(1, "SSO_API::Logon(%s): New Account.", mode);
    }
    if (!run.platform)
        clearPlayerTokens();
    bool gateEnded = false;
    const bool merged = (flags & TAMBER_LOGON_MERGED_AGE_GATE) != 0;
    // The separate age gate is skipped when the merged dialogue will ask for the date itself, on a
    // platform, and after email errors 1001 and 1002, where it has been passed already. The merged
    // form with choice 2 still needs it, because its dialogue is not shown.
    if (!(merged && run.choice != 2) && !run.platform && run.retryReason != 1001 && run.retryReason != 1002) {
        const bool failed = GetDOB(run.retryReason == 1008, flags, run.choice, run.response, run.age, run.target);
        if (dialogueAbandoned())
            return run.end(abandonLogon(run));
        run.retryReason = 0;
        gateEnded = failed;
    }
    // A closed gate has left 0 or -1 in choice, which endWithoutChoice handles. Choice 2 has
    // passed the gate and already holds the account details, so no further dialogue is needed.
    if (gateEnded || run.choice == 2)
        return LogonStep::Next;
    Logger::log(0, "SSO_API::Logon(%s): Create New Account UI.", mode);
    const char* body = merged ? "CreateAccount_Body_WithAgeGate" : "CreateAccount_Body";
    // On a retry the dialogue says what was wrong with the email: 1001 is a bad format, 1002 an
    // address already registered. The reason is cleared below, so the text appears once per
    // failure.
    if (run.retryReason == 1001 || run.retryReason == 1002) {
        body =
            run.retryReason == 1001 ? "CreateAccount_Body_InvalidEmailFormat" : "CreateAccount_Body_AlreadyRegistered";
        if (APIManager::GetInstance().isApiInitialized(TAMBER_API_Telemetry)) {
            Container* event = Container::create();
            if (event == nullptr)
                return run.end(logonOutOfMemory(run));
            event->insertString(staticstring::literal("eventName"), "InvalidEmailAccountEntered");
            event->insertBool(staticstring(run.retryReason == 1001 ? "invalidFormat" : "alreadyExists"), true);
            Telemetry::queueInternalEvent(event);
        }
        run.retryReason = 0;
    }
    if (run.target != nullptr)
        run.target->GetNewAccountInfo(getString("CreateAccount_Title").c_str(), getString(body).c_str(),
                                      getString("CreateAccount_Buttons").c_str(), &run.answer);
    if (dialogueAbandoned())
        return run.end(abandonLogon(run));
    if (run.answer.empty()) {
        Logger::log(2, "SSO_API::Logon(%s): No container items provided.", mode);
        // No answer at all leads to the cancel branch, as does an answer without a status.
        run.choice = -2;
        return LogonStep::Next;
    }
    int32_t status = 0;
    if (!readStatus(run.answer, status)) {
        Logger::log(2, "SSO_API::Logon(%s): Missing status code", mode);
        run.choice = -2;
    } else if (status == 0) {
        run.choice = 0;
    } else {
        // In this dialogue a status other than 0 means go on, whatever its number, so 1 and 4 both
        // become a create.
        run.choice = 2;
        bool dateGiven = false;
        bool failed = false;
        // The merged dialogue brought the date itself, so it is moved to run.age and judged there.
        // Otherwise the date from the gate is preferred and the new answer fills in when there is
        // none. Both checks leave -1 in choice on refusal.
        if (merged) {
            copyKey(run.answer, run.age, "dob");
            failed = verifyDOB(run.choice, run.response, run.age, dateGiven);
        } else {
            failed = checkNewAccountAge(run.choice, run.response, run.answer, run.age, dateGiven);
        }
        if (failed)
            run.choice = -1;
    }
    return LogonStep::Next;
}

// One logon step of the session API for the chosen kind.
LogonStep SSO_API::startChosenLogon(LogonRun& run)
{
    // Going back is possible only on a platform and only if the record saved by beginLogon held an
    // account.
    run.canRestore = run.platform && m_savedSessionStatus.accountType != 0;
    // Read from the flags in each attempt, because a switch to creating an account removes the
    // link flag.
    run.link = (run.flags & TAMBER_LOGON_LINK) != 0;
    run.offlineAllowed = (run.flags & COMMON_NO_OFFLINE_MODE) == 0;
    run.retryAsked = false;
    run.code = 0;
    run.detailed = 0;
    switch (run.choice) {
    case 2:
        return startNewAccount(run);
    case 3:
        return startWithCredentials(run);
    case 4:
        return startOnPlatform(run);
    case 5:
        return startWithRefreshToken(run);
    case 6:
        return startUnlink(run);
    case 7:
        return startUpgrade(run);
    default:
        return endWithoutChoice(run);
    }
}

LogonStep SSO_API::startNewAccount(LogonRun& run)
{
    Logger::log(1, "SSO_API::Logon(%s): Account Info received (email = %s, dob = %s)", "CREATE",
                maskedEmail(std::string(textOf(run.answer, "email").c_str())).c_str(), kTokenMask);
    Logger::log(1, "SSO_API::Logon(%s): Trying to start a session.", "CREATE");
    // Sends the email but no password.
    run.result = startLogonSession(run, kActionCreate, true, false, "Activity_CreateAccount");
    if (run.detailed == 1001 || run.detailed == 1002) {
        reportLogon(run, 3, "Could not create account, retrying.");
        // Email errors retry directly. The detail code is not -3001, so askLegalAgreement returns
        // early and leaves this flag standing.
        run.retry = true;
        run.retryReason = run.detailed;
    } else if (run.detailed == -3001) {
        reportLogon(run, 3, "Request agreement to legal documents.");
        run.retryAsked = true;
        run.retryReason = -3001;
    } else if (run.detailed == 17001) {
        Logger::log(1, "SSO_API::Logon(%s): Restoring session.", "CREATE");
        run.result = 10;
    } else if (run.canRestore || (run.code != -2000 && run.code != -1000) || !run.offlineAllowed) {
        if (run.code != 0) {
            reportLogon(run, 3, "Unexpected.");
            if (run.canRestore)
                return run.end(restoreSession(run, 6, true, false));
        }
    } else {
        return run.end(logonOffline(run, 3, "Unable to create new account", run.request));
    }
    return LogonStep::Next;
}

LogonStep SSO_API::startWithCredentials(LogonRun& run)
{
    const bool link = run.link;
    Logger::log(1, "SSO_API::Logon(%s): Trying to start a session.", run.mode);
    // Linking and plain logon share this step; the action and the texts tell them apart.
    run.result = startLogonSession(run, link ? kActionLink : kActionSso, true, true,
                                   link ? "Activity_Communicating" : "Activity_LoggingIn");
    const int32_t detailed = run.detailed;
    // Known detail codes come first and the general code last, because the final branch takes any
    // nonzero code and would hide the specific results if it stood earlier.
    if (detailed == 1001) {
        reportLogon(run, 3, link ? "Invalid email - Retrying Link." : "Invalid email - Retrying Logon.");
        run.retry = true;
        run.retryReason = 1001;
    } else if (detailed == 1003) {
        reportLogon(run, 3, link ? "Invalid credentials - Retrying Link." : "Invalid credentials - Retrying Logon.");
        run.retry = true;
        run.retryReason = 1003;
    } else if (detailed == 1009) {
        reportLogon(run, 0, link ? "Unable to link." : "Unable to logon.");
        // A failed link gets a non-negative result and a failed logon a negative one: 1009 gives
        // 13 or -4, 6001 and 6002 give 6 or -3, and 6010 gives 6 or -10. finishLogon fills the
        // caller's results only from 0 upwards.
        run.result = link ? 13 : -4;
    } else if (detailed == 6001 || detailed == 6002) {
        reportLogon(run, 0, link ? "Unable to link." : "Unable to logon.");
        run.result = link ? 6 : -3;
        if (link && run.canRestore)
            return run.end(restoreSession(run, run.result, true, false));
    } else if (detailed == 6010) {
        reportLogon(run, 0, link ? "Unable to link." : "Unable to logon.");
        run.result = link ? 6 : -10;
    } else if (detailed == -3001) {
        requestLegalAgain(run, 2, "Request for legal denied in SLIENT mode, Logon in Anonymous mode.", 1,
                          "Requesting agreement to legal documents.");
    } else if (!link && !run.canRestore && (run.code == -2000 || run.code == -1000) && run.offlineAllowed) {
        return run.end(logonOffline(run, 0, "Unable to logon.", run.request));
    } else if (link && (detailed == 17001 || detailed == 17002)) {
        // The result of the session call stands here; the account type in the response only
        // selects the log message.
        const int64_t type = intOf(run.response, "accountType");
        reportLogon(run, 2,
                    type == 1   ? "Anonymous trying to link with FULL."
                    : type == 2 ? "Platform trying to link with FULL."
                                : "Account already linked.");
    } else if (run.code != 0) {
        reportLogon(run, 0, "Unexpected.");
        if (link && run.canRestore)
            return run.end(restoreSession(run, 6, true, false));
    }
    return LogonStep::Next;
}

LogonStep SSO_API::startOnPlatform(LogonRun& run)
{
    // Sends neither email nor password; the platform fields come from kFilledKeys.
    run.result = startLogonSession(run, kActionPlatform, false, false, "Activity_LoggingIn");
    if (run.detailed == 6002) {
        reportLogon(run, 0, "Can not logon.");
        run.result = -3;
    } else if (run.detailed == 6010) {
        reportLogon(run, 0, "Can not logon.");
        run.result = -10;
    } else if (run.detailed == -3001) {
        requestLegalAgain(run, 3, "Request for legal denied in SLIENT mode, Logon in Anonymous mode.", 3,
                          "Requesting agreement to legal documents.");
    } else if ((run.code == -2000 || run.code == -1000) && run.offlineAllowed) {
        // Unlike the create and credentials steps, this one goes offline even when an earlier
        // session could be restored.
        return run.end(logonOffline(run, 3, "Can not logon.", run.request));
    } else if (run.code != 0) {
        reportLogon(run, 3, "Unexpected.");
    }
    return LogonStep::Next;
}

LogonStep SSO_API::startWithRefreshToken(LogonRun& run)
{
    Logger::log(1, "SSO_API::Logon(%s): Trying to start using a refresh token.", run.mode);
    Token& tokens = Token::getInstance();
    string key;
    const string refresh = tokens.getToken(Token::TOKEN_PLAYER_REFRESH, key, false);
    // The token and its expiry are placed in the request, where logonOffline finds them again if
    // the services cannot be reached.
    run.request.insertString(staticstring::literal("refreshToken"), refresh.c_str());
    run.request.insertI64(staticstring::literal("refreshExpiresOn"), tokens.getExpiry("refreshExpiresOn"));
    run.result = startLogonSession(run, kActionRefresh, false, false, "Activity_LoggingIn");
    if (run.detailed == 1009) {
        reportLogon(run, 3, "Can not logon.");
        run.result = -4;
    } else if (run.detailed == 6001 || run.detailed == 6002) {
        reportLogon(run, 3, "Can not logon.");
        run.result = -3;
    } else if (run.detailed == 6010) {
        reportLogon(run, 3, "Can not logon.");
        run.result = -10;
    } else if (run.detailed == -3001) {
        reportLogon(run, 3, "Requesting agreement to legal documents.");
        // A silent or token-only logon may not question the player, so it fails with -1 and leaves
        // retryAsked false, which is what askLegalAgreement then passes on.
        if ((run.flags & (COMMON_SILENT | TAMBER_LOGON_TOKEN_ONLY)) != 0) {
            run.result = -1;
        } else {
            run.retryAsked = true;
            run.retryReason = -3001;
        }
    } else if ((run.code == -2000 || run.code == -1000) && run.offlineAllowed) {
        return run.end(logonOffline(run, 3, "Can not logon.", run.answer));
    } else if (run.code != 0) {
        reportLogon(run, 3, "Can not logon.");
    }
    return LogonStep::Next;
}

LogonStep SSO_API::startUnlink(LogonRun& run)
{
    Logger::log(1, "SSO_API::Logon(%s): Trying to unlink accounts.", run.mode);
    run.result = startLogonSession(run, kActionUnlink, false, false, "Activity_Communicating");
    if (run.code != 0) {
        reportLogon(run, 3, "Can not unlink due to being offline");
        // There is no offline fallback for an unlink: the earlier session comes back with 7, or
        // the result of the call stands. The status shown as offline covers the detail codes
        // -1004, -1002 and -1001; -1003 lies in the range but is left out.
        if (run.canRestore)
            return run.end(
                restoreSession(run, 7, true, run.detailed >= -1004 && run.detailed <= -1001 && run.detailed != -1003));
    }
    return LogonStep::Next;
}

LogonStep SSO_API::startUpgrade(LogonRun& run)
{
    Logger::log(1, "SSO_API::Logon(%s): Trying to start a session.", run.mode);
    run.result = startLogonSession(run, kActionUpgrade, false, false, "Activity_Communicating");
    if (run.detailed == 6002) {
        reportLogon(run, 3, "Can not upgrade.");
        run.result = -3;
    } else if (run.detailed == 6010) {
        reportLogon(run, 0, "Can not upgrade.");
        run.result = -10;
    } else if (run.detailed == -3001) {
        requestLegalAgain(run, 3,
                          "Request for legal denied in SLIENT mode, Upgrade not allowed, Logon in Anonymous mode.", 3,
                          "Requesting agreement to legal documents - Retrying.");
    } else if (run.code != 0 && run.result < 0) {
        reportLogon(run, 3, "Can not upgrade.");
        if (run.canRestore)
            return run.end(restoreSession(run, 6, true, false));
    } else {
        reportLogon(run, 3, "Unexpected?");
    }
    return LogonStep::Next;
}

// The age gate refused (-1), or the player cancelled (any other choice).
LogonStep SSO_API::endWithoutChoice(LogonRun& run)
{
    const uint32_t flags = run.flags;
    if (run.choice == -1) {
        Logger::log(2, "SSO_API::Logon(): UI Failed for age gate.");
        // An anonymous player who fails the age check while creating or linking keeps the old
        // session, with 12, provided that anonymous accounts are allowed. In other cases the
        // result is -12 and finishLogon takes over.
        if (run.canRestore && (flags & (TAMBER_LOGON_CREATE | TAMBER_LOGON_LINK)) != 0 &&
            m_savedSessionStatus.accountType == 1 && (flags & TAMBER_LOGON_NO_ANONYMOUS_ACCOUNTS) == 0)
            return run.end(restoreSession(run, 12, true, false));
        run.result = -12;
        return LogonStep::Next;
    }
    Logger::log(1, "SSO_API::Logon(): UI Failed from user cancelling.");
    const bool anonymousBefore =
        m_savedSessionStatus.accountType == 1 && (flags & TAMBER_LOGON_NO_ANONYMOUS_ACCOUNTS) == 0;
    // A cancel is gentler than a refused age: a platform account, type 2, also returns to its
    // session. The result is 8 for a create and 6 for a link, and no status is shown, since the
    // player chose to stop.
    if (run.canRestore && (flags & (TAMBER_LOGON_CREATE | TAMBER_LOGON_LINK)) != 0 &&
        (anonymousBefore || m_savedSessionStatus.accountType == 2))
        return run.end(restoreSession(run, (flags & TAMBER_LOGON_CREATE) != 0 ? 8 : 6, false, false));
    // With no session to return to, the player ends up signed off.
    clearPlayerTokens();
    run.result = -108;
    return LogonStep::Next;
}

// The service asked for the age, terms or legal documents: their questions, and the retry.
LogonStep SSO_API::askLegalAgreement(LogonRun& run)
{
    // Steps that ended in another way pass through untouched, so a retry set for an email or
    // password error is preserved.
    if (run.detailed != -3001)
        return LogonStep::Next;
    const int32_t legalOutcome =
        legalStep(run.flags, run.result, run.choice, run.savedChoice, run.retryReason, run.retryAsked, run.answer,
                  run.age, run.response, run.tosRecord, run.legalRecord, run.target);
    if (legalOutcome == kLegalOffline) {
        // The flag raised by readLegalDocument has done its work once this path is taken, and is
        // lowered for the next logon.
        legalTextUnavailable = false;
        return run.end(
            CheckOffline(run.result, run.command, run.flags, run.target, run.answer, run.results, run.callback));
    }
    if (legalOutcome == kLegalAbandoned)
        return run.end(abandonLogon(run));
    // Only now does the wish for a retry count. The next attempt carries the records that the
    // questions filled, and chooseLogonKind takes up the held choice without a new dialogue.
    run.retry = run.retryAsked;
    return LogonStep::Next;
}

int32_t SSO_API::startLogonSession(LogonRun& run, int32_t action, bool sendEmail, bool sendPassword,
                                   const char* busyKey)
{
    // A refresh sends only its token, the locale and the agreements. The other actions take over
    // the player's answers, with email and password left out unless the step asks for them.
    if (action != kActionRefresh) {
        for (const char* key : kFilledKeys)
            copyKey(run.answer, run.request, key);
        if (sendEmail)
            copyKey(run.answer, run.request, "email");
        if (sendPassword)
            copyKey(run.answer, run.request, "password");
        // The date that the age check used comes first; the one in the answers serves only when
        // run.age has none.
        const string dob = !textOf(run.age, "dob").empty() ? textOf(run.age, "dob") : textOf(run.answer, "dob");
        if (!dob.empty())
            run.request.insertString(staticstring::literal("dob"), dob.c_str());
    }
    run.request.insertString(staticstring::literal("locale"), RequestSettings::current().locale.c_str());
    // The result says whether a busy display was put up, and only then is it taken down again
    // after the call.
    const bool busy = showBusy(run.interactive, getString(busyKey).c_str(), kBusyTimeoutSeconds, run.flags);
    const int32_t answered =
        run.session != nullptr ? run.session->Start(0, action, run.request, run.response, run.flags) : -111;
    run.code = ErrorCodes::getCode(run.response);
    run.detailed = ErrorCodes::getDetailCode(run.response);
    if (busy)
        hideBusy(run.flags);
    return answered;
}

// Passes the current response along, so the report belongs to the step that has just failed.
void SSO_API::reportLogon(LogonRun& run, int32_t level, const char* message)
{
    ErrorCodes::report(level, kCaller, message, run.response);
}

// Unreachable services: the refresh token the request carried is kept for the offline logon.
int32_t SSO_API::logonOffline(LogonRun& run, int32_t level, const char* message, Container& loginInfo)
{
    reportLogon(run, level, message);
    string refresh;
    // Only startWithRefreshToken puts a token into the request, so for the other steps the text is
    // empty and the stored token is left as it is.
    run.request.findString(staticstring::literal("refreshToken"), refresh);
    if (!refresh.empty())
        Token::getInstance().setToken(Token::TOKEN_PLAYER_REFRESH, refresh.c_str(),
                                      intOf(run.request, "refreshExpiresOn"));
    return CheckOffline(-110, run.command, run.flags, run.target, loginInfo, run.results, run.callback);
}

// Puts back the record and tokens saved by beginLogon and closes the logon with the value in
// restored, which serves as shown status, delivered result and return value. It delivers by
// itself, so callers wrap it in run.end and finishLogon is not reached.
int32_t SSO_API::restoreSession(LogonRun& run, int32_t restored, bool showStatus, bool offline)
{
    Logger::log(1, "SSO_API::Logon(%s): Restoring session.", ssoModeName(run.flags));
    {
        // Held for the copy alone. The token store and the status display run without the lock, so
        // a listener cannot stall readers of the record.
        RecordLock hold(m_recordLock);
        m_sessionStatus = m_savedSessionStatus;
    }
    Token::getInstance().setTokensFromSaved(nullptr);
    if (showStatus)
        showLogonStatus(run.target, restored, run.choice, run.flags, offline);
    {
        RecordLock hold(m_recordLock);
        m_sessionStatus.logonInProgress = false;
    }
    // Delivered last, when the record no longer shows a logon in progress, so that a callback
    // finds the restored session complete.
    deliver(1, run.command, run.flags, restored, run.results, run.callback);
    return restored;
}

void SSO_API::requestLegalAgain(LogonRun& run, int32_t silentLevel, const char* silentMessage, int32_t agreeLevel,
                                const char* agreeMessage)
{
    // An anonymous account in a silent logon changes only the level and the text of the report;
    // both cases ask for the legal retry.
    if (intOf(run.response, "accountType") == 1 && (run.flags & COMMON_SILENT) != 0)
        reportLogon(run, silentLevel, silentMessage);
    else
        reportLogon(run, agreeLevel, agreeMessage);
    run.retryAsked = true;
    run.retryReason = -3001;
}

// A queued dialogue whose wait ended at shutdown: nothing of this logon stays.
int32_t SSO_API::abandonLogon(LogonRun& run)
{
    Logger::log(2, "SSO_API::Logon(): The dialogue was abandoned, the SDK is shutting down.");
    {
        RecordLock hold(m_recordLock);
        // Restores the earlier session whether or not canRestore holds, and shows no status,
        // because the application is already closing down. The result is -1.
        m_sessionStatus = m_savedSessionStatus;
        m_sessionStatus.logonInProgress = false;
    }
    Token::getInstance().setTokensFromSaved(nullptr);
    deliver(1, run.command, run.flags, -1, run.results, run.callback);
    return -1;
}

// No memory for the telemetry event: the logon ends here, signed off, and delivers nothing.
int32_t SSO_API::logonOutOfMemory(LogonRun&)
{
    Logger::log(4, "SSO_API::Logon(): out of memory for the telemetry event.");
    {
        RecordLock hold(m_recordLock);
        m_sessionStatus.logonInProgress = false;
    }
    // Unlike restoreSession, this does not bring back the saved tokens: the player stays signed
    // off, and the result is -109.
    clearPlayerTokens();
    return -109;
}

// The caller's results: the logon answer without its private keys, and the access token.
void SSO_API::fillLogonResults(LogonRun& run)
{
    Logger::log(0, "SSO_API::Logon(): Filling out player info...");
    // Copies instead of moving, with child containers duplicated, so the caller's results do not
    // depend on the response, which ends with the logon. An entry the caller already had under the
    // same key is replaced.
    for (Container::iterator it = run.response.begin(); it != Container::end(); ++it) {
        bool skipped = false;
        for (const char* key : kPrivateKeys)
            skipped = skipped || it.key() == staticstring(key);
        if (!skipped)
            copyKey(run.response, *run.results, it.key().c_str());
    }
    string key;
    // accessToken is among the keys skipped above; the value handed out is the one in the token
    // store.
    const string access = Token::getInstance().getToken(Token::TOKEN_PLAYER_ACCESS, key, false);
    run.results->insertString(staticstring::literal("accessToken"), access.c_str());
}

// The outcome recorded: date of birth, results, the logon record, the APIs told, the status
// shown, the cache saved and the result delivered.
int32_t SSO_API::finishLogon(LogonRun& run)
{
    int32_t result = run.result;
    if (!run.finishFromSetup) {
        // Only these results lead to storing the date of birth, and only when the age container
        // holds one.
        if ((result == 5 || result == 6 || result == 8 || result == 9 || result == 12) &&
            !textOf(run.age, "dob").empty())
            if (AnonymousDOB* dob = HeapSingleton<AnonymousDOB>::peekInstance())
                dob->SetDOB(Context::GetInstance().nextRequestId(), textOf(run.age, "dob"));
        // Null and the shared empty container both mean that the caller wants no results. A
        // response without a playerId describes no player, so nothing is copied from it either.
        if (run.results != nullptr && run.results != &Container::GetEmpty() && result >= 0 &&
            !textOf(run.response, "playerId").empty())
            fillLogonResults(run);
    }
    const uint32_t flags = run.flags;
    // May replace the result, so the checks below have to use the value it returns and not
    // run.result.
    result = setupLogonSession(result, run.response, &run.answer, flags);
    {
        RecordLock hold(m_recordLock);
        m_sessionStatus.logonInProgress = false;
    }
    // Must come before the next test: on cached data -12 and -11 turn into -110 and so reach
    // CheckOffline.
    if (m_sessionStatus.isCached && (result == -12 || result == -11))
        result = -110;
    // CheckOffline gets the callback and decides the final result, so the notification, status,
    // cache and delivery below do not run for these two codes.
    if (result == -110 || result == -102)
        return CheckOffline(result, run.command, flags, run.target, run.answer, run.results, run.callback);
    const int32_t state = getLoginState();
    // The APIs are told only when the login state is nonzero and differs from the one beginLogon
    // noted, so a repeated logon in the same state stays quiet.
    if (result >= 0 && state != 0 && state != previousLoginState)
        APIManager::GetInstance().notifyLoggedOn(m_sessionStatus.isCached);
    showLogonStatus(run.target, result, run.choice, flags, false);
    if (result == 11 && m_logonDepth == 0) {
        // Once: a service that keeps answering 11 would otherwise never let the logon end.
        ++m_logonDepth;
        Logon(run.command, flags, run.results, run.callback);
        --m_logonDepth;
    }
    CacheManager::GetInstance().saveCache(nullptr);
    deliver(1, run.command, flags, result, run.results, run.callback);
    return result;
}

} // namespace tamber
