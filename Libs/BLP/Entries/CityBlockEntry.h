#pragma once
// The package form of one city block: a landmark with the code of its shape, stored
// unchanged (the city-block library and the city generator give codes their meaning).
#include "BLP/Entries/LandmarkEntry.h"

class CityBlockPackageEntry : public LandmarkPackageEntry
{
public:
    BLP_ENTRY_NAMING

    uint32_t m_eShape = 0;
    uint32_t m_Padding300 = 0;
};

static_assert(sizeof(CityBlockPackageEntry) == 304, "a city block is 304 bytes");
BLP_ASSERT_OFFSET(CityBlockPackageEntry, m_eShape, 296)
