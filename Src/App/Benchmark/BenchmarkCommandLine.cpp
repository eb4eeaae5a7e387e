// "-benchmark" and its options.
#include "App/Benchmark/BenchmarkSystem.h"

#include "Platform/NumberConversion.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <strings.h>

namespace
{
constexpr size_t kMaxNameLength = 259;

// The text after "key=" (any case for the key), or null.
const char* ValueOf(const char* argument, const char* key)
{
    // The length includes the '=', so a match means that a value part follows, if only an empty
    // one: "file=" gives a pointer to the terminating null, not a null pointer.
    const size_t length = std::strlen(key);
    return strncasecmp(argument, key, length) == 0 ? argument + length : nullptr;
}

// A count: digits only, limited to the int32 range; false when none.
bool ReadCount(const char* text, int32_t& out)
{
    const char* end = nullptr;
    const int64_t value = Platform::ParseInt64(text, &end);
    // An unmoved end means that no number was read. On false, out keeps its old value; 3000000000
    // is accepted and becomes 2147483647.
    if (end == text || value < 0)
        return false;
    out = value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
    return true;
}
} // namespace

BenchmarkSystem::CommandLine BenchmarkSystem::ReadCommandLine(int32_t argumentCount, char** arguments)
{
    CommandLine options;
    int32_t first = -1;
    for (int32_t i = 0; i < argumentCount && arguments; ++i)
    {
        if (arguments[i] && strcasecmp(arguments[i], "-benchmark") == 0)
        {
            first = i;
            break;
        }
    }
    if (first < 0)
        return options;
    options.present = true;
    bool named = false;
    bool budget = false;
    // Arguments before the first "-benchmark" are not looked at, so "mode=ai -benchmark" still
    // runs in the default mode.
    for (int32_t i = first + 1; i < argumentCount; ++i)
    {
        const char* argument = arguments[i];
        if (!argument)
            continue;
        if (const char* value = ValueOf(argument, "file="))
        {
            options.name.assign(value, strnlen(value, kMaxNameLength));
            named = true;
        }
        else if (const char* value = ValueOf(argument, "mode="))
        {
            if (strcasecmp(value, "graphics") == 0)
                options.mode = kGraphics;
            else if (strcasecmp(value, "ai") == 0)
                options.mode = kAI;
        }
        else if (const char* value = ValueOf(argument, "time="))
        {
            // Parsing in the "C" locale keeps '.' as the decimal point for "time=2.5" under any
            // process locale; the static makes the locale once.
            static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", nullptr);
            char* end = nullptr;
            const double seconds = strtod_l(value, &end, c);
            if (end != value)
            {
                options.seconds = Platform::NarrowToFloat(seconds);
                options.hasTime = true;
                budget = true;
            }
        }
        else if (const char* value = ValueOf(argument, "frames="))
        {
            // With |= a later option that fails to parse cannot undo a budget that an earlier one
            // has set.
            budget |= ReadCount(value, options.frames);
        }
        else if (const char* value = ValueOf(argument, "turns="))
        {
            budget |= ReadCount(value, options.turns);
        }
        // "help" and anything else: accepted, no effect.
    }
    if (!named)
        options.name = DefaultResultName();
    // One budget of any kind turns the defaults off: "mode=ai frames=100" gets no turn limit added
    // here, while "mode=ai" alone gets 10 turns.
    if (!budget)
    {
        if (options.mode == kAI)
        {
            options.turns = 10;
        }
        else
        {
            options.seconds = 30.0f;
            options.hasTime = true;
        }
    }
    return options;
}
