#pragma once
// The request envelope {"header", "params"} every API sends: the header carries the call's
// context number (which the answer must echo), the library and product versions and the
// action; the caller adds its credentials and fills "params".
#include <cstdint>

#include "Tamber/Framework/Container.h"

namespace tamber {

class Message : public Container {
public:
    // A context of -1 takes the next request id (and is reported, as callers should pass one).
    Message(const char* service, const char* action, int32_t actionVersion, int32_t appContext);

    Container* header() { return m_header; }
    Container* params() { return m_params; }
    int32_t appContext() const { return m_appContext; }

    // Credentials: one of the three forms per message.
    void setTokenSelector(int32_t selector);
    void setSessionId(const char* sessionId);
    void setAppCredentials(const char* publicId, const char* secret, const char* portvaneSecret);

private:
    Container* m_header = nullptr;
    Container* m_params = nullptr;
    int32_t m_appContext = -1;
};

} // namespace tamber
