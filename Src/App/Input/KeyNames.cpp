/*
 * Builds the key-name table at compile time from the host's key-code list and looks it up both
 * ways. MakeKeyName turns each list entry into its text, the asserts check the count and some
 * sample entries during the build, and both lookup functions read the same constant array.
 * FindKeyName can return the count's index 165, so callers that want a key must rule it out.
 */
#include "App/Input/KeyNames.h"

#include "AppHost/HostEvent.h"

#include <cstring>

namespace App
{
namespace
{
struct KeyName
{
    char text[40];
};

// "LOC_OPTIONS_KEY_<name>"; the controller buttons are "LOC_OPTIONS_PAD_<button>".
constexpr KeyName MakeKeyName(const char* name)
{
    // Zero-filled, so the copied text ends in a null without writing one; the 16 prefix characters
    // leave room for 23 more.
    KeyName out{};
    const char* prefix = "LOC_OPTIONS_KEY_";
    if (name[0] == 'P' && name[1] == 'A' && name[2] == 'D' && name[3] == '_')
    {
        prefix = "LOC_OPTIONS_PAD_";
        name += 4;
    }
    size_t n = 0;
    for (; *prefix; ++prefix)
        out.text[n++] = *prefix;
    for (; *name; ++name)
        out.text[n++] = *name;
    return out;
}

constexpr KeyName kKeyNames[] = {
#define APP_KEY_NAME(name) MakeKeyName(#name),
    APPHOST_KEY_CODES(APP_KEY_NAME)
#undef APP_KEY_NAME
        MakeKeyName("NUM_KEYS"),
};
static_assert(sizeof(kKeyNames) / sizeof(kKeyNames[0]) == kKeyNameCount, "one name per key code and the count");

constexpr bool Equal(const char* a, const char* b)
{
    for (; *a && *a == *b; ++a, ++b)
    {
    }
    return *a == *b;
}
static_assert(Equal(kKeyNames[AppHost::KEY_MEDIA_PLAY_PAUSE].text, "LOC_OPTIONS_KEY_MEDIA_PLAY_PAUSE"));
static_assert(Equal(kKeyNames[AppHost::KEY_PAD_A].text, "LOC_OPTIONS_PAD_A"));
static_assert(Equal(kKeyNames[AppHost::KEY_X].text, "LOC_OPTIONS_KEY_X"));
static_assert(Equal(kKeyNames[kKeyNameCountIndex].text, "LOC_OPTIONS_KEY_NUM_KEYS"));
} // namespace

const char* GetKeyName(int32_t index)
{
    return index >= 0 && index < kKeyNameCount ? kKeyNames[index].text : nullptr;
}

int32_t FindKeyName(const char* text, size_t length)
{
    if (!text)
        return -1;
    for (int32_t i = 0; i < kKeyNameCount; ++i)
    {
        const char* name = kKeyNames[i].text;
        // Lengths are compared first, as text need not end in a null and memcmp must not read past
        // it.
        if (std::strlen(name) == length && std::memcmp(name, text, length) == 0)
            return i;
    }
    return -1;
}
} // namespace App
