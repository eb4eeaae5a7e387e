#pragma once
// The SDK's field names as static keys (the rows of Keys.def). Each is complete before main:
// text, length and hash are fixed by the compiler, and no key owns its text.
#include <cstdint>

#include "Tamber/Framework/StaticString.h"

namespace tamber::keys {

#define TAMBER_KEY(constant, text, group) extern const staticstring constant;
#include "Tamber/Framework/Keys.def"
#undef TAMBER_KEY

// One row of the table as code can walk it.
struct KeyRow {
    const char* constant;
    const staticstring* key;
    int32_t group;
};

// Every row, in the order of Keys.def.
const KeyRow* allKeys(uint64_t& count);

} // namespace tamber::keys
