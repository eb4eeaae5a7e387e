/*
 * Supplies the descriptors that ModelPackage.cpp needs for GetTypeInfo and GetTypeName, and those
 * of the user data attached to models. The header record is reflected on top of BLP::Package and
 * adds a single field, while the user-data kinds all derive from ZhqModel::IUserData. ModelPackage
 * gets its AUREVANT_PACKAGE_VTABLE line directly; the user-data kinds get theirs from
 * ModelUserDataKinds.def. A new kind therefore takes a field list here and a line in that list.
 * RegisterModelPackageDescriptors builds the whole set in one call.
 */
#pragma once
// Descriptors of the model package header and the model user-data kinds: include where they
// are built or inspected. Bytes a field list leaves out travel with their record unchanged.
#include "BLP/Entries/EntryReflection.h"
#include "BLP/Entries/ModelPackage.h"
#include "BLP/Entries/ModelUserData.h"

// Kinds with similar names are separate layouts and cannot stand in for each other.
// AssetSnowMaterialData and ModelSnowMaterialData agree in their first four fields, but the last
// is m_bSnow in one and m_nNoiseMap in the other. AssetMaterialData lists m_nAOMap before
// m_nBitFlags, whereas ModelMaterialData starts with m_nBitFlags and has m_nAOMap eighth. The
// gradient scale is m_fGradientScale in the asset's burn data and m_fBurnGradientScale in the
// model's. ModelMaterialData_VFX describes two layers, mostly as neighbouring pairs of fields
// numbered 0 and 1, so a change to one layer usually concerns its partner too.
AUREVANT_REFLECT(ModelPackage, BLP::Package, AUREVANT_FIELD(m_FOWPackage))
AUREVANT_PACKAGE_VTABLE(ModelPackage)

AUREVANT_REFLECT(AssetAABBData, ZhqModel::IUserData, AUREVANT_FIELD(m_AABB))
AUREVANT_REFLECT(AssetBurnMaterialData, ZhqModel::IUserData,
                 AUREVANT_FIELD(m_fGradientScale) AUREVANT_FIELD(m_fBurnheight) AUREVANT_FIELD(m_fBurnEdgeBlend))
AUREVANT_REFLECT(AssetMaterialData, ZhqModel::IUserData, AUREVANT_FIELD(m_nAOMap) AUREVANT_FIELD(m_nBitFlags))
AUREVANT_REFLECT(AssetSnowMaterialData, ZhqModel::IUserData,
                 AUREVANT_FIELD(m_vSnowColor) AUREVANT_FIELD(m_vSnowRoughness) AUREVANT_FIELD(m_vSnowNoiseThreshold)
                     AUREVANT_FIELD(m_fSnowUVScale) AUREVANT_FIELD(m_bSnow))
AUREVANT_REFLECT(ModelBurnMaterialData, ZhqModel::IUserData,
                 AUREVANT_FIELD(m_nBurnMap) AUREVANT_FIELD(m_nNoiseMap) AUREVANT_FIELD(m_nBurnRoughnessMap)
                     AUREVANT_FIELD(m_nBurnMetalnessMap) AUREVANT_FIELD(m_fBurnGradientScale)
                         AUREVANT_FIELD(m_fBurnheight) AUREVANT_FIELD(m_fBurnEdgeBlend)
                             AUREVANT_FIELD(m_fBurnGlossBlend) AUREVANT_FIELD(m_fBurnMetalnessBlend)
                                 AUREVANT_FIELD(m_fNoiseFreq))
AUREVANT_REFLECT(ModelMaterialData, ZhqModel::IUserData,
                 AUREVANT_FIELD(m_nBitFlags) AUREVANT_FIELD(m_nLeanMap0) AUREVANT_FIELD(m_nLeanMap1)
                     AUREVANT_FIELD(m_nDiffuseTint) AUREVANT_FIELD(m_nRoughness) AUREVANT_FIELD(m_nMetalness)
                         AUREVANT_FIELD(m_nOpacity) AUREVANT_FIELD(m_nAOMap) AUREVANT_FIELD(m_nLightMap)
                             AUREVANT_FIELD(m_nEmissionMap))
AUREVANT_REFLECT(ModelMaterialData_VFX, ZhqModel::IUserData,
                 AUREVANT_FIELD(m_pLayer0Curve) AUREVANT_FIELD(m_pLayer1Curve) AUREVANT_FIELD(m_vScrollRate0)
                     AUREVANT_FIELD(m_vScrollRate1) AUREVANT_FIELD(m_vScrollRate0Alpha)
                         AUREVANT_FIELD(m_vScrollRate1Alpha) AUREVANT_FIELD(m_vUVOffset0) AUREVANT_FIELD(m_vUVOffset1)
                             AUREVANT_FIELD(m_vUVOffset0Alpha) AUREVANT_FIELD(m_vUVOffset1Alpha)
                                 AUREVANT_FIELD(m_fRandomOffsetRadius0) AUREVANT_FIELD(m_fRandomOffsetRadius1)
                                     AUREVANT_FIELD(m_fFresnelXParentThreshold)
                                         AUREVANT_FIELD(m_fFresnelOpaqueThreshold) AUREVANT_FIELD(m_fLayer0LightAmount)
                                             AUREVANT_FIELD(m_fLayer1LightAmount) AUREVANT_FIELD(m_fLayer0Multiplier)
                                                 AUREVANT_FIELD(m_fLayer1Multiplier) AUREVANT_FIELD(m_nBitFlags)
                                                     AUREVANT_FIELD(m_eAlphaMode) AUREVANT_FIELD(m_eAlphaOp)
                                                         AUREVANT_FIELD(m_eColorMode0) AUREVANT_FIELD(m_eColorMode1))
AUREVANT_REFLECT(ModelPrimGroupData, ZhqModel::IUserData,
                 AUREVANT_FIELD(m_VertexBuffer) AUREVANT_FIELD(m_IndexBuffer) AUREVANT_FIELD(m_nFirstIndex)
                     AUREVANT_FIELD(m_nIndexCount) AUREVANT_FIELD(m_nBaseVertexIndex) AUREVANT_FIELD(m_nVertCount))
AUREVANT_REFLECT(ModelSnowMaterialData, ZhqModel::IUserData,
                 AUREVANT_FIELD(m_vSnowColor) AUREVANT_FIELD(m_vSnowRoughness) AUREVANT_FIELD(m_vSnowNoiseThreshold)
                     AUREVANT_FIELD(m_fSnowUVScale) AUREVANT_FIELD(m_nNoiseMap))
AUREVANT_REFLECT(UILensMaterialData, ZhqModel::IUserData,
                 AUREVANT_FIELD(m_nDiffuseMap) AUREVANT_FIELD(m_nTransitionMap))

#define X(CLASS) AUREVANT_PACKAGE_VTABLE(CLASS)
#include "BLP/Entries/ModelUserDataKinds.def"
#undef X

namespace BLP
{
// Builds the descriptors of the model package header, its fog-of-war data with the wrappers
// of its records, the fog-of-war texture entry, the user-data kinds and the wrappers of the
// model entry's element types (once; thread-safe).
void RegisterModelPackageDescriptors();
} // namespace BLP
