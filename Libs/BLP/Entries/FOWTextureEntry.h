#pragma once
// The package form of one fog-of-war texture: an asset entry naming one of the package's
// texture entries. The fog-of-war system sizes its sprites from the texture.
#include "BLP/Entries/EntryOperations.h"

class FOWTexturePackageEntry : public BLP::PackageAssetEntry
{
public:
    BLP_ENTRY_NAMING

    // False unless the texture is null or one of the package's texture entries.
    bool CheckIndices(const BLP::Package& package) const;

    // The texture's graphics handle (low 16 bits), width and height; 0 without a texture.
    uint16_t GetTextureHandle() const;
    uint16_t GetTextureWidth() const;
    uint16_t GetTextureHeight() const;

    BLP::BLPPtr<BLP::TextureEntry> m_pTexture;
};

static_assert(sizeof(FOWTexturePackageEntry) == 56 && alignof(FOWTexturePackageEntry) == 8,
              "a fog-of-war texture entry is 56 bytes");
BLP_ASSERT_OFFSET(FOWTexturePackageEntry, m_pTexture, 48)
