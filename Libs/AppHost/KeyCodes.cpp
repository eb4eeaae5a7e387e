/*
 * Maps a key code to its name through a table expanded from APPHOST_KEY_CODES, whose order must
 * match the code values; out-of-range codes give null.
 */
#include "AppHost/HostEvent.h"

namespace AppHost
{
namespace
{
constexpr const char* kKeyCodeNames[] = {
#define APPHOST_KEY_NAME(name) #name,
    APPHOST_KEY_CODES(APPHOST_KEY_NAME)
#undef APPHOST_KEY_NAME
};
static_assert(sizeof(kKeyCodeNames) / sizeof(kKeyCodeNames[0]) == kKeyCodeCount, "one name per key code");
} // namespace

const char* GetKeyCodeName(int32_t keyCode)
{
    return keyCode >= 0 && keyCode < kKeyCodeCount ? kKeyCodeNames[keyCode] : nullptr;
}
} // namespace AppHost
