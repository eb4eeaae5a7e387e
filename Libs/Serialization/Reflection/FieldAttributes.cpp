/*
 * Maps attribute kinds to their texts and interned ids, and searches a field's linked attribute
 * records by comparing those ids.
 */
#include "Serialization/Reflection/FieldAttributes.h"

namespace Reflection
{
namespace
{
// Expanded from the same list as AttributeKind, so a kind's value is its index here and in
// KindIds.
const char* const kKindNames[] = {
#define REFLECTION_KIND_TEXT(ID, TEXT, RECORD) TEXT,
    REFLECTION_ATTRIBUTE_KINDS(REFLECTION_KIND_TEXT)
#undef REFLECTION_KIND_TEXT
};
constexpr uint32_t kKindCount = static_cast<uint32_t>(AttributeKind::Count);
static_assert(sizeof(kKindNames) / sizeof(kKindNames[0]) == kKindCount);

struct KindIds
{
    uint32_t ids[kKindCount];
    KindIds()
    {
        for (uint32_t i = 0; i < kKindCount; ++i)
        {
            String::GlobalID id;
            id.FromName(kKindNames[i]);
            ids[i] = static_cast<uint32_t>(id.m_id);
        }
    }
};

const KindIds& Ids()
{
    // Interning waits until the first id is asked for.
    static const KindIds s_ids;
    return s_ids;
}
} // namespace

const char* GetAttributeKindName(AttributeKind kind)
{
    uint32_t i = static_cast<uint32_t>(kind);
    return i < kKindCount ? kKindNames[i] : nullptr;
}

uint32_t GetAttributeKindId(AttributeKind kind)
{
    uint32_t i = static_cast<uint32_t>(kind);
    // Count and anything above it give 0xFFFFFFFF without touching the table.
    return i < kKindCount ? Ids().ids[i] : 0xFFFFFFFFu;
}

const FieldAttribute* FindAttribute(const FieldAttribute* first, AttributeKind kind)
{
    if (first == nullptr)
        return nullptr;
    const uint32_t id = GetAttributeKindId(kind);
    for (const FieldAttribute* a = first; a != nullptr; a = a->next)
    {
        if (a->id == id)
            return a;
    }
    return nullptr;
}

const FieldAttribute* FindNextAttribute(const FieldAttribute* attribute)
{
    if (attribute == nullptr)
        return nullptr;
    // Starts past the given record, so feeding each result back in visits repeated kinds, such as
    // several legacy names, in chain order.
    for (const FieldAttribute* a = attribute->next; a != nullptr; a = a->next)
    {
        if (a->id == attribute->id)
            return a;
    }
    return nullptr;
}
} // namespace Reflection
