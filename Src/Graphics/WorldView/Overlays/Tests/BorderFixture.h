/*
 * Turns rows of text into border parameters and then into plot owners on an overlay. A test may
 * change params between building the Map and calling CreateOn, which is when the overlay receives
 * them.
 */
#pragma once
// A small map for the border tests: owners from text rows ('.' none, 0-9 A-Z owners, first
// row y = 0), computed feature-line curves, hexes 64 units wide.
#include "App/Engine/GameSplineDatabase.h"
#include "Graphics/WorldView/Overlays/CultureBordersOverlay.h"

#include <memory>
#include <string>
#include <vector>

namespace BorderTestFixture
{
// Each step in r also shifts x by half a hex: axial (1, 2) lies at x = 64 + 64 = 128, y = 110.85.
inline ZhqMatrixRow HexToWorld()
{
    ZhqMatrixRow m = ZhqMatrixRow::Identity();
    m.mRow0 = {64.0f, 0.0f, 0.0f, 0.0f};
    m.mRow1 = {32.0f, 55.425626f, 0.0f, 0.0f};
    m.mRow2 = {0.0f, 0.0f, 0.0f, 0.0f};
    m.mRow3 = {0.0f, 0.0f, 0.0f, 1.0f};
    return m;
}

// 'A' gives 10 and 'Z' 35. Any other character gives 64, which equals ownerCount and so lies past
// the last owner.
inline uint32_t OwnerOf(char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<uint32_t>(c - '0');
    if (c >= 'A' && c <= 'Z')
        return static_cast<uint32_t>(c - 'A' + 10);
    return 64;
}

// World x, y to fractional (q, r): the inverse of HexToWorld's plane part.
inline ZhqMatrixRow WorldToHex()
{
    ZhqMatrixRow m = ZhqMatrixRow::Identity();
    m.mRow0 = {1.0f / 64.0f, 0.0f, 0.0f, 0.0f};
    m.mRow1 = {-32.0f / (64.0f * 55.425626f), 1.0f / 55.425626f, 0.0f, 0.0f};
    m.mRow3 = {0.0f, 0.0f, 0.0f, 1.0f};
    return m;
}

struct Map
{
    Map(const std::vector<std::string>& rows, bool wrap)
    {
        height = static_cast<int32_t>(rows.size());
        // Taken from the first row, so the other rows must be at least as long: CreateOn reads
        // width characters from each.
        width = height ? static_cast<int32_t>(rows[0].size()) : 0;
        spline.Initialize(HexToWorld(), width > 0 ? width : 1, height > 0 ? height : 1, wrap, 4096);
        params.ownerCount = 64;
        params.width = width;
        params.height = height;
        // Points into this Map, so the Map must stay in place for as long as these params are in
        // use.
        params.featurelines = &spline;
        params.hexToWorld = HexToWorld();
        params.worldToHex = WorldToHex();
        params.wrapX = wrap ? 1 : 0;
        params.showLines = 1;
        owners = rows;
    }

    // Create, then every owned plot set.
    void CreateOn(CultureBordersOverlay& overlay, const BorderDrawResources& resources = {})
    {
        overlay.Load(resources);
        overlay.Create(params);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                overlay.SetPlotOwner(Key(x, y), OwnerOf(owners[static_cast<size_t>(y)][static_cast<size_t>(x)]));
    }

    static uint64_t Key(int32_t x, int32_t y)
    {
        // The unsigned casts keep a negative x out of y's half. Key(1, 2) is 0x0000000200000001.
        return static_cast<uint32_t>(x) | static_cast<uint64_t>(static_cast<uint32_t>(y)) << 32;
    }

    int32_t width = 0;
    int32_t height = 0;
    Engine::GameSplineDatabase spline;
    CultureBordersOverlay::CreateParams params;
    std::vector<std::string> owners;
};
} // namespace BorderTestFixture
