/*
 * Looks values up by name and hands them out as typed reads with a fallback. The getters go
 * through FindOfType to FindValue, which uses the index if it is valid and walks the stored chunks
 * if not. BuildIndex copies names and simple contents into a flat array stamped with the change
 * count of the values, so code that alters the item list directly has to note the change. Reads of
 * the wrong type or out of range are reported to a visitor set per thread. Merging, removing and
 * taking over values work on the same list.
 */
#include "BLP/AssetObjects/ValueSet.h"

#include <cstring>

#include "BLP/AssetObjects/ArtDefSet.h"
#include "BLP/AssetObjects/InternedNames.h"

namespace AssetObjects
{
namespace
{
// Consumers configure on job workers side by side: each thread has its own visitor.
thread_local const MistypedReadVisitor* t_pMistypedReads = nullptr;

// A missing name gives null silently, while a value of another type is reported and then also
// treated as missing. The static_cast relies on the caller passing a class K that belongs to
// `type`.
template <class K> const K* FindOfType(const ValueSet& set, const char* name, ValueType type)
{
    const Value* value = set.FindValue(name);
    if (value == nullptr)
        return nullptr;
    if (value->m_eType != type)
    {
        ReportMistypedRead(set, *value, type);
        return nullptr;
    }
    return static_cast<const K*>(value);
}
} // namespace

// Keeps the address of the visitor, which must outlive this object. The previous visitor is
// remembered, so scopes can nest; they have to end in reverse order and on the thread that began
// them.
ScopedMistypedReads::ScopedMistypedReads(const MistypedReadVisitor& visitor) : m_pPrevious(t_pMistypedReads)
{
    t_pMistypedReads = &visitor;
}

ScopedMistypedReads::~ScopedMistypedReads()
{
    t_pMistypedReads = m_pPrevious;
}

void ReportMistypedRead(const ValueSet& set, const Value& stored, ValueType expected)
{
    const MistypedReadVisitor* visitor = t_pMistypedReads;
    if (visitor != nullptr && visitor->visit != nullptr)
        visitor->visit(visitor->user, set, stored, expected);
}

void ReportClampedRead(const ValueSet& set, const Value& stored, int32_t low, int32_t high)
{
    const MistypedReadVisitor* visitor = t_pMistypedReads;
    if (visitor != nullptr && visitor->clamped != nullptr)
        visitor->clamped(visitor->user, set, stored, low, high);
}

// Takes a snapshot of one value. Later changes to the number, the bound entry or the bound element
// do not reach it, so the index must be built again after them.
IndexedValue MakeIndexedValue(const Value& value)
{
    IndexedValue indexed{};
    indexed.value = &value;
    indexed.type = value.m_eType;
    switch (value.m_eType)
    {
    case ValueType::FLOAT:
        indexed.f = static_cast<const FloatValue&>(value).m_fValue;
        break;
    case ValueType::INT:
        indexed.i = static_cast<const IntValue&>(value).m_nValue;
        break;
    case ValueType::BOOL:
        indexed.b = static_cast<const BoolValue&>(value).m_bValue;
        break;
    case ValueType::STRING:
        indexed.target = static_cast<const StringValue&>(value).m_Value.c_str();
        break;
    case ValueType::BLP_ENTRY:
    {
        const auto& entry = static_cast<const BLPEntryValue&>(value);
        indexed.target = entry.m_pEntry;
        indexed.targetHash = entry.m_EntryName.Hash();
        break;
    }
    case ValueType::ARTDEF_REF:
    {
        // A bound reference's tag is its element's name, an unbound one's (an appeal's "ANY")
        // its own.
        const auto& reference = static_cast<const ArtDefReferenceValue&>(value);
        indexed.target = reference.m_pElement;
        const String& name = reference.m_pElement != nullptr ? reference.m_pElement->m_Name : reference.m_ElementName;
        // An empty name gives 0 here, not the hash basis that String::Hash returns for an empty
        // text.
        indexed.targetHash = name.IsEmpty() ? 0u : name.Hash();
        break;
    }
    // The other kinds, such as colours, coordinates and collections, carry no copied content and
    // are read through `value`.
    default:
        break;
    }
    return indexed;
}

// Fills the index with one record for each value that is not null, in stored order. It returns
// false only when the memory for a larger index cannot be had.
bool ValueSet::BuildIndex()
{
    uint32_t count = 0;
    m_Values.ForEach([&](const Value* value) { count += value != nullptr; });
    // A valid index's memory is still the set's: a rebuild of the same values reuses it.
    uint32_t held = 0;
    if (Indexed(held) == nullptr || m_nIndexCapacity < count)
    {
        // The old array is let go before the allocation, so a failure does not leave a pointer to
        // memory that is too small or no longer valid.
        m_pIndex = nullptr;
        m_nIndexCapacity = 0;
        if (count > 0)
        {
            // The array comes from the same arena as the values, so it needs no release of its own
            // and lasts no longer than that arena.
            void* memory = m_Values.m_Arena.Allocate(size_t(count) * sizeof(IndexedValue), kOwnArenaGranularity);
            if (memory == nullptr)
                return false;
            m_pIndex = static_cast<IndexedValue*>(memory);
            m_nIndexCapacity = count;
        }
        else
        {
            // An empty set's index holds nothing but is valid all the same.
            static IndexedValue s_none{};
            m_pIndex = &s_none;
        }
    }
    uint32_t at = 0;
    m_Values.ForEach([&](const Value* value) {
        if (value == nullptr)
            return;
        IndexedValue indexed = MakeIndexedValue(*value);
        // This is null when the pool of names is full; FindValue then reads the name from the
        // value itself.
        indexed.name = InternName(value->m_ParamName.c_str());
        m_pIndex[at++] = indexed;
    });
    m_nIndexed = count;
    // The stamp ties the index to this state of the values, and is set after the records are
    // written.
    m_nIndexedChanges = m_Values.Changes();
    return true;
}

// The hot path of every getter: chunk by chunk, no cursor.
Value* ValueSet::FindValue(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    // Indexed, the names compared are the interned copies, which lie together, and no value
    // record is read.
    uint32_t count = 0;
    if (const IndexedValue* indexed = Indexed(count))
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            const IndexedValue& value = indexed[i];
            const char* text = value.name != nullptr ? value.name : value.value->m_ParamName.m_pText;
            // The first characters are compared first, which spares most calls of strcmp. An empty
            // name works too, since both first characters are then the terminator.
            if (text[0] == name[0] && std::strcmp(text, name) == 0)
                return const_cast<Value*>(value.value);
        }
        // A valid index covers every value that is not null, so a miss here is final and the
        // chunks need not be searched.
        return nullptr;
    }
    for (const Chunk* chunk = m_Values.m_Items.first; chunk != nullptr; chunk = chunk->next)
    {
        // The item pointers of a chunk lie directly behind its header.
        Value* const* items = reinterpret_cast<Value* const*>(chunk + 1);
        for (uint32_t i = 0, n = chunk->count; i < n; ++i)
        {
            const char* text = items[i] ? items[i]->m_ParamName.m_pText : nullptr;
            if (text != nullptr && text[0] == name[0] && std::strcmp(text, name) == 0)
                return items[i];
        }
    }
    return nullptr;
}

float ValueSet::GetFloat(const char* name, float fallback) const
{
    const auto* value = FindOfType<FloatValue>(*this, name, ValueType::FLOAT);
    return value ? value->m_fValue : fallback;
}

int32_t ValueSet::GetInt(const char* name, int32_t fallback) const
{
    const auto* value = FindOfType<IntValue>(*this, name, ValueType::INT);
    return value ? value->m_nValue : fallback;
}

// With a range of 0 to 10 a stored 15 is reported and read as 10, and a stored -3 as 0. The
// fallback is returned as given, without being held to the range.
int32_t ValueSet::GetIntInRange(const char* name, int32_t fallback, int32_t low, int32_t high) const
{
    const auto* value = FindOfType<IntValue>(*this, name, ValueType::INT);
    if (value == nullptr)
        return fallback;
    if (value->m_nValue >= low && value->m_nValue <= high)
        return value->m_nValue;
    ReportClampedRead(*this, *value, low, high);
    return value->m_nValue < low ? low : high;
}

bool ValueSet::GetBool(const char* name, bool fallback) const
{
    const auto* value = FindOfType<BoolValue>(*this, name, ValueType::BOOL);
    return value ? value->m_bValue : fallback;
}

ZhqVector3& ValueSet::GetRGB(ZhqVector3& out, const char* name, const ZhqVector3& fallback) const
{
    const auto* value = FindOfType<RGBValue>(*this, name, ValueType::RGB);
    out = value ? ZhqVector3{value->m_r, value->m_g, value->m_b} : fallback;
    return out;
}

ZhqVector2& ValueSet::GetCoord2D(ZhqVector2& out, const char* name, const ZhqVector2& fallback) const
{
    const auto* value = FindOfType<Coord2DValue>(*this, name, ValueType::COORD2D);
    out = value ? ZhqVector2{value->m_x, value->m_y} : fallback;
    return out;
}

ZhqVector3& ValueSet::GetCoord3D(ZhqVector3& out, const char* name, const ZhqVector3& fallback) const
{
    const auto* value = FindOfType<Coord3DValue>(*this, name, ValueType::COORD3D);
    out = value ? ZhqVector3{value->m_x, value->m_y, value->m_z} : fallback;
    return out;
}

// The text belongs to the stored value, so the pointer is good only until that value is changed or
// removed. The fallback is returned as the same pointer.
const char* ValueSet::GetString(const char* name, const char* fallback) const
{
    const auto* value = FindOfType<StringValue>(*this, name, ValueType::STRING);
    return value ? value->m_Value.c_str() : fallback;
}

// Null does not tell the cases apart: the value may be missing, of another type, or not bound to
// an entry.
const void* ValueSet::GetBLPEntry(const char* name) const
{
    const auto* value = FindOfType<BLPEntryValue>(*this, name, ValueType::BLP_ENTRY);
    return value ? value->m_pEntry : nullptr;
}

ArtDefElement* ValueSet::GetArtDefReference(const char* name) const
{
    const auto* value = FindOfType<ArtDefReferenceValue>(*this, name, ValueType::ARTDEF_REF);
    return value ? value->m_pElement : nullptr;
}

CollectionValue* ValueSet::GetCollection(const char* name) const
{
    const auto* value = FindOfType<CollectionValue>(*this, name, ValueType::COLLECTION);
    return const_cast<CollectionValue*>(value);
}

// Does not look for an existing value of that name. Callers that want to replace one remove it
// first, as MergeAppend does, because FindValue would go on returning the earlier of the two. A
// null `name` keeps the name of the copied value.
Value* ValueSet::AddCopy(const char* name, const Value& value)
{
    Value* copy = AppendCopy(m_Values, value);
    if (copy != nullptr && name != nullptr && std::strcmp(copy->m_ParamName.c_str(), name) != 0)
        copy->m_ParamName.Assign(name);
    return copy;
}

void ValueSet::Remove(Value* value)
{
    Value** slot = m_Values.FindIf([value](Value* item) { return item == value; });
    if (slot == nullptr)
        return;
    // The value is destroyed in place without being deallocated, as its memory is the arena's. A
    // pointer that is not in this set has already been turned away above.
    value->~Value();
    // Removing by swap does not keep the order of the remaining values. It also works on the item
    // list directly, so the change has to be noted by hand or an index would still name the
    // destroyed value.
    m_Values.m_Items.RemoveBySwap(slot, sizeof(Value*));
    m_Values.NoteChange();
}

void ValueSet::Clear()
{
    m_Values.Clear();
}

// Hands all values of this set to `target`, whose own are destroyed first. The items live in the
// arena, so the two must move together.
void ValueSet::TakeValues(ValueSet& target)
{
    if (&target == this)
        return;
    target.m_Values.Destroy();
    target.m_Values.m_Arena = m_Values.m_Arena;
    target.m_Values.m_Items = m_Values.m_Items;
    target.m_Values.NoteChange();
    // This set gives up the arena and the items without releasing them, since `target` now holds
    // the same memory.
    m_Values.m_Arena = XMLSerialization::BlockArena{};
    m_Values.m_Items.Forget();
    m_Values.NoteChange();
}

// Merges this set into `target`, leaving this one unchanged. Say `target` holds A = 1 and a
// collection C of [x], and this set holds A = 2, C of [y] and B: `target` ends with A = 2, C of
// [x, y] and B. Collections of the same member type grow, members being appended without a check
// for duplicates.
void ValueSet::MergeAppend(ValueSet& target) const
{
    if (&target == this)
        return;
    m_Values.ForEach([&](Value* incoming) {
        if (incoming == nullptr)
            return;
        Value* existing = target.FindValue(incoming->GetName());
        if (existing == nullptr)
        {
            target.AddCopy(incoming->GetName(), *incoming);
            return;
        }
        // Anything but a collection is replaced, even by a value of another type. It is removed
        // first so that the name does not occur twice, and the new copy goes in through AddCopy.
        if (existing->m_eType != ValueType::COLLECTION)
        {
            target.Remove(existing);
            target.AddCopy(incoming->GetName(), *incoming);
            return;
        }
        // An existing collection is kept as it is when the incoming value is not a collection, or,
        // below, when its members are of another type.
        if (incoming->m_eType != ValueType::COLLECTION)
            return;
        auto* into = static_cast<CollectionValue*>(existing);
        const auto* from = static_cast<const CollectionValue*>(incoming);
        if (into->m_eValueType != from->m_eValueType)
            return;
        from->m_Values.ForEach([&](const Value* member) {
            if (member != nullptr)
                AppendCopy(into->m_Values, *member);
        });
    });
}
} // namespace AssetObjects
