#pragma once
// One lasting copy of each value and collection name seen by the field indexes: two names are
// the same text exactly when their interned pointers (or ids) are equal, so a reader that
// interns the names it wants once tells a name by one compare instead of reading the text.
#include <cstdint>

namespace AssetObjects
{
// The process's copy of `text` (kept until exit); null for a null text or once the pool is
// full (kMaxInternedBytes), after which callers compare texts. Thread-safe.
constexpr uint32_t kMaxInternedBytes = 1u << 20;
const char* InternName(const char* text);
// The same name as a number from 1 on (its order in the pool); 0 where InternName gives null.
uint32_t InternNameId(const char* text);
} // namespace AssetObjects
