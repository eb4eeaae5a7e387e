#pragma once
// The user data of model containers that the model renderer reads: which package textures a
// material binds, how burning, snow and effect layers look, and which buffers and index range
// a primitive group draws. A container's own collection holds the Asset kinds, a material's
// the material kinds, a primitive group's its ModelPrimGroupData. Every index field means
// "none" at 0xFFFFFFFF; any other value must name an element of the holding package, which
// CheckIndices tells before a reader indexes.
#include <cstdint>

#include "BLP/Entries/EntryOperations.h"
#include "BLP/Entries/VFXModelColorCurve.h"
#include "BLP/ExtensibleCollection/IUserData.h"
#include "Types/Math/Bounds.h"
#include "Types/Math/ZhqVector.h"

namespace BLP
{
class Package;
}

// The operations every kind shares, driven by the kind's table of index fields
// (ModelUserData.cpp): dependencies in table order, a check of the indices against the
// package, and a copy of every byte after the virtual-table word.
template <class K> class ModelUserDataKind : public ZhqModel::IUserData
{
public:
    const Reflection::TypeInfo* GetTypeInfo() const override;
    String::Global& GetTypeName(String::Global& out) const override;
    void CollectBigDataDependencies(ZhqModel::BigDataDependencyList& list) const override;
    // Also the fields the descriptor does not list; the copy shares the source's curves.
    void CopyTo(ZhqModel::IUserData& other) const override;
    // False unless every index field is none or names an element of its vector in `package`.
    bool CheckIndices(const BLP::Package& package) const;
};

class AssetAABBData : public ModelUserDataKind<AssetAABBData>
{
public:
    ZhqBoundBox m_AABB{};
};

// Replaces the first three burn parameters of the asset's materials.
class AssetBurnMaterialData : public ModelUserDataKind<AssetBurnMaterialData>
{
public:
    float m_fGradientScale = 0.0f;
    float m_fBurnheight = 1.0f;
    float m_fBurnEdgeBlend = 0.0f;
    uint32_t m_nReserved20 = 0;
};

class AssetMaterialData : public ModelUserDataKind<AssetMaterialData>
{
public:
    uint32_t m_nAOMap = UINT32_MAX; // replaces the materials' own when set
    uint32_t m_nBitFlags = 0;
};

// The snow of the asset's materials that have a ModelSnowMaterialData.
class AssetSnowMaterialData : public ModelUserDataKind<AssetSnowMaterialData>
{
public:
    // m_bSnow as stored: a package's byte may hold any value, which a bool must not.
    bool IsSnowOn() const { return BLP::StoredFlag(&m_bSnow); }

    ZhqVector3 m_vSnowColor{1.0f, 1.0f, 1.0f};
    ZhqVector4 m_vSnowRoughness{1.0f, 1.0f, 1.0f, 0.0f};
    ZhqVector2 m_vSnowNoiseThreshold{0.0f, 1.0f};
    float m_fSnowUVScale = 1.0f;
    bool m_bSnow = false; // read through IsSnowOn
    uint8_t m_Reserved49[7] = {};
};

class ModelBurnMaterialData : public ModelUserDataKind<ModelBurnMaterialData>
{
public:
    uint32_t m_nBurnMap = UINT32_MAX;
    uint32_t m_nNoiseMap = UINT32_MAX;
    uint32_t m_nBurnRoughnessMap = UINT32_MAX;
    uint32_t m_nBurnMetalnessMap = UINT32_MAX;
    float m_fBurnGradientScale = 0.0f;
    float m_fBurnheight = 1.0f;
    float m_fBurnEdgeBlend = 0.0f;
    float m_fBurnGlossBlend = 0.0f;
    float m_fBurnMetalnessBlend = 0.0f;
    float m_fNoiseFreq = 1.0f;
};

class ModelMaterialData : public ModelUserDataKind<ModelMaterialData>
{
public:
    float m_afExtraConstants[4] = {}; // not described; handed on as two constant pairs
    uint32_t m_nBitFlags = 0;
    uint32_t m_nLeanMap0 = UINT32_MAX;
    uint32_t m_nLeanMap1 = UINT32_MAX;
    uint32_t m_nDiffuseTint = UINT32_MAX;
    uint32_t m_nRoughness = UINT32_MAX;
    uint32_t m_nMetalness = UINT32_MAX;
    uint32_t m_nOpacity = UINT32_MAX;
    uint32_t m_nAOMap = UINT32_MAX;
    uint32_t m_nLightMap = UINT32_MAX;
    uint32_t m_nEmissionMap = UINT32_MAX;
};

// Two scrolling texture layers of an effect model. The six texture indices are not described.
class ModelMaterialData_VFX : public ModelUserDataKind<ModelMaterialData_VFX>
{
public:
    uint32_t m_nLayer0ScrollMask = UINT32_MAX;
    uint32_t m_nLayer0StationaryMask = UINT32_MAX;
    uint32_t m_nLayer0Map = UINT32_MAX;
    uint32_t m_nLayer1ScrollMask = UINT32_MAX;
    uint32_t m_nLayer1StationaryMask = UINT32_MAX;
    uint32_t m_nLayer1Map = UINT32_MAX;
    BLP::BLPPtr<VFXModelColorCurve> m_pLayer0Curve;
    BLP::BLPPtr<VFXModelColorCurve> m_pLayer1Curve;
    ZhqVector2 m_vScrollRate0{};
    ZhqVector2 m_vScrollRate1{};
    ZhqVector2 m_vScrollRate0Alpha{};
    ZhqVector2 m_vScrollRate1Alpha{};
    ZhqVector2 m_vUVOffset0{};
    ZhqVector2 m_vUVOffset1{};
    ZhqVector2 m_vUVOffset0Alpha{};
    ZhqVector2 m_vUVOffset1Alpha{};
    float m_fRandomOffsetRadius0 = 0.0f;
    float m_fRandomOffsetRadius1 = 0.0f;
    float m_fFresnelXParentThreshold = 0.0f;
    float m_fFresnelOpaqueThreshold = 0.0f;
    float m_fLayer0LightAmount = 0.0f;
    float m_fLayer1LightAmount = 0.0f;
    float m_fLayer0Multiplier = 0.0f;
    float m_fLayer1Multiplier = 0.0f;
    uint32_t m_nBitFlags = 0;
    uint8_t m_eAlphaMode = 0;
    uint8_t m_eAlphaOp = 3;
    uint8_t m_eColorMode0 = 1;
    uint8_t m_eColorMode1 = 1;
};

// The draw range of one primitive group. Both buffers start as none, so a group whose record
// was never filled is refused by IsValidFor rather than drawn from buffer 0.
class ModelPrimGroupData : public ModelUserDataKind<ModelPrimGroupData>
{
public:
    // True when both buffers name buffers of `package` (the renderer binds them unchecked).
    bool IsValidFor(const BLP::Package& package) const;

    uint32_t m_VertexBuffer = UINT32_MAX;
    uint32_t m_IndexBuffer = UINT32_MAX;
    uint32_t m_nFirstIndex = 0;
    uint32_t m_nIndexCount = 0; // m_nIndexCount / 3 triangles
    uint32_t m_nBaseVertexIndex = 0;
    uint32_t m_nVertCount = 0;
};

class ModelSnowMaterialData : public ModelUserDataKind<ModelSnowMaterialData>
{
public:
    ZhqVector3 m_vSnowColor{1.0f, 1.0f, 1.0f};
    ZhqVector4 m_vSnowRoughness{1.0f, 1.0f, 1.0f, 0.0f};
    ZhqVector2 m_vSnowNoiseThreshold{0.0f, 1.0f};
    float m_fSnowUVScale = 1.0f;
    uint32_t m_nNoiseMap = UINT32_MAX; // replaces the burn data's noise map
    uint32_t m_nReserved52 = 0;
};

class UILensMaterialData : public ModelUserDataKind<UILensMaterialData>
{
public:
    uint32_t m_nDiffuseMap = UINT32_MAX;
    uint32_t m_nTransitionMap = UINT32_MAX;
};

#define X(CLASS) extern template class ModelUserDataKind<CLASS>;
#include "BLP/Entries/ModelUserDataKinds.def"
#undef X

// The stored sizes; the field offsets are asserted beside the descriptors.
static_assert(sizeof(AssetAABBData) == 32 && sizeof(AssetBurnMaterialData) == 24 && sizeof(AssetMaterialData) == 16 &&
                  sizeof(AssetSnowMaterialData) == 56 && sizeof(ModelBurnMaterialData) == 48 &&
                  sizeof(ModelMaterialData) == 64 && sizeof(ModelMaterialData_VFX) == 152 &&
                  sizeof(ModelPrimGroupData) == 32 && sizeof(ModelSnowMaterialData) == 56 &&
                  sizeof(UILensMaterialData) == 16,
              "model user-data sizes are stored");
