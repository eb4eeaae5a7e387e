#pragma once
// The four keys that place a cached item in the tree (service, action, item, player) and the
// rules that derive them from a request: the action from "action" and "actionVersion", the
// item key from the MD5 of the request's fields the action's policy selects.
#include <cstdint>
#include <vector>

#include "Tamber/Framework/StaticString.h"
#include "Tamber/Framework/String.h"

namespace tamber {

class Container;

struct CacheKeys {
    staticstring m_serviceKey;
    staticstring m_actionKey;
    staticstring m_itemKey;
    staticstring m_playerKey;

    // "Keys=(S:%s, P:%s, A:%s, I:%s)", as every line about an item names it.
    string describe() const;
};

namespace CacheKey {

// Splits at every occurrence of the pattern; empty pieces are dropped. False (nothing out)
// for a null or empty pattern.
bool split(const char* text, const char* pattern, std::vector<string>& out);

// Only mode keeps the listed fields of each named section, ignore mode copies everything but
// them. The field lists map a section name to a comma-separated field list.
void filterFields(Container& source, Container& fieldLists, Container& destination, bool onlyMode);

// S and P from the arguments, A as "<action>-<actionVersion>"; I cleared. False without them.
bool keysFromRequest(const char* serviceKey, const char* playerId, Container& request, CacheKeys& keys);

// I from the action's "onlyFields" (or else "ignoreFields"): the MD5, in 32 upper-case hex
// digits, of the filtered request's compact JSON without the per-call header fields.
bool computeItemKey(Container& request, Container& action, CacheKeys& keys);

} // namespace CacheKey

} // namespace tamber
