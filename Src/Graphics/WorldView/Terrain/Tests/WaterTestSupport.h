/*
 * Gives water tests a fixture that loads the art, the library and the context in dependency order
 * and takes them down before the base fixture's own TearDown. A test may add river points, then
 * calls CreateMap with a function that gives each plot's type; the type grid is filled before the
 * water is created from it. The matrices and the spline set are members handed over by address, so
 * a test can alter them before that call.
 */
#pragma once
// A water library and context over the fixture's "WaterSettings" art, with the renderer
// started, and small maps on a unit hex layout: plot (column, row) has its centre at
// x = q + r / 2, y = r * sqrt(3) / 2 with q = column - (row >> 1).
#include "ArtFixtures.h"
#include "Graphics/Common/Tests/StartedRenderer.h"

#include "App/Engine/TerrainFeaturelineDatabase.h"
#include "Graphics/WorldView/Terrain/TerrainMaterialSet.h"
#include "Graphics/WorldView/Terrain/Water/WaterContext.h"
#include "Platform/TextHash.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace WaterTestSupport
{
inline constexpr float kRowHeight = 0.8660254f;

inline ZhqMatrixRow UnitHexToWorld()
{
    ZhqMatrixRow m = ZhqMatrixRow::Identity();
    // x = q m00 + r m10 - (q + r) m20 + m30, likewise y.
    m.mRow0 = {1.0f, 0.0f, 0.0f, 0.0f};
    m.mRow1 = {0.5f, kRowHeight, 0.0f, 0.0f};
    m.mRow2 = {0.0f, 0.0f, 0.0f, 0.0f};
    m.mRow3 = {0.0f, 0.0f, 0.0f, 1.0f};
    return m;
}

// Inverse of UnitHexToWorld on the plane: q = x - k y, r = 2 k y, and the third coordinate is -(q
// + r). The point (3.5, 2.598) gives q = 2, r = 3 and -5.
inline ZhqMatrixRow UnitWorldToHex()
{
    const float k = 1.0f / std::sqrt(3.0f);
    ZhqMatrixRow m = ZhqMatrixRow::Identity();
    m.mRow0 = {1.0f, 0.0f, -1.0f, 0.0f};
    m.mRow1 = {-k, 2.0f * k, -k, 0.0f};
    m.mRow2 = {0.0f, 0.0f, 0.0f, 0.0f};
    m.mRow3 = {0.0f, 0.0f, 0.0f, 1.0f};
    return m;
}

inline void PlotCentre(int32_t column, int32_t row, float& x, float& y)
{
    // The arithmetic shift rounds down, so odd rows sit half a unit to the right on negative rows
    // too: plot (0, -1) has q = 1 and x = 0.5.
    const int32_t q = column - (row >> 1);
    x = static_cast<float>(q) + 0.5f * static_cast<float>(row);
    y = kRowHeight * static_cast<float>(row);
}

using TypeAt = std::function<WaterTypeCell(int32_t x, int32_t y)>;

inline TypeAt AllOf(int32_t type)
{
    return [type](int32_t, int32_t) { return WaterTypeCell{type, 0}; };
}

class WaterTest : public WorldViewRendererTest
{
protected:
    // ArtDefs and m_DropTopMip are read here, so a derived fixture must have them ready before
    // this runs. The default entries go in before Load, and the binding needs the block they add.
    void SetUp() override
    {
        WorldViewRendererTest::SetUp();
        ArtFixtures::AddDefaultTerrainEntries(m_Art.Blocks());
        ArtFixtures::AddDefaultWaterEntries(m_Art.Blocks());
        ASSERT_TRUE(m_Art.Load(ArtDefs()));
        m_Bindings.push_back({kWonderHash, m_Art.Blocks().Reference("Lagoon")});
        m_Library.Configure(m_Art.Set());
        // A spare instance first, so the technique sets' numbers are not their instances'.
        m_SpareInstance = Graphics::Renderer::CreateShaderPackageInstance(nullptr, 0, 8);
        ASSERT_TRUE(m_Library.Load(0, &m_Bindings, 4, m_DropTopMip));
        ASSERT_TRUE(m_Library.Attach(m_Water, 0));
        m_Water.SetBlockReader(&m_Art);
        m_Features.Initialize(4096);
    }
    void TearDown() override
    {
        m_Water.Release();
        m_Library.Detach(m_Water);
        m_Library.Unload();
        // TearDown also runs after an ASSERT has stopped SetUp early, when the spare instance may
        // not have been created yet.
        if (m_SpareInstance != 0)
            Graphics::Renderer::ReleaseShaderPackageInstance(m_SpareInstance);
        m_Features.Clear();
        WorldViewRendererTest::TearDown();
    }
    virtual std::vector<std::string> ArtDefs() const { return ArtFixtures::DefaultWaterArt(); }

    // A river (kind 2) of points {x, y, width, height, extra}.
    void AddRiver(const std::vector<std::array<float, 5>>& points)
    {
        m_Features.BeginLine(2, 0);
        for (const auto& p : points)
            m_Features.AddPoint(p.data(), 5);
    }

    bool CreateMap(int32_t width, int32_t height, bool wrap, const TypeAt& typeAt, float spacing = 1.0f,
                   uint32_t settings = Platform::HashString("Standard"))
    {
        // Only plots inside the map get a type from typeAt; no border plot is set here.
        m_Water.PrepareTypeGrid(width, height, wrap);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                m_Water.SetPlotType(x, y, typeAt(x, y));
        WaterCreateInfo info;
        info.settingsHash = settings;
        info.mapWidth = width;
        info.mapHeight = height;
        info.hexSpacing = spacing;
        info.riverValues[1] = 2.0f;
        info.hexToWorld = &m_HexToWorld;
        info.worldToHex = &m_WorldToHex;
        info.wrapX = wrap ? 1 : 0;
        info.splines = &m_Splines;
        return m_Water.Create(info, 0);
    }

    static constexpr uint32_t kWonderHash = 0x5A5A1234u;
    ArtFixtures::Fixture m_Art;
    std::vector<TerrainWaterTypeBinding> m_Bindings;
    WaterLibrary m_Library;
    uint16_t m_SpareInstance = 0;
    WaterContext m_Water;
    bool m_DropTopMip = false;
    ZhqMatrixRow m_HexToWorld = UnitHexToWorld();
    ZhqMatrixRow m_WorldToHex = UnitWorldToHex();
    Engine::TerrainFeaturelineDatabase m_Features;
    // Keeps a pointer to m_Features, so it is declared after it and destroyed first.
    Engine::SplineSet m_Splines{&m_Features};
};
} // namespace WaterTestSupport
