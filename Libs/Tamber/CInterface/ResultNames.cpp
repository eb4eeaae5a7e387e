// One name table per result family; a code outside its table gets the family's fallback.
#include <cstdint>
#include <span>

#include "Tamber/CInterface/TamberC.h"

namespace {

struct CodeName {
    int32_t code;
    const char* name;
};

const char* lookup(std::span<const CodeName> table, int32_t code, const char* fallback)
{
    for (const CodeName& entry : table)
        if (entry.code == code)
            return entry.name;
    return fallback;
}

constexpr CodeName kCommon[] = {
    {0, "COMMON_SUCCESS"},
    {1, "COMMON_SUCCESS_OFFLINE_MODE"},
    {2, "COMMON_SUCCESS_POLLING_STARTED"},
    {3, "COMMON_SUCCESS_POLLING_CONTINUE"},
    {4, "COMMON_SUCCESS_WAITING_EVENT"},
    {5, "COMMON_SUCCESS_NOTHING_TO_DISPATCH"},
    {6, "COMMON_SUCCESS_PARTIAL"},
    {-1, "COMMON_FAILED"},
    {-2, "COMMON_FAILED_NOT_FOUND"},
    {-3, "COMMON_FAILED_INTERNAL_SERVER_ERROR"},
    {-4, "COMMON_FAILED_INVALID_SERVER_RESPONSE"},
    {-5, "COMMON_FAILED_INVALID_PARAMETERS"},
    {-6, "COMMON_FAILED_INVALID_CREDENTIALS"},
    {-7, "COMMON_FAILED_INVALID_APP_ID"},
    {-8, "COMMON_FAILED_API_BUSY"},
    {-9, "COMMON_FAILED_APP_BLOCKED"},
    {-10, "COMMON_FAILED_NOT_LOGGED_IN"},
    {-11, "COMMON_FAILED_OUT_OF_MEMORY"},
    {-12, "COMMON_FAILED_OFFLINE"},
    {-13, "COMMON_FAILED_API_NOT_INITIALIZED"},
    {-14, "COMMON_FAILED_INVALID_CONTEXT"},
    {-15, "COMMON_FAILED_AT_CAPACITY"},
    {-16, "COMMON_FAILED_INVALID_XBOX_CONTEXT"},
    {-17, "COMMON_FAILED_WHITELIST"},
};

constexpr CodeName kTelemetry[] = {
    {0, "TELEMETRY_SUCCESS"},
    {1, "TELEMETRY_SUCCESS_FLUSH"},
    {2, "TELEMETRY_SUCCESS_FLUSH_FORCED"},
    {3, "TELEMETRY_SUCCESS_DISCARDED"},
    {4, "TELEMETRY_SUCCESS_DISABLED_BY_SERVER"},
    {5, "TELEMETRY_SUCCESS_REJECTED_BY_SAMPLING"},
    {6, "TELEMETRY_POLLING_STARTED"},
    {7, "TELEMETRY_SUCCESS_REJECTED_BY_PRIORITY"},
    {-1, "TELEMETRY_FAILED"},
    {-2, "TELEMETRY_FAILED_EMPTY_EVENT_NAME"},
    {-3, "TELEMETRY_FAILED_NO_PLAYER_ID"},
    {-4, "TELEMETRY_FAILED_NOT_FOUND"},
    {-5, "TELEMETRY_FAILED_INTERNAL_SERVER_ERROR"},
    {-6, "TELEMETRY_FAILED_INVALID_SERVER_RESPONSE"},
    {-7, "TELEMETRY_FAILED_INVALID_PARAMETERS"},
    {-8, "TELEMETRY_FAILED_INVALID_CREDENTIALS"},
    {-9, "TELEMETRY_FAILED_INVALID_APP_ID"},
    {-10, "TELEMETRY_FAILED_API_BUSY"},
    {-11, "TELEMETRY_FAILED_APP_BLOCKED"},
    {-12, "TELEMETRY_FAILED_NOT_LOGGED_IN"},
    {-13, "TELEMETRY_FAILED_OUT_OF_MEMORY"},
    {-14, "TELEMETRY_FAILED_OFFLINE"},
    {-15, "TELEMETRY_FAILED_API_NOT_INITIALIZED"},
    {-16, "TELEMETRY_FAILED_INVALID_CONTEXT"},
    {-17, "TELEMETRY_FAILED_AT_CAPACITY"},
    {-18, "TELEMETRY_FAILED_WHITELIST"},
};

constexpr CodeName kSso[] = {
    {0, "SSO_SUCCESS"},
    {1, "SSO_SUCCESS_LOGOFF"},
    {2, "SSO_SUCCESS_LOGOFF_OFFLINE"},
    {3, "SSO_SUCCESS_VERIFIED"},
    {4, "SSO_SUCCESS_NEW_ACCOUNT"},
    {5, "SSO_SUCCESS_ANONYMOUS"},
    {6, "SSO_SUCCESS_LINK_FAILED"},
    {7, "SSO_SUCCESS_UNLINK_FAILED"},
    {8, "SSO_SUCCESS_CREATE_LINK_FAILED"},
    {9, "SSO_SUCCESS_CACHED_RESULTS"},
    {10, "SSO_SUCCESS_PLATFORM_ALREADY_LINKED"},
    {11, "SSO_SUCCESS_FULL_ALREADY_LINKED"},
    {12, "SSO_SUCCESS_NOT_OLD_ENOUGH"},
    {13, "SSO_SUCCESS_UPGRADE_FAILED"},
    {14, "SSO_POLLING_STARTED"},
    {15, "SSO_POLLING_CONTINUE"},
    {16, "SSO_WAITING_EVENT"},
    {17, "SSO_SUCCESS_NOT_VERIFIED"},
    {18, "SSO_NOTHING_TO_DISPATCH"},
    {-1, "SSO_FAILED"},
    {-2, "SSO_FAILED_NO_NEW_ACCOUNTS"},
    {-3, "SSO_FAILED_INVALID_CREDENTIALS"},
    {-4, "SSO_FAILED_LOCKED"},
    {-5, "SSO_FAILED_NOT_VERIFIED"},
    {-6, "SSO_FAILED_NOT_LOGGED_IN"},
    {-7, "SSO_FAILED_ALREADY_LOGGED_IN"},
    {-8, "SSO_FAILED_API_BUSY"},
    {-9, "SSO_FAILED_OFFLINE"},
    {-10, "SSO_FAILED_OFFLINE_NO_STATUS"},
    {-11, "SSO_FAILED_PLATFORM_ALREADY_LINKED"},
    {-12, "SSO_FAILED_FULL_ALREADY_LINKED"},
    {-13, "SSO_FAILED_MUST_BE_INTERACTIVE"},
    {-14, "SSO_FAILED_APP_BLOCKED"},
    {-15, "SSO_FAILED_USER_BANNED"},
    {-16, "SSO_FAILED_INVALID_PARAMETERS"},
    {-17, "SSO_FAILED_MUST_AGREE"},
    {-18, "SSO_FAILED_NOT_OLD_ENOUGH"},
    {-19, "SSO_FAILED_INVALID_CONTEXT"},
    {-20, "SSO_FAILED_API_NOT_INITIALIZED"},
    {-21, "SSO_FAILED_OUT_OF_MEMORY"},
    {-22, "SSO_FAILED_INVALID_APP_ID"},
    {-23, "SSO_FAILED_INVALID_SERVER_RESPONSE"},
    {-24, "SSO_FAILED_INTERNAL_SERVER_ERROR"},
    {-25, "SSO_FAILED_NOT_FOUND"},
    {-26, "SSO_FAILED_OFFLINE_TOS_ACCEPTED"},
    {-27, "SSO_FAILED_AT_CAPACITY"},
    {-28, "SSO_FAILED_WHITELIST"},
};

constexpr CodeName kDispatch[] = {
    {0, "DISPATCH_SUCCESS"},
    {1, "DISPATCH_POLLING_STARTED"},
    {2, "DISPATCH_POLLING_CONTINUE"},
    {3, "DISPATCH_WAITING_EVENT"},
    {4, "DISPATCH_NOTHING_TO_DISPATCH"},
    {-1, "DISPATCH_FAILED"},
    {-2, "DISPATCH_FAILED_RECURSIVE"},
};

constexpr CodeName kAccountTypes[] = {
    {0, "ACCOUNT_TYPE_INVALID"},
    {1, "ACCOUNT_TYPE_ANONYMOUS"},
    {2, "ACCOUNT_TYPE_PLATFORM"},
    {3, "ACCOUNT_TYPE_FULL"},
};

constexpr CodeName kLoggedInStates[] = {
    {0, "OFFLINE"},
    {1, "LOGGED_IN"},
    {2, "LOGGED_IN_OFFLINE"},
};

} // namespace

extern "C" {

const char* Common_ResultName(int32_t code)
{
    return lookup(kCommon, code, "COMMON_UNHANDLED_RESULT");
}

const char* Telemetry_ResultName(int32_t code)
{
    return lookup(kTelemetry, code, "TELEMETRY_UNHANDLED_RESULT");
}

const char* SSO_ResultName(int32_t code)
{
    return lookup(kSso, code, "SSO_UNHANDLED_RESULT");
}

const char* Dispatch_ResultName(int32_t code)
{
    return lookup(kDispatch, code, "DISPATCH_UNHANDLED_RESULT");
}

const char* SSO_AccountTypeName(int32_t value)
{
    return lookup(kAccountTypes, value, "ACCOUNT_TYPE_INVALID");
}

const char* SSO_LoggedInStateName(int32_t value)
{
    return lookup(kLoggedInStates, value, "OFFLINE");
}

} // extern "C"
