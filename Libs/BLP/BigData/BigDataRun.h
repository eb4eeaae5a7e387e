#pragma once
// What the two big-data readers share: grouping requests by package and the check that a
// block lies wholly inside its file.
#include <cstdint>

#include "BLP/BigData/BigData.h"

namespace BLP
{
// Groups the requests of each record together, keeping their order within a record.
void SortByRecord(BigDataRequest* requests, uint32_t count);
// The block (big-data base + m_nOffset, m_nSize bytes; 64-bit) ends at or before fileSize.
bool BlockInFile(const BigDataRequest& request, uint32_t bigDataBase, uint64_t fileSize);
} // namespace BLP
