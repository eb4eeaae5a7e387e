#include "Tamber/Framework/SignedOnPlayer.h"

namespace tamber {

const char* ssoAccountTypeName(int32_t accountType)
{
    switch (accountType) {
    case 1:
        return "TAMBER_ACCOUNT_TYPE_ANONYMOUS";
    case 2:
        return "TAMBER_ACCOUNT_TYPE_PLATFORM";
    case 3:
        return "TAMBER_ACCOUNT_TYPE_FULL";
    default:
        return "TAMBER_ACCOUNT_TYPE_INVALID";
    }
}

const char* ssoLoginStateName(int32_t state)
{
    switch (state) {
    case 1:
        return "TAMBER_LOGGED_IN";
    case 2:
        return "TAMBER_LOGGED_IN_OFFLINE";
    default:
        return "TAMBER_OFFLINE";
    }
}

} // namespace tamber
