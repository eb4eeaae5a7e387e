/*
 * Checks each big-data block a package declares in its own file against the file's size and words
 * the result as one message. The scan goes by kind and then by index, so the block named is the
 * first in that order, and later failures only raise a counter. An empty string therefore means
 * that nothing failed.
 */
#include "BLP/Loader/BigDataBounds.h"

#include "BLP/BigData/BigDataRun.h"
#include "BLP/Package/Package.h"
#include "BLP/Package/ResourceEntries.h"

namespace BLP
{
namespace
{
const char* KindText(uint32_t kind)
{
    // Indexed by the numeric BigDataType, so the texts must stay in that enum's order.
    static constexpr const char* kTexts[kBigDataTypeCount] = {
        "vertex buffer", "index buffer", "texture", "animation", "blob", "texture buffer", "structured buffer"};
    return kind < kBigDataTypeCount ? kTexts[kind] : "block";
}
} // namespace

std::string DescribeBlocksOutsideFile(const Package& package, uint32_t bigDataBase, uint64_t fileSize)
{
    std::string first;
    uint64_t others = 0;
    for (uint32_t kind = 0; kind < kBigDataTypeCount; ++kind)
    {
        const uint32_t count = package.GetBigDataCount(BigDataType(kind));
        for (uint32_t i = 0; i < count; ++i)
        {
            BigDataEntry* entry = package.GetBigDataEntry(BigDataType(kind), i);
            // Shared blocks live in files of their own, checked when those are read.
            if (entry == nullptr || (entry->m_mFlags & kBigDataSharedFlag) != 0 ||
                BlockInFile(BigDataRequest{nullptr, nullptr, entry, nullptr}, bigDataBase, fileSize))
                continue;
            // The message doubles as the found flag: it is never empty once a block has been
            // described. With three bad blocks the first is described and others ends at 2.
            if (!first.empty())
            {
                ++others;
                continue;
            }
            first = std::string(KindText(kind)) + " '" + entry->m_Name.c_str() + "' (" +
                    std::to_string(entry->m_nSize) + " bytes at " + std::to_string(entry->m_nOffset) +
                    " past the big-data base " + std::to_string(bigDataBase) + ") ends beyond the file's " +
                    std::to_string(fileSize) + " bytes";
        }
    }
    if (others != 0)
        first += ", and " + std::to_string(others) + " more blocks do too";
    return first;
}
} // namespace BLP
