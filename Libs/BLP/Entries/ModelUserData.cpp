// The ten kinds' shared operations, driven by one table of index fields per kind.
#include "BLP/Entries/ModelUserData.h"

#include <cstring>

#include "BLP/Entries/EntryOperations.h"
#include "BLP/Entries/ModelPackageReflection.h"

namespace
{
using BLP::BigDataType;

// Pairs a pointer to member with the package vector that the member indexes, so one loop can read
// the field from any instance of K through `self.*field`. The type matters as much as the field: 3
// names a texture under TEXTURE but a vertex buffer under VB.
template <class K> struct IndexField
{
    uint32_t K::*field;
    BigDataType type;
};

// The index fields of each kind, in the order its dependencies are listed.
template <class K> struct IndexFields
{
    // Serves the kinds without a table below: AssetAABBData, AssetBurnMaterialData and
    // AssetSnowMaterialData. Their count of 0 keeps both loops from reading the null pointer, so
    // they list no dependency and pass CheckIndices with any package.
    static constexpr IndexField<K>* kFields = nullptr;
    static constexpr uint32_t kCount = 0;
};

// Specialises the table for one kind. The entries are variadic because the commas inside a braced
// entry split it into separate macro arguments, which __VA_ARGS__ joins again. The count follows
// from the array: the nine TEX entries of ModelMaterialData give kCount 9.
#define MODEL_USER_DATA_INDICES(CLASS, ...)                                                                            \
    template <> struct IndexFields<CLASS>                                                                              \
    {                                                                                                                  \
        static constexpr IndexField<CLASS> kFields[] = {__VA_ARGS__};                                                  \
        static constexpr uint32_t kCount = sizeof(kFields) / sizeof(kFields[0]);                                       \
    };
#define TEX(CLASS, FIELD)                                                                                              \
    IndexField<CLASS>                                                                                                  \
    {                                                                                                                  \
        &CLASS::FIELD, BigDataType::TEXTURE                                                                            \
    }

// An index field left out of its kind's list is still copied by CopyTo, but is neither reported as
// a dependency nor checked against the package. A new index member therefore needs an entry here
// as well as in the class.
MODEL_USER_DATA_INDICES(AssetMaterialData, TEX(AssetMaterialData, m_nAOMap))
MODEL_USER_DATA_INDICES(ModelBurnMaterialData, TEX(ModelBurnMaterialData, m_nBurnMap),
                        TEX(ModelBurnMaterialData, m_nNoiseMap), TEX(ModelBurnMaterialData, m_nBurnRoughnessMap),
                        TEX(ModelBurnMaterialData, m_nBurnMetalnessMap))
MODEL_USER_DATA_INDICES(ModelMaterialData, TEX(ModelMaterialData, m_nLeanMap0), TEX(ModelMaterialData, m_nLeanMap1),
                        TEX(ModelMaterialData, m_nDiffuseTint), TEX(ModelMaterialData, m_nRoughness),
                        TEX(ModelMaterialData, m_nMetalness), TEX(ModelMaterialData, m_nOpacity),
                        TEX(ModelMaterialData, m_nAOMap), TEX(ModelMaterialData, m_nLightMap),
                        TEX(ModelMaterialData, m_nEmissionMap))
MODEL_USER_DATA_INDICES(ModelMaterialData_VFX, TEX(ModelMaterialData_VFX, m_nLayer0ScrollMask),
                        TEX(ModelMaterialData_VFX, m_nLayer0StationaryMask), TEX(ModelMaterialData_VFX, m_nLayer0Map),
                        TEX(ModelMaterialData_VFX, m_nLayer1ScrollMask),
                        TEX(ModelMaterialData_VFX, m_nLayer1StationaryMask), TEX(ModelMaterialData_VFX, m_nLayer1Map))
MODEL_USER_DATA_INDICES(ModelPrimGroupData,
                        IndexField<ModelPrimGroupData>{&ModelPrimGroupData::m_VertexBuffer, BigDataType::VB},
                        IndexField<ModelPrimGroupData>{&ModelPrimGroupData::m_IndexBuffer, BigDataType::IB})
MODEL_USER_DATA_INDICES(ModelSnowMaterialData, TEX(ModelSnowMaterialData, m_nNoiseMap))
MODEL_USER_DATA_INDICES(UILensMaterialData, TEX(UILensMaterialData, m_nDiffuseMap),
                        TEX(UILensMaterialData, m_nTransitionMap))
#undef TEX
#undef MODEL_USER_DATA_INDICES
} // namespace

template <class K> const Reflection::TypeInfo* ModelUserDataKind<K>::GetTypeInfo() const
{
    return Serialization::GetTypeInfo<K>();
}

template <class K> String::Global& ModelUserDataKind<K>::GetTypeName(String::Global& out) const
{
    out = Serialization::GetTypeInfo<K>()->name;
    return out;
}

template <class K> void ModelUserDataKind<K>::CollectBigDataDependencies(ZhqModel::BigDataDependencyList& list) const
{
    // Holds because each kind derives from ModelUserDataKind of itself; a class that passed
    // another kind as K would make this cast undefined.
    const K& self = static_cast<const K&>(*this);
    for (uint32_t i = 0; i < IndexFields<K>::kCount; ++i)
    {
        const IndexField<K>& index = IndexFields<K>::kFields[i];
        ZhqModel::AddBigDataDependency(list, {index.type, self.*index.field}); // none adds nothing
    }
}

// `other` has to be of the same kind K: the downcast is unchecked, and a smaller object would be
// written past its end.
template <class K> void ModelUserDataKind<K>::CopyTo(ZhqModel::IUserData& other) const
{
    // Skipping the base's bytes leaves the target its own virtual-table pointer. For
    // AssetMaterialData, 16 bytes with an 8-byte base, the copy moves bytes 8 to 15: m_nAOMap and
    // m_nBitFlags.
    constexpr size_t kTable = sizeof(ZhqModel::IUserData);
    std::memcpy(reinterpret_cast<unsigned char*>(static_cast<K*>(&other)) + kTable,
                reinterpret_cast<const unsigned char*>(static_cast<const K*>(this)) + kTable, sizeof(K) - kTable);
}

template <class K> bool ModelUserDataKind<K>::CheckIndices(const BLP::Package& package) const
{
    const K& self = static_cast<const K&>(*this);
    for (uint32_t i = 0; i < IndexFields<K>::kCount; ++i)
    {
        const IndexField<K>& index = IndexFields<K>::kFields[i];
        // The final true admits 0xFFFFFFFF as none. With 5 textures in the package, index 4 passes
        // and 5 fails; the first bad field ends the check.
        if (!BLP::IsIndexIn(self.*index.field, package.GetBigDataCount(index.type), true))
            return false;
    }
    return true;
}

// Emits the member code that the header's extern template declarations promise. It has to follow
// the member definitions and the table specialisations, since instantiating a kind uses its table
// and a specialisation must be declared before its first use.
#define X(CLASS) template class ModelUserDataKind<CLASS>;
#include "BLP/Entries/ModelUserDataKinds.def"
#undef X

// Stricter than CheckIndices, which lets none through: 0xFFFFFFFF is below no 32-bit size, so a
// group lacking either buffer is refused. The index and vertex ranges are not looked at.
bool ModelPrimGroupData::IsValidFor(const BLP::Package& package) const
{
    return m_VertexBuffer < package.m_VBs.Size() && m_IndexBuffer < package.m_IBs.Size();
}

// Stored offsets of the fields the descriptors and readers name.
BLP_ASSERT_OFFSET(AssetAABBData, m_AABB, 8)
BLP_ASSERT_OFFSET(AssetBurnMaterialData, m_fGradientScale, 8)
BLP_ASSERT_OFFSET(AssetBurnMaterialData, m_nReserved20, 20)
BLP_ASSERT_OFFSET(AssetMaterialData, m_nBitFlags, 12)
BLP_ASSERT_OFFSET(AssetSnowMaterialData, m_vSnowRoughness, 20)
BLP_ASSERT_OFFSET(AssetSnowMaterialData, m_vSnowNoiseThreshold, 36)
BLP_ASSERT_OFFSET(AssetSnowMaterialData, m_fSnowUVScale, 44)
BLP_ASSERT_OFFSET(AssetSnowMaterialData, m_bSnow, 48)
BLP_ASSERT_OFFSET(ModelBurnMaterialData, m_fBurnGradientScale, 24)
BLP_ASSERT_OFFSET(ModelBurnMaterialData, m_fNoiseFreq, 44)
BLP_ASSERT_OFFSET(ModelMaterialData, m_nBitFlags, 24)
BLP_ASSERT_OFFSET(ModelMaterialData, m_nEmissionMap, 60)
BLP_ASSERT_OFFSET(ModelMaterialData_VFX, m_pLayer0Curve, 32)
BLP_ASSERT_OFFSET(ModelMaterialData_VFX, m_vScrollRate0, 48)
BLP_ASSERT_OFFSET(ModelMaterialData_VFX, m_vUVOffset0, 80)
BLP_ASSERT_OFFSET(ModelMaterialData_VFX, m_fRandomOffsetRadius0, 112)
BLP_ASSERT_OFFSET(ModelMaterialData_VFX, m_nBitFlags, 144)
BLP_ASSERT_OFFSET(ModelMaterialData_VFX, m_eAlphaMode, 148)
BLP_ASSERT_OFFSET(ModelMaterialData_VFX, m_eColorMode1, 151)
BLP_ASSERT_OFFSET(ModelPrimGroupData, m_VertexBuffer, 8)
BLP_ASSERT_OFFSET(ModelPrimGroupData, m_nVertCount, 28)
BLP_ASSERT_OFFSET(ModelSnowMaterialData, m_fSnowUVScale, 44)
BLP_ASSERT_OFFSET(ModelSnowMaterialData, m_nNoiseMap, 48)
BLP_ASSERT_OFFSET(UILensMaterialData, m_nTransitionMap, 12)
