#pragma once
// Descriptors of the package values: include where a value class's descriptor is built or
// inspected. Field lists are in offset order except BLPEntryValue's, whose stored order the
// packages keep.
#include "BLP/Values/ValueSet.h"
#include "Serialization/Package/ValueTypes.h"

AUREVANT_REFLECT_ENUM(BLP::ValueType, {0, "FLOAT"}, {1, "INT"}, {2, "BOOL"}, {3, "RGB"}, {4, "STRING"}, {5, "OBJECT"},
                      {6, "COORD2D"}, {7, "COORD3D"}, {8, "BLP_ENTRY"}, {9, "ARTDEF_REF"}, {10, "COLLECTION"})

AUREVANT_REFLECT(BLP::Value, void, AUREVANT_FIELD(m_eType) AUREVANT_FIELD(m_pParamName))
AUREVANT_REFLECT(BLP::FloatValue, BLP::Value, AUREVANT_FIELD(m_fValue))
AUREVANT_REFLECT(BLP::IntValue, BLP::Value, AUREVANT_FIELD(m_nValue))
AUREVANT_REFLECT(BLP::BoolValue, BLP::Value, AUREVANT_FIELD(m_bValue))
AUREVANT_REFLECT(BLP::RGBValue, BLP::Value, AUREVANT_FIELD(m_Value))
AUREVANT_REFLECT(BLP::StringValue, BLP::Value, AUREVANT_FIELD(m_pValue))
AUREVANT_REFLECT(BLP::Coord2DValue, BLP::Value, AUREVANT_FIELD(m_Value))
AUREVANT_REFLECT(BLP::Coord3DValue, BLP::Value, AUREVANT_FIELD(m_Value))
AUREVANT_REFLECT(BLP::BLPEntryValue, BLP::Value,
                 AUREVANT_FIELD(m_pXLPClass) AUREVANT_FIELD(m_pEntryName) AUREVANT_FIELD(m_pBLPPackage)
                     AUREVANT_FIELD(m_pLibraryName) AUREVANT_FIELD(m_pValue))
AUREVANT_REFLECT(BLP::ArtDefReferenceValue, BLP::Value,
                 AUREVANT_FIELD(m_pElementName) AUREVANT_FIELD(m_pRootCollectionName) AUREVANT_FIELD(m_pValue))
AUREVANT_REFLECT(BLP::CollectionValue, BLP::Value, AUREVANT_FIELD(m_eValueType) AUREVANT_FIELD(m_Values))
AUREVANT_REFLECT(BLP::ValueSet, void, AUREVANT_FIELD(m_Values))

AUREVANT_PACKAGE_VTABLE(BLP::Value)
AUREVANT_PACKAGE_VTABLE(BLP::FloatValue)
AUREVANT_PACKAGE_VTABLE(BLP::IntValue)
AUREVANT_PACKAGE_VTABLE(BLP::BoolValue)
AUREVANT_PACKAGE_VTABLE(BLP::RGBValue)
AUREVANT_PACKAGE_VTABLE(BLP::StringValue)
AUREVANT_PACKAGE_VTABLE(BLP::Coord2DValue)
AUREVANT_PACKAGE_VTABLE(BLP::Coord3DValue)
AUREVANT_PACKAGE_VTABLE(BLP::BLPEntryValue)
AUREVANT_PACKAGE_VTABLE(BLP::ArtDefReferenceValue)
AUREVANT_PACKAGE_VTABLE(BLP::CollectionValue)
