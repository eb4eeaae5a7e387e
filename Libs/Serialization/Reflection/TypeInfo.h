#pragma once
// The reflection records: one static TypeInfo per reflected type, one FieldInfo per field,
// and the chain of FieldAttribute records that steers the serializers. The layouts are
// shared with the binary package code and the gameplay library, hence the asserts below.
#include <cstddef>
#include <cstdint>

#include "Types/String/Global.h"

namespace Reflection
{
struct FieldInfo;
struct FieldAttribute;

// Trait flags of TypeInfo::traits.
enum TypeTraits : uint32_t
{
    TRAIT_FIXED_ARRAY = 1, // element type in `underlying`
    TRAIT_POINTER = 2,
    TRAIT_PLAIN_VALUE = 4,  // copied bytewise (all primitives)
    TRAIT_ENUM = 8,         // integer type in `underlying`
    TRAIT_POLYMORPHIC = 16, // an instance starts with a virtual-table pointer
};

using ConstructFunction = void (*)(void* storage);

struct TypeInfo
{
    String::Global name;
    const TypeInfo* base;
    const TypeInfo* underlying;
    const FieldInfo* fields; // ends with an entry whose type is NullType
    const void* reserved;
    const void* operations;      // virtual table of package-stored polymorphic types
    ConstructFunction construct; // may be null: zero-fill `size` bytes instead
    uint32_t fieldCount;
    uint32_t size;
    uint32_t traits;

    // The first field named `name` (pointer comparison), searching this type, then its bases.
    const FieldInfo* FindField(String::Global fieldName) const;
    // True when `other` is a base of this type at any depth; false for the type itself.
    bool IsDerivedFrom(const TypeInfo* other) const;
};

struct FieldInfo
{
    const TypeInfo* type;
    String::Global name;
    const FieldAttribute* attributes;
    uint32_t offset;
    uint32_t reserved;
};

// Kind id (palette id of the kind's name) and the link to the field's next attribute; the
// payload follows in the derived records of Reflection/FieldAttributes.h.
struct FieldAttribute
{
    uint32_t id;
    uint32_t padding;
    const FieldAttribute* next;
};

static_assert(sizeof(FieldInfo) == 32, "field record is 32 bytes");
static_assert(offsetof(FieldInfo, type) == 0 && offsetof(FieldInfo, name) == 8 &&
                  offsetof(FieldInfo, attributes) == 16 && offsetof(FieldInfo, offset) == 24 &&
                  offsetof(FieldInfo, reserved) == 28,
              "field record layout");
static_assert(sizeof(TypeInfo) == 72, "type record is 72 bytes");
static_assert(offsetof(TypeInfo, name) == 0 && offsetof(TypeInfo, base) == 8 && offsetof(TypeInfo, underlying) == 16 &&
                  offsetof(TypeInfo, fields) == 24 && offsetof(TypeInfo, reserved) == 32 &&
                  offsetof(TypeInfo, operations) == 40 && offsetof(TypeInfo, construct) == 48 &&
                  offsetof(TypeInfo, fieldCount) == 56 && offsetof(TypeInfo, size) == 60 &&
                  offsetof(TypeInfo, traits) == 64,
              "type record layout");
static_assert(sizeof(FieldAttribute) == 16, "attribute header is id, padding, next");
} // namespace Reflection
