#pragma once
// Small readers and writers the session files share: typed lookups with defaults, the
// comma-separated id lists, the REST options of a session request and the masked e-mail.
#include <cstdint>
#include <string>
#include <vector>

#include "Tamber/Framework/Container.h"

namespace tamber {

inline int64_t readInt(Container& container, const char* key, int64_t fallback)
{
    int64_t value = fallback;
    container.findI64(staticstring(key), value);
    return value;
}

inline bool readBool(Container& container, const char* key, bool fallback)
{
    bool value = fallback;
    container.findBool(staticstring(key), value);
    return value;
}

inline std::string readText(Container& container, const char* key)
{
    string value;
    container.findString(staticstring(key), value);
    return std::string(value.c_str(), value.size());
}

inline bool hasKey(Container& container, const char* key)
{
    return container.exists(staticstring(key));
}

// Null when absent or of another type.
inline Container* readChild(Container& container, const char* key)
{
    Container* child = nullptr;
    container.findContainer(staticstring(key), child);
    return child;
}

// The texts between commas; empty ones are dropped, nothing is trimmed.
std::vector<std::string> splitIds(const std::string& list);

// "success" as a bool, or an integer other than 0.
bool readSuccess(Container& result);

// Request option 1 (the cache only) with the cache-only call flag, else 17.
inline uint32_t sessionRestOptions(uint32_t flags)
{
    return (flags & 0x10000000u) != 0 ? 0x01u : 0x11u;
}

// The first character and the domain: "p***@example.com".
std::string maskedEmail(const std::string& email);

// The result of a logon action (0 SSO to 6 REFRESH) from its exchange's flattened response.
int32_t logonOutcome(int32_t action, Container& response);

// Sends through the REST engine; -1 with the error fields when it cannot be had.
int32_t sendSessionRequest(const char* caller, const string& endpoint, Container& message, Container& response,
                           uint32_t options);

} // namespace tamber
