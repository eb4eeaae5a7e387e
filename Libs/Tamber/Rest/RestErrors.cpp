#include "Tamber/Rest/RestErrors.h"

#include <cstdio>

namespace tamber::RestErrors {

string quotedBody(const char* text, uint64_t length)
{
    string quoted;
    if (text == nullptr)
        return quoted;
    const uint64_t shown = length < kQuotedBodyLimit ? length : kQuotedBodyLimit;
    for (uint64_t i = 0; i < shown; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x20 && byte < 0x7f) {
            quoted.appendBytes(&text[i], 1);
            continue;
        }
        char escaped[5];
        std::snprintf(escaped, sizeof(escaped), "\\x%02x", byte);
        quoted.appendBytes(escaped, 4);
    }
    if (length > shown)
        quoted.appendBytes("...", 3);
    return quoted;
}

} // namespace tamber::RestErrors
