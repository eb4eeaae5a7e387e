// The leader screen's art: the three entry registries, the "Leaders", "LeaderLighting" and
// "LeaderFallback" consumers and the records they keep.
#include "BLP/AssetObjects/ArtDefSet.h"
#include "BLP/AssetObjects/ValueSet.h"
#include "BLP/AssetObjects/Values.h"
#include "BLP/Package/Hash.h"
#include "Graphics/ArtDefs/ArtDefManager.h"
#include "Graphics/ArtDefs/ArtDefQueries.h"
#include "Graphics/ArtDefs/AssetLibraryRegistry.h"
#include "Graphics/Libraries/LeaderHeadLibrary.h"
#include "Graphics/Libraries/LeaderScreenLibraries.h"
#include "Graphics/Scene/LeaderScreen/LeaderScreenState.h"

#include <cstring>

namespace LeaderScreenDetail
{
namespace
{
struct Libraries
{
    LeaderHeadLibrary leaders{"Leader"};
    LeaderLightRigLibrary lightRigs{"LeaderLighting"};
    LeaderFallbackLibrary fallbacks{"LeaderFallback"};
};

// The libraries are built on the first call and live until the program ends, so the addresses
// given to the registry in LeaderScreen_RegisterArt stay valid.
Libraries& GetLibraries()
{
    static Libraries s_Libraries;
    return s_Libraries;
}

// Turns a package entry field into the hash the find functions take. 0 stands for "no entry": a
// missing field, a field of another type and an empty entry name all give it.
uint32_t EntryHash(const AssetObjects::ValueSet& fields, const char* name)
{
    const AssetObjects::Value* value = fields.FindValue(name);
    // The type test must come before the cast below, which is unchecked and would misread a value
    // of another type.
    if (value == nullptr || value->m_eType != AssetObjects::ValueType::BLP_ENTRY)
        return 0;
    const char* entry = static_cast<const AssetObjects::BLPEntryValue*>(value)->m_EntryName.c_str();
    return entry && entry[0] ? Hash(entry) : 0;
}

class LeadersConsumer final : public IArtDefConsumer
{
public:
    void Configure(AssetObjects::ArtDefSet& set) override { LeaderScreen_ConfigureLeaders(set); }
};

// Registered only so that the light rigs' art and packages load.
class LightingConsumer final : public IArtDefConsumer
{
public:
    void Configure(AssetObjects::ArtDefSet&) override {}
};

class FallbackConsumer final : public IArtDefConsumer
{
public:
    void Configure(AssetObjects::ArtDefSet& set) override { LeaderScreen_ConfigureFallbacks(set); }
};

// The art manager is handed pointers to these consumers, so they sit in one static object instead
// of on a caller's stack.
struct Consumers
{
    LeadersConsumer leaders;
    LightingConsumer lighting;
    FallbackConsumer fallback;
};

Consumers& GetConsumers()
{
    static Consumers s_Consumers;
    return s_Consumers;
}

// The library deals in untyped entry references. FromHeader turns one into the typed entry and is
// called only for a reference that was found; an unknown hash gives null. The two finders below
// work the same way.
LeaderHeadEntry* FindLeader(uint32_t hash)
{
    BLP::PackageEntryRef* entry = GetLibraries().leaders.FindEntryByHash(hash);
    return entry ? LeaderHeadEntry::FromHeader(entry) : nullptr;
}
LeaderLightRigEntry* FindLightRig(uint32_t hash)
{
    BLP::PackageEntryRef* entry = GetLibraries().lightRigs.FindEntryByHash(hash);
    return entry ? LeaderLightRigEntry::FromHeader(entry) : nullptr;
}
LeaderFallbackEntry* FindFallback(uint32_t hash)
{
    BLP::PackageEntryRef* entry = GetLibraries().fallbacks.FindEntryByHash(hash);
    return entry ? LeaderFallbackEntry::FromHeader(entry) : nullptr;
}
void MakeLeaderResident(LeaderHeadEntry& entry, uint32_t level)
{
    LeaderHeadLibrary::MakeResident(entry, level);
}
void EvictLeader(LeaderHeadEntry& entry)
{
    LeaderHeadLibrary::MakeNonResident(entry);
}
void MakeFallbackResident(LeaderFallbackEntry& entry)
{
    entry.MakeResident();
}
void ReleaseFallback(LeaderFallbackEntry& entry)
{
    entry.Evict();
}

// The initialisers are positional and must follow the member order of LeaderScreenEntries. The
// last two functions have the same signature, so swapping them would still compile and would evict
// a fallback where it should be loaded.
constexpr LeaderScreenEntries kRegistryEntries = {&FindLeader,         &FindLightRig, &FindFallback,
                                                  &MakeLeaderResident, &EvictLeader,  &MakeFallbackResident,
                                                  &ReleaseFallback};

// Starts as a copy of the registry table, so lookups work without any call to
// LeaderScreen_SetEntries.
LeaderScreenEntries& EntriesInUse()
{
    static LeaderScreenEntries s_Entries = kRegistryEntries;
    return s_Entries;
}
} // namespace

const LeaderScreenEntries& Entries()
{
    return EntriesInUse();
}
} // namespace LeaderScreenDetail

using namespace LeaderScreenDetail;

// The table is copied, so the caller's struct may go away afterwards, though the functions it
// points to must remain. Null puts the registry functions back.
void LeaderScreen_SetEntries(const LeaderScreenEntries* entries)
{
    EntriesInUse() = entries ? *entries : kRegistryEntries;
}

// The comparison is exact and case-sensitive. "Leader" names a registry, while "Leaders" is a
// consumer and collection name and gives null here.
AssetLibrary* LeaderScreen_GetRegistry(const char* className)
{
    Libraries& libraries = GetLibraries();
    if (className == nullptr)
        return nullptr;
    if (std::strcmp(className, "Leader") == 0)
        return &libraries.leaders;
    if (std::strcmp(className, "LeaderLighting") == 0)
        return &libraries.lightRigs;
    if (std::strcmp(className, "LeaderFallback") == 0)
        return &libraries.fallbacks;
    return nullptr;
}

// Only the fallback consumer is registered here, whatever the quality, because the still pictures
// are also needed when three-dimensional leaders are off. The other two consumers wait for
// LeaderScreen_SetupQuality.
void LeaderScreen_RegisterArt(ArtDefManager& manager)
{
    Libraries& libraries = GetLibraries();
    AssetLibraryRegistry& registry = AssetLibraryRegistry::Get();
    registry.RegisterLibrary("LeaderLighting", &libraries.lightRigs);
    registry.RegisterLibrary("Leader", &libraries.leaders);
    registry.RegisterLibrary("LeaderFallback", &libraries.fallbacks);
    manager.RegisterConsumer("LeaderFallback", &GetConsumers().fallback, 0);
}

void LeaderScreen_SetupQuality(ArtDefManager* manager, int32_t quality)
{
    // Runs before the early return so that the quality is stored even when nothing is loaded, as
    // with quality 0 or on a second call.
    LeaderScreen_UpdateQuality(quality);
    State& state = GetState();
    if (quality == 0 || state.artLoaded || manager == nullptr)
        return;
    // Both consumers have to be registered before the loads are issued. The flag is set only after
    // the wait, so artLoaded means that the loads have been waited for, and later calls return
    // early.
    manager->RegisterConsumer("LeaderLighting", &GetConsumers().lighting, 1);
    manager->RegisterConsumer("Leaders", &GetConsumers().leaders, 1);
    manager->IssueAllLoads();
    manager->WaitForLoads();
    state.artLoaded = true;
}

// Works in two steps: the set is read into a local list without the lock, then merged into the
// shared records under it, which keeps the main thread's wait short. A set without a "Leaders"
// collection changes nothing.
void LeaderScreen_ConfigureLeaders(const AssetObjects::ArtDefSet& set)
{
    const AssetObjects::ArtDefCollection* collection = FindRootCollection(set, "Leaders");
    if (collection == nullptr)
        return;
    static const uint32_t kAny = Hash("ANY");
    std::vector<LeaderRecord> read;
    collection->ForEachElement([&](const AssetObjects::ArtDefElement& element) {
        const AssetObjects::ValueSet& fields = element.m_Fields;
        LeaderRecord record = {};
        record.nameHash = Hash(element.m_Name.c_str());
        record.leaderEntry = EntryHash(fields, "Leader_BLP_Entry");
        record.lightRigEntry = EntryHash(fields, "Leader_Lightrig_BLP_Entry");
        record.backgroundEntry = EntryHash(fields, "Leader_Background_BLP_Entry");
        record.colorKeyEntry = EntryHash(fields, "Leader_ColorKey_BLP_Entry");
        const char* background = fields.GetString("Leader_Background_Animation_State", nullptr);
        // A leader with no background state, or an empty one, gets the hash of "ANY", so this
        // field is filled even when the art leaves it out.
        record.backgroundState = background && background[0] ? Hash(background) : kAny;
        read.push_back(record);
    });
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.recordLock);
    // Merges by name hash. With A and B stored, reading B and C leaves A, the new B in its old
    // place, then C. A match is replaced whole, so an entry field missing from the new set becomes
    // 0 and does not keep its old value. If one set repeats a name, the later element wins.
    for (const LeaderRecord& record : read)
    {
        bool replaced = false;
        // Counts down from the last record. The decrement happens inside the test, so i is a valid
        // index in the body, and an empty list ends the loop at once despite the unsigned type.
        for (size_t i = state.leaders.size(); i-- > 0 && !replaced;)
            if (state.leaders[i].nameHash == record.nameHash)
            {
                state.leaders[i] = record;
                replaced = true;
            }
        if (!replaced)
            state.leaders.push_back(record);
    }
}

// Flattens the leader and animation tree into one record per pair: two leaders with three usable
// animations each give six records. Leaders without an "Animations" collection add none.
void LeaderScreen_ConfigureFallbacks(const AssetObjects::ArtDefSet& set)
{
    const AssetObjects::ArtDefCollection* collection = FindRootCollection(set, "Leaders");
    if (collection == nullptr)
        return;
    std::vector<FallbackRecord> read;
    collection->ForEachElement([&](const AssetObjects::ArtDefElement& leader) {
        const AssetObjects::ArtDefCollection* animations = leader.FindChildCollection("Animations");
        if (animations == nullptr)
            return;
        const uint32_t leaderHash = Hash(leader.m_Name.c_str());
        animations->ForEachElement([&](const AssetObjects::ArtDefElement& animation) {
            const uint32_t entry = EntryHash(animation.m_Fields, "BLP Entry");
            // An animation without an entry is dropped, so it cannot overwrite a usable record
            // that an earlier set stored for the same pair.
            if (entry != 0)
                read.push_back({leaderHash, Hash(animation.m_Name.c_str()), entry});
        });
    });
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.recordLock);
    for (const FallbackRecord& record : read)
    {
        bool replaced = false;
        // The key is the leader and animation together, since different leaders use the same
        // animation names. Matching on one hash alone would overwrite another leader's picture.
        for (size_t i = state.fallbacks.size(); i-- > 0 && !replaced;)
            if (state.fallbacks[i].leaderHash == record.leaderHash &&
                state.fallbacks[i].animationHash == record.animationHash)
            {
                state.fallbacks[i] = record;
                replaced = true;
            }
        if (!replaced)
            state.fallbacks.push_back(record);
    }
}
