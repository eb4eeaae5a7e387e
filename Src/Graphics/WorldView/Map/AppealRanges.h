#pragma once
// Named bands of appeal values ("AppealTags"): the first band holding a value gives its tag.
#include <cstdint>
#include <string>
#include <vector>

namespace AssetObjects
{
class ArtDefCollection;
}

struct AppealRange
{
    std::string name;
    int32_t minimum = 0;
    int32_t maximum = 0;
    uint32_t tag = 0; // the element's art name hash
};

void BuildAppealRanges(const AssetObjects::ArtDefCollection& root, std::vector<AppealRange>& out);
uint32_t FindAppealTag(const std::vector<AppealRange>& ranges, int32_t appeal);
