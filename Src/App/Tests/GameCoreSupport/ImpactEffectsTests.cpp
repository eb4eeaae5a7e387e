#include "GameCoreTestSupport.h"

#include "App/GameCoreSupport/Context/GameCore_Interfaces.h"
#include "App/GameCoreSupport/UI/ImpactEffects.h"

namespace
{
using GameCoreTest::GameCoreFixture;

// FNV-1a of the names, computed apart from the program (Python).
constexpr uint32_t kWeaponHash = 0x7CCF7CE3u;
constexpr uint32_t kTerrainHash = 0x700A20B6u;
constexpr uint32_t kMaterialHash = 0x7FFBD19Cu;
constexpr uint32_t kNormalHash = 0x1D64BE72u;
constexpr uint32_t kCityHash = 0x4BB48702u;
constexpr uint32_t kType4Hash = 0x23C43C06u;
constexpr uint32_t kRiderEliteHash = 0xE783751Cu;

uint64_t ImpactPlotKey(int32_t x, int32_t y)
{
    return static_cast<uint64_t>(static_cast<uint32_t>(x)) | static_cast<uint64_t>(static_cast<uint32_t>(y)) << 32;
}

TEST(ImpactEffectKind, NamesGiveTheirKinds)
{
    const struct
    {
        uint32_t hash;
        int32_t kind;
    } cases[] = {{kWeaponHash, 1}, {kTerrainHash, 2}, {kMaterialHash, 3}, {kNormalHash, 0}, {0, 0}, {kCityHash, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(App::ImpactEffect_GetKind(c.hash), c.kind) << std::hex << c.hash;
}

class ImpactEffectsTest : public GameCoreFixture
{
protected:
    void SetUp() override
    {
        GameCoreFixture::SetUp();
        GameCore::GameContext* context = LoadSample();
        ASSERT_NE(context, nullptr);
        m_pStats = Stats(context);
        m_pStats->cityX[0][0] = 9;
        m_pStats->cityY[0][0] = 9;
        GameCore::SetGameInterfaces(context);
    }

    GameCoreSample::SampleStats* m_pStats = nullptr;
};

TEST_F(ImpactEffectsTest, PlotMaterialAsksCityThenFirstThenSecondTypeAndReleasesAll)
{
    // The sample's rows: 0 has no first type, 1 a first type without a name, 2 on "TYPE_x";
    // the second type of rows 0 and 1 is "UNIT_RIDER_ELITE" except at x 0.
    const struct
    {
        int32_t x, y;
        uint32_t material;
        int32_t typeQueries;
    } cases[] = {
        {9, 9, kCityHash, 0},       // a city: no type asked
        {4, 2, kType4Hash, 1},      // first type named
        {-76, 2, kType4Hash, 1},    // x wraps on the sample's map: the key's x is signed
        {4, 1, kRiderEliteHash, 2}, // first type without a name falls through
        {4, 0, kRiderEliteHash, 2}, // no first type
        {0, 1, 0, 2},               // neither has a name
        {0, 0, 0, 2},               // neither exists
        {4, 60, 0, 0},              // off the map
        {4, -1, 0, 0},
    };
    const int32_t referencesBefore = m_pStats->liveReferences.load();
    for (const auto& c : cases)
    {
        const int32_t queriesBefore = m_pStats->plotTypeQueries.load();
        EXPECT_EQ(App::ImpactEffect_GetPlotMaterial(ImpactPlotKey(c.x, c.y)), static_cast<int32_t>(c.material))
            << c.x << "," << c.y;
        EXPECT_EQ(m_pStats->plotTypeQueries.load() - queriesBefore, c.typeQueries) << c.x << "," << c.y;
        EXPECT_EQ(m_pStats->liveReferences.load(), referencesBefore) << c.x << "," << c.y;
    }

    GameCore::ClearGameInterfaces();
    EXPECT_EQ(App::ImpactEffect_GetPlotMaterial(ImpactPlotKey(4, 2)), 0);
}
} // namespace
