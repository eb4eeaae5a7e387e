/*
 * Turns the "Units" art and its era and activity sets into flat tables and answers hash lookups on
 * them. Configure drives the read in a fixed order: formation and movement tables first, then
 * member types, then unit types, because the later records store pointers into the earlier tables.
 * Elements refer to one another by name; the readers resolve those names to hashes or pointers as
 * they go and leave out entries that lack a required child collection. The Find methods return
 * pointers into the finished tables, so a result must not be kept across the next Configure or
 * Clear.
 */
#include "Graphics/WorldView/Units/UnitArtDefinitions.h"
#include "Graphics/WorldView/Units/UnitVisual.h"

#include "BLP/AssetObjects/ArtDefSet.h"
#include "GameCore/GameCore_Hash.h"
#include "Graphics/ArtDefs/ArtDefQueries.h"
#include "Graphics/ArtDefs/AssetLibraryRegistry.h"
#include "Graphics/Libraries/ModelLibrary.h"
#include "Platform/Log.h"
#include "Platform/TextHash.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using AssetObjects::ArtDefCollection;
using AssetObjects::ArtDefElement;
using AssetObjects::ValueSet;

namespace
{
// Configure takes its collections from this set, apart from "Era" and "UnitActivity", which come
// from sets of their own.
constexpr const char* kArt = "Units";
constexpr uint32_t kDefaultTintHash = Platform::HashStringConstexpr("DEFAULT");

// The name hash of the element a reference names; 0 when absent or empty.
uint32_t ReferenceHash(const ValueSet& values, const char* name)
{
    // Zero doubles as "no reference"; the readers test for it on "ProxyUnit", "Combat" and "Type"
    // before they use the hash.
    const char* target = FindReferencedName(values, name);
    return target != nullptr ? Platform::HashString(target) : 0;
}

uint32_t NameHash(const ArtDefElement& element)
{
    // Uses the same hash function as ReferenceHash, so an element's own hash equals the hash of a
    // reference that names it.
    return Platform::HashString(element.m_Name.c_str());
}

// Keeps at most capacity - 1 characters and the terminator.
template <size_t N> void CopyCut(char (&out)[N], const char* text)
{
    // With N = 64, a 70-character name copies 63 characters and the terminator lands in out[63].
    const size_t length = text != nullptr ? std::min(std::strlen(text), N - 1) : 0;
    // The empty literal stands in for null because memcpy must not be given a null pointer, even
    // for a length of zero.
    std::memcpy(out, text != nullptr ? text : "", length);
    out[length] = '\0';
}

std::string StringOf(const ValueSet& values, const char* name)
{
    // A missing field comes back as null, and building a std::string from null is undefined, so it
    // becomes an empty string.
    const char* text = values.GetString(name, nullptr);
    return text != nullptr ? std::string(text) : std::string();
}

float LinearChannel(float channel)
{
    // Maps 0 to 0 and 255 to 1; a middle value such as 128 gives about 0.22.
    return std::pow(channel / 255.0f, 2.2f);
}

bool Contains(const std::vector<uint32_t>& hashes, uint32_t hash)
{
    return std::find(hashes.begin(), hashes.end(), hash) != hashes.end();
}

template <class Record> const Record* FindByHash(const std::vector<Record>& records, uint32_t hash)
{
    // The first match wins, so of two records with the same hash the later one is never found. The
    // pointer goes into the vector and dies with a clear or a reallocation.
    for (const Record& record : records)
        if (record.nameHash == hash)
            return &record;
    return nullptr;
}

void ReadAttachmentPoints(const ArtDefCollection& attachments, std::vector<UnitAttachmentPoint>& points)
{
    points.reserve(attachments.Count());
    attachments.ForEachElement([&points](const ArtDefElement& element) {
        const ArtDefCollection* bins = element.FindChildCollection("Bins");
        const char* point = element.m_Fields.GetString("Point", nullptr);
        // Tested before a record is added, so a point without bins or without a name leaves no
        // half-filled record behind.
        if (bins == nullptr || point == nullptr)
            return;
        UnitAttachmentPoint& record = points.emplace_back();
        record.pointHash = Platform::HashString(point);
        record.tintHash = ReferenceHash(element.m_Fields, "Tint");
        record.binNames.reserve(bins->Count());
        // Bins are kept by name here, not resolved to pointers, so this reader does not depend on
        // the attachment bins having been read.
        bins->ForEachElement([&record](const ArtDefElement& bin) { record.binNames.emplace_back(bin.m_Name.c_str()); });
    });
}

void ReadCulture(const ArtDefElement& element, UnitMemberCulture& culture)
{
    // The name is set before the test for variations, so a culture without any can still be found
    // by its hash.
    culture.nameHash = NameHash(element);
    culture.name = element.m_Name.c_str();
    const ArtDefCollection* variations = element.FindChildCollection("Variations");
    if (variations == nullptr)
        return;
    // Counted first so that each list is allocated once.
    uint32_t counts[2] = {0, 0};
    variations->ForEachElement([&counts](const ArtDefElement& variation) {
        // This is the same filter as in the filling pass below. If the two drift apart, the
        // reserved sizes no longer match what is added.
        if (variation.FindChildCollection("Attachments") != nullptr)
            ++counts[variation.m_Fields.GetBool("IsAttachment", false) ? 1 : 0];
    });
    culture.variations.reserve(counts[0]);
    culture.attachmentVariations.reserve(counts[1]);
    variations->ForEachElement([&culture](const ArtDefElement& element) {
        const ArtDefCollection* attachments = element.FindChildCollection("Attachments");
        if (attachments == nullptr)
            return;
        const bool isAttachment = element.m_Fields.GetBool("IsAttachment", false);
        // The flag picks the list, so a variation lands in exactly one of the two.
        UnitVariation& variation = (isAttachment ? culture.attachmentVariations : culture.variations).emplace_back();
        variation.name = element.m_Name.c_str();
        // A missing "Scale" reads as 0, not as 1.
        variation.scale = element.m_Fields.GetFloat("Scale", 0.0f);
        variation.isAttachment = isAttachment;
        ReadAttachmentPoints(*attachments, variation.attachmentPoints);
    });
}
} // namespace

UnitArtDefinitions::UnitArtDefinitions() : m_pModels(std::make_unique<ModelLibrary>("Unit"))
{
}

// Defaulted here and not in the header because unique_ptr needs the complete ModelLibrary type to
// delete it, and the header only declares the class.
UnitArtDefinitions::~UnitArtDefinitions() = default;

UnitArtDefinitions& UnitArtDefinitions::Get()
{
    // Built on the first call. The language guards that construction against concurrent callers,
    // but not later access to the tables.
    static UnitArtDefinitions definitions;
    return definitions;
}

void UnitArtDefinitions::ApplyDrawSettings()
{
    m_pModels->SetDrawSettings(m_DrawSettings);
}

void UnitArtDefinitions::RegisterModelLibrary()
{
    // The registry is handed a plain pointer while m_pModels keeps ownership, so the library has
    // to outlive its registration.
    AssetLibraryRegistry::Get().RegisterLibrary("Unit", m_pModels.get());
}

std::span<const char* const> UnitArtDefinitions::RootCollections()
{
    // Static storage keeps the returned span valid after the call ends.
    static constexpr const char* kRoots[] = {
        "Units",       "UnitMemberTypes",    "UnitAttachmentBins", "UnitTintTypes", "MemberCombat",
        "UnitGlobals", "UnitFormationTypes", "UnitMovementTypes",  "Era",           "UnitActivity"};
    return kRoots;
}

void UnitArtDefinitions::Configure(AssetObjects::ArtDefSet& art)
{
    // These two tables come first because ReadMemberTypes looks up movements and ReadUnitTypes
    // looks up formations.
    m_Movements.Configure(art);
    m_Formations.Configure(art);
    // Unit types hold pointers into the member types, so both tables are emptied together before
    // anything is read.
    m_MemberTypes.clear();
    m_UnitTypes.clear();
    m_AttachmentBins.clear();
    m_FadingDistricts.clear();
    m_TintTypes.clear();

    // Name hashes of the combat elements that carry each flag; one element may be in both lists.
    // Without the collection both lists stay empty and no member type gets either flag.
    std::vector<uint32_t> noDamage;
    std::vector<uint32_t> diesLast;
    if (const ArtDefCollection* combat = art.FindCollection(kArt, "MemberCombat"))
        combat->ForEachElement([&](const ArtDefElement& element) {
            if (element.m_Fields.GetBool("NoDamage", false))
                noDamage.push_back(NameHash(element));
            if (element.m_Fields.GetBool("DiesLast", false))
                diesLast.push_back(NameHash(element));
        });

    ReadTintTypes(art.FindCollection(kArt, "UnitTintTypes"));
    ReadAttachmentBins(art.FindCollection(kArt, "UnitAttachmentBins"));
    // Must run before ReadUnitTypes, which stores pointers into m_MemberTypes. Adding member types
    // after that could move the vector and leave those pointers dangling.
    ReadMemberTypes(art.FindCollection(kArt, "UnitMemberTypes"), noDamage, diesLast);
    const ArtDefCollection* units = art.FindCollection(kArt, "Units");
    // Kept for the log line. A unit element yields at most one record, so the subtraction there
    // cannot go below zero: 120 elements and 117 records give 3 left out.
    const uint32_t unitElements = units != nullptr ? units->Count() : 0;
    ReadUnitTypes(units);
    ReadGlobals(art.FindCollection(kArt, "UnitGlobals"));
    ReadEraTags(art.FindCollection("Eras", "Era"));
    ReadActivities(art.FindCollection("UnitActivities", "UnitActivity"));

    Platform::LogPrintf(u"ArtDef.log",
                        " Units art read: %zu unit types (of %u elements, %zu left out: no members and no proxy), "
                        "%zu member types, %u formation types, %u movement types, "
                        "%zu tint types, %zu attachment bins, %zu era tags, %zu activities\r\n",
                        m_UnitTypes.size(), unitElements, unitElements - m_UnitTypes.size(), m_MemberTypes.size(),
                        m_Formations.Count(), m_Movements.Count(), m_TintTypes.size(), m_AttachmentBins.size(),
                        m_EraTags.size(), m_Activities.size());
}

void UnitArtDefinitions::Clear()
{
    // Unit types point at member types and formations, and member types at movements, so all of
    // them are emptied within this one call.
    m_AttachmentBins.clear();
    m_MemberTypes.clear();
    m_UnitTypes.clear();
    m_EraTags.clear();
    m_TintTypes.clear();
    m_FadingDistricts.clear();
    m_Activities.clear();
    m_Modifiers.clear();
    // Reseeding makes later draws repeat the sequence that followed construction.
    m_Random.Seed(kGeneratorSeed);
    m_Formations = UnitFormationTypeTable{};
    m_Movements = UnitMovementTypeTable{};
}

void UnitArtDefinitions::ReadTintTypes(const ArtDefCollection* tints)
{
    if (tints != nullptr)
    {
        // One more than the count leaves room for the default tint added below.
        m_TintTypes.reserve(tints->Count() + 1);
        tints->ForEachElement([this](const ArtDefElement& element) {
            UnitTintType& tint = m_TintTypes.emplace_back();
            tint.nameHash = NameHash(element);
            tint.name = element.m_Name.c_str();
            if (const ArtDefCollection* colors = element.FindChildCollection("Colors"))
            {
                tint.colors.reserve(colors->Count());
                colors->ForEachElement([&tint](const ArtDefElement& color) {
                    ZhqVector3 rgb;
                    // A colour without a readable value falls back to black, which LinearChannel
                    // leaves at 0.
                    color.m_Fields.GetRGB(rgb, "Color", ZhqVector3{0.0f, 0.0f, 0.0f});
                    tint.colors.push_back({LinearChannel(rgb.x), LinearChannel(rgb.y), LinearChannel(rgb.z)});
                });
            }
        });
    }
    // Runs even when the collection is absent, so after this method a lookup of the default tint
    // always succeeds. A "DEFAULT" read from the art is kept and no second one is added.
    if (FindTintType(kDefaultTintHash) == nullptr)
    {
        UnitTintType& tint = m_TintTypes.emplace_back();
        tint.nameHash = kDefaultTintHash;
        tint.name = "DEFAULT";
        tint.colors.push_back({1.0f, 1.0f, 1.0f});
    }
}

void UnitArtDefinitions::ReadAttachmentBins(const ArtDefCollection* bins)
{
    if (bins == nullptr)
        return;
    // Sized up front and filled by index, which relies on the loop visiting no more elements than
    // Count reports.
    m_AttachmentBins.resize(bins->Count());
    size_t index = 0;
    bins->ForEachElement([&](const ArtDefElement& element) {
        // The index moves on before the test for groups, so a bin without them leaves a blank
        // record in its own place.
        UnitAttachmentBin& bin = m_AttachmentBins[index++];
        const ArtDefCollection* groups = element.FindChildCollection("Groups");
        if (groups == nullptr)
            return;
        bin.name = element.m_Name.c_str();
        bin.groups.resize(groups->Count());
        size_t group = 0;
        groups->ForEachElement([&](const ArtDefElement& groupElement) {
            const ArtDefCollection* cultures = groupElement.FindChildCollection("Cultures");
            if (cultures == nullptr)
                return;
            // Here the index moves on after the test, so blanks gather at the end. Of three groups
            // whose second lacks "Cultures", slots 0 and 1 are filled and slot 2 stays blank.
            // Cultures below follow the same rule.
            UnitAttachmentGroup& target = bin.groups[group++];
            target.name = groupElement.m_Name.c_str();
            target.cultures.resize(cultures->Count());
            size_t culture = 0;
            cultures->ForEachElement([&](const ArtDefElement& cultureElement) {
                const ArtDefCollection* assets = cultureElement.FindChildCollection("Assets");
                if (assets == nullptr)
                    return;
                UnitAttachmentCulture& into = target.cultures[culture++];
                into.name = cultureElement.m_Name.c_str();
                into.assets.resize(assets->Count());
                // Read once per culture and copied into its assets, so an asset record can be
                // tinted without knowing its culture.
                const uint32_t tint = ReferenceHash(cultureElement.m_Fields, "Tint");
                size_t asset = 0;
                assets->ForEachElement([&](const ArtDefElement& assetElement) {
                    UnitAttachmentAsset& record = into.assets[asset++];
                    record.scale = assetElement.m_Fields.GetFloat("Scale", 0.0f);
                    // Hashed from the full name, not from the cut copy below, so two names that
                    // share their first 63 characters still get different hashes.
                    record.nameHash = NameHash(assetElement);
                    record.tintHash = tint;
                    CopyCut(record.name, assetElement.m_Name.c_str());
                    record.asset = static_cast<const BLP::PackageEntryRef*>(assetElement.m_Fields.GetBLPEntry("Asset"));
                });
            });
        });
    });
}

void UnitArtDefinitions::ReadMemberTypes(const ArtDefCollection* members, const std::vector<uint32_t>& noDamage,
                                         const std::vector<uint32_t>& diesLast)
{
    if (members == nullptr)
        return;
    m_MemberTypes.reserve(members->Count());
    members->ForEachElement([&](const ArtDefElement& element) {
        const ArtDefCollection* cultures = element.FindChildCollection("Cultures");
        if (cultures == nullptr)
            return;
        const ValueSet& values = element.m_Fields;
        UnitMemberType& type = m_MemberTypes.emplace_back();
        type.nameHash = NameHash(element);
        type.name = element.m_Name.c_str();
        type.movement = m_Movements.Find(ReferenceHash(values, "Movement"));
        // Without a "Combat" value both flags keep their default of false.
        if (values.FindValue("Combat") != nullptr)
        {
            const uint32_t combat = ReferenceHash(values, "Combat");
            // The test against 0 keeps an empty reference from matching an entry in the list.
            type.noDamage = combat != 0 && Contains(noDamage, combat);
            type.diesLast = combat != 0 && Contains(diesLast, combat);
        }
        type.materialType = ReferenceHash(values, "VFXMaterialType");
        type.weaponImpact = ReferenceHash(values, "VFXWeaponImpact");
        // A culture keeps its index even when ReadCulture finds no variations for it.
        type.cultures.resize(cultures->Count());
        size_t index = 0;
        cultures->ForEachElement([&](const ArtDefElement& culture) { ReadCulture(culture, type.cultures[index++]); });
    });
}

void UnitArtDefinitions::ReadUnitTypes(const ArtDefCollection* units)
{
    if (units == nullptr)
        return;
    m_UnitTypes.reserve(units->Count());
    units->ForEachElement([this](const ArtDefElement& element) {
        const ValueSet& values = element.m_Fields;
        const ArtDefCollection* members = element.FindChildCollection("Members");
        const uint32_t proxy = ReferenceHash(values, "ProxyUnit");
        // Either a proxy or a "Members" collection is enough to keep the unit. An empty collection
        // counts too, and gives a unit with no member entries.
        if (proxy == 0 && members == nullptr)
            return;
        UnitArtType& type = m_UnitTypes.emplace_back();
        // FindUnitType searches on lookupHash, not on nameHash; both start out equal here.
        type.nameHash = type.lookupHash = NameHash(element);
        type.proxyUnit = proxy;
        type.era = ReferenceHash(values, "Era");
        type.culture = ReferenceHash(values, "Culture");
        type.name = element.m_Name.c_str();
        type.displayCharges = !values.GetBool("DoNotDisplayCharges", false);
        type.playDeathOnDestroy = values.GetBool("PlayDeathOnDestroy", false);
        type.displayLevel = values.GetInt("DisplayLevel", 0);
        type.formation = m_Formations.Find(ReferenceHash(values, "Formation"));
        type.escortFormation = m_Formations.Find(ReferenceHash(values, "EscortFormation"));
        type.embarkedUnit = ReferenceHash(values, "EmbarkedUnit");
        // A unit that has just a proxy ends here with memberEntryCount at 0.
        if (members == nullptr)
            return;
        members->ForEachElement([this, &type](const ArtDefElement& member) {
            const uint32_t memberType = ReferenceHash(member.m_Fields, "Type");
            // The bound is tested before the slot is taken, which keeps writes inside the fixed
            // arrays.
            if (memberType == 0 || type.memberEntryCount >= kUnitMaxMemberEntries)
                return;
            const UnitMemberType* found = FindMemberType(memberType);
            if (found == nullptr)
                return;
            // Entries rejected above use up no slot. With five entries whose second names an
            // unknown type, entries 1, 3, 4 and 5 fill slots 0 to 3.
            const uint32_t slot = type.memberEntryCount++;
            type.memberTypes[slot] = found;
            type.memberScales[slot] = member.m_Fields.GetFloat("Scale", 0.0f);
            // A unit shows at most kUnitMaxMembers; a count beyond is named and read as the bound.
            type.memberCounts[slot] =
                member.m_Fields.GetIntInRange("Count", 0, 0, static_cast<int32_t>(kUnitMaxMembers));
        });
    });
}

void UnitArtDefinitions::ReadGlobals(const ArtDefCollection* globals)
{
    if (globals == nullptr)
        return;
    globals->ForEachElement([this](const ArtDefElement& element) {
        // Cleared per element, so with several globals elements the last one decides the list,
        // even if it names no districts.
        m_FadingDistricts.clear();
        if (const ArtDefCollection* districts = element.FindChildCollection("UnitFadingDistricts"))
        {
            m_FadingDistricts.reserve(districts->Count());
            districts->ForEachElement(
                [this](const ArtDefElement& district) { m_FadingDistricts.push_back(NameHash(district)); });
        }
        const ArtDefCollection* modifiers = element.FindChildCollection("Modifiers");
        if (modifiers == nullptr)
            return;
        modifiers->ForEachElement([this](const ArtDefElement& modifier) {
            UnitModifier record;
            CopyCut(record.name, modifier.m_Name.c_str());
            record.nameHash = NameHash(modifier);
            record.scale = modifier.m_Fields.GetFloat("Scale", 0.0f);
            // Modifiers are merged by hash. A known one is overwritten in place and keeps its
            // index; a new one goes to the end.
            auto existing = std::find_if(m_Modifiers.begin(), m_Modifiers.end(), [&record](const UnitModifier& kept) {
                return kept.nameHash == record.nameHash;
            });
            if (existing != m_Modifiers.end())
                *existing = record;
            else
                m_Modifiers.push_back(record);
        });
    });
}

void UnitArtDefinitions::ReadEraTags(const ArtDefCollection* eras)
{
    if (eras == nullptr)
        return;
    // Cleared after the null test, so the old tags survive a set without era art. ReadActivities
    // does the same.
    m_EraTags.clear();
    m_EraTags.reserve(eras->Count());
    eras->ForEachElement([this](const ArtDefElement& element) {
        // The first "Unit" element supplies the era's tag; further ones are ignored, and an era
        // without one gets no entry.
        const ArtDefElement* first = FirstElement(element.FindChildCollection("Unit"));
        if (first == nullptr)
            return;
        UnitEraTag& tag = m_EraTags.emplace_back();
        tag.eraHash = NameHash(element);
        tag.eraName = element.m_Name.c_str();
        tag.tag = StringOf(first->m_Fields, "Tag");
    });
}

void UnitArtDefinitions::ReadActivities(const ArtDefCollection* activities)
{
    if (activities == nullptr)
        return;
    m_Activities.clear();
    m_Activities.reserve(activities->Count());
    activities->ForEachElement([this](const ArtDefElement& element) {
        UnitActivityAnimations animations{StringOf(element.m_Fields, "Animation"),
                                          StringOf(element.m_Fields, "ExpendAnimation"),
                                          StringOf(element.m_Fields, "UnitActivationAnimation")};
        // An activity with no names is left out, so lookups give the defaults. With at least one
        // name it is kept, and its empty fields are returned empty, not as "IDLE".
        if (animations.animation.empty() && animations.expendAnimation.empty() &&
            animations.activationAnimation.empty())
            return;
        // Keyed with the game core's hash, unlike the other tables, so callers must look
        // activities up with that same hash.
        const uint32_t key = GameCore::MakeHash(element.m_Name.c_str());
        // Inserting at the lower bound keeps the keys sorted, as FindActivity requires. With keys
        // 10 and 30, key 20 finds 30 and goes in before it.
        auto at = std::lower_bound(m_Activities.begin(), m_Activities.end(), key,
                                   [](const UnitActivityEntry& entry, uint32_t wanted) { return entry.key < wanted; });
        // A repeated key reuses its entry, so the last definition wins. insert may move the
        // vector, which is why its returned iterator replaces the old one.
        if (at == m_Activities.end() || at->key != key)
            at = m_Activities.insert(at, UnitActivityEntry{key, {}});
        at->animations = std::move(animations);
    });
}

const UnitArtType* UnitArtDefinitions::FindUnitType(uint32_t lookupHash) const
{
    // Has its own loop because FindByHash compares nameHash.
    for (const UnitArtType& type : m_UnitTypes)
        if (type.lookupHash == lookupHash)
            return &type;
    return nullptr;
}

const UnitMemberType* UnitArtDefinitions::FindMemberType(uint32_t nameHash) const
{
    return FindByHash(m_MemberTypes, nameHash);
}

const UnitTintType* UnitArtDefinitions::FindTintType(uint32_t nameHash) const
{
    return FindByHash(m_TintTypes, nameHash);
}

const UnitModifier* UnitArtDefinitions::FindModifier(uint32_t nameHash) const
{
    return FindByHash(m_Modifiers, nameHash);
}

const UnitActivityAnimations* UnitArtDefinitions::FindActivity(uint32_t key) const
{
    // The order must match the one used for insertion in ReadActivities, or the bisection misses
    // entries.
    const auto at =
        std::lower_bound(m_Activities.begin(), m_Activities.end(), key,
                         [](const UnitActivityEntry& entry, uint32_t wanted) { return entry.key < wanted; });
    return at != m_Activities.end() && at->key == key ? &at->animations : nullptr;
}

const std::string& UnitArtDefinitions::GetActivityAnimation(uint32_t activity) const
{
    // Static, so the returned reference stays valid when nothing is found. A reference to a found
    // name lasts until the activity table changes.
    static const std::string idle = "IDLE";
    // The all-ones value is -1 as unsigned and means no activity, so the search is skipped.
    const UnitActivityAnimations* found = activity != 0xFFFFFFFFu ? FindActivity(activity) : nullptr;
    return found != nullptr ? found->animation : idle;
}

const std::string& UnitArtDefinitions::GetExpendAnimation(uint32_t activity) const
{
    static const std::string idle = "IDLE";
    const UnitActivityAnimations* found = activity != 0xFFFFFFFFu ? FindActivity(activity) : nullptr;
    return found != nullptr ? found->expendAnimation : idle;
}

const std::string& UnitArtDefinitions::GetActivationAnimation(uint32_t activity) const
{
    static const std::string none;
    const UnitActivityAnimations* found = activity != 0xFFFFFFFFu ? FindActivity(activity) : nullptr;
    return found != nullptr ? found->activationAnimation : none;
}
