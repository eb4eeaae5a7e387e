#pragma once
// The base of every package value: a small polymorphic record with its kind and parameter
// name, stored in packages exactly as it lies in memory (virtual-table word 0 there, restored
// on load). Pointers to values store the value's own class and load it back by that name.
#include <cstddef>
#include <cstdint>

#include "BLP/Records/BLPPtr.h"
#include "BLP/Records/RecordLayout.h"
#include "BLP/Values/ValueType.h"
#include "Serialization/Package/DynamicType.h"
#include "Serialization/Package/PackageString.h"
#include "Types/FastDelegate.h"

namespace BLP
{
using PackageString = String::BasicT<char>;
using PackageStringPtr = BLPPtr<PackageString>;
// Called with each package-string pointer a value holds; returns its replacement.
using StringRemapDelegate = fastdelegate::FastDelegate1<PackageStringPtr, PackageStringPtr>;

class Value
{
public:
    Value() : Value(ValueType::NONE) {}
    Value(const Value&) = delete;
    Value& operator=(const Value&) = delete;

    // In this slot order: the class's descriptor, its type name, the destructor, RemapStrings.
    virtual const Reflection::TypeInfo* GetTypeInfo() const;
    virtual String::Global& GetTypeName(String::Global& out) const;
    virtual ~Value() = default;
    virtual void RemapStrings(const StringRemapDelegate& remap);

    // Heap values live in the platform's aligned heap; values in package memory are only
    // destroyed, never deleted.
    static void* operator new(size_t size);
    static void operator delete(void* block);

    const char* GetParamName() const { return m_pParamName ? m_pParamName->c_str() : nullptr; }

    ValueType m_eType;
    uint32_t m_Padding12 = 0;
    PackageStringPtr m_pParamName;

protected:
    explicit Value(ValueType type) : m_eType(type) {}
};

static_assert(sizeof(Value) == 24 && alignof(Value) == 8, "a value starts with 24 bytes");
BLP_ASSERT_OFFSET(Value, m_eType, 8)
BLP_ASSERT_OFFSET(Value, m_Padding12, 12)
BLP_ASSERT_OFFSET(Value, m_pParamName, 16)
} // namespace BLP

AUREVANT_PACKAGE_DYNAMIC_TYPE(BLP::Value)

// The operations every value class overrides.
#define BLP_VALUE_CLASS_OPERATIONS                                                                                     \
    const Reflection::TypeInfo* GetTypeInfo() const override;                                                          \
    String::Global& GetTypeName(String::Global& out) const override;
