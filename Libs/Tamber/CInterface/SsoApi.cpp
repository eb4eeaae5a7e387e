// The single sign-on family of the C interface: the state of the current logon copied into
// caller buffers. The logon flow itself comes with the sign-on service.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Tamber/CInterface/TamberC.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/Keys.h"
#include "Tamber/Framework/Singleton.h"
#include "Tamber/SSO/SSO_API.h"

namespace {

// At most size - 1 characters, the rest of the buffer zero.
char* CopyOut(const char* text, char* buffer, uint32_t size)
{
    if (buffer == nullptr || size == 0)
        return buffer;
    const size_t copied = std::min<size_t>(std::strlen(text), size - 1);
    std::memcpy(buffer, text, copied);
    std::memset(buffer + copied, 0, size - copied);
    return buffer;
}

} // namespace

extern "C" {

char* SSO_GetPlayerId(char* buffer, uint32_t size)
{
    tamber::SSO_API* sso = tamber::HeapSingleton<tamber::SSO_API>::peekInstance();
    // An SDK that never logged on has no player: the service's "undef" stands for it.
    const char* id = sso != nullptr && !sso->getPlayerId().empty() ? sso->getPlayerId().c_str()
                                                                   : tamber::keys::k_undef.c_str();
    return CopyOut(id, buffer, size);
}

char* SSO_LookupJsonText(const char* json, int32_t index, char* buffer, uint32_t size)
{
    if (json == nullptr || buffer == nullptr || size == 0)
        return nullptr;
    tamber::Container parsed;
    tamber::string text;
    char key[16];
    std::snprintf(key, sizeof key, "%d", index);
    if (!parsed.parseJson(json) || parsed.findString(tamber::staticstring(key), text) == tamber::Container::end())
        return CopyOut("", buffer, size);
    return CopyOut(text.c_str(), buffer, size);
}

char* SSO_LookupJsonText2(const char* json, int32_t index, char* buffer, uint32_t size)
{
    return SSO_LookupJsonText(json, index, buffer, size);
}

} // extern "C"
