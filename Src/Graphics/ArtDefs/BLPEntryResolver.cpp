/*
 * Finds the library first, then the entry by hash within it.
 */
#include "Graphics/ArtDefs/BLPEntryResolver.h"

#include "BLP/Package/Hash.h"
#include "Graphics/ArtDefs/AssetLibraryRegistry.h"
#include "Graphics/ArtDefs/AssetLibrary.h"

const void* RegistryEntryResolver::Resolve(const char* library, const char*, const char* entry)
{
    AssetLibrary* found = m_Registry.FindLibrary(library);
    // An unregistered library and a null entry name both give null.
    if (found == nullptr || entry == nullptr)
        return nullptr;
    return found->FindEntryByHash(BLP::HashName(entry));
}
