/*
 * Turns art definition elements into inclusive integer bands, then finds a value's tag by scanning
 * them in collection order.
 */
#include "Graphics/WorldView/Map/AppealRanges.h"

#include "BLP/AssetObjects/ArtDefSet.h"
#include "Platform/TextHash.h"

void BuildAppealRanges(const AssetObjects::ArtDefCollection& root, std::vector<AppealRange>& out)
{
    out.clear();
    root.ForEachElement([&out](const AssetObjects::ArtDefElement& element) {
        // With neither field present the band is 0 to 0, which matches only an appeal of 0.
        out.push_back({element.m_Name.c_str(), element.m_Fields.GetInt("Appeal Min", 0),
                       element.m_Fields.GetInt("Appeal Max", 0), Platform::HashString(element.m_Name.c_str())});
    });
}

uint32_t FindAppealTag(const std::vector<AppealRange>& ranges, int32_t appeal)
{
    // Overlapping ranges: the first listed wins.
    for (const AppealRange& range : ranges)
        if (range.minimum <= appeal && appeal <= range.maximum)
            return range.tag;
    // A band whose minimum exceeds its maximum can't match.
    return 0;
}
