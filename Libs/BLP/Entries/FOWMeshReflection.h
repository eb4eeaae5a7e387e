#pragma once
// Descriptors of the fog-of-war mesh records and the fog-of-war texture entry: include where
// they are built or inspected. Field lists are in the packages' stored order, which is not
// the offset order; the batch words no list names travel with the record unchanged.
#include "BLP/Entries/FOWMeshData.h"
#include "BLP/Entries/FOWTextureEntry.h"
#include "BLP/Package/PackageReflection.h"

#define FOW_RUNTIME_WORD(MEMBER)                                                                                       \
    AUREVANT_FIELD(MEMBER, Reflection::Attr::PackageWriter(&FOWMeshVisSystem::WriteZeroWord))

AUREVANT_REFLECT(FOWMeshVisSystem::PackageAABB, void, AUREVANT_FIELD(BBMin) AUREVANT_FIELD(BBMax))
AUREVANT_REFLECT(FOWMeshVisSystem::PackageAsset, void,
                 AUREVANT_FIELD(pRuntimeBatches) AUREVANT_FIELD(nBatchCount) AUREVANT_FIELD(nFirstBatch)
                     FOW_RUNTIME_WORD(nRuntimeBatches))
AUREVANT_REFLECT(FOWMeshVisSystem::PackageBatch, void,
                 AUREVANT_FIELD(nFirstIndex) AUREVANT_FIELD(nTriangleCount) AUREVANT_FIELD(nFirstWingIndex)
                     AUREVANT_FIELD(nWingTriangleCount) AUREVANT_FIELD(nFirstFinIndex) AUREVANT_FIELD(nFinTriangleCount)
                         AUREVANT_FIELD(nMaterialIndex) AUREVANT_FIELD(nGeoIndex) AUREVANT_FIELD(nBaseVertexIndex)
                             AUREVANT_FIELD(nVBBigData_ID) AUREVANT_FIELD(nIBBigData_ID) AUREVANT_FIELD(nWingsIB_ID)
                                 AUREVANT_FIELD(nFinsIB_ID) AUREVANT_FIELD(nWingsTBuffer_ID)
                                     AUREVANT_FIELD(nFinsTBuffer_ID))
AUREVANT_REFLECT(FOWMeshVisSystem::PackageMaterial, void,
                 AUREVANT_FIELD(nOpacityTexture_ID) AUREVANT_FIELD(nBaseTexture_ID) AUREVANT_FIELD(bNoFins)
                     AUREVANT_FIELD(bNoWings) FOW_RUNTIME_WORD(hSPIHandleRigid) FOW_RUNTIME_WORD(hSPIHandleSkinned)
                         FOW_RUNTIME_WORD(nReferenceCount))
AUREVANT_REFLECT(FOWMeshVisSystem::PackageData, void,
                 AUREVANT_FIELD(Materials) AUREVANT_FIELD(Batches) AUREVANT_FIELD(Assets) AUREVANT_FIELD(GeoAABBs)
                     AUREVANT_FIELD(pVertexTBufferHandles) FOW_RUNTIME_WORD(nVBCount))
#undef FOW_RUNTIME_WORD

AUREVANT_REFLECT(FOWTexturePackageEntry, BLP::PackageAssetEntry, AUREVANT_FIELD(m_pTexture))
