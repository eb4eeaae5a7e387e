// Reading the "TerrainMaterialSet" art definition. The layers, their fields and their defaults
// are tables walked by one reader; what a layer does beyond its table (pieces, styles, curves)
// sits in a small function beside it.
#include "Graphics/WorldView/Terrain/TerrainMaterialSet.h"

#include "BLP/AssetObjects/ArtDefSet.h"
#include "BLP/Entries/TerrainEntries.h"
#include "BLP/Loader/PackageEntryRef.h"
#include "BLP/Loader/PackageRecord.h"
#include "BLP/Package/Package.h"
#include "Events/FixedString256.h"
#include "Platform/Log.h"
#include "Platform/TextHash.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <strings.h>

using AssetObjects::ArtDefCollection;
using AssetObjects::ArtDefElement;
using AssetObjects::ArtDefSet;
using AssetObjects::ValueSet;
using Slot = TerrainMaterialSlot;
using ElementSlot = TerrainElementSlot;

namespace
{
// The values index kLayerFields and set the reading order in Read. Flat has to precede Hills: with
// reduced materials the hill slots copy flat slots, which must already be filled.
enum Layer : uint8_t
{
    kFlat,
    kHills,
    kMountain,
    kDesertHills,
    kRiver,
    kCoastline,
    kOcean,
    kIce,
    kLayerCount
};

// The layer set's reference fields, in reading order.
constexpr const char* kLayerFields[kLayerCount] = {"FlatLayer",  "HillsLayer",     "MountainLayer", "DesertHillsLayer",
                                                   "RiverLayer", "CoastlineLayer", "OceanLayer",    "IceLayer"};

// Slot::Count lies past the last real slot, so it can mark "no replacement" without clashing with
// one.
constexpr Slot kNoSlot = Slot::Count;

struct MaterialField
{
    Layer layer;
    const char* name;
    Slot slot;
    Slot reducedFrom; // with reduced materials this slot's material is taken instead
};

// A row with a reducedFrom slot has to come after the row that fills that slot, as TundraBlendMtl
// comes after TundraMtl. The name DesertHillsMtl occurs in two layers and fills two different
// slots.
constexpr MaterialField kMaterialFields[] = {
    {kFlat, "GrasslandMtl", Slot::Grassland, kNoSlot},
    {kFlat, "GrasslandHighMtl", Slot::GrasslandHigh, kNoSlot},
    {kFlat, "GrassMarshMtl", Slot::GrassMarsh, kNoSlot},
    {kFlat, "TundraMtl", Slot::Tundra, kNoSlot},
    {kFlat, "PlainsMtl", Slot::Plains, kNoSlot},
    {kFlat, "PlainsHighMtl", Slot::PlainsHigh, kNoSlot},
    {kFlat, "SnowMtl", Slot::Snow, kNoSlot},
    {kFlat, "DesertMtl", Slot::Desert, kNoSlot},
    {kFlat, "TundraBlendMtl", Slot::TundraBlend, Slot::Tundra},
    {kHills, "GrasslandHillMtl", Slot::GrasslandHill, Slot::Grassland},
    {kHills, "GrasslandHillsHigh", Slot::GrasslandHillsHigh, Slot::GrasslandHigh},
    {kHills, "TundraHillsMtl", Slot::TundraHills, Slot::Tundra},
    {kHills, "PlainsHillsMtl", Slot::PlainsHills, Slot::Plains},
    {kHills, "PlainsHillsHigh", Slot::PlainsHillsHigh, Slot::PlainsHigh},
    {kHills, "SnowHillsMtl", Slot::SnowHills, Slot::Snow},
    {kHills, "DesertHillsMtl", Slot::DesertHills, Slot::Desert},
    {kMountain, "MountainBaseMtl", Slot::MountainBase, kNoSlot},
    {kMountain, "MountainTopHighMtl", Slot::MountainTopHigh, kNoSlot},
    {kMountain, "MountainTopLowMtl", Slot::MountainTopLow, kNoSlot},
    {kDesertHills, "DesertHillsMtl", Slot::DesertHillsLayer, kNoSlot},
    {kRiver, "RiverMtl", Slot::River, kNoSlot},
    {kRiver, "FloodplainsMtl", Slot::Floodplains, kNoSlot},
    {kCoastline, "ShallowsMtl", Slot::Shallows, kNoSlot},
    {kCoastline, "BeachMtl", Slot::Beach, kNoSlot},
    {kOcean, "OceanMtl", Slot::Ocean, kNoSlot},
    {kIce, "IceMtl", Slot::Ice, kNoSlot},
};

struct ElementField
{
    Layer layer;
    const char* name;
    ElementSlot slot;
};

// Height, blend and ID data are read for these fields, except for BankNoise, which ReadLayer reads
// as height alone.
constexpr ElementField kElementFields[] = {
    {kFlat, "GrasslandElement", ElementSlot::Grassland},
    {kFlat, "GrasslandHighElement", ElementSlot::GrasslandHigh},
    {kFlat, "GrassMarshElement", ElementSlot::GrassMarsh},
    {kFlat, "TundraElement", ElementSlot::Tundra},
    {kFlat, "PlainsElement", ElementSlot::Plains},
    {kFlat, "PlainsHighElement", ElementSlot::PlainsHigh},
    {kFlat, "SnowElement", ElementSlot::Snow},
    {kFlat, "DesertElement", ElementSlot::Desert},
    {kHills, "HillElement", ElementSlot::Hill},
    {kRiver, "BankNoise", ElementSlot::BankNoise},
};

// Says how ReadLayer treats a field when the layer itself exists. When the layer is missing, the
// rule is not consulted and hasAbsent decides.
enum class Rule : uint8_t
{
    Plain,       // a missing field reads 0
    ZeroGives,   // 0 (or missing) reads as `replacement`
    KeepMissing, // a missing field keeps the value held
    OneMinus,    // stored as 1 minus the value
};

// Binds an art field to a member of TerrainShapeValues, so a new number needs a row here and no
// reading code.
struct NumberField
{
    Layer layer;
    const char* name;
    float TerrainShapeValues::*member;
    Rule rule;
    float replacement;
    bool hasAbsent;    // written when the layer is missing
    // Written without applying the rule, so a OneMinus field must give its absent value already
    // inverted.
    float absentValue; // as stored
};

using V = TerrainShapeValues;
// Missing layer and missing field can differ: without a mountain layer MountainWidth is 54, but a
// mountain layer that lacks the field gives 0. A ZeroGives field cannot be set to 0 by the art,
// since an IceShelfHeight of 0 reads as 5. Rows with hasAbsent false keep the value held from
// before.
constexpr NumberField kNumberFields[] = {
    {kHills, "HighGrassHeight", &V::highGrassHeight, Rule::ZeroGives, 1.5f, true, 1.5f},
    {kHills, "HighPlainsHeight", &V::highPlainsHeight, Rule::ZeroGives, 1.5f, true, 1.5f},
    {kMountain, "MountainWidth", &V::mountainWidth, Rule::Plain, 0.0f, true, 54.0f},
    {kMountain, "MountainHeight", &V::mountainHeight, Rule::Plain, 0.0f, true, 35.0f},
    {kMountain, "SnowLowHeight", &V::snowLowHeight, Rule::Plain, 0.0f, true, 25.0f},
    {kMountain, "SnowHighHeight", &V::snowHighHeight, Rule::Plain, 0.0f, true, 27.0f},
    {kDesertHills, "DuneBase", &V::duneBase, Rule::Plain, 0.0f, true, 1.0f},
    {kDesertHills, "DuneHeight", &V::duneHeight, Rule::Plain, 0.0f, true, 4.0f},
    {kDesertHills, "DuneWidth", &V::duneWidth, Rule::Plain, 0.0f, true, 4.0f},
    {kDesertHills, "DuneNoise", &V::duneNoise, Rule::Plain, 0.0f, true, 0.6f},
    {kDesertHills, "DuneAngle", &V::duneAngle, Rule::Plain, 0.0f, true, 1.0f / 3.0f},
    {kRiver, "RiverBasinWidth", &V::riverBasinWidth, Rule::Plain, 0.0f, true, 20.0f},
    {kRiver, "RiverBasinHeight", &V::riverBasinHeight, Rule::Plain, 0.0f, true, -1.0f},
    {kRiver, "RiverBasinWidthVariation", &V::riverBasinWidthVariation, Rule::KeepMissing, 0.0f, true, 10.0f},
    {kRiver, "RiverBasinHeightVariation", &V::riverBasinHeightVariation, Rule::KeepMissing, 0.0f, true, 1.5f},
    {kRiver, "RiverChannelWidth", &V::riverChannelWidth, Rule::Plain, 0.0f, true, 5.0f},
    {kRiver, "RiverChannelHeight", &V::riverChannelHeight, Rule::Plain, 0.0f, true, -2.3f},
    {kRiver, "Roughness", &V::riverRoughness, Rule::Plain, 0.0f, true, 0.12f},
    {kRiver, "HillMtnSmoothing", &V::riverHillMountainSmoothing, Rule::OneMinus, 0.0f, true, 0.5f},
    {kRiver, "CurveSmoothing", &V::riverCurveSmoothing, Rule::OneMinus, 0.0f, true, 0.5f},
    {kCoastline, "CoastlineWidth", &V::coastlineWidth, Rule::ZeroGives, 25.0f, true, 25.0f},
    {kCoastline, "HighMtlCutoff", &V::highMaterialCutoff, Rule::Plain, 0.0f, false, 0.0f},
    {kCoastline, "LowMtlCutoff", &V::lowMaterialCutoff, Rule::Plain, 0.0f, false, 0.0f},
    {kCoastline, "ShallowsHighHeight", &V::shallowsHighHeight, Rule::Plain, 0.0f, false, 0.0f},
    {kCoastline, "ShallowsLowHeight", &V::shallowsLowHeight, Rule::Plain, 0.0f, false, 0.0f},
    {kOcean, "OceanHeight", &V::oceanHeight, Rule::ZeroGives, -20.0f, false, 0.0f},
    {kIce, "IceShelfHeight", &V::iceShelfHeight, Rule::ZeroGives, 5.0f, true, 5.0f},
};

// Control values of the profile curves.
constexpr float kMountainProfile[] = {0.0f, 0.0f, 0.095f, 0.3f, 0.7f, 1.0f};
constexpr float kRiverCurveA[] = {1.0f, 1.0f, 0.75f, 0.5f, -0.5f};
constexpr float kRiverCurveB[] = {1.0f, 1.0f, 0.25f, 0.0f, 0.0f};
constexpr float kRiverCurveC[] = {1.0f, 1.0f, 0.75f, 0.25f, 0.0f, 0.0f};
constexpr float kBeachFirst[] = {0.0f, 0.0f, 0.1f, 0.3f, 0.9f, 1.1f};
constexpr float kBeachSecond[] = {0.0f, 0.0f, 0.0f, 0.2f, 0.7f, 1.3f};
constexpr float kCliffFirst[] = {0.0f, 0.0f, 0.0f, 0.33f, 0.66f, 1.33f};
constexpr float kCliffSecond[] = {0.0f, 0.0f, 0.0f, 0.1f, 0.3f, 1.7f};
constexpr float kIceShelfProfile[] = {0.0f, 0.0f, 0.0f, 0.0f, 0.7f, 1.3f};

// The position is the style index everywhere: it selects the coast style, the material slot
// counted from CliffBeach and both coast curves, so the order must not change alone.
constexpr const char* kCoastStyles[3] = {"Beach", "Cliff", "CliffDover"};
constexpr uint32_t kCoastClutterMax = 4;
// What remains of the record array after the fixed materials; ReadMaterialList stops at this
// number.
constexpr uint32_t kListedMaterialMax = kTerrainMaterialRecordCount - kTerrainFixedMaterialCount;

// Coast curves take 4 to 6 for the first profiles and 7 to 9 for the second, one per style, which
// puts ice at 10. The pass tables in TerrainMapPasses.cpp use the same numbers, so both have to
// change together.
enum CurveIndex : uint32_t
{
    kCurveMountain = 0,
    kCurveRiverA = 1,
    kCurveRiverB = 2,
    kCurveRiverC = 3,
    kCurveCoastFirst = 4,
    kCurveCoastSecond = 7,
    kCurveIce = 10,
};

// The profile curves depend on no art: sampled once, copied into every read.
struct FixedCurves
{
    float samples[TerrainMaterialSet::kCurveCount][kTerrainCurveSamples] = {};
    // Samples in use per row; curve A fills 15 and B and C 16, so a row need not be full.
    uint32_t counts[TerrainMaterialSet::kCurveCount] = {};

    FixedCurves()
    {
        // Scratch for the builder. The samples land in this object's own array, and just those and
        // the count are kept.
        Synthesis::CurveTable table;
        auto build = [&](uint32_t index, const float* values, uint32_t valueCount, uint32_t count) {
            Synthesis::BuildCurveTable(table, values, valueCount, count, samples[index]);
            counts[index] = count;
        };
        build(kCurveMountain, kMountainProfile, 6, kTerrainCurveSamples);
        float* mountain = samples[kCurveMountain];
        // Softens the end of the mountain profile by moving the last sample halfway back to its
        // neighbour: 0.8 and 1.0 would end in 0.9.
        mountain[kTerrainCurveSamples - 1] =
            0.5f * (mountain[kTerrainCurveSamples - 2] + mountain[kTerrainCurveSamples - 1]);
        build(kCurveRiverA, kRiverCurveA, 5, 15);
        // Replaces the last two of the 15 samples, so the curve ends at exactly 0 whatever the
        // control values give: with 0.4 at sample 12 the tail is 0.1 and then 0.
        samples[kCurveRiverA][13] = samples[kCurveRiverA][12] * 0.25f;
        samples[kCurveRiverA][14] = 0.0f;
        build(kCurveRiverB, kRiverCurveB, 5, 16);
        build(kCurveRiverC, kRiverCurveC, 6, 16);
        // CliffDover has no control values of its own and shares those of Cliff.
        const float* firsts[3] = {kBeachFirst, kCliffFirst, kCliffFirst};
        const float* seconds[3] = {kBeachSecond, kCliffSecond, kCliffSecond};
        for (uint32_t s = 0; s < 3; ++s)
        {
            build(kCurveCoastFirst + s, firsts[s], 6, kTerrainCurveSamples);
            build(kCurveCoastSecond + s, seconds[s], 6, kTerrainCurveSamples);
        }
        build(kCurveIce, kIceShelfProfile, 6, kTerrainCurveSamples);
    }
};

// Built on the first call; the language guarantees a single initialization even if several threads
// arrive together.
const FixedCurves& GetFixedCurves()
{
    static const FixedCurves s_Curves;
    return s_Curves;
}

// Copies the samples into storage of the set and points the table there. `out` needs room for the
// curve's count and has to live as long as the table, since the table does not own its samples.
void CopyCurve(Synthesis::CurveTable& table, uint32_t index, float* out)
{
    const FixedCurves& curves = GetFixedCurves();
    std::copy(curves.samples[index], curves.samples[index] + curves.counts[index], out);
    table.samples = out;
    table.count = curves.counts[index];
}

const BLP::PackageEntryRef* EntryRef(const ValueSet& values, const char* field)
{
    return static_cast<const BLP::PackageEntryRef*>(values.GetBLPEntry(field));
}

// Null for a missing reference, an entry that does not resolve and an entry of another type, so
// callers need one test for the three cases.
template <class E> const E* ResolveAs(const BLP::PackageEntryRef* reference)
{
    if (reference == nullptr)
        return nullptr;
    return dynamic_cast<const E*>(reference->Resolve());
}

// The package that holds the entry's data blocks, or null when the reference or its record is
// missing.
BLP::Package* PackageOf(const BLP::PackageEntryRef* reference)
{
    return reference && reference->m_pRecord ? reference->m_pRecord->m_pHeaderObject : nullptr;
}

// Ignores case, so "land" and "Land" are the same, unlike RiverSourceMask below. A missing text
// counts as any terrain.
int32_t TerrainKindMask(const char* text)
{
    if (text == nullptr)
        return TerrainRegion::kAny;
    if (strcasecmp(text, "Land") == 0)
        return TerrainRegion::kLand;
    if (strcasecmp(text, "Water") == 0)
        return TerrainRegion::kWater;
    return TerrainRegion::kAny; // "Any" and any other text
}

int32_t RiverSourceMask(const char* text)
{
    // Compared exactly: only these words name a kind; anything else is any land.
    if (text != nullptr && std::strcmp(text, "Mountain") == 0)
        return TerrainRegion::kMountain;
    if (text != nullptr && std::strcmp(text, "Hill") == 0)
        return TerrainRegion::kHill;
    if (text != nullptr && std::strcmp(text, "Flat") == 0)
        return TerrainRegion::kFlat;
    return TerrainRegion::kLand;
}

// "BlockingHex%d" and "TerrainType%d" for slots 1 to 36, formatted once: every footprint
// of every read looks all of them up.
struct FootprintFieldNames
{
    FixedString256 blocking[kTerrainFootprintSlots];
    FixedString256 kind[kTerrainFootprintSlots];
    FootprintFieldNames()
    {
        // Slot 0 has no field in the art, so its two names stay unformatted and are not looked up.
        for (int32_t i = 1; i < int32_t(kTerrainFootprintSlots); ++i)
        {
            blocking[i].Format("BlockingHex%d", i);
            kind[i].Format("TerrainType%d", i);
        }
    }
};

const FootprintFieldNames& FootprintFields()
{
    static const FootprintFieldNames s_Names;
    return s_Names;
}

// The slot (1 to 36) whose formatted field name `text` is, for names of that prefix; else 0.
uint32_t SlotOfField(const char* text, const char* prefix, const FixedString256* formatted)
{
    const size_t length = std::strlen(prefix);
    if (text == nullptr || std::strncmp(text, prefix, length) != 0)
        return 0;
    uint32_t slot = 0;
    // The loop ends once the number is past the last slot, so a long run of digits cannot
    // overflow: "BlockingHex9999" stops at 99 and is rejected below.
    for (const char* digit = text + length; *digit != 0 && slot < kTerrainFootprintSlots; ++digit)
    {
        if (*digit < '0' || *digit > '9')
            return 0;
        slot = slot * 10 + uint32_t(*digit - '0');
    }
    // Rejects 0, which is also the result when no digits follow the prefix.
    if (slot == 0 || slot >= kTerrainFootprintSlots)
        return 0;
    // The comparison with the formatted name refuses other spellings of the same number:
    // "BlockingHex07" parses as 7 but differs from "BlockingHex7", so a look-up by name would not
    // have found it either.
    return std::strcmp(text, formatted[slot].c_str()) == 0 ? slot : 0;
}

// Returns all slots to their defaults and then marks slot 0, the piece's own hex, as blocked. The
// art has no field for slot 0, so this is where it gets its value.
void ResetSlots(TerrainFootprint& footprint)
{
    for (TerrainFootprintSlot& slot : footprint.slots)
        slot = TerrainFootprintSlot{};
    footprint.slots[0].blocking = 1;
}

// Pieces, features and foliage sets are known by this hash of their element name.
// GetForcedTerrainType and HasNaturalWonderAsset compare with it, so callers have to hash the same
// way.
uint32_t NameHash(const ArtDefElement& element)
{
    return Platform::HashString(element.m_Name.c_str());
}

// Completion callback of the texture requests made in RegisterMaterial, with the set as context;
// the set therefore has to outlive its pending reads. A result other than 0 or a null block
// creates no texture.
void OnTextureRead(void* context, BLP::BigDataEntry* block, uint32_t result)
{
    if (result == 0 && block != nullptr)
        static_cast<TerrainMaterialSet*>(context)->CreateMaterialTexture(*block);
}

// Requests of one block are alike (same callback, same package), so any of them may stay.
void SortUnique(std::vector<BLP::BigDataRequest>& requests)
{
    // std::unique removes just neighbouring duplicates, so equal blocks have to be brought
    // together first. The order is by address and carries no other meaning.
    std::sort(requests.begin(), requests.end(),
              [](const BLP::BigDataRequest& a, const BLP::BigDataRequest& b) { return a.entry < b.entry; });
    requests.erase(
        std::unique(requests.begin(), requests.end(),
                    [](const BLP::BigDataRequest& a, const BLP::BigDataRequest& b) { return a.entry == b.entry; }),
        requests.end());
}
} // namespace

// One read of the art: the set being filled and the requests it gathers.
struct TerrainMaterialSet::Reader
{
    TerrainMaterialSet& set;
    // Taken from the set's flag when the read starts, so one read treats all its layers alike.
    bool reduced;

    // Looks up a material and queues its textures for loading. The reference is returned even if
    // it does not resolve to a material; in that case no textures are requested.
    const BLP::PackageEntryRef* RegisterMaterial(const ValueSet& values, const char* field)
    {
        const BLP::PackageEntryRef* reference = EntryRef(values, field);
        const auto* material = ResolveAs<TerrainMaterialPackageEntry>(reference);
        if (material == nullptr)
            return reference;
        // A texture shared by several materials is queued more than once here; SortUnique removes
        // the repeats at the end of Read.
        for (BLP::TextureEntry* texture :
             {material->m_pBaseColorTexture.Get(), material->m_pHeightTexture.Get(), material->m_pSpecTexture.Get(),
              material->m_pFOWColorTexture.Get(), material->m_pFuzzTexture.Get()})
            if (texture != nullptr)
                set.m_TextureRequests.push_back({&set, &OnTextureRead, texture, reference->m_pRecord});
        return reference;
    }

    // Fills one element record and queues its data blocks by detail level. With heightOnly the
    // blend and ID blocks are skipped and the base height is 0.
    void ReadElement(const ValueSet& values, const char* field, TerrainElementRecord& record, bool heightOnly)
    {
        // Cleared before the look-up, so a reference that is gone after a reload leaves an empty
        // record and not the old blocks.
        record = TerrainElementRecord{};
        const BLP::PackageEntryRef* reference = EntryRef(values, field);
        const auto* element = ResolveAs<TerrainElementPackageEntry>(reference);
        BLP::Package* package = PackageOf(reference);
        if (element == nullptr || package == nullptr)
            return;
        for (uint32_t level = 0; level < kTerrainDetailLevels; ++level)
        {
            // Handle 0 means the level has no such data. These requests carry no callback, unlike
            // the texture ones; the record keeps the block pointer itself.
            auto take = [&](uint32_t handle, BLP::BigDataEntry*& block) {
                block = handle != 0 ? package->GetBigDataEntry(BLP::BigDataType::BLOB, handle) : nullptr;
                if (block != nullptr)
                    set.m_ElementRequests[level].push_back({nullptr, nullptr, block, reference->m_pRecord});
            };
            take(element->m_ahHeightData[level], record.heightData[level]);
            if (!heightOnly)
            {
                take(element->m_ahBlendData[level], record.blendData[level]);
                take(element->m_ahIDData[level], record.idData[level]);
            }
        }
        // The base height is stored on a scale of 255, so 51 becomes 0.2.
        record.baseHeight = heightOnly ? 0.0f : element->m_fBaseHeight / 255.0f;
        record.heightScale = element->m_fHeightScale;
        record.dims[0] = element->m_i2Dims.i;
        record.dims[1] = element->m_i2Dims.j;
    }

    // Sets `flags` and all slots, and leaves nameHash, flags2 and forcedTerrainType alone. Callers
    // may set those before the call, but changes to slots have to come after it, because the slots
    // are reset here.
    void ReadFootprint(const ValueSet& values, TerrainFootprint& footprint)
    {
        footprint.flags = values.GetBool("DisableRotations", false) ? 1u : 0u;
        ResetSlots(footprint);
        // One pass over the values instead of 72 look-ups by name, with the look-ups' rule: the
        // first value of a name decides, and one of another type leaves the default (and is told).
        const FootprintFieldNames& names = FootprintFields();
        // Row 0 is for the BlockingHex names and row 1 for the TerrainType names, the same
        // numbering as `which` below.
        bool seen[2][kTerrainFootprintSlots] = {};
        values.m_Values.ForEach([&](const AssetObjects::Value* value) {
            if (value == nullptr)
                return;
            const char* name = value->GetName();
            const uint32_t blocking = SlotOfField(name, "BlockingHex", names.blocking);
            const uint32_t kind = blocking == 0 ? SlotOfField(name, "TerrainType", names.kind) : 0;
            const uint32_t slot = blocking != 0 ? blocking : kind;
            const uint32_t which = blocking != 0 ? 0 : 1;
            if (slot == 0 || seen[which][slot])
                return;
            // Marked before the type is checked, so a mistyped first value still hides a later one
            // of the same name, just as a look-up would.
            seen[which][slot] = true;
            const auto wanted = which == 0 ? AssetObjects::ValueType::BOOL : AssetObjects::ValueType::STRING;
            if (value->m_eType != wanted)
                AssetObjects::ReportMistypedRead(values, *value, wanted);
            else if (which == 0)
                footprint.slots[slot].blocking = static_cast<const AssetObjects::BoolValue*>(value)->m_bValue ? 1 : 0;
            else
                footprint.slots[slot].kindMask =
                    TerrainKindMask(static_cast<const AssetObjects::StringValue*>(value)->m_Value.c_str());
        });
    }

    // Binds a piece's "WaterType" once per piece name.
    void BindWaterType(const ValueSet& values, uint32_t pieceHash)
    {
        const BLP::PackageEntryRef* water = EntryRef(values, "WaterType");
        if (water == nullptr)
            return;
        // The first binding of a name wins. River sources are read with their layer and so come
        // before the natural wonders, and the layer set's wonders come before the top-level ones.
        for (const TerrainWaterTypeBinding& binding : set.m_WaterTypes)
            if (binding.pieceHash == pieceHash)
                return;
        set.m_WaterTypes.push_back({pieceHash, water});
    }

    TerrainPieceRecord ReadPiece(const ValueSet& values)
    {
        TerrainPieceRecord piece;
        ReadElement(values, "TerrainElement", piece.element, false);
        piece.asset = EntryRef(values, "TerrainAsset");
        return piece;
    }

    // Appends to the wonder lists. Read calls it for the layer set's collection and again for the
    // top-level one, so clearing the lists is left to ResetForRead.
    void ReadNaturalWonders(const ArtDefCollection* collection)
    {
        if (collection == nullptr)
            return;
        collection->ForEachElement([&](ArtDefElement& element) {
            const ValueSet& values = element.m_Fields;
            // Piece and footprint are added once per element, in step, so the same index finds
            // both; HasNaturalWonderAsset relies on this.
            set.m_WonderPieces.push_back(ReadPiece(values));
            TerrainFootprint footprint;
            footprint.nameHash = NameHash(element);
            const char* forced = values.GetString("ForceTerrainType", nullptr);
            // "Lake" is not a terrain type of its own: it becomes Shallows with bit 2 of flags2
            // set, which GetForcedTerrainType reports beside the type. "None" and a missing text
            // force nothing, and other text is hashed as it stands.
            if (forced != nullptr && std::strcmp(forced, "Lake") == 0)
            {
                footprint.flags2 |= 2;
                footprint.forcedTerrainType = Platform::HashString("Shallows");
            }
            else if (forced != nullptr && std::strcmp(forced, "None") != 0)
                footprint.forcedTerrainType = Platform::HashString(forced);
            if (values.GetBool("RemoveCliffs", false))
                footprint.flags2 |= 1;
            ReadFootprint(values, footprint);
            // Has to follow ReadFootprint, whose reset would wipe the owners. Slots that do not
            // block keep no owner.
            for (TerrainFootprintSlot& slot : footprint.slots)
                if (slot.blocking)
                    slot.owner = footprint.nameHash;
            set.m_WonderFootprints.push_back(footprint);
            BindWaterType(values, footprint.nameHash);
        });
    }

    // Called twice per read like the wonders. The limit applies to both collections together,
    // because it tests the length of the shared list.
    void ReadMaterialList(const ArtDefCollection* collection)
    {
        if (collection == nullptr)
            return;
        uint32_t dropped = 0;
        collection->ForEachElement([&](ArtDefElement& element) {
            // The records end at 64: later entries would have no record to fill.
            if (set.m_MaterialList.size() >= kListedMaterialMax)
            {
                ++dropped;
                return;
            }
            // Added even when the material does not resolve, so list position and material count
            // stay in step.
            set.m_MaterialList.push_back(RegisterMaterial(element.m_Fields, "Material"));
            ++set.m_nMaterialCount;
        });
        if (dropped != 0)
            Platform::LogLinePrintf(u"Renderer.log",
                                    "TerrainMaterialSet: %u listed materials past the 64 records dropped\r\n", dropped);
    }

    // Mountain pieces take little of their footprint from the art: the rotation flag and the slots
    // from 7 up. Slots 0 to 6 are overwritten with fixed values after the read.
    void ReadMountainPieces(const ArtDefElement& layer)
    {
        const ArtDefCollection* pieces = layer.FindChildCollection("MountainPieces");
        if (pieces == nullptr)
            return;
        pieces->ForEachElement([&](ArtDefElement& element) {
            TerrainElementRecord record;
            ReadElement(element.m_Fields, "TerrainElement", record, false);
            set.m_MountainPieces.push_back(record);
            TerrainFootprint footprint;
            ReadFootprint(element.m_Fields, footprint);
            footprint.nameHash = 0;
            footprint.slots[0] = TerrainFootprintSlot{};
            // The piece's own hex has to be a mountain and is blocked; slots 1 to 6 ask for
            // terrain that is not mountain and do not block.
            footprint.slots[0].kindMask = TerrainRegion::kMountain;
            footprint.slots[0].blocking = 1;
            for (uint32_t i = 1; i <= 6; ++i)
            {
                footprint.slots[i] = TerrainFootprintSlot{};
                footprint.slots[i].kindMask = TerrainRegion::kNotMountain;
            }
            set.m_MountainFootprints.push_back(footprint);
        });
    }

    void ReadRiverExtras(const ArtDefElement& layer)
    {
        if (const ArtDefCollection* clutter = layer.FindChildCollection("RiverClutter"))
            clutter->ForEachElement([&](ArtDefElement& element) {
                const ValueSet& values = element.m_Fields;
                // Clutter without a foliage set is dropped, since the record identifies its plants
                // by that set's name hash.
                const ArtDefElement* foliage = values.GetArtDefReference("ClutterSet");
                if (foliage == nullptr)
                    return;
                set.m_RiverClutter.push_back({values.GetFloat("Density", 0.0f), values.GetInt("RiverSourcePadding", 0),
                                              values.GetInt("RiverMouthPadding", 0),
                                              values.GetInt("AdjacencyPadding", 0), NameHash(*foliage)});
            });
        if (const ArtDefCollection* sources = layer.FindChildCollection("RiverSources"))
            sources->ForEachElement([&](ArtDefElement& element) {
                const ValueSet& values = element.m_Fields;
                set.m_RiverSources.push_back(ReadPiece(values));
                TerrainFootprint footprint;
                footprint.nameHash = NameHash(element);
                // Sources do not read the footprint fields; the slots start from their defaults
                // and slot 0 gets its terrain from the "TerrainType" text.
                ResetSlots(footprint);
                footprint.slots[0].kindMask = RiverSourceMask(values.GetString("TerrainType", nullptr));
                // Read by the synthesis structures that place sources.
                footprint.slots[0].bytes[0] = 12;
                footprint.slots[2].bytes[0] = 16;
                set.m_RiverSourceFootprints.push_back(footprint);
                BindWaterType(values, footprint.nameHash);
            });
    }

    void ReadCoastStyles(const ArtDefElement& layer)
    {
        const ArtDefCollection* styles = layer.FindChildCollection("Style");
        for (uint32_t s = 0; styles != nullptr && s < 3; ++s)
        {
            // Styles are found by name, so their order in the art does not matter. A missing style
            // is skipped and keeps its earlier settings; its curves are still written by
            // BuildCoastCurves.
            const ArtDefElement* element = styles->FindElement(kCoastStyles[s]);
            if (element == nullptr)
                continue;
            const ValueSet& values = element->m_Fields;
            TerrainCoastStyle& style = set.m_CoastStyles[s];
            style.cliffMaterial = RegisterMaterial(values, "CliffMtl");
            // Relies on three neighbouring slots from CliffBeach on, in the order of kCoastStyles.
            set.m_Materials[uint32_t(Slot::CliffBeach) + s] = style.cliffMaterial;
            const ArtDefElement* feature = values.GetArtDefReference("Feature");
            style.feature = feature ? static_cast<int32_t>(NameHash(*feature)) : -1;
            style.height = values.GetFloat("Height", 5.0f);
            style.isCliff = values.GetBool("IsCliff", false);
            // Reset before the early exit below, so a style whose clutter was removed from the art
            // ends with none.
            style.clutterCount = 0;
            const ArtDefCollection* clutter = element->FindChildCollection("ClutterSet");
            if (clutter == nullptr)
                continue;
            clutter->ForEachElement([&](ArtDefElement& entry) {
                if (style.clutterCount == kCoastClutterMax)
                    return;
                const ValueSet& fields = entry.m_Fields;
                TerrainCoastClutter kept;
                kept.minOffset = fields.GetFloat("OffsetMin", 0.0f);
                // The range cannot be reversed: a minimum of 3 with a maximum of 1 becomes 3 to 3.
                kept.maxOffset = std::max(kept.minOffset, fields.GetFloat("OffsetMax", 0.0f));
                const ArtDefElement* foliage = fields.GetArtDefReference("ClutterSet");
                // Summed in 64 bits, so large plant counts do not overflow the total.
                int64_t plants = 0;
                if (foliage != nullptr)
                {
                    kept.foliageSet = NameHash(*foliage);
                    if (const ArtDefCollection* list = foliage->FindChildCollection("Plants"))
                        list->ForEachElement(
                            [&](ArtDefElement& plant) { plants += plant.m_Fields.GetInt("Count", 0); });
                }
                // Total plant count divided by 64, so 16 plants give 0.25. A total of 0 or less
                // gives no density, and such an entry does not use up one of the four places.
                kept.density = plants > 0 ? static_cast<float>(plants) / 64.0f : 0.0f;
                if (kept.density != 0.0f)
                    style.clutter[style.clutterCount++] = kept;
            });
        }
    }

    // The samples are stored inside the coast style, and the set's curve table points at them
    // there. The mountain, river and ice curves use m_CurveSamples.
    void BuildCoastCurves()
    {
        for (uint32_t s = 0; s < 3; ++s)
        {
            TerrainCoastStyle& style = set.m_CoastStyles[s];
            CopyCurve(set.m_Curves[kCurveCoastFirst + s], kCurveCoastFirst + s, style.curves[0]);
            CopyCurve(set.m_Curves[kCurveCoastSecond + s], kCurveCoastSecond + s, style.curves[1]);
        }
    }

    void BuildMountainCurve()
    {
        CopyCurve(set.m_Curves[kCurveMountain], kCurveMountain, set.m_CurveSamples[kCurveMountain]);
    }

    void BuildRiverCurves()
    {
        for (uint32_t curve : {kCurveRiverA, kCurveRiverB, kCurveRiverC})
            CopyCurve(set.m_Curves[curve], curve, set.m_CurveSamples[curve]);
    }

    // Walks the three field tables for one layer, then does what the tables cannot express. A null
    // element stands for a missing layer: its materials and elements stay as they were, its
    // numbers take their absent values, and its curves are still built.
    void ReadLayer(Layer layer, const ArtDefElement* element)
    {
        const ValueSet* values = element ? &element->m_Fields : nullptr;
        for (const MaterialField& field : kMaterialFields)
        {
            if (field.layer != layer || values == nullptr)
                continue;
            const BLP::PackageEntryRef*& slot = set.m_Materials[uint32_t(field.slot)];
            // With reduced materials the hill slot takes the flat slot's reference and the field
            // is not looked up, so the textures of the hill material are not requested.
            slot = reduced && field.reducedFrom != kNoSlot ? set.m_Materials[uint32_t(field.reducedFrom)]
                                                           : RegisterMaterial(*values, field.name);
        }
        for (const ElementField& field : kElementFields)
            if (field.layer == layer && values != nullptr)
                ReadElement(*values, field.name, set.m_Elements[uint32_t(field.slot)],
                            field.slot == ElementSlot::BankNoise);
        for (const NumberField& field : kNumberFields)
        {
            if (field.layer != layer)
                continue;
            float& number = set.m_Values.*field.member;
            if (values == nullptr)
            {
                if (field.hasAbsent)
                    number = field.absentValue;
                continue;
            }
            switch (field.rule)
            {
            case Rule::Plain:
                number = values->GetFloat(field.name, 0.0f);
                break;
            case Rule::ZeroGives:
                number = values->GetFloat(field.name, 0.0f);
                if (number == 0.0f)
                    number = field.replacement;
                break;
            case Rule::KeepMissing:
                // The current value is its own fallback, so after a reload that drops the field
                // the earlier number stays.
                number = values->GetFloat(field.name, number);
                break;
            case Rule::OneMinus:
                // A missing field gives 1 - 0 = 1, while a missing layer gives the 0.5 of the
                // table.
                number = 1.0f - values->GetFloat(field.name, 0.0f);
                break;
            }
        }
        switch (layer)
        {
        case kMountain:
            // The lists are rebuilt on every read, so a hot reload does not repeat its pieces.
            set.m_MountainFootprints.clear();
            set.m_MountainPieces.clear();
            if (element != nullptr)
                ReadMountainPieces(*element);
            BuildMountainCurve();
            break;
        case kRiver:
            // Cleared here and not in ResetForRead, and before the null test, so a river layer
            // that has been removed leaves no clutter or sources behind.
            set.m_RiverClutter.clear();
            set.m_RiverSources.clear();
            set.m_RiverSourceFootprints.clear();
            if (element != nullptr)
                ReadRiverExtras(*element);
            BuildRiverCurves();
            break;
        case kCoastline:
            if (element != nullptr)
                ReadCoastStyles(*element);
            BuildCoastCurves();
            break;
        case kIce:
            // A fixed width with no art field, set whether or not the ice layer exists.
            set.m_Values.iceShelfBlendWidth = 25.0f;
            CopyCurve(set.m_Curves[kCurveIce], kCurveIce, set.m_CurveSamples[kCurveIce]);
            break;
        default:
            break;
        }
    }
};

TerrainMaterialSet::TerrainMaterialSet()
{
    ResetForRead();
}

// The flags tell which resources exist, so a set that was never loaded or built has nothing to
// free.
TerrainMaterialSet::~TerrainMaterialSet()
{
    if (m_nFlags & kFlagElementData)
        FreeElementData();
    if (m_nFlags & kFlagTableBuilt)
        ReleaseMaterialTable();
}

// Changes just the flag. The materials follow at the next Read, which passes the flag to its
// reader.
void TerrainMaterialSet::SetReducedMaterials(bool reduced)
{
    m_nFlags = reduced ? (m_nFlags | kFlagReducedMaterials) : (m_nFlags & ~kFlagReducedMaterials);
}

// Clears what a read appends to and restores the fixed tables. Shape values, materials, elements
// and coast styles are kept, which is what lets an absent layer or field hold its earlier value.
void TerrainMaterialSet::ResetForRead()
{
    m_WaterTypes.clear();
    // One entry per single region bit, followed by the seven unions, so the array needs
    // kSingleBits + 7 places.
    for (uint32_t i = 0; i < TerrainRegion::kSingleBits; ++i)
        m_RegionBits[i] = int32_t(1) << i;
    const int32_t unions[] = {TerrainRegion::kLand,         TerrainRegion::kHillOrMountain, TerrainRegion::kWater,
                              TerrainRegion::kLandOrWaterA, TerrainRegion::kLandOrWater,    TerrainRegion::kAny,
                              TerrainRegion::kUpper};
    std::copy(std::begin(unions), std::end(unions), m_RegionBits + TerrainRegion::kSingleBits);
    // Identifiers start at 1, which keeps 0 free for "no material" in the ID words.
    for (uint32_t k = 0; k < kTerrainMaterialRecordCount; ++k)
        m_MaterialIds[k] = k + 1;
    m_nFloodplainsFeature = Platform::HashString("FEATURE_FLOODPLAINS");
    m_nStyleCount = 3;
    // Counting starts after the fixed materials; ReadMaterialList adds one for each listed
    // material it keeps.
    m_nMaterialCount = kTerrainFixedMaterialCount;
    for (TerrainGPUMaterial& record : m_GPUMaterials)
    {
        // The priority is the one field of the record that has to survive, so it is saved before
        // the record is replaced and put back after.
        const int32_t priority = record.priority;
        record = TerrainGPUMaterial{};
        record.texelScale[0] = record.texelScale[1] = 1.0f;
        record.blendLevel = 1;
        record.priority = priority;
    }
    m_TextureRequests.clear();
    for (std::vector<BLP::BigDataRequest>& list : m_ElementRequests)
        list.clear();
    m_WonderFootprints.clear();
    m_WonderPieces.clear();
    m_MaterialList.clear();
}

// Resets, reads the layers in enum order, then the wonders and listed materials of the layer set
// and of the top level. Duplicate requests are removed once all have been gathered, and the
// derived values come last because they use the heights just read.
void TerrainMaterialSet::Read(const ArtDefSet& set)
{
    ResetForRead();
    Reader reader{*this, (m_nFlags & kFlagReducedMaterials) != 0};
    const ArtDefCollection* layers = set.FindCollection("TerrainMaterialSet", "LayerSet_Default");
    const ArtDefElement* layerSet = nullptr;
    if (layers != nullptr)
        layers->ForEachElement([&](ArtDefElement& element) {
            // The first layer set is used and later ones are ignored. Without one, the layers are
            // not read and just the two top-level collections count.
            if (layerSet == nullptr)
                layerSet = &element;
        });
    if (layerSet != nullptr)
    {
        for (uint32_t layer = 0; layer < kLayerCount; ++layer)
        {
            const ArtDefElement* element = layerSet->m_Fields.GetArtDefReference(kLayerFields[layer]);
            // An absent ocean layer leaves its material and height as they were.
            if (layer == kOcean && element == nullptr)
                continue;
            reader.ReadLayer(Layer(layer), element);
        }
        reader.ReadNaturalWonders(layerSet->FindChildCollection("NaturalWonders"));
        reader.ReadMaterialList(layerSet->FindChildCollection("MaterialSet"));
    }
    reader.ReadNaturalWonders(set.FindCollection("TerrainMaterialSet", "NaturalWonders"));
    reader.ReadMaterialList(set.FindCollection("TerrainMaterialSet", "MaterialSet"));

    SortUnique(m_TextureRequests);
    for (std::vector<BLP::BigDataRequest>& list : m_ElementRequests)
        SortUnique(list);
    DeriveValues();
}

// Has to run again whenever the shape values change, since it stores copies of them.
void TerrainMaterialSet::DeriveValues()
{
    const TerrainShapeValues& v = m_Values;
    m_CopiedHeights[0] = v.oceanHeight;
    m_CopiedHeights[1] = v.shallowsHighHeight;
    m_CopiedHeights[2] = v.shallowsLowHeight;
    m_CopiedHeights[3] = 0.0f;
    m_fConstantA = 3.5f;
    m_fConstantB = 1.5f;
    m_HeightRange[0] = -25.0f;
    m_HeightRange[1] = 110.0f;
    // FLT_MAX stands in the entries that get no bound of their own; indices 3 and 4 are replaced
    // below.
    std::fill(std::begin(m_LowerBounds), std::end(m_LowerBounds), FLT_MAX);
    std::fill(std::begin(m_UpperBounds), std::end(m_UpperBounds), FLT_MAX);
    m_LowerBounds[3] = v.shallowsHighHeight;
    // Halfway between low shallows and ocean: -10 and -20 give -15. The upper bound of entry 4
    // equals the lower bound of entry 3, so the two ranges meet at shallowsHighHeight without a
    // gap.
    m_LowerBounds[4] = 0.5f * (v.shallowsLowHeight + v.oceanHeight);
    m_UpperBounds[3] = 0.0f;
    m_UpperBounds[4] = v.shallowsHighHeight;
}

// Reads the art, also for a hot reload. A built material table is released before Read resets the
// records it was made from, and is built again afterwards; if there was no table, none is built
// here.
void TerrainMaterialSet::Configure(const ArtDefSet& set)
{
    const bool built = (m_nFlags & kFlagTableBuilt) != 0;
    if (built)
        ReleaseMaterialTable();
    m_nFlags |= kFlagRead;
    Read(set);
    if (built)
        BuildMaterialTable();
}

// A linear search in which the first wonder of that name decides. An unknown hash gives a default
// result.
TerrainForcedType TerrainMaterialSet::GetForcedTerrainType(uint32_t pieceHash) const
{
    for (const TerrainFootprint& footprint : m_WonderFootprints)
        if (footprint.nameHash == pieceHash)
            return {footprint.forcedTerrainType, (footprint.flags2 & 2) != 0};
    return {};
}

// Uses the footprint's index for the piece list, which holds because both lists grow together in
// ReadNaturalWonders. False means either an unknown name or a wonder without an asset.
bool TerrainMaterialSet::HasNaturalWonderAsset(uint32_t pieceHash) const
{
    for (size_t i = 0; i < m_WonderFootprints.size(); ++i)
        if (m_WonderFootprints[i].nameHash == pieceHash)
            return m_WonderPieces[i].asset != nullptr;
    return false;
}
