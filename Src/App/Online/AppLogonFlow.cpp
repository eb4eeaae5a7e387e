// The game's side of the account flow: when the platform logon starts, what the account
// menu's requests do, and the two logged-in states with the events they raise.
#include "App/Online/MyZephUI.h"
#include "App/Online/OmbrelLiveClient.h"
#include "App/Online/OnlineLog.h"
#include "Events/Events_Base.h"
#include "Localization/Localization.h"

namespace
{
constexpr const char* kOk = "TXT_KEY_MYZEPH_ADDITION_OK";
constexpr const char* kConnectionIssue = "TXT_KEY_MYZEPH_ADDITION_CONNECTION_ISSUE";
constexpr const char* kNotConnected = "TXT_KEY_MYZEPH_ADDITION_OMBREL_LIVE_NOT_CONNECTED";
constexpr const char* kAlreadyLinked = "TXT_KEY_MYZEPH_ADDITION_ALREADY_LINKED";

// Ids given to the message dialogs and matched again in MessageResponse. The notification hooks
// pass 8 and 9 as plain numbers, so these values must stay in step with them.
enum DialogId : int32_t
{
    kLogoutConfirmation = 7,
    kConnectionMessage = 8,
    kLoggedOffMessage = 9,
    kConnectionIssueMessage = 10,
};

std::string Localized(const char* key)
{
    return Localization::Lookup(key).toUTF8();
}

const char* YesNo(bool value)
{
    return value ? "yes" : "no";
}

template <typename E> void RaiseFlag(bool value)
{
    LocalMachineEvent::FlagData payload{uint8_t(value ? 1 : 0)};
    Events::Raise<E>(payload);
}
} // namespace

// Shows a local problem under a fixed title and button, where just the message differs. Its dialog
// id has no case in MessageResponse, so closing it posts no answer.
void AppOmbrelLiveClient::ShowConnectionIssue(const char* messageKey)
{
    MyZephUI::ShowMessageDialog(Localized(kConnectionIssue).c_str(), Localized(messageKey).c_str(),
                                Localized(kOk).c_str(), kConnectionIssueMessage, false);
}

// One of two start-up signals, the other being SetUIReady. Whichever comes first sets
// m_bLogonPreconditionMet and defers, and the second starts the logon, so the order of the two
// does not matter. A null payload counts as success, while a payload that reports failure leaves
// the flag alone.
void AppOmbrelLiveClient::OnAppInitComplete(const void* payload)
{
    const auto* data = static_cast<const SequenceEvent::SuccessData*>(payload);
    if ((data && !data->m_bSucceeded) || !CanBeginPlatformLogon())
        return;
    if (m_bLogonPreconditionMet)
    {
        Platform::LogPrintf(OnlineLog::kFile, "AppOmbrelLiveClient starting logon due to app init complete\n");
        if (CanBeginPlatformLogon())
            MyZephLogon();
        return;
    }
    Platform::LogPrintf(OnlineLog::kFile, "AppOmbrelLiveClient deferring logon from app init complete\n");
    m_bLogonPreconditionMet = true;
}

// The counterpart of OnAppInitComplete: it starts the logon if that signal has already come,
// otherwise it leaves the flag for it. It can run more than once, since every new screen reports
// itself ready.
void AppOmbrelLiveClient::SetUIReady()
{
    // The screen is new (the main menu came back from a game): the question it never showed, or
    // lost with the old screen, is asked again rather than declined at shut-down.
    const LegalQuestion* question = GetOpenLegalQuestion();
    if (question && CanRespondLegal())
    {
        Platform::LogPrintf(OnlineLog::kFile, "AppOmbrelLiveClient showing the open legal question again\n");
        ShowLegalQuestion(*question);
    }
    if (!CanBeginPlatformLogon())
        return;
    if (m_bLogonPreconditionMet)
    {
        Platform::LogPrintf(OnlineLog::kFile, "AppOmbrelLiveClient starting logon due to ui ready\n");
        if (CanBeginPlatformLogon())
            MyZephLogon();
    }
    else
    {
        Platform::LogPrintf(OnlineLog::kFile, "AppOmbrelLiveClient deferring logon from ui ready\n");
        m_bLogonPreconditionMet = true;
    }
    // Shows the messages OnConnectionStatus held back, oldest first. Each one is moved out and
    // popped before its dialog is opened, so the dialog call cannot meet the same message in the
    // queue again.
    while (!m_pendingMessages.empty())
    {
        const PendingMessage message = std::move(m_pendingMessages.front());
        m_pendingMessages.pop_front();
        MyZephUI::ShowMessageDialog(message.title.c_str(), message.message.c_str(), message.button.c_str(),
                                    kConnectionMessage, true);
    }
}

// Picks the one step that fits the account's present state. The tests run from the outside in:
// connection first, then login, then the kind of account, because each later question makes sense
// only once the earlier one is answered.
void AppOmbrelLiveClient::OnBeginZephLoginProcess(const void*)
{
    if (!m_pClient || m_pClient->MyZephIsBusy())
        return;
    const bool tamber = IsTamberModeConnected();
    Platform::LogPrintf(OnlineLog::kFile,
                        "AppOmbrelLiveClient::OnBeginZephLoginProcess: myzephConnected=%s, myzephLoggedIn=%s, "
                        "myLinked=%s, olConnected=%s",
                        YesNo(tamber), YesNo(m_pClient->MyZephIsLoggedIn()), YesNo(m_pClient->MyZephIsAccountLinked()),
                        YesNo(m_pClient->IsConnected()));
    if (!tamber)
        return;
    if (!m_pClient->IsConnected())
    {
        ShowConnectionIssue(kNotConnected);
        return;
    }
    // The anonymous test comes before the linked test, so an anonymous account is offered the
    // upgrade whatever its link state is.
    if (!m_pClient->MyZephIsLoggedIn())
        BeginLogonIfPossible();
    else if (m_bAnonymousAccount)
        MyZephUpgradeAccount();
    else if (m_pClient->MyZephIsAccountLinked())
        MyZephUI::ShowUnlinkConfirmationWindow();
    else
        MyZephLinkAccount("", "", false);
}

void AppOmbrelLiveClient::OnBeginMyZephLinkAccountProcess(const void*)
{
    if (!m_pClient)
        return;
    if (m_pClient->MyZephIsBusy())
    {
        // The request is remembered and the running account creation is cancelled. OnLoginStatus
        // picks the flag up at the next login status and makes the link call then.
        m_bLinkRequestedWhileBusy = true;
        CancelCreateAccount();
        return;
    }
    if (!m_pClient->IsConnected())
        ShowConnectionIssue(kNotConnected);
    else if (!m_pClient->MyZephIsLoggedIn())
        MyZephUI::ShowZephMainMenu();
    else if (!m_pClient->MyZephIsAccountLinked())
        MyZephLinkAccount("", "", false);
    else
        ShowConnectionIssue(kAlreadyLinked);
}

bool AppOmbrelLiveClient::LoginUser(const char* email, const char* password, bool createNewAccount)
{
    return MyZephLinkAccount(email, password, createNewAccount);
}

bool AppOmbrelLiveClient::NewUserResponse(const char* email)
{
    // AnswerCreateAccount takes no arguments, so the e-mail has to be stored before it is called.
    SetAccountEmail(email);
    return AnswerCreateAccount();
}

// Posts an answer for a refusal as well, with result 0 and an empty e-mail, so the asking side is
// not left waiting. With flag set the result is 1 and the e-mail goes along.
void AppOmbrelLiveClient::EmailResponse(const char* email, bool flag)
{
    if (!m_pClient)
        return;
    auto result = std::make_shared<MyzephResultNewAccountData>();
    result->SetResult(flag ? 1 : 0);
    if (flag)
        result->SetEmail(email);
    m_pClient->PostNotificationResult(std::move(result));
}

// The flag matters for the logout question alone. The other two dialogs just inform, so their
// acknowledgement is posted whichever way they were closed.
void AppOmbrelLiveClient::MessageResponse(int32_t dialogId, bool flag)
{
    if (!m_pClient)
        return;
    switch (dialogId)
    {
    case kLogoutConfirmation:
        if (flag)
        {
            m_pClient->MyZephLogout();
            SetLogonStarted(false);
            ForgetPassword();
        }
        break;
    case kConnectionMessage:
        m_pClient->PostNotificationResult(std::make_shared<MyZephResultConnectionMessage>());
        break;
    case kLoggedOffMessage:
        m_pClient->PostNotificationResult(std::make_shared<MyZephResultLoggedOff>());
        // OnLoggedOff has already logged out locally when it opened this dialog, so this call
        // returns at once unless a login came in between.
        LocalLogout();
        break;
    default:
        break;
    }
}

// Ends both logged-in states on the game's side without calling the client. Calling it again has
// no effect, because the first test finds both flags down.
void AppOmbrelLiveClient::LocalLogout()
{
    if (!m_bMyZephLoggedIn && !m_bOmbrelLiveLoggedIn)
        return;
    // The old values are kept because the flags are cleared before the screen and the listeners
    // are told. Whoever asks during those calls already sees the logged-out state.
    const bool wasMyZeph = m_bMyZephLoggedIn;
    const bool wasOmbrel = m_bOmbrelLiveLoggedIn;
    m_bMyZephLoggedIn = false;
    m_bOmbrelLiveLoggedIn = false;
    m_bMyZephAndOmbrelLoggedIn = false;
    if (wasMyZeph)
    {
        ClearLogonFlags();
        ForgetPassword();
        MyZephUI::LoggedOut();
    }
    if (wasOmbrel)
        RaiseFlag<LocalMachineEvent::OmbrelLiveActivate>(false);
}

// The place where both logged-in flags change together, with effects for the half that changed and
// none for a repeated state. Going from (true, false) to (true, true) sets the combined flag and
// may raise MyZephActivate, but raises no OmbrelLiveActivate.
void AppOmbrelLiveClient::SetAccountState(bool ombrel, bool myZeph)
{
    if (ombrel == m_bOmbrelLiveLoggedIn && myZeph == m_bMyZephLoggedIn)
        return;
    const bool oldOmbrel = m_bOmbrelLiveLoggedIn;
    const bool oldMyZeph = m_bMyZephLoggedIn;
    m_bOmbrelLiveLoggedIn = ombrel;
    m_bMyZephLoggedIn = myZeph;
    m_bMyZephAndOmbrelLoggedIn = ombrel && myZeph;
    // A login raises MyZephActivate only if the account cannot be linked. A logout tells the
    // screen directly and drops the stored password and logon flags.
    if (myZeph != oldMyZeph)
    {
        if (!myZeph)
        {
            ClearLogonFlags();
            ForgetPassword();
            MyZephUI::LoggedOut();
        }
        else if (!CanLinkAccount())
            RaiseFlag<LocalMachineEvent::MyZephActivate>(true);
    }
    if (ombrel != oldOmbrel)
        RaiseFlag<LocalMachineEvent::OmbrelLiveActivate>(ombrel);
}

// More than a query: when every check passes it records the Ombrel half as logged in, which can
// raise OmbrelLiveActivate. The client pointer is tested before the calls made through it, and
// user state 2 is the logged-in one.
bool AppOmbrelLiveClient::IsFullyLoggedIn()
{
    if (!m_bMyZephLoggedIn || !m_pClient || m_pClient->MyZephIsBusy() || !m_pClient->MyZephIsLoggedIn() ||
        !m_pClient->MyZephIsConnected() || m_pClient->GetUserState() != 2)
        return false;
    SetAccountState(true, m_bMyZephLoggedIn);
    return true;
}

bool AppOmbrelLiveClient::RequestKeyList()
{
    if (!IsConnected())
        return false;
    // OnKVPDataList appends to this list, so entries of an earlier request must go first. Without
    // a connection the old list is kept.
    keyList.clear();
    return KVPDataGetEntries();
}
