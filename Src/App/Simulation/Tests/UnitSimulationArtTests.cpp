#include "App/Simulation/Tests/SimulationArtTestSupport.h"
#include "App/Simulation/UnitCombatArt.h"
#include "App/Simulation/UnitCultureMap.h"
#include "App/Simulation/UnitSimulationArt.h"
#include "GameCore/GameCore_Hash.h"
#include "Graphics/ArtDefs/ArtDefManager.h"

#include <gtest/gtest.h>

using namespace AppSimulation;

namespace
{
uint32_t G(const char* name)
{
    return GameCore::MakeHash(name);
}

class UnitSimulationArtTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ArtTest::MergeDocuments(
            SimulationArtTest::DataFiles({"UnitOperations.artdef", "Improvements.artdef"}), set));
        art.Configure(set);
    }

    AssetObjects::ArtDefSet set;
    UnitSimulationArt art;
};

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
    const Case cases[] = {
        {"UNITOPERATION_BUILD", true, G("ACTIVITY_BUILD"), G("IMPROVEMENT"), G("ACTIVITY_WORK")},
        {"UNITOPERATION_EMPTY", true, G("ACTIVITY_WAIT"), 0u, 0xFFFFFFFFu}, // empty strings
        {"UNITOPERATION_SILENT", false, 0, 0, 0},                          // no "Activity"
    };
    for (const Case& c : cases)
    {
        const UnitOperationArt* operation = art.FindOperation(G(c.operation));
        ASSERT_EQ(operation != nullptr, c.present) << c.operation;
        if (operation == nullptr)
            continue;
        EXPECT_EQ(operation->ActivityHash, c.activity) << c.operation;
        EXPECT_EQ(operation->TargetTypeHash, c.targetType) << c.operation;
        EXPECT_EQ(operation->DefaultTargetActivityHash, c.defaultActivity) << c.operation;
    }
}

TEST_F(UnitSimulationArtTest, ImprovementActivitiesKeepOrderAndTheFirstMatchWins)
{
    const std::vector<ImprovementActivityArt>* farm = art.FindImprovementActivities(G("IMPROVEMENT_FARM"));
    ASSERT_NE(farm, nullptr);
    ASSERT_EQ(farm->size(), 2u) << "the activity without XRef is left out";
    uint32_t xref = 7;
    EXPECT_TRUE(UnitSimulationArt::FindXRef(*farm, G("ACTIVITY_BUILD"), xref));
    EXPECT_EQ(xref, G("ACTIVITY_TILL")) << "first of two equal activities";
    xref = 7;
    EXPECT_FALSE(UnitSimulationArt::FindXRef(*farm, G("ACTIVITY_PLANT"), xref));
    EXPECT_EQ(xref, 7u) << "untouched when none";
    EXPECT_EQ(art.FindImprovementActivities(G("IMPROVEMENT_MINE")), nullptr) << "no string XRef, no entry";
    EXPECT_EQ(art.FindImprovementActivities(G("IMPROVEMENT_BARE")), nullptr);
}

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
    const Case cases[] = {
        {"not the operation activity", G("ACTIVITY_SLEEP"), "UNITOPERATION_BUILD", "IMPROVEMENT_FARM", G("ACTIVITY_SLEEP")},
        {"unknown operation", operation, "UNITOPERATION_NONE", "IMPROVEMENT_FARM", operation},
        {"target's activity", operation, "UNITOPERATION_BUILD", "IMPROVEMENT_FARM", G("ACTIVITY_TILL")},
        {"default without a target", operation, "UNITOPERATION_BUILD", nullptr, G("ACTIVITY_WORK")},
        {"default on a plain target", operation, "UNITOPERATION_BUILD", "IMPROVEMENT_BARE", G("ACTIVITY_WORK")},
        {"no target type, no default", operation, "UNITOPERATION_EMPTY", "IMPROVEMENT_FARM", operation},
    };
    for (const Case& c : cases)
        EXPECT_EQ(art.ResolveActivity(c.activity, G(c.operation), c.target ? G(c.target) : 0u), c.expected) << c.label;
}

TEST_F(UnitSimulationArtTest, AReloadStartsFromEmpty)
{
    using SimulationArtTest::Element;
    using SimulationArtTest::Text;
    AssetObjects::ArtDefSet smaller;
    ASSERT_TRUE(ArtTest::MergeDocuments(
        {ArtTest::ArtDefDocument("UnitOperations", ArtTest::CollectionXml("UnitOperation",
                                                                         Element("UNITOPERATION_NEW", Text("Activity", "A"))))},
        smaller));
    art.Configure(smaller);
    EXPECT_EQ(art.FindOperation(G("UNITOPERATION_BUILD")), nullptr);
    EXPECT_NE(art.FindOperation(G("UNITOPERATION_NEW")), nullptr);
    EXPECT_TRUE(art.ImprovementActivities().empty());
}

class UnitCultureTest : public ::testing::Test
{
protected:
    void TearDown() override { UnitCultureMap::Get().Clear(); }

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
    const Case cases[] = {
        {"AUREVANT_NORTH", Platform::HashString("CULTURE_STONE")}, // the string entry of another culture is skipped
        {"AUREVANT_SOUTH", Platform::HashString("CULTURE_LATE")},  // the later culture wins
        {"AUREVANT_LONE", 0u},                                     // listed by no culture
        {"AUREVANT_GHOST", 0xDEADu},                               // a dangling reference enters nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(Culture(c.aurevant), c.culture) << c.aurevant;
    EXPECT_EQ(UnitCultureMap::Get().Cultures().size(), 3u);
}

TEST_F(UnitCultureTest, AReloadResetsEveryCulture)
{
    AssetObjects::ArtDefSet full;
    ASSERT_TRUE(ArtTest::MergeDocuments(SimulationArtTest::DataFiles({"Aurevants.artdef", "Cultures.artdef"}), full));
    UnitCultureConsumer::Get().Configure(full);
    AssetObjects::ArtDefSet aurevantsOnly;
    ASSERT_TRUE(ArtTest::MergeDocuments(SimulationArtTest::DataFiles({"Aurevants.artdef"}), aurevantsOnly));
    UnitCultureConsumer::Get().Configure(aurevantsOnly);
    for (const char* aurevant : {"AUREVANT_NORTH", "AUREVANT_SOUTH", "AUREVANT_LONE"})
        EXPECT_EQ(Culture(aurevant), 0u) << aurevant;
    AssetObjects::ArtDefSet empty;
    UnitCultureConsumer::Get().Configure(empty);
    EXPECT_TRUE(UnitCultureMap::Get().Cultures().empty());
}

TEST(UnitArtConsumerTest, RegistersTheThreeConsumers)
{
    ArtDefManager manager;
    RegisterUnitArtConsumers(manager);
    std::vector<std::string> names;
    for (uint32_t i = 0; i < manager.GetConsumerCount(); ++i)
        names.emplace_back(manager.GetConsumerName(i));
    EXPECT_EQ(names, (std::vector<std::string>{"Cultures", "UnitSimulation", "Units"}));
}
} // namespace
