#pragma once
// The still image the leader screen shows in place of a leader's 3-D scene: one texture of
// the holding package, made resident only when shown.
#include "BLP/Entries/EntryOperations.h"

class LeaderFallbackPackage_Entry : public BLP::PackageAssetEntry
{
public:
    BLP_ENTRY_NAMING

    // False unless h_tx names a texture entry of `package`.
    bool CheckIndices(const BLP::Package& package) const;

    uint16_t h_tx = 0; // m_Textures index
    uint16_t m_Padding50[3] = {};
};

static_assert(sizeof(LeaderFallbackPackage_Entry) == 56, "a leader fallback entry is 56 bytes");
BLP_ASSERT_OFFSET(LeaderFallbackPackage_Entry, h_tx, 48)
