#pragma once
// Who answers the sign-on API's questions: the application (through the C interface's bridge)
// or, for calls running on the command thread, the queued form that turns each question into
// a dispatch-queue UI item. Titles, bodies and button lists come from the "sso" strings; the
// application writes the user's answer into the answer container.
#include <cstdint>

namespace tamber {

class Container;

class SSO_Listener {
public:
    virtual ~SSO_Listener() = default;
    virtual int32_t GetMenuChoice(const char* title, const char* body, const char* buttons, Container* answer) = 0;
    virtual int32_t GetLogonInfo(const char* title, const char* body, const char* buttons, Container* answer) = 0;
    virtual int32_t GetPlatformInfo(Container* answer) = 0;
    virtual int32_t GetNewAccountInfo(const char* title, const char* body, const char* buttons, Container* answer) = 0;
    virtual int32_t GetDOBInfo(const char* title, const char* body, const char* buttons, Container* answer) = 0;
    virtual int32_t GetTOSAccept(const char* title, const char* body, const char* buttons, Container* answer) = 0;
    virtual int32_t GetLegalAccept(const char* title, const char* body, const char* buttons, Container* documents,
                                   Container* answer) = 0;
    virtual int32_t ConnectionStatus(const char* title, const char* body, const char* buttons) = 0;
    virtual int32_t LoggedOff(const char* title, const char* body, const char* buttons) = 0;
    virtual int32_t SetBusyStatus(const char* text, uint8_t show, float timeoutSeconds) = 0;
};

} // namespace tamber
