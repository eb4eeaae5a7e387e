#pragma once
// Descriptors of the entries and the records inside them: include where they are built or
// inspected. Field lists are in the packages' stored order.
#include "BLP/Entries/CityBlockEntry.h"
#include "BLP/Entries/ColorKeyEntry.h"
#include "BLP/Entries/EnvironmentEntry.h"
#include "BLP/Entries/FOWMeshReflection.h"
#include "BLP/Entries/LeaderEntryReflection.h"
#include "BLP/Entries/LightEntry.h"
#include "BLP/Entries/VFXModelColorCurve.h"
#include "BLP/Package/PackageReflection.h"
#include "BLP/Values/ValueReflection.h"
#include "ZhqModelFramework/ModelDescReflection.h"

AUREVANT_REFLECT(DecalDesc, void,
                 AUREVANT_FIELD(nModelIndex) AUREVANT_FIELD(nIndexInModel) AUREVANT_FIELD(ePrimType)
                     AUREVANT_FIELD(nStateVisibilityMask) AUREVANT_FIELD(fDecalPriority) AUREVANT_FIELD(kAABB)
                         AUREVANT_FIELD(v2Centroid) AUREVANT_FIELD(nVBIndex) AUREVANT_FIELD(nIBIndex)
                             AUREVANT_FIELD(nVertexStart) AUREVANT_FIELD(nIndexStart) AUREVANT_FIELD(nIndices)
                                 AUREVANT_FIELD(nBaseColorTexIndex) AUREVANT_FIELD(nHeightmapTexIndex)
                                     AUREVANT_FIELD(nSpecTexIndex) AUREVANT_FIELD(nFOWColorTexIndex)
                                         AUREVANT_FIELD(bBaseColorIsBigData) AUREVANT_FIELD(bHeightmapIsBigData)
                                             AUREVANT_FIELD(bSpecIsBigData) AUREVANT_FIELD(bFOWColorIsBigData))
AUREVANT_REFLECT(ObstructionProfileGeometry, void,
                 AUREVANT_FIELD(m_TriangleIndices) AUREVANT_FIELD(m_TriangleVertices) AUREVANT_FIELD(m_PolygonIndices)
                     AUREVANT_FIELD(m_PolygonVertices))
AUREVANT_REFLECT(AttachmentPointCookData, void, AUREVANT_FIELD(m_pName) AUREVANT_FIELD(m_ValueSet))
AUREVANT_REFLECT(VFXModelColorCurve, void, AUREVANT_FIELD(m_Keys))

AUREVANT_REFLECT(ModelPackageEntry, BLP::PackageAssetEntry,
                 AUREVANT_FIELD(m_ModelDesc) AUREVANT_FIELD(m_BehaviorDesc) AUREVANT_FIELD(m_ModelAABBs)
                     AUREVANT_FIELD(m_pFOWAsset) AUREVANT_FIELD(m_AssetStateNames))
AUREVANT_REFLECT(LandmarkPackageEntry, ModelPackageEntry,
                 AUREVANT_FIELD(m_DecalDescs) AUREVANT_FIELD(m_Obstruction) AUREVANT_FIELD(m_AttachmentPointCookData))
AUREVANT_REFLECT(CityBlockPackageEntry, LandmarkPackageEntry, AUREVANT_FIELD(m_eShape))
AUREVANT_REFLECT(GameEnvironmentPackageEntry, BLP::PackageAssetEntry,
                 AUREVANT_FIELD(m_pCube) AUREVANT_FIELD(m_vSunDirection) AUREVANT_FIELD(m_vSunIntensity)
                     AUREVANT_FIELD(m_kSHCoeffs))
AUREVANT_REFLECT(ColorKeySystem::PackageEntry, BLP::PackageAssetEntry, AUREVANT_FIELD(pTexture))
AUREVANT_REFLECT(LightPackageEntry, BLP::PackageAssetEntry, AUREVANT_FIELD(m_nClassNameHash) AUREVANT_FIELD(m_ValueSet))

#define X(CLASS) AUREVANT_PACKAGE_VTABLE(CLASS)
#include "BLP/Entries/EntryKinds.def"
#undef X

namespace BLP
{
// Builds the descriptors of every entry class of this folder and of the records and
// wrappers they use, registering their names (once; thread-safe). Packages holding these
// entries are loaded only after this.
void RegisterEntryDescriptors();
} // namespace BLP
