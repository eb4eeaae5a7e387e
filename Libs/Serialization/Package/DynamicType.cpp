// The dynamic-type handlers: pointers that store and recreate an object's own class.
#include "Serialization/Package/DynamicType.h"

#include <cstring>

#include "Platform/MemoryBuffer.h"
#include "Serialization/Package/PackageManager.h"
#include "Serialization/Package/PackageReader.h"
#include "Serialization/Package/PackageWriter.h"

namespace Serialization
{
void SetAllocationTypeName(PackageWriter& writer, uint32_t number, const Reflection::TypeInfo* type)
{
    if (number == 0 || type == nullptr || type->name.IsEmpty())
        return;
    // The interned text is one range, so it shares its allocation with the records' type names.
    uint64_t word = reinterpret_cast<uint64_t>(type->name.m_sz);
    AllocateResource(writer, GetTypeInfo<char>(), &word, uint32_t(std::strlen(type->name.m_sz) + 1),
                     PackageAllocation::kTempData, 16);
    writer.SetUserData(number, word);
}

namespace Detail
{
namespace
{
bool IsOfClass(const Reflection::TypeInfo* type, const Reflection::TypeInfo* expected)
{
    return type != nullptr && (type == expected || type->IsDerivedFrom(expected));
}

// The class named by the text allocation that a qwUserData word numbers; null when the word
// numbers no stored, terminated text or the text names no registered type.
const Reflection::TypeInfo* FindNamedClass(PackageReader& reader, uint64_t userData, String::Global& name)
{
    const uint32_t number = uint32_t(userData);
    if (number == 0 || (userData >> 32) != 0 || number > reader.allocationCount)
        return nullptr;
    const PackageAllocation& text = reader.allocations[number - 1];
    if (reader.types[number - 1] != GetTypeInfo<char>() || text.byAllocType != PackageAllocation::kStored ||
        text.wParentAlloc != 0 || text.byStripe == PackageAllocation::kNoData)
        return nullptr;
    const Platform::MemoryBuffer* stripe =
        text.byStripe == PackageAllocation::kPackageBlock ? reader.packageBlock : reader.tempData;
    const auto* chars = reinterpret_cast<const char*>(stripe->Data() + text.dwOffset);
    const void* end = std::memchr(chars, 0, text.dwAllocSize);
    if (end == nullptr)
        return nullptr;
    name.Set(chars, size_t(static_cast<const char*>(end) - chars));
    return TypeRegistry::Instance().FindTypeInfo(name);
}

// The slot loads as null: the field, the allocation's table entry and the slot.
void RefuseSlot(ResourceSlot& slot)
{
    slot.Assign(nullptr);
}
} // namespace

void WriteDynamicField(void* field, const PackageFieldContext& context, const Reflection::TypeInfo* type,
                       uint32_t stripe)
{
    auto& writer = *static_cast<PackageWriter*>(context.owner);
    auto* word = static_cast<uint64_t*>(field);
    if (*word == 0)
        return;
    if (type == nullptr)
    {
        writer.Fail("a polymorphic object reports no descriptor");
        *word = 0;
        return;
    }
    void* copy = AllocateResource(writer, type, field, 1, stripe, 16);
    if (copy == nullptr)
        return; // null, or the object was stored before
    SetAllocationTypeName(writer, uint32_t(*word), type);
    SerializeResource(writer, copy, type);
}

void ReadDynamicField(void* field, const PackageFieldContext& context, TypeProvider pointee, bool inPlace)
{
    auto& reader = *static_cast<PackageReader*>(context.owner);
    const Reflection::TypeInfo* expected = pointee();
    ResourceSlot slot(reader, field);
    if (slot.number == 0)
        return;
    const Reflection::TypeInfo* stored = slot.GetType();
    if (slot.done)
    {
        // Taken by an earlier field (or an element of a stored array): only an object of the
        // field's class may stand here, else its virtual table is another class's.
        if (slot.pointer != nullptr && !IsOfClass(stored, expected))
        {
            reader.Refuse("allocation %u is a %s where a %s is expected", slot.number, stored ? stored->name.m_sz : "?",
                          expected->name.m_sz);
            *slot.field = 0;
        }
        return;
    }
    const PackageAllocation& record = reader.allocations[slot.number - 1];
    String::Global name;
    const Reflection::TypeInfo* named = FindNamedClass(reader, slot.userData, name);
    if (named == nullptr)
    {
        reader.Refuse("allocation %u names no registered class (%s)", slot.number,
                      name.IsEmpty() ? "no name" : name.m_sz);
        RefuseSlot(slot);
        return;
    }
    if (!IsOfClass(named, expected))
    {
        reader.Refuse("allocation %u names %s, which is not a %s", slot.number, named->name.m_sz, expected->name.m_sz);
        RefuseSlot(slot);
        return;
    }
    // The bytes were laid out (and converted) as the allocation's type: it must be the named class.
    if (stored != named || record.dwElementCount != 1 || record.dwAllocSize < named->size)
    {
        reader.Refuse("allocation %u (%u bytes of %s) does not hold one %s of %u bytes", slot.number,
                      record.dwAllocSize, stored ? stored->name.m_sz : "?", named->name.m_sz, named->size);
        RefuseSlot(slot);
        return;
    }
    // A polymorphic class without a recorded table (an abstract interface) cannot be made.
    if ((named->traits & Reflection::TRAIT_POLYMORPHIC) != 0 && named->operations == nullptr)
    {
        reader.Refuse("allocation %u names %s, which has no virtual table", slot.number, named->name.m_sz);
        RefuseSlot(slot);
        return;
    }
    void* object = nullptr;
    if (inPlace && slot.inPackageBlock)
    {
        object = slot.Commit();
    }
    else
    {
        object = reader.AllocateObject(named->size);
        if (object == nullptr)
        {
            reader.Fail("out of memory copying allocation %u", slot.number);
            slot.Finish();
            return;
        }
        slot.CopyIn(object, named->size);
    }
    if (++reader.depth > PackageReader::kMaxDepth)
        reader.Fail("pointers nest deeper than %u levels", PackageReader::kMaxDepth);
    else
        ResolveResource(reader, object, named);
    --reader.depth;
    slot.Finish();
}
} // namespace Detail
} // namespace Serialization
