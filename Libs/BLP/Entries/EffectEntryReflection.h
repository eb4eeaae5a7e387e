#pragma once
// Descriptors of the lens model, effect and wonder-movie entries and of the effect package
// header: include where they are built or inspected.
#include "BLP/Entries/EntryReflection.h"
#include "BLP/Entries/LensEffectEntries.h"
#include "BLP/Entries/ModelPackageReflection.h"
#include "BLP/Entries/WonderMovieEntry.h"
#include "ZhqModelFramework/PackagedKitRecords.h"

AUREVANT_REFLECT(UILensModelPackageEntry, ModelPackageEntry, AUREVANT_FIELD(m_nAssetNameHash))
AUREVANT_REFLECT(VFXPackageEntry, ModelPackageEntry,
                 AUREVANT_FIELD(m_ValueSet) AUREVANT_FIELD(m_BlobIDs) AUREVANT_FIELD(m_nAssetNameHash))
AUREVANT_REFLECT(VFXPackage, ModelPackage, AUREVANT_FIELD(m_InternalEntries))
AUREVANT_REFLECT(WonderMoviePackageEntry, LandmarkPackageEntry,
                 AUREVANT_FIELD(m_nRevealAnimationBigDataID) AUREVANT_FIELD(m_nCameraAnimationBigDataID)
                     AUREVANT_FIELD(m_pCameraFile) AUREVANT_FIELD(m_DecalBehaviorDescs))

AUREVANT_PACKAGE_VTABLE(UILensModelPackageEntry)
AUREVANT_PACKAGE_VTABLE(VFXPackageEntry)
AUREVANT_PACKAGE_VTABLE(VFXPackage)
AUREVANT_PACKAGE_VTABLE(WonderMoviePackageEntry)

namespace BLP
{
// Builds the descriptors above with the wrappers their fields use (once; thread-safe).
void RegisterEffectEntryDescriptors();
} // namespace BLP
