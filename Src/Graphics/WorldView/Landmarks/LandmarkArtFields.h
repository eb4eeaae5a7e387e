#pragma once
// Field readers shared by the landmark, district and generator readers: name and tag hashes,
// resolved package entries, and the expansion of a culture tag into its aurevants.
#include "BLP/AssetObjects/ArtDefSet.h"
#include "BLP/AssetObjects/InternedNames.h"
#include "Platform/TextHash.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

class LandmarkEntry;

namespace LandmarkArtFields
{
// ---- One pass over an element's values. A reader names the fields it takes once (a constant
// FieldNames); FieldPass then walks the values once and keeps, per name, the first value so
// named, as ValueSet::FindValue would find it: one walk in place of one search per name.
template <size_t N> struct FieldNames
{
    static constexpr size_t kCount = N;
    const char* names[N];
    // Each name's length: a value whose name is longer or shorter needs no compare.
    size_t lengths[N];
    // Each name's hash: a value whose name hashes otherwise is not read.
    uint32_t hashes[N];
};
constexpr size_t NameLength(const char* name)
{
    size_t length = 0;
    while (name[length])
        ++length;
    return length;
}
template <class... Names> constexpr FieldNames<sizeof...(Names)> MakeFieldNames(Names... names)
{
    return {{names...}, {NameLength(names)...}, {Platform::HashStringConstexpr(names)...}};
}

// The two texts are equal; inline, since the names compared are a few bytes long and most
// compares end at the first or fifth byte.
inline bool SameText(const char* a, const char* b)
{
    while (*a == *b)
    {
        if (!*a)
            return true;
        ++a;
        ++b;
    }
    return false;
}

// The first `length` bytes of the two texts are equal (both hold that many): words at a
// time, the last one overlapping, in place of a call per compare; from 4 bytes on, no byte
// is compared alone.
inline bool SameBytes(const char* a, const char* b, size_t length)
{
    auto word = [](const char* p) {
        uint64_t w;
        std::memcpy(&w, p, sizeof w);
        return w;
    };
    auto half = [](const char* p) {
        uint32_t w;
        std::memcpy(&w, p, sizeof w);
        return w;
    };
    if (length < 4)
    {
        for (size_t i = 0; i < length; ++i)
            if (a[i] != b[i])
                return false;
        return true;
    }
    if (length <= 8)
        return half(a) == half(b) && half(a + length - 4) == half(b + length - 4);
    for (size_t i = 0; i + 8 < length; i += 8)
        if (word(a + i) != word(b + i))
            return false;
    return word(a + length - 8) == word(b + length - 8);
}

// The text is `name`, whose length is `length`: bytes compared up to the terminator, so a
// shorter text is never read past its own end.
inline bool IsName(const char* text, const char* name, size_t length)
{
    for (size_t i = 0; i <= length; ++i)
        if (text[i] != name[i])
            return false;
    return true;
}

// Which name each of an element's first values had in the last element read with the same
// FieldNames on this thread: elements of one collection mostly list their values in one
// order, so a guess checked against the name saves the search. A wrong guess costs only
// the check. Beside it, the names interned once (AssetObjects::InternName) for the reads of
// indexed sets.
struct FieldOrder
{
    static constexpr uint32_t kPositions = 8;
    static constexpr uint8_t kNone = 0xFF;
    static constexpr size_t kMaxNames = 16;
    const void* names = nullptr;
    uint8_t slots[kPositions];
    bool interning = false; // `interned` filled
    bool interned = false;  // and every name had a lasting copy
    bool numbered = false;  // `internedIds` filled (0 where a name has no copy)
    const char* internedNames[kMaxNames];
    uint32_t internedIds[kMaxNames];
    // Starts afresh for the FieldNames at `owner`.
    void Reset(const void* owner)
    {
        names = owner;
        std::fill(slots, slots + kPositions, kNone);
        interning = interned = numbered = false;
    }
};
// The thread's order of the FieldNames at `names` (started afresh when another took its place).
FieldOrder& FieldOrderOf(const void* names);

// A field a pass found: converts to its value (null when absent). The readers below take what
// they need (tag hash, entry, number) from the pass itself, without the value record.
struct Field
{
    const AssetObjects::IndexedValue* indexed; // never null; its value null when absent
    operator const AssetObjects::Value*() const { return indexed->value; }
};

template <size_t N> class FieldPass
{
public:
    FieldPass(const AssetObjects::ValueSet& fields, const FieldNames<N>& names)
        : FieldPass(fields, names, FieldOrderOf(&names))
    {
    }
    // The same with the order of the names looked up already: a reader of many elements of
    // one kind asks for it once.
    FieldPass(const AssetObjects::ValueSet& fields, const FieldNames<N>& names, FieldOrder& order) : fields(fields)
    {
        static_assert(N < FieldOrder::kNone && N <= FieldOrder::kMaxNames, "slots fit a byte, names the order");
        for (size_t slot = 0; slot < N; ++slot)
            m_Found[slot] = &kAbsent;
        uint32_t count = 0;
        if (const AssetObjects::IndexedValue* indexed = fields.Indexed(count); indexed && Interned(names, order))
            ReadIndexed(indexed, count, names, order);
        else
            ReadValues(names, order);
    }
    FieldPass(const FieldPass&) = delete;
    FieldPass& operator=(const FieldPass&) = delete;

    Field operator[](size_t slot) const { return {m_Found[slot]}; }

    const AssetObjects::ValueSet& fields;

private:
    // The set's index: names told by their interned pointers, the fields' payloads read from
    // the index entries, so no value record is read.
    void ReadIndexed(const AssetObjects::IndexedValue* indexed, uint32_t count, const FieldNames<N>& names,
                     FieldOrder& order)
    {
        const char* const* wanted = order.internedNames;
        uint32_t missing = N;
        for (uint32_t position = 0; position < count; ++position)
        {
            const AssetObjects::IndexedValue& value = indexed[position];
            uint8_t slot = FieldOrder::kNone;
            if (position < FieldOrder::kPositions)
            {
                const uint8_t guess = order.slots[position];
                if (guess < N && value.name == wanted[guess])
                    slot = guess;
                else
                    order.slots[position] = slot = MatchIndexed(value, names, wanted);
            }
            else
                slot = MatchIndexed(value, names, wanted);
            if (slot == FieldOrder::kNone || m_Found[slot] != &kAbsent)
                continue;
            m_Found[slot] = &value;
            if (--missing == 0)
                return;
        }
    }
    // Without an index (a set not resolved, or changed since): the values themselves.
    void ReadValues(const FieldNames<N>& names, FieldOrder& order)
    {
        uint32_t missing = N;
        uint32_t position = 0;
        for (const AssetObjects::Chunk* chunk = fields.m_Values.m_Items.first; chunk; chunk = chunk->next)
        {
            AssetObjects::Value* const* items = reinterpret_cast<AssetObjects::Value* const*>(chunk + 1);
            const uint32_t n = chunk->count;
            // The values and their names lie apart in memory: the names' loads are issued for
            // the chunk first, so the misses overlap instead of following one another.
            for (uint32_t i = 0; i < n; ++i)
                if (items[i])
                    __builtin_prefetch(items[i]->m_ParamName.m_pText);
            for (uint32_t i = 0; i < n; ++i, ++position)
            {
                const AssetObjects::Value* value = items[i];
                uint8_t slot = FieldOrder::kNone;
                if (position < FieldOrder::kPositions)
                {
                    const uint8_t guess = order.slots[position];
                    if (value && guess < N && IsWanted(value->m_ParamName, names, guess))
                        slot = guess;
                    else
                        order.slots[position] = slot = value ? Match(value->m_ParamName, names) : FieldOrder::kNone;
                }
                else if (value)
                    slot = Match(value->m_ParamName, names);
                // A later value of a name taken already is not the one a search finds.
                if (slot == FieldOrder::kNone || m_Found[slot] != &kAbsent)
                    continue;
                m_Local[slot] = AssetObjects::MakeIndexedValue(*value);
                m_Found[slot] = &m_Local[slot];
                if (--missing == 0)
                    return;
            }
        }
    }
    // The wanted names interned once per order; false when one has no lasting copy (the pool
    // is full), and the texts are compared.
    static bool Interned(const FieldNames<N>& names, FieldOrder& order)
    {
        if (!order.interning)
        {
            order.interning = true;
            order.interned = true;
            for (size_t slot = 0; slot < N; ++slot)
                if (!(order.internedNames[slot] = AssetObjects::InternName(names.names[slot])))
                    order.interned = false;
        }
        return order.interned;
    }
    static uint8_t MatchIndexed(const AssetObjects::IndexedValue& value, const FieldNames<N>& names,
                                const char* const* wanted)
    {
        if (!value.name)
            return Match(value.value->m_ParamName, names);
        for (size_t slot = 0; slot < N; ++slot)
            if (value.name == wanted[slot])
                return static_cast<uint8_t>(slot);
        return FieldOrder::kNone;
    }
    // The slot of the name, kNone when no wanted name is the text: the hashes part the names,
    // the text confirms.
    static uint8_t Match(const AssetObjects::String& text, const FieldNames<N>& names)
    {
        for (size_t slot = 0; slot < N; ++slot)
            if (IsWanted(text, names, slot))
                return static_cast<uint8_t>(slot);
        return FieldOrder::kNone;
    }
    // The text is the slot's name. The wanted names are short, so a long text is none of them.
    static bool IsWanted(const AssetObjects::String& text, const FieldNames<N>& names, size_t slot)
    {
        return text.m_nHash == names.hashes[slot] && text.m_nLength == names.lengths[slot] &&
               names.lengths[slot] < AssetObjects::String::kLongText &&
               SameBytes(text.m_pText, names.names[slot], names.lengths[slot]);
    }

    static constexpr AssetObjects::IndexedValue kAbsent{};
    // Each slot's field: in the set's index, in m_Local (read from the value), or kAbsent.
    const AssetObjects::IndexedValue* m_Found[N];
    AssetObjects::IndexedValue m_Local[N];
};
template <size_t N> FieldPass(const AssetObjects::ValueSet&, const FieldNames<N>&) -> FieldPass<N>;
template <size_t N> FieldPass(const AssetObjects::ValueSet&, const FieldNames<N>&, FieldOrder&) -> FieldPass<N>;

// The names' InternNameIds, asked for once per thread's order of the names.
template <size_t N> const uint32_t* InternedIds(const FieldNames<N>& names)
{
    static_assert(N <= FieldOrder::kMaxNames, "ids fit the order");
    FieldOrder& order = FieldOrderOf(&names);
    if (!order.numbered)
    {
        for (size_t slot = 0; slot < N; ++slot)
            order.internedIds[slot] = AssetObjects::InternNameId(names.names[slot]);
        order.numbered = true;
    }
    return order.internedIds;
}

// The element's child collections of the given names, each the first so named (as
// FindChildCollection finds it), in one walk over the children; null where none is so named.
// The names' hashes and lengths part them; the name ids of a resolved set confirm, the text
// where a collection has none.
template <size_t N>
void FindChildCollections(const AssetObjects::ArtDefElement& element, const FieldNames<N>& names,
                          const AssetObjects::ArtDefCollection* (&found)[N])
{
    for (size_t slot = 0; slot < N; ++slot)
        found[slot] = nullptr;
    const uint32_t* ids = InternedIds(names);
    size_t missing = N;
    element.m_ChildCollections.FindIf([&](const AssetObjects::ArtDefCollection& child) {
        const AssetObjects::String& name = child.m_CollectionName;
        for (size_t slot = 0; slot < N; ++slot)
            if (!found[slot] && name.m_nHash == names.hashes[slot] && name.m_nLength == names.lengths[slot] &&
                names.lengths[slot] < AssetObjects::String::kLongText &&
                (child.m_nNameId != 0 && ids[slot] != 0
                     ? child.m_nNameId == ids[slot]
                     : SameBytes(name.m_pText, names.names[slot], names.lengths[slot])))
            {
                found[slot] = &child;
                --missing;
                break;
            }
        return missing == 0;
    });
}

// Asks for the memory a reader of the collection's elements touches first: each element,
// its first chunk of values, those values and their names. Each stage runs over the whole
// collection (up to kPrefetchElements), so the cache misses of its elements overlap instead
// of following one another as the reader goes element by element. Reads nothing it changes.
constexpr uint32_t kPrefetchElements = 32;
void PrefetchFields(const AssetObjects::ArtDefCollection* collection);
// The same over the elements of several collections at once (null ones skipped): a reader of
// an element's child collections waits for the misses of all of them together.
void PrefetchFields(const AssetObjects::ArtDefCollection* const* collections, uint32_t count);

// The getters of ValueSet over a value found already: a value of another type is reported as a
// mistyped read and reads as absent.
template <class K>
const K* OfType(const AssetObjects::ValueSet& fields, const AssetObjects::Value* value, AssetObjects::ValueType type)
{
    if (!value)
        return nullptr;
    if (value->m_eType != type)
    {
        AssetObjects::ReportMistypedRead(fields, *value, type);
        return nullptr;
    }
    return static_cast<const K*>(value);
}
float FloatOf(const AssetObjects::ValueSet& fields, const AssetObjects::Value* value, float fallback);
int32_t IntOf(const AssetObjects::ValueSet& fields, const AssetObjects::Value* value, int32_t fallback);
bool BoolOf(const AssetObjects::ValueSet& fields, const AssetObjects::Value* value, bool fallback);
const char* StringOf(const AssetObjects::ValueSet& fields, const AssetObjects::Value* value, const char* fallback);

// Platform::HashString in one pass and inline: the readers hash short names by the thousand.
inline uint32_t HashText(const char* text)
{
    if (!text)
        return 0;
    uint32_t hash = Platform::kFnv1aBasis;
    for (; *text; ++text)
        hash = (hash ^ static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*text)))) *
               Platform::kFnv1aPrime;
    return hash;
}

// The hash of a name, through the thread's scope when there is one.
uint32_t HashName(const char* text);

uint32_t NameHash(const AssetObjects::ArtDefElement& element);
// The hash of the element a reference names; 0 when absent.
uint32_t TagHash(const AssetObjects::ValueSet& fields, const char* name);
// Inline: the readers take thousands of tags a load.
inline uint32_t TagHashOf(const AssetObjects::ValueSet& fields, const AssetObjects::Value* value)
{
    const auto* reference =
        OfType<AssetObjects::ArtDefReferenceValue>(fields, value, AssetObjects::ValueType::ARTDEF_REF);
    if (!reference)
        return 0u;
    // A bound reference's tag is its element's name, an unbound one's ("ANY" of an appeal) its
    // own; both hashes are kept with the names, so the texts are not read.
    const AssetObjects::String& name =
        reference->m_pElement != nullptr ? reference->m_pElement->m_Name : reference->m_ElementName;
    return name.IsEmpty() ? 0u : name.Hash();
}

struct EntryField
{
    const void* entry = nullptr;
    uint32_t nameHash = 0;
};
// A resolved package entry and its entry name's hash; an unresolved one reads as absent.
EntryField ReadEntry(const AssetObjects::ValueSet& fields, const char* name);
inline EntryField EntryOf(const AssetObjects::Value* value)
{
    if (!value || value->m_eType != AssetObjects::ValueType::BLP_ENTRY)
        return {};
    const auto* entry = static_cast<const AssetObjects::BLPEntryValue*>(value);
    if (!entry->m_pEntry)
        return {};
    return {entry->m_pEntry, entry->m_EntryName.Hash()};
}

// The same readers over a field of a pass: the payload the pass holds, the same reports.
// A field of another type than the read's is reported as a mistyped read and reads as absent.
inline const AssetObjects::IndexedValue* TypedField(const AssetObjects::ValueSet& fields, Field field,
                                                    AssetObjects::ValueType type)
{
    const AssetObjects::IndexedValue* indexed = field.indexed;
    if (!indexed->value)
        return nullptr;
    if (indexed->type != type)
    {
        AssetObjects::ReportMistypedRead(fields, *indexed->value, type);
        return nullptr;
    }
    return indexed;
}
inline float FloatOf(const AssetObjects::ValueSet& fields, Field field, float fallback)
{
    const auto* typed = TypedField(fields, field, AssetObjects::ValueType::FLOAT);
    return typed ? typed->f : fallback;
}
inline int32_t IntOf(const AssetObjects::ValueSet& fields, Field field, int32_t fallback)
{
    const auto* typed = TypedField(fields, field, AssetObjects::ValueType::INT);
    return typed ? typed->i : fallback;
}
inline bool BoolOf(const AssetObjects::ValueSet& fields, Field field, bool fallback)
{
    const auto* typed = TypedField(fields, field, AssetObjects::ValueType::BOOL);
    return typed ? typed->b : fallback;
}
inline const char* StringOf(const AssetObjects::ValueSet& fields, Field field, const char* fallback)
{
    const auto* typed = TypedField(fields, field, AssetObjects::ValueType::STRING);
    return typed ? static_cast<const char*>(typed->target) : fallback;
}
inline uint32_t TagHashOf(const AssetObjects::ValueSet& fields, Field field)
{
    const auto* typed = TypedField(fields, field, AssetObjects::ValueType::ARTDEF_REF);
    return typed ? typed->targetHash : 0u;
}
// The element a reference field is bound to; null for another type (not reported) or unbound.
inline const AssetObjects::ArtDefElement* ElementOf(Field field)
{
    const AssetObjects::IndexedValue& indexed = *field.indexed;
    return indexed.value && indexed.type == AssetObjects::ValueType::ARTDEF_REF
               ? static_cast<const AssetObjects::ArtDefElement*>(indexed.target)
               : nullptr;
}
inline EntryField EntryOf(Field field)
{
    const AssetObjects::IndexedValue& indexed = *field.indexed;
    if (!indexed.value || indexed.type != AssetObjects::ValueType::BLP_ENTRY || !indexed.target)
        return {};
    return {indexed.target, indexed.targetHash};
}

// The first hashes a culture tag stands for: when the culture's element lists aurevants
// ("Aurevants" with at least one value), each resolved aurevant once, in order ("Unknown Vlq
// In Culture" for each unresolved one) and `expanded` set; otherwise the tag's own hash alone.
// Empty when the tag is absent.
// Hashes in order, the first few held without an allocation.
class HashList
{
public:
    void push_back(uint32_t hash)
    {
        if (m_Count < kInline)
            m_Inline[m_Count] = hash;
        else
        {
            if (m_Count == kInline)
                m_More.assign(m_Inline, m_Inline + kInline);
            m_More.push_back(hash);
        }
        ++m_Count;
    }
    const uint32_t* begin() const { return m_Count <= kInline ? m_Inline : m_More.data(); }
    const uint32_t* end() const { return begin() + m_Count; }
    size_t size() const { return m_Count; }
    bool empty() const { return m_Count == 0; }
    bool Contains(uint32_t hash) const
    {
        for (const uint32_t held : *this)
            if (held == hash)
                return true;
        return false;
    }

private:
    static constexpr uint32_t kInline = 8;
    uint32_t m_Inline[kInline] = {};
    uint32_t m_Count = 0;
    std::vector<uint32_t> m_More;
};

struct CultureExpansion
{
    HashList firsts;
    bool expanded = false;
};
// While one lives on this thread, name hashes are kept by the address of the name's text
// (and culture expansions by the culture's element):
// thousands of variants name the same few tags, and the art does not change under a load.
// Without one every call hashes. Scopes nest; the innermost is used.
class NameHashScope
{
public:
    NameHashScope();
    ~NameHashScope();
    NameHashScope(const NameHashScope&) = delete;
    NameHashScope& operator=(const NameHashScope&) = delete;

    uint32_t Hash(const char* text);
    // A number no other scope of this run had: what readers keep for one load is told apart
    // from what an earlier load, whose art may have stood at the same addresses, left.
    uint64_t Serial() const { return m_Serial; }
    // The serial of the thread's innermost scope; 0 without one.
    static uint64_t CurrentSerial();
    // The expansion kept for the culture element; null when none is.
    const CultureExpansion* FindExpansion(const AssetObjects::ArtDefElement* culture) const;
    void KeepExpansion(const AssetObjects::ArtDefElement* culture, const CultureExpansion& expansion);

private:
    static constexpr uint32_t kSlotBits = 8;
    static constexpr uint32_t kSlots = 1u << kSlotBits;
    struct Slot
    {
        const char* text = nullptr;
        uint32_t hash = 0;
    };
    Slot m_Slots[kSlots];
    uint8_t m_Recent[kSlots / 2] = {}; // the way of each set used last
    // Cultures expand alike in every variant that names them; one expansion that reported
    // nothing is kept per culture element.
    static constexpr uint32_t kCultureSlotBits = 4;
    static constexpr uint32_t kCultureSlots = 1u << kCultureSlotBits;
    struct CultureSlot
    {
        const AssetObjects::ArtDefElement* culture = nullptr;
        CultureExpansion expansion;
    };
    CultureSlot m_Cultures[kCultureSlots];
    NameHashScope* m_pOuter;
    uint64_t m_Serial;
};
CultureExpansion ExpandCulture(const AssetObjects::ValueSet& fields, const char* name);
CultureExpansion ExpandCultureOf(const AssetObjects::ValueSet& fields, const AssetObjects::Value* value);
// The same for a value whose tag hash (TagHashOf) the caller has read already.
CultureExpansion ExpandCultureOf(const AssetObjects::Value* value, uint32_t ownHash);
// The same without a copy: the expansion kept in the thread's scope, or `storage` (empty on
// the call) filled.
const CultureExpansion& ExpandCultureOf(const AssetObjects::Value* value, uint32_t ownHash, CultureExpansion& storage);
// The same for the culture element a tag is bound to (null: unbound).
const CultureExpansion& ExpandCulture(const AssetObjects::ArtDefElement* culture, uint32_t ownHash,
                                      CultureExpansion& storage);
inline const CultureExpansion& ExpandCultureOf(Field field, uint32_t ownHash, CultureExpansion& storage)
{
    return ExpandCulture(ElementOf(field), ownHash, storage);
}

// The landmark (or city block) behind a resolved package entry reference: null unless a
// landmark library of the asset-library registry ("CityBuildings", "TileBase", "Landmark") holds
// it, since art may name an entry of any library and only a landmark library's can be read so.
const LandmarkEntry* LandmarkOfReference(const void* entry);
} // namespace LandmarkArtFields
