#include "Platform/System/Guid.h"

#include <cerrno>
#include <cstring>
#include <sys/random.h>

namespace Platform
{
int32_t CreateGuid(uint8_t out[16])
{
    if (out == nullptr)
        return EINVAL;
    uint8_t bytes[16];
    size_t filled = 0;
    while (filled < sizeof(bytes))
    {
        ssize_t got = getrandom(bytes + filled, sizeof(bytes) - filled, 0);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            return errno;
        }
        filled += static_cast<size_t>(got);
    }
    // Data3 is stored little-endian, so its version nibble is the high half of byte 7.
    bytes[7] = static_cast<uint8_t>((bytes[7] & 0x0F) | 0x40);
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
    std::memcpy(out, bytes, sizeof(bytes));
    return 0;
}
} // namespace Platform
