#pragma once
// What the bridge's files share: the answer texts and codes of the SDK's questions and calls,
// and the one bridge the SDK's callbacks, which carry no user data, reach.
#include <cstdint>

namespace OmbrelLive
{
class MyZephBridge;

namespace MyZephShared
{
// The bridge that runs, or null.
MyZephBridge* Current();

// The answer "status" texts of the SDK's logon questions.
inline constexpr const char* kStatusCancel = "0";
inline constexpr const char* kStatusNewAccount = "1";
inline constexpr const char* kStatusCreate = "2";
inline constexpr const char* kStatusCredentials = "3";
inline constexpr const char* kStatusPlatform = "4";

// SSO_Logon and SSO_Logoff, and the session calls: queued, the completion follows.
inline constexpr int32_t kSsoQueued = 14;
inline constexpr int32_t kSessionQueued = 1;

// The login status's logon types.
inline constexpr int32_t kLogonTypePlatform = 4;
inline constexpr int32_t kLogonTypeLogout = 3;
inline constexpr int32_t kLogonTypeLink = 5;
inline constexpr int32_t kLogonTypeUnlink = 6;
inline constexpr int32_t kLogonTypeUpgrade = 7;

// The SDK's account types (1 anonymous, 2 platform, 3 full) as the client's (1, 3, 2).
inline int32_t ClientAccountType(int32_t sdkType)
{
    switch (sdkType)
    {
    case 1:
        return 1;
    case 2:
        return 3;
    case 3:
        return 2;
    default:
        return 0;
    }
}

inline const char* Text(const char* text)
{
    return text ? text : "";
}

} // namespace MyZephShared
} // namespace OmbrelLive
