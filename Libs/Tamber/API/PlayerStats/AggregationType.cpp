/*
 * Translates between aggregation types and their service texts through one table, searched in
 * either direction, with a fallback of PSAT_None or "null".
 */
#include "Tamber/API/PlayerStats/AggregationType.h"

#include <cstring>

#include "Tamber/Framework/Asserter.h"
#include "Tamber/Framework/Logger.h"

namespace tamber {

namespace {

struct AggregationName {
    PlayerStatAggregationType type;
    const char* text;
};

// The order in which a received text is compared.
constexpr AggregationName kNames[] = {
    {PSAT_None, "null"}, {PSAT_Min, "min"}, {PSAT_Max, "max"}, {PSAT_Average, "avg"}, {PSAT_Sum, "sum"},
};

} // namespace

PlayerStatAggregationType aggregationTypeFromString(const string& text)
{
    // The match is exact and case-sensitive: "avg" gives PSAT_Average, "AVG" falls through to the
    // log line.
    for (const AggregationName& row : kNames)
        if (std::strcmp(text.c_str(), row.text) == 0)
            return row.type;
    Logger::log(2, "Received unknown aggregationType string=[%s]. Using PSAT_None", text.c_str());
    return PSAT_None;
}

const char* aggregationTypeToString(PlayerStatAggregationType type)
{
    // Searched by type, not indexed: PSAT_Sum is 3, but its row is at index 4.
    for (const AggregationName& row : kNames)
        if (row.type == type)
            return row.text;
    Asserter::fail("always", __LINE__, __FILE__, "%s", "");
    return "null";
}

} // namespace tamber
