/*
 * Hands the whole library to the shared resource loader, and on unload releases one package's
 * resources if its header object exists.
 */
#include "Graphics/Libraries/HexHighlightLibrary.h"

#include "BLP/Loader/PackageRecord.h"
#include "Graphics/ArtDefs/PackageResources.h"

void HexHighlightLibrary::LoadResources()
{
    LoadPackageResources(*this);
}

void HexHighlightLibrary::UnloadPackage(BLP::PackageRecord* record)
{
    if (record != nullptr && record->m_pHeaderObject != nullptr)
        ReleaseAllPackageResources(*record->m_pHeaderObject);
}
