// The account-service logon, upgrade, link and unlink requests and the answers to the
// account service's questions. Credentials are held only until their answer is posted.
#include "App/Online/OmbrelLiveClient.h"

#include "App/Online/OnlineLog.h"

namespace
{
void Log(const char* text)
{
    // The text is passed as an argument, so a percent sign in it is not read as a format.
    Platform::LogPrintf(OnlineLog::kFile, "%s", text);
}
} // namespace

// The flag covers a logon already begun here, and the busy check covers other work in the client.
bool OmbrelLiveClient::CanBeginPlatformLogon() const
{
    return m_pClient && !m_bLogonStarted && !m_pClient->MyZephIsBusy() && !m_pClient->MyZephIsLoggedIn() &&
           m_pClient->MyZephIsConnected();
}

bool OmbrelLiveClient::MyZephLogon()
{
    if (!m_pClient)
        return false;
    Log("Beginning platform logon...\n");
    // Set before the call so that code running during the login already sees a logon under way. A
    // refused login clears it again, which lets BeginLogonIfPossible try once more.
    m_bLogonStarted = true;
    constexpr int32_t kPlatformLogon = 3;
    const bool ok = m_pClient->MyZephLogin(kPlatformLogon);
    Log(ok ? "MyZephLogon successful\n" : "MyZephLogon failed\n");
    if (!ok)
        m_bLogonStarted = false;
    return ok;
}

// MyZephLogon itself checks only that a client exists, so the full conditions are tested here
// first.
bool OmbrelLiveClient::BeginLogonIfPossible()
{
    return CanBeginPlatformLogon() && MyZephLogon();
}

bool OmbrelLiveClient::MyZephUpgradeAccount()
{
    if (!m_pClient)
        return false;
    m_bLogonStarted = true;
    return m_pClient->MyZephUpgradeAccount();
}

bool OmbrelLiveClient::CanLinkAccount() const
{
    return m_pClient && m_bLogonStarted && !m_bLinkInProgress && !m_pClient->MyZephIsBusy() &&
           m_pClient->MyZephIsConnected() && !m_pClient->MyZephIsAccountLinked();
}

// Serves two moments of one link. When linking is possible, the call starts it and returns the
// client's answer. While a link is in progress, it stores the user's input for AnswerLinkLogonData
// and returns false, although the input was taken.
bool OmbrelLiveClient::MyZephLinkAccount(const char* email, const char* password, bool createNewAccount)
{
    if (!m_pClient || !email || !password)
        return false;
    // Wipes the previous password before the new one overwrites or reallocates its buffer.
    ForgetPassword();
    m_accountEmail = email;
    m_accountPassword = password;
    m_bCreateNewAccount = createNewAccount;
    if (CanLinkAccount())
    {
        m_bLinkInProgress = true;
        m_bLinkLogonDataPending = false;
        m_bLinkWithoutCredentials = false;
        const bool ok = m_pClient->MyZephLinkAccount();
        Log(ok ? "MyZephLinkAccount success\n" : "MyZephLinkAccount failed\n");
        return ok;
    }
    // The user's answer to the login dialog of the link in progress.
    if (m_bLinkInProgress && m_pClient->MyZephIsConnected() && !m_pClient->MyZephIsAccountLinked())
    {
        m_bLinkLogonDataPending = true;
        // Both fields left empty means going on without credentials, which AnswerLinkLogonData
        // reports as result 1.
        if (m_accountEmail.empty() && m_accountPassword.empty())
            m_bLinkWithoutCredentials = true;
    }
    return false;
}

bool OmbrelLiveClient::MyZephUnlinkAccount()
{
    // Mirrors CanLinkAccount, except that the account must be logged in and already linked.
    if (!m_pClient || !m_bLogonStarted || m_bLinkInProgress || m_pClient->MyZephIsBusy() ||
        !m_pClient->MyZephIsLoggedIn() || !m_pClient->MyZephIsConnected() || !m_pClient->MyZephIsAccountLinked())
        return false;
    const bool ok = m_pClient->MyZephUnLinkAccount();
    Log(ok ? "MyZephUnlinkAccount success\n" : "MyZephUnlinkAccount failed\n");
    return ok;
}

// Takes over the result and logs the outcome under the given label. Without a client nothing is
// posted and the answer is false.
bool OmbrelLiveClient::PostResult(std::shared_ptr<OmbrelLive::NotificationResult> result, const char* what)
{
    const bool ok = m_pClient && m_pClient->PostNotificationResult(std::move(result));
    Platform::LogPrintf(OnlineLog::kFile, "PostNotificationResult %s %s\n", what, ok ? "success" : "failed");
    return ok;
}

bool OmbrelLiveClient::AnswerLinkLogonData()
{
    if (!m_pClient || !m_bLinkLogonDataPending)
        return false;
    Log("Responding to link account get logon data request...\n");
    m_bLogonDataResponded = true;
    // Cleared at once, so one set of input answers one request.
    m_bLinkLogonDataPending = false;
    auto result = std::make_shared<MyZephResultLogonData>();
    result->SetEmail(m_accountEmail.c_str());
    result->SetPassword(m_accountPassword.c_str());
    // Missing credentials win over the wish for a new account: 1 without credentials, otherwise 2
    // to create an account and 0 to use an existing one.
    result->SetResult(m_bLinkWithoutCredentials ? 1 : m_bCreateNewAccount ? 2 : 0);
    // Posted: the bridge's copy is the only one left.
    ForgetPassword();
    return PostResult(std::move(result), "MyZephResultLogonData");
}

bool OmbrelLiveClient::AnswerCreateAccount()
{
    if (!m_pClient)
        return false;
    Log("Responding to create account get logon data request...\n");
    m_bLogonDataResponded = true;
    auto result = std::make_shared<MyzephResultNewAccountData>();
    // The email is still available here because ForgetPassword wipes only the password.
    result->SetEmail(m_accountEmail.c_str());
    result->SetResult(1);
    return PostResult(std::move(result), "MyzephResultNewAccountData");
}

// Posts the same result type as AnswerCreateAccount, but with result 0 and no email.
bool OmbrelLiveClient::CancelCreateAccount()
{
    if (!m_pClient)
        return false;
    Log("Responding to create account get logon data request with cancelation...\n");
    m_bLogonDataResponded = true;
    auto result = std::make_shared<MyzephResultNewAccountData>();
    result->SetResult(0);
    return PostResult(std::move(result), "MyzephResultNewAccountData cancelation");
}

// Returns the flow to its starting state, after which CanBeginPlatformLogon can hold again. The
// stored email and password are left alone.
void OmbrelLiveClient::ClearLogonFlags()
{
    m_bLogonStarted = false;
    m_bLegalResponded = false;
    m_bLinkInProgress = false;
    m_bLinkLogonDataPending = false;
    m_bLinkWithoutCredentials = false;
    m_bLogonDataResponded = false;
    m_openLegalQuestion.reset();
}

void OmbrelLiveClient::ForgetPassword()
{
    // Clearing a string only sets its length and leaves the characters in memory. Writing zeros
    // through a volatile pointer keeps the compiler from removing the writes as useless.
    volatile char* bytes = m_accountPassword.data();
    for (size_t i = 0; i < m_accountPassword.size(); ++i)
        bytes[i] = 0;
    m_accountPassword.clear();
}
