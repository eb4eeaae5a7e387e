// The single sign-on family of the C interface. Stand-in: only the player id, answered as an
// SDK that never logged on holds it, until the sign-on service exists.
#include <algorithm>
#include <cstring>

#include "Tamber/CInterface/TamberC.h"
#include "Tamber/Framework/Keys.h"

char* SSO_GetPlayerId(char* buffer, uint32_t size)
{
    if (!buffer || size == 0)
        return buffer;
    const char* undefined = tamber::keys::k_undef.c_str();
    const size_t copied = std::min<size_t>(std::strlen(undefined), size - 1);
    std::memcpy(buffer, undefined, copied);
    std::memset(buffer + copied, 0, size - copied);
    return buffer;
}
