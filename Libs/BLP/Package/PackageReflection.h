/*
 * Describes the package classes to the serializer, which the .cpp files query through
 * Serialization::GetTypeInfo. Each description names the class, its direct base or void, and only
 * the fields the class adds, so a texture's name and size come from BigDataEntry. Padding and
 * reserved members are not listed. The order of a list matters: Package puts m_Entries last
 * although it lies at offset 16, right after the version. The closing vtable lines cover the
 * classes with virtual functions; BigDataDependency and EntryMap have none and do not appear
 * there.
 */
#pragma once
// Descriptors of the package header, the entry map, the asset entry base and the resource
// entries: include where they are built or inspected. Field lists are in the packages' stored
// order, which is not always the offset order.
#include "BLP/Package/Package.h"
#include "Serialization/Package/ValueTypes.h"

// The numbers repeat the values of BigDataType and have to stay equal to them, since the same
// value selects the resource vector in Package::GetBigDataEntry: 2 is TEXTURE here and leads to
// m_Textures there. A new kind needs an enumerator, a larger kBigDataTypeCount, a line in
// ResourceKinds.def and a pair here.
AUREVANT_REFLECT_ENUM(BLP::BigDataType, {0, "VB"}, {1, "IB"}, {2, "TEXTURE"}, {3, "ANIMATION"}, {4, "BLOB"},
                      {5, "TBUFFER"}, {6, "STRUCTUREDBUFFER"})

AUREVANT_REFLECT(BLP::BigDataDependency, void, AUREVANT_FIELD(eType) AUREVANT_FIELD(nIndex))
AUREVANT_REFLECT(BLP::PackageAssetEntry, void,
                 AUREVANT_FIELD(m_BigData) AUREVANT_FIELD(m_Name) AUREVANT_FIELD(m_nNameHash))
AUREVANT_REFLECT(BLP::BigDataEntry, void,
                 AUREVANT_FIELD(m_nNameHash) AUREVANT_FIELD(m_nOffset) AUREVANT_FIELD(m_nSize) AUREVANT_FIELD(m_mFlags)
                     AUREVANT_FIELD(m_Name) AUREVANT_FIELD(m_pStorage) AUREVANT_FIELD(m_pAllocator))
AUREVANT_REFLECT(BLP::GPUResourceEntry, BLP::BigDataEntry, AUREVANT_FIELD(m_hGraphicsHandle))
AUREVANT_REFLECT(BLP::VertexBufferEntry, BLP::GPUResourceEntry,
                 AUREVANT_FIELD(m_nFormat) AUREVANT_FIELD(m_nVertexCount))
AUREVANT_REFLECT(BLP::IndexBufferEntry, BLP::GPUResourceEntry,
                 AUREVANT_FIELD(m_nBytesPerIndex) AUREVANT_FIELD(m_nIndexCount))
AUREVANT_REFLECT(BLP::TextureEntry, BLP::GPUResourceEntry,
                 AUREVANT_FIELD(m_TextureClass) AUREVANT_FIELD(m_eFormat) AUREVANT_FIELD(m_nHeight)
                     AUREVANT_FIELD(m_nWidth) AUREVANT_FIELD(m_nDepth) AUREVANT_FIELD(m_eType)
                         AUREVANT_FIELD(m_nArraySize) AUREVANT_FIELD(m_nMips) AUREVANT_FIELD(m_vChannelScales))
AUREVANT_REFLECT(BLP::AnimationEntry, BLP::BigDataEntry,
                 AUREVANT_FIELD(m_pAnimationFile, Reflection::Attr::PackageWriter(&BLP::ClearRuntimePointer),
                                Reflection::Attr::PackageReader(&BLP::ClearRuntimePointer)))
AUREVANT_REFLECT(BLP::BlobEntry, BLP::BigDataEntry, AUREVANT_FIELD(m_nBlobType))
AUREVANT_REFLECT(BLP::TBufferEntry, BLP::GPUResourceEntry, AUREVANT_FIELD(m_eFormat) AUREVANT_FIELD(m_nElementCount))
AUREVANT_REFLECT(BLP::StructuredBufferEntry, BLP::GPUResourceEntry,
                 AUREVANT_FIELD(m_nElementSize) AUREVANT_FIELD(m_nElementCount))
AUREVANT_REFLECT(BLP::Package::EntryMap, void, AUREVANT_FIELD(nNameHash) AUREVANT_FIELD(pEntry))
AUREVANT_REFLECT(BLP::Package, void,
                 AUREVANT_FIELD(m_nContentVersionNumber) AUREVANT_FIELD(m_VBs) AUREVANT_FIELD(m_IBs)
                     AUREVANT_FIELD(m_Textures) AUREVANT_FIELD(m_Animations) AUREVANT_FIELD(m_Blobs)
                         AUREVANT_FIELD(m_TBuffers) AUREVANT_FIELD(m_StructuredBuffers) AUREVANT_FIELD(m_StringTable)
                             AUREVANT_FIELD(m_Entries))

AUREVANT_PACKAGE_VTABLE(BLP::PackageAssetEntry)
AUREVANT_PACKAGE_VTABLE(BLP::BigDataEntry)
AUREVANT_PACKAGE_VTABLE(BLP::GPUResourceEntry)
AUREVANT_PACKAGE_VTABLE(BLP::VertexBufferEntry)
AUREVANT_PACKAGE_VTABLE(BLP::IndexBufferEntry)
AUREVANT_PACKAGE_VTABLE(BLP::TextureEntry)
AUREVANT_PACKAGE_VTABLE(BLP::AnimationEntry)
AUREVANT_PACKAGE_VTABLE(BLP::BlobEntry)
AUREVANT_PACKAGE_VTABLE(BLP::TBufferEntry)
AUREVANT_PACKAGE_VTABLE(BLP::StructuredBufferEntry)
AUREVANT_PACKAGE_VTABLE(BLP::Package)
