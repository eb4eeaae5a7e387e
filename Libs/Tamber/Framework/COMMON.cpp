/*
 * Maps failed answers to result codes, applies configured paths and works out the connection mode
 * from state held by the request, discovery and sign-on APIs. The mapping and the mode both take
 * the first match, so the order of their tests is part of the result.
 */
#include "Tamber/Framework/COMMON.h"

#include "Tamber/Framework/ErrorCodes.h"
#include "Tamber/Framework/FilepathManager.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/Portvane/PortvaneClient.h"
#include "Tamber/Framework/Rest/RestRequest.h"
#include "Tamber/Framework/Singleton.h"
#include "Tamber/SSO/SSO_API.h"

namespace tamber {

int32_t COMMON::resultFromResponse(Container& response, const char* operation)
{
    const int32_t code = ErrorCodes::getCode(response);
    const int32_t detailed = ErrorCodes::getDetailCode(response);
    struct Rule {
        bool applies;
        const char* text;
        int32_t result;
    };
    // The first rule that applies wins: the detailed code before the general one.
    const Rule rules[] = {
        {detailed == 10006 || detailed == 10012 || detailed == 10018, "Invalid config or command", -101},
        {detailed == -2003, "Invalid context", -112},
        {detailed == 10009, "Not found", -100},
        {code == 1000 || detailed == 10011, "One or more invalid parameters", -103},
        {detailed == 10008, "Failed", -104},
        {code == 0, nullptr, -101},
        {true, "Failed", -1},
    };
    // Code 1000 with detailed code 10009 gives -100, as the detailed rule stands earlier. The last
    // rule applies to everything, so the loop always returns.
    for (const Rule& rule : rules) {
        if (!rule.applies)
            continue;
        if (rule.text != nullptr)
            ErrorCodes::report(0, operation, rule.text, response);
        return rule.result;
    }
    return -1;
}

void COMMON::onClientConfig(Container* config)
{
    // Reopened only after the new paths are in place, and only when applyConfig returned true.
    if (config != nullptr && FilepathManager::GetInstance().applyConfig(*config, true))
        Logger::GetInstance().reopen();
}

int32_t COMMON::getConnectionMode(bool* accepted, bool* anonymous)
{
    bool online = false;
    int32_t networkState = 0;
    int32_t listenerState = 0;
    if (RestRequest* rest = HeapSingleton<RestRequest>::getInstance())
        online = rest->initialised != 0 && rest->online != 0;
    // Without an initialised discovery client both states stay 0, which matches none of the
    // failure tests below.
    if (PortvaneClient* discovery = HeapSingleton<PortvaneClient>::getInstance(); discovery && discovery->initialised) {
        networkState = discovery->networkState;
        listenerState = discovery->listenerState;
    }
    bool first = false;
    bool second = true;
    // Bit 22 of flags turns this off; before initialisation it stays true.
    if (initialised)
        second = (flags & 0x400000u) == 0;

    // Remains when signed out, offline and no other case matches.
    int32_t mode = -5;
    SSO_API* sso = HeapSingleton<SSO_API>::getInstance();
    const bool signOnReady = sso != nullptr && sso->initialised != 0;
    // A sign-on outranks network failures: networkState -2 with loginState 1, a logon that was not
    // cached and no connection gives 2, not -2.
    if (signOnReady && sso->loginState > 0) {
        if (sso->accountType == 1)
            second = true;
        first = sso->accountType == 2 || sso->accountType == 3;
        mode = sso->lastLogonCached ? 1 : (online ? 4 : 2);
    } else {
        if (signOnReady)
            first = sso->offlineTermsAccepted != 0;
        // Failures come before the accepted terms, and those before being online: terms accepted
        // while online give 0, not 3.
        if (signOnReady && sso->refusedOtherPlatform)
            mode = -4;
        else if (networkState == -2)
            mode = -2;
        else if (networkState == -3)
            mode = -1;
        else if (listenerState == -4)
            mode = -3;
        else if (first)
            mode = 0;
        else if (online)
            mode = 3;
    }
    if (accepted != nullptr)
        *accepted = first;
    if (anonymous != nullptr)
        *anonymous = second;
    return mode;
}

} // namespace tamber
