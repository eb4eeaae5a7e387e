#pragma once
// How a new value of a player statistic combines with the one held; the "operation" text
// of the service's stat definitions names it.
#include <cstdint>

#include "Tamber/Framework/String.h"

namespace tamber {

enum PlayerStatAggregationType : int32_t {
    PSAT_None = 0,
    PSAT_Min = 1,
    PSAT_Max = 2,
    PSAT_Sum = 3,
    PSAT_Average = 4,
};

// An unknown text is logged and reads as PSAT_None.
PlayerStatAggregationType aggregationTypeFromString(const string& text);
// "null" (with an assertion) for a value outside the table.
const char* aggregationTypeToString(PlayerStatAggregationType type);

} // namespace tamber
