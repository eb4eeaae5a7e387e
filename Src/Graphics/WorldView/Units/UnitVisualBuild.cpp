// Turning a unit of the game into a visual: its art type (proxy, era and embarked variants),
// its members with their seeded culture variations, attachments and tints, and the rebuild
// after an art reload.
#include "Graphics/WorldView/Units/UnitContext.h"
#include "Graphics/WorldView/Units/UnitArtDefinitions.h"
#include "Graphics/WorldView/Units/UnitModelMessages.h"
#include "Graphics/WorldView/Units/UnitSimulationAccess.h"
#include "Platform/TextHash.h"
#include "Platform/Wildcard.h"
#include "Types/String/Tokenizer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
constexpr uint32_t kAnyHash = Platform::HashStringConstexpr("Any");
constexpr uint32_t kRootHash = Platform::HashStringConstexpr("Root");
constexpr uint32_t kDefaultTintHash = Platform::HashStringConstexpr("DEFAULT");
constexpr uint32_t kWarriorHash = Platform::HashStringConstexpr("UNIT_WARRIOR");
// The offsets give the variation, nested and tint choices of one member different seeds, although
// all of them start from the member's own. Changing one changes the look that existing seeds lead
// to.
constexpr uint32_t kVariationSeedOffset = 1795497781u;
constexpr uint32_t kNestedSeedOffset = 7654321u;
constexpr uint32_t kTintSeedOffset = 1234567u;

bool Matches(const std::string& text, const std::string& pattern)
{
    return Platform::WildcardMatchList(text.c_str(), pattern.c_str(), true);
}

// The descriptor's parts at "/" and ";", empty ones kept, at most `limit`.
std::vector<std::string> SplitDescriptor(const std::string& descriptor, size_t limit)
{
    std::vector<std::string> parts;
    String::Tokenizer tokens;
    if (!tokens.SetText(descriptor.c_str()))
        return parts;
    tokens.SetDelimiters("/;");
    // Kept empty parts hold their place, so callers can address parts by position: "A//B" gives
    // "A", "" and "B". Splitting stops at the limit, and what follows is ignored.
    for (auto it = tokens.Begin(String::Tokenizer::KeepEmpty); it != String::Tokenizer::End() && parts.size() < limit;
         ++it)
        parts.emplace_back(std::string(*it).substr(0, 255));
    return parts;
}

bool IsOwnCulture(const std::string& part)
{
    // Each of these spellings means that the culture passed in by the caller stays in force.
    return part.empty() || part == "[culture]" || part == "#";
}

bool EqualsNoCase(const std::string& a, const char* b)
{
    const size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    // The casts matter: tolower is undefined for the negative values a plain char can have.
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Looks for the exact culture, then "Any", then takes the first one listed, so null comes back
// only for a type without cultures.
const UnitMemberCulture* FindMemberCulture(const UnitMemberType& type, uint32_t culture)
{
    if (type.cultures.empty())
        return nullptr;
    for (const UnitMemberCulture& c : type.cultures)
        if (c.nameHash == culture)
            return &c;
    if (culture != kAnyHash)
        for (const UnitMemberCulture& c : type.cultures)
            if (c.nameHash == kAnyHash)
                return &c;
    return &type.cultures.front();
}

// The builders over one art set; the generator is re-seeded before each choice.
class AttachmentBuilder
{
public:
    // Holds only a reference, so a builder can be made for a single call. The records it produces
    // point into the same art set and are good only as long as its entries stay in place.
    explicit AttachmentBuilder(UnitArtDefinitions& art) : m_Art(art) {}

    const UnitTintType* ChooseTint(uint32_t hash, uint32_t seed, uint32_t& colourIndex)
    {
        if (const UnitTintType* tint = m_Art.FindTintType(hash); tint != nullptr && !tint->colors.empty())
        {
            // Seeding right before the draw makes the colour depend on the seed and the number of
            // colours alone, whatever was drawn before. With 5 colours a draw of 13 gives index 3.
            m_Art.Random().Seed(seed);
            colourIndex = m_Art.Random().NextUInt() % static_cast<uint32_t>(tint->colors.size());
            return tint;
        }
        // An unknown tint or one without colours falls back to the default tint at index 0; the
        // result is null if that is not found either.
        colourIndex = 0;
        return m_Art.FindTintType(kDefaultTintHash);
    }

    const UnitTintType* FindTint(uint32_t hash, uint32_t index, uint32_t& colourIndex) const
    {
        if (const UnitTintType* tint = m_Art.FindTintType(hash); tint != nullptr && !tint->colors.empty())
        {
            // Keeps an earlier choice instead of drawing, wrapped in case the tint now has fewer
            // colours: index 5 of 4 colours becomes 1. The index comes in by value, so the caller
            // may pass the same variable for input and output.
            colourIndex = index % static_cast<uint32_t>(tint->colors.size());
            return tint;
        }
        colourIndex = 0;
        return m_Art.FindTintType(kDefaultTintHash);
    }

    // Null entries are "[empty]" candidates.
    void CollectAssets(std::vector<const UnitAttachmentAsset*>& list, const std::string& descriptor,
                       uint32_t culture) const
    {
        // The parts are bin, group, culture and asset. A missing or empty group or asset matches
        // everything, so "Helmets//#/Cap*" takes the assets matching "Cap*" from every group of
        // the bin "Helmets", in the caller's culture.
        const std::vector<std::string> parts = SplitDescriptor(descriptor, 4);
        if (parts.empty())
            return;
        if (EqualsNoCase(parts[0], "[empty]"))
        {
            // The null entry takes part in the draw like any asset, which gives "nothing attached"
            // its share of the outcomes. Whoever reads the list has to test for it.
            list.push_back(nullptr);
            return;
        }
        // A leading "V:" marks a variation's name, which CollectVariations looks for, so such a
        // descriptor yields no assets.
        for (size_t i = 0; i < std::min<size_t>(parts.size(), 3); ++i)
            if (parts[i].rfind("V:", 0) == 0)
                return;
        if (parts.size() > 2 && !IsOwnCulture(parts[2]))
            culture = Platform::HashString(parts[2].c_str());
        const std::string group = parts.size() > 1 && !parts[1].empty() ? parts[1] : "*";
        const std::string asset = parts.size() > 3 && !parts[3].empty() ? parts[3] : "*";
        for (const UnitAttachmentBin& bin : m_Art.AttachmentBins())
        {
            if (!Matches(bin.name, parts[0]))
                continue;
            for (const UnitAttachmentGroup& g : bin.groups)
            {
                // Groups without cultures are passed over here because the fallback below reads
                // the first culture of the group.
                if (!Matches(g.name, group) || g.cultures.empty())
                    continue;
                const auto has = [&g](uint32_t hash) {
                    return std::any_of(g.cultures.begin(), g.cultures.end(), [hash](const UnitAttachmentCulture& c) {
                        return Platform::HashString(c.name.c_str()) == hash;
                    });
                };
                // A group that lacks the wanted culture offers "Any", or else its first culture,
                // so the loop below finds at least one match.
                if (!has(culture))
                    culture = has(kAnyHash) ? kAnyHash : Platform::HashString(g.cultures.front().name.c_str());
                for (const UnitAttachmentCulture& c : g.cultures)
                    if (Platform::HashString(c.name.c_str()) == culture)
                        for (const UnitAttachmentAsset& a : c.assets)
                            if (Platform::WildcardMatchList(a.name, asset.c_str(), true))
                                list.push_back(&a);
            }
        }
    }

    void CollectVariations(std::vector<const UnitVariation*>& list, const UnitMemberType& type,
                           const std::string& descriptor, uint32_t culture) const
    {
        // The form is either a lone name or a culture and a name, such as "V:Guard*" or
        // "Rome/V:Guard*"; the name is the last part in both cases.
        const std::vector<std::string> parts = SplitDescriptor(descriptor, 2);
        if (parts.empty())
            return;
        std::string name = parts.back();
        if (parts.size() == 2 && !IsOwnCulture(parts[0]))
            culture = Platform::HashString(parts[0].c_str());
        if (name.rfind("V:", 0) != 0)
            return;
        name.erase(0, 2);
        const UnitMemberCulture* found = nullptr;
        for (const UnitMemberCulture& c : type.cultures)
            if (c.nameHash == culture)
                found = &c;
        if (found == nullptr && culture != kAnyHash)
            for (const UnitMemberCulture& c : type.cultures)
                if (c.nameHash == kAnyHash)
                    found = &c;
        // Unlike FindMemberCulture, this has no fallback to the first culture: without the wanted
        // one or "Any" the descriptor adds no candidates.
        if (found == nullptr)
            return;
        for (const UnitVariation& v : found->attachmentVariations)
            if (Matches(v.name, name))
                list.push_back(&v);
    }

    void Candidates(const UnitMemberType& type, const UnitAttachmentPoint& point, uint32_t culture,
                    std::vector<const UnitAttachmentAsset*>& assets,
                    std::vector<const UnitVariation*>& variations) const
    {
        // Two passes put the assets of all bins before the variations of all bins. Build and
        // Choose treat the two lists as one: an index below the number of assets is an asset, the
        // rest are variations. Stored choice indices depend on this order.
        for (const std::string& bin : point.binNames)
            CollectAssets(assets, bin, culture);
        for (const std::string& bin : point.binNames)
            CollectVariations(variations, type, bin, culture);
    }

    void Append(std::vector<UnitAttachmentInstance>& out, const UnitAttachmentPoint& point,
                const UnitAttachmentAsset& asset, uint32_t idx, uint32_t seed, uint32_t parent, uint32_t parentPoint,
                uint32_t start)
    {
        UnitAttachmentInstance record;
        record.asset = &asset;
        record.point = &point;
        // A library entry is both the model and the data it is drawn and hit with.
        record.model = asset.asset;
        record.modelData = asset.asset;
        // Kept so that RefreshMemberVariation can repeat the same choice after the art has
        // changed, without a draw.
        record.choiceIndex = idx;
        record.start = start;
        // Our model data carries no attaching flag: no record attaches at the root, each
        // hangs on the call's first.
        record.modelDataAttaches = false;
        // Names the slot of the call's first record rather than a particular record, so it still
        // holds when a root record takes that slot over below.
        record.parentIndex = start;
        record.pointHash = point.pointHash;
        (void)parent;
        (void)parentPoint;
        // The tint of the point goes before that of the asset; a hash of 0 means the point names
        // none.
        record.tint = ChooseTint(point.tintHash != 0 ? point.tintHash : asset.tintHash, seed + kTintSeedOffset,
                                 record.colorIndex);
        // A record at the root point belongs in the call's first slot, since the others hang on
        // it. The record it displaces goes to the end, so nothing in between shifts: with start 2
        // and records at 2 and 3, the old record 2 moves to 4 and the root takes 2. If a root
        // already sits there, a further one is simply appended.
        const bool rootPoint = point.pointHash == kRootHash;
        if (rootPoint && out.size() > start &&
            !(out[start].point != nullptr && out[start].point->pointHash == kRootHash))
        {
            out.push_back(out[start]);
            out[start] = record;
            return;
        }
        out.push_back(record);
    }

    void Build(std::vector<UnitAttachmentInstance>& out, const UnitMemberType& type, const UnitVariation& variation,
               uint32_t culture, uint32_t seed, uint32_t parent, uint32_t parentPoint, int depth = 0)
    {
        // Depth 0 to 8 still builds, so at most nine levels are nested before a cycle is cut off.
        if (depth > 8)
            return; // variations naming each other
        // Records already in the list belong to earlier calls; this call's own begin here, and a
        // nested call gets its own start.
        const uint32_t start = static_cast<uint32_t>(out.size());
        for (const UnitAttachmentPoint& point : variation.attachmentPoints)
        {
            std::vector<const UnitAttachmentAsset*> assets;
            std::vector<const UnitVariation*> variations;
            Candidates(type, point, culture, assets, variations);
            const size_t total = assets.size() + variations.size();
            if (total == 0)
                continue;
            // Every point starts again from the same seed, so its choice does not depend on the
            // points before it or on the draws nested calls and tints made in between. Points with
            // equally many candidates therefore get the same index.
            m_Art.Random().Seed(seed);
            const uint32_t idx = m_Art.Random().NextUInt() % static_cast<uint32_t>(total);
            // With 3 assets and 2 variations a draw of 9 gives index 4, which is variations[1]. A
            // variation is expanded in place under a shifted seed, and an empty candidate adds no
            // record.
            if (idx >= assets.size())
                Build(out, type, *variations[idx - assets.size()], culture, seed + kNestedSeedOffset, parent,
                      point.pointHash, depth + 1);
            else if (assets[idx] != nullptr)
                Append(out, point, *assets[idx], idx, seed, parent, parentPoint, start);
        }
    }

    // The candidate of the point at the index, as one record (nothing without candidates).
    void Choose(std::vector<UnitAttachmentInstance>& out, const UnitMemberType& type, const UnitAttachmentPoint& point,
                uint32_t culture, uint32_t choice, uint32_t seed)
    {
        std::vector<const UnitAttachmentAsset*> assets;
        std::vector<const UnitVariation*> variations;
        Candidates(type, point, culture, assets, variations);
        const size_t total = assets.size() + variations.size();
        if (total == 0)
            return;
        // The stored choice may lie beyond the present candidates, so it wraps: choice 6 of 4
        // candidates becomes 2.
        const uint32_t idx = choice % static_cast<uint32_t>(total);
        // Depending on the candidate this adds no record, one, or several when a variation is
        // expanded; the caller has to check how many came back.
        if (idx >= assets.size())
            Build(out, type, *variations[idx - assets.size()], culture, seed + kNestedSeedOffset, 0, kRootHash);
        else if (assets[idx] != nullptr)
            Append(out, point, *assets[idx], idx, seed, 0, 0, static_cast<uint32_t>(out.size()));
    }

private:
    UnitArtDefinitions& m_Art;
};

const UnitEraTag* FindEraTag(const UnitArtDefinitions& art, uint32_t era)
{
    for (const UnitEraTag& tag : art.EraTags())
        if (tag.eraHash == era)
            return &tag;
    return nullptr;
}

// The tag of the nearest era before this one in the game's order that has one.
const UnitEraTag* FindEarlierEraTag(const UnitArtDefinitions& art, const std::vector<uint32_t>& order, uint32_t era)
{
    // An era that is not in the game's order has no predecessors, so the answer is null.
    const auto at = std::find(order.begin(), order.end(), era);
    if (at == order.end())
        return nullptr;
    // Steps back before reading, so the era itself is not considered and the walk ends at the
    // first entry. With the order A, B, C and a tag only for A, era C passes B and returns A's
    // tag.
    for (auto it = at; it != order.begin();)
        if (const UnitEraTag* tag = FindEraTag(art, *--it))
            return tag;
    return nullptr;
}

const UnitArtType* FindEraVariant(const UnitArtDefinitions& art, const std::vector<uint32_t>& order,
                                  const UnitArtType& type, uint32_t era, bool fallBack)
{
    const UnitEraTag* tag = FindEraTag(art, era);
    if (tag == nullptr)
        tag = FindEarlierEraTag(art, order, era);
    // Tries the name with the era's tag added, such as "UNIT_X_Modern" for "UNIT_X" and "Modern",
    // then the tags of ever earlier eras. An empty tag names no variant and only leads on to the
    // next. The guard bounds the number of rounds.
    for (int guard = 0; tag != nullptr && guard < 64; ++guard)
    {
        if (!tag->tag.empty())
        {
            char name[512];
            const int length = std::snprintf(name, sizeof name, "%s_%s", type.name.c_str(), tag->tag.c_str());
            // snprintf returns the length the full text would have had, or a negative number on
            // failure, so it is clamped to what the buffer really holds before hashing.
            const size_t used = length < 0 ? 0 : std::min<size_t>(size_t(length), sizeof name - 1);
            if (const UnitArtType* variant = art.FindUnitType(Platform::HashStringN(name, used)))
                return variant;
        }
        if (!fallBack)
            break;
        tag = FindEarlierEraTag(art, order, tag->eraHash);
    }
    // Without a variant the type stands for itself, so the result is a valid type in every case.
    return &type;
}
} // namespace

namespace Graphics
{
const UnitArtType* UnitContext::ResolveType(uint32_t primary, uint32_t secondary, uint32_t formationClass,
                                            uint32_t& culture, uint32_t& era, uint32_t& baseTypeHash) const
{
    // Falls from the primary type to the secondary and then to the warrior; null means that none
    // of them is in the art. Culture and era come in with the game's values and may leave
    // replaced.
    const UnitArtDefinitions& art = *m_pArt;
    const UnitArtType* type = art.FindUnitType(primary);
    if (type == nullptr)
        type = art.FindUnitType(secondary);
    if (type == nullptr)
        type = art.FindUnitType(kWarriorHash);
    if (type == nullptr)
        return nullptr;
    // Remembered before the proxy is followed: the culture and era settings are those of the type
    // asked for, not of the proxy that lends its look.
    const UnitArtType* own = type; // whose Culture and Era replace the game's
    if (type->proxyUnit != 0)
    {
        if (const UnitArtType* proxy = art.FindUnitType(type->proxyUnit))
            type = proxy;
        else
        {
            type = art.FindUnitType(kWarriorHash);
            // With the warrior standing in for a missing proxy, the game's culture and era stay as
            // they were passed.
            own = nullptr;
            if (type == nullptr)
                return nullptr;
        }
    }
    if (own != nullptr)
    {
        if (own->culture != 0)
            culture = own->culture;
        if (own->era != 0)
            era = own->era;
    }
    // Has to follow the era override above, because the variant is chosen by the final era.
    type = FindEraVariant(art, m_EraOrder, *type, era, true);
    // Taken before the embarked swap, so it names the same type whether or not the unit is
    // embarked.
    baseTypeHash = type->nameHash;
    // The embarked type goes through its own era lookup. If it is not in the art, the unit keeps
    // the type it has.
    if (formationClass == kUnitEmbarkedClass && type->embarkedUnit != 0)
        if (const UnitArtType* embarked = art.FindUnitType(type->embarkedUnit))
            type = FindEraVariant(art, m_EraOrder, *embarked, era, true);
    return type;
}

int64_t UnitContext::AddUnit(uint32_t worker, uint64_t id, uint64_t plotKey, uint32_t primaryType,
                             uint32_t secondaryType, int32_t damage, uint32_t culture, uint32_t era, int32_t charges,
                             uint32_t formationClass)
{
    (void)worker;
    // A failed call returns -1 and leaves the list of units untouched: no art, an id already in
    // use, or no type found. The result is 64 bits wide, which keeps a 32-bit name hash of
    // 0xFFFFFFFF apart from -1.
    if (m_pArt == nullptr || Find(id) != nullptr)
        return -1;
    uint32_t baseTypeHash = 0;
    const UnitArtType* type = ResolveType(primaryType, secondaryType, formationClass, culture, era, baseTypeHash);
    if (type == nullptr)
        return -1;
    auto unit = std::make_unique<UnitVisual>();
    unit->id = id;
    // The low half of the key is the first plot coordinate and the high half the second:
    // 0x0000000300000005 gives 5 and 3.
    unit->position = PlotToWorld(static_cast<int32_t>(plotKey & 0xFFFFFFFFu), static_cast<int32_t>(plotKey >> 32));
    unit->damage = damage;
    unit->charges = charges;
    unit->type = type;
    unit->formation = type->formation;
    unit->formationClass = formationClass;
    unit->creationSerial = ++m_CreationSerial;
    unit->baseTypeHash = baseTypeHash;
    unit->typeHash = type->nameHash;
    // Culture 0 means none was given by the game or the art and becomes "Any", the hash the
    // culture searches fall back to.
    unit->culture = culture != 0 ? culture : kAnyHash;
    unit->era = era;
    unit->layoutSeed = static_cast<int32_t>(GetUnitSimulationAccess().NextSerial());
    // Needs the type and culture set above, and runs before the unit joins the list, so the list
    // gets it with its members in place.
    InitMembers(*unit);
    m_Units.push_back(std::move(unit));
    Publish();
    return type->nameHash;
}

void UnitContext::InitMembers(UnitVisual& unit)
{
    unit.members.clear();
    // New members have not reached any fade target yet, so the settled mark of the old ones must
    // not let their fades be skipped.
    unit.settledTarget = -1.0f;
    const UnitArtType* type = unit.type;
    if (type == nullptr)
        return;
    const uint32_t entries = std::min(type->memberEntryCount, kUnitMaxMemberEntries);
    for (uint32_t k = 0; k < entries; ++k)
    {
        // A negative count from the art is treated as no members.
        const int32_t count = std::max(0, type->memberCounts[k]);
        // The limit of 16 covers the whole unit, not each entry: counts of 10 and 10 give 10
        // members of the first group and 6 of the second.
        for (int32_t i = 0; i < count && unit.members.size() < kUnitMaxMembers; ++i)
        {
            UnitMemberVisual& member = unit.members.emplace_back();
            member.group = static_cast<int32_t>(k);
            member.index = member.formationSlot = static_cast<int32_t>(unit.members.size() - 1);
            // Every call draws fresh serials, so rebuilding a unit's members may also change their
            // variations and attachments.
            member.seed = GetUnitSimulationAccess().NextSerial();
            ChooseMemberVariation(member, *type, unit.culture);
        }
    }
}

void UnitContext::ChooseMemberVariation(UnitMemberVisual& member, const UnitArtType& type, uint32_t culture)
{
    // Cleared before any check, so each early return leaves a bare member instead of one that
    // still points at earlier choices.
    member.attachments.clear();
    member.variation = nullptr;
    member.variationIndex = 0;
    // A negative group turns into a huge unsigned value, so the single comparison below rejects
    // both ends of the range.
    const auto group = static_cast<uint32_t>(member.group);
    const UnitMemberType* memberType = group < kUnitMaxMemberEntries ? type.memberTypes[group] : nullptr;
    const UnitMemberCulture* memberCulture = memberType != nullptr ? FindMemberCulture(*memberType, culture) : nullptr;
    if (memberCulture == nullptr || memberCulture->variations.empty() || m_pArt == nullptr)
        return;
    // The variation is drawn under its own offset, while Build gets the plain member seed; the
    // same seed, culture and art give the same member again.
    m_pArt->Random().Seed(member.seed + kVariationSeedOffset);
    member.variationIndex =
        static_cast<int32_t>(m_pArt->Random().NextUInt() % static_cast<uint32_t>(memberCulture->variations.size()));
    member.variation = &memberCulture->variations[static_cast<size_t>(member.variationIndex)];
    AttachmentBuilder(*m_pArt).Build(member.attachments, *memberType, *member.variation, culture, member.seed, 0,
                                     kRootHash);
}

// Brings a member up to date with changed art while keeping its choices where it can. True means
// that an asset was exchanged or the member was chosen anew, the latter even if the outcome is the
// same.
bool UnitContext::RefreshMemberVariation(UnitMemberVisual& member, const UnitArtType& type, uint32_t culture)
{
    const auto group = static_cast<uint32_t>(member.group);
    const UnitMemberType* memberType = group < kUnitMaxMemberEntries ? type.memberTypes[group] : nullptr;
    const UnitMemberCulture* memberCulture = memberType != nullptr ? FindMemberCulture(*memberType, culture) : nullptr;
    const auto full = [&] {
        ChooseMemberVariation(member, type, culture);
        return true;
    };
    if (memberCulture == nullptr || memberCulture->variations.empty() || m_pArt == nullptr)
        return full();
    const auto count = static_cast<uint32_t>(memberCulture->variations.size());
    // The art may now list fewer variations, so the index is wrapped into the present range before
    // it is used below.
    member.variationIndex = static_cast<int32_t>(static_cast<uint32_t>(member.variationIndex) % count);
    // The list starts empty, so a start other than 0 comes only from a nested Build. Such records
    // cannot be redone one point at a time, and the member is built again as a whole.
    if (std::any_of(member.attachments.begin(), member.attachments.end(),
                    [](const UnitAttachmentInstance& a) { return a.start != 0; }))
        return full();
    // Compares addresses, not contents: a member whose variation is not the very entry now in the
    // art is rebuilt, because its points would be those of another entry.
    if (member.variation != &memberCulture->variations[static_cast<size_t>(member.variationIndex)])
        return full();
    AttachmentBuilder builder(*m_pArt);
    bool changed = false;
    for (UnitAttachmentInstance& attachment : member.attachments)
    {
        if (attachment.point == nullptr)
            continue;
        std::vector<UnitAttachmentInstance> scratch;
        builder.Choose(scratch, *memberType, *attachment.point, culture, attachment.choiceIndex, member.seed);
        // Only a single record can replace the old one in its slot. An empty result or several
        // records leave the attachment as it is.
        if (scratch.size() == 1 && scratch.front().asset != attachment.asset)
        {
            attachment.asset = scratch.front().asset;
            attachment.model = scratch.front().model;
            attachment.modelData = scratch.front().modelData;
            attachment.choiceIndex = scratch.front().choiceIndex;
            changed = true;
        }
        // Same order as in Append, point before asset, but read after the exchange above so that a
        // new asset brings its own tint.
        const uint32_t tintHash = attachment.point->tintHash != 0 ? attachment.point->tintHash
                                  : attachment.asset != nullptr   ? attachment.asset->tintHash
                                                                  : 0;
        // Renewed for each attachment that has a point, and keeps the colour chosen earlier; it
        // has no part in the return value.
        attachment.tint = builder.FindTint(tintHash, attachment.colorIndex, attachment.colorIndex);
    }
    return changed;
}

void UnitContext::RebindArt(uint32_t worker)
{
    for (size_t i = 0; i < m_Units.size();)
    {
        UnitVisual& unit = *m_Units[i];
        // Searches by the resolved type's hash, so the era and embarked variants chosen when the
        // unit was added are kept and not worked out again.
        const UnitArtType* type = m_pArt != nullptr ? m_pArt->FindUnitType(unit.typeHash) : nullptr;
        if (type == nullptr)
        {
            if (unit.vis != nullptr && m_pVis != nullptr)
                UnitModelMessages::DestroyUnitVis(*m_pVis, worker, unit.vis);
            // The handle is cleared before the record is taken off, so no reference to the
            // destroyed model stays behind in it.
            unit.vis = nullptr;
            TakeOff(i); // the last record moves here and is handled next
            continue;
        }
        unit.type = type;
        unit.formation = type->formation;
        // Noted now because the handle is read before DestroyVis, while the answer is needed again
        // after the members are rebuilt.
        const bool hadModel = unit.vis != nullptr;
        // The old model goes before InitMembers replaces the members it was made for; the new one
        // is created from the new members. Units without a model stay without one.
        if (hadModel)
            DestroyVis(worker, unit);
        InitMembers(unit);
        if (hadModel)
        {
            CreateVis(worker, unit);
            // The new models start from nothing: they take up the activity's animation again.
            PlayAnimation(worker, unit, m_pArt->GetActivityAnimation(unit.activity), -1, "", false, false, false);
        }
        ++i;
    }
    // Published once after the loop, when every remaining unit points into the present art.
    Publish();
}
} // namespace Graphics
