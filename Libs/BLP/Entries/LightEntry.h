#pragma once
// The package form of one light: the hash of its class name and its named parameters, read
// through the value set's look-ups only.
#include "BLP/Entries/EntryOperations.h"
#include "BLP/Values/ValueSet.h"

class LightPackageEntry : public BLP::PackageAssetEntry
{
public:
    BLP_ENTRY_NAMING

    uint32_t m_nClassNameHash = 0;
    uint32_t m_Padding52 = 0;
    BLP::ValueSet m_ValueSet;
};

static_assert(sizeof(LightPackageEntry) == 80, "a light entry is 80 bytes");
BLP_ASSERT_OFFSET(LightPackageEntry, m_nClassNameHash, 48)
BLP_ASSERT_OFFSET(LightPackageEntry, m_ValueSet, 56)
