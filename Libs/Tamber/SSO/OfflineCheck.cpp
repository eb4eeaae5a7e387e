// When a logon cannot reach the services: the offline fallback that tells the player what
// happened, and the offline terms check that shows the cached legal documents and keeps the
// player's answer in the per-user offline record.
#include "Tamber/API/Legal/Legal.h"
#include "Tamber/Auth/LegalAcceptance.h"
#include "Tamber/API/Strings/Strings.h"
#include "Tamber/Cache/CacheManager.h"
#include "Tamber/Framework/APIManager.h"
#include "Tamber/Framework/CommonFace.h"
#include "Tamber/Framework/IdCipher.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Portvane/PortvaneClient.h"
#include "Tamber/Framework/RequestId.h"
#include "Tamber/Framework/TextTests.h"
#include "Tamber/Framework/ThreadCommand.h"
#include "Tamber/Framework/ThreadManager.h"
#include "Tamber/SSO/SSO_API.h"

namespace tamber {

namespace {

// Stands in the first-party id when there is no real one; checkOfflineTosBody compares against it.
constexpr const char kOfflineKey[] = "OFFLINE";

string textOf(Container& from, const char* key)
{
    string out;
    from.findString(staticstring(key), out);
    return out;
}

// The same three results that the network start returns for a blocked client.
bool isPortvaneRefusal(int32_t result)
{
    return result == -107 || result == -114 || result == -113;
}

// Prefers the alias known to the strings module and falls back to the configured locale when there
// is no alias or no such module.
string offlineLocale()
{
    const RequestSettings& common = RequestSettings::current();
    const string locale = common.locale;
    string alias;
    if (Strings* strings = HeapSingleton<Strings>::peekInstance())
        strings->getLocaleAlias(alias, locale);
    return alias.empty() ? locale : alias;
}

} // namespace

// Ends a failed logon: runs the offline terms check, shows at most one further dialogue, clears
// logonInProgress and delivers once. Returns the incoming result, or the terms result where that
// is more telling.
int32_t SSO_API::CheckOffline(int32_t result, int32_t command, uint32_t flags, SSO_Listener* target,
                              Container& loginInfo, Container* results, Completion callback)
{
    Logger::log(1, "CheckOffline: Login failed, checking for offline legal agreements.");
    const bool platform = (flags & TAMBER_LOGON_PLATFORM) != 0;
    if (platform) {
        const string firstParty = textOf(loginInfo, "firstPartyPlayerId");
        // Held only for this block, so it is free again before checkOfflineTosBody takes the same
        // lock.
        RecordLock hold(m_recordLock);
        if (Utility::isValidID(firstParty)) {
            m_sessionStatus.firstPartyPlayerId = firstParty;
            m_sessionStatus.accountType = 2;
        }
        if (const string local = textOf(loginInfo, "firstPartyLocalPlayerId"); !local.empty()) {
            m_sessionStatus.firstPartyLocalPlayerId = local;
            m_sessionStatus.accountType = 2;
        }
    }
    if ((flags & COMMON_SILENT) == 0) {
        int32_t final = result;
        bool displayed = false;
        if ((flags & COMMON_NO_OFFLINE_MODE) != 0) {
            Logger::log(1, "CheckOffline: Offline mode is turned off.");
        } else if ((flags & COMMON_SKIP_OFFLINE_TOS) == 0) {
            // showOfflineStatus reads this key and then leaves out its general offline text,
            // because the refusal has its own dialogue further down.
            if (isPortvaneRefusal(result))
                loginInfo.insertBool(staticstring::literal("alwaysDisplayOfflineStatus"), false);
            // The logon delivers once, below; the check's own delivery would be a second one.
            Container scratch;
            // The check needs a container to leave displayedStatus in, so a null or shared empty
            // results is replaced by a local one.
            Container* checked = results != nullptr && results != &Container::GetEmpty() ? results : &scratch;
            const int32_t tos =
                checkOfflineTosBody(Context::GetInstance().nextRequestId(), flags | COMMON_DO_NOT_DELETE_PARAMS,
                                    checked, loginInfo, nullptr, true);
            checked->findBool(staticstring::literal("displayedStatus"), displayed);
            // Only a plain offline failure is refined: -110 with a terms result of -11 becomes
            // -11, with -12 it stays -110. A refusal such as -107 is kept as it is.
            if (result == -110)
                final = tos == -11 || tos == -13 ? tos : -110;
        }
        Logger::log(1, "ConnectionStatus:: Result: %s, flags: %08x, offline: true", ssoResultName(final), flags);
        // Skipped when the terms check has already told the player, so that the offline status
        // does not appear twice.
        bool show = !displayed && ((flags & COMMON_FAILURE_STATUS_ONLY) == 0 || alwaysDisplayOfflineStatus);
        string body = getString("Status_Body_Offline");
        if (isPortvaneRefusal(result)) {
            body = textOf(loginInfo, "portvaneUIMessage");
            if (body.empty() && !textOf(loginInfo, "portvaneUILabel").empty())
                body = getString(textOf(loginInfo, "portvaneUILabel").c_str());
            if (body.empty())
                body = getString(result == -114   ? "Status_Body_PortvaneWhitelisted"
                                 : result == -113 ? "Status_Body_PortvaneAtCapacity"
                                                  : "Status_Body_PortvaneIsBanned");
            // For a refusal, this switch alone decides and replaces the value worked out above.
            show = result == -107 ? displayServersDown : result == -113 ? displayCapacity : displayWhitelist;
        }
        if (show && target != nullptr) {
            const string title = getString(statusTitleKey(flags, false));
            const string buttons = getString("Status_Buttons");
            if (target == &pollingReceiver && platform)
                pollingReceiver.platformConnectionStatus(title.c_str(), body.c_str(), buttons.c_str());
            else
                target->ConnectionStatus(title.c_str(), body.c_str(), buttons.c_str());
        }
        // Sits inside the non-silent branch, so a silent logon hands back the result it came with.
        result = final;
    }
    CacheManager::GetInstance().saveCache(nullptr);
    APIManager::GetInstance().notifyFailedLogon();
    {
        // The block ends the lock before deliver is called.
        RecordLock hold(m_recordLock);
        m_sessionStatus.logonInProgress = false;
    }
    deliver(1, command, flags, result, results, callback);
    return result;
}

// Entry for callers outside the logon. It either queues the check and returns 101, or runs
// checkOfflineTosBody directly and returns its result.
int32_t SSO_API::CheckOfflineTOS(int32_t command, uint32_t flags, Container* results, Container* loginInfo,
                                 Completion callback, bool fromLogon)
{
    // The configured flags are added first, so a configured COMMON_ASYNC queues the call even when
    // the caller did not pass it.
    flags |= RequestSettings::current().flags;
    {
        RecordLock hold(m_recordLock);
        // During a logon the saved copy is left alone, so it keeps the status from before that
        // logon.
        if (!m_sessionStatus.logonInProgress)
            m_savedSessionStatus = m_sessionStatus;
    }
    const string locale = offlineLocale();
    // On the command thread the check runs at once even with COMMON_ASYNC set; otherwise a queued
    // command would only queue itself again.
    if (!ThreadManager::isOfType(TT_ThreadCommand)) {
        if ((flags & COMMON_ASYNC) != 0) {
            Logger::log(0, "CheckOfflineTOS(%08x, %s): Command %d Queued", flags, locale.c_str(), command);
            Container* params = Container::create();
            if (params == nullptr)
                return -109;
            params->insertBool(staticstring::literal("fromLogon"), fromLogon);
            // The queued command gets its own copy, because the caller's loginInfo may be gone by
            // the time it runs.
            Container* info = loginInfo != nullptr ? Container::createCopy(*loginInfo) : Container::create();
            if (info == nullptr || params->insert(staticstring::literal("LoginInfo"), info) == Container::end()) {
                // The insertion has not taken place on this path, so the two containers are
                // destroyed one by one.
                Container::destroy(info);
                Container::destroy(params);
                return -109;
            }
            if (!ThreadCommand::getInstance().addCommand(
                    kCheckOfflineTOS, commandHandlerIndex(), command, flags, params, results,
                    reinterpret_cast<ThreadCommand::Callback>(reinterpret_cast<void (*)()>(callback)), true, false))
                Container::destroy(params);
            return 101;
        }
        Logger::log(0, "CheckOfflineTOS(%08x, %s)", flags, locale.c_str());
    }
    if (!ssoReady("tamber::SSO_API::CheckOfflineTOS"))
        return -1;
    // Lets the body take a reference even when no loginInfo was given; whatever is written into it
    // is dropped on return.
    Container empty;
    return checkOfflineTosBody(command, flags, results, loginInfo != nullptr ? *loginInfo : empty, callback, fromLogon);
}

// What one offline check carries from step to step. It holds references to loginInfo and out, so
// both must outlive it; checkOfflineTosBody keeps it on its stack beside them.
struct OfflineTosRun {
    OfflineTosRun(int32_t command, uint32_t flags, Container* results, Container& loginInfo,
                  SSO_API::Completion callback, SSO_Listener* target, Container& out, bool fromLogon)
        : command(command), flags(flags), results(results), loginInfo(loginInfo), callback(callback), target(target),
          out(out), platform((flags & TAMBER_LOGON_PLATFORM) != 0), silent((flags & COMMON_SILENT) != 0),
          legacy((flags & TAMBER_LOGON_LEGACY_TOS) != 0), result(fromLogon ? -13 : 0)
    {
    }

    int32_t command;
    uint32_t flags;
    // The caller's own pointer, kept for delivery. The steps write to out, which may be a scratch
    // container instead.
    Container* results;
    Container& loginInfo;
    SSO_API::Completion callback;
    SSO_Listener* target;
    Container& out;
    bool platform;
    bool silent;
    bool legacy;
    Container platformInfo;
    Container legalRecord;
    // Starts as accepted: -13 when called from a logon, 0 otherwise. The steps only ever replace
    // it with -11 or -12.
    int32_t result;
    bool asked = false;
    // Set when the age check failed for a player without an id, who then gets only the status and
    // no legal question.
    bool skipLegal = false;
    // False only on a platform whose recorded first-party id is the offline key.
    bool hasId = true;
    string region;
};

// Resets the session status, reloads strings and stored legal answers, then runs age check, legal
// question, status and delivery in that order. The age step can end the run early.
int32_t SSO_API::checkOfflineTosBody(int32_t command, uint32_t flags, Container* results, Container& loginInfo,
                                     Completion callback, bool fromLogon)
{
    Container scratchResults;
    Container& out = results != nullptr && results != &Container::GetEmpty() ? *results : scratchResults;
    OfflineTosRun run(command, flags, results, loginInfo, callback, listenerFor(flags), out, fromLogon);
    {
        RecordLock hold(m_recordLock);
        m_sessionStatus.reset();
    }
    // Emptied before any step, so that out holds nothing from an earlier call even if the legal
    // step is skipped.
    out.clear(Container::kOwnedBySdk, false);
    refreshLanguages(flags & 0xFFFF0000u);
    // COMMON_ASYNC is taken out because the dialogues below need the strings in this same call.
    LoadStrings(Context::GetInstance().nextRequestId(), (flags & 0xFFFF0000u & ~COMMON_ASYNC) | COMMON_INTERNAL,
                offlineLocale().c_str(), nullptr);
    Logger::log(1, "CheckOfflineTOS: Checking if user has agreed to a TOS when myZeph is down or they are not "
                   "connected to the internet");
    readLegalInfo(flags, run.platformInfo, loginInfo, run.legalRecord);

    run.hasId = !(run.platform && m_sessionStatus.firstPartyPlayerId == string(kOfflineKey));
    // A value means that checkOfflineAge has already shown the status and delivered, so going on
    // would deliver twice.
    if (std::optional<int32_t> refused = checkOfflineAge(run))
        return *refused;
    if (!run.skipLegal)
        askOfflineLegal(run);
    showOfflineStatus(run);
    deliver(1, command, flags, run.result, results, callback);
    return run.result;
}

// On a platform, the player's age: too young with a platform id ends the check (-12).
std::optional<int32_t> SSO_API::checkOfflineAge(OfflineTosRun& run)
{
    // Off a platform there is no age check here, and the region stays empty for the legal
    // requests.
    if (!run.platform)
        return std::nullopt;
    run.platformInfo.findString(staticstring::literal("region"), run.region);
    Logger::log(1, "CheckOfflineTOS: Checking age of user.");
    int32_t choice = -2;
    bool dateGiven = false;
    Container gateResponse;
    const bool failed = verifyDOB(choice, gateResponse, run.platformInfo, dateGiven);
    // verifyDOB returns true on failure. With an id, that ends the check. Without one, only a date
    // actually given counts: the result becomes -12 and the legal step is skipped. With neither,
    // the check goes on to the legal question.
    if (failed && (dateGiven || run.hasId)) {
        if (run.hasId) {
            showLogonStatus(run.target, -12, choice, run.flags, false);
            deliver(1, run.command, run.flags, -12, run.results, run.callback);
            return -12;
        }
        run.result = -12;
        run.skipLegal = true;
    }
    return std::nullopt;
}

// The cached legal documents shown, the answer kept per user; the record handed back.
void SSO_API::askOfflineLegal(OfflineTosRun& run)
{
    // Keeps the upper sixteen flag bits, drops COMMON_ASYNC so the answer is there on return, and
    // restricts the requests to the cache, since the services are out of reach.
    const uint32_t requestFlags = (run.flags & 0xFFFF0000u & ~COMMON_ASYNC) | COMMON_CACHE_ONLY;
    const RequestSettings& common = RequestSettings::current();
    const string locale = common.locale;
    Legal* legal = HeapSingleton<Legal>::peekInstance();
    Container manifest;
    const int32_t fetched = legal != nullptr ? legal->GetManifest(Context::GetInstance().nextRequestId(), requestFlags,
                                                                  locale, run.region, &manifest, nullptr)
                                             : -1;
    Container* listed = nullptr;
    manifest.findContainer(staticstring::literal("result"), listed);
    // listed points into the local manifest, so it is valid only in this method and the calls it
    // makes.
    const bool hasDocuments = fetched >= 0 && listed != nullptr && LegalAcceptance::countResponseDocuments(*listed) > 0;
    Container& out = run.out;
    if (run.legacy) {
        askLegacyOfflineTos(run, legal, hasDocuments ? listed : nullptr, requestFlags, locale);
    } else if (!hasDocuments || run.silent) {
        // With nothing to show, or nobody to ask, the terms count as not accepted.
        run.result = -11;
    } else {
        out.clear(Container::kOwnedBySdk, false);
        out.copyFrom(*listed);
        bool allAccepted = false;
        bool optional = false;
        const bool agreed =
            ReadLegal(run.flags, run.asked, allAccepted, optional, out, run.legalRecord, run.target, run.region, true);
        legalTextUnavailable = false;
        // An optional or declined answer is not written, and the settings are saved only when
        // writeLegalInfo reports true.
        if (!optional && agreed && writeLegalInfo(run.flags, allAccepted, run.loginInfo, run.legalRecord))
            saveClientSettings();
        // Optional documents never turn the result into a refusal, even when some were left
        // unaccepted.
        if (!allAccepted && !optional)
            run.result = -11;
    }
    // Replaces the documents shown with the player's legal record. It has to happen before
    // showOfflineStatus, which adds its own flags to the same container.
    out.clear(Container::kOwnedBySdk, false);
    out.copyFrom(run.legalRecord);
}

// The legacy terms: the terms and the privacy text joined into one text (terms first) and
// asked as one question; both must be there.
void SSO_API::askLegacyOfflineTos(OfflineTosRun& run, Legal* legal, Container* listed, uint32_t requestFlags,
                                  const string& locale)
{
    std::string text;
    string tosContext;
    int32_t collected = 0;
    Container* documents = listed != nullptr ? LegalAcceptance::findDocumentList(listed) : nullptr;
    if (documents != nullptr) {
        for (Container::iterator it = documents->begin(); it != Container::end(); ++it) {
            Container* document = nullptr;
            if (!it->isOfType(Container::T_Container) ||
                documents->findContainer(it.key(), document) == Container::end() || document == nullptr)
                continue;
            const string context = textOf(*document, "context");
            int64_t type = 0;
            int64_t total = 0;
            document->findI64(staticstring::literal("type"), type);
            document->findI64(staticstring::literal("totalSize"), total);
            if (!Utility::isValidID(context) || (type != 1 && type != 2))
                continue;
            Container page;
            // Clamps the size to what GetText accepts: -5 becomes 0, and 3000000000 becomes
            // 2147483647.
            const int32_t count = total < 0 ? 0 : total > INT32_MAX ? INT32_MAX : static_cast<int32_t>(total);
            if (legal->GetText(Context::GetInstance().nextRequestId(), requestFlags, locale, run.region,
                               static_cast<int32_t>(type), 0, count, &page, nullptr) < 0)
                continue;
            Container* body = nullptr;
            string bodyText;
            if (page.findContainer(staticstring::literal("result"), body) == Container::end() || body == nullptr ||
                body->findString(staticstring::literal("body"), bodyText) == Container::end())
                continue;
            // Terms go in front and privacy text behind, so the order of the documents does not
            // matter: either way the result is the terms, two blank-line breaks and the privacy
            // text. Only the terms supply the context.
            if (type == 1) {
                text = std::string(bodyText.c_str()) + "\n\n" + text;
                tosContext = context;
            } else {
                text += "\n\n" + std::string(bodyText.c_str());
            }
            ++collected;
        }
    }
    if (collected == 2 && !run.silent) {
        run.out.insertString(staticstring::literal("tosText"), text.c_str());
        run.out.insertString(staticstring::literal("tosContext"), tosContext.c_str());
        const bool accepted = ReadTOS(run.asked, run.out, run.legalRecord, run.target);
        // Unlike the newer documents, a refusal is passed to writeLegalInfo as well.
        if (writeLegalInfo(run.flags, accepted, run.loginInfo, run.legalRecord))
            saveClientSettings();
        if (!accepted)
            run.result = -11;
    } else {
        run.result = -11;
    }
}

// The outcome's line, and the status the player is shown about it.
void SSO_API::showOfflineStatus(OfflineTosRun& run)
{
    const uint32_t flags = run.flags;
    const int32_t result = run.result;
    Container& out = run.out;
    const bool accepted = result == -13 || result == 0;
    Logger::log(1, "CheckOfflineTOS: Status is %s", accepted ? "offline TOS accepted" : "offline TOS rejected");
    out.insertBool(staticstring::literal("askedUser"), run.asked);
    // Starts as false and becomes true only when show reaches a listener; CheckOffline reads it to
    // avoid a second dialogue.
    out.insertBool(staticstring::literal("displayedStatus"), false);

    const string title = getString(statusTitleKey(flags, false));
    const string buttons = getString("Status_Buttons");
    auto show = [&](const string& body) {
        if (run.target == nullptr)
            return;
        if (run.target == &pollingReceiver && run.platform)
            pollingReceiver.platformConnectionStatus(title.c_str(), body.c_str(), buttons.c_str());
        else
            run.target->ConnectionStatus(title.c_str(), body.c_str(), buttons.c_str());
        out.insertBool(staticstring::literal("displayedStatus"), true);
    };
    PortvaneClient* discovery = HeapSingleton<PortvaneClient>::peekInstance();
    // No client at all counts as usable. A state below -1 holds back only the two dialogues that
    // follow a question, not the general notice.
    const bool portvaneUsable = discovery == nullptr || discovery->state() >= -1;
    const bool hasId = run.hasId;
    const bool legacy = run.legacy;
    if (run.asked && !run.silent) {
        // With COMMON_FAILURE_STATUS_ONLY an acceptance shows nothing, because the branch after it
        // matches only -11.
        if (accepted && (flags & COMMON_FAILURE_STATUS_ONLY) == 0) {
            Logger::log(1, "ConnectionStatus:: Result: %s, flags: %08x, offline: true", ssoResultName(result), flags);
            if (portvaneUsable)
                show(hasId || legacy ? getManifestString(legacy, "Status_Body_OfflineLegalAgreed")
                                     : getString("Status_Body_OfflineLegalAgreedNo1stPartyManifest"));
        } else if (result == -11) {
            Logger::log(1, "ConnectionStatus:: Result: %s, flags: %08x, offline: true", ssoResultName(result), flags);
            if (portvaneUsable)
                show(hasId || legacy ? getManifestString(legacy, "Status_Body_LogonFailLegal")
                                     : getString("Status_Body_LogonFailLegalNo1stPartyManifest"));
        }
    } else if (alwaysDisplayOfflineStatus && !run.silent) {
        Logger::log(1, "ConnectionStatus:: Result: %s, flags: %08x, offline: true", ssoResultName(result), flags);
        bool allowed = true;
        run.loginInfo.findBool(staticstring::literal("alwaysDisplayOfflineStatus"), allowed);
        // A player without an id is told so even when loginInfo turned the general notice off.
        // This is also where the age failure without an id ends up, as no question was asked.
        if (!hasId)
            show(getString("Status_Body_OfflineNo1stParty"));
        else if (allowed)
            show(getString("Status_Body_Offline"));
    }
}

} // namespace tamber
