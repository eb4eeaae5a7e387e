// The line a game's load writes about the strategic view's art: which of the eight consumers
// the art manager configured, and what their lists hold.
#include "Graphics/WorldView/StrategicView/StrategicViewArtSummary.h"
#include "Graphics/ArtDefs/ArtDefManager.h"
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"
#include "Graphics/WorldView/StrategicView/Art/StrategicViewArtConsumers.h"
#include "Graphics/WorldView/StrategicView/Art/Tests/StrategicViewArtFixture.h"
#include "Platform/Utf.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace SvArt;

// The manager is set up over the in-memory provider for each test. TearDown shuts it down while
// the provider and the consumers, both members here, still exist.
class StrategicViewArtSummaryTest : public ::testing::Test
{
protected:
    void SetUp() override { m_Manager = ArtDefManager::Setup(&m_Provider); }
    void TearDown() override { ArtDefManager::Shutdown(); }

    // Every consumer of the table but `left` reads the one art file.
    void DeclareAllBut(const std::string& left, const std::string& art)
    {
        // All the consumers share this one file, whatever it holds, so a consumer can count as
        // configured while its list stays empty.
        const std::u16string file = Platform::Utf8ToUtf16(m_Folder.Write("StrategicView.artdef", art));
        m_Provider.ArtDefFiles("StrategicView.artdef", {file});
        for (const StrategicView::StrategicViewConsumerRow& row : StrategicView::ConsumerRows())
            if (row.name != left)
                m_Provider.Consumer(row.name, {"StrategicView.artdef"}, {});
    }

    ArtTest::TempFolder m_Folder;
    ArtTest::MemoryProvider m_Provider;
    ArtTest::LogCapture m_Log;
    ArtDefManager* m_Manager = nullptr;
    StrategicView::StrategicViewArtConsumers m_Art;
};

TEST_F(StrategicViewArtSummaryTest, TheLineCountsTheConfiguredConsumersAndNamesTheOthers)
{
    // Two terrain types and one position set are the whole content, which gives the 2 and the 1 in
    // the loaded line; the other six counts stay 0.
    const std::string art = Document(
        "StrategicView",
        Collection("TerrainTypes", Element("Flat", "", Collection("Entries", "")) +
                                       Element("Hills", Str("Category", "Hills"), Collection("Entries", ""))) +
            Collection("PositionSets",
                       Element("Centre", "", Collection("Positions", Element("Middle", Coord("Coordinate", 0, 0))))));
    // Overlay is the consumer left undeclared, so seven of the eight can be configured.
    DeclareAllBut("Overlay", art);
    StrategicView::RegisterArtConsumers(*m_Manager, m_Art);

    EXPECT_EQ(StrategicView_DescribeArt(m_Manager, m_Art),
              " Strategic view art: 0 of 8 consumers configured (0 terrain types, 0 sprite definitions, 0 position "
              "sets, 0 routes, 0 terrain blends, 0 blend corners, 0 overlay fills, 0 terrains translated); not "
              "configured: StrategicView_Properties, StrategicView_Sprite, StrategicView_Route, "
              "StrategicView_TerrainType, StrategicView_TerrainBlendCorners, StrategicView_TerrainBlend, "
              "StrategicView_Translate, Overlay")
        << "registered, before any pass";

    // The lists fill only through this pass, and the wait has to come before the line is read
    // again. The expectation above runs before it and so sees eight unconfigured consumers.
    m_Manager->SetInGame(true);
    m_Manager->IssueAllLoads();
    m_Manager->WaitForLoads();
    EXPECT_EQ(StrategicView_DescribeArt(m_Manager, m_Art),
              " Strategic view art: 7 of 8 consumers configured (2 terrain types, 0 sprite definitions, 1 position "
              "sets, 0 routes, 0 terrain blends, 0 blend corners, 0 overlay fills, 0 terrains translated); not "
              "configured: Overlay")
        << "a consumer without art of its own is not configured";

    // The consumers still hold the loaded lists here, yet without a manager none counts as
    // configured. A find result of 0 means the line begins with this text; what follows it is not
    // compared.
    EXPECT_EQ(StrategicView_DescribeArt(nullptr, m_Art).find(" Strategic view art: 0 of 8 consumers configured"), 0u)
        << "without a manager";
}
} // namespace
