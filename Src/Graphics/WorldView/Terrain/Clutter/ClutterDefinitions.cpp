/*
 * Turns the foliage set elements of an art definition into fixed-size records for clutter
 * generation. Configure works in two passes: SetReader first fills each record's values and its
 * two plant groups, then references between sets are resolved by name hash, which needs every
 * record to exist. Blend and block lists are slices of one shared array per relation, holding
 * pointers into the set deque, so lists and sets are only valid together and until the next
 * Shutdown or Configure. Plant radii are read during Configure, so a model library set afterwards
 * has no effect before the next one.
 */
#include "Graphics/WorldView/Terrain/Clutter/ClutterDefinitions.h"

#include "BLP/AssetObjects/ArtDefSet.h"
#include "Graphics/ArtDefs/ArtDefQueries.h"
#include "Graphics/ArtDefs/AssetLibraryRegistry.h"
#include "Graphics/Libraries/LandmarkLibraries.h"
#include "Graphics/Libraries/ModelLibrary.h"
#include "Platform/Log.h"
#include "Platform/TextHash.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using AssetObjects::ArtDefCollection;
using AssetObjects::ArtDefElement;
using AssetObjects::ValueSet;

namespace
{
constexpr const char16_t* kLogName = u"Clutter.log";
// Counts above this are art mistakes; the cap keeps the group totals far from overflow.
constexpr int32_t kMaxPlantCount = 65535;

// Clamps before the cast, because a negative value cast to unsigned would turn huge: -1 gives 0
// and 70000 gives 65535.
uint32_t ClampCount(int32_t value)
{
    return static_cast<uint32_t>(value < 0 ? 0 : value > kMaxPlantCount ? kMaxPlantCount : value);
}

// (1 - reduction) x count to the nearest integer, ties to even; a reduction that is not a
// number removes nothing.
uint32_t LowendCount(uint32_t count, float reduction)
{
    // Must come before the comparison with 0 below, which a NaN would fail, dropping the plant
    // instead of leaving it unreduced.
    if (std::isnan(reduction))
        return count;
    // In the default rounding mode, 5 plants at a reduction of 0.5 give 2.5 and so 2, while 7 give
    // 3.5 and so 4.
    const double wanted = std::nearbyint((1.0 - static_cast<double>(reduction)) * count);
    // Reductions of 1 or more end here. The negated test also catches NaN, which a zero count
    // times an infinite factor produces and which must not reach the cast.
    if (!(wanted > 0.0))
        return 0;
    // A negative reduction raises the count, so the cap is needed here even though count was
    // already clamped.
    return wanted >= kMaxPlantCount ? uint32_t{kMaxPlantCount} : static_cast<uint32_t>(wanted);
}

// Returns the mode already shifted into bits 3 and 4, with the other flag bits clear:
// FeatureAligned, 3, becomes 24. ReadPlant therefore assigns this value first and ORs the
// remaining flags in afterwards.
uint8_t RotateModeOf(const char* text)
{
    // Stays in force for missing or unrecognised text.
    FoliageRotateMode mode = FoliageRotateMode::AboutZ;
    if (text != nullptr)
    {
        if (std::strcmp(text, "RotateOff") == 0)
            mode = FoliageRotateMode::Off;
        else if (std::strcmp(text, "RotateXYZ") == 0)
            mode = FoliageRotateMode::AboutXYZ;
        else if (std::strcmp(text, "FeatureAligned") == 0)
            mode = FoliageRotateMode::FeatureAligned;
    }
    return static_cast<uint8_t>(static_cast<uint8_t>(mode) << kPlantRotateShift);
}

// Half the diagonal of the union of the model's horizontal bounds; 0 for a reference the
// library does not hold (its entry layout is known only then) or a model without bounds.
float ModelRadius(const ModelLibrary* library, const BLP::PackageEntryRef* model)
{
    // The pointers are compared, not just the hashes: an entry of the same name in another library
    // would pass a hash test, yet its memory need not be laid out as a ModelEntry.
    if (library == nullptr || model == nullptr || library->FindEntryByHash(model->m_nNameHash) != model)
        return 0.0f;
    const ModelEntry* entry = ModelEntry::FromHeader(const_cast<BLP::PackageEntryRef*>(model));
    if (entry->m_pBoundingBoxes == nullptr || entry->m_nModelCount == 0)
        return 0.0f;
    float minX = entry->m_pBoundingBoxes[0].m_v3Min.x, minY = entry->m_pBoundingBoxes[0].m_v3Min.y;
    float maxX = entry->m_pBoundingBoxes[0].m_v3Max.x, maxY = entry->m_pBoundingBoxes[0].m_v3Max.y;
    for (uint32_t i = 1; i < entry->m_nModelCount; ++i)
    {
        const ZhqBoundBox& box = entry->m_pBoundingBoxes[i];
        // fmin and fmax return the other operand when one is NaN, so a bad coordinate in one box
        // does not spoil the union.
        minX = std::fmin(minX, box.m_v3Min.x);
        minY = std::fmin(minY, box.m_v3Min.y);
        maxX = std::fmax(maxX, box.m_v3Max.x);
        maxY = std::fmax(maxY, box.m_v3Max.y);
    }
    // A union of 3 by 4 units has a diagonal of 5 and gives 2.5.
    const float radius = 0.5f * std::sqrt((maxX - minX) * (maxX - minX) + (maxY - minY) * (maxY - minY));
    return std::isfinite(radius) ? radius : 0.0f;
}

// Fills one set and is created anew for each, so the overflow mark covers both groups of that set
// and leads to at most one log line.
struct SetReader
{
    FoliageSet& set;
    const ModelLibrary* models;
    bool overflowed = false;

    // Stores a copy, so ReadPlant can change the counts of the same plant and append it again to
    // the other group.
    void Append(uint32_t group, const FoliagePlant& plant)
    {
        FoliagePlantGroup& target = set.groups[group];
        if (target.plantCount >= kFoliageMaxPlants)
        {
            overflowed = true;
            return;
        }
        target.plants[target.plantCount++] = plant;
    }

    // One entry yields up to two records: the full count goes to group 1 (high detail) and the
    // reduced count to group 0 (low detail). A centre model goes to both groups.
    void ReadPlant(const ValueSet& values)
    {
        const auto* model = static_cast<const BLP::PackageEntryRef*>(values.GetBLPEntry("Asset"));
        if (model == nullptr)
            return;
        const uint32_t count = ClampCount(values.GetIntInRange("Count", 0, 0, kMaxPlantCount));
        const uint32_t lowend = LowendCount(count, values.GetFloat("LowendReduction", 0.0f));
        const uint32_t minCount = ClampCount(values.GetIntInRange("MinCount", 0, 0, kMaxPlantCount));

        FoliagePlant plant;
        plant.model = model;
        plant.scale = values.GetFloat("Scale", 0.0f);
        plant.width = values.GetFloat("Width", 0.0f);
        plant.scaleVariation = values.GetFloat("ScaleVariation", 0.0f);
        plant.radius = ModelRadius(models, model);
        plant.flags = RotateModeOf(values.GetString("RotateMode", nullptr));
        if (values.GetBool("AllowOverlap", true))
            plant.flags |= kPlantAllowOverlap;
        if (values.GetBool("ShowDecal", false))
            plant.flags |= kPlantShowDecal;
        // Levels of priorities outside 1 to 5 come out at 5 or above and are never placed.
        plant.priorityLevel = static_cast<uint8_t>((5u - static_cast<uint32_t>(values.GetInt("Priority", 0))) & 15u);

        if (values.GetBool("IsCenterModel", false))
        {
            // With a count of 0 a centre model adds nothing to the group's total, and so nothing
            // to the number of candidates asked for.
            plant.flags |= kPlantIsCenterModel;
            plant.count = 0;
            plant.minCount = 0;
            for (FoliagePlantGroup& group : set.groups)
            {
                // Taken before the append, then compared with the new count to learn whether the
                // plant fitted in a full group. The first centre model that fits keeps the index;
                // later ones still use up a slot.
                const uint16_t index = group.plantCount;
                Append(static_cast<uint32_t>(&group - set.groups), plant);
                if (group.centerIndex == kFoliageNoCenter && group.plantCount > index)
                    group.centerIndex = index;
            }
            return;
        }
        if (count != 0)
        {
            plant.count = count;
            // A minimum above the count is lowered to it: 5 with a count of 3 becomes 3. The
            // low-detail record repeats this against its own smaller count.
            plant.minCount = minCount < count ? minCount : count;
            Append(1, plant);
        }
        if (lowend != 0)
        {
            plant.count = lowend;
            plant.minCount = minCount < lowend ? minCount : lowend;
            Append(0, plant);
        }
    }

    // Expects a freshly constructed set, because flags are ORed in and plants are appended to
    // whatever is there.
    void ReadFields(const ArtDefElement& element)
    {
        const ValueSet& values = element.m_Fields;
        // strncpy writes no terminator when the name fills the space, hence the explicit one on
        // the next line.
        std::strncpy(set.name, element.m_Name.c_str(), kFoliageNameCapacity - 1);
        set.name[kFoliageNameCapacity - 1] = '\0';
        // Hashes the full name, not the shortened copy, so references to a long name still match.
        set.id = Platform::HashString(element.m_Name.c_str());
        const float falloff = values.GetFloat("EdgeFalloff", 0.0f);
        // The explicit infinity also covers a falloff of -0, whose reciprocal would be negative
        // infinity. A falloff of 0.25 gives 4.
        set.inverseEdgeFalloff = falloff == 0.0f ? std::numeric_limits<float>::infinity() : 1.0f / falloff;
        set.clipLow = values.GetFloat("ClipLow", 0.0f);
        set.clipHigh = values.GetFloat("ClipHigh", 0.0f);
        set.fixedHeight = values.GetFloat("FixedHeight", 0.0f);
        set.density = values.GetFloat("Density", 0.0f);
        const struct
        {
            const char* name;
            uint8_t bit;
        } flags[] = {{"ClipRiver", kFoliageClipRiver},
                     {"ClipBuildings", kFoliageClipBuildings},
                     {"ClipCoastline", kFoliageClipCoastline},
                     {"TerrainHeight", kFoliageTerrainHeight},
                     {"ClipSloped", kFoliageClipSloped}};
        for (const auto& flag : flags)
            if (values.GetBool(flag.name, false))
                set.flags |= flag.bit;

        if (const ArtDefCollection* plants = element.FindChildCollection("Plants"))
            plants->ForEachElement([&](ArtDefElement& plant) { ReadPlant(plant.m_Fields); });
        for (FoliagePlantGroup& group : set.groups)
        {
            // Summed from the stored records, so ignored plants do not count. At most 32 x 65535 =
            // 2097120, which fits easily.
            group.totalCount = 0;
            for (uint32_t i = 0; i < group.plantCount; ++i)
                group.totalCount += group.plants[i].count;
        }
        if (overflowed)
            Platform::LogPrintf(kLogName,
                                "Foliage set '%s' has more than %u plants in a group; the rest are ignored.\n",
                                set.name, kFoliageMaxPlants);
    }
};

uint32_t CollectionCount(const ArtDefElement& element, const char* name)
{
    const ArtDefCollection* collection = element.FindChildCollection(name);
    return collection != nullptr ? collection->Count() : 0;
}
} // namespace

// Compares addresses, so both sets must come from the same Configure. The lists hold no null, so a
// null argument gives false.
bool FoliageSet::BlendsWith(const FoliageSet* other) const
{
    for (uint32_t i = 0; i < blendCount; ++i)
        if (blends[i] == other)
            return true;
    return false;
}

// One-directional: this set blocking the other says nothing about the reverse.
bool FoliageSet::Blocks(const FoliageSet* other) const
{
    for (uint32_t i = 0; i < blockCount; ++i)
        if (blocks[i] == other)
            return true;
    return false;
}

// Relies on m_pOwnModels being declared before m_pModels, since members are initialised in
// declaration order.
ClutterDefinitions::ClutterDefinitions()
    : m_pOwnModels(std::make_unique<LandmarkLibrary>("Landmark")), m_pModels(m_pOwnModels.get())
{
}

// The registry was given a raw pointer, so unregistering has to happen before the member
// destructors free the library.
ClutterDefinitions::~ClutterDefinitions()
{
    m_Sets.clear();
    m_Relations.Release();
    UnregisterModelLibrary();
}

// Goes to the own library even while SetModelLibrary has pointed the radius lookup at another one.
void ClutterDefinitions::ApplyDrawSettings()
{
    m_pOwnModels->SetDrawSettings(m_DrawSettings);
}

void ClutterDefinitions::RegisterModelLibrary()
{
    AssetLibraryRegistry::Get().RegisterLibrary("Landmark", m_pOwnModels.get());
    m_bRegistered = true;
}

void ClutterDefinitions::UnregisterModelLibrary()
{
    // Lets the destructor follow an explicit unregistration without a second call to the registry.
    if (!m_bRegistered)
        return;
    AssetLibraryRegistry::Get().UnregisterLibrary(m_pOwnModels.get());
    m_bRegistered = false;
}

void ClutterDefinitions::Configure(AssetObjects::ArtDefSet& art)
{
    // Comes before the lookup, so an art definition without the collection leaves an empty list,
    // not the previous one.
    Shutdown();
    const ArtDefCollection* root = art.FindCollection("Forest", "FoliageSets");
    if (root == nullptr)
        return;

    // Parallel to m_Sets: elements[i] is the source of m_Sets[i]. The second pass depends on this
    // pairing.
    std::vector<const ArtDefElement*> elements;
    uint32_t blendTotal = 0;
    uint32_t blockTotal = 0;
    root->ForEachElement([&](ArtDefElement& element) {
        m_Sets.emplace_back();
        SetReader reader{m_Sets.back(), m_pModels};
        reader.ReadFields(element);
        elements.push_back(&element);
        blendTotal += CollectionCount(element, "Blends");
        blockTotal += CollectionCount(element, "Block");
    });

    // Runs only after all sets are parsed, so a set may refer to one defined later. When names
    // repeat, the first set is found.
    const auto findByReference = [&](const ValueSet& values, const char* field) -> const FoliageSet* {
        const char* name = FindReferencedName(values, field);
        return name != nullptr ? FindSet(Platform::HashString(name)) : nullptr;
    };
    for (size_t i = 0; i < elements.size(); ++i)
        m_Sets[i].lowendSubstitute = findByReference(elements[i]->m_Fields, "Lowend Substitute");

    // One slice per set of one array per relation; entries naming no parsed set are dropped.
    const auto resolve = [&](uint32_t total, const char* collectionName, bool needsEnable, auto member) {
        if (total == 0)
            return;
        // The total counts entries before any are dropped, so the slices cannot outgrow the array.
        // The product is formed in 64 bits.
        auto** slots = static_cast<const FoliageSet**>(m_Relations.Allocate(uint64_t{total} * sizeof(void*)));
        // The sets keep their default empty lists, so BlendsWith or Blocks returns false.
        if (slots == nullptr)
            return;
        for (size_t i = 0; i < elements.size(); ++i)
        {
            FoliageSet& set = m_Sets[i];
            auto [count, list] = member(set);
            *list = slots;
            *count = 0;
            const ArtDefCollection* entries = elements[i]->FindChildCollection(collectionName);
            if (entries == nullptr)
                continue;
            entries->ForEachElement([&](ArtDefElement& entry) {
                const FoliageSet* target = findByReference(entry.m_Fields, "Set");
                if (target == nullptr || (needsEnable && !entry.m_Fields.GetBool("EnableBlend", false)))
                    return;
                slots[(*count)++] = target;
            });
            // The next slice starts after the entries kept, not those read: if set 0 keeps 2 of 3,
            // set 1 starts at slot 2.
            slots += *count;
        }
    };
    resolve(blendTotal, "Blends", true, [](FoliageSet& set) { return std::pair{&set.blendCount, &set.blends}; });
    resolve(blockTotal, "Block", false, [](FoliageSet& set) { return std::pair{&set.blockCount, &set.blocks}; });
}

const FoliageSet* ClutterDefinitions::FindSet(uint32_t id) const
{
    for (const FoliageSet& set : m_Sets)
        if (set.id == id)
            return &set;
    return nullptr;
}

// The sets point into the relation storage, so both are emptied together; pointers from FindSet or
// GetSet dangle afterwards.
void ClutterDefinitions::Shutdown()
{
    m_Sets.clear();
    m_Relations.Reset();
}
