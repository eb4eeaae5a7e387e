#pragma once
// The names the client object's log lines give the online client's codes.
#include <cstdint>
#include <iterator>

namespace OmbrelLive
{
namespace Detail
{
struct NameRow
{
    int32_t value;
    const char* name;
};
template <size_t N> constexpr const char* Lookup(const NameRow (&rows)[N], int32_t value, const char* other)
{
    for (const NameRow& row : rows)
        if (row.value == value)
            return row.name;
    return other;
}
inline constexpr NameRow kAccountTypes[] = {{1, "Anonymous"}, {2, "Full"}, {3, "Platform"}};
inline constexpr NameRow kLogonTypes[] = {{0, "Login"},         {1, "SilentLogin"},   {2, "CreateAccount"},
                                          {3, "Logout"},        {4, "PlatformLogin"}, {5, "LinkAccount"},
                                          {6, "UnLinkAccount"}, {7, "UpgradeAccount"}};
inline constexpr NameRow kClientStates[] = {
    {0, "Stopped"},     {1, "PreRun"},   {2, "Running"}, {3, "FirstConnect"}, {4, "WaitingForServerConnection"},
    {5, "KeyExchange"}, {6, "ShutDown"}, {7, "Retry"}};
inline constexpr NameRow kUserStates[] = {{0, "LoggedOut"}, {1, "LoggingIn"}, {2, "LoggedIn"}, {3, "Error"}};
inline constexpr NameRow kDataResults[] = {{0, "Success"},
                                           {1, "InternalError"},
                                           {2, "NoPermission"},
                                           {3, "InvalidAccessToken"},
                                           {4, "InvalidRequestID"},
                                           {5, "BadRequest"},
                                           {6, "KeyAlreadyExists"},
                                           {7, "KeyDoesNotExist"},
                                           {8, "ReceiveOperationInProgress"},
                                           {9, "SendOperationInProgress"},
                                           {10, "RemoveFailed"}};
inline constexpr NameRow kListResults[] = {
    {0, "Success"}, {1, "InternalError"}, {2, "NoPermission"}, {3, "InvalidAccessToken"}};
} // namespace Detail

constexpr const char* AccountTypeName(int32_t v)
{
    return Detail::Lookup(Detail::kAccountTypes, v, "Unknown");
}
constexpr const char* LogonTypeName(int32_t v)
{
    return Detail::Lookup(Detail::kLogonTypes, v, "Unknown");
}
constexpr const char* ClientStateName(int32_t v)
{
    return Detail::Lookup(Detail::kClientStates, v, "Unknown State");
}
constexpr const char* UserStateName(int32_t v)
{
    return Detail::Lookup(Detail::kUserStates, v, "Unknown UserState");
}
constexpr const char* KVPDataResultName(int32_t v)
{
    return Detail::Lookup(Detail::kDataResults, v, "Unknown");
}
constexpr const char* KVPListResultName(int32_t v)
{
    return Detail::Lookup(Detail::kListResults, v, "Unknown");
}

// The online client's own: connect-failure reasons in the order it numbers them, and one
// name for the success and the failure of every match request.
inline constexpr const char* kConnectFailureNames[] = {"Server Off Line",
                                                       "Too Many Connect Errors",
                                                       "Invalid Application ID",
                                                       "Invalid Sandbox",
                                                       "App not Authorized for Sandbox",
                                                       "Invalid IP",
                                                       "Black Listed IP",
                                                       "Disabled User",
                                                       "Bad myZeph ID",
                                                       "Internal Server Error",
                                                       "User Already Logged In",
                                                       "User Not Logged In",
                                                       "Bad Access Token",
                                                       "None"};
constexpr const char* ConnectFailureName(int32_t v)
{
    return v >= 0 && size_t(v) < std::size(kConnectFailureNames) ? kConnectFailureNames[v] : "Unknown";
}
constexpr const char* MatchResultName(int32_t v)
{
    return v == 0 ? "Success" : "Failure";
}

static_assert(LogonTypeName(5)[0] == 'L' && ClientStateName(8)[0] == 'U');
} // namespace OmbrelLive
