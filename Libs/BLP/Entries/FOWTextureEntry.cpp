/*
 * Reads handle and size through the stored texture pointer, which CheckIndices must have accepted
 * first, since the getters dereference any non-null value.
 */
#include "BLP/Entries/FOWTextureEntry.h"

bool FOWTexturePackageEntry::CheckIndices(const BLP::Package& package) const
{
    return BLP::IsPackageTexture(package, m_pTexture.Get());
}

uint16_t FOWTexturePackageEntry::GetTextureHandle() const
{
    const BLP::TextureEntry* texture = m_pTexture.Get();
    // The mask drops the upper bits, so 0x12345 comes back as 0x2345.
    return texture != nullptr ? uint16_t(texture->m_hGraphicsHandle & 0xFFFFu) : 0;
}

uint16_t FOWTexturePackageEntry::GetTextureWidth() const
{
    const BLP::TextureEntry* texture = m_pTexture.Get();
    return texture != nullptr ? texture->m_nWidth : 0;
}

uint16_t FOWTexturePackageEntry::GetTextureHeight() const
{
    const BLP::TextureEntry* texture = m_pTexture.Get();
    return texture != nullptr ? texture->m_nHeight : 0;
}
