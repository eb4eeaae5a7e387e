#pragma once
// Binds BLP_ENTRY values of merged art to library entries: the library by name in the
// AssetLibraryRegistry, the entry by BLP::HashName of its name (the package is not used).
#include "BLP/AssetObjects/ArtDefSet.h"

class AssetLibraryRegistry;

class RegistryEntryResolver final : public AssetObjects::BLPEntryResolver
{
public:
    explicit RegistryEntryResolver(AssetLibraryRegistry& registry) : m_Registry(registry) {}
    const void* Resolve(const char* library, const char* package, const char* entry) override;

private:
    AssetLibraryRegistry& m_Registry;
};
