#include "Graphics/WorldView/Landmarks/LandmarkArtFields.h"

#include "Graphics/ArtDefs/ArtDefQueries.h"
#include "Graphics/ArtDefs/AssetLibraryRegistry.h"
#include "Graphics/Libraries/LandmarkLibraries.h"
#include "Graphics/WorldView/Landmarks/LandmarkArtDiagnostics.h"
#include "Platform/TextHash.h"

#include <algorithm>
#include <atomic>

using AssetObjects::ArtDefElement;
using AssetObjects::ValueSet;

namespace LandmarkArtFields
{
namespace
{
thread_local NameHashScope* t_pNameHashes = nullptr;

std::atomic<uint64_t> g_NextScopeSerial{1};
} // namespace

NameHashScope::NameHashScope() : m_pOuter(t_pNameHashes), m_Serial(g_NextScopeSerial.fetch_add(1))
{
    t_pNameHashes = this;
}

uint64_t NameHashScope::CurrentSerial()
{
    return t_pNameHashes ? t_pNameHashes->m_Serial : 0;
}

NameHashScope::~NameHashScope()
{
    t_pNameHashes = m_pOuter;
}

namespace
{
// Records of one kind lie at a fixed stride in the art's blocks: their addresses share low
// bits, so the slot comes from the top bits of a multiplicative hash.
uint32_t AddressSlot(const void* address, uint32_t slotBits)
{
    const uint64_t mixed = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(address)) * 0x9E3779B97F4A7C15ull;
    return static_cast<uint32_t>(mixed >> (64 - slotBits));
}
} // namespace

uint32_t NameHashScope::Hash(const char* text)
{
    // Two ways a set: two shared names whose addresses meet in a set both stay, and a name
    // read once pushes out the one of the two used less lately.
    const uint32_t set = AddressSlot(text, kSlotBits - 1);
    Slot* ways = m_Slots + 2 * set;
    for (uint32_t way = 0; way < 2; ++way)
        if (ways[way].text == text)
        {
            m_Recent[set] = static_cast<uint8_t>(way);
            return ways[way].hash;
        }
    const uint32_t way = m_Recent[set] ^ 1u;
    m_Recent[set] = static_cast<uint8_t>(way);
    ways[way] = {text, HashText(text)};
    return ways[way].hash;
}

const CultureExpansion* NameHashScope::FindExpansion(const ArtDefElement* culture) const
{
    if (!culture)
        return nullptr;
    // Linear probing: cultures are few, and each stays once kept.
    for (uint32_t probe = 0, at = AddressSlot(culture, kCultureSlotBits); probe < kCultureSlots; ++probe)
    {
        const CultureSlot& slot = m_Cultures[(at + probe) % kCultureSlots];
        if (slot.culture == culture)
            return &slot.expansion;
        if (!slot.culture)
            return nullptr;
    }
    return nullptr;
}

void NameHashScope::KeepExpansion(const ArtDefElement* culture, const CultureExpansion& expansion)
{
    const uint32_t at = AddressSlot(culture, kCultureSlotBits);
    for (uint32_t probe = 0; probe < kCultureSlots; ++probe)
    {
        CultureSlot& slot = m_Cultures[(at + probe) % kCultureSlots];
        if (!slot.culture || slot.culture == culture)
        {
            slot.culture = culture;
            slot.expansion = expansion;
            return;
        }
    }
    // Full: the first slot probed takes the new culture (a later probe for the one it held
    // reads it afresh).
    m_Cultures[at] = {culture, expansion};
}

uint32_t HashName(const char* text)
{
    return t_pNameHashes && text ? t_pNameHashes->Hash(text) : Platform::HashString(text);
}

uint32_t NameHash(const ArtDefElement& element)
{
    return element.m_Name.Hash();
}

void PrefetchFields(const AssetObjects::ArtDefCollection* collection)
{
    PrefetchFields(&collection, 1);
}

void PrefetchFields(const AssetObjects::ArtDefCollection* const* collections, uint32_t collectionCount)
{
    // Indexed elements need their index only; the others their chunk of values, the values
    // and the values' names.
    const AssetObjects::IndexedValue* indexes[kPrefetchElements];
    uint32_t indexed[kPrefetchElements];
    const AssetObjects::Chunk* chunks[kPrefetchElements];
    uint32_t count = 0;
    for (uint32_t c = 0; c < collectionCount; ++c)
        if (collections[c])
            collections[c]->ForEachElement([&](const ArtDefElement& element) {
                if (count >= kPrefetchElements)
                    return;
                indexed[count] = 0;
                indexes[count] = element.m_Fields.Indexed(indexed[count]);
                chunks[count] = indexes[count] ? nullptr : element.m_Fields.m_Values.m_Items.first;
                ++count;
            });
    for (uint32_t i = 0; i < count; ++i)
        if (indexes[i])
            for (uint32_t line = 0, lines = (indexed[i] * sizeof(AssetObjects::IndexedValue) + 63) / 64; line < lines;
                 ++line)
                __builtin_prefetch(reinterpret_cast<const char*>(indexes[i]) + 64 * line);
    auto values = [&](uint32_t i, auto visit) {
        if (!chunks[i])
            return;
        auto* const* items = reinterpret_cast<AssetObjects::Value* const*>(chunks[i] + 1);
        for (uint32_t v = 0, n = std::min<uint32_t>(chunks[i]->count, 8); v < n; ++v)
            if (items[v])
                visit(*items[v]);
    };
    // The chunks' headers and their first items, then the values' heads, then the values'
    // names and the words the readers take from them (a reference's element, an entry's
    // pointer: at the head, but a head may straddle two lines). Tag and entry names are read
    // by their hashes, which lie in the head too.
    for (uint32_t i = 0; i < count; ++i)
        if (chunks[i])
        {
            __builtin_prefetch(chunks[i]);
            __builtin_prefetch(reinterpret_cast<const char*>(chunks[i]) + 64);
        }
    for (uint32_t i = 0; i < count; ++i)
        values(i, [](const AssetObjects::Value& value) { __builtin_prefetch(&value); });
    for (uint32_t i = 0; i < count; ++i)
        values(i, [](const AssetObjects::Value& value) {
            __builtin_prefetch(value.m_ParamName.m_pText);
            if (value.m_eType == AssetObjects::ValueType::ARTDEF_REF)
                __builtin_prefetch(&static_cast<const AssetObjects::ArtDefReferenceValue&>(value).m_pElement);
            else if (value.m_eType == AssetObjects::ValueType::BLP_ENTRY)
                __builtin_prefetch(&static_cast<const AssetObjects::BLPEntryValue&>(value).m_pEntry);
            else if (value.m_eType == AssetObjects::ValueType::COLLECTION)
                __builtin_prefetch(static_cast<const AssetObjects::CollectionValue&>(value).m_Values.m_Items.first);
        });
}

FieldOrder& FieldOrderOf(const void* names)
{
    // A reader's few FieldNames each keep their order: linear probing over a few slots, the
    // first one probed taken over when all are held by others.
    constexpr uint32_t kBits = 6, kSlots = 1u << kBits, kProbes = 8;
    thread_local FieldOrder orders[kSlots];
    const uint32_t at = AddressSlot(names, kBits);
    for (uint32_t probe = 0; probe < kProbes; ++probe)
    {
        FieldOrder& order = orders[(at + probe) % kSlots];
        if (order.names == names)
            return order;
        if (!order.names)
        {
            order.Reset(names);
            return order;
        }
    }
    FieldOrder& order = orders[at];
    order.Reset(names);
    return order;
}

float FloatOf(const ValueSet& fields, const AssetObjects::Value* value, float fallback)
{
    const auto* typed = OfType<AssetObjects::FloatValue>(fields, value, AssetObjects::ValueType::FLOAT);
    return typed ? typed->m_fValue : fallback;
}

int32_t IntOf(const ValueSet& fields, const AssetObjects::Value* value, int32_t fallback)
{
    const auto* typed = OfType<AssetObjects::IntValue>(fields, value, AssetObjects::ValueType::INT);
    return typed ? typed->m_nValue : fallback;
}

bool BoolOf(const ValueSet& fields, const AssetObjects::Value* value, bool fallback)
{
    const auto* typed = OfType<AssetObjects::BoolValue>(fields, value, AssetObjects::ValueType::BOOL);
    return typed ? typed->m_bValue : fallback;
}

const char* StringOf(const ValueSet& fields, const AssetObjects::Value* value, const char* fallback)
{
    const auto* typed = OfType<AssetObjects::StringValue>(fields, value, AssetObjects::ValueType::STRING);
    return typed ? typed->m_Value.c_str() : fallback;
}

uint32_t TagHash(const ValueSet& fields, const char* name)
{
    return TagHashOf(fields, fields.FindValue(name));
}

EntryField ReadEntry(const ValueSet& fields, const char* name)
{
    return EntryOf(fields.FindValue(name));
}

CultureExpansion ExpandCulture(const ValueSet& fields, const char* name)
{
    return ExpandCultureOf(fields, fields.FindValue(name));
}

CultureExpansion ExpandCultureOf(const ValueSet& fields, const AssetObjects::Value* value)
{
    return ExpandCultureOf(value, TagHashOf(fields, value));
}

CultureExpansion ExpandCultureOf(const AssetObjects::Value* value, uint32_t own)
{
    CultureExpansion storage;
    return ExpandCultureOf(value, own, storage);
}

const CultureExpansion& ExpandCultureOf(const AssetObjects::Value* value, uint32_t own, CultureExpansion& out)
{
    const ArtDefElement* culture = value && value->m_eType == AssetObjects::ValueType::ARTDEF_REF
                                       ? static_cast<const AssetObjects::ArtDefReferenceValue*>(value)->m_pElement
                                       : nullptr;
    return ExpandCulture(culture, own, out);
}

const CultureExpansion& ExpandCulture(const ArtDefElement* culture, uint32_t own, CultureExpansion& out)
{
    if (!own)
        return out;
    if (t_pNameHashes)
        if (const CultureExpansion* kept = t_pNameHashes->FindExpansion(culture))
            return *kept;
    const AssetObjects::Value* list = culture ? culture->m_Fields.FindValue("Aurevants") : nullptr;
    const auto* aurevants = list && list->m_eType == AssetObjects::ValueType::COLLECTION
                                ? static_cast<const AssetObjects::CollectionValue*>(list)
                                : nullptr;
    if (!aurevants || aurevants->m_Values.Count() == 0)
    {
        out.firsts.push_back(own);
        if (t_pNameHashes && culture)
            t_pNameHashes->KeepExpansion(culture, out);
        return out;
    }
    out.expanded = true;
    bool reported = false;
    aurevants->m_Values.ForEach([&](const AssetObjects::Value* member) {
        const ArtDefElement* aurevant = member && member->m_eType == AssetObjects::ValueType::ARTDEF_REF
                                            ? static_cast<const AssetObjects::ArtDefReferenceValue*>(member)->m_pElement
                                            : nullptr;
        if (!aurevant)
        {
            const char* items[] = {"Culture", culture->m_Name.c_str()};
            LandmarkArtDiagnostics::Report("Unknown Vlq In Culture", nullptr, culture->m_Path.c_str(), 2, items);
            reported = true;
            return;
        }
        const uint32_t hash = NameHash(*aurevant);
        if (!out.firsts.Contains(hash))
            out.firsts.push_back(hash);
    });
    // A culture with an unknown aurevant is read again each time, so each variant reports it.
    if (t_pNameHashes && !reported)
        t_pNameHashes->KeepExpansion(culture, out);
    return out;
}

const LandmarkEntry* LandmarkOfReference(const void* entry)
{
    auto* reference = static_cast<BLP::PackageEntryRef*>(const_cast<void*>(entry));
    if (!reference)
        return nullptr;
    const AssetLibraryRegistry& registry = AssetLibraryRegistry::Get();
    for (const char* name : {"CityBuildings", "TileBase", "Landmark"})
    {
        const auto* library = dynamic_cast<const LandmarkLibrary*>(registry.FindLibrary(name));
        if (library && library->OwnsEntry(reference))
            return LandmarkEntry::FromHeader(reference);
    }
    return nullptr;
}
} // namespace LandmarkArtFields
