#pragma once
// The SDK's request header lent to a caller's own container for one exchange, for the calls
// whose message is the caller's container. A "header" of the caller's own is set aside
// meanwhile and put back afterwards, so the container leaves the call as it came.
#include "Tamber/Framework/Container.h"

namespace tamber {

class Message;

class LentHeader {
public:
    LentHeader(Message& message, Container& request);
    ~LentHeader();
    LentHeader(const LentHeader&) = delete;
    LentHeader& operator=(const LentHeader&) = delete;

private:
    Message& m_message;
    Container& m_request;
    Container* m_aside = nullptr;
    bool m_lent = false;
};

} // namespace tamber
