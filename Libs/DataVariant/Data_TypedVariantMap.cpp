/*
 * Stores typed variants under 32-bit keys and manages the lifetime of their payloads through the
 * map's manager. Cells are released explicitly before they are overwritten or erased, because move
 * assignment does not free the old value. The typed setters, Set, Remove and Read report through
 * OnValueChanged, while GetOrAdd, Clear, CopyFrom and MergeFrom change entries without a
 * notification. The writer at the end turns names into registered keys and forwards to the same
 * setters.
 */
#include "DataVariant/Data_TypedVariantMap.h"

#include <cstring>

#include "DataVariant/Data_TypedVariantManager.h"
#include "DataVariant/Data_TypedVariantVector.h"
#include "DataVariant/Data_TypedVariantVectorMap.h"
#include "DataVariant/Data_VariantInternal.h"
#include "Platform/Format.h"
#include "Serialization/Streams/InputStream.h"
#include "Serialization/Streams/OutputStream.h"
#include "Types/String/BasicT.h"

namespace Data
{
namespace
{
// One shared, constant None that FindOrNone can return by reference for a missing key, sparing its
// callers a null check.
const TypedVariant& NoneValue()
{
    static const TypedVariant s_None;
    return s_None;
}

// Counts 16-bit units up to the terminator. The text must not be null; SetString16 tests that
// before calling.
size_t Length16(const char16_t* text)
{
    size_t length = 0;
    while (text[length])
        ++length;
    return length;
}
} // namespace

TypedVariantMap::TypedVariantMap() : VariantContainer(TypedVariantManager::GetDefault())
{
}

TypedVariantMap::TypedVariantMap(TypedVariantManager* manager) : VariantContainer(manager)
{
}

// Starting with the source's manager means the copied values are allocated and later released by
// the same one.
TypedVariantMap::TypedVariantMap(const TypedVariantMap& other) : VariantContainer(other.m_pManager)
{
    CopyFrom(other);
}

TypedVariantMap::~TypedVariantMap()
{
    ReleaseAll();
}

// Erasing a cell does not by itself hand its payload back to the manager, so each one is released
// first. The manager must therefore outlive the map.
void TypedVariantMap::ReleaseAll()
{
    for (auto& entry : m_Entries)
        entry.second.Release(m_pManager);
    m_Entries.clear();
}

TypedVariant* TypedVariantMap::Find(uint32_t key)
{
    auto found = m_Entries.find(key);
    return found == m_Entries.end() ? nullptr : &found->second;
}

const TypedVariant* TypedVariantMap::Find(uint32_t key) const
{
    auto found = m_Entries.find(key);
    return found == m_Entries.end() ? nullptr : &found->second;
}

const TypedVariant& TypedVariantMap::FindOrNone(uint32_t key) const
{
    const TypedVariant* value = Find(key);
    return value ? *value : NoneValue();
}

// The type and flag apply only to a new entry; an existing one comes back unchanged even if its
// type differs. A flag other than 1 is stored as 0.
TypedVariant& TypedVariantMap::GetOrAdd(uint32_t key, uint16_t type, uint16_t flag)
{
    auto [position, inserted] = m_Entries.try_emplace(key);
    if (inserted)
    {
        position->second.m_eType = type;
        position->second.m_uiFlags = flag == 1 ? 1 : 0;
    }
    return position->second;
}

// Common path of the scalar setters: the callback writes the number into the payload and returns
// whether it is a 64-bit value. A notification is sent only for a new key or a real change, so
// setting the same value again is silent.
template <typename Store> TypedVariant* TypedVariantMap::SetScalar(uint32_t key, uint16_t type, Store store)
{
    Variant::Payload payload;
    // Cleared first because a callback may write fewer than 8 bytes: SetBool fills one, and the
    // others must not hold leftovers that get stored or compared.
    payload.m_ui64Value = 0;
    const bool wide = store(payload);
    auto [position, inserted] = m_Entries.try_emplace(key);
    TypedVariant& slot = position->second;
    // Compared before StoreScalar overwrites the old value.
    const bool changed = inserted || Detail::ScalarDiffers(slot, type, payload);
    Detail::StoreScalar(slot, type, payload, wide, m_pManager);
    if (changed)
        OnValueChanged(key, &slot);
    return &slot;
}

TypedVariant* TypedVariantMap::SetBool(uint32_t key, bool value)
{
    return SetScalar(key, dvt_Bool, [value](Variant::Payload& p) {
        p.m_aBytes[0] = value ? 1 : 0;
        return false;
    });
}

TypedVariant* TypedVariantMap::SetInt(uint32_t key, int32_t value)
{
    return SetScalar(key, dvt_Int32, [value](Variant::Payload& p) {
        p.m_iValue = value;
        return false;
    });
}

TypedVariant* TypedVariantMap::SetUInt(uint32_t key, uint32_t value)
{
    return SetScalar(key, dvt_UInt32, [value](Variant::Payload& p) {
        p.m_uiValue = value;
        return false;
    });
}

TypedVariant* TypedVariantMap::SetFloat(uint32_t key, float value)
{
    return SetScalar(key, dvt_Float, [value](Variant::Payload& p) {
        p.m_fValue = value;
        return false;
    });
}

TypedVariant* TypedVariantMap::SetInt64(uint32_t key, int64_t value)
{
    return SetScalar(key, dvt_Int64, [value](Variant::Payload& p) {
        p.m_i64Value = value;
        return true;
    });
}

TypedVariant* TypedVariantMap::SetUInt64(uint32_t key, uint64_t value)
{
    return SetScalar(key, dvt_UInt64, [value](Variant::Payload& p) {
        p.m_ui64Value = value;
        return true;
    });
}

TypedVariant* TypedVariantMap::SetString(uint32_t key, const char* text)
{
    // Text is stored with its terminator, so "Rome" has count 5, while null or empty text passes
    // count 0. Text too long for the count field returns null and leaves the entry as it was.
    const size_t length = text ? std::strlen(text) : 0;
    if (length + 1 > kMaxVariantCount)
        return nullptr;
    return SetData(key, dvt_char8, text, 1, length ? uint32_t(length + 1) : 0, VF_Owned);
}

TypedVariant* TypedVariantMap::SetString16(uint32_t key, const char16_t* text)
{
    const size_t length = text ? Length16(text) : 0;
    if (length + 1 > kMaxVariantCount)
        return nullptr;
    return SetData(key, dvt_char16, text, 2, length ? uint32_t(length + 1) : 0, VF_Owned);
}

TypedVariant* TypedVariantMap::SetData(uint32_t key, uint16_t type, const void* data, uint32_t elementSize,
                                       uint32_t count, uint32_t flags)
{
    auto found = m_Entries.find(key);
    if (found != m_Entries.end())
    {
        if (!Detail::StoreData(found->second, type, data, elementSize, count, flags, m_pManager))
            return nullptr;
        OnValueChanged(key, &found->second);
        return &found->second;
    }
    // For a new key the value is built outside the map, so a failed allocation does not leave a
    // None entry behind. The slot created afterwards is empty and needs no release before the
    // move.
    TypedVariant value;
    if (!m_pManager->MakeData(value, type, data, elementSize, count, flags))
        return nullptr;
    TypedVariant& slot = m_Entries[key];
    slot = std::move(value);
    OnValueChanged(key, &slot);
    return &slot;
}

// Always leaves an entry under the key, takes over the payload of value and notifies, even when
// the content is the same.
TypedVariant* TypedVariantMap::Set(uint32_t key, TypedVariant& value)
{
    TypedVariant& slot = m_Entries[key];
    // When the caller passes the stored cell itself there is nothing to move, and releasing it
    // would destroy the value; only the notification remains.
    if (&slot != &value)
    {
        // Taken out before the slot is released, because value may sit inside a container that the
        // slot owns and would be destroyed with it.
        TypedVariant incoming(std::move(value));
        slot.Release(m_pManager);
        slot = std::move(incoming);
    }
    OnValueChanged(key, &slot);
    return &slot;
}

TypedVariant* TypedVariantMap::SetCopy(uint32_t key, const TypedVariant& value)
{
    TypedVariant copy;
    // The copy is complete before Set releases the old entry, so value may be that entry or
    // something nested in it. If an array cannot be copied, the key ends up holding None.
    copy.CopyFrom(value, m_pManager);
    return Set(key, copy);
}

TypedVariant* TypedVariantMap::SetOrRemove(uint32_t key, const TypedVariant* value)
{
    if (value)
        return SetCopy(key, *value);
    Remove(key);
    return nullptr;
}

TypedVariant* TypedVariantMap::SetMap(uint32_t key, TypedVariantMap* map)
{
    // With a null map the cell has the map type but no object flag, so AsTypedVariantMap returns
    // null for it. Otherwise the owned bit passes the map to the cell, and the caller must not
    // delete it.
    TypedVariant value;
    value.m_eType = dvt_TypedVariantMap;
    if (map)
    {
        value.m_Value.m_Payload.m_pData = Detail::ContainerToPayload(map);
        value.m_Value.m_uiCountAndFlags = VF_TypedMapObject | VF_Owned;
    }
    return Set(key, value);
}

TypedVariant* TypedVariantMap::SetVector(uint32_t key, TypedVariantVector* vector)
{
    TypedVariant value;
    value.m_eType = dvt_TypedVariantVector;
    if (vector)
    {
        value.m_Value.m_Payload.m_pData = Detail::ContainerToPayload(vector);
        value.m_Value.m_uiCountAndFlags = VF_TypedVectorObject | VF_Owned;
    }
    return Set(key, value);
}

void TypedVariantMap::Remove(uint32_t key)
{
    auto found = m_Entries.find(key);
    if (found == m_Entries.end())
        return;
    found->second.Release(m_pManager);
    m_Entries.erase(found);
    // Sent after the erase, with null as the value, so a listener that looks the key up no longer
    // finds it. Removing an unknown key sends nothing.
    OnValueChanged(key, nullptr);
}

void TypedVariantMap::Clear(const KeyList* keys)
{
    if (!keys)
    {
        ReleaseAll();
        return;
    }
    for (auto position = m_Entries.begin(); position != m_Entries.end();)
    {
        if (keys->Contains(position->first))
        {
            position->second.Release(m_pManager);
            // Erasing invalidates the iterator, so the loop continues from the one that erase
            // returns.
            position = m_Entries.erase(position);
        }
        else
            ++position;
    }
}

// Without keep, the selected keys are cleared first, so those missing from the source disappear.
// With keys A and B, a target holding A, B and C and a source holding only A, the result is A from
// the source, no B, and C untouched.
void TypedVariantMap::CopyFrom(const TypedVariantMap& source, const KeyList* keys, bool keep)
{
    if (&source == this)
        return;
    if (!keep)
        Clear(keys);
    for (const auto& [key, value] : source.m_Entries)
    {
        if (KeyList::Includes(keys, key))
            Detail::CopyEntry(m_Entries[key], value, m_pManager);
    }
    m_pManager = source.m_pManager;
}

void TypedVariantMap::MergeFrom(TypedVariantMap& source, const KeyList* keys, bool keep)
{
    if (&source == this)
        return;
    if (!keep)
        Clear(keys);
    for (auto& [key, value] : source.m_Entries)
    {
        if (!KeyList::Includes(keys, key))
            continue;
        TypedVariant& slot = m_Entries[key];
        slot.Release(m_pManager);
        // Moving leaves None in the source entry, so the payload has one owner. The source's keys
        // remain, which keeps the loop's iterator valid.
        slot = std::move(value);
    }
    m_pManager = source.m_pManager;
}

void TypedVariantMap::MergeFrom(TypedVariantVectorMap& source, const KeyList* keys, bool keep)
{
    if (!keep)
        Clear(keys);
    for (auto& entry : source.GetEntries())
    {
        if (!KeyList::Includes(keys, entry.m_uiKey))
            continue;
        TypedVariant& slot = m_Entries[entry.m_uiKey];
        slot.Release(m_pManager);
        slot = std::move(entry.m_Value);
    }
    // The moved payloads came from the source's manager, so later releases in this map go through
    // it.
    m_pManager = source.GetManager();
}

String::BasicT<char> TypedVariantMap::ToString() const
{
    std::string text;
    Detail::AppendMapText(text, *this);
    return Detail::MakeEngineString(text);
}

// The result is the room left, not the length: an 8-character text in a buffer of size 16 returns
// 8. A null buffer or a size of 0 or less writes nothing and returns size unchanged.
int TypedVariantMap::FormatInto(char* buffer, int size) const
{
    if (!buffer || size <= 0)
        return size;
    std::string text;
    Detail::AppendMapText(text, *this);
    Platform::snprintf(buffer, size_t(size), "%s", text.c_str());
    return size - int(std::strlen(buffer));
}

// Layout is the entry count, then key and value for each entry in ascending key order, so the
// order does not depend on how the map was filled.
bool TypedVariantMap::Write(Serialization::OutputStream& stream) const
{
    if (!stream.WriteU32(uint32_t(m_Entries.size())))
        return false;
    for (const auto& [key, value] : m_Entries)
    {
        if (!stream.WriteU32(key) || !value.Write(stream))
            return false;
    }
    return true;
}

bool TypedVariantMap::Read(Serialization::InputStream& stream, uint32_t depth)
{
    ReleaseAll();
    uint32_t count = 0;
    // Each entry takes at least a key plus the smallest possible value, so a count that the stream
    // cannot hold is refused before the loop starts.
    if (!stream.ReadExact(&count, 4) || !Detail::CountFits(stream, count, 4 + Detail::kMinTypedVariantBytes))
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t key = 0;
        TypedVariant value;
        if (!stream.ReadExact(&key, 4) || !value.Read(stream, m_pManager, depth))
        {
            // Drops the entries read so far, so a failed read leaves an empty map; notifications
            // already sent for them are not taken back.
            ReleaseAll();
            return false;
        }
        TypedVariant& slot = m_Entries[key];
        // A key that occurs twice in the stream finds its earlier value here; it is released and
        // the later one wins.
        slot.Release(m_pManager);
        slot = std::move(value);
        // One notification per entry, carrying the value that was read.
        OnValueChanged(key, &slot);
    }
    return true;
}

uint32_t TypedVariantMapWriter::Key(const char* name)
{
    // Registering, instead of only hashing, lets the manager give the name back later through
    // GetKeyName.
    return m_Map.GetManager()->RegisterKey(name);
}

TypedVariant* TypedVariantMapWriter::SetString(const char* name, const char* value)
{
    return m_Map.SetString(Key(name), value);
}

TypedVariant* TypedVariantMapWriter::SetString16(const char* name, const char16_t* value)
{
    return m_Map.SetString16(Key(name), value);
}

TypedVariant* TypedVariantMapWriter::SetInt(const char* name, int32_t value)
{
    return m_Map.SetInt(Key(name), value);
}

TypedVariant* TypedVariantMapWriter::SetUInt(const char* name, uint32_t value)
{
    return m_Map.SetUInt(Key(name), value);
}

TypedVariant* TypedVariantMapWriter::SetBool(const char* name, bool value)
{
    return m_Map.SetBool(Key(name), value);
}
} // namespace Data
