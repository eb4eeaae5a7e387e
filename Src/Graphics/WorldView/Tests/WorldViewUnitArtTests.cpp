#include "Graphics/ArtDefs/AssetLibraryRegistry.h"
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"
#include "Graphics/WorldView/Tests/WorldViewTestSupport.h"
#include "Graphics/WorldView/Units/UnitArtDefinitions.h"
#include "Platform/TextHash.h"
#include "Platform/Utf.h"

#include <gtest/gtest.h>

#include <string>

namespace WorldViewUnitArtTests
{
// The "Units" art reaches the unit art tables through the world view's registration: the base
// art's units (audio entries only) without an error line, and a reload of art with members.
TEST_F(WorldViewCoreTest, TheUnitsArtConfiguresTheUnitTablesFromTheBaseArtAndOnReload)
{
    Load();
    ArtTest::TempFolder folder;
    ArtTest::MemoryProvider provider;
    provider.Consumer("Units", {"Units.artdef"}, {});
    provider.ArtDefFiles("Units.artdef", {Platform::Utf8ToUtf16(SCENE_GRAPHICS_FIXTURES_DIR
                                                                "/../../../../../Data/Base/ArtDefs/Units.artdef")});
    ASSERT_TRUE(ArtDefManager::Setup(&provider));
    ArtDefManager& manager = *ArtDefManager::Get();
    WorldView_RegisterArtDefConsumers(manager);
    UnitArtDefinitions& art = UnitArtDefinitions::Get();
    // The tables are the process's: later tests start from empty ones, also when a check
    // here ends the test early.
    struct ClearedAtEnd
    {
        ~ClearedAtEnd() { UnitArtDefinitions::Get().Clear(); }
    } clearedAtEnd;
    EXPECT_NE(AssetLibraryRegistry::Get().FindLibrary("Unit"), nullptr) << "registered before the consumer";

    ArtTest::LogCapture log;
    manager.SetInGame(true);
    manager.IssueAllLoads();
    manager.WaitForLoads();
    EXPECT_EQ(log.Count(" Consumer 'Units' configured in "), 1u);
    // Of the base units the warrior (the fallback of every unit), the walkers and the mounted
    // bowmen have members, so they are the unit types; the other four are left out.
    EXPECT_EQ(log.Count(" Units art read: 3 unit types (of 7 elements, 4 left out: no members and no proxy), 3 member "
                        "types, 1 formation types"),
              1u);
    for (const std::string& line : log.Lines())
        EXPECT_EQ(line.find("rror"), std::string::npos) << line;
    ASSERT_EQ(art.UnitTypes().size(), 3u);
    EXPECT_EQ(art.UnitTypes()[0].name, "UNIT_WARRIOR");
    EXPECT_EQ(art.UnitTypes()[0].memberCounts[0], 4);
    EXPECT_EQ(art.UnitTypes()[1].name, "UNIT_WALKER");
    EXPECT_EQ(art.UnitTypes()[1].memberCounts[0], 4) << "as many as the warrior they stood in for";
    EXPECT_EQ(art.UnitTypes()[2].name, "UNIT_RIDER_ELITE");
    EXPECT_EQ(art.UnitTypes()[2].memberCounts[0], 2);
    ASSERT_EQ(art.TintTypes().size(), 1u);

    // One unit of one member type (a type needs "Cultures" to be recorded).
    const std::string foot = "<Element><m_ChildCollections>" + ArtTest::CollectionXml("Cultures", "") +
                             "</m_ChildCollections><m_Name text=\"FOOT\"/><m_Fields><m_Values/></m_Fields></Element>";
    const std::string member = "<Element><m_ChildCollections/><m_Name text=\"M\"/><m_Fields><m_Values>"
                               "<Element class=\"AssetObjects::ArtDefReferenceValue\"><m_ElementName text=\"FOOT\"/>"
                               "<m_RootCollectionName text=\"\"/><m_ParamName text=\"Type\"/></Element>"
                               "</m_Values></m_Fields></Element>";
    const std::string troop =
        "<Element><m_ChildCollections>" + ArtTest::CollectionXml("Members", member) +
        "</m_ChildCollections><m_Name text=\"UNIT_TROOP\"/><m_Fields><m_Values/></m_Fields></Element>";
    const std::string units =
        folder.Write("Units.artdef", ArtTest::ArtDefDocument("Units", ArtTest::CollectionXml("UnitMemberTypes", foot) +
                                                                          ArtTest::CollectionXml("Units", troop)));
    provider.ArtDefFiles("Units.artdef", {Platform::Utf8ToUtf16(units)});
    Platform::StandInTrace::Take();
    manager.IssueLoadByConsumer("Units");
    ASSERT_EQ(art.UnitTypes().size(), 1u);
    EXPECT_EQ(art.UnitTypes()[0].lookupHash, Platform::HashString("UNIT_TROOP"));
    ASSERT_EQ(art.UnitTypes()[0].memberEntryCount, 1u);
    EXPECT_EQ(art.UnitTypes()[0].memberTypes[0], art.FindMemberType(Platform::HashString("FOOT")));
    for (const std::string& line : Take())
        EXPECT_EQ(line.find("UnitArtConsumer"), std::string::npos) << line;
    ArtDefManager::Shutdown();
}
} // namespace WorldViewUnitArtTests
