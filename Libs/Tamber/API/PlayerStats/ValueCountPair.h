#pragma once
// A value handed in for one stat: a real or an integer, and optionally how many values it
// stands for.
#include <cstdint>

#include "Tamber/Cache/ObjectCache.h"

namespace tamber::playerstats {

class ValueCountPair {
public:
    // {"value": integer or real, "count": integer (optional)}; false without a usable value.
    bool fromContainer(Container& container);
    bool hasCount() const { return m_hasCount; }
    double realValue() const { return m_isReal ? m_value.real : static_cast<double>(m_value.integer); }

    union {
        double real;
        int64_t integer;
    } m_value{0.0};
    int64_t m_count = 0;
    bool m_hasCount = false;
    bool m_isReal = false;
    bool m_isValid = false;
};

} // namespace tamber::playerstats
