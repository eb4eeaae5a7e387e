// The one empty string of the process. Strings made by the gameplay library point at it too
// (through the export), so every test for "shared empty" agrees across the module boundary.
#include <cstddef>

#include "Types/String/BasicT.h"

namespace
{

struct EmptyBasicString
{
    String::BasicHeader header;
    char16_t chars[4]; // a zero narrow character and a zero UTF-16 unit alike
};
static_assert(offsetof(EmptyBasicString, chars) == sizeof(String::BasicHeader),
              "the characters follow the header directly");

// Constant-initialised and read-only: usable before any static constructor has run, and a
// stray write faults instead of corrupting every empty string of the process.
constinit const EmptyBasicString g_EmptyBasicString = {{0, 0}, {0, 0, 0, 0}};

} // namespace

extern "C" char* EXP_GetEmptyBasicString() noexcept
{
    return const_cast<char*>(reinterpret_cast<const char*>(g_EmptyBasicString.chars));
}
