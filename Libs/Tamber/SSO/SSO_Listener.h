#pragma once
// Stand-in: the single sign-on listener as the C interface's bridge implements it; the SDK
// asks its questions through these slots once the sign-on flow exists.
#include <cstdint>

namespace tamber {

class Container;

class SSO_Listener {
public:
    virtual ~SSO_Listener() = default;
    virtual int32_t GetMenuChoice(const char* a, const char* b, const char* c, Container* info) = 0;
    virtual int32_t GetLogonInfo(const char* a, const char* b, const char* c, Container* info) = 0;
    virtual int32_t GetPlatformInfo(Container* info) = 0;
    virtual int32_t GetNewAccountInfo(const char* a, const char* b, const char* c, Container* info) = 0;
    virtual int32_t GetDOBInfo(const char* a, const char* b, const char* c, Container* info) = 0;
    virtual int32_t GetTOSAccept(const char* a, const char* b, const char* c, Container* info) = 0;
    virtual int32_t GetLegalAccept(const char* a, const char* b, const char* c, Container* documents,
                                   Container* info) = 0;
    virtual int32_t ConnectionStatus(const char* a, const char* b, const char* c) = 0;
    virtual int32_t LoggedOff(const char* a, const char* b, const char* c) = 0;
    virtual int32_t SetBusyStatus(const char* a, uint8_t busy, float progress) = 0;
};

} // namespace tamber
