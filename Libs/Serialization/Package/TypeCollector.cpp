#include "Serialization/Package/TypeCollector.h"

#include "Serialization/Package/PackageFormat.h"
#include "Serialization/Package/TypeInfoStripe.h"

namespace Serialization
{
bool TypeCollector::Insert(KeyedArray<Entry, 64, NameKeyLess>& set, const Reflection::TypeInfo* type)
{
    const uint32_t before = set.Count();
    set.FindOrInsert(Entry{type->name.m_sz, 0, 0});
    return set.Count() != before;
}

void TypeCollector::AddType(const Reflection::TypeInfo* type)
{
    for (const Reflection::TypeInfo* level = type; level != nullptr; level = level->base)
    {
        if (!Insert(m_set, level))
            return; // already in, with everything it reaches
        if (level->fieldCount != 0)
        {
            for (uint32_t i = 0; i < level->fieldCount; ++i)
                AddType(level->fields[i].type);
        }
        else if (level->underlying != nullptr)
        {
            AddType(level->underlying);
        }
    }
}

void TypeCollector::AddStripeTypes()
{
    AddType(GetTypeInfo<TypeInfoStripe>());
    AddType(GetTypeInfo<TypeInfoStripe::FieldVersion>());
    AddType(GetTypeInfo<TypeInfoStripe::TypeVersion>());
    AddType(GetTypeInfo<TypeInfoStripe::EnumVersion>());
    AddType(GetTypeInfo<TypeInfoStripe::EnumVersion::EnumConstant>());
    AddType(GetTypeInfo<PackageAllocation>());
    AddType(GetTypeInfo<char>());
}

void TypeCollector::BuildStripe(TypeInfoStripe& stripe, bool includeStripeTypes)
{
    stripe.Release();
    if (includeStripeTypes)
        AddStripeTypes();

    // Work list -> final set, closed over the types of each type's own fields.
    KeyedArray<Entry, 64, NameKeyLess> final;
    TypeRegistry& registry = TypeRegistry::Instance();
    while (m_set.Count() != 0)
    {
        String::Global name;
        name.m_sz = m_set.At(0).name;
        m_set.RemoveAt(0);
        const Reflection::TypeInfo* type = registry.FindTypeInfo(name);
        if (type == nullptr)
            continue;
        Insert(final, type);
        for (uint32_t i = 0; i < type->fieldCount; ++i)
        {
            const Reflection::TypeInfo* fieldType = type->fields[i].type;
            Entry probe{fieldType->name.m_sz, 0, 0};
            if (final.Find(probe) == nullptr)
                Insert(m_set, fieldType);
        }
    }

    stripe.m_Types.Reserve(final.Count(), true);
    for (uint32_t t = 0; t < final.Count(); ++t)
    {
        String::Global name;
        name.m_sz = final.At(t).name;
        const Reflection::TypeInfo* type = registry.FindTypeInfo(name);
        if (type == nullptr)
            continue;
        TypeInfoStripe::TypeVersion* version = stripe.m_Types.PushBack();
        if (version == nullptr)
            break;
        version->m_sTypeName = type->name;
        if (type->underlying != nullptr)
            version->m_sUnderlyingTypeName = type->underlying->name;
        version->m_uiVersion = 1;
        version->m_uiSize = type->size;
        version->m_uiTypeTraitFlags = type->traits;
        uint32_t fieldTotal = 0;
        for (const Reflection::TypeInfo* level = type; level != nullptr; level = level->base)
            fieldTotal += level->fieldCount;
        version->m_Fields.Reserve(fieldTotal, true);
        for (const Reflection::TypeInfo* level = type; level != nullptr; level = level->base)
        {
            for (uint32_t i = 0; i < level->fieldCount; ++i)
            {
                TypeInfoStripe::FieldVersion* field = version->m_Fields.PushBack();
                if (field == nullptr)
                    break;
                field->m_sFieldName = level->fields[i].name;
                field->m_sTypeName = level->fields[i].type->name;
                field->m_uiVersion = 1;
                field->m_uiAddress = level->fields[i].offset;
            }
        }
        if (fieldTotal == 0)
        {
            if (const EnumTable* table = registry.FindEnum(type->name))
            {
                TypeInfoStripe::EnumVersion* e = stripe.m_Enums.PushBack();
                if (e == nullptr)
                    continue;
                e->m_sTypeName = type->name;
                e->m_Constants.Reserve(table->count, true);
                for (uint32_t i = 0; i < table->count; ++i)
                {
                    TypeInfoStripe::EnumVersion::EnumConstant* c = e->m_Constants.PushBack();
                    if (c == nullptr)
                        break;
                    c->sName = table->entries[i].name;
                    c->iValue = table->entries[i].value;
                }
            }
        }
    }
    m_set.Clear();
}
} // namespace Serialization
