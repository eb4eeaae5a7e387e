/*
 * Hashes names through one replaceable atomic function pointer, which starts at the platform's
 * string hash; a null text hashes as the empty string, whatever length came with it.
 */
#include "KilnUI/Core/HashName.h"

#include "Platform/TextHash.h"

#include <atomic>
#include <cstring>

namespace KilnUI
{
namespace
{
uint32_t DefaultHashName(const char* text, size_t length)
{
    return Platform::HashStringN(text, length);
}

std::atomic<HashNameFunction>& Current()
{
    // Created on first use, so hashing also works while other static objects are being
    // constructed.
    static std::atomic<HashNameFunction> s_function{&DefaultHashName};
    return s_function;
}
} // namespace

uint32_t HashName(const char* text, size_t length)
{
    return Current().load(std::memory_order_relaxed)(text ? text : "", text ? length : 0);
}

uint32_t HashName(const char* text)
{
    return HashName(text, text ? std::strlen(text) : 0);
}

HashNameFunction SetHashNameFunction(HashNameFunction function)
{
    return Current().exchange(function ? function : &DefaultHashName);
}

} // namespace KilnUI
