#pragma once
// The whole-program tests' time limits follow the build: ctest gives every entry
// AUREVANT_TEST_TIME_FACTOR (chosen at configure time from the build type; the thread
// sanitizer's tree runs the program many times slower). A binary run by hand takes 1.
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>

namespace AppTestTime
{
// How many times longer than the release build's a whole game of the world view takes in this
// tree, as scripts/run's limits give it (the address sanitizer's 900 s for the release build's
// 180 s); the thread sanitizer's tree scales its limits through the factor below instead.
#if defined(__SANITIZE_ADDRESS__)
constexpr int64_t kWorldRunSlowdown = 5;
#else
constexpr int64_t kWorldRunSlowdown = 1;
#endif

// The factor, 1 to 100; anything else in the variable reads as 1.
inline int64_t Factor()
{
    const char* text = std::getenv("AUREVANT_TEST_TIME_FACTOR");
    if (text == nullptr)
        return 1;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && value >= 1 && value <= 100 ? value : 1;
}

inline int64_t Scaled(int64_t limit)
{
    return limit * Factor();
}

// A command line's "-autoexit N" limits, each times the factor.
inline std::string ScaleAutoexit(const std::string& arguments)
{
    const int64_t factor = Factor();
    if (factor == 1)
        return arguments;
    static const std::regex limit("-autoexit ([0-9]+)");
    std::string out;
    auto last = arguments.cbegin();
    for (std::sregex_iterator at(arguments.begin(), arguments.end(), limit), end; at != end; ++at)
    {
        out.append(last, (*at)[0].first);
        out += "-autoexit " + std::to_string(std::stoll((*at)[1].str()) * factor);
        last = (*at)[0].second;
    }
    out.append(last, arguments.cend());
    return out;
}

// A host script with every line's tick times the factor (the order of the lines is kept;
// comments and blank lines stay as they are). Ticks past a 32-bit count stay where they are.
inline std::string ScaleHostScript(const std::string& script)
{
    const int64_t factor = Factor();
    if (factor == 1)
        return script;
    std::istringstream in(script);
    std::string out;
    for (std::string line; std::getline(in, line);)
    {
        size_t digits = 0;
        while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9')
            ++digits;
        if (digits > 0 && digits <= 9)
        {
            const int64_t tick = std::stoll(line.substr(0, digits)) * factor;
            if (tick <= INT32_MAX)
                line = std::to_string(tick) + line.substr(digits);
        }
        out += line + "\n";
    }
    return out;
}
} // namespace AppTestTime
