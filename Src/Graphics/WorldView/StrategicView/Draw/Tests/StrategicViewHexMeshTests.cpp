// The shared hexagon: its UV transform, corner texture coordinates and the buffers it makes.
#include "Graphics/WorldView/StrategicView/Draw/Tests/StrategicViewDrawFixture.h"

namespace SvDrawTest
{
namespace
{
TEST(StrategicViewHexMesh, UVTransformAndCornerCoordinates)
{
    // Translate by -0.5, scale x by 0.866, translate back: x' = 0.866 x + 0.067, y' = y.
    const ZhqMatrixRow uv = StrategicView_MakeUVTransform();
    const ZhqVector3 a = ZhqMatrixRow::TransformCoord(ZhqVector3{0.0f, 0.25f, 0.0f}, uv);
    const ZhqVector3 b = ZhqMatrixRow::TransformCoord(ZhqVector3{1.0f, 1.0f, 0.0f}, uv);
    EXPECT_NEAR(a.x, 0.067f, 1e-6f);
    EXPECT_NEAR(a.y, 0.25f, 1e-6f);
    EXPECT_NEAR(b.x, 0.933f, 1e-6f);

    // Through the identity the extremes are x -5/6..5/6 and y -2/3..2/3.
    const auto uvs = StrategicView_CornerUVs(ZhqMatrixRow::Identity());
    const float expected[6][2] = {{0.9f, 0.75f}, {0.7f, 0.25f}, {0.3f, 0.0f},
                                  {0.1f, 0.25f}, {0.3f, 0.75f}, {0.7f, 1.0f}};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_NEAR(uvs[i][0], expected[i][0], 1e-5f) << i;
        EXPECT_NEAR(uvs[i][1], expected[i][1], 1e-5f) << i;
    }
    // A degenerate layout gives zero coordinates, not a division by zero.
    ZhqMatrixRow flat = ZhqMatrixRow::Identity();
    flat.mRow0 = flat.mRow1 = flat.mRow2 = {0.0f, 0.0f, 0.0f, 0.0f};
    for (const auto& corner : StrategicView_CornerUVs(flat))
        EXPECT_EQ(corner, (std::array<float, 2>{0.0f, 0.0f}));
}

TEST_F(DrawTest, MeshesMakeTheirBuffersAndReleaseThem)
{
    const uint32_t live = Graphics::Renderer::GetLiveBufferCount();
    StrategicViewHexMesh mesh;
    ASSERT_TRUE(mesh.Create(kTagOverlay));
    StrategicViewTerrain terrain;
    ASSERT_TRUE(terrain.Create(0));
    Graphics::Renderer::HandleSetRecord record;
    ASSERT_TRUE(Graphics::Renderer::GetHandleSetInfo(mesh.m_hResourceSet, record));
    EXPECT_EQ(record.kind, kTagOverlay);
    ASSERT_TRUE(Graphics::Renderer::GetHandleSetInfo(terrain.m_hResourceSet, record));
    EXPECT_EQ(record.kind, kTagTerrain);
    // The static buffers read back once the frame's uploads ran.
    Graphics::Renderer::IncFrame();
    const std::vector<uint8_t> hex = Graphics::Renderer::ReadIndexBufferData(mesh.m_hIndexBuffer);
    ASSERT_EQ(hex.size(), 24u);
    EXPECT_EQ(std::memcmp(hex.data(), kHexIndices, 24), 0);
    const std::vector<uint8_t> rows = Graphics::Renderer::ReadIndexBufferData(terrain.m_hIndexBuffer);
    ASSERT_EQ(rows.size(), 768u * 2);
    std::vector<uint16_t> indices(768);
    std::memcpy(indices.data(), rows.data(), rows.size());
    for (uint32_t i = 0; i < 768; ++i)
        ASSERT_EQ(indices[i], kHexIndices[i % 12] + 6 * (i / 12)) << i;
    mesh.Destroy();
    terrain.Destroy();
    EXPECT_EQ(mesh.m_hVertexBuffer | mesh.m_hIndexBuffer | mesh.m_hResourceSet, 0u);
    EXPECT_EQ(Graphics::Renderer::GetLiveBufferCount(), live);
}
} // namespace
} // namespace SvDrawTest
