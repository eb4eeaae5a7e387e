/*
 * Turns ArtDef collections into tables that map a content type's hash to sound-engine ids, and
 * answers look-ups from them. Configure reads the collections through the Read helpers into a
 * fresh set and swaps it in under the consumer's lock. The Find...Entry functions convert a row
 * index or hash into a key and get a copy back from the consumer that AudioMiner hands out; the
 * Get...AudioId functions reduce that copy to one number. A look-up hits only when reader and
 * look-up hash alike, so KeyOf and the typeHash column have to agree.
 */
#include "App/Audio/GameAudioXref.h"

#include "App/Audio/AudioMiner.h"
#include "App/Audio/GameCoreTypeHashes.h"
#include "App/Audio/AudioGameQueries.h"
#include "Audio/AudioXrefHost.h"
#include "Audio/LLAudio.h"
#include "BLP/AssetObjects/ArtDefSet.h"
#include "GameCore/GameContext.h"
#include "GameCore/GameCore_Hash.h"
#include "Graphics/ArtDefs/ArtDefManager.h"
#include "Platform/Log.h"
#include "Platform/TextHash.h"

#include <cstring>
#include <iterator>
#include <vector>

namespace GameAudio
{
namespace
{
using AssetObjects::ArtDefCollection;
using AssetObjects::ArtDefElement;

// Where each one-name table reads: the ArtDef and its root collection, the child collection
// of each element (null: the element's own values) and the value; and how its look-ups turn a
// row index into a key. One row per table, in the table order.
struct PlainSource
{
    // Must equal the row's position, because FindPlain finds the row by indexing with the table
    // value.
    XrefTable table;
    const char* artDef;
    const char* rootCollection;
    const char* childCollection;
    const char* value;
    // Used by the look-ups only; the reading side makes its keys with KeyOf.
    uint32_t (*typeHash)(uint32_t type);
};

// The three district rows walk the same elements and differ in the child collection, so a district
// may have an entry in one of these tables and none in the others. Leaders have no child
// collection: their "Audio" is a value of the element itself.
constexpr PlainSource kPlainSources[] = {
    {XrefTable::Terrains, "Terrains", "Terrain", "Audio", "XrefName", &GameCore::GetTerrainTypeHash},
    {XrefTable::Features, "Features", "Feature", "Audio", "XrefName", &GameCore::GetFeatureTypeHash},
    {XrefTable::Aurevants, "Aurevants", "Aurevant", "Audio", "XrefName", &GameCore::GetAurevantTypeHash},
    {XrefTable::Units, "Units", "Units", "Audio", "XrefName", &GameCore::GetUnitTypeHash},
    {XrefTable::Improvements, "Improvements", "Improvement", "Audio", "XrefName", &GameCore::GetImprovementTypeHash},
    {XrefTable::Districts, "Districts", "District", "Audio", "XrefName", &GameCore::GetDistrictTypeHash},
    {XrefTable::DistrictAmbPlay, "Districts", "District", "AmbPlay", "XrefName", &GameCore::GetDistrictTypeHash},
    {XrefTable::DistrictAmbStop, "Districts", "District", "AmbStop", "XrefName", &GameCore::GetDistrictTypeHash},
    {XrefTable::Leaders, "Leaders", "Leaders", nullptr, "Audio", &GameCore::GetLeaderTypeHash},
};

// Two swapped rows would make FindPlain hash a type with another table's function, and its
// look-ups would then miss without any error. Checking at compile time rules that out.
constexpr bool InTableOrder()
{
    for (size_t i = 0; i < std::size(kPlainSources); ++i)
        if (size_t(kPlainSources[i].table) != i)
            return false;
    // The loop accepts a list that is in order but too short, such as the first eight rows of
    // nine; the size test catches that.
    return std::size(kPlainSources) == size_t(XrefTable::Count);
}
static_assert(InTableOrder(), "one source row per table, in the table order");

// The position here is the index into ResourceXrefEntry::ids. Slots 1 and 3 read the same value
// and so hold the same id.
constexpr const char* kResourceValues[4] = {"Xref3DName", "Xref3DStop", "XrefName", "Xref3DStop"};

// The key has to equal what the row's typeHash gives for the same type. A unit's FNV-1a hash above
// 2047 passes through GetUnitTypeHash unchanged, so keying units with MakeHash would make those
// look-ups miss.
uint32_t KeyOf(XrefTable table, const ArtDefElement& element)
{
    return table == XrefTable::Units ? Platform::HashString(element.m_Name.c_str())
                                     : GameCore::MakeHash(element.m_Name.c_str());
}

uint32_t IdOf(const ArtDefElement& entry, const char* value)
{
    return LLAudio::GetIDFromString(entry.m_Fields.GetString(value, nullptr));
}

// strncpy writes no terminator when the value has 63 characters or more, hence the explicit last
// byte. Of a 70-character value the first 63 stay. The value must not be null; both callers test
// that first.
void CopyName(char (&name)[kMaxXrefNameLength + 1], const char* value)
{
    std::strncpy(name, value, kMaxXrefNameLength);
    name[kMaxXrefNameLength] = '\0';
}

// Each entry of the element's child collection of that name (none when it has none).
template <class F> void ForEachChildEntry(const ArtDefElement& element, const char* child, F&& f)
{
    if (const ArtDefCollection* collection = element.FindChildCollection(child))
        collection->ForEachElement(f);
}

// Fills one plain table: each element gives the key, and the element itself or the entries of its
// child collection give the name and id.
void ReadPlain(const PlainSource& source, const ArtDefCollection& collection,
               std::unordered_map<uint32_t, XrefEntry>& table)
{
    collection.ForEachElement([&](const ArtDefElement& element) {
        const uint32_t key = KeyOf(source.table, element);
        // A later valid entry of the same element overwrites an earlier one.
        auto take = [&](const ArtDefElement& holder) {
            const char* value = holder.m_Fields.GetString(source.value, nullptr);
            const uint32_t id = LLAudio::GetIDFromString(value);
            // Has to come before table[key], which would create an entry. An element without a
            // usable value thus stays out of the table, and its look-up gives nullopt instead of
            // an entry holding kNoAudioId.
            if (value == nullptr || id == kNoAudioId)
                return;
            XrefEntry& entry = table[key];
            entry.key = key;
            CopyName(entry.name, value);
            entry.id = id;
        };
        if (source.childCollection == nullptr)
            take(element);
        else
            ForEachChildEntry(element, source.childCollection, take);
    });
}

// Each audio entry builds a complete row, and a later accepted one replaces the earlier row whole.
// If the first has all four ids and the second just "XrefName", slots 0, 1 and 3 end as kNoAudioId
// when the missing values give no id.
void ReadResources(const ArtDefCollection& collection, std::unordered_map<uint32_t, ResourceXrefEntry>& table)
{
    collection.ForEachElement([&](const ArtDefElement& element) {
        const uint32_t key = GameCore::MakeHash(element.m_Name.c_str());
        ForEachChildEntry(element, "Audio", [&](const ArtDefElement& audio) {
            ResourceXrefEntry entry;
            entry.key = key;
            for (uint32_t i = 0; i < 4; ++i)
                entry.ids[i] = IdOf(audio, kResourceValues[i]);
            // A row needs an id in slot 0 or 2, the two play names; stop ids alone do not keep it.
            if (entry.ids[0] != kNoAudioId || entry.ids[2] != kNoAudioId)
                table[key] = entry;
        });
    });
}

void ReadEras(const ArtDefCollection& collection, std::unordered_map<uint32_t, EraXrefEntry>& table)
{
    collection.ForEachElement([&](const ArtDefElement& element) {
        const uint32_t key = GameCore::MakeHash(element.m_Name.c_str());
        ForEachChildEntry(element, "Audio", [&](const ArtDefElement& audio) {
            const EraXrefEntry entry{key, IdOf(audio, "XrefName"), IdOf(audio, "DawnName")};
            // One of the two ids is enough, so a stored era may still hold kNoAudioId in the
            // other.
            if (entry.xrefId != kNoAudioId || entry.dawnId != kNoAudioId)
                table[key] = entry;
        });
    });
}

// Walks three levels: the goody hut gives the map key, its "SubType" elements give the sub-type
// hash, and their "Audio" entries give the name and id.
void ReadGoodyHuts(const ArtDefCollection& collection,
                   std::unordered_map<uint32_t, std::vector<GoodyHutXrefItem>>& table)
{
    collection.ForEachElement([&](const ArtDefElement& element) {
        const uint32_t key = GameCore::MakeHash(element.m_Name.c_str());
        ForEachChildEntry(element, "SubType", [&](const ArtDefElement& subType) {
            const uint32_t subTypeHash = GameCore::MakeHash(subType.m_Name.c_str());
            ForEachChildEntry(subType, "Audio", [&](const ArtDefElement& audio) {
                const char* value = audio.m_Fields.GetString("XrefName", nullptr);
                const uint32_t id = LLAudio::GetIDFromString(value);
                if (value == nullptr || id == kNoAudioId)
                    return;
                GoodyHutXrefItem item;
                CopyName(item.name, value);
                item.id = id;
                item.subTypeHash = subTypeHash;
                // Reached only with a valid id in hand, so a list in the map has at least one
                // item.
                std::vector<GoodyHutXrefItem>& items = table[key];
                // A repeated sub-type replaces its item in place. This keeps the list's order and
                // holds it to one item per sub-type.
                for (GoodyHutXrefItem& existing : items)
                    if (existing.subTypeHash == subTypeHash)
                    {
                        existing = item;
                        return;
                    }
                items.push_back(item);
            });
        });
    });
}

// Returns a copy made while the caller holds the lock. A reference into the map could dangle as
// soon as Configure swapped the tables and dropped the old ones.
template <class Map> auto FindIn(const Map& map, uint32_t key) -> std::optional<typename Map::mapped_type>
{
    const auto found = map.find(key);
    if (found == map.end())
        return std::nullopt;
    return found->second;
}

// Registration and look-ups both go through here, so they share the one consumer that is filled.
AudioXrefConsumer& Consumer()
{
    return AudioMiner::GetXrefConsumer();
}

// The type hash is worked out before Find takes the lock, so the call into the gameplay library
// does not hold up a table swap.
std::optional<XrefEntry> FindPlain(XrefTable table, uint32_t type)
{
    return Consumer().Find(table, kPlainSources[size_t(table)].typeHash(type));
}

// An id with its top bit set turns negative, for example 0x80000001 becomes -2147483647. Callers
// must therefore compare with -1 and not test the sign.
int32_t IdOrNone(const std::optional<XrefEntry>& entry)
{
    return entry ? static_cast<int32_t>(entry->id) : -1;
}

// Has static storage because RegisterAudioConsumer passes its address to the sound layer.
constexpr LLAudio::XrefLookups kMusicLookups{&GetAurevantAudioId, &GetPlayerAudioEntry, &GetEraAudioId};
} // namespace

void AudioXrefConsumer::Configure(AssetObjects::ArtDefSet& set)
{
    // Built on the side: the look-ups keep answering from the old tables meanwhile.
    AudioXrefTables fresh;
    // Separate flags are needed because an empty collection is present too: its table must be
    // swapped for an empty one, while a missing collection leaves the old table alone.
    bool present[size_t(XrefTable::Count)] = {};
    for (const PlainSource& source : kPlainSources)
        if (const ArtDefCollection* collection = set.FindCollection(source.artDef, source.rootCollection))
        {
            present[size_t(source.table)] = true;
            ReadPlain(source, *collection, fresh.plain[size_t(source.table)]);
        }
    const ArtDefCollection* resources = set.FindCollection("Resources", "Resource");
    if (resources)
        ReadResources(*resources, fresh.resources);
    const ArtDefCollection* eras = set.FindCollection("Eras", "Era");
    if (eras)
        ReadEras(*eras, fresh.eras);
    const ArtDefCollection* goodyHuts = set.FindCollection("GoodyHuts", "GoodyHut");
    if (goodyHuts)
        ReadGoodyHuts(*goodyHuts, fresh.goodyHuts);

    // Counted before the swap, since afterwards these three hold the old contents. The plain
    // tables are counted after theirs, from m_Tables. Nine plain tables and these three make the
    // 12 in the log line.
    size_t entries = fresh.resources.size() + fresh.eras.size() + fresh.goodyHuts.size();
    uint32_t tables = (resources ? 1 : 0) + (eras ? 1 : 0) + (goodyHuts ? 1 : 0);
    {
        // The lock covers little more than the swaps, so look-ups wait briefly. The old contents
        // move into fresh and are destroyed when the function returns, after the lock is released.
        std::lock_guard<std::mutex> guard(m_Lock);
        for (size_t i = 0; i < size_t(XrefTable::Count); ++i)
            if (present[i])
            {
                m_Tables.plain[i].swap(fresh.plain[i]);
                entries += m_Tables.plain[i].size();
                ++tables;
            }
        if (resources)
            m_Tables.resources.swap(fresh.resources);
        if (eras)
            m_Tables.eras.swap(fresh.eras);
        if (goodyHuts)
            m_Tables.goodyHuts.swap(fresh.goodyHuts);
    }
    Platform::LogPrintf(u"ArtDef.log", " Audio cross-references: %u of 12 tables filled, %zu entries.\r\n", tables,
                        entries);
}

// The table must be below XrefTable::Count, as it indexes the array directly.
std::optional<XrefEntry> AudioXrefConsumer::Find(XrefTable table, uint32_t key) const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return FindIn(m_Tables.plain[size_t(table)], key);
}

std::optional<ResourceXrefEntry> AudioXrefConsumer::FindResource(uint32_t key) const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return FindIn(m_Tables.resources, key);
}

std::optional<EraXrefEntry> AudioXrefConsumer::FindEra(uint32_t key) const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return FindIn(m_Tables.eras, key);
}

std::optional<std::vector<GoodyHutXrefItem>> AudioXrefConsumer::FindGoodyHuts(uint32_t key) const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return FindIn(m_Tables.goodyHuts, key);
}

// Takes all the tables under one lock, so they belong to the same state. Several separate Find
// calls could have a Configure between them.
AudioXrefTables AudioXrefConsumer::Copy() const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Tables;
}

void AudioXrefConsumer::Clear()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Tables = AudioXrefTables{};
}

// The consumer's tables are filled by a later Configure; a look-up made before that finds nothing
// and gives -1 or nullopt.
void RegisterAudioConsumer(ArtDefManager& manager)
{
    // The table's root collections (some twice) and those of the three readers of their own.
    static const std::vector<const char*> roots = [] {
        std::vector<const char*> names = {"Resource", "Era", "GoodyHut"};
        for (const PlainSource& source : kPlainSources)
            names.push_back(source.rootCollection);
        return names;
    }();
    manager.RegisterConsumer("Audio", &Consumer(), 0, roots);
    LLAudio::SetXrefLookups(&kMusicLookups);
}

std::optional<XrefEntry> FindTerrainEntry(uint32_t type)
{
    return FindPlain(XrefTable::Terrains, type);
}

std::optional<XrefEntry> FindFeatureEntry(uint32_t type)
{
    return FindPlain(XrefTable::Features, type);
}

std::optional<XrefEntry> FindAurevantEntry(uint32_t type)
{
    return FindPlain(XrefTable::Aurevants, type);
}

std::optional<XrefEntry> FindUnitEntry(uint32_t type)
{
    return FindPlain(XrefTable::Units, type);
}

std::optional<std::vector<GoodyHutXrefItem>> FindGoodyHutEntries(uint32_t type)
{
    return Consumer().FindGoodyHuts(GameCore::GetGoodyHutTypeHash(type));
}

std::optional<ResourceXrefEntry> FindResourceEntry(uint32_t type)
{
    return Consumer().FindResource(GameCore::GetResourceTypeHash(type));
}

std::optional<XrefEntry> FindImprovementEntry(uint32_t type)
{
    return FindPlain(XrefTable::Improvements, type);
}

std::optional<EraXrefEntry> FindEraEntry(uint32_t type)
{
    return Consumer().FindEra(GameCore::GetEraTypeHash(type));
}

std::optional<XrefEntry> FindDistrictEntry(uint32_t type)
{
    return FindPlain(XrefTable::Districts, type);
}

std::optional<XrefEntry> FindDistrictAmbPlayEntry(uint32_t type)
{
    return FindPlain(XrefTable::DistrictAmbPlay, type);
}

std::optional<XrefEntry> FindDistrictAmbStopEntry(uint32_t type)
{
    return FindPlain(XrefTable::DistrictAmbStop, type);
}

std::optional<XrefEntry> FindLeaderEntry(uint32_t type)
{
    return FindPlain(XrefTable::Leaders, type);
}

int32_t GetAurevantAudioId(uint32_t type)
{
    return IdOrNone(FindAurevantEntry(type));
}

// Gives -1 as well when the era has an entry with just a "DawnName" id, because kNoAudioId cast to
// a signed number is -1.
int32_t GetEraAudioId(uint32_t type)
{
    const std::optional<EraXrefEntry> era = FindEraEntry(type);
    return era ? static_cast<int32_t>(era->xrefId) : -1;
}

int32_t GetEraDawnAudioId(uint32_t type)
{
    const std::optional<EraXrefEntry> era = FindEraEntry(type);
    return era ? static_cast<int32_t>(era->dawnId) : -1;
}

int32_t GetLeaderAudioId(uint32_t type)
{
    return IdOrNone(FindLeaderEntry(type));
}

int32_t GetDistrictAudioId(uint32_t type)
{
    return IdOrNone(FindDistrictEntry(type));
}

int32_t GetPlayerAudioEntry(int32_t playerId)
{
    if (playerId < 0 || playerId >= 64)
        return -1;
    // A negative index has to be stopped before the cast: -1 would become 0xFFFFFFFF, which is
    // above 2047 and would be looked up as a type hash.
    const int32_t era = QueryPlayerTypeIndex(playerId);
    // An era the player does not name has no entry.
    return era < 0 ? -1 : GetEraAudioId(static_cast<uint32_t>(era));
}
} // namespace GameAudio
