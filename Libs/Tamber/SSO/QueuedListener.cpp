// The listener of calls running on the command thread: each question becomes a UI item with
// wait set, so the command thread sleeps until the application's pump has answered it (or the
// SDK shuts down, which ends every wait).
#include "Tamber/Portvane/PortvaneClient.h"
#include "Tamber/SSO/SSO_API.h"

namespace tamber {

namespace {

int32_t dispatcher()
{
    const SSO_API* sso = HeapSingleton<SSO_API>::peekInstance();
    return sso != nullptr ? sso->dispatcherId() : 0;
}

// The texts live on this frame: the item only points at them while the caller waits.
int32_t ask(int32_t value, int32_t state, const char* title, const char* body, const char* buttons,
            Container* documents, Container* answer)
{
    string first(title != nullptr ? title : "");
    string second(body != nullptr ? body : "");
    string third(buttons != nullptr ? buttons : "");
    string* texts[4] = {&first, &second, &third, nullptr};
    const bool queued =
        DispatchCommand::GetInstance().AddUICommand(value, state, dispatcher(), true, documents, answer, texts, false);
    return queued ? 0 : -1;
}

} // namespace

int32_t SSO_API::UiPollingReceiver::GetMenuChoice(const char* title, const char* body, const char* buttons,
                                                  Container* answer)
{
    return ask(0, 2, title, body, buttons, nullptr, answer);
}

int32_t SSO_API::UiPollingReceiver::GetLogonInfo(const char* title, const char* body, const char* buttons,
                                                 Container* answer)
{
    return ask(1, 3, title, body, buttons, nullptr, answer);
}

int32_t SSO_API::UiPollingReceiver::GetPlatformInfo(Container* answer)
{
    const bool queued =
        DispatchCommand::GetInstance().AddUICommand(1, 4, dispatcher(), true, nullptr, answer, nullptr, false);
    return queued ? 0 : -1;
}

int32_t SSO_API::UiPollingReceiver::GetNewAccountInfo(const char* title, const char* body, const char* buttons,
                                                      Container* answer)
{
    return ask(1, 5, title, body, buttons, nullptr, answer);
}

int32_t SSO_API::UiPollingReceiver::GetDOBInfo(const char* title, const char* body, const char* buttons,
                                               Container* answer)
{
    return ask(1, 6, title, body, buttons, nullptr, answer);
}

int32_t SSO_API::UiPollingReceiver::GetTOSAccept(const char* title, const char* body, const char* buttons,
                                                 Container* answer)
{
    return ask(1, 7, title, body, buttons, nullptr, answer);
}

int32_t SSO_API::UiPollingReceiver::GetLegalAccept(const char* title, const char* body, const char* buttons,
                                                   Container* documents, Container* answer)
{
    return ask(1, 8, title, body, buttons, documents, answer);
}

int32_t SSO_API::UiPollingReceiver::ConnectionStatus(const char* title, const char* body, const char* buttons)
{
    return ask(1, 9, title, body, buttons, nullptr, nullptr);
}

int32_t SSO_API::UiPollingReceiver::platformConnectionStatus(const char* title, const char* body, const char* buttons)
{
    const SSO_API* sso = HeapSingleton<SSO_API>::peekInstance();
    if (sso != nullptr && !sso->displayOfflineStatusNoNetworking && sso->getNetworkSwitch() != 0)
        return -1;
    return ConnectionStatus(title, body, buttons);
}

int32_t SSO_API::UiPollingReceiver::LoggedOff(const char* title, const char* body, const char* buttons)
{
    return ask(2, 10, title, body, buttons, nullptr, nullptr);
}

int32_t SSO_API::UiPollingReceiver::SetBusyStatus(const char* text, uint8_t show, float timeoutSeconds)
{
    string line(text != nullptr ? text : "");
    string* texts[2] = {&line, nullptr};
    const bool queued = DispatchCommand::GetInstance().AddTimedUICommand(0, kBusyState, dispatcher(), false, texts,
                                                                         show != 0, timeoutSeconds, false);
    return queued ? 0 : -1;
}

} // namespace tamber
