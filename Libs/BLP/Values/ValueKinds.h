#pragma once
// The value classes with one datum each, and the two references to entries and art-definition
// elements. Each is created with its kind, a null name and zero data; padding words are
// members so no class leaves tail padding that a derived layout could fill.
#include "BLP/Records/RuntimePtrVoid.h"
#include "BLP/Values/Value.h"
#include "Types/Math/ZhqVector.h"

namespace BLP
{
class FloatValue : public Value
{
public:
    FloatValue() : Value(ValueType::FLOAT) {}
    BLP_VALUE_CLASS_OPERATIONS
    float m_fValue = 0.0f;
    uint32_t m_Padding28 = 0;
};

class IntValue : public Value
{
public:
    IntValue() : Value(ValueType::INT) {}
    BLP_VALUE_CLASS_OPERATIONS
    int32_t m_nValue = 0;
    uint32_t m_Padding28 = 0;
};

class BoolValue : public Value
{
public:
    BoolValue() : Value(ValueType::BOOL) {}
    BLP_VALUE_CLASS_OPERATIONS
    bool m_bValue = false;
    uint8_t m_Padding25[7] = {};
};

// x, y, z are red, green and blue.
class RGBValue : public Value
{
public:
    RGBValue() : Value(ValueType::RGB) {}
    BLP_VALUE_CLASS_OPERATIONS
    ZhqVector3 m_Value{};
    uint32_t m_Padding36 = 0;
};

class StringValue : public Value
{
public:
    StringValue() : Value(ValueType::STRING) {}
    BLP_VALUE_CLASS_OPERATIONS
    void RemapStrings(const StringRemapDelegate& remap) override;
    PackageStringPtr m_pValue;
};

class Coord2DValue : public Value
{
public:
    Coord2DValue() : Value(ValueType::COORD2D) {}
    BLP_VALUE_CLASS_OPERATIONS
    ZhqVector2 m_Value{};
};

class Coord3DValue : public Value
{
public:
    Coord3DValue() : Value(ValueType::COORD3D) {}
    BLP_VALUE_CLASS_OPERATIONS
    ZhqVector3 m_Value{};
    uint32_t m_Padding36 = 0;
};

// An entry of an asset library: found by m_pLibraryName (or m_pXLPClass when that is empty),
// then m_pEntryName in it; m_pBLPPackage names the package that held it.
class BLPEntryValue : public Value
{
public:
    BLPEntryValue() : Value(ValueType::BLP_ENTRY) {}
    BLP_VALUE_CLASS_OPERATIONS
    void RemapStrings(const StringRemapDelegate& remap) override;
    PackageStringPtr m_pLibraryName;
    PackageStringPtr m_pXLPClass;
    PackageStringPtr m_pEntryName;
    PackageStringPtr m_pBLPPackage;
    RuntimePtrVoid m_pValue;
};

// An element (m_pElementName) of a root collection (m_pRootCollectionName) of an art definition.
class ArtDefReferenceValue : public Value
{
public:
    ArtDefReferenceValue() : Value(ValueType::ARTDEF_REF) {}
    BLP_VALUE_CLASS_OPERATIONS
    void RemapStrings(const StringRemapDelegate& remap) override;
    PackageStringPtr m_pElementName;
    PackageStringPtr m_pRootCollectionName;
    RuntimePtrVoid m_pValue;
};

static_assert(sizeof(FloatValue) == 32 && sizeof(IntValue) == 32 && sizeof(BoolValue) == 32, "value sizes");
static_assert(sizeof(RGBValue) == 40 && sizeof(StringValue) == 32 && sizeof(Coord2DValue) == 32, "value sizes");
static_assert(sizeof(Coord3DValue) == 40 && sizeof(BLPEntryValue) == 64 && sizeof(ArtDefReferenceValue) == 48,
              "value sizes");
BLP_ASSERT_OFFSET(FloatValue, m_fValue, 24)
BLP_ASSERT_OFFSET(FloatValue, m_Padding28, 28)
BLP_ASSERT_OFFSET(IntValue, m_nValue, 24)
BLP_ASSERT_OFFSET(IntValue, m_Padding28, 28)
BLP_ASSERT_OFFSET(BoolValue, m_bValue, 24)
BLP_ASSERT_OFFSET(BoolValue, m_Padding25, 25)
BLP_ASSERT_OFFSET(RGBValue, m_Value, 24)
BLP_ASSERT_OFFSET(RGBValue, m_Padding36, 36)
BLP_ASSERT_OFFSET(StringValue, m_pValue, 24)
BLP_ASSERT_OFFSET(Coord2DValue, m_Value, 24)
BLP_ASSERT_OFFSET(Coord3DValue, m_Value, 24)
BLP_ASSERT_OFFSET(Coord3DValue, m_Padding36, 36)
BLP_ASSERT_OFFSET(BLPEntryValue, m_pLibraryName, 24)
BLP_ASSERT_OFFSET(BLPEntryValue, m_pXLPClass, 32)
BLP_ASSERT_OFFSET(BLPEntryValue, m_pEntryName, 40)
BLP_ASSERT_OFFSET(BLPEntryValue, m_pBLPPackage, 48)
BLP_ASSERT_OFFSET(BLPEntryValue, m_pValue, 56)
BLP_ASSERT_OFFSET(ArtDefReferenceValue, m_pElementName, 24)
BLP_ASSERT_OFFSET(ArtDefReferenceValue, m_pRootCollectionName, 32)
BLP_ASSERT_OFFSET(ArtDefReferenceValue, m_pValue, 40)
} // namespace BLP
