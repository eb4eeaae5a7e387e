#pragma once
// The package form of one colour key: an asset entry naming the key's texture.
#include "BLP/Entries/EntryOperations.h"

namespace ColorKeySystem
{
class PackageEntry : public BLP::PackageAssetEntry
{
public:
    BLP_ENTRY_NAMING

    // False unless the texture is null or one of the package's texture entries.
    bool CheckIndices(const BLP::Package& package) const;

    BLP::BLPPtr<BLP::TextureEntry> pTexture;
};

static_assert(sizeof(PackageEntry) == 56, "a colour-key entry is 56 bytes");
BLP_ASSERT_OFFSET(PackageEntry, pTexture, 48)
} // namespace ColorKeySystem
