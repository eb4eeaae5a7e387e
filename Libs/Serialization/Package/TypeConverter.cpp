#include "Serialization/Package/TypeConverter.h"

#include <cstring>

#include "Serialization/Package/PackageFormat.h"
#include "Serialization/Package/TypeInfoStripe.h"

namespace Serialization
{
namespace
{
using TypeVersion = TypeInfoStripe::TypeVersion;
using FieldVersion = TypeInfoStripe::FieldVersion;

constexpr uint32_t kMaxNesting = 64;
constexpr uint32_t kSizedTraits = Reflection::TRAIT_POINTER | Reflection::TRAIT_ENUM;

inline uint64_t Min(uint64_t a, uint64_t b)
{
    return a < b ? a : b;
}

// The six copy strategies, chosen by the running traits.
enum Strategy
{
    kPlain,
    kResized,
    kPlainElements,
    kResizedElements,
    kPlainRun,
    kResizedRun,
    kStrategyCount
};

// (destination, source, current size, stored size, count, current element size, stored element size)
using CopyFunction = void (*)(uint8_t*, const uint8_t*, uint64_t, uint64_t, uint64_t, uint64_t, uint64_t);

void CopyPlain(uint8_t* d, const uint8_t* s, uint64_t current, uint64_t stored, uint64_t, uint64_t, uint64_t)
{
    std::memcpy(d, s, size_t(Min(current, stored)));
}

void CopyElements(uint8_t* d, const uint8_t* s, uint64_t current, uint64_t stored, uint64_t count, uint64_t ce,
                  uint64_t se)
{
    if (current == stored && ce == se)
    {
        std::memcpy(d, s, size_t(Min(current, ce * count)));
        return;
    }
    const uint64_t n = Min(count, se ? stored / se : 0);
    for (uint64_t i = 0; i < n; ++i)
        std::memcpy(d + i * ce, s + i * se, size_t(Min(ce, se)));
}

void CopyRun(uint8_t* d, const uint8_t* s, uint64_t, uint64_t, uint64_t count, uint64_t ce, uint64_t se)
{
    if (ce == se)
    {
        std::memcpy(d, s, size_t(count * ce));
        return;
    }
    for (uint64_t i = 0; i < count; ++i)
        std::memcpy(d + i * ce, s + i * se, size_t(Min(ce, se)));
}

const CopyFunction kStrategies[kStrategyCount] = {&CopyPlain,    &CopyPlain, &CopyPlain,
                                                  &CopyElements, &CopyRun,   &CopyRun};

const TypeVersion& Stored(const void* p)
{
    return *static_cast<const TypeVersion*>(p);
}

bool ReadSigned(const uint8_t* source, uint32_t size, int64_t& value)
{
    switch (size)
    {
    case 1:
    {
        int8_t v;
        std::memcpy(&v, source, 1);
        value = v;
        return true;
    }
    case 2:
    {
        int16_t v;
        std::memcpy(&v, source, 2);
        value = v;
        return true;
    }
    case 4:
    {
        int32_t v;
        std::memcpy(&v, source, 4);
        value = v;
        return true;
    }
    case 8:
    {
        int64_t v;
        std::memcpy(&v, source, 8);
        value = v;
        return true;
    }
    default:
        return false;
    }
}
} // namespace

void TypeConverter::Init(const TypeInfoStripe* stripe)
{
    m_pStripe = stripe;
    m_types.Clear();
    m_identity.Clear();
    m_pError = nullptr;
    if (stripe == nullptr)
        return;
    for (const TypeVersion& version : stripe->m_Types)
    {
        bool inserted = false;
        const void** slot = m_types.FindOrInsert(version.m_sTypeName.m_sz, &inserted);
        if (slot != nullptr && inserted)
            *slot = &version; // the first record of a name wins
    }
}

const void* TypeConverter::Find(String::Global name)
{
    const void* const* slot = m_types.Find(name.m_sz);
    return slot ? *slot : nullptr;
}

uint32_t TypeConverter::StoredSize(const Reflection::TypeInfo* type)
{
    const void* stored = type ? Find(type->name) : nullptr;
    return stored ? Stored(stored).m_uiSize : 0;
}

bool TypeConverter::ConvertEnum(uint8_t* destination, const Reflection::TypeInfo* type, uint32_t storedSize,
                                const uint8_t* source)
{
    const TypeInfoStripe::EnumVersion* storedEnum = m_pStripe ? m_pStripe->FindEnum(type->name) : nullptr;
    const EnumTable* table = TypeRegistry::Instance().FindEnum(type->name);
    int64_t value = 0;
    if (storedEnum == nullptr || table == nullptr || !ReadSigned(source, storedSize, value))
    {
        CopyPlain(destination, source, type->size, storedSize, 1, 0, 0);
        return true;
    }
    // Stored value -> stored name -> the running value of that name.
    const TypeInfoStripe::EnumVersion::EnumConstant* constant = nullptr;
    for (const auto& c : storedEnum->m_Constants)
    {
        if (c.iValue == value)
        {
            constant = &c;
            break;
        }
    }
    if (constant == nullptr)
    {
        CopyPlain(destination, source, type->size, storedSize, 1, 0, 0);
        return true;
    }
    for (uint32_t i = 0; i < table->count; ++i)
    {
        if (table->entries[i].name == constant->sName)
        {
            const int64_t current = table->entries[i].value;
            std::memcpy(destination, &current, size_t(Min(type->size, 8)));
            return true;
        }
    }
    return Fail("a stored enum constant is unknown to this build");
}

bool TypeConverter::ConvertLeaf(uint8_t* destination, const Reflection::TypeInfo* type, const void* storedPointer,
                                const uint8_t* source, uint32_t depth)
{
    const TypeVersion& stored = Stored(storedPointer);
    const uint32_t traits = type->traits;
    if (traits & Reflection::TRAIT_FIXED_ARRAY)
    {
        const Reflection::TypeInfo* element = type->underlying;
        if (element == nullptr || element->size == 0)
            return true;
        if (element->traits & Reflection::TRAIT_PLAIN_VALUE)
        {
            kStrategies[kPlainElements](destination, source, type->size, stored.m_uiSize, 1, 0, 0);
            return true;
        }
        const void* storedElement = Find(element->name);
        if (storedElement == nullptr)
            return Fail("a stored array element type is missing");
        const uint64_t se = Stored(storedElement).m_uiSize;
        const uint64_t count = Min(type->size / element->size, se ? stored.m_uiSize / se : 0);
        if ((element->traits & Reflection::TRAIT_ENUM) != 0)
        {
            for (uint64_t i = 0; i < count; ++i)
            {
                if (!ConvertEnum(destination + i * element->size, element, uint32_t(se), source + i * se))
                    return false;
            }
            return true;
        }
        if (element->traits & kSizedTraits)
        {
            kStrategies[kResizedElements](destination, source, type->size, stored.m_uiSize, count, element->size, se);
            return true;
        }
        for (uint64_t i = 0; i < count; ++i)
        {
            if (!Convert(destination + i * element->size, element, source + i * se, se, depth + 1))
                return false;
        }
        return true;
    }
    if (traits & Reflection::TRAIT_PLAIN_VALUE)
        kStrategies[kPlain](destination, source, type->size, stored.m_uiSize, 1, 0, 0);
    else if (traits & Reflection::TRAIT_ENUM)
        return ConvertEnum(destination, type, stored.m_uiSize, source);
    else if (traits & Reflection::TRAIT_POINTER)
        kStrategies[kResized](destination, source, type->size, stored.m_uiSize, 1, 0, 0);
    return true;
}

bool TypeConverter::Convert(uint8_t* destination, const Reflection::TypeInfo* type, const uint8_t* source,
                            uint64_t available, uint32_t depth)
{
    if (depth > kMaxNesting)
        return Fail("types nest too deep");
    const void* storedPointer = Find(type->name);
    if (storedPointer == nullptr)
        return Fail("a type is missing from the stored layouts");
    const TypeVersion& stored = Stored(storedPointer);
    if (stored.m_uiSize > available)
        return Fail("a stored type is larger than its bytes");

    bool anyFields = false;
    for (const Reflection::TypeInfo* level = type; level != nullptr; level = level->base)
    {
        if (level->fieldCount == 0)
            continue;
        const void* storedLevelPointer = level == type ? storedPointer : Find(level->name);
        if (storedLevelPointer == nullptr)
            return Fail("a base type is missing from the stored layouts");
        const TypeVersion& storedLevel = Stored(storedLevelPointer);
        const uint64_t limit = Min(storedLevel.m_uiSize, stored.m_uiSize);
        for (uint32_t i = 0; i < level->fieldCount; ++i)
        {
            const Reflection::FieldInfo& field = level->fields[i];
            anyFields = true;
            const FieldVersion* storedField = storedLevel.FindField(field.name);
            if (storedField == nullptr)
                return Fail("a field of the running type is missing from the stored layout");
            const void* storedFieldType = Find(field.type->name);
            if (storedFieldType == nullptr)
                return Fail("a field type is missing from the stored layouts");
            const uint64_t end = uint64_t(storedField->m_uiAddress) + Stored(storedFieldType).m_uiSize;
            if (end > limit)
                return Fail("a stored field lies outside its type");
            if (!Convert(destination + field.offset, field.type, source + storedField->m_uiAddress,
                         limit - storedField->m_uiAddress, depth + 1))
                return false;
        }
    }
    if (anyFields)
        return true;
    return ConvertLeaf(destination, type, storedPointer, source, depth);
}

bool TypeConverter::ConvertObject(void* destination, const Reflection::TypeInfo* type, const void* source,
                                  uint64_t available)
{
    if (destination == nullptr || type == nullptr || source == nullptr)
        return Fail("nothing to convert");
    std::memset(destination, 0, type->size);
    return Convert(static_cast<uint8_t*>(destination), type, static_cast<const uint8_t*>(source), available, 0);
}

bool TypeConverter::ConvertArray(const PackageAllocation& allocation, void* destinationPointer,
                                 const Reflection::TypeInfo* type, const void* sourcePointer)
{
    const void* storedPointer = Find(type->name);
    if (storedPointer == nullptr)
        return Fail("an allocation type is missing from the stored layouts");
    const uint64_t count = allocation.dwElementCount;
    const uint64_t se = Stored(storedPointer).m_uiSize;
    const uint64_t ce = type->size;
    if (count * se > allocation.dwAllocSize || count * ce > allocation.dwAllocSize)
        return Fail("an allocation is smaller than its elements");
    auto* destination = static_cast<uint8_t*>(destinationPointer);
    const auto* source = static_cast<const uint8_t*>(sourcePointer);
    std::memset(destination, 0, size_t(count * ce));
    if (type->fieldCount == 0 && type->base == nullptr && (type->traits & Reflection::TRAIT_FIXED_ARRAY) == 0)
    {
        if (type->traits & Reflection::TRAIT_PLAIN_VALUE)
        {
            kStrategies[kPlainRun](destination, source, 0, 0, count, ce, se);
            return true;
        }
        if (type->traits & Reflection::TRAIT_ENUM)
        {
            for (uint64_t i = 0; i < count; ++i)
            {
                if (!ConvertEnum(destination + i * ce, type, uint32_t(se), source + i * se))
                    return false;
            }
            return true;
        }
        if (type->traits & Reflection::TRAIT_POINTER)
        {
            kStrategies[kResizedRun](destination, source, 0, 0, count, ce, se);
            return true;
        }
    }
    for (uint64_t i = 0; i < count; ++i)
    {
        if (!Convert(destination + i * ce, type, source + i * se, se, 0))
            return false;
    }
    return true;
}

bool TypeConverter::ComputeIdentity(const Reflection::TypeInfo* type, uint32_t depth)
{
    if (depth > kMaxNesting)
        return false;
    const void* storedPointer = Find(type->name);
    if (storedPointer == nullptr || Stored(storedPointer).m_uiSize != type->size)
        return false;
    bool anyFields = false;
    for (const Reflection::TypeInfo* level = type; level != nullptr; level = level->base)
    {
        if (level->fieldCount == 0)
            continue;
        const void* storedLevel = level == type ? storedPointer : Find(level->name);
        if (storedLevel == nullptr)
            return false;
        for (uint32_t i = 0; i < level->fieldCount; ++i)
        {
            const Reflection::FieldInfo& field = level->fields[i];
            anyFields = true;
            const FieldVersion* storedField = Stored(storedLevel).FindField(field.name);
            if (storedField == nullptr || storedField->m_uiAddress != field.offset ||
                storedField->m_sTypeName != field.type->name || !IsIdentity(field.type))
                return false;
        }
    }
    if (anyFields)
        return true;
    if (type->traits & Reflection::TRAIT_FIXED_ARRAY)
        return type->underlying == nullptr || IsIdentity(type->underlying);
    if (type->traits & Reflection::TRAIT_ENUM)
    {
        const TypeInfoStripe::EnumVersion* storedEnum = m_pStripe ? m_pStripe->FindEnum(type->name) : nullptr;
        const EnumTable* table = TypeRegistry::Instance().FindEnum(type->name);
        if (storedEnum == nullptr || table == nullptr)
            return true;
        for (const auto& c : storedEnum->m_Constants)
        {
            bool same = false;
            for (uint32_t i = 0; i < table->count; ++i)
                same = same || (table->entries[i].name == c.sName && table->entries[i].value == c.iValue);
            if (!same)
                return false;
        }
    }
    return true;
}

bool TypeConverter::IsIdentity(const Reflection::TypeInfo* type)
{
    if (type == nullptr)
        return false;
    if (const uint8_t* known = m_identity.Find(type->name.m_sz))
        return *known == 2;
    const bool identical = ComputeIdentity(type, 0);
    if (uint8_t* slot = m_identity.FindOrInsert(type->name.m_sz))
        *slot = identical ? 2 : 1;
    return identical;
}
} // namespace Serialization
