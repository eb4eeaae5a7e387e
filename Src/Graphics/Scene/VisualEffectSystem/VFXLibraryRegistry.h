#pragma once
// The effect registry over the program's effect library: entries by name hash, and the
// library's warning effect as the default.
#include "Graphics/Libraries/VFXLibrary.h"
#include "Graphics/Scene/VisualEffectSystem/VFXArtDefConsumer.h"

namespace Graphics
{
class VFXLibraryRegistry final : public VFXEffectRegistry
{
public:
    explicit VFXLibraryRegistry(const VFXLibrary& library) : m_Library(library) {}
    const VFXEffectRecord* FindEffect(uint32_t nameHash) const override
    {
        BLP::PackageEntryRef* entry = m_Library.FindEntryByHash(nameHash);
        return entry ? &VFXEntry::FromHeader(entry)->m_Effect : nullptr;
    }
    const VFXEffectRecord* DefaultEffect() const override { return m_Library.GetWarningEffect(); }

private:
    const VFXLibrary& m_Library;
};
} // namespace Graphics
