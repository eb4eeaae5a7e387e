// A "Generator" element of "CityGenerators": growth stages, the era distribution and the city
// blocks grouped by culture (or aurevant) and era, all variable-size data in one buffer.
#include "BLP/AssetObjects/ArtDefSet.h"
#include "Graphics/Libraries/LandmarkLibraries.h"
#include "Graphics/WorldView/Landmarks/LandmarkArtData.h"
#include "Graphics/WorldView/Landmarks/LandmarkArtDiagnostics.h"
#include "Graphics/WorldView/Landmarks/LandmarkArtFields.h"
#include "Graphics/WorldView/Landmarks/LandmarkKeyFilter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <new>

using AssetObjects::ArtDefCollection;
using AssetObjects::ArtDefElement;
using AssetObjects::ValueSet;
using namespace LandmarkArtFields;

namespace
{
// The fields of each kind of element, read in one pass.
constexpr auto kBlockFields = MakeFieldNames("Asset_CityBlock", "Tag_Era", "Tag_Culture");
// The position of a name here is its slot in the pass: ReadGrowthStages takes pass[0] as
// Var_Population and pass[3] as Var_FillerOccupancy, so reordering the names means reordering the
// reads. The same holds for the other field lists. The address of each list also selects the
// thread's FieldOrder.
constexpr auto kStageFields =
    MakeFieldNames("Var_Population", "Var_CityArea", "Var_FillerRatio", "Var_FillerOccupancy");
constexpr auto kEraFields = MakeFieldNames("Era");
constexpr auto kTargetFields = MakeFieldNames("Era", "Weight", "OrderFromCenter");
constexpr auto kGeneratorFields = MakeFieldNames("Var_Mode", "Var_BlockHeightRange", "Var_SpineLengthRange",
                                                 "Var_SpineWidthRange", "Var_BlockMaxVariation");

// The outlines, listed clockwise with y up: the quads from the bottom left corner to top left, top
// right and bottom right. The right wedge and triangle are their partners with x negated, listed
// again from the bottom left so that the winding stays the same. The triangles have their centroid
// at the origin: -8.08365 + 4.04175 + 4.04175 is 0 in x, and -7.00005 + 13.99995 - 7.00005 is
// about 0 in y.
constexpr ZhqVector2 kSquare[] = {{-10.5f, -10.5f}, {-10.5f, 10.5f}, {10.5f, 10.5f}, {10.5f, -10.5f}};
constexpr ZhqVector2 kRectangle[] = {{-10.5f, -5.25f}, {-10.5f, 5.25f}, {10.5f, 5.25f}, {10.5f, -5.25f}};
constexpr ZhqVector2 kSmallSquare[] = {{-5.25f, -5.25f}, {-5.25f, 5.25f}, {5.25f, 5.25f}, {5.25f, -5.25f}};
constexpr ZhqVector2 kWedge[] = {{-12.1239f, -10.5f}, {-0.0045f, 10.5f}, {6.06225f, 10.5f}, {6.06225f, -10.5f}};
constexpr ZhqVector2 kWedgeRight[] = {{-6.06225f, -10.5f}, {-6.06225f, 10.5f}, {0.0045f, 10.5f}, {12.1239f, -10.5f}};
constexpr ZhqVector2 kTriangle[] = {{-8.08365f, -7.00005f}, {4.04175f, 13.99995f}, {4.04175f, -7.00005f}};
constexpr ZhqVector2 kTriangleRight[] = {{-4.04175f, -7.00005f}, {-4.04175f, 13.99995f}, {8.08365f, -7.00005f}};
constexpr ZhqVector2 kOctagon[] = {{-2.0f, 0.0f}, {-1.5f, 1.5f}, {0.0f, 2.0f},  {1.5f, 1.5f},
                                   {2.0f, 0.0f},  {1.5f, -1.5f}, {0.0f, -2.0f}, {-1.5f, -1.5f}};
constexpr uint16_t kQuadTriangles[] = {0, 1, 2, 1, 2, 3};
constexpr uint16_t kTriangleIndices[] = {0, 1, 2};

// The classes given by Quad, Tri and Filler (1, 2 and 4) are separate bits, since a group ORs the
// classes of its shapes together: a group of squares and triangles ends with 3.
constexpr CityBlockKindInfo Quad(const char* name, const ZhqVector2* outline, uint8_t symmetry)
{
    return {name, outline, kQuadTriangles, 4, 6, 1, symmetry};
}
constexpr CityBlockKindInfo Tri(const char* name, const ZhqVector2* outline)
{
    return {name, outline, kTriangleIndices, 3, 3, 2, 0};
}
// The octagon only fills the table row. BuildGroupRun takes a FILLER's shape from the block's own
// outline and that of FILLER_0 to FILLER_7 from the blocks' bounds. These rows have no triangle
// list, so a reader of the table must expect null and a count of 0.
constexpr CityBlockKindInfo Filler(const char* name)
{
    return {name, kOctagon, nullptr, 8, 0, 4, 0};
}

// Indexed by the kind number itself, so the order of the rows matters: SQUARE is 1, FILLER 8 and
// FILLER_7 16. Each right-hand kind must directly follow its left-hand one, as ReadCityBlocks
// makes a mirrored block by adding 1 to the kind, and the kinds with a fixed outline must all
// stand before FILLER.
constexpr CityBlockKindInfo kKinds[] = {
    {"INVALID_BLOCK", nullptr, nullptr, 0, 0, 0, 0},
    Quad("SQUARE", kSquare, 2),
    Quad("RECTANGLE", kRectangle, 1),
    Quad("SMALLSQUARE", kSmallSquare, 2),
    Quad("WEDGE", kWedge, 0),
    Quad("WEDGE_RIGHT", kWedgeRight, 0),
    Tri("TRIANGLE", kTriangle),
    Tri("TRIANGLE_RIGHT", kTriangleRight),
    Filler("FILLER"),
    Filler("FILLER_0"),
    Filler("FILLER_1"),
    Filler("FILLER_2"),
    Filler("FILLER_3"),
    Filler("FILLER_4"),
    Filler("FILLER_5"),
    Filler("FILLER_6"),
    Filler("FILLER_7"),
};
// Catches a row added or dropped, but not two rows exchanged.
static_assert(std::size(kKinds) == CityBlockKinds::kLast + 1, "one row per kind");

// The order std::stable_sort gives; short lists (most of them) by insertion, as
// std::stable_sort asks the heap for a buffer on every call.
template <class It, class Less> void StableSortSmall(It first, It last, Less less)
{
    if (last - first > 32)
        return std::stable_sort(first, last, less);
    // Starting at `first` rather than one past it lets an empty range fall through without forming
    // an iterator beyond the end; the first item is merely moved out and back.
    for (It next = first; next != last; ++next)
    {
        auto item = std::move(*next);
        It hole = next;
        // The strict compare stops at an equal item, which keeps equal items in their order: 2a,
        // 1, 2b becomes 1, 2a, 2b.
        for (; hole != first && less(item, *(hole - 1)); --hole)
            *hole = std::move(*(hole - 1));
        *hole = std::move(item);
    }
}

// One block under one culture or aurevant. A block element yields several of these when its
// culture expands or its kind has a mirrored partner, all with the same entry. They are sorted by
// (first, era, kind) before anything is counted or built from them.
struct CityBlockDef
{
    uint32_t first = 0;
    uint32_t era = 0;
    const void* entry = nullptr;
    // Kept apart from info.kind because a mirrored copy raises only this one; grouping and
    // building read this one.
    int32_t kind = 0;
    CityBlockInfo info;
};

// A target era while its distribution is read. The order serves the sort alone and is left behind
// when the entries are copied to the packed buffer. The entry's cumulativeWeight holds in turn the
// raw weight, the running sum and the final fraction.
struct EraWeight
{
    EraDistributionEntry entry;
    int32_t order = 0;
};

// Reads the child collections of one generator element. It keeps references to the element and to
// the thread's field orders, so it must not outlive the element or move to another thread. The
// constructor finds the collections, and the three Read methods then use m_Children without
// searching again.
class GeneratorReader
{
public:
    GeneratorReader(const ArtDefElement& generator, CityBlockReader blocks)
        : m_Generator(generator), m_Blocks(blocks), m_BlockOrder(FieldOrderOf(&kBlockFields)),
          m_StageOrder(FieldOrderOf(&kStageFields)), m_EraOrder(FieldOrderOf(&kEraFields)),
          m_TargetOrder(FieldOrderOf(&kTargetFields))
    {
        // A collection the element lacks is left null here; each Read method decides what that
        // means: failure for blocks and growth stages, nothing to do for the era distribution.
        FindChildCollections(generator, kChildren, m_Children);
        PrefetchFields(m_Children, static_cast<uint32_t>(kChildren.kCount));
    }

    // False only when there is no "Block" collection. Unusable blocks are reported and skipped, so
    // true may still come with an empty list, which ReadCityGenerator checks for.
    bool ReadCityBlocks(std::vector<CityBlockDef>& defs) const;
    bool ReadGrowthStages(CityGeneratorArt& art) const;
    void ReadEraDistribution(std::vector<EraWeight>& out) const;

private:
    void Report(const char* format, const char* name, uint32_t count, const char* const* items) const
    {
        LandmarkArtDiagnostics::Report(format, name, m_Generator.m_Path.c_str(), count, items);
    }
    // False when the entry is no usable block (reported by the caller).
    bool ReadBlock(const void* entry, CityBlockDef& def) const;

    // The names stand in the order of the enum Child, whose values index m_Children.
    static constexpr auto kChildren = MakeFieldNames("Block", "GrowthStage", "EraDistribution");
    enum Child
    {
        kBlocks,
        kGrowthStages,
        kEraDistribution
    };

    const ArtDefElement& m_Generator;
    CityBlockReader m_Blocks;
    // The orders of the fields of the elements read by the dozen.
    FieldOrder& m_BlockOrder;
    FieldOrder& m_StageOrder;
    FieldOrder& m_EraOrder;
    FieldOrder& m_TargetOrder;
    const ArtDefCollection* m_Children[kChildren.kCount];
};

bool GeneratorReader::ReadBlock(const void* entry, CityBlockDef& def) const
{
    // Without a block reader no block is usable, so each block element ends up reported as
    // invalid.
    if (!m_Blocks || !m_Blocks(entry, def.info))
        return false;
    def.entry = entry;
    def.kind = def.info.kind;
    // The kind table holds no outline and no class outside 1 to 16.
    if (def.kind < 1 || def.kind > CityBlockKinds::kLast)
        return false;
    // A FILLER brings its own polygon. BuildGroupRun reads its third point, so fewer than 3 points
    // are refused, and the upper limit is what the 16-bit vertexCount of a shape holds.
    if (def.kind == CityBlockKinds::kFiller)
        return def.info.outline && def.info.outlineCount >= 3 && def.info.outlineCount <= UINT16_MAX;
    // FILLER_0 to FILLER_7 get a rectangle computed from these bounds; a NaN or an infinity would
    // pass straight into its corners.
    if (def.kind > CityBlockKinds::kFiller)
        return def.info.hasBounds && std::isfinite(def.info.boundsMin[0]) && std::isfinite(def.info.boundsMin[1]) &&
               std::isfinite(def.info.boundsMax[0]) && std::isfinite(def.info.boundsMax[1]);
    // Kinds 1 to 7 take their outline from the kind table, so they need nothing more from the
    // entry.
    return true;
}

bool GeneratorReader::ReadCityBlocks(std::vector<CityBlockDef>& defs) const
{
    const ArtDefCollection* blocks = m_Children[kBlocks];
    if (!blocks)
        return false;
    // Wedges and triangles come twice, mirrored.
    defs.reserve(2 * size_t(blocks->Count()));
    blocks->ForEachElement([&](const ArtDefElement& element) {
        const ValueSet& fields = element.m_Fields;
        const FieldPass pass(fields, kBlockFields, m_BlockOrder);
        const EntryField entry = EntryOf(pass[0]);
        CityBlockDef def;
        def.era = TagHashOf(fields, pass[1]);
        const uint32_t culture = TagHashOf(fields, pass[2]);
        // ReadBlock stands last so that the library entry is looked into only when both tags and
        // the entry are present.
        if (!culture || !def.era || !entry.entry || !ReadBlock(entry.entry, def))
        {
            const char* items[] = {"Generator", m_Generator.m_Name.c_str(), "Block", element.m_Name.c_str()};
            return Report("InvalidCityGenBlock-%s", element.m_Name.c_str(), 4, items);
        }
        // The expansion returned may be this very object or one kept by the thread's scope, so it
        // has to live through the loop. It is declared per element because the call expects it
        // empty.
        CultureExpansion storage;
        // One def for each hash the culture stands for: a square block whose culture expands to
        // three aurevants gives 3 defs, a wedge block 6.
        for (const uint32_t first : ExpandCultureOf(pass[2], culture, storage).firsts)
        {
            def.first = first;
            defs.push_back(def);
            // Every wedge and triangle block is also available mirrored.
            if (def.kind == CityBlockKinds::kWedge || def.kind == CityBlockKinds::kTriangle)
            {
                defs.push_back(def);
                // The right-hand kind is the next number, WEDGE 4 to WEDGE_RIGHT 5 and TRIANGLE 6
                // to TRIANGLE_RIGHT 7. Only the copy changes, so `def` starts the next aurevant
                // with its own kind.
                defs.back().kind = def.kind + 1;
            }
        }
    });
    return true;
}

bool GeneratorReader::ReadGrowthStages(CityGeneratorArt& art) const
{
    const ArtDefCollection* stages = m_Children[kGrowthStages];
    // The stages are written straight into a fixed array below, so the count has to be checked
    // before the first one is read.
    if (!stages || stages->Count() < 1 || stages->Count() > CityGeneratorArt::kMaxGrowthStages)
        return false;
    uint8_t count = 0;
    stages->ForEachElement([&](const ArtDefElement& element) {
        GrowthStageArt& stage = art.growthStages[count++];
        const ValueSet& fields = element.m_Fields;
        const FieldPass pass(fields, kStageFields, m_StageOrder);
        stage.population = IntOf(fields, pass[0], 0);
        stage.cityArea = FloatOf(fields, pass[1], 0.0f);
        stage.fillerRatio = FloatOf(fields, pass[2], 0.0f);
        stage.fillerOccupancy = FloatOf(fields, pass[3], 0.0f);
    });
    // Populations compare as unsigned, so a negative one sorts last: -1 counts as 4294967295.
    auto population = [](const GrowthStageArt& stage) { return static_cast<uint32_t>(stage.population); };
    StableSortSmall(art.growthStages, art.growthStages + count,
                    [&](const GrowthStageArt& a, const GrowthStageArt& b) { return population(a) < population(b); });
    // Equal populations are neighbours after the sort, so one pass finds them. Any such pair makes
    // the whole generator unusable; two stages without Var_Population both read as 0 and fail here
    // as well.
    for (uint8_t i = 1; i < count; ++i)
        if (population(art.growthStages[i]) == population(art.growthStages[i - 1]))
            return false;
    art.growthStageCount = count;
    return true;
}

// Appends the targets of each city era to `out` as one run, ordered by OrderFromCenter, with
// weights turned into rising fractions that end at 1. A missing collection leaves the list as it
// was, and no fault found here rejects the generator.
void GeneratorReader::ReadEraDistribution(std::vector<EraWeight>& out) const
{
    const ArtDefCollection* distribution = m_Children[kEraDistribution];
    if (!distribution)
        return;
    const char* generator = m_Generator.m_Name.c_str();
    distribution->ForEachElement([&](const ArtDefElement& element) {
        // The field may point into the temporary pass, which lives only to the end of this
        // expression, so the hash is taken within it.
        const uint32_t cityEra = TagHashOf(element.m_Fields, FieldPass(element.m_Fields, kEraFields, m_EraOrder)[0]);
        if (!cityEra)
        {
            const char* items[] = {"Generator", generator, "EraDistribution", element.m_Name.c_str()};
            return Report("InvalidCityGenDistribution-%s", generator, 4, items);
        }
        // An index and not an iterator, since the push_back calls below may move the storage.
        const size_t begin = out.size();
        static constexpr auto kTargets = MakeFieldNames("Distribution");
        const ArtDefCollection* found[1];
        FindChildCollections(element, kTargets, found);
        const ArtDefCollection* targets = found[0];
        PrefetchFields(targets);
        if (targets)
            targets->ForEachElement([&](const ArtDefElement& target) {
                EraWeight weight;
                weight.entry.cityEra = cityEra;
                const FieldPass pass(target.m_Fields, kTargetFields, m_TargetOrder);
                weight.entry.targetEra = TagHashOf(target.m_Fields, pass[0]);
                weight.entry.cumulativeWeight = FloatOf(target.m_Fields, pass[1], 0.0f);
                weight.order = IntOf(target.m_Fields, pass[2], 0);
                // A target without an era is reported and left out before the sums are made, so
                // its weight has no share in the total.
                if (weight.entry.targetEra)
                    return out.push_back(weight);
                const char* items[] = {"Generator", generator, "EraDistribution", element.m_Name.c_str(),
                                       target.m_Name.c_str()};
                Report("InvalidCityGenDistribution-%s", generator, 5, items);
            });
        const auto first = out.begin() + static_cast<std::ptrdiff_t>(begin);
        // The order is compared as unsigned, which puts negative values last; targets of equal
        // order stay as the art lists them.
        StableSortSmall(first, out.end(), [](const EraWeight& a, const EraWeight& b) {
            return static_cast<uint32_t>(a.order) < static_cast<uint32_t>(b.order);
        });
        // Weights 1, 3 and 4 become the running sums 1, 4 and 8 here, and 0.125, 0.5 and 1 once
        // divided by the total below.
        float total = 0.0f;
        for (auto it = first; it != out.end(); ++it)
            it->entry.cumulativeWeight = total += it->entry.cumulativeWeight;
        const size_t n = out.size() - begin;
        if (n == 0)
            return;
        // Weights that sum to nothing usable split the city into equal bands.
        const bool usable = total > 0.0f && std::isfinite(total);
        if (!usable)
        {
            const char* items[] = {"Generator", generator, "EraDistribution", element.m_Name.c_str()};
            Report("InvalidCityGenDistribution-%s", generator, 4, items);
        }
        for (size_t i = 0; i < n; ++i)
        {
            float& weight = out[begin + i].entry.cumulativeWeight;
            // In the fallback the band ends are evenly spaced: three targets get 1/3, 2/3 and 1,
            // whatever their weights were.
            weight = usable ? weight / total : static_cast<float>(i + 1) / static_cast<float>(n);
        }
    });
}

bool SameGroup(const CityBlockDef& a, const CityBlockDef& b)
{
    // Compares the two hashes themselves and not their XOR, which is the group's key: two
    // different pairs can share a key and still form two runs.
    return a.first == b.first && a.era == b.era;
}

// The end of the run of equal (first, era) from `begin`, and of equal kind.
size_t GroupEnd(const std::vector<CityBlockDef>& defs, size_t begin)
{
    // Relies on the defs being sorted. The element at `begin` equals itself, so the run is never
    // empty and the callers' loops advance.
    size_t end = begin;
    while (end < defs.size() && SameGroup(defs[end], defs[begin]))
        ++end;
    return end;
}
size_t KindEnd(const std::vector<CityBlockDef>& defs, size_t begin, size_t limit)
{
    size_t end = begin;
    while (end < limit && defs[end].kind == defs[begin].kind)
        ++end;
    return end;
}

size_t AlignUp(size_t value, size_t alignment)
{
    // Rounds up to a multiple, for an alignment of any size above 0: with alignment 8, 5 becomes 8
    // and 16 stays 16.
    return (value + alignment - 1) / alignment * alignment;
}

// Places of one group in the packed buffer, filled as its runs are built, and the corner codes
// of its shapes while all of them are standard outlines.
struct GroupSlots
{
    BlockShape* shapes = nullptr;
    CityBlockRef* blocks = nullptr;
    // Shape and block counters run on across all runs of the group, so a second run with a
    // colliding key continues where the first stopped. 16 bits suffice for the shapes because
    // BuildBlockGroups refuses a group of more than 65535 before any is built.
    uint16_t nextShape = 0;
    uint32_t nextBlock = 0;
    uint64_t cornerCodes[2] = {0, 0};
    bool ownOutlines = false; // a shape of the blocks' own outline or rectangle
};

// The corner codes and area of each kind's standard outline, found once: every generator has
// them.
struct KindOutlines
{
    // Entry 0 and those from FILLER on stay zero, as these kinds have no standard outline.
    uint64_t bits[CityBlockKinds::kLast + 1][2] = {};
    float area[CityBlockKinds::kLast + 1] = {};
    KindOutlines()
    {
        for (int32_t kind = 1; kind < CityBlockKinds::kFiller; ++kind)
        {
            BlockPlacer::CornerCodeBits(kKinds[kind].outline, kKinds[kind].vertexCount, bits[kind]);
            area[kind] = BlockPlacer::ShapeArea(kKinds[kind].outline, kKinds[kind].vertexCount);
        }
    }
};
const KindOutlines& StandardOutlines()
{
    // Built on the first call; the language makes threads that arrive meanwhile wait until it is
    // complete.
    static const KindOutlines outlines;
    return outlines;
}

// The FILLER_0 to FILLER_7 rectangle around every block of a run, centred on their bounds.
uint8_t FillerRectangle(const CityBlockDef* begin, const CityBlockDef* end, ZhqVector2* corners)
{
    // Seeded from the first block, so the run must hold at least one. Its callers pass a kind run,
    // which does.
    float low[2] = {begin->info.boundsMin[0], begin->info.boundsMin[1]};
    float high[2] = {begin->info.boundsMax[0], begin->info.boundsMax[1]};
    for (const CityBlockDef* def = begin; def != end; ++def)
        for (int axis = 0; axis < 2; ++axis)
        {
            low[axis] = std::min(low[axis], def->info.boundsMin[axis]);
            high[axis] = std::max(high[axis], def->info.boundsMax[axis]);
        }
    // The half unit is shared by both sides, and no side falls below 4.5. Bounds of 10 by 9.8 give
    // 10.5 by 10.3; these differ by 0.2, within 5 percent of 10.5 (0.525), so the result is a 10.5
    // square of symmetry 2. Bounds of 10 by 6 give 10.5 by 6.5, which stays a rectangle of
    // symmetry 1.
    float width = std::max(high[0] - low[0] + 0.5f, 4.5f);
    float height = std::max(high[1] - low[1] + 0.5f, 4.5f);
    const float larger = std::max(width, height);
    const float smaller = std::min(width, height);
    uint8_t symmetry = 1;
    if (larger - smaller <= std::max(0.05f * larger, 0.1f))
    {
        width = height = larger;
        symmetry = 2;
    }
    const float cx = (low[0] + high[0]) * 0.5f;
    const float cy = (low[1] + high[1]) * 0.5f;
    const float left = cx - width * 0.5f, right = cx + width * 0.5f;
    const float bottom = cy - height * 0.5f, top = cy + height * 0.5f;
    // The same corner order as the quads of the kind table.
    corners[0] = {left, bottom};
    corners[1] = {left, top};
    corners[2] = {right, top};
    corners[3] = {right, bottom};
    return symmetry;
}

// A run of blocks of equal (first, era): its group and where it ends.
struct GroupRun
{
    // An index into the group table and not a pointer, as the table still grows while the runs are
    // collected.
    uint32_t group;
    uint32_t end;
};

// The counting pass: every group with its shape and block counts, each run of equal (first,
// era) in `runGroups`; returns the runs above FILLER.
uint64_t CountGroups(const std::vector<CityBlockDef>& defs, CityGeneratorArt& art, std::vector<GroupRun>& runGroups)
{
    uint64_t cornerRuns = 0;
    runGroups.clear();
    // Runs of colliding keys are rare: a key the filter has not seen is appended unsearched.
    LandmarkKeyFilter filter;
    // The filter may answer "no" only for keys the table does not hold, so keys already there are
    // entered first.
    for (uint32_t g = 0; g < art.blockGroups.Count(); ++g)
        filter.Add(art.blockGroups.KeyAt(g));
    for (size_t begin = 0; begin < defs.size();)
    {
        const size_t end = GroupEnd(defs, begin);
        // The XOR can coincide for different pairs: first 1 with era 2 and first 2 with era 1 both
        // give 3. Such runs are merged into one group.
        const uint32_t key = defs[begin].first ^ defs[begin].era;
        CityBlockGroup* found = filter.MayHold(key) ? art.blockGroups.Find(key) : nullptr;
        filter.Add(key);
        if (!found)
        {
            // The count is read before Append, when it is still the index the new group is about
            // to get.
            runGroups.push_back({art.blockGroups.Count(), static_cast<uint32_t>(end)});
            found = &art.blockGroups.Append(key);
        }
        else
            runGroups.push_back(
                {static_cast<uint32_t>(found - &art.blockGroups.ValueAt(0)), static_cast<uint32_t>(end)});
        CityBlockGroup& group = *found;
        for (size_t run = begin; run < end;)
        {
            const size_t runEnd = KindEnd(defs, run, end);
            const bool filler = defs[run].kind == CityBlockKinds::kFiller;
            // Must agree with the shapes BuildGroupRun adds, since the buffer is divided by these
            // counts. Each FILLER block has a shape of its own; any other kind shares one per run.
            // Three SQUARE, two FILLER and four FILLER_0 blocks make 1 + 2 + 1 = 4 shapes, 9
            // blocks and 1 corner run.
            group.shapeCount += filler ? static_cast<uint32_t>(runEnd - run) : 1u;
            cornerRuns += defs[run].kind > CityBlockKinds::kFiller ? 1u : 0u;
            run = runEnd;
        }
        // Added and not assigned, as an earlier run with the same key may have counted blocks
        // already.
        group.blockCount += static_cast<uint32_t>(end - begin);
        begin = end;
    }
    return cornerRuns;
}

// The building pass over one group's run of blocks.
void BuildGroupRun(const std::vector<CityBlockDef>& defs, size_t begin, size_t end, CityBlockGroup& group,
                   GroupSlots& slots, ZhqVector2*& corners)
{
    for (size_t run = begin; run < end;)
    {
        const size_t runEnd = KindEnd(defs, run, end);
        const int32_t kind = defs[run].kind;
        const CityBlockKindInfo& info = kKinds[kind];
        const KindOutlines& standard = StandardOutlines();
        // Writes the next shape of the group, enters it in the group's shape set and returns its
        // index. The points are not copied, so they have to outlive the art: they are a static
        // outline, the library entry's own polygon or corners in the packed buffer.
        auto addShape = [&](const ZhqVector2* points, uint32_t count, uint8_t symmetry) {
            const bool isStandard = kind < CityBlockKinds::kFiller && points == info.outline;
            if (isStandard)
            {
                slots.cornerCodes[0] |= standard.bits[kind][0];
                slots.cornerCodes[1] |= standard.bits[kind][1];
            }
            else
                slots.ownOutlines = true;
            BlockShape& shape = slots.shapes[slots.nextShape];
            shape.points = points;
            shape.vertexCount = static_cast<uint16_t>(count);
            // The index counts within the group, as do the indices stored with the block
            // references.
            shape.variantIndex = slots.nextShape;
            shape.symmetry = symmetry;
            shape.flags = kind == CityBlockKinds::kWedgeRight || kind == CityBlockKinds::kTriangleRight ? 1 : 0;
            if (isStandard)
                group.shapeSet.AddShape(&shape, info.shapeClass, standard.area[kind]);
            else
                group.shapeSet.AddShape(&shape, info.shapeClass);
            group.shapeClasses |= info.shapeClass;
            return slots.nextShape++;
        };
        if (kind == CityBlockKinds::kFiller)
        {
            for (size_t i = run; i < runEnd; ++i)
            {
                const ZhqVector2* p = defs[i].info.outline;
                // Points 0 and 2 are taken as opposite corners: (0, 0) and (6, 6) span equal sides
                // and give symmetry 2, (0, 0) and (6, 3) give 1.
                const bool square = std::fabs((p[2].x - p[0].x) - (p[2].y - p[0].y)) < 0.01f;
                slots.blocks[slots.nextBlock++] = {defs[i].entry,
                                                   addShape(p, defs[i].info.outlineCount, square ? 2 : 1)};
            }
        }
        else
        {
            uint16_t index = 0;
            if (kind > CityBlockKinds::kFiller)
            {
                const uint8_t symmetry = FillerRectangle(&defs[run], defs.data() + runEnd, corners);
                index = addShape(corners, 4, symmetry);
                // The cursor is the caller's, so the next corner run of any group writes behind
                // this one, and its final place tells how much of the buffer was used.
                corners += 4;
            }
            else
                index = addShape(info.outline, info.vertexCount, info.symmetry);
            for (size_t i = run; i < runEnd; ++i)
                slots.blocks[slots.nextBlock++] = {defs[i].entry, index};
        }
        run = runEnd;
    }
}

// Stable order by (first, era, kind): the small keys are sorted, then the blocks moved once.
void SortByGroupAndKind(std::vector<CityBlockDef>& defs)
{
    // One number per block: first, era, kind (1 to 16 here) and the block's place, so that one
    // compare orders two blocks and equal ones keep their order.
    using SortKey = unsigned __int128;
    thread_local std::vector<SortKey> keys;
    thread_local std::vector<CityBlockDef> sorted;
    keys.resize(defs.size());
    bool ordered = true;
    for (size_t i = 0; i < defs.size(); ++i)
    {
        // From the top, 32 bits each: first, era, kind, place. The place in the lowest bits makes
        // every key distinct, so the strict compare on the next line holds for an input that is
        // already in order, equal blocks included.
        keys[i] = SortKey(uint64_t(defs[i].first) << 32 | defs[i].era) << 64 |
                  SortKey(uint64_t(static_cast<uint32_t>(defs[i].kind)) << 32 | static_cast<uint32_t>(i));
        ordered = ordered && (i == 0 || keys[i - 1] < keys[i]);
    }
    if (ordered)
        return;
    StableSortSmall(keys.begin(), keys.end(), [](SortKey a, SortKey b) { return a < b; });
    sorted.resize(defs.size());
    // The low 32 bits of a key are the block's old place.
    for (size_t i = 0; i < keys.size(); ++i)
        sorted[i] = defs[static_cast<uint32_t>(keys[i])];
    // The former storage of `defs` stays in `sorted` for the next generator on this thread.
    defs.swap(sorted);
}

// Sizes, allocates and fills the packed buffer; false (the record unusable) without memory or
// when the counts exceed what a shape index holds.
bool BuildBlockGroups(std::vector<CityBlockDef>& defs, const std::vector<EraWeight>& weights, CityGeneratorArt& art)
{
    // Has to come first: counting and building both find their runs by comparing neighbours, and
    // the run ends stored by the one are used by the other.
    SortByGroupAndKind(defs);
    thread_local std::vector<GroupRun> runGroups;
    const uint64_t cornerRuns = CountGroups(defs, art, runGroups);
    uint64_t shapes = 0, blocks = 0;
    for (uint32_t g = 0; g < art.blockGroups.Count(); ++g)
    {
        const CityBlockGroup& group = art.blockGroups.ValueAt(g);
        if (group.shapeCount > UINT16_MAX)
            return false;
        shapes += group.shapeCount;
        blocks += group.blockCount;
    }
    // 64-bit sizes: the counts come from art files.
    const uint64_t distributionBytes = uint64_t(weights.size()) * sizeof(EraDistributionEntry);
    // The buffer holds the era distribution, the shapes, the block references and the filler
    // corners, in that order, each part starting at an offset aligned for its type.
    const uint64_t shapeOffset = AlignUp(distributionBytes, alignof(BlockShape));
    const uint64_t blockOffset = AlignUp(shapeOffset + shapes * sizeof(BlockShape), alignof(CityBlockRef));
    const uint64_t cornerOffset = AlignUp(blockOffset + blocks * sizeof(CityBlockRef), alignof(ZhqVector2));
    const uint64_t total = cornerOffset + cornerRuns * 4 * sizeof(ZhqVector2);
    if (total > (uint64_t(1) << 32))
        return false;
    // A failed allocation gives null here instead of an exception, so it is reported as an
    // unusable record like the other failures. At least one byte is asked for.
    art.packed.reset(new (std::nothrow) uint8_t[std::max<uint64_t>(total, 1)]);
    if (!art.packed)
        return false;
    art.packedSize = static_cast<size_t>(total);
    uint8_t* base = art.packed.get();

    auto* distribution = reinterpret_cast<EraDistributionEntry*>(base);
    for (size_t i = 0; i < weights.size(); ++i)
        distribution[i] = weights[i].entry;
    art.eraDistribution = weights.empty() ? nullptr : distribution;
    art.eraDistributionCount = static_cast<uint32_t>(weights.size());

    // Each group's shapes and references stand together, in table order, so that runs of
    // colliding keys still share one group.
    thread_local std::vector<GroupSlots> slots;
    // The list is kept between generators, so assign also clears the counters and corner codes the
    // last one left.
    slots.assign(art.blockGroups.Count(), GroupSlots{});
    auto* shapeCursor = reinterpret_cast<BlockShape*>(base + shapeOffset);
    auto* blockCursor = reinterpret_cast<CityBlockRef*>(base + blockOffset);
    for (uint32_t g = 0; g < art.blockGroups.Count(); ++g)
    {
        CityBlockGroup& group = art.blockGroups.ValueAt(g);
        group.key = art.blockGroups.KeyAt(g);
        // Every group gets its stretch of shapes and blocks before any run is built, because the
        // runs come in sorted order and may return to an earlier group.
        group.shapes = shapeCursor;
        group.blocks = blockCursor;
        group.shapeSet.Reserve(group.shapeCount);
        slots[g].shapes = shapeCursor;
        slots[g].blocks = blockCursor;
        shapeCursor += group.shapeCount;
        blockCursor += group.blockCount;
    }
    auto* corners = reinterpret_cast<ZhqVector2*>(base + cornerOffset);
    size_t begin = 0;
    // The runs cover the sorted defs without gaps, so each begins where the one before it ended.
    for (const GroupRun& run : runGroups)
    {
        BuildGroupRun(defs, begin, run.end, art.blockGroups.ValueAt(run.group), slots[run.group], corners);
        begin = run.end;
    }
    // Done only after all runs, as a group may gather shapes from several. The codes ORed from the
    // table cover standard outlines alone; once a group has any other shape, the set collects them
    // from its shapes instead.
    for (uint32_t g = 0; g < art.blockGroups.Count(); ++g)
    {
        BlockPlacer& shapeSet = art.blockGroups.ValueAt(g).shapeSet;
        if (slots[g].ownOutlines)
            shapeSet.CollectCornerCodes();
        else
            shapeSet.SetCornerCodes(slots[g].cornerCodes);
    }
    art.packedUsed = static_cast<size_t>(reinterpret_cast<uint8_t*>(corners) - base);
    return true;
}
} // namespace

const CityBlockKindInfo* FindCityBlockKind(int32_t kind)
{
    // Kind 0 returns the INVALID_BLOCK row, which has no outline; null is returned only for
    // numbers outside the table.
    return kind >= 0 && kind <= CityBlockKinds::kLast ? &kKinds[kind] : nullptr;
}

bool ReadLibraryCityBlock(const void* entry, CityBlockInfo& info)
{
    // The lookup and the kind check must both pass before the cast below, as the reference may
    // name an entry of another type.
    const LandmarkEntry* landmark = LandmarkOfReference(entry);
    if (!landmark || landmark->GetKind() != LandmarkEntry::kCityBlockKind)
        return false;
    const auto& block = static_cast<const CityBlockEntry&>(*landmark);
    info.kind = block.m_eShape;
    // Borrowed from the entry and not copied; a FILLER's shape later points at these same
    // vertices.
    info.outline = block.m_Obstruction.pPolygonVertices;
    info.outlineCount = block.m_Obstruction.nPolygonVertices;
    info.hasBounds = block.m_pBoundingBoxes && block.m_nModelCount > 0;
    // The bounds are the union of all model boxes in x and y, with the first box as the start.
    // Testing hasBounds in the condition keeps a missing box array from being read.
    for (uint32_t m = 0; info.hasBounds && m < block.m_nModelCount; ++m)
    {
        const ZhqBoundBox& box = block.m_pBoundingBoxes[m];
        const float low[2] = {box.m_v3Min.x, box.m_v3Min.y};
        const float high[2] = {box.m_v3Max.x, box.m_v3Max.y};
        for (int axis = 0; axis < 2; ++axis)
        {
            info.boundsMin[axis] = m == 0 ? low[axis] : std::min(info.boundsMin[axis], low[axis]);
            info.boundsMax[axis] = m == 0 ? high[axis] : std::max(info.boundsMax[axis], high[axis]);
        }
    }
    return true;
}

namespace LandmarkArtDefinitions
{
// Returns null when blocks or growth stages cannot be used, no block is left or the buffer cannot
// be built. The caller owns the result, whose shapes may still point into library entries.
std::unique_ptr<CityGeneratorArt> ReadCityGenerator(const ArtDefElement& element, CityBlockReader blocks)
{
    const GeneratorReader reader(element, blocks);
    // Working lists kept on the thread: a load reads many generators.
    thread_local std::vector<CityBlockDef> defs;
    thread_local std::vector<EraWeight> weights;
    // The lists keep their contents as well as their memory from the previous generator, so they
    // must be emptied first.
    defs.clear();
    weights.clear();
    auto generator = std::make_unique<CityGeneratorArt>();
    if (!reader.ReadCityBlocks(defs) || !reader.ReadGrowthStages(*generator))
        return nullptr;
    reader.ReadEraDistribution(weights);
    // Tested after the era distribution is read, so that its faults are reported even for a
    // generator that has no usable block.
    if (defs.empty())
        return nullptr;

    const ValueSet& fields = element.m_Fields;
    const FieldPass pass(fields, kGeneratorFields);
    generator->nameHash = NameHash(element);
    generator->mode = ParseCityGeneratorMode(StringOf(fields, pass[0], nullptr));
    // Reads a pair of numbers; a missing field gives 0 and 0, and so does one of another type,
    // which is reported too.
    auto range = [&](size_t slot, float* out) {
        const auto* value = OfType<AssetObjects::Coord2DValue>(fields, pass[slot], AssetObjects::ValueType::COORD2D);
        out[0] = value ? value->m_x : 0.0f;
        out[1] = value ? value->m_y : 0.0f;
    };
    range(1, generator->blockHeightRange);
    range(2, generator->spineLengthRange);
    range(3, generator->spineWidthRange);
    generator->blockMaxVariation = FloatOf(fields, pass[4], 0.0f);
    // Comes last, when the record's plain fields are filled; on failure the partly built record is
    // freed with the pointer.
    if (!BuildBlockGroups(defs, weights, *generator))
        return nullptr;
    return generator;
}
} // namespace LandmarkArtDefinitions
