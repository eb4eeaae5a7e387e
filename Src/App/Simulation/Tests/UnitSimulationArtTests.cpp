/*
 * Exercises the tables that turn art definitions into operation activities, improvement activities
 * and unit cultures. The operation tests merge test documents into an ArtDefSet and configure a
 * local UnitSimulationArt, whereas the culture tests go through the UnitCultureConsumer singleton,
 * which fills the shared UnitCultureMap. Further tests read the base game's art from disk, push
 * malformed art through ArtDefManager and check the registered consumers. Whatever fills a
 * singleton has to empty it afterwards, since gtest may run the tests in one process.
 */
#include "App/Simulation/Tests/SimulationArtTestSupport.h"
#include "App/Simulation/UnitCombatArt.h"
#include "App/Simulation/UnitCultureMap.h"
#include "App/Simulation/UnitSimulationArt.h"
#include "GameCore/GameCore_Hash.h"
#include "Graphics/ArtDefs/ArtDefManager.h"
#include "Graphics/WorldView/Units/UnitArtDefinitions.h"
#include "Platform/TextHash.h"
#include "Platform/Utf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>

using namespace AppSimulation;

namespace
{
// Hash for operation, activity, improvement and aurevant names. Culture names are expected as
// Platform::HashString values instead, so choose by the kind of name when adding a case.
uint32_t G(const char* name)
{
    return GameCore::MakeHash(name);
}

class UnitSimulationArtTest : public ::testing::Test
{
protected:
    // A fatal assertion in SetUp keeps gtest from running the test body, so no test below works on
    // a set that failed to merge.
    void SetUp() override
    {
        ASSERT_TRUE(ArtTest::MergeDocuments(
            SimulationArtTest::DataFiles({"UnitOperations.artdef", "Improvements.artdef"}), set));
        art.Configure(set);
    }

    // Declared before art, so the set is destroyed after the tables that were configured from it.
    AssetObjects::ArtDefSet set;
    UnitSimulationArt art;
};

// Present operations expose three hashes; an operation without an activity is not entered at all,
// so the lookup gives null rather than an entry with zeros.
TEST_F(UnitSimulationArtTest, OperationsReadTheirActivities)
{
    struct Case
    {
        const char* operation;
        bool present;
        uint32_t activity;
        uint32_t targetType;
        uint32_t defaultActivity;
    };
    // The two optional fields mark "none" differently: a missing target type is 0, a missing
    // default activity is 0xFFFFFFFF. Code that tests both against the same value would take one
    // of them for a real hash.
    const Case cases[] = {
        {"UNITOPERATION_BUILD", true, G("ACTIVITY_BUILD"), G("IMPROVEMENT"), G("ACTIVITY_WORK")},
        {"UNITOPERATION_EMPTY", true, G("ACTIVITY_WAIT"), 0u, 0xFFFFFFFFu}, // empty strings
        {"UNITOPERATION_SILENT", false, 0, 0, 0},                           // no "Activity"
    };
    for (const Case& c : cases)
    {
        const UnitOperationArt* operation = art.FindOperation(G(c.operation));
        // Fatal on purpose: a wrong presence ends the test here, so the null check below lets
        // through only rows that expect no entry.
        ASSERT_EQ(operation != nullptr, c.present) << c.operation;
        if (operation == nullptr)
            continue;
        EXPECT_EQ(operation->ActivityHash, c.activity) << c.operation;
        EXPECT_EQ(operation->TargetTypeHash, c.targetType) << c.operation;
        EXPECT_EQ(operation->DefaultTargetActivityHash, c.defaultActivity) << c.operation;
    }
}

// Entries stay in a vector, not a map, so two with the same activity are both kept and the search
// has to return the earlier one.
TEST_F(UnitSimulationArtTest, ImprovementActivitiesKeepOrderAndTheFirstMatchWins)
{
    const std::vector<ImprovementActivityArt>* farm = art.FindImprovementActivities(G("IMPROVEMENT_FARM"));
    ASSERT_NE(farm, nullptr);
    ASSERT_EQ(farm->size(), 2u) << "the activity without XRef is left out";
    // A sentinel rather than 0, so a successful lookup must really write the result and a failed
    // one must really leave it alone.
    uint32_t xref = 7;
    EXPECT_TRUE(UnitSimulationArt::FindXRef(*farm, G("ACTIVITY_BUILD"), xref));
    EXPECT_EQ(xref, G("ACTIVITY_TILL")) << "first of two equal activities";
    xref = 7;
    EXPECT_FALSE(UnitSimulationArt::FindXRef(*farm, G("ACTIVITY_PLANT"), xref));
    EXPECT_EQ(xref, 7u) << "untouched when none";
    // An improvement with no usable activity has no entry, so callers see null and never an empty
    // vector from these two names.
    EXPECT_EQ(art.FindImprovementActivities(G("IMPROVEMENT_MINE")), nullptr) << "no string XRef, no entry";
    EXPECT_EQ(art.FindImprovementActivities(G("IMPROVEMENT_BARE")), nullptr);
}

// Only kOperationActivity is resolved; other activities come back as given. Resolution tries the
// target's own activity for the operation, then the operation's default, and otherwise returns
// kOperationActivity unchanged.
TEST_F(UnitSimulationArtTest, ResolvingAnActivity)
{
    const uint32_t operation = UnitSimulationArt::kOperationActivity;
    struct Case
    {
        const char* label;
        uint32_t activity;
        const char* operation;
        const char* target;
        uint32_t expected;
    };
    // Traced for UNITOPERATION_BUILD, whose activity is ACTIVITY_BUILD: the farm lists that
    // activity with ACTIVITY_TILL, so TILL is the answer. The bare improvement has no list, so the
    // default ACTIVITY_WORK is used. UNITOPERATION_EMPTY has target type 0, so the farm is no
    // help, and its 0xFFFFFFFF default must not leak out as an activity.
    const Case cases[] = {
        {"not the operation activity", G("ACTIVITY_SLEEP"), "UNITOPERATION_BUILD", "IMPROVEMENT_FARM",
         G("ACTIVITY_SLEEP")},
        {"unknown operation", operation, "UNITOPERATION_NONE", "IMPROVEMENT_FARM", operation},
        {"target's activity", operation, "UNITOPERATION_BUILD", "IMPROVEMENT_FARM", G("ACTIVITY_TILL")},
        {"default without a target", operation, "UNITOPERATION_BUILD", nullptr, G("ACTIVITY_WORK")},
        {"default on a plain target", operation, "UNITOPERATION_BUILD", "IMPROVEMENT_BARE", G("ACTIVITY_WORK")},
        {"no target type, no default", operation, "UNITOPERATION_EMPTY", "IMPROVEMENT_FARM", operation},
    };
    // A null target name becomes hash 0, which stands for having no target.
    for (const Case& c : cases)
        EXPECT_EQ(art.ResolveActivity(c.activity, G(c.operation), c.target ? G(c.target) : 0u), c.expected) << c.label;
}

// Configure replaces the tables instead of merging into them: after the second call the old
// operation is gone, and the improvements are empty because the smaller set has none.
TEST_F(UnitSimulationArtTest, AReloadStartsFromEmpty)
{
    using SimulationArtTest::Element;
    using SimulationArtTest::Text;
    AssetObjects::ArtDefSet smaller;
    ASSERT_TRUE(ArtTest::MergeDocuments(
        {ArtTest::ArtDefDocument(
            "UnitOperations",
            ArtTest::CollectionXml("UnitOperation", Element("UNITOPERATION_NEW", Text("Activity", "A"))))},
        smaller));
    art.Configure(smaller);
    EXPECT_EQ(art.FindOperation(G("UNITOPERATION_BUILD")), nullptr);
    EXPECT_NE(art.FindOperation(G("UNITOPERATION_NEW")), nullptr);
    EXPECT_TRUE(art.ImprovementActivities().empty());
}

// The culture map is a process-wide singleton, so it is cleared after each test of this fixture,
// even one that stopped at a fatal assertion.
class UnitCultureTest : public ::testing::Test
{
protected:
    void TearDown() override { UnitCultureMap::Get().Clear(); }

    // Separates two outcomes: 0 means the aurevant is known but has no culture, 0xDEAD means it is
    // not in the map. The variable starts at 0xDEAD too, so a lookup that reports success without
    // writing shows up as well.
    static uint32_t Culture(const char* aurevant)
    {
        uint32_t culture = 0xDEADu;
        return UnitCultureMap::Get().Find(G(aurevant), &culture) ? culture : 0xDEADu;
    }
};

TEST_F(UnitCultureTest, CulturesFromTheirAurevantLists)
{
    AssetObjects::ArtDefSet set;
    ASSERT_TRUE(ArtTest::MergeDocuments(SimulationArtTest::DataFiles({"Aurevants.artdef", "Cultures.artdef"}), set));
    UnitCultureConsumer::Get().Configure(set);
    struct Case
    {
        const char* aurevant;
        uint32_t culture;
    };
    // The first two rows fix the precedence rules: references count while plain strings do not,
    // and a later culture overwrites an earlier one for the same aurevant.
    const Case cases[] = {
        {"AUREVANT_NORTH", Platform::HashString("CULTURE_STONE")}, // the string entry of another culture is skipped
        {"AUREVANT_SOUTH", Platform::HashString("CULTURE_LATE")},  // the later culture wins
        {"AUREVANT_LONE", 0u},                                     // listed by no culture
        {"AUREVANT_GHOST", 0xDEADu},                               // a dangling reference enters nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(Culture(c.aurevant), c.culture) << c.aurevant;
    // North, South and Lone are the three entries; the ghost reference adds no fourth.
    EXPECT_EQ(UnitCultureMap::Get().Cultures().size(), 3u);
}

// Two steps back from a full set: without cultures the aurevants remain with culture 0, and
// without aurevants the map itself becomes empty.
TEST_F(UnitCultureTest, AReloadResetsEveryCulture)
{
    AssetObjects::ArtDefSet full;
    ASSERT_TRUE(ArtTest::MergeDocuments(SimulationArtTest::DataFiles({"Aurevants.artdef", "Cultures.artdef"}), full));
    UnitCultureConsumer::Get().Configure(full);
    // Same aurevants but no culture lists, so a culture kept from the first load would show as a
    // nonzero hash.
    AssetObjects::ArtDefSet aurevantsOnly;
    ASSERT_TRUE(ArtTest::MergeDocuments(SimulationArtTest::DataFiles({"Aurevants.artdef"}), aurevantsOnly));
    UnitCultureConsumer::Get().Configure(aurevantsOnly);
    for (const char* aurevant : {"AUREVANT_NORTH", "AUREVANT_SOUTH", "AUREVANT_LONE"})
        EXPECT_EQ(Culture(aurevant), 0u) << aurevant;
    AssetObjects::ArtDefSet empty;
    UnitCultureConsumer::Get().Configure(empty);
    EXPECT_TRUE(UnitCultureMap::Get().Cultures().empty());
}

// The art files that the base game's "Base.dep" row of a consumer lists, read from Data/Base.
std::vector<std::string> BaseArtOfConsumer(const std::string& consumer)
{
    // Located relative to the test data folder, so moving either directory breaks the lookup of
    // the base game's files.
    const std::string base = SimulationArtTest::DataPath("../../../../../Data/Base/");
    std::ifstream in(base + "Base.dep", std::ios::binary);
    const std::string dep((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A plain text search, not XML parsing: the row is found only if Base.dep keeps this exact
    // spelling and spacing.
    const size_t row = dep.find("<ConsumerName text=\"" + consumer + "\"/>");
    if (row == std::string::npos)
        return {};
    const size_t end = dep.find("</ArtDefDependencyPaths>", row);
    // Limits the match to this consumer's own paths. Without the closing tag the length is 0, so
    // the elements of later consumers are not picked up by mistake.
    const std::string paths = dep.substr(row, end == std::string::npos ? 0 : end - row);
    std::vector<std::string> texts;
    const std::regex file("<Element text=\"([^\"]+)\"/>");
    // The iterator refers to both the text and the regex, so these have to be named variables that
    // outlive the loop, not temporaries.
    for (std::sregex_iterator at(paths.begin(), paths.end(), file), last; at != last; ++at)
    {
        std::ifstream art(base + "ArtDefs/" + (*at)[1].str(), std::ios::binary);
        texts.emplace_back((std::istreambuf_iterator<char>(art)), std::istreambuf_iterator<char>());
        // Not fatal, so a single run reports all listed files that are missing or empty.
        EXPECT_FALSE(texts.back().empty()) << (*at)[1].str();
    }
    return texts;
}

// The base game's art: its "Cultures" row gives both of the sample's peoples a unit culture,
// and every member type of its unit art has that culture, so the units' members take their
// own variations rather than a fallback; its "UnitSimulation" row gives operation activities.
TEST_F(UnitCultureTest, TheBaseArtGivesThePeoplesACultureTheUnitArtHas)
{
    AssetObjects::ArtDefSet cultures;
    ASSERT_TRUE(ArtTest::MergeDocuments(BaseArtOfConsumer("Cultures"), cultures));
    UnitCultureConsumer::Get().Configure(cultures);
    const uint32_t highland = Platform::HashString("HIGHLAND");
    for (const char* aurevant : {"AUREVANT_FIRST", "AUREVANT_SECOND"})
        EXPECT_EQ(Culture(aurevant), highland) << aurevant;

    AssetObjects::ArtDefSet units;
    ASSERT_TRUE(ArtTest::MergeDocuments(BaseArtOfConsumer("Units"), units));
    UnitArtDefinitions art;
    art.Configure(units);
    // Needed because the loop below would pass without checking anything if no member types were
    // read.
    ASSERT_FALSE(art.MemberTypes().empty());
    for (const UnitMemberType& type : art.MemberTypes())
        EXPECT_TRUE(std::ranges::any_of(type.cultures, [&](const UnitMemberCulture& culture) {
            return culture.nameHash == highland;
        })) << type.name;

    AssetObjects::ArtDefSet simulation;
    ASSERT_TRUE(ArtTest::MergeDocuments(BaseArtOfConsumer("UnitSimulation"), simulation));
    UnitSimulationArt::Get().Configure(simulation);
    // The shared instance is used here, unlike in the other fixture, and this fixture's TearDown
    // clears only the culture map. That is why the test ends by configuring it from an empty set.
    const UnitOperationArt* build = UnitSimulationArt::Get().FindOperation(G("UNITOPERATION_BUILD_IMPROVEMENT"));
    ASSERT_NE(build, nullptr);
    EXPECT_EQ(build->ActivityHash, G("ACTIVITY_BUILD"));
    EXPECT_EQ(build->DefaultTargetActivityHash, G("ACTIVITY_WORK"));
    EXPECT_NE(UnitSimulationArt::Get().FindOperation(G("UNITOPERATION_FORTIFY")), nullptr);
    AssetObjects::ArtDefSet empty;
    UnitSimulationArt::Get().Configure(empty);
}

// Hostile culture and unit-simulation art through the art manager, as the run loads it: a
// misspelt root collection is named once in the log and read by nothing; thousands of cultures
// naming peoples the art does not have, references of the wrong kind and operations without
// activities change nothing and break nothing; a missing file leaves its table empty.
TEST(UnitArtConsumerTest, HostileCultureAndSimulationArtIsNamedOnceOrLeftOut)
{
    ArtTest::TempFolder folder;
    std::string cultures;
    // Each of the 4000 cultures holds one list with two entries: a reference to an aurevant that
    // no document defines, and a string naming AUREVANT_FIRST, which does exist but is of the
    // wrong value type for the list.
    for (int i = 0; i < 4000; ++i)
        cultures += ArtTest::ElementXml(
            "CULTURE_" + std::to_string(i),
            "<Element class=\"AssetObjects::CollectionValue\"><m_ParamName text=\"Aurevants\"/>"
            "<m_eValueType>ARTDEF_REF</m_eValueType><m_Values>"
            "<Element class=\"AssetObjects::ArtDefReferenceValue\"><m_ElementName text=\"AUREVANT_NONE_" +
                std::to_string(i) +
                "\"/><m_RootCollectionName text=\"Aurevant\"/><m_ParamName text=\"m\"/></Element>"
                "<Element class=\"AssetObjects::StringValue\"><m_ParamName text=\"m\"/>"
                "<m_Value text=\"AUREVANT_FIRST\"/></Element></m_Values></Element>");
    const std::string culturesFile = folder.Write(
        "Cultures.artdef",
        ArtTest::ArtDefDocument("Cultures", ArtTest::CollectionXml("UnitCulture", cultures) +
                                                ArtTest::CollectionXml("UnitCultures", ArtTest::ElementXml("X", ""))));
    const std::string aurevantsFile =
        folder.Write("Aurevants.artdef",
                     ArtTest::ArtDefDocument(
                         "Aurevants", ArtTest::CollectionXml("Aurevant", ArtTest::ElementXml("AUREVANT_FIRST", ""))));
    const std::string operationsFile = folder.Write(
        "UnitSimulation.artdef",
        ArtTest::ArtDefDocument(
            "UnitOperations",
            ArtTest::CollectionXml(
                "UnitOperation",
                ArtTest::ElementXml("UNITOPERATION_MUTE", "") +
                    ArtTest::ElementXml("UNITOPERATION_WORK", SimulationArtTest::Text("Activity", "ACTIVITY_WORK")))));
    // Missing.artdef is listed for the consumer but never given a path, which stands for a file
    // that cannot be found.
    ArtTest::MemoryProvider provider;
    provider.Consumer("Cultures", {"Cultures.artdef", "Aurevants.artdef"}, {});
    provider.Consumer("UnitSimulation", {"UnitSimulation.artdef", "Missing.artdef"}, {});
    provider.ArtDefFiles("Cultures.artdef", {Platform::Utf8ToUtf16(culturesFile)});
    provider.ArtDefFiles("Aurevants.artdef", {Platform::Utf8ToUtf16(aurevantsFile)});
    provider.ArtDefFiles("UnitSimulation.artdef", {Platform::Utf8ToUtf16(operationsFile)});
    ASSERT_TRUE(ArtDefManager::Setup(&provider));
    ArtDefManager& manager = *ArtDefManager::Get();
    RegisterUnitArtConsumers(manager);
    // Must exist before the loads are issued, otherwise the warning counted below would be logged
    // before anything captures it.
    ArtTest::LogCapture log;
    manager.SetInGame(true);
    manager.IssueAllLoads();
    // The tables are read right after this, so the loads have to be finished first.
    manager.WaitForLoads();
    // Counts matching lines, so a warning repeated by a second consumer or for another element
    // would give 2 or more.
    uint32_t unread = 0;
    for (const std::string& line : log.Lines())
        unread += line.find("root collection 'UnitCultures' of art definition 'Cultures' is not among those its "
                            "consumers read") != std::string::npos
                      ? 1u
                      : 0u;
    EXPECT_EQ(unread, 1u);
    uint32_t culture = 0xDEADu;
    EXPECT_TRUE(UnitCultureMap::Get().Find(G("AUREVANT_FIRST"), &culture));
    EXPECT_EQ(culture, 0u) << "named only by a string entry";
    EXPECT_EQ(UnitCultureMap::Get().Cultures().size(), 1u) << "unknown peoples enter nothing";
    EXPECT_EQ(UnitSimulationArt::Get().FindOperation(G("UNITOPERATION_MUTE")), nullptr);
    EXPECT_NE(UnitSimulationArt::Get().FindOperation(G("UNITOPERATION_WORK")), nullptr);
    // Shut down while the provider, a local the manager was given by address, still exists. The
    // singletons outlive the manager and are emptied separately.
    ArtDefManager::Shutdown();
    UnitCultureMap::Get().Clear();
    AssetObjects::ArtDefSet empty;
    UnitSimulationArt::Get().Configure(empty);
}

TEST(UnitArtConsumerTest, RegistersTheThreeConsumers)
{
    // A local manager without Setup, so the global one is not touched. The names are compared by
    // index, which makes their order part of the check.
    ArtDefManager manager;
    RegisterUnitArtConsumers(manager);
    std::vector<std::string> names;
    for (uint32_t i = 0; i < manager.GetConsumerCount(); ++i)
        names.emplace_back(manager.GetConsumerName(i));
    EXPECT_EQ(names, (std::vector<std::string>{"Cultures", "UnitSimulation", "Units"}));
}
} // namespace
