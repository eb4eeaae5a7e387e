// Switching the SDK's networking on and off: the start fetches the service definitions with a
// bounded retry loop, loads the sign-on strings and tells the player when the services blocked
// this client.
#include <chrono>
#include <thread>

#include "Tamber/Framework/CommonFace.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Portvane/PortvaneClient.h"
#include "Tamber/Framework/TimeUtility.h"
#include "Tamber/SSO/SSO_API.h"

namespace tamber {

namespace {

// An upper bound beside the time budget: the loop ends at whichever is reached first.
constexpr int32_t kMaxAttempts = 10;

// One way the services can refuse this client, tied to the result returned, the switch that allows
// its dialogue, and the text used when the service sends none.
struct BlockedState {
    int32_t portvaneStatus;
    int32_t result;
    // A pointer to member, so the constant table can name a setting that is read from the live
    // SSO_API object when the row is used.
    bool SSO_API::*display;
    const char* resultName;
    const char* defaultBody;
};
// Each portvaneStatus should appear once. The search in fullNetworkStart does not stop at a match,
// so a second row for the same status could show a second dialogue.
constexpr BlockedState kBlockedStates[] = {
    {PortvaneClient::kStateBanned, -107, &SSO_API::displayServersDown, "TAMBER_SSO_FAILED_APP_BLOCKED",
     "Status_Body_PortvaneIsBanned"},
    {PortvaneClient::kStateFailedWhiteList, -114, &SSO_API::displayWhitelist, "TAMBER_SSO_FAILED_WHITELIST",
     "Status_Body_PortvaneWhitelisted"},
    {PortvaneClient::kStateAtCapacity, -113, &SSO_API::displayCapacity, "TAMBER_SSO_FAILED_AT_CAPACITY",
     "Status_Body_PortvaneAtCapacity"},
};

} // namespace

int32_t SSO_API::startNetwork(int32_t command, uint32_t flags, Container* results, Completion callback)
{
    return runCall(kStartNetwork, command, flags, results, callback);
}

// Three cases: already started returns 0, stopped is set back to started, and anything else goes
// through the full fetch. The switch is turned on before the state is looked at, so this happens
// in each case.
int32_t SSO_API::startNetworkBody(int32_t command, uint32_t flags, Container*)
{
    PortvaneClient* discovery = HeapSingleton<PortvaneClient>::getInstance();
    if (discovery == nullptr)
        return -110;
    discovery->networkSwitch.setState(kNetworkSwitchOn);
    if (discovery->networkState == kNetworkStarted)
        return 0;
    // A restart runs its discovery through the state machine; the first start its own loop.
    if (discovery->networkState == kNetworkStopped) {
        discovery->networkState.setState(kNetworkStarted);
        return 0;
    }
    return fullNetworkStart(command, flags);
}

// Returns 0 once the definitions are retrieved, the matching row's result when the client is
// blocked, and otherwise -110. The network counts as started only in the first case.
int32_t SSO_API::fullNetworkStart(int32_t command, uint32_t flags)
{
    PortvaneClient* discovery = HeapSingleton<PortvaneClient>::getInstance();
    CommonFace* common = CommonFace::peek();
    if (common != nullptr) {
        // These overrides last until the restore calls at the end. A return added in between would
        // leave the forced debug and log settings in place.
        common->forceDebugMode(true, false, true);
        common->forceRestLogToFile(true);
        common->forceLogLevel(0);
    }
    // Leaves room for one last request. With timeouts of 60, 20 and 10 the budget is 30: a try
    // begun at 29 can take its full 30 and still end at 59. With a budget of 0 or less no try is
    // made.
    const int64_t budget =
        static_cast<int64_t>(discovery->m_operationTimeout) - discovery->m_requestTimeout - discovery->m_connectTimeout;
    const int64_t started = Utility::getTime();
    bool retrieved = false;
    for (int32_t attempt = 0; attempt < kMaxAttempts; ++attempt) {
        const int64_t now = Utility::getTime();
        // A clock that runs backwards counts as the budget spent.
        if (now < started || now - started >= budget)
            break;
        int32_t state = 0;
        const int32_t fetched = discovery->retrieveServiceDefs(state);
        retrieved = state == PortvaneClient::kStateServiceDefsRetrieved;
        // Retrying ends on success, on -5 and when the client is blocked; other outcomes wait and
        // try again.
        if (fetched == -5 || retrieved || discovery->isBlocked())
            break;
        std::this_thread::sleep_for(
            std::chrono::seconds(discovery->m_sleepDuration > 0 ? discovery->m_sleepDuration : 0));
    }
    // Runs even after a failed fetch, and before the getString calls that build the blocked
    // dialogue.
    internalLoadStrings(command, flags);
    int32_t result = 0;
    if (!retrieved) {
        result = -110;
        for (const BlockedState& row : kBlockedStates) {
            if (row.portvaneStatus != discovery->state())
                continue;
            result = row.result;
            // Only the dialogue depends on the silent flag and the display switch. The row's
            // result has already been set and is returned either way.
            if ((flags & COMMON_SILENT) == 0 && this->*row.display) {
                Logger::log(1, "ConnectionStatus:: Result: %s, flags: %08x, offline: true", row.resultName, flags);
                // The text is chosen in three steps: the service's own message, then the string
                // behind its label, then the row's default.
                string body = discovery->m_uiMessage;
                if (body.empty() && !discovery->m_uiLabel.empty())
                    body = getString(discovery->m_uiLabel.c_str());
                if (body.empty())
                    body = getString(row.defaultBody);
                SSO_Listener* target = listenerFor(flags);
                const bool platform = (flags & TAMBER_LOGON_PLATFORM) != 0;
                if (target == &pollingReceiver && platform)
                    pollingReceiver.platformConnectionStatus(getString("Status_Title_Portvane").c_str(), body.c_str(),
                                                             getString("Status_Buttons").c_str());
                else if (target != nullptr)
                    target->ConnectionStatus(getString("Status_Title_Portvane").c_str(), body.c_str(),
                                             getString("Status_Buttons").c_str());
            }
        }
    }
    if (result >= 0)
        discovery->networkState = kNetworkStarted;
    if (common != nullptr) {
        common->restoreDebugMode();
        common->restoreRestLogToFile();
        common->restoreLogLevel();
    }
    return result;
}

// The switch is turned off even when the network was not started and -1 is returned. The stopped
// state left behind is what lets the next start skip the full fetch.
int32_t SSO_API::stopNetwork()
{
    PortvaneClient* discovery = HeapSingleton<PortvaneClient>::getInstance();
    if (discovery == nullptr)
        return -1;
    discovery->networkSwitch.setState(kNetworkSwitchOff);
    if (discovery->networkState == kNetworkStarted) {
        discovery->networkState.setState(kNetworkStopped);
        return 0;
    }
    Logger::log(2, "SSO_API::stopNetwork() failed since network was not started.");
    return -1;
}

} // namespace tamber
