/*
 * Checks how mods are ordered by their dependencies, how load-order texts become numbers, and when
 * a set of mods may be enabled or disabled. The sorting and parsing cases call free functions on
 * plain values. The rest run against a started framework: mods go straight into its database,
 * relationship rows are added by SQL, and the answers are read back through the framework or its
 * association service. In those answers 0 means the change is allowed, 2 that two versions of one
 * mod id collide, and 3 that a dependency is not met.
 */
#include "ModFixtures.h"
#include "ModdingTestSupport.h"

#include "Database/Database.h"
#include "Modding/Framework.h"
#include "Modding/LoadOrder.h"
#include "Modding/ModAssociationService.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
using namespace ModdingTests;
using Modding::RowIdList;

// Input mods 1..n named A.. in order; targets by letter.
struct SortCase
{
    const char* name;
    RowIdList mods;
    // Runs parallel to mods: targets[i] lists the row ids that mods[i] needs placed before it.
    // They are ids, not positions in the input.
    std::vector<RowIdList> targets;
    RowIdList expected;
};

TEST(SortByDependencies, Cases)
{
    // A dependency comes before the mod that names it, and mods free of constraints keep their
    // input order. In the second case A waits for B, and B waits for C and D, so {1, 2, 3, 4}
    // becomes {3, 4, 2, 1}. Targets outside the input are ignored, a repeated mod is placed once,
    // and a cycle does not drop a mod.
    const SortCase cases[] = {
        {"chain A->B->C", {1, 2, 3}, {{2}, {3}, {}}, {3, 2, 1}},
        {"A->B, B->C and D", {1, 2, 3, 4}, {{2}, {3, 4}, {}, {}}, {3, 4, 2, 1}},
        {"targets outside the input", {1, 2}, {{7}, {1, 9}}, {1, 2}},
        {"duplicated input", {2, 1, 2}, {{1}, {}, {1}}, {1, 2}},
        {"cycle A<->B, D->A", {1, 2, 4}, {{2}, {1}, {1}}, {1, 2, 4}},
        {"self reference", {1, 2}, {{1}, {1}}, {1, 2}},
        {"empty", {}, {}, {}},
    };
    for (const SortCase& c : cases)
    {
        // Starts with a stray id so that a sort which appends to the output, instead of replacing
        // it, fails even for the empty case.
        RowIdList ordered{99};
        Modding::SortByDependencies(ordered, c.mods, c.targets);
        EXPECT_EQ(ordered, c.expected) << c.name;
    }
}

TEST(SortByDependencies, RandomAcyclicGraphsRespectEveryEdge)
{
    // The constant seed gives the same number sequence on each run, so a graph number printed by a
    // failure can be looked at again.
    std::mt19937 random(20260317);
    for (int graph = 0; graph < 200; ++graph)
    {
        const uint32_t n = 1 + random() % 12;
        // Edges only from a higher to a lower rank make the graph acyclic; the input order is a
        // shuffle of the ranks.
        RowIdList mods;
        for (uint32_t i = 1; i <= n; ++i)
            mods.push_back(i);
        std::shuffle(mods.begin(), mods.end(), random);
        std::vector<RowIdList> targets(n);
        // Ids double as ranks: a mod with id 5 may only depend on 1 to 4, each with a chance of
        // about one in three, so no path can lead back to it.
        for (uint32_t i = 0; i < n; ++i)
            for (uint32_t other = 1; other < mods[i]; ++other)
                if (random() % 3 == 0)
                    targets[i].push_back(other);
        RowIdList ordered;
        Modding::SortByDependencies(ordered, mods, targets);
        ASSERT_EQ(ordered.size(), n);
        // Indexed by mod id, which starts at 1, hence the extra slot. SIZE_MAX marks a mod not
        // placed yet, which is how a second placement is noticed.
        std::vector<size_t> at(n + 1, SIZE_MAX);
        for (size_t i = 0; i < ordered.size(); ++i)
        {
            ASSERT_EQ(at[ordered[i]], SIZE_MAX) << "placed twice";
            at[ordered[i]] = i;
        }
        for (uint32_t i = 0; i < n; ++i)
            for (uint32_t target : targets[i])
                EXPECT_LT(at[target], at[mods[i]]) << "graph " << graph;
    }
}

TEST(ParseLoadOrder, Cases)
{
    // Leading blanks and one sign are accepted, and reading stops at the first character that is
    // not a digit, so " -5x" gives -5 and "\t 3 4" gives 3. Text without leading digits gives 0. A
    // number outside 32 bits also gives 0 and is not clamped: 2147483647 is kept, 2147483648 is
    // not.
    const std::pair<const char*, int32_t> cases[] = {
        {"10", 10},
        {" -5x", -5},
        {"+7", 7},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"99999999999", 0},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"2147483648", 0},
        {"\t 3 4", 3},
        {"x5", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Modding::ParseLoadOrder(c.first), c.second) << '"' << c.first << '"';
}

// Mods stored as discovery would leave them, with relationships added by hand.
class AssociationTest : public FrameworkFixture
{
protected:
    // The base set-up has to run first, since it provides m_framework. The association service is
    // handed over before Start so that it is in place when the framework starts.
    void SetUp() override
    {
        FrameworkFixture::SetUp();
        m_framework->SetModAssociationService(new Modding::ModAssociation());
        ASSERT_TRUE(Start());
    }

    uint32_t Add(const std::string& id, bool enabled, int32_t version = 1)
    {
        // The folder name holds id and version, so two versions of one mod get separate paths:
        // A1/A.modinfo and A2/A.modinfo.
        FixtureMod mod{m_folder + "/" + id + std::to_string(version) + "/" + id + ".modinfo", id, version, enabled};
        const uint32_t row = StoreFixtureMod(m_framework->GetDatabase(), mod).modRowId;
        EXPECT_NE(row, 0u);
        return row;
    }

    // The other mod is named by its mod id, not its row id, so a relationship can point at a mod
    // that was never stored. The values are pasted into the SQL text and must not contain quotes.
    void Relate(uint32_t mod, const char* relationship, const std::string& other)
    {
        const std::string sql = "INSERT INTO ModRelationships VALUES(" + std::to_string(mod) + ", '" + relationship +
                                "', '" + other + "', 'T " + other + "')";
        ASSERT_TRUE(m_framework->GetDatabase()->Execute(sql.c_str()));
    }

    RowIdList Enabled()
    {
        RowIdList mods;
        m_framework->ListEnabledMods(mods);
        return mods;
    }

    Modding::ModAssociationService& Association() { return *m_framework->GetModAssociationService(); }
};

std::vector<uint32_t> RowIds(const Modding::ModRelationshipList& records)
{
    std::vector<uint32_t> ids;
    for (const auto& record : records)
        ids.push_back(record.modRowId);
    return ids;
}

TEST_F(AssociationTest, CheckModSetCases)
{
    const uint32_t a = Add("A", false), b = Add("B", false), c = Add("C", false);
    const uint32_t e = Add("E", false), e2 = Add("E", false, 2);
    Relate(a, "Depends", "B");
    Relate(c, "Depends", "Missing");
    Modding::ModRelationshipList problems, dependents;

    EXPECT_EQ(Association().CheckModSet({a, b}, &problems, &dependents), 0);
    EXPECT_TRUE(problems.empty());

    // Of two versions in one set the later one is reported, both as the problem and as the
    // dependent.
    EXPECT_EQ(Association().CheckModSet({e, e2}, &problems, &dependents), 2);
    EXPECT_EQ(RowIds(problems), RowIdList{e2});
    EXPECT_EQ(RowIds(dependents), RowIdList{e2});

    problems.clear(), dependents.clear();
    // The missing mod has no row to point at, so the problem is recognised by the id and title
    // written in the relationship.
    EXPECT_EQ(Association().CheckModSet({c}, &problems, &dependents), 3);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].otherModId, "Missing");
    EXPECT_EQ(problems[0].otherModTitle, "T Missing");
    EXPECT_EQ(RowIds(dependents), RowIdList{c});

    // A needs B, which is not in the set.
    problems.clear(), dependents.clear();
    // Unlike the missing mod above, B is stored, so the problem carries its row id. Being stored
    // is not enough: it has to be in the set.
    EXPECT_EQ(Association().CheckModSet({a}, &problems, &dependents), 3);
    EXPECT_EQ(RowIds(problems), RowIdList{b});
    EXPECT_EQ(RowIds(dependents), RowIdList{a});
    // Both lists are optional; the code is the same without them.
    EXPECT_EQ(Association().CheckModSet({a}, nullptr, nullptr), 3);
}

TEST_F(AssociationTest, RecursiveWalksAreDepthFirstAndEndOnCycles)
{
    const uint32_t a = Add("A", false), b = Add("B", false), c = Add("C", false), d = Add("D", false);
    Relate(a, "Depends", "B");
    Relate(a, "Depends", "D");
    Relate(b, "Depends", "C");
    Relate(c, "Depends", "A"); // a cycle back to the start
    Relate(d, "Depends", "C");
    Modding::ModRelationshipList records;
    ASSERT_TRUE(Association().GetDependencies(a, records, true));
    std::vector<std::string> ids;
    for (const auto& record : records)
        ids.push_back(record.otherModId);
    // B, then B's C, then C's A (not walked again), then D, then D's C (not walked again).
    EXPECT_EQ(ids, (std::vector<std::string>{"B", "C", "A", "D", "C"}));
    // These records describe the mods by id only: modRowId stays 0 in all five, whereas
    // CheckModSet fills it in for a stored mod.
    EXPECT_EQ(RowIds(records), RowIdList(5, 0u));

    // Without recursion only A's own two entries, B and D, are returned.
    records.clear();
    ASSERT_TRUE(Association().GetDependencies(a, records, false));
    EXPECT_EQ(records.size(), 2u);
    // Two mods naming each other still end.
    EXPECT_EQ(Association().CheckModSet({a, b, c, d}, nullptr, nullptr), 0);

    // This service was never initialized with a framework, so its query reports failure.
    Modding::ModAssociation unprepared;
    EXPECT_FALSE(unprepared.GetReferences(a, records, true));
}

TEST_F(AssociationTest, EnableWithAndWithoutDependencies)
{
    const uint32_t a = Add("A", false), b = Add("B", false);
    Relate(a, "Depends", "B");
    // Without leave to enable dependencies the call is refused as a whole, and A is not left
    // enabled on its own.
    EXPECT_FALSE(m_framework->EnableMod(a, false));
    EXPECT_TRUE(Enabled().empty());
    // The check counts B as part of the change, so it answers 0 although B is still disabled.
    EXPECT_EQ(m_framework->CanEnableMod(a, true, nullptr, nullptr), 0);
    EXPECT_TRUE(m_framework->EnableMod(a, true));
    EXPECT_EQ(Enabled(), (RowIdList{a, b}));

    // B cannot go while A is enabled; the dependent list names A.
    Modding::ModRelationshipList problems, dependents;
    EXPECT_EQ(m_framework->CanDisableMod(b, &problems, &dependents), 3);
    EXPECT_EQ(RowIds(problems), RowIdList{b});
    EXPECT_EQ(RowIds(dependents), RowIdList{a});
    EXPECT_FALSE(m_framework->DisableMod(b));
    // Taken together they may go: once both are out, no enabled mod is left that needs B.
    EXPECT_TRUE(m_framework->DisableMods({a, b}));
    EXPECT_TRUE(Enabled().empty());
}

TEST_F(AssociationTest, TwoVersionsOfOneModIdCannotBeEnabledTogether)
{
    const uint32_t one = Add("A", true), two = Add("A", false, 2);
    EXPECT_EQ(m_framework->CanEnableMod(two, false, nullptr, nullptr), 2);
    EXPECT_FALSE(m_framework->EnableMod(two, false));
    EXPECT_EQ(Enabled(), RowIdList{one});
}

TEST_F(AssociationTest, WithoutAssociationService)
{
    const uint32_t a = Add("A", true), b = Add("B", true), a2 = Add("A", false, 2);
    Relate(a, "Depends", "B");
    m_framework->SetModAssociationService(nullptr);
    // Dependencies are not looked at without the service, so B may go although A needs it. The
    // clash of two versions is still found, and A passes although B is now disabled.
    EXPECT_EQ(m_framework->CanDisableMod(b, nullptr, nullptr), 0);
    EXPECT_TRUE(m_framework->DisableMod(b));
    EXPECT_EQ(m_framework->CanEnableMod(a2, false, nullptr, nullptr), 2);
    EXPECT_EQ(m_framework->CanEnableMod(a, false, nullptr, nullptr), 0);
}

TEST_F(AssociationTest, DisableWithoutItsProcedureFails)
{
    const uint32_t a = Add("A", true);
    ASSERT_TRUE(m_framework->GetDatabase()->Execute(
        "DELETE FROM StoredProcedures WHERE Context = 'Modding' AND Name = 'DisableModByModRowId'"));
    // The procedure set prepared it at start: a fresh set sees it gone.
    m_framework->Shutdown();
    ASSERT_TRUE(Start());
    EXPECT_FALSE(m_framework->DisableMod(a));
}

TEST_F(AssociationTest, SettingsInLoadOrderThenDependencyOrder)
{
    Modding::ModAssociationService& association = Association();
    (void)association;
    Database::IDatabaseConnection1* db = m_framework->GetDatabase();
    FixtureMod a{m_folder + "/A/A.modinfo", "A", 1, true};
    // The load orders come out as 0 (no property), 10, -1 and 0 ("abc" has no digits). B's two
    // settings are both 0, as 99999999999 does not fit in 32 bits.
    a.settings = {{"A1", "MapScript", {}, {}},
                  {"A10", "MapScript", {{"LoadOrder", "10"}}, {}},
                  {"Aneg", "MapScript", {{"LoadOrder", " -1x"}}, {}},
                  {"Abad", "MapScript", {{"LoadOrder", "abc"}}, {}}};
    FixtureMod b{m_folder + "/B/B.modinfo", "B", 1, true};
    b.settings = {{"B1", "MapScript", {}, {}}, {"Bbig", "MapScript", {{"LoadOrder", "99999999999"}}, {}}};
    const StoredMod sa = StoreFixtureMod(db, a), sb = StoreFixtureMod(db, b);
    Relate(sa.modRowId, "Depends", "B");

    RowIdList settings;
    // A is passed first on purpose: B's settings can then precede A's only because of the
    // dependency.
    m_framework->ListSettings({sa.modRowId, sb.modRowId}, settings);
    // -1 first; then load order 0 with B's settings before A's; then 10.
    const RowIdList expected{sa.settings[2], sb.settings[0], sb.settings[1],
                             sa.settings[0], sa.settings[3], sa.settings[1]};
    EXPECT_EQ(settings, expected);

    // Without a properties service every load order is 0.
    m_framework->SetPropertiesService(nullptr);
    settings.clear();
    m_framework->ListSettings({sa.modRowId, sb.modRowId}, settings);
    EXPECT_EQ(settings, (RowIdList{sb.settings[0], sb.settings[1], sa.settings[0], sa.settings[1], sa.settings[2],
                                   sa.settings[3]}));
}
} // namespace
