// The public call pattern of the sign-on API, its command and dispatch handlers, and the
// Logoff, Menu and UITest calls.
#include <string>

#include "Tamber/Cache/CacheManager.h"
#include "Tamber/Framework/APIManager.h"
#include "Tamber/Framework/Asserter.h"
#include "Tamber/Framework/CommonFace.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/RequestId.h"
#include "Tamber/Framework/ThreadManager.h"
#include "Tamber/Framework/TokenStore.h"
#include "Tamber/SSO/SSO_API.h"
#include "Tamber/Session/Session.h"

namespace tamber {

namespace {

// The two callback types share one slot of the queues: the conversion goes back and forth
// between the same types, which keeps the call well-defined.
DispatchCommand::Callback toQueueCallback(SSO_API::Completion callback)
{
    using Generic = void (*)();
    return reinterpret_cast<DispatchCommand::Callback>(reinterpret_cast<Generic>(callback));
}

SSO_API::Completion fromQueueCallback(DispatchCommand::Callback callback)
{
    using Generic = void (*)();
    return reinterpret_cast<SSO_API::Completion>(reinterpret_cast<Generic>(callback));
}

} // namespace

const SSO_API::CallRow& SSO_API::rowOf(Command type)
{
    static constexpr CallRow kRows[] = {
        {kLogon, "Logon", "tamber::SSO_API::Logon", true, true, true, 1},
        {kLogoff, "Logoff", "tamber::SSO_API::Logoff", false, false, true, 2},
        {kMenu, "Menu", "tamber::SSO_API::Menu", true, true, true, 3},
        {kUITest, "UITest", "tamber::SSO_API::UITest", true, false, true, 0},
        {kLoadStrings, "LoadStrings", "tamber::SSO_API::LoadStrings", true, true, true, 4},
        {kStartNetwork, "startNetwork", "tamber::SSO_API::startNetwork", true, true, false, 7},
        {kCheckOfflineTOS, "CheckOfflineTOS", "tamber::SSO_API::CheckOfflineTOS", true, false, true, 1},
    };
    for (const CallRow& row : kRows)
        if (row.type == type)
            return row;
    return kRows[0];
}

int32_t SSO_API::runCall(Command type, int32_t command, uint32_t flags, Container* results, Completion callback,
                         const char* locale)
{
    const CallRow& row = rowOf(type);
    flags |= RequestSettings::current().flags;
    if (!ThreadManager::isOfType(TT_ThreadCommand)) {
        if ((flags & COMMON_ASYNC) != 0) {
            if (type == kUITest)
                Logger::log(0, "%s(%08x): Command Queued", row.name, flags);
            else
                Logger::log(0, "%s(%08x): Command %d Queued", row.name, flags, command);
            Container* params = row.hasParams ? Container::create() : nullptr;
            if (params != nullptr && type == kLoadStrings)
                params->insertString(staticstring::literal("locale"), locale != nullptr ? locale : "");
            const int32_t queuedCommand = type == kUITest ? Context::GetInstance().nextRequestId() : command;
            // An account change queued behind other work shows the player at once that it waits.
            bool showBusyMark = row.showBusyMark;
            if (type == kLogon && (flags & 0x39u) != 0 && ThreadCommand::getInstance().hasBusyCommand()) {
                string text = getString("Activity_Communicating");
                string* texts[2] = {&text, nullptr};
                if (DispatchCommand::GetInstance().AddTimedUICommand(0, kBusyState, m_dispatcherId, false, texts, true,
                                                                     0.0f, true))
                    showBusyMark = false;
            }
            // A refused item stays with us: the command thread has logged why.
            if (!ThreadCommand::getInstance().addCommand(type, m_commandHandlerIndex, queuedCommand, flags, params,
                                                         results, toQueueCallback(callback), true, showBusyMark))
                Container::destroy(params);
            return 101;
        }
        Logger::log(0, "%s(%08x)", row.name, flags);
    }
    // The locale is the SDK's from now on, even when the call goes no further.
    if (type == kLoadStrings)
        RequestSettings::current().locale = locale != nullptr ? locale : "";
    if (row.checkRegistration && !ssoReady(row.fullName))
        return -1;
    const int32_t result = runBody(type, command, flags, results, locale, callback);
    // These deliver themselves (the offline fallback and a repeated logon deliver too).
    if (type == kUITest || type == kLogon || type == kCheckOfflineTOS)
        return result;
    DispatchCommand::GetInstance().callHandler(row.dispatchState, m_dispatcherId, flags & 0xFFFF0000u, command, result,
                                               type == kLoadStrings ? nullptr : results, toQueueCallback(callback));
    return result;
}

int32_t SSO_API::runBody(Command type, int32_t command, uint32_t flags, Container* results, const char* locale,
                         Completion callback)
{
    switch (type) {
    case kLogon:
        return logonBody(command, flags, results, callback);
    case kLoadStrings:
        return loadStringsBody(command, flags, locale);
    case kLogoff:
        return logoffBody(command, flags, results);
    case kMenu:
        return menuBody(command, flags, results);
    case kUITest:
        return uiTestBody(command, flags, results);
    case kStartNetwork:
        return startNetworkBody(command, flags, results);
    default:
        return -1;
    }
}

int32_t SSO_API::Logon(int32_t command, uint32_t flags, Container* results, Completion callback)
{
    const RequestSettings& common = RequestSettings::current();
    const int32_t refused = validateLogonFlags(flags | common.flags);
    if (refused < 0)
        return refused;
    return runCall(kLogon, command, flags, results, callback);
}

void SSO_API::deliver(int32_t state, int32_t command, uint32_t flags, int32_t result, Container* results,
                      Completion callback)
{
    DispatchCommand::GetInstance().callHandler(state, m_dispatcherId, flags & 0xFFFF0000u, command, result, results,
                                               toQueueCallback(callback));
}

int32_t SSO_API::Logoff(int32_t command, uint32_t flags, Completion callback)
{
    return runCall(kLogoff, command, flags, nullptr, callback);
}

int32_t SSO_API::Menu(int32_t command, uint32_t flags, Container* results, Completion callback)
{
    if (results == nullptr || results == &Container::GetEmpty()) {
        Logger::log(3, "Menu: Info container is required for call to menu.");
        return -1;
    }
    return runCall(kMenu, command, flags, results, callback);
}

int32_t SSO_API::UITest(int32_t command, uint32_t flags)
{
    return runCall(kUITest, command, flags, nullptr, nullptr);
}

int32_t SSO_API::LoadStrings(int32_t command, uint32_t flags, const char* locale, Completion callback)
{
    return runCall(kLoadStrings, command, flags, nullptr, callback, locale != nullptr ? locale : "");
}

int32_t SSO_API::logoffBody(int32_t, uint32_t flags, Container*)
{
    const int32_t state = getLoginState();
    Logger::log(0, "SSO(%08x): Start of Logoff...", flags);
    const bool interactive = (flags & (COMMON_SILENT | COMMON_DONT_SHOW_BUSY)) == 0;
    bool busyShown = false;
    if (state != 2)
        busyShown = showBusy(interactive, getString("Activity_LoggingOut").c_str(), kBusyTimeoutSeconds, flags);
    CacheManager::GetInstance().saveCache(nullptr);
    bool stopped = true;
    if (getLoginState() != 0) {
        Session* session = HeapSingleton<Session>::peekInstance();
        Container results;
        stopped = session != nullptr && session->Stop(0, flags, nullptr, &results, nullptr) >= 0;
    } else {
        RecordLock hold(m_recordLock);
        m_sessionStatus.reset();
    }
    if (busyShown)
        hideBusy(flags);
    APIManager::GetInstance().notifyLoggedOff();
    if ((flags & COMMON_SILENT) == 0 && getLoginState() != 0) {
        if (SSO_Listener* target = listenerFor(flags))
            target->LoggedOff(getString("LogOff_Title").c_str(), getString("LogOff_Body").c_str(),
                              getString("LogOff_Buttons").c_str());
    }
    if (stopped) {
        dropTokenSettings();
        return 1;
    }
    if (!hasRefreshToken())
        Logger::log(0, "Logoff: Successful Logoff OFFLINE without valid token (not normal).");
    return 2;
}

int32_t SSO_API::menuBody(int32_t command, uint32_t flags, Container* results)
{
    Logger::log(0, "SSO(%08x): Start of Menu...", flags);
    const RequestSettings& common = RequestSettings::current();
    const string locale = common.locale;
    const int32_t loaded = LoadStrings(Context::GetInstance().nextRequestId(), (flags & 0xFFFF0000u) | COMMON_INTERNAL,
                                       locale.c_str(), nullptr);
    const int32_t code = loaded >= 0 ? 0 : -1;
    if (code != 0 && code != -1000) {
        Logger::log(3, "tamber::SSO_API::Menu: Could not read strings");
        return -110;
    }
    results->insertString(staticstring::literal("flags"), std::to_string(flags).c_str());
    SSO_Listener* target = listenerFor(flags);
    if (target == nullptr)
        return -1;
    target->GetMenuChoice(getString("Menu_Title").c_str(), getString("Menu_Body").c_str(),
                          getString("Menu_Buttons").c_str(), results);
    string status;
    int64_t number = 0;
    if (results->findI64(staticstring::literal("status"), number) != Container::end())
        status = std::to_string(number).c_str();
    else if (results->findString(staticstring::literal("status"), status) == Container::end() || status.empty())
        return -1;
    if (status == "3")
        return logoffBody(command, flags & 0x830004u, nullptr);
    // Logon and create wait for the logon flow; every other choice is a plain success.
    return 0;
}

int32_t SSO_API::uiTestBody(int32_t, uint32_t flags, Container*)
{
    Logger::log(0, "UITest(%08x): Start of UITest...", flags);
    SSO_Listener* target = listenerFor(flags);
    if (target == nullptr)
        return 0;
    Container answer;
    auto fresh = [&answer, flags]() -> Container* {
        answer.clear(Container::kOwnedBySdk, false);
        answer.insertString(staticstring::literal("flags"), std::to_string(flags).c_str());
        return &answer;
    };
    std::string terms;
    for (int i = 0; i < 11; ++i)
        terms += "The quick brown fox jumped over the lazy dog and landed down the rolling green hillside where the "
                 "grass turns brown.\r\n";
    target->GetMenuChoice("Menu Test", "Test of the Menu Dialog", "{7=Logon&2=Create&8=Logoff&1=Cancel&103=myZeph}",
                          fresh());
    target->GetLogonInfo("Logon Test", "Plz Log On", "{100=Email:&101=Password:&0=OK&1=CANCEL&2=Create}", fresh());
    target->GetNewAccountInfo("Create Test", "Plz Create Account",
                              "{100=Email:&102=Date of Birth:&104=Year&105=Month&106=Day&0=OK&1=CANCEL}", fresh());
    target->GetTOSAccept("TOS Test", terms.c_str(), "{5=I Agree&6=I Disagree}", fresh());
    target->LoggedOff("LogOff Test", "You have logged off...", "{0=OK}");
    target->ConnectionStatus("Status Test", "This is some status...", "{0=OK}");
    return 0;
}

// --- handlers ---

int32_t SSO_API::CommandHandler::handleCommand(int32_t state, int32_t command, uint32_t flags, uint64_t* out,
                                               Container* params, void* userData, ThreadCommand::Callback callback)
{
    if (out != nullptr)
        *out = 0;
    SSO_API* sso = HeapSingleton<SSO_API>::peekInstance();
    if (sso == nullptr)
        return kThreadCommandUnhandled;
    auto* results = static_cast<Container*>(userData);
    const Completion completion = fromQueueCallback(callback);
    int32_t result = -1;
    switch (state) {
    case kLogon:
        if (results == nullptr) {
            Asserter::fail("results", __LINE__, __FILE__, "%s", "");
            break;
        }
        result = sso->Logon(command, flags, results, completion);
        break;
    case kCheckOfflineTOS: {
        Container* loginInfo = nullptr;
        bool fromLogon = false;
        if (params == nullptr ||
            params->findContainer(staticstring::literal("LoginInfo"), loginInfo) == Container::end() ||
            loginInfo == nullptr ||
            params->findBool(staticstring::literal("fromLogon"), fromLogon) == Container::end()) {
            Asserter::fail("params", __LINE__, __FILE__, "%s", "");
            break;
        }
        result = sso->CheckOfflineTOS(command, flags, results, loginInfo, completion, fromLogon);
        break;
    }
    case kLogoff:
        result = sso->Logoff(command, flags, completion);
        break;
    case kMenu:
        if (results == nullptr) {
            Asserter::fail("results", __LINE__, __FILE__, "%s", "");
            break;
        }
        result = sso->Menu(command, flags, results, completion);
        break;
    case kUITest:
        result = sso->UITest(command, flags);
        break;
    case kLoadStrings: {
        string locale;
        if (params == nullptr || params->findString(staticstring::literal("locale"), locale) == Container::end()) {
            Asserter::fail("params", __LINE__, __FILE__, "%s", "");
            break;
        }
        result = sso->LoadStrings(command, flags, locale.c_str(), completion);
        break;
    }
    case kStartNetwork:
        result = sso->startNetwork(command, flags, results, completion);
        break;
    default:
        Logger::log(3, "ERROR: SSO::handleCommand(): Unhandled Dispatch event (%d)\n", state);
        return kThreadCommandUnhandled;
    }
    DispatchCommand::GetInstance().addCommand(flags, state, kCompletionState, sso->m_dispatcherId, command, result,
                                              true, results, callback);
    return kDispatchEventHeld;
}

int32_t SSO_API::DispatchHandler::handleEvent(int32_t state, uint32_t flags, int32_t*, DispatchCommand* dispatcher)
{
    SSO_API* sso = HeapSingleton<SSO_API>::peekInstance();
    SSO_Listener* target = sso != nullptr ? sso->listener : nullptr;
    if (target == nullptr || dispatcher == nullptr)
        return kDispatchRunning;
    if (state == 1)
        return kDispatchPollingContinue;
    if (state == kCompletionState)
        return kDispatchHandled;
    const bool uiState = (state >= 2 && state <= 10) || state == kBusyState;
    if (!uiState) {
        Logger::log(3, "ERROR: SSO_API::DispatchHandler::handleEvent(): Unhandled Event: %d", state);
        return kDispatchFailed;
    }
    DispatchCommand::CommandItem* item = dispatcher->getCurrentCommand();
    if (item == nullptr)
        return kDispatchRunning;
    auto* answer = static_cast<Container*>(item->userData);
    auto text = [item](int32_t i) { return item->strings[i] != nullptr ? item->strings[i]->c_str() : nullptr; };
    const bool threeStrings = text(0) != nullptr && text(1) != nullptr && text(2) != nullptr;
    bool ready = false;
    switch (state) {
    case 2:
    case 3:
    case 5:
    case 6:
    case 7:
    case 8:
        ready = threeStrings && answer != nullptr;
        break;
    case 4:
        ready = answer != nullptr;
        break;
    case 9:
    case 10:
        ready = threeStrings;
        break;
    default:
        ready = text(0) != nullptr;
        break;
    }
    if (!ready) {
        // The waiting call reads an empty answer: a dialogue without answer.
        if (answer != nullptr)
            answer->clear(Container::kOwnedBySdk, false);
        return kDispatchRunning;
    }
    dispatcher->setEventPending((flags & 0x1000u) != 0);
    switch (state) {
    case 2:
        target->GetMenuChoice(text(0), text(1), text(2), answer);
        break;
    case 3:
        target->GetLogonInfo(text(0), text(1), text(2), answer);
        break;
    case 4:
        target->GetPlatformInfo(answer);
        break;
    case 5:
        target->GetNewAccountInfo(text(0), text(1), text(2), answer);
        break;
    case 6:
        target->GetDOBInfo(text(0), text(1), text(2), answer);
        break;
    case 7:
        target->GetTOSAccept(text(0), text(1), text(2), answer);
        break;
    case 8:
        target->GetLegalAccept(text(0), text(1), text(2), item->container, answer);
        break;
    case 9:
        target->ConnectionStatus(text(0), text(1), text(2));
        break;
    case 10:
        target->LoggedOff(text(0), text(1), text(2));
        break;
    default:
        target->SetBusyStatus(text(0), item->uiFlag ? 1 : 0, item->uiTime);
        break;
    }
    return dispatcher->isEventPending() ? kDispatchEventHeld : kDispatchPollingContinue;
}

int32_t SSO_API::DispatchHandler::handleCallback(int32_t, int32_t command, int32_t packedResult, void* userData,
                                                 DispatchCommand::Callback callback)
{
    if (callback != nullptr)
        fromQueueCallback(callback)(command, packedResult, userData);
    return packedResult;
}

int32_t SSO_API::signOnAgain(int32_t command)
{
    const uint32_t last = m_sessionStatus.logonFlags;
    Logoff(command, COMMON_SILENT | COMMON_DONT_SHOW_BUSY, nullptr);
    const uint32_t again =
        last | COMMON_DONT_SHOW_BUSY | ((last & TAMBER_LOGON_PLATFORM) != 0 ? COMMON_SILENT : TAMBER_LOGON_TOKEN_ONLY);
    Container results;
    const int32_t result = Logon(command, again, &results, nullptr);
    if (result < 0) {
        RecordLock hold(m_recordLock);
        m_sessionStatus = m_savedSessionStatus;
    }
    return result;
}

} // namespace tamber
