#pragma once
// A started renderer with the event systems registered, the minimap set up over a small map,
// records posted through the game's queues and published, "Renderer.log" captured, and the
// minimap's recorded frame read back.
#include "Graphics/WorldView/StrategicView/Draw/FOWStratContext.h"
#include "Graphics/WorldView/Minimap/Minimap.h"
#include "Graphics/WorldView/Minimap/MinimapState.h"

#include "Events/EventSystem_GameCore.h"
#include "Events/Events_Base.h"
#include "Graphics/Common/Tests/StartedRenderer.h"
#include "Graphics/FrameLists.h"
#include "Graphics/Scene/RenderView.h"
#include "Graphics/Scene/WorldGrid.h"
#include "Graphics/Tests/RecordedFrame.h"
#include "Graphics/VertexFormatStrides.h"
#include "Platform/Log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace MinimapTest
{
// Lines written to "Renderer.log" while a capture lives.
class RendererLogCapture
{
public:
    RendererLogCapture()
    {
        Lines().clear();
        EXP_SetLogEventCallback(&Capture);
    }
    ~RendererLogCapture() { EXP_SetLogEventCallback(nullptr); }
    // Lines holding the text (after their time stamp).
    uint32_t Count(const std::string& text) const
    {
        std::lock_guard<std::mutex> guard(Lock());
        uint32_t count = 0;
        for (const std::string& line : Lines())
            count += line.find(text) != std::string::npos ? 1u : 0u;
        return count;
    }

private:
    static std::mutex& Lock()
    {
        static std::mutex lock;
        return lock;
    }
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    static void Capture(const char16_t* name, const void* text, uint32_t length, uint32_t)
    {
        if (!name || std::u16string_view(name) != u"Renderer.log" || !text)
            return;
        std::lock_guard<std::mutex> guard(Lock());
        Lines().emplace_back(static_cast<const char*>(text), length);
    }
};

template <typename T, typename R> void Put(R& record, size_t offset, T value)
{
    std::memcpy(reinterpret_cast<uint8_t*>(&record) + offset, &value, sizeof value);
}

// The city reference {player, 0, id} at 8, as the game's city records carry it.
template <typename R> void PutCity(R& record, int16_t player, int32_t id)
{
    Put<int16_t>(record, 8, player);
    Put<int16_t>(record, 10, 0);
    Put<int32_t>(record, 12, id);
}

inline uint64_t CityKey(int16_t player, int32_t id)
{
    return uint64_t(uint16_t(player)) | uint64_t(uint32_t(id)) << 32;
}

class MinimapFixture : public WorldViewRendererTest
{
protected:
    static constexpr int32_t kColumns = 16;
    static constexpr int32_t kRows = 8;

    void SetUp() override
    {
        WorldViewRendererTest::SetUp();
        SequenceEventSystem::RegisterEvents();
        SerialEventSystem::RegisterEvents();
        LocalMachineEventSystem::RegisterEvents();
        GameCoreEventSystem::RegisterEvents();
        // The fog of war's vertex format, of which the map context's geometry pool is made; its
        // size comes with the shader package. The slots are the process's: another size here
        // would leave every later strategic fog in this binary without its background.
        if (Graphics::GetVertexFormatStride(kFOWBackgroundVertexFormat) == 0)
            Graphics::RegisterVertexFormatStride(kFOWBackgroundVertexFormat, sizeof(FOWBackgroundVertex));
        WorldGrid::Init(grid, {kColumns, kRows}, false, 64);
        for (uint32_t i = 0; i < MinimapInternal::kMaxBlipColours; ++i)
        {
            colours[i][0] = float(i % 4) / 3.0f;
            colours[i][1] = float(i % 3) / 2.0f;
            colours[i][2] = 1.0f - float(i % 2);
            colours[i][3] = 1.0f;
        }
        // The art is the run's: every test starts from the defaults.
        MinimapInternal::SetArt(MinimapInternal::MinimapArt{});
        Minimap_Setup(0);
        ASSERT_TRUE(Minimap_CreateTextures(grid, colours, MinimapInternal::kMaxBlipColours));
        gameView.grid = &grid;
    }
    void TearDown() override
    {
        Minimap_Shutdown();
        Minimap_SetMapPainter(nullptr);
        Graphics::EndCommandFrame();
        Events::DestroySystems();
        WorldViewRendererTest::TearDown();
    }

    template <typename E> static void PostGameCore(const typename E::Data& record)
    {
        GameCoreEventQueue::Posted<E> posted(g_EventSystemGameCore.m_Queue, record);
        ASSERT_TRUE(bool(posted));
    }
    template <typename E> static void PostSerial(const typename E::Data& record)
    {
        auto queued = Events::Queue<E>();
        ASSERT_TRUE(bool(queued));
        std::memcpy(static_cast<void*>(queued.Get()), &record, sizeof record);
    }
    static void Publish()
    {
        EventSystem_GameCore::Publish();
        EventSystem_Serial::Publish();
    }

    static void AddCity(int16_t player, int32_t id, int32_t x, int32_t y, bool visible = true)
    {
        GameCoreEvent::CityAddedToMap::Data added{};
        PutCity(added, player, id);
        Put<int32_t>(added, 16, x);
        Put<int32_t>(added, 20, y);
        PostGameCore<GameCoreEvent::CityAddedToMap>(added);
        if (visible)
            SetCityVisible(player, id, 2);
    }
    static void SetCityVisible(int16_t player, int32_t id, int32_t visibility)
    {
        GameCoreEvent::CityVisibilityChanged::Data seen{};
        PutCity(seen, player, id);
        Put<int32_t>(seen, 16, visibility);
        PostGameCore<GameCoreEvent::CityVisibilityChanged>(seen);
    }

    // A main camera looking down on the map from above its centre, tilted by the angle
    // (0: straight down) and seeing a ground patch about span world units wide.
    RenderView MainView(float tiltRadians, float span) const
    {
        const float cx = (grid.boundsMin.x + grid.boundsMax.x) * 0.5f;
        const float cy = (grid.boundsMin.y + grid.boundsMax.y) * 0.5f;
        const float height = span;
        const ZhqVector3 eye{cx, cy - height * std::tan(tiltRadians), height};
        RenderViewCamera camera;
        ZhqMatrixRow::LookAt(camera.view, eye, {cx, cy, 0.0f}, {0.0f, 1.0f, 0.0f});
        ZhqMatrixRow::PerspectiveFov(camera.projection, 0.9f, 1.5f, 1.0f, 100000.0f);
        camera.nearValue = 1.0f;
        camera.farValue = 100000.0f;
        ViewTargetDesc target;
        target.width = 64;
        target.height = 48;
        RenderView view;
        RenderView::InitFromCamera(view, target, camera, time, 0.016f,
                                   {grid.boundsMin.x, grid.boundsMin.y, grid.boundsMax.x, grid.boundsMax.y},
                                   {0.0f, 0.0f, 1.0f});
        return view;
    }

    // One frame of the minimap: what it submitted, read back, then the frame's end.
    GraphicsTest::RecordedFrame Frame(const RenderView& view)
    {
        Minimap_Render(view, gameView);
        GraphicsTest::RecordedFrame frame = GraphicsTest::RecordedFrame::Read();
        EXPECT_EQ(GraphicsTest::DrawsOutsidePackage(frame, MinimapInternal::kProgram), std::vector<uint16_t>{})
            << "the draws name an instance of the minimap's program";
        Graphics::EndCommandFrame();
        return frame;
    }

    static MinimapInternal::MinimapState& State() { return MinimapInternal::State(); }

    WorldGrid grid;
    float colours[MinimapInternal::kMaxBlipColours][4] = {};
    MinimapGameView gameView;
    double time = 0.0;
};
} // namespace MinimapTest
