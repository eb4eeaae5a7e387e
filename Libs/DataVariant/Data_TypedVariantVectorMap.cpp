/*
 * Stores key and value pairs in a vector and finds them by scanning from the front, so the first
 * match hides later entries with the same key. The setters overwrite that first match or append,
 * then report through OnValueChanged; scalar setters skip the report when nothing changed.
 * CopyFrom, AppendFrom and Read append without looking for an existing key, so they can add
 * duplicates. Clearing is silent, while Remove reports a null value. Returned slots point into the
 * vector and hold only until entries are added or removed.
 */
#include "DataVariant/Data_TypedVariantVectorMap.h"

#include <cstring>

#include "DataVariant/Data_TypedVariantManager.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "DataVariant/Data_VariantInternal.h"
#include "Serialization/Streams/InputStream.h"
#include "Serialization/Streams/OutputStream.h"
#include "Types/String/BasicT.h"

namespace Data
{
namespace
{
// One shared constant serves the failed lookups, so a miss can return a reference without adding
// an entry.
const TypedVariant& NoneValue()
{
    static const TypedVariant s_None;
    return s_None;
}
} // namespace

TypedVariantVectorMap::TypedVariantVectorMap() : VariantContainer(TypedVariantManager::GetDefault())
{
}

TypedVariantVectorMap::TypedVariantVectorMap(TypedVariantManager* manager) : VariantContainer(manager)
{
}

TypedVariantVectorMap::~TypedVariantVectorMap()
{
    ReleaseAll();
}

// Used by the destructor, by Clear without keys and by Read. It does not call OnValueChanged.
void TypedVariantVectorMap::ReleaseAll()
{
    for (Entry& entry : m_Entries)
        entry.m_Value.Release(m_pManager);
    m_Entries.clear();
}

TypedVariant* TypedVariantVectorMap::Find(uint32_t key)
{
    for (Entry& entry : m_Entries)
        if (entry.m_uiKey == key)
            return &entry.m_Value;
    return nullptr;
}

const TypedVariant* TypedVariantVectorMap::Find(uint32_t key) const
{
    for (const Entry& entry : m_Entries)
        if (entry.m_uiKey == key)
            return &entry.m_Value;
    return nullptr;
}

// A missing key and a stored None look alike to the caller; Find tells them apart.
const TypedVariant& TypedVariantVectorMap::FindOrNone(uint32_t key) const
{
    const TypedVariant* value = Find(key);
    return value ? *value : NoneValue();
}

// The store callback writes the value into the payload and returns the wide flag that StoreScalar
// receives; the setters below all return false.
template <typename Store> TypedVariant* TypedVariantVectorMap::SetScalar(uint32_t key, uint16_t type, Store store)
{
    Variant::Payload payload;
    // Zeroed first because a setter may fill only part of the payload: SetBool writes one byte,
    // and the rest must not hold leftovers when values are compared.
    payload.m_ui64Value = 0;
    const bool wide = store(payload);
    TypedVariant* slot = Find(key);
    bool changed = true;
    // Must run before StoreScalar overwrites the old value. An equal value is stored again but not
    // reported; a new entry keeps changed at true.
    if (slot)
        changed = Detail::ScalarDiffers(*slot, type, payload);
    else
    {
        m_Entries.push_back(Entry{key, TypedVariant()});
        slot = &m_Entries.back().m_Value;
    }
    Detail::StoreScalar(*slot, type, payload, wide, m_pManager);
    if (changed)
        OnValueChanged(key, slot);
    return slot;
}

TypedVariant* TypedVariantVectorMap::SetBool(uint32_t key, bool value)
{
    return SetScalar(key, dvt_Bool, [value](Variant::Payload& p) {
        p.m_aBytes[0] = value ? 1 : 0;
        return false;
    });
}

TypedVariant* TypedVariantVectorMap::SetInt(uint32_t key, int32_t value)
{
    return SetScalar(key, dvt_Int32, [value](Variant::Payload& p) {
        p.m_iValue = value;
        return false;
    });
}

TypedVariant* TypedVariantVectorMap::SetUInt(uint32_t key, uint32_t value)
{
    return SetScalar(key, dvt_UInt32, [value](Variant::Payload& p) {
        p.m_uiValue = value;
        return false;
    });
}

TypedVariant* TypedVariantVectorMap::SetFloat(uint32_t key, float value)
{
    return SetScalar(key, dvt_Float, [value](Variant::Payload& p) {
        p.m_fValue = value;
        return false;
    });
}

TypedVariant* TypedVariantVectorMap::SetString(uint32_t key, const char* text)
{
    // The terminator is part of the count: "ab" is stored with count 3, while null and empty text
    // pass count 0.
    const size_t length = text ? std::strlen(text) : 0;
    if (length + 1 > kMaxVariantCount)
        return nullptr;
    return SetData(key, dvt_char8, text, 1, length ? uint32_t(length + 1) : 0, VF_Owned);
}

TypedVariant* TypedVariantVectorMap::SetData(uint32_t key, uint16_t type, const void* data, uint32_t elementSize,
                                             uint32_t count, uint32_t flags)
{
    if (TypedVariant* slot = Find(key))
    {
        if (!Detail::StoreData(*slot, type, data, elementSize, count, flags, m_pManager))
            return nullptr;
        // Reported without comparing old and new contents, so storing the same data twice reports
        // twice.
        OnValueChanged(key, slot);
        return slot;
    }
    // Built in a local so that a failed MakeData leaves no entry behind and reports nothing.
    TypedVariant value;
    if (!m_pManager->MakeData(value, type, data, elementSize, count, flags))
        return nullptr;
    m_Entries.push_back(Entry{key, std::move(value)});
    TypedVariant* slot = &m_Entries.back().m_Value;
    OnValueChanged(key, slot);
    return slot;
}

TypedVariant* TypedVariantVectorMap::Set(uint32_t key, TypedVariant& value)
{
    // The value may be the stored slot itself or another entry of this list. Moving it out first
    // means that neither the Release below nor a reallocation in push_back can destroy it.
    TypedVariant incoming(std::move(value));
    TypedVariant* slot = Find(key);
    if (slot)
    {
        slot->Release(m_pManager);
        *slot = std::move(incoming);
    }
    else
    {
        m_Entries.push_back(Entry{key, std::move(incoming)});
        slot = &m_Entries.back().m_Value;
    }
    OnValueChanged(key, slot);
    return slot;
}

void TypedVariantVectorMap::Remove(uint32_t key)
{
    for (auto position = m_Entries.begin(); position != m_Entries.end(); ++position)
    {
        if (position->m_uiKey != key)
            continue;
        position->m_Value.Release(m_pManager);
        m_Entries.erase(position);
        // Reported after the erase, so a Find made from the callback no longer meets this entry,
        // though it may meet a later duplicate that is now the first match. The loop must end here
        // because erase invalidated position.
        OnValueChanged(key, nullptr);
        return;
    }
}

void TypedVariantVectorMap::Clear(const KeyList* keys)
{
    if (!keys)
    {
        ReleaseAll();
        return;
    }
    // Unlike Remove, this drops duplicates too: with keys 1, 2, 2, 3 and a list holding 2, both
    // middle entries go. Since erase returns the next position, only the other branch advances.
    for (auto position = m_Entries.begin(); position != m_Entries.end();)
    {
        if (keys->Contains(position->m_uiKey))
        {
            position->m_Value.Release(m_pManager);
            position = m_Entries.erase(position);
        }
        else
            ++position;
    }
}

void TypedVariantVectorMap::CopyFrom(const TypedVariantVectorMap& source, const KeyList* keys, bool keep)
{
    if (&source == this)
        return;
    // With a key list, just the listed keys are cleared; without one, everything is. With keep
    // set, an old entry stays in front of a copied one with the same key, so Find goes on
    // returning the old value.
    if (!keep)
        Clear(keys);
    for (const Entry& entry : source.m_Entries)
    {
        if (!KeyList::Includes(keys, entry.m_uiKey))
            continue;
        TypedVariant copy;
        copy.CopyFrom(entry.m_Value, m_pManager);
        m_Entries.push_back(Entry{entry.m_uiKey, std::move(copy)});
    }
    m_pManager = source.m_pManager;
}

void TypedVariantVectorMap::AppendFrom(TypedVariantVectorMap& source, const KeyList* keys, bool keep)
{
    if (&source == this)
        return;
    if (!keep)
        Clear(keys);
    // Only the values move: the source keeps its entries and keys, so its count does not change.
    for (Entry& entry : source.m_Entries)
    {
        if (KeyList::Includes(keys, entry.m_uiKey))
            m_Entries.push_back(Entry{entry.m_uiKey, std::move(entry.m_Value)});
    }
    m_pManager = source.m_pManager;
}

void TypedVariantVectorMap::AppendFrom(TypedVariantMap& source, const KeyList* keys, bool keep)
{
    if (!keep)
        Clear(keys);
    for (const auto& [key, value] : source.GetEntries())
    {
        if (KeyList::Includes(keys, key))
        {
            // The loop binds value as const, which cannot be moved from, so Find fetches the same
            // entry in writable form.
            TypedVariant* from = source.Find(key);
            m_Entries.push_back(Entry{key, std::move(*from)});
        }
    }
    m_pManager = source.GetManager();
}

String::BasicT<char> TypedVariantVectorMap::ToString() const
{
    std::string text;
    Detail::AppendVectorMapText(text, *this);
    return Detail::MakeEngineString(text);
}

bool TypedVariantVectorMap::Write(Serialization::OutputStream& stream) const
{
    if (!stream.WriteU32(uint32_t(m_Entries.size())))
        return false;
    for (const Entry& entry : m_Entries)
        if (!stream.WriteU32(entry.m_uiKey) || !entry.m_Value.Write(stream))
            return false;
    return true;
}

bool TypedVariantVectorMap::Read(Serialization::InputStream& stream, uint32_t depth)
{
    ReleaseAll();
    uint32_t count = 0;
    // An entry takes at least a 4-byte key plus the smallest typed variant, which bounds the count
    // before the loop starts.
    if (!stream.ReadExact(&count, 4) || !Detail::CountFits(stream, count, 4 + Detail::kMinTypedVariantBytes))
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t key = 0;
        TypedVariant value;
        if (!stream.ReadExact(&key, 4) || !value.Read(stream, m_pManager, depth))
        {
            ReleaseAll();
            return false;
        }
        // Entries keep their order and duplicates, as written; the real value is announced once.
        m_Entries.push_back(Entry{key, std::move(value)});
        OnValueChanged(key, &m_Entries.back().m_Value);
    }
    return true;
}
} // namespace Data
