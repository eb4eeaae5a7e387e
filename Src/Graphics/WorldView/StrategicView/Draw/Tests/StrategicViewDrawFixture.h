/*
 * Gives the strategic view tests a started renderer, a render context and a grid, and turns the
 * recorded frame into plain values they can compare. A test calls Start first, fills cells through
 * Reveal, takes a view from View, calls NextFrame with it and then renders. After that ReadDraws
 * lists the draws one by one and ReadSets gives a summary per set, both in recorded order. The
 * cells point at blend, sprite and route entries held by the fixture, so a test can change an
 * entry for all its cells at once.
 */
#pragma once
// A started renderer, a render context and a small grid whose cells the tests fill by hand,
// and the recorded frame read back as plain draws with their states.
#include "Graphics/Common/Tests/StartedRenderer.h"
#include "Graphics/D3D12/CommandStreamD3D12.h"
#include "Graphics/FrameLists.h"
#include "Graphics/Libraries/StrategicViewLibraries.h"
#include "Graphics/Scene/RenderView.h"
#include "Graphics/Scene/StateSort.h"
#include "Graphics/Tests/RecordedFrame.h"
#include "Graphics/VertexFormatStrides.h"
#include "Graphics/WorldView/StrategicView/Art/StrategicViewTextureRegion.h"
#include "Graphics/WorldView/StrategicView/Draw/FOWStratContext.h"
#include "Graphics/WorldView/StrategicView/Draw/StrategicViewBuilders.h"
#include "Graphics/WorldView/StrategicView/Draw/StrategicViewRenderContext.h"
#include "Graphics/WorldView/StrategicView/Grid/StrategicViewCellGrid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace SvDrawTest
{
using namespace StrategicView;

// Blend texture 0 is handle 40 in slice 3; sprites are handles 50 (visible) and 60 (revealed).
inline constexpr uint32_t kBlendTexture = 40u | 3u << 16;
inline constexpr uint16_t kVisibleSprite = 50;
inline constexpr uint16_t kRevealedSprite = 60;

struct Draw
{
    std::string set;
    uint16_t pass = 0;
    std::vector<std::pair<uint16_t, uint16_t>> bindings;
    Graphics::DrawRecord record{};
    Graphics::DrawState state{};
    std::vector<uint8_t> constants;

    // Reads the constants as the given block. A size mismatch fails the test but does not stop it:
    // the shorter of both sizes is copied, so nothing is read or written out of bounds and the
    // rest of the block stays zero.
    template <class Block> Block As() const
    {
        Block block{};
        EXPECT_EQ(constants.size(), sizeof block);
        std::memcpy(&block, constants.data(), std::min(constants.size(), sizeof block));
        return block;
    }
};

struct SetSummary
{
    std::string name;
    uint16_t pass;
    std::vector<std::pair<uint16_t, uint16_t>> bindings;
    uint32_t draws;
};

class DrawTest : public WorldViewRendererTest
{
protected:
    void SetUp() override
    {
        WorldViewRendererTest::SetUp();
        // The fog of war's vertex format, which the context's geometry pool is made of; its
        // size comes with the shader package. The slots are the process's: another size here
        // would leave every later strategic fog in this binary without its background.
        if (Graphics::GetVertexFormatStride(kFOWBackgroundVertexFormat) == 0)
            Graphics::RegisterVertexFormatStride(kFOWBackgroundVertexFormat, sizeof(FOWBackgroundVertex));
        blendTextures[0] = kBlendTexture;
        for (uint32_t i = 1; i < 8; ++i)
            blendTextures[i] = MakePackedTexture(static_cast<uint16_t>(40 + i), 0);
        // The entry only points at the fixture's array, which therefore has to live as long as
        // cells use the blend.
        blend.m_pTextures = blendTextures;
        blend.m_nCount = blend.m_nCapacity = 8;
        visibleSprite.texture = kVisibleSprite;
        revealedSprite.texture = kRevealedSprite;
        road.m_hVisible = 70;
        road.m_hRevealed = 71;
        bridge.m_hVisible = 80;
        bridge.m_hRevealed = 81;
        cliff.m_hVisible = 90;
        cliff.m_hRevealed = 91;
    }
    void TearDown() override
    {
        // The frame is ended while the context still exists, and the base class shuts down last,
        // after the context has released what it made.
        Graphics::EndCommandFrame();
        context.Destroy();
        WorldViewRendererTest::TearDown();
    }

    // An ASSERT that fails in here returns from Start alone, and the test body goes on. The grid
    // gets one more row of cells than the plot height given: 41 by 19 makes 41 x 20 cells.
    void Start(int32_t plotWidth, int32_t plotHeight, uint32_t mode = 0)
    {
        ASSERT_TRUE(context.Create(mode));
        ASSERT_TRUE(grid.Resize(plotWidth, plotHeight));
    }
    RenderView View(uint32_t copies = 1)
    {
        RenderView view;
        view.firstCopy = 0;
        view.lastCopy = static_cast<int32_t>(copies) - 1;
        // The width is taken from the grid at this moment, so View belongs after Start. A view
        // made earlier would wrap at the old width.
        view.wrapWidth = static_cast<float>(grid.GetWidth());
        return view;
    }
    // A revealed, visible cell with the test blend and sprites.
    StrategicViewCell& Reveal(int32_t x, int32_t y)
    {
        // The cell pointer is used unchecked, so x and y must lie inside the grid. Layers and
        // route pieces are left alone; a cell that is revealed and nothing more has none of them
        // from here.
        StrategicViewCell& cell = *grid.GetCell(x, y);
        for (int s = 0; s < 3; ++s)
        {
            cell.m_fRevealed[s] = 1.0f;
            cell.m_nVisibility[s] = 2;
            cell.m_bNotVisible[s] = 0;
            cell.m_pVisibleSprite[s] = &visibleSprite;
            cell.m_pRevealedSprite[s] = &revealedSprite;
        }
        cell.m_pTerrainBlend = &blend;
        cell.m_pTerrainBlendCorners = &corners;
        return cell;
    }
    void NextFrame(const RenderView& view)
    {
        Graphics::EndCommandFrame();
        // A tiling of 1 is a whole number of tiles on any grid width, so the snap leaves it as it
        // is and tests need not allow for it.
        context.UpdateConstants(view, {1, 0, 0, -1}, {1, 0, 0, 0});
    }

    static std::vector<Draw> ReadDraws()
    {
        std::vector<Draw> draws;
        for (const auto& set : GraphicsTest::RecordedFrame::Read().sets)
            for (const auto& range : set.ranges)
                for (const auto& draw : range.draws)
                {
                    Draw out{set.name,      set.record.surface.pipelineTemplate, set.bindings, draw.record, {},
                             draw.constants};
                    const auto* stream = static_cast<const Graphics::CommandStreamD3D12*>(set.stream);
                    // The state is copied out of the stream that recorded it. A draw whose number
                    // has no flag bit or lies past the end keeps a default state, so a test that
                    // compares states fails there instead of reading foreign memory.
                    const uint32_t index = draw.record.state & ~Graphics::kStreamStateBit;
                    if ((draw.record.state & Graphics::kStreamStateBit) && index < stream->GetStateCount())
                        out.state = stream->GetStateRecords()[index];
                    draws.push_back(std::move(out));
                }
        return draws;
    }
    static std::vector<SetSummary> ReadSets()
    {
        std::vector<SetSummary> sets;
        for (const auto& set : GraphicsTest::RecordedFrame::Read().sets)
        {
            uint32_t draws = 0;
            // Draws are summed over all ranges, so the count does not show how they were spread
            // over nodes.
            for (const auto& range : set.ranges)
                draws += static_cast<uint32_t>(range.draws.size());
            sets.push_back({set.name, set.record.surface.pipelineTemplate, set.bindings, draws});
        }
        return sets;
    }

    StrategicViewRenderContext context;
    StrategicViewCellGrid grid;
    uint32_t blendTextures[8] = {};
    BlendEntry blend;
    BlendCornersEntry corners;
    StrategicViewXLPEntry visibleSprite;
    StrategicViewXLPEntry revealedSprite;
    RouteEntry road;
    RouteEntry bridge;
    RouteEntry cliff;
};
} // namespace SvDrawTest
