// City generators: growth stages, era bands with cumulative weights, block groups by culture (or
// aurevant) and era with their shapes, and the filler rectangles.
#include "Graphics/WorldView/Landmarks/LandmarkArtDiagnostics.h"
#include "Graphics/WorldView/Landmarks/Tests/LandmarkArtBuilders.h"
#include "Graphics/WorldView/Landmarks/Tests/LandmarkArtFixture.h"
#include "Graphics/WorldView/Terrain/Tests/ArtFixtures.h"
#include "Platform/TextHash.h"

#include <gtest/gtest.h>

#include <functional>

namespace GeneratorArtTests
{
namespace A = ArtFixtures;

// Names are compared by this hash: the generator is found by the hash of "Gen", and a block group
// by the xor of its culture (or aurevant) hash and its era hash. Xor is symmetric, so the two may
// be given in either order.
uint32_t H(const std::string& text)
{
    return Platform::HashString(text.c_str());
}

// A null era leaves the era reference out of the element altogether instead of writing an empty
// one. That is how the block without an era in the block group test is made.
std::string Block(const std::string& name, const char* culture, const char* era, const std::string& asset)
{
    return A::Element(name, A::Ref("Tag_Culture", "Culture", culture) + (era ? A::Ref("Tag_Era", "ArtEra", era) : "") +
                                A::Entry("Asset_CityBlock", asset));
}
std::string Blocks(const std::string& elements)
{
    return A::Collection("Block", elements);
}
// Names and areas follow the position in the list, not the population: {9, 1} gives S0 with
// population 9 and area 10, then S1 with population 1 and area 20. Populations can therefore be
// handed over unsorted, and an order seen after loading comes from the loader.
std::string Stages(const std::vector<int32_t>& populations)
{
    std::string elements;
    for (size_t i = 0; i < populations.size(); ++i)
        elements += A::Element("S" + std::to_string(i), A::Int("Var_Population", populations[i]) +
                                                            A::Float("Var_CityArea", 10.0f * float(i + 1)));
    return A::Collection("GrowthStage", elements);
}
// The order from the centre is a field of its own, independent of the target's place in the list,
// so a test can write targets in one order and expect another. A null era leaves the reference
// out.
std::string Target(const std::string& name, const char* era, float weight, int32_t order)
{
    return A::Element(name, (era ? A::Ref("Era", "ArtEra", era) : "") + A::Float("Weight", weight) +
                                A::Int("OrderFromCenter", order));
}
std::string Band(const std::string& name, const char* era, const std::string& targets)
{
    return A::Element(name, era ? A::Ref("Era", "ArtEra", era) : "", A::Collection("Distribution", targets));
}
// One valid block, enough to keep a generator from being dropped. Tests about stages or era bands
// put it in front of their own children so that a missing generator can be blamed on those
// children.
const std::string kSquare = Blocks(Block("B", "PLAIN", "ERA_ANCIENT", "CB1_Square"));

// The culture documents come first, then the globals, then one generator whose children are the
// caller's text. Its name "Gen" is also what Loaded looks up and what the distribution reports end
// with, so the three have to change together.
std::vector<std::string> Documents(const std::string& children)
{
    const std::string globals =
        A::Collection("Globals", A::Element("G", A::Entry("Asset_HeroBuildingError", "HeroError") +
                                                     A::Entry("Asset_AttachmentBaseError", "BaseError") +
                                                     A::Entry("Asset_SubAttachmentBaseError", "SubError")));
    std::vector<std::string> documents = LandmarkArtBuilders::CultureDocuments();
    documents.push_back(A::Document("Landmarks", globals));
    documents.push_back(A::Document("CityGenerators", A::Collection("Generator", A::Element("Gen", "", children))));
    return documents;
}

struct Loaded
{
    // The change runs between Read and Load: the entries it looks up come from reading the
    // documents, and the load must already see the altered bounds. A failed read is an EXPECT
    // because GoogleTest's fatal assertions return from the function and cannot be used in a
    // constructor.
    explicit Loaded(const std::string& children, const std::function<void(LandmarkArtFixture::Art&)>& change = {})
        : art(Documents(children))
    {
        EXPECT_TRUE(art.Read());
        if (change)
            change(art);
        // Counted directly before the load, so Reports() gives what this load added and nothing
        // from earlier tests in the same process.
        reports = LandmarkArtDiagnostics::ReportCount();
        LandmarkArtDefinitions::Load(data, art.Set(), nullptr, LandmarkArtFixture::StandInReaders());
    }
    ~Loaded() { data.Clear(); }
    // Null when the load dropped the generator. The pointer leads into data, which the destructor
    // clears, so it must not outlive this object.
    const CityGeneratorArt* Generator() const { return data.FindGenerator(H("Gen")); }
    std::vector<std::string> Reports() const { return LandmarkArtDiagnostics::SummariesSince(reports); }
    LandmarkArtFixture::Art art;
    LandmarkArtData data;
    uint32_t reports = 0;
};

TEST(LandmarkGeneratorArt, GrowthStagesAreSortedAndMustBeDistinct)
{
    struct Case
    {
        const char* name;
        std::vector<int32_t> populations;
        std::vector<int32_t> sorted; // empty: no generator
    };
    const Case cases[] = {
        {"four stages, sorted by population", {9, 1, 5, 3}, {1, 3, 5, 9}},
        {"one stage", {4}, {4}},
        {"five stages give none", {1, 2, 3, 4, 5}, {}},
        {"equal populations give none", {3, 7, 3}, {}},
        {"no stages give none", {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // With no populations the GrowthStage collection is missing from the document, not present
        // and empty.
        Loaded f(kSquare + (c.populations.empty() ? "" : Stages(c.populations)));
        const CityGeneratorArt* generator = f.Generator();
        if (c.sorted.empty())
        {
            EXPECT_EQ(generator, nullptr);
            continue;
        }
        ASSERT_NE(generator, nullptr);
        // Asserted before the loop, because a wrong count would let the loop compare stages that
        // were not filled.
        ASSERT_EQ(generator->growthStageCount, c.sorted.size());
        for (size_t i = 0; i < c.sorted.size(); ++i)
            EXPECT_EQ(generator->growthStages[i].population, c.sorted[i]);
    }
    // The one stage is valid here, so the missing blocks are the sole reason for the generator to
    // go.
    Loaded none(Stages({1}));
    EXPECT_EQ(none.Generator(), nullptr) << "a generator without blocks is dropped";
}

TEST(LandmarkGeneratorArt, BlockGroupsAndTheirShapes)
{
    // Ten blocks go in and four are refused: Zero, Past, Gone and NoEra. Of the six that remain,
    // the three squares share a group, the two fillers differ by era, and the wedge is filed under
    // both aurevants of its culture, which makes five groups.
    const std::string blocks = Blocks(
        Block("W", "NORTH", "ERA_ANCIENT", "CB4_Wedge") + Block("S1", "PLAIN", "ERA_ANCIENT", "CB1_A") +
        Block("S2", "PLAIN", "ERA_ANCIENT", "CB1_B") + Block("S3", "PLAIN", "ERA_ANCIENT", "CB1_C") +
        Block("F0", "PLAIN", "ERA_MEDIEVAL", "CB9_Tall") + Block("F1", "PLAIN", "ERA_MODERN", "CB10_Tiny") +
        Block("Zero", "PLAIN", "ERA_ANCIENT", "CB0_Invalid") + Block("Past", "PLAIN", "ERA_ANCIENT", "CB17_Past") +
        Block("Gone", "PLAIN", "ERA_ANCIENT", "MISSING_Block") + Block("NoEra", "PLAIN", nullptr, "CB1_D"));
    Loaded f(blocks + Stages({1}), [](LandmarkArtFixture::Art& art) {
        LandmarkArtFixture::StandInEntry& tall = *art.Block("CB9_Tall"); // 10 x 10.2
        tall.block.boundsMin[1] = -5.1f;
        tall.block.boundsMax[1] = 5.1f;
        LandmarkArtFixture::StandInEntry& tiny = *art.Block("CB10_Tiny"); // 1 x 1
        tiny.block.boundsMin[0] = tiny.block.boundsMin[1] = 2.0f;
        tiny.block.boundsMax[0] = tiny.block.boundsMax[1] = 3.0f;
    });
    const CityGeneratorArt* generator = f.Generator();
    ASSERT_NE(generator, nullptr);
    EXPECT_EQ(generator->blockGroups.Count(), 5u) << "VLQ_A, VLQ_B and PLAIN ancient, PLAIN medieval and modern";

    // A wedge of a culture with two aurevants: four blocks in two groups, each with the wedge
    // and its mirror.
    for (const char* aurevant : {"VLQ_A", "VLQ_B"})
    {
        SCOPED_TRACE(aurevant);
        // The culture NORTH itself has no group. A culture with aurevants is found through each of
        // them, so the lookup starts from the aurevant's hash.
        const CityBlockGroup* group = generator->blockGroups.Find(H(aurevant) ^ H("ERA_ANCIENT"));
        ASSERT_NE(group, nullptr);
        ASSERT_EQ(group->blockCount, 2u);
        ASSERT_EQ(group->shapeCount, 2u);
        EXPECT_EQ(group->shapes[0].points, FindCityBlockKind(CityBlockKinds::kWedge)->outline);
        EXPECT_EQ(group->shapes[1].points, FindCityBlockKind(CityBlockKinds::kWedgeRight)->outline);
        EXPECT_EQ(group->shapes[0].flags, 0u);
        EXPECT_EQ(group->shapes[1].flags, 1u) << "the mirrored wedge";
        // The mirrored block names the same model entry as the plain one; what differs is the
        // outline and the flag of its shape.
        EXPECT_EQ(group->blocks[0].entry, group->blocks[1].entry);
        EXPECT_EQ(group->shapeClasses, 1u);
        EXPECT_TRUE(group->shapeSet.HasSlots(1));
    }

    // Three squares share the kind table's one shape.
    const CityBlockGroup* squares = generator->blockGroups.Find(H("PLAIN") ^ H("ERA_ANCIENT"));
    ASSERT_NE(squares, nullptr);
    ASSERT_EQ(squares->blockCount, 3u);
    ASSERT_EQ(squares->shapeCount, 1u);
    EXPECT_EQ(squares->shapes[0].symmetry, 2u);
    EXPECT_EQ(squares->shapes[0].points, FindCityBlockKind(CityBlockKinds::kSquare)->outline);
    for (uint32_t b = 0; b < 3; ++b)
        EXPECT_EQ(squares->blocks[b].shapeIndex, 0u);

    // Fillers get a rectangle around their bounds, half a unit larger, at least 4.5 a side,
    // made square (symmetry 2) when the sides are within 5 % of each other.
    struct Filler
    {
        const char* era;
        float side;
        float centre;
    };
    // Worked sides: the tall block is 10 by 10.2, grows to 10.5 by 10.7, and as these are within 5
    // % both sides become 10.7. The tiny one grows from 1 to 1.5 and is raised to 4.5, still
    // centred on the middle of 2 and 3.
    for (const Filler& filler : {Filler{"ERA_MEDIEVAL", 10.7f, 0.0f}, Filler{"ERA_MODERN", 4.5f, 2.5f}})
    {
        SCOPED_TRACE(filler.era);
        const CityBlockGroup* group = generator->blockGroups.Find(H("PLAIN") ^ H(filler.era));
        ASSERT_NE(group, nullptr);
        ASSERT_EQ(group->shapeCount, 1u);
        const BlockShape& shape = group->shapes[0];
        ASSERT_EQ(shape.vertexCount, 4u);
        EXPECT_EQ(shape.symmetry, 2u);
        EXPECT_NEAR(shape.points[2].x - shape.points[0].x, filler.side, 1e-5f);
        EXPECT_NEAR(shape.points[2].y - shape.points[0].y, filler.side, 1e-5f);
        EXPECT_NEAR((shape.points[0].x + shape.points[2].x) * 0.5f, filler.centre, 1e-5f);
        EXPECT_EQ(group->shapeClasses, 4u);
    }
    EXPECT_LE(generator->packedUsed, generator->packedSize);

    // The standard outlines' corner codes are found once for all generators; every group's
    // codes must be those its own shapes give.
    for (uint32_t g = 0; g < generator->blockGroups.Count(); ++g)
    {
        const CityBlockGroup& group = generator->blockGroups.ValueAt(g);
        // A new placer gets the group's shapes in the group's order and collects the codes after
        // the last one. The check for an empty list keeps two empty results from passing as equal.
        BlockPlacer fresh;
        for (uint32_t s = 0; s < group.shapeCount; ++s)
            fresh.AddShape(&group.shapes[s], 1);
        fresh.CollectCornerCodes();
        EXPECT_FALSE(fresh.CornerCodes().empty()) << "group " << g;
        EXPECT_EQ(group.shapeSet.CornerCodes(), fresh.CornerCodes()) << "group " << g;
    }

    const std::vector<std::string> reports(4, "InvalidCityGenBlock-");
    std::vector<std::string> made = f.Reports();
    // Cuts each report after its first dash, so the count and the kind are compared but not the
    // block named. A report without a dash becomes an empty string, since npos + 1 is 0, and then
    // fails the comparison.
    for (std::string& report : made)
        report = report.substr(0, report.find('-') + 1);
    EXPECT_EQ(made, reports) << "kinds 0 and 17, an unresolved entry and a block without an era";
}

TEST(LandmarkGeneratorArt, EraBandsTakeCumulativeWeightsInOrderFromTheCentre)
{
    // Ancient adds up to 4. By order from the centre, T2 ends at 1/4 = 0.25, T3 at 3/4 = 0.75 and
    // T1 at 4/4 = 1. In the last band X1 has no era and is left out before the sum, so X2 alone
    // gives 3/3 = 1.
    const std::string bands = A::Collection(
        "EraDistribution",
        Band("Ancient", "ERA_ANCIENT",
             Target("T1", "ERA_A", 1.0f, 2) + Target("T2", "ERA_B", 1.0f, 0) + Target("T3", "ERA_C", 2.0f, 1)) +
            Band("Zero", "ERA_MEDIEVAL", Target("Z1", "ERA_A", 0.0f, 0) + Target("Z2", "ERA_B", 0.0f, 1)) +
            Band("Negative", "ERA_MODERN", Target("N1", "ERA_A", -1.0f, 0) + Target("N2", "ERA_B", 0.5f, 1)) +
            Band("Unnamed", nullptr, Target("U1", "ERA_A", 1.0f, 0)) +
            Band("NoTarget", "ERA_FUTURE", Target("X1", nullptr, 1.0f, 0) + Target("X2", "ERA_A", 3.0f, 1)));
    Loaded f(kSquare + Stages({1}) + bands);
    const CityGeneratorArt* generator = f.Generator();
    ASSERT_NE(generator, nullptr);
    struct Entry
    {
        const char* cityEra;
        const char* targetEra;
        float cumulative;
    };
    const Entry expected[] = {
        {"ERA_ANCIENT", "ERA_B", 0.25f}, {"ERA_ANCIENT", "ERA_C", 0.75f}, {"ERA_ANCIENT", "ERA_A", 1.0f},
        {"ERA_MEDIEVAL", "ERA_A", 0.5f}, {"ERA_MEDIEVAL", "ERA_B", 1.0f}, // zero total: equal bands
        {"ERA_MODERN", "ERA_A", 0.5f},   {"ERA_MODERN", "ERA_B", 1.0f},   // negative total: equal bands
        {"ERA_FUTURE", "ERA_A", 1.0f},
    };
    // The bands lie one after another in a single flat array, in the order of the document. A
    // dropped band or target leaves no gap, which is why Unnamed and X1 have no line in the
    // expected table.
    ASSERT_EQ(generator->eraDistributionCount, std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        SCOPED_TRACE(i);
        const EraDistributionEntry& entry = generator->eraDistribution[i];
        EXPECT_EQ(entry.cityEra, H(expected[i].cityEra));
        EXPECT_EQ(entry.targetEra, H(expected[i].targetEra));
        EXPECT_FLOAT_EQ(entry.cumulativeWeight, expected[i].cumulative);
    }
    const std::vector<std::string> reports(4, "InvalidCityGenDistribution-Gen");
    EXPECT_EQ(f.Reports(), reports) << "the zero and negative totals, the band without an era, the target without one";
}
} // namespace GeneratorArtTests
