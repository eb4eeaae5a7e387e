#pragma once
// The effect and light registries over the program's libraries: entries by name hash, and the
// library's warning entry as the default. The art provider fills the libraries.
#include "Graphics/Libraries/LightLibrary.h"
#include "Graphics/Libraries/VFXLibrary.h"
#include "Graphics/Scene/VisualEffectSystem/VFXArtDefConsumer.h"

namespace Graphics
{
class VFXLibraryRegistry final : public VFXEffectRegistry
{
public:
    explicit VFXLibraryRegistry(VFXLibrary& library) : m_Library(library) {}
    const VFXEffectRecord* FindEffect(uint32_t nameHash) const override
    {
        BLP::PackageEntryRef* entry = m_Library.FindEntryByHash(nameHash);
        return entry ? &VFXEntry::FromHeader(entry)->m_Effect : nullptr;
    }
    const VFXEffectRecord* DefaultEffect() const override { return m_Library.GetWarningEffect(); }
    AssetLibrary* GetLibrary() const override { return &m_Library; }

private:
    VFXLibrary& m_Library;
};

class LightLibraryRegistry final : public VFXLightRegistry
{
public:
    explicit LightLibraryRegistry(LightLibrary& library) : m_Library(library) {}
    const LightEntry* FindLight(uint32_t nameHash) const override
    {
        BLP::PackageEntryRef* entry = m_Library.FindEntryByHash(nameHash);
        return entry ? LightEntry::FromHeader(entry) : nullptr;
    }
    const LightEntry* DefaultLight() const override { return m_Library.GetWarningEntry(); }
    AssetLibrary* GetLibrary() const override { return &m_Library; }

private:
    LightLibrary& m_Library;
};
} // namespace Graphics
