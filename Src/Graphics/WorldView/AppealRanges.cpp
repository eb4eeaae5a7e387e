/*
 * Turns the elements of an art collection into inclusive appeal ranges, each tagged with a hash of
 * its element's name, and finds the tag for a given appeal.
 */
#include "Graphics/WorldView/AppealRanges.h"

#include "Graphics/ArtDefTree.h"
#include "Platform/TextHash.h"

void BuildAppealRanges(const ArtDefTree::Collection& root, std::vector<AppealRange>& out)
{
    out.clear();
    for (const auto& element : root.elements)
        out.push_back({element->name, element->GetInt("Appeal Min", 0), element->GetInt("Appeal Max", 0),
                       Platform::HashString(element->name.c_str())});
}

uint32_t FindAppealTag(const std::vector<AppealRange>& ranges, int32_t appeal)
{
    // Overlapping ranges: the first listed wins.
    for (const AppealRange& range : ranges)
        if (range.minimum <= appeal && appeal <= range.maximum)
            return range.tag;
    // 0 stands for no match, as when the value falls in a gap.
    return 0;
}
