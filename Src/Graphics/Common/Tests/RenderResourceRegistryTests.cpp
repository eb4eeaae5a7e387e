/*
 * Checks the registry that maps names to objects it does not own: one instance per process, the
 * first object of a name wins, and a name is found by its text as well as its hash. The fixture
 * gives each test an empty registry and captures the renderer log, because some refusals write a
 * line and others stay silent. The last tests cover removal and growth of the table.
 */
#include "Graphics/Common/RenderResourceRegistry.h"

#include "Graphics/Common/Tests/RendererLogLines.h"
#include "Platform/TextHash.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
class RenderResourceRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Create returns an existing registry as it is, so one left from earlier must go first or
        // its names would count in this test.
        RenderResourceRegistry::Destroy();
        m_registry = RenderResourceRegistry::Create();
        m_log = std::make_unique<CommonTest::RendererLogLines>();
    }
    void TearDown() override
    {
        m_log.reset();
        RenderResourceRegistry::Destroy();
    }
    std::vector<std::string> LogLines() const { return m_log->Lines(); }

    RenderResourceRegistry* m_registry = nullptr;
    std::unique_ptr<CommonTest::RendererLogLines> m_log;
};

TEST_F(RenderResourceRegistryTest, OneProcessWideRegistryUntilDestroyed)
{
    EXPECT_EQ(RenderResourceRegistry::Get(), m_registry);
    EXPECT_EQ(RenderResourceRegistry::Create(), m_registry);
    RenderResourceRegistry::Destroy();
    EXPECT_EQ(RenderResourceRegistry::Get(), nullptr);
    // Destroy left m_registry dangling, so it is taken anew; the new registry starts without the
    // old names.
    m_registry = RenderResourceRegistry::Create();
    EXPECT_EQ(m_registry->GetCount(), 0u);
}

TEST_F(RenderResourceRegistryTest, TheFirstObjectOfANameStays)
{
    int first = 0, second = 0;
    EXPECT_TRUE(m_registry->Register("OverlayTexture", &first));
    EXPECT_FALSE(m_registry->Register("OverlayTexture", &second));
    EXPECT_EQ(m_registry->Find("OverlayTexture"), &first);
    EXPECT_EQ(m_registry->GetCount(), 1u);
    // The same name again is not an error worth a line.
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(RenderResourceRegistryTest, ASecondNameWithATakenHashIsRefusedWithALine)
{
    // Two names with one FNV-1a hash.
    ASSERT_EQ(Platform::HashString("TexahEno"), Platform::HashString("TexaPgZa"));
    // The assertion above guards the premise: if the hash function changed, the two names would no
    // longer collide and the test would prove nothing.
    int first = 0, second = 0;
    EXPECT_TRUE(m_registry->Register("TexahEno", &first));
    EXPECT_FALSE(m_registry->Register("TexaPgZa", &second));
    EXPECT_EQ(m_registry->Find("TexahEno"), &first);
    // The slot with this hash belongs to the other name, so Find has to compare the text too; a
    // match on the hash alone would return the first object.
    EXPECT_EQ(m_registry->Find("TexaPgZa"), nullptr);
    EXPECT_EQ(m_registry->GetCount(), 1u);
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("\"TexaPgZa\" has the hash 0xa22a2bbd of \"TexahEno\"; not registered"), std::string::npos)
        << lines[0];
}

TEST_F(RenderResourceRegistryTest, RefusesWhatNamesOrHoldsNothing)
{
    int object = 0;
    const struct
    {
        const char* name;
        void* resource;
        // Log lines expected from the refusal: a missing name is silent, a missing object is
        // reported.
        size_t lines;
    } cases[] = {{nullptr, &object, 0}, {"", &object, 0}, {"UITexture", nullptr, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        // Lines pile up over the cases, so each case is judged by the difference.
        const size_t before = LogLines().size();
        EXPECT_FALSE(m_registry->Register(c.name, c.resource));
        EXPECT_EQ(LogLines().size() - before, c.lines);
    }
    EXPECT_EQ(m_registry->GetCount(), 0u);
    // A name refused for want of an object can be registered once it has one.
    EXPECT_TRUE(m_registry->Register("UITexture", &object));
    EXPECT_EQ(m_registry->Find("UITexture"), &object);
    for (const char* absent : {"FOWSprite", "", static_cast<const char*>(nullptr)})
        EXPECT_EQ(m_registry->Find(absent), nullptr);
}

TEST_F(RenderResourceRegistryTest, AnObjectThatGoesAwayLeavesItsNamesToItsSuccessor)
{
    // The world view's overlay list of one game, then of the next.
    int firstGame = 0, nextGame = 0, other = 0;
    ASSERT_TRUE(m_registry->Register("OverlayTexture", &firstGame));
    ASSERT_TRUE(m_registry->Register("FOWTexture", &other));
    // Names that probe past the removed slot are still found after it goes.
    std::vector<int> filler(9);
    for (size_t i = 0; i < filler.size(); ++i)
        ASSERT_TRUE(m_registry->Register(("Filler" + std::to_string(i)).c_str(), &filler[i]));
    // Removal goes by object, not by name, so an owner need not remember what it registered.
    m_registry->Unregister(&firstGame);
    EXPECT_EQ(m_registry->Find("OverlayTexture"), nullptr);
    // Eleven names were registered, the two textures and nine fillers, and one has gone.
    EXPECT_EQ(m_registry->GetCount(), 10u);
    EXPECT_TRUE(m_registry->Register("OverlayTexture", &nextGame));
    EXPECT_EQ(m_registry->Find("OverlayTexture"), &nextGame);
    EXPECT_EQ(m_registry->Find("FOWTexture"), &other);
    for (size_t i = 0; i < filler.size(); ++i)
        EXPECT_EQ(m_registry->Find(("Filler" + std::to_string(i)).c_str()), &filler[i]);
}

TEST_F(RenderResourceRegistryTest, GrowsPastSeventyPercentAndFindsEveryName)
{
    std::vector<int> objects(200);
    for (size_t i = 0; i < objects.size(); ++i)
    {
        // The name is a temporary that ends with this statement, so the later lookups cannot
        // depend on the caller's string.
        ASSERT_TRUE(m_registry->Register(("Resource" + std::to_string(i)).c_str(), &objects[i]));
        // The seventy percent limit in whole numbers, checked after each name so that growth may
        // not come late.
        EXPECT_LE(uint64_t(m_registry->GetCount()) * 10, uint64_t(m_registry->GetCapacity()) * 7);
    }
    EXPECT_EQ(m_registry->GetCount(), 200u);
    // 256 slots would hold at most 179 names (1790 <= 1792), so 200 names need 512.
    EXPECT_EQ(m_registry->GetCapacity(), 512u);
    for (size_t i = 0; i < objects.size(); ++i)
        EXPECT_EQ(m_registry->Find(("Resource" + std::to_string(i)).c_str()), &objects[i]);
}
} // namespace
