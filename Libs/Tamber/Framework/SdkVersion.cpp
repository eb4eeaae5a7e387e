#include "Tamber/Framework/SdkVersion.h"

#include <cerrno>
#include <cstdlib>

namespace tamber {

string SdkVersion::toString() const
{
    return build != 0 ? string::format("%u.%u.%u.%u", major, minor, patch, build)
                      : string::format("%u.%u.%u", major, minor, patch);
}

SdkVersion SdkVersion::fromString(const char* text)
{
    // Dot-separated decimal parts; a part that does not fit 32 bits spoils the whole text.
    uint32_t parts[4] = {};
    int32_t count = 0;
    const char* at = text;
    while (at != nullptr && count < 4 && *at >= '0' && *at <= '9') {
        char* end = nullptr;
        errno = 0;
        const unsigned long long value = std::strtoull(at, &end, 10);
        if (errno != 0 || value > UINT32_MAX)
            return SdkVersion(0, 0, 0, 0);
        parts[count++] = static_cast<uint32_t>(value);
        if (*end != '.')
            break;
        at = end + 1;
    }
    if (count == 4)
        return SdkVersion(parts[0], parts[1], parts[2], parts[3]);
    if (count == 3)
        return SdkVersion(parts[0], parts[1], parts[2], 0);
    return SdkVersion(0, 0, 0, 0);
}

} // namespace tamber
