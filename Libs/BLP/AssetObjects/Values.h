#pragma once
// The typed parameters of art definitions: the base AssetObjects::Value and its eleven
// kinds. Values read from XML lie in the read context's arena; values copied at run time in
// the arena of the container that holds them. Nothing frees a value's memory on its own.
#include <cstdint>

#include "BLP/AssetObjects/Container.h"
#include "BLP/AssetObjects/String.h"
#include "Types/Math/ZhqVector.h"
#include "Types/String/Global.h"

namespace Reflection
{
struct TypeInfo;
}
namespace BLP
{
class CollectionValue;
class ValueSet;
} // namespace BLP

namespace AssetObjects
{
enum class ValueType : int32_t
{
    FLOAT = 0,
    INT = 1,
    BOOL = 2,
    RGB = 3,
    STRING = 4,
    OBJECT = 5,
    COORD2D = 6,
    COORD3D = 7,
    BLP_ENTRY = 8,
    ARTDEF_REF = 9,
    COLLECTION = 10,
};

enum class InstanceType : int32_t
{
    ASSET = 0,
    MATERIAL = 1,
    GEOMETRY = 2,
    TEXTURE = 3,
    ANIMATION = 4,
    DSG = 5,
    ANALYTIC_LIGHT = 6,
    ENVIRONMENT_LIGHT = 7,
    LIGHT_RIG = 8,
    PARTICLE_EFFECT = 9,
    BEHAVIOR = 10,
    INVALID = 11,
};

class ArtDefElement;
class DiagnosticList;
struct Entity;
struct ObjectResolver;

class Value
{
public:
    Value() : m_eType(ValueType::FLOAT) {}
    Value(const Value& other) = delete;
    Value& operator=(const Value& other);

    virtual const Reflection::TypeInfo* GetTypeInfo() const;
    virtual ::String::Global& GetTypeName(::String::Global& out) const;
    virtual ~Value() = default;
    // `target` is a value of this kind: takes the description, type, an owned copy of the
    // name and every member of the kind, run-time members included.
    virtual void CopyTo(Value& target) const;
    // The matching package value, appended to a package collection of this kind (others are
    // skipped) or to a package value set. Package values point at this value's strings: they
    // are valid only while this value lives, and show any later change of its text.
    virtual void AddToPackageCollection(BLP::CollectionValue& target) const;
    virtual void AddToPackageValueSet(BLP::ValueSet& target) const;
    // Every object reference the value holds, in order.
    virtual void ResolveObjects(const ObjectResolver& resolver) const;
    // False, with diagnostic 35, when the type code does not match the kind.
    virtual bool Validate(DiagnosticList& diagnostics) const;
    // Connects an OBJECT value to the entity it names; true when bound or nothing to bind.
    virtual bool Bind(DiagnosticList& diagnostics, const Container<const Entity*>& entities, const void* context);

    const char* GetName() const { return m_ParamName.c_str(); }

    const void* m_pParamDesc = nullptr;
    ValueType m_eType;
    String m_ParamName;

protected:
    explicit Value(ValueType type) : m_eType(type) {}
};

#define ASSET_VALUE_KIND(KIND, TYPE)                                                                                   \
public:                                                                                                                \
    KIND() : Value(ValueType::TYPE)                                                                                    \
    {                                                                                                                  \
    }                                                                                                                  \
    KIND& operator=(const KIND&) = default;                                                                            \
    const Reflection::TypeInfo* GetTypeInfo() const override;                                                          \
    ::String::Global& GetTypeName(::String::Global& out) const override;                                               \
    void CopyTo(Value& target) const override                                                                          \
    {                                                                                                                  \
        static_cast<KIND&>(target) = *this;                                                                            \
    }                                                                                                                  \
    void AddToPackageCollection(BLP::CollectionValue& target) const override;                                          \
    void AddToPackageValueSet(BLP::ValueSet& target) const override;                                                   \
    bool Validate(DiagnosticList& diagnostics) const override;

class FloatValue : public Value
{
    ASSET_VALUE_KIND(FloatValue, FLOAT)
    float m_fValue = 0.0f;
};

class IntValue : public Value
{
    ASSET_VALUE_KIND(IntValue, INT)
    int32_t m_nValue = 0;
};

class BoolValue : public Value
{
    ASSET_VALUE_KIND(BoolValue, BOOL)
    bool m_bValue = false;
};

class RGBValue : public Value
{
    ASSET_VALUE_KIND(RGBValue, RGB)
    float m_r = 0.0f;
    float m_g = 0.0f;
    float m_b = 0.0f;
};

class StringValue : public Value
{
    ASSET_VALUE_KIND(StringValue, STRING)
    String m_Value;
};

class ObjectValue : public Value
{
    ASSET_VALUE_KIND(ObjectValue, OBJECT)
    void ResolveObjects(const ObjectResolver& resolver) const override;
    bool Bind(DiagnosticList& diagnostics, const Container<const Entity*>& entities, const void* context) override;
    String m_ObjectName;
    InstanceType m_eObjectType = InstanceType::INVALID;
    void* m_pObject = nullptr; // bound at run time
};

class Coord2DValue : public Value
{
    ASSET_VALUE_KIND(Coord2DValue, COORD2D)
    float m_x = 0.0f;
    float m_y = 0.0f;
};

class Coord3DValue : public Value
{
    ASSET_VALUE_KIND(Coord3DValue, COORD3D)
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_z = 0.0f;
};

class BLPEntryValue : public Value
{
    ASSET_VALUE_KIND(BLPEntryValue, BLP_ENTRY)
    // Readers take the resolved entry and its name's hash with the value's head: they lie first.
    const void* m_pEntry = nullptr; // the package entry, once resolved
    String m_EntryName;
    String m_XLPClass;
    String m_XLPPath;
    String m_BLPPackage;
    String m_LibraryName;
};

class ArtDefReferenceValue : public Value
{
    ASSET_VALUE_KIND(ArtDefReferenceValue, ARTDEF_REF)
    // Readers take the element (or, unresolved, the name's hash) with the value's head.
    ArtDefElement* m_pElement = nullptr; // once resolved
    String m_ElementName;
    String m_RootCollectionName;
    String m_ArtDefPath;
    bool m_CollectionIsLocked = false;
    String m_TemplateName;
};
#undef ASSET_VALUE_KIND

class CollectionValue : public Value
{
public:
    CollectionValue() : Value(ValueType::COLLECTION) {}
    CollectionValue& operator=(const CollectionValue& other);
    const Reflection::TypeInfo* GetTypeInfo() const override;
    ::String::Global& GetTypeName(::String::Global& out) const override;
    void CopyTo(Value& target) const override { static_cast<CollectionValue&>(target) = *this; }
    // Not in a package collection (they do not nest); in a set as a collection of the members
    // of its member kind (member type 11 when the kind is not 0 to 10).
    void AddToPackageCollection(BLP::CollectionValue& target) const override;
    void AddToPackageValueSet(BLP::ValueSet& target) const override;
    void ResolveObjects(const ObjectResolver& resolver) const override;
    bool Validate(DiagnosticList& diagnostics) const override;

    InstanceType m_eObjectType = InstanceType::INVALID;
    ValueType m_eValueType = ValueType::OBJECT;
    Container<Value> m_Values;
};

// Clears `target`, then copies every value of `source` in order into its own arena. False
// when memory ran out (the values copied so far stay).
bool CopyValues(Container<Value>& target, const Container<Value>& source);
// A new value of `source`'s kind in `target`'s own arena, filled by CopyTo; null without memory.
Value* AppendCopy(Container<Value>& target, const Value& source);

// Descriptors (built once, thread-safe); every asset-object type and handler is registered
// by the first call of any of them.
const Reflection::TypeInfo* GetValueTypeInfo();
const Reflection::TypeInfo* GetValueContainerTypeInfo();
} // namespace AssetObjects
