// The terrain's map passes: the seventeen steps the synthesis runs on every tile before the
// export, in order, with every value they take. The list is one table; the values that come
// from the material set (heights, widths, curves, images) are filled by the small functions
// below it. Tables the passes point to live in the build's persistent arena.
#include "Graphics/WorldView/Terrain/TerrainAssetManager.h"
#include "Graphics/WorldView/Terrain/TerrainBuildSteps.h"
#include "Graphics/WorldView/Terrain/TerrainContext.h"
#include "Graphics/WorldView/Terrain/TerrainMaterialSet.h"

#include "Synthesis/JobContext.h"
#include "Synthesis/LogLines.h"
#include "Synthesis/MapPass.h"
#include "Synthesis/Passes/ConstantHeightPass.h"
#include "Synthesis/Passes/ElementStampPass.h"
#include "Synthesis/Passes/FillIDPass.h"
#include "Synthesis/Passes/HeightFromHexGridPass.h"
#include "Synthesis/Passes/HillsPass.h"
#include "Synthesis/Passes/IDFromMaskPass.h"
#include "Synthesis/Passes/MountainHeightPass.h"
#include "Synthesis/Passes/PartitionMaskPass.h"
#include "Synthesis/Passes/RiverPass.h"
#include "Synthesis/Passes/RuleMaskPass.h"
#include "Synthesis/Passes/SandDunePass.h"
#include "Synthesis/Passes/TransitionHeightBlendPass.h"
#include "Synthesis/Pipeline.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>

namespace
{
using Id = TerrainMaterialSet::MaterialId;

// ID-word flags.
constexpr uint32_t kLandFlag = 0x1000000;
// The flags start at bit 24, above the material identifiers, so one word can carry both: kIdOcean
// | kWaterFlag is a material and a water cell at once. The finalMask value 0xFFFFFF in the last
// pass covers exactly the bits below them.
constexpr uint32_t kWaterFlag = 0x2000000;
constexpr uint32_t kMountainFlag = 0x4000000;
constexpr uint32_t kElementFlag = 0x8000000;
constexpr uint32_t kIceFlag = 0x10000000;
constexpr uint32_t kAll = 0xFFFFFFFFu;

// Hex class bits.
constexpr uint32_t kFlat = 1, kHill = 2, kLandClasses = 7, kWaterClasses = 24;
// Types take bits 5 to 13 and the hex classes bits 0 to 4, so the two groups do not overlap.
constexpr uint32_t kGrassland = 32, kPlains = 64, kDesert = 128, kTundra = 256, kTundraBlend = 512, kSnow = 1024,
                   kIce = 2048, kMarsh = 4096, kFloodplains = 8192;
// The nine type bits together, 32 through 8192. A type added above has to be added here as well,
// or the kFlatRules rows built from this mask will not include it.
constexpr uint32_t kAllTypes = 0x3FE0;

// Selects the case in MakePass. The note beside a value gives the meaning of PassRow::words from
// word 0 on; the case reads them by position, so note, table row and case have to change together.
enum class Kind : uint8_t
{
    FillId,          // value
    PartitionMask,   // hex classes, condition, set bits, keep mask, offset graph, spline graph
    HexGridHeight,   // cell ID, hex classes 1 and 2, detail grid
    ConstantHeight,  // cell ID
    Dunes,           // hex classes 1 and 2, cell mask
    Hills,           // cell mask
    ElementStamp,    // cell mask, ID flag, element set
    RidgeHeight,     // graph, channel, cell ID, mountain ID
    FlatRules,       // (the rule table below)
    TransitionBlend, // graph, cell mask, channel count, channels
    River,           // ID masks 1 and 2, river ID, channels, graphs A and B, chain index
    FinalId,         // (values from the material set)
};

// One line of the pass table. Rows with fewer than nine words are filled up with zeros; the River
// row uses all nine.
struct PassRow
{
    const char* name;
    Kind kind;
    uint32_t words[9];
};

// Row order is running order, and later rows depend on the words earlier ones write: LandMask sets
// kLandFlag, which LandHeight and MountainsHeight then take as their cell ID, and IceMask sets the
// kIdIce | kIceFlag that IceHeight looks for. Moving a mask below its height pass would leave that
// pass without its cells. SetupMapPasses walks from the top, so a small pass capacity cuts rows
// off the end.
constexpr PassRow kPasses[] = {
    {"OceanMask", Kind::FillId, {Id::kIdOcean | kWaterFlag}},
    {"LandMask", Kind::PartitionMask, {kLandClasses, kAll, kLandFlag, 0, 2, 1}},
    {"IceMask", Kind::PartitionMask, {kIce, kAll, Id::kIdIce | kIceFlag, 0, 8, 7}},
    {"ShallowsHeight", Kind::HexGridHeight, {Id::kIdOcean | kWaterFlag, kWaterClasses, kAll, 17}},
    {"LandHeight", Kind::HexGridHeight, {kLandFlag, kLandClasses, kAll, 18}},
    {"IceHeight", Kind::ConstantHeight, {Id::kIdIce | kIceFlag}},
    {"Desert Hills", Kind::Dunes, {kHill, kDesert, kLandFlag}},
    {"Standard Hills", Kind::Hills, {kLandFlag}},
    {"MountainElements", Kind::ElementStamp, {kLandFlag, kElementFlag, 10}},
    {"MountainsHeight", Kind::RidgeHeight, {11, 0, kLandFlag, Id::kIdMountainBase | kMountainFlag}},
    {"FlatLandHeight", Kind::FlatRules, {}},
    {"CoastlineBlend", Kind::TransitionBlend, {1, ~uint32_t{Id::kIdIce}, 4, 0, 4, 5, 6}},
    {"NaturalWonders", Kind::ElementStamp, {kAll, kElementFlag, 20}},
    {"IceShelfBlend", Kind::TransitionBlend, {7, kAll, 2, 0, 4}},
    {"RiverSources", Kind::ElementStamp, {kAll, kElementFlag, 21}},
    {"RiverHeights", Kind::River, {0x7000000, kAll, Id::kIdRiver, 0, 1, 3, 12, 13, 14}},
    {"FinalIDPass", Kind::FinalId, {}},
};
static_assert(sizeof kPasses / sizeof kPasses[0] == 17, "the terrain runs seventeen passes");

// "FlatLandHeight": which threshold a rule takes, and its classes and materials.
enum class Threshold : uint8_t
{
    HighGrass,
    HighPlains,
    // Becomes FLT_MAX in FillTables, a threshold that no finite height exceeds; the rows that use
    // it carry a high ID of 0.
    Never,
};
// The part of a rule that differs from row to row; FillTables adds the values that the rules
// share.
struct FlatRuleRow
{
    uint32_t coreMask1, coreMask2;
    Threshold threshold;
    uint32_t lowId, highId; // a high ID of 0 stays 0
};
// Rows overlap on purpose and run from general to specific. A flat snow hex is inside the masks of
// the Grassland, Plains, Desert, Tundra, TundraBlend and Snow rows, and the last of these is Snow;
// a desert hill ends at DesertHills in the same way. A new row belongs after the broader rows it
// refines.
constexpr FlatRuleRow kFlatRules[] = {
    {kLandClasses, kAllTypes & ~kIce, Threshold::HighGrass, Id::kIdGrassland, Id::kIdGrasslandHigh},
    {kHill, kGrassland, Threshold::HighGrass, Id::kIdGrasslandHill, Id::kIdGrasslandHillsHigh},
    {kLandClasses, kAllTypes & ~(kGrassland | kIce), Threshold::HighPlains, Id::kIdPlains, Id::kIdPlainsHigh},
    {kHill, kPlains, Threshold::HighPlains, Id::kIdPlainsHills, Id::kIdPlainsHillsHigh},
    {kLandClasses, kDesert | kTundra | kTundraBlend | kSnow | kMarsh | kFloodplains, Threshold::Never, Id::kIdDesert,
     0},
    {kLandClasses, kTundra | kTundraBlend | kSnow | kMarsh | kFloodplains, Threshold::Never, Id::kIdTundra, 0},
    {kLandClasses, kTundraBlend | kSnow | kMarsh | kFloodplains, Threshold::Never, Id::kIdTundraBlend, 0},
    {kLandClasses, kSnow | kMarsh | kFloodplains, Threshold::Never, Id::kIdSnow, 0},
    {kHill, kDesert | kMarsh | kFloodplains, Threshold::Never, Id::kIdDesertHills, 0},
    {kLandClasses, kMarsh | kFloodplains, Threshold::Never, Id::kIdGrassMarsh, 0},
    {kLandClasses, kFloodplains, Threshold::Never, Id::kIdFloodplains, 0},
};
// Sizes PassTables::rules and is also the pass's ruleCount, so a new row needs no second edit.
constexpr uint32_t kFlatRuleCount = sizeof kFlatRules / sizeof kFlatRules[0];

// Profile curves of the material set.
constexpr uint32_t kMountainCurve = 0, kRiverCurveA = 1, kRiverCurveB = 2, kRiverCurveC = 3, kCoastCurves = 4,
                   kIceCurve = 10;

// What the passes point to, for the length of one build.
struct PassTables
{
    // Indexed by a material record's own number; holds the record's position plus one, which
    // leaves 0 for numbers without a record.
    uint32_t idRemap[256];
    Synthesis::IdRule rules[kFlatRuleCount];
    Synthesis::CurveTable coastProfiles[6]; // first profiles of Beach, Cliff, CliffDover, then the second
    uint32_t coastIds[9];
    // These records point at the profile and ID arrays of this same struct, and passes keep
    // pointers into it too, so the struct must stay at its address once filled.
    Synthesis::TransitionRecord coast[2];
    Synthesis::CurveTable iceProfile;
    uint32_t iceIds[3];
    Synthesis::TransitionRecord ice[2];
    Synthesis::RiverProfile riverProfiles[3];
    Synthesis::HillImage hillImages[5]; // the hills, grassland, plains, tundra and snow views
    // Four words for the image of the same index: hex classes, terrain types, the water classes
    // and kAll.
    uint32_t hillMasks[5][4];
};

// The land of a map without art of its own: every cell at one land height, of the first
// material.
class FlatLandPass final : public Synthesis::MapPass
{
public:
    // Named here because SetupFlatLandPasses assigns no name, unlike the table loop in
    // SetupMapPasses.
    FlatLandPass() { name = "FlatLand"; }
    void SetupGlobal(const Synthesis::Input&, Synthesis::JobContext&, const Synthesis::AllocatorRef&,
                     const Synthesis::AllocatorRef&) override
    {
    }
    void Release(const Synthesis::AllocatorRef&, Synthesis::LogLines*) override {}
    void ProcessTile(Synthesis::JobContext&, const Synthesis::Tile&, Synthesis::JobData& data) override
    {
        // The grid stores quantized heights, so the land height goes through the tile's own
        // Quantize before it fills the cells.
        data.height.grid.Fill(static_cast<uint32_t>(data.height.Quantize(kFlatLandHeight)));
        // Identifiers are a record's position plus one, so 1 is the first record. No ID-word flag
        // is set.
        data.ids.Fill(1);
    }
};

// Lives on the stack of SetupMapPasses. Passes may keep addresses inside the tables, but not the
// address of this struct.
struct PassContext
{
    const TerrainBuildParameters& parameters;
    const TerrainMaterialSet& set;
    PassTables& tables;
};

// Writes the tables that depend on materials and art values. The hill images and masks are left to
// MakeHillsPass, which fills them when its row is reached.
void FillTables(PassTables& t, const TerrainBuildMaterials& materials, const TerrainMaterialSet& set)
{
    // Element material images hold the materials' own numbers; the table turns them into
    // identifiers (a later record with the same number wins).
    for (uint32_t& entry : t.idRemap)
        entry = 0;
    // A count above the record array's size is cut, so the loop stays inside the array.
    const uint32_t count = std::min<uint32_t>(materials.materialCount, kTerrainMaterialRecordCount);
    // Without records the table stays all 0, and a record numbered 0 is skipped. For example, a
    // record at index 4 with the number 37 gives idRemap[37] = 5.
    for (uint32_t i = 0; materials.records && i < count; ++i)
        if (materials.records[i].id != 0)
            t.idRemap[materials.records[i].id] = i + 1;

    const TerrainShapeValues& v = set.Values();
    const float base = set.GetConstantA();
    for (uint32_t i = 0; i < kFlatRuleCount; ++i)
    {
        const FlatRuleRow& row = kFlatRules[i];
        // The art gives the high-material heights relative to the base land height. With a base of
        // 3.5 and a highGrassHeight of 1.5 the threshold is 5.0.
        const float threshold = row.threshold == Threshold::HighGrass    ? base + v.highGrassHeight
                                : row.threshold == Threshold::HighPlains ? base + v.highPlainsHeight
                                                                         : FLT_MAX;
        // Both result IDs get kLandFlag, so later passes that select by that flag, such as the
        // land side of the coast blend, still find these cells. A high ID of 0 stays plain 0; with
        // the flag it would look like land with no material.
        t.rules[i] = Synthesis::IdRule{row.coreMask1,
                                       row.coreMask2,
                                       kLandClasses,
                                       kAll,
                                       kLandFlag,
                                       kAll,
                                       kLandFlag,
                                       kAll,
                                       threshold,
                                       row.lowId | kLandFlag,
                                       row.highId ? row.highId | kLandFlag : 0};
    }

    for (uint32_t i = 0; i < 6; ++i)
        t.coastProfiles[i] = set.GetCurve(kCoastCurves + i);
    // Three words per profile, in the order Beach, Cliff, CliffDover. Both sides of the coast
    // share this one array.
    const uint32_t coastIds[9] = {Id::kIdShallows, 0, 0, Id::kIdCliff, kAll, kAll, Id::kIdCliffDover, kAll, kAll};
    std::copy(coastIds, coastIds + 9, t.coastIds);
    // The land side takes the three first profiles and the water side the three second ones, which
    // start at index 3. The curve order in the material set has to keep that split.
    t.coast[0] = {kLandFlag | kMountainFlag | kElementFlag, 0.0f, 3, 3, t.coastProfiles, t.coastIds};
    t.coast[1] = {kWaterFlag, 0.0f, 11, 3, t.coastProfiles + 3, t.coastIds};

    t.iceProfile = set.GetCurve(kIceCurve);
    const uint32_t iceIds[3] = {Id::kIdIce | kWaterFlag, kAll, kAll};
    std::copy(iceIds, iceIds + 3, t.iceIds);
    // Unlike the coast, both sides of the ice shelf use the same profile and IDs. The second
    // record carries oceanHeight where the first has 0.
    t.ice[0] = {kIceFlag, 0.0f, 3, 1, &t.iceProfile, t.iceIds};
    t.ice[1] = {kAll, v.oceanHeight, 14, 1, &t.iceProfile, t.iceIds};

    // The profiles are not in curve order: curve C comes first with FLT_MAX, followed by A and B
    // with 0.
    t.riverProfiles[0] = {FLT_MAX, 0, set.GetCurve(kRiverCurveC)};
    t.riverProfiles[1] = {0.0f, 1, set.GetCurve(kRiverCurveA)};
    t.riverProfiles[2] = {0.0f, 0, set.GetCurve(kRiverCurveB)};
}

// Gives the river pass a default view when the set has no usable bank noise, so a half-filled view
// does not reach it. The view points at the set's samples, which have to stay loaded while tiles
// run.
Synthesis::ImageView BankNoise(const TerrainMaterialSet& set)
{
    const TerrainHeightView& view = set.GetHeightView(TerrainElementSlot::BankNoise);
    Synthesis::ImageView image{view.data, view.negativeBias, view.fromSample, view.rowPitch, view.width, view.height};
    return image.Empty() ? Synthesis::ImageView{} : image;
}

// Copies the pointer and layout, not the samples. It does not test for data; the flat-type loop in
// MakeHillsPass does that before calling.
Synthesis::HillImage HillImageOf(const TerrainHeightView& view)
{
    return Synthesis::HillImage{view.data,  view.negativeBias, view.fromSample, static_cast<uint32_t>(view.rowPitch),
                                view.width, view.height};
}

// "Standard Hills": the hills layer, then for each flat type with data a layer near rivers and
// one away from them.
Synthesis::MapPass* MakeHillsPass(uint32_t cellMask, const PassContext& c)
{
    auto* pass = new Synthesis::HillsPass;
    pass->cellMask = cellMask;
    pass->baseHeight = c.set.GetConstantA();
    PassTables& t = c.tables;
    uint32_t count = 0;
    // One index picks both image and masks, so the two arrays have to be filled alike. At most
    // nine layers are asked for, one for hills and two for each of four flat types; those past
    // kMaxLayers are dropped silently.
    const auto add = [&](float scale, float strength, float gain, uint32_t image, Synthesis::HexPredicate predicate) {
        if (count < Synthesis::HillsPass::kMaxLayers)
            pass->layers[count++] =
                Synthesis::HillLayer{scale, strength, gain, &t.hillImages[image], t.hillMasks[image], predicate};
    };
    t.hillImages[0] = HillImageOf(c.set.GetHeightView(TerrainElementSlot::Hill));
    // Desert is left out because its hills are shaped by the dune pass in the row before; marsh
    // and floodplains are not listed either.
    const uint32_t hills[4] = {kHill, kGrassland | kPlains | kTundra | kTundraBlend | kSnow, kWaterClasses, kAll};
    std::copy(hills, hills + 4, t.hillMasks[0]);
    add(1.0f, 1.0f, 0.2f, 0, &Synthesis::HexClassTest);
    const struct
    {
        TerrainElementSlot slot;
        uint32_t classes;
    } flats[4] = {{TerrainElementSlot::Grassland, kGrassland},
                  {TerrainElementSlot::Plains, kPlains},
                  {TerrainElementSlot::Tundra, kTundra | kTundraBlend},
                  {TerrainElementSlot::Snow, kSnow}};
    for (uint32_t i = 0; i < 4; ++i)
    {
        const TerrainHeightView& view = c.set.GetHeightView(flats[i].slot);
        if (view.data == nullptr || view.width <= 0 || view.height <= 0)
            continue; // no data: no layers for this type
        // Slot 0 belongs to the hills, hence i + 1. The slot is tied to the type and not to the
        // layer count, so a skipped type does not shift the others.
        t.hillImages[i + 1] = HillImageOf(view);
        const uint32_t masks[4] = {kFlat, flats[i].classes, kWaterClasses, kAll};
        std::copy(masks, masks + 4, t.hillMasks[i + 1]);
        // The two layers share image and masks and differ in predicate and strength: 0.5 near
        // rivers against 1.0 away from them, so the relief is halved beside the water.
        add(0.25f, 0.5f, 0.5f, i + 1, &Synthesis::HexClassNearRiverTest);
        add(0.25f, 1.0f, 0.5f, i + 1, &Synthesis::HexClassAwayFromRiverTest);
    }
    pass->layerCount = count;
    return pass;
}

// Allocates the pass for one row and copies the row's words and the art values into it. Each Kind
// needs a case here, because SetupMapPasses uses the result at once and the null at the end is
// meant for no row.
Synthesis::MapPass* MakePass(const PassRow& row, const PassContext& c)
{
    const uint32_t* w = row.words;
    const TerrainShapeValues& v = c.set.Values();
    switch (row.kind)
    {
    case Kind::FillId:
    {
        auto* pass = new Synthesis::FillIDPass;
        pass->value = w[0];
        return pass;
    }
    case Kind::PartitionMask:
    {
        auto* pass = new Synthesis::PartitionMaskPass;
        pass->quadWidthShift = static_cast<int32_t>(c.parameters.detailLimits[0]);
        pass->hexClassMask = w[0];
        pass->conditionMask = w[1];
        pass->setBits = w[2];
        pass->keepMask = w[3];
        pass->offsetGraphId = w[4];
        pass->splineGraphId = w[5];
        return pass;
    }
    case Kind::HexGridHeight:
    {
        auto* pass = new Synthesis::HeightFromHexGridPass;
        pass->cellId = w[0];
        pass->hexClassMask1 = w[1];
        pass->hexClassMask2 = w[2];
        pass->gridId = w[3];
        return pass;
    }
    case Kind::ConstantHeight:
    {
        auto* pass = new Synthesis::ConstantHeightPass;
        pass->cellId = w[0];
        pass->height = v.iceShelfHeight;
        return pass;
    }
    case Kind::Dunes:
    {
        auto* pass = new Synthesis::SandDunePass;
        pass->hexClassMask1 = w[0];
        pass->hexClassMask2 = w[1];
        pass->cellMask = w[2];
        pass->baseLift = v.duneBase;
        pass->duneHeight = v.duneHeight;
        // The art's width is scaled by 1/64, so a duneWidth of 4 gives a frequency of 0.0625.
        pass->frequency = v.duneWidth / 64.0f;
        pass->distortion = v.duneNoise;
        // duneAngle counts half turns and is negated: 1/3 becomes -60 degrees, a sine of about
        // -0.866 and a cosine of 0.5.
        const float angle = -3.14159265f * v.duneAngle;
        pass->directionSin = std::sin(angle);
        pass->directionCos = std::cos(angle);
        return pass;
    }
    case Kind::Hills:
        return MakeHillsPass(w[0], c);
    case Kind::ElementStamp:
    {
        auto* pass = new Synthesis::ElementStampPass;
        pass->idTable = c.tables.idRemap;
        pass->cellMask = w[0];
        pass->idFlag = w[1];
        pass->baseHeight = c.set.GetConstantA();
        pass->cellsPerHex = static_cast<int32_t>(c.parameters.unitsPerHex);
        pass->elementSetId = w[2];
        return pass;
    }
    case Kind::RidgeHeight:
    {
        auto* pass = new Synthesis::MountainHeightPass;
        pass->graphId = w[0];
        pass->channel = static_cast<int32_t>(w[1]);
        pass->cellId = w[2];
        pass->mountainId = w[3];
        pass->heightScale = v.mountainHeight;
        // The art holds the full width: 54 gives a radius of 27.
        pass->radius = v.mountainWidth * 0.5f;
        pass->profile = c.set.GetCurve(kMountainCurve);
        return pass;
    }
    case Kind::FlatRules:
    {
        auto* pass = new Synthesis::RuleMaskPass;
        pass->ruleCount = kFlatRuleCount;
        pass->rules = c.tables.rules;
        return pass;
    }
    case Kind::TransitionBlend:
    {
        auto* pass = new Synthesis::TransitionHeightBlendPass;
        // Graph 1 means the coast; a blend row with another graph gets the ice shelf's reach and
        // transitions.
        const bool coast = w[0] == 1;
        pass->graphId = w[0];
        pass->cellMask = w[1];
        pass->reach = coast ? v.coastlineWidth : v.iceShelfBlendWidth;
        pass->channelCount = static_cast<int32_t>(w[2]);
        // Words 3 to 8 leave room for six channels, which is the second bound. The coast row has a
        // count of 4 and so reads words 3 to 6: channels 0, 4, 5 and 6.
        for (uint32_t i = 0; i < w[2] && i < 6; ++i)
            pass->channels[i] = static_cast<int32_t>(w[3 + i]);
        pass->transitionCount = 2;
        pass->transitions = coast ? c.tables.coast : c.tables.ice;
        return pass;
    }
    case Kind::River:
    {
        auto* pass = new Synthesis::RiverPass;
        pass->idMask1 = w[0];
        pass->idMask2 = w[1];
        pass->riverId = w[2];
        for (uint32_t i = 0; i < 3; ++i)
            pass->channels[i] = static_cast<int32_t>(w[3 + i]);
        pass->graphIdA = w[6];
        pass->graphIdB = w[7];
        pass->chainIndexId = w[8];
        pass->edgeNoise = BankNoise(c.set);
        pass->profileCount = 3;
        pass->profiles = c.tables.riverProfiles;
        return pass;
    }
    case Kind::FinalId:
    {
        auto* pass = new Synthesis::IDFromMaskPass;
        Synthesis::IDFromMaskPass::Parameters& p = pass->parameters;
        p.baseId = Id::kIdShallows;
        p.flatIdA = Id::kIdCliff;
        p.flatIdB = Id::kIdCliffDover;
        p.finalMask = 0xFFFFFF;
        p.landBandId = Id::kIdBeach;
        p.landBandLow = v.lowMaterialCutoff;
        p.landBandHigh = v.highMaterialCutoff;
        // The two altitude steps put the low mountain-top material at snowLowHeight and the high
        // one at snowHighHeight, 25 and 27 when the art has no mountain layer. Their mask is
        // kMountainFlag, the flag that MountainsHeight puts in its mountain ID.
        p.altitudeId1 = Id::kIdMountainTopLow;
        p.altitudeHeight1 = v.snowLowHeight;
        p.altitudeId2 = Id::kIdMountainTopHigh;
        p.altitudeHeight2 = v.snowHighHeight;
        p.altitudeMask1 = kMountainFlag;
        p.altitudeMask2 = kAll;
        p.landBandMask1 = kLandFlag;
        p.landBandMask2 = kAll;
        return pass;
    }
    }
    return nullptr;
}
} // namespace

// Fallback for a build without art, with one pass in place of the seventeen. With a capacity of 0
// the list stays empty.
void SetupFlatLandPasses(TerrainBuildStepArgs& args)
{
    args.passes.count = 0;
    if (args.passCapacity > 0)
        args.passes.passes[args.passes.count++] = new FlatLandPass;
}

// Fills the pass list by one of three routes: a test's own setup, the flat land when there is no
// material set, or the full table. The count is cleared first, so an early return leaves an empty
// list and not an old one.
void SetupMapPasses(TerrainBuildStepArgs& args)
{
    args.passes.count = 0;
    if (const TerrainBuildTest::MapPassSetup setup = TerrainBuildTest::ActiveMapPasses())
    {
        setup(args);
        return;
    }
    const TerrainMaterialSet* set = args.materials.materialSet;
    if (!set)
    {
        SetupFlatLandPasses(args); // no art to shape the map with
        return;
    }
    // Taken from the persistent arena because the passes read the tables while tiles are
    // processed, long after this function has returned.
    PassTables* tables = args.persistent.AllocateArray<PassTables>(1, alignof(PassTables));
    if (!tables)
    {
        args.log.AddFormatted("SetupMapPasses: no room for the pass tables\n");
        return;
    }
    // Starts the struct's lifetime in the raw arena memory. Its plain number arrays hold no
    // defined values until FillTables and MakeHillsPass write them.
    new (tables) PassTables;
    FillTables(*tables, args.materials, *set);
    const PassContext context{args.parameters, *set, *tables};
    for (const PassRow& row : kPasses)
    {
        // Tested before MakePass allocates, so a pass that has no place in the list is not
        // created.
        if (args.passes.count >= args.passCapacity)
            break;
        Synthesis::MapPass* pass = MakePass(row, context);
        pass->name = row.name;
        args.passes.passes[args.passes.count++] = pass;
    }
}
