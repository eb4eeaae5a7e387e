// The game camera driven by posted camera events and a fixed frame time: look-ats, their
// length and zoom, the whoosh, wrapping, zoom requests, orbit drags, locking, and hostile
// values in every event field and in the art.
#include "Audio/LLAudio.h"
#include "Events/Events_Base.h"
#include "Graphics/Scene/GameCamera.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "SoundEngine/SoundEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace GameCameraTests
{
using LocalMachineEvent::CameraSetPositionData;
constexpr float kAspect = 16.0f / 9.0f;
// Every timed length below is a count of these steps, so a tolerance of 0.02 seconds means two
// frames.
constexpr float kDt = 0.01f;

// Keeps a copy of each camera update delivered, in order. Take is static because the listener
// delegate hands over the object and the payload as untyped pointers, and the casts must match the
// event it is subscribed to.
struct Published
{
    std::vector<LocalMachineEvent::CameraUpdatedData> updates;
    static void Take(void* object, const void* payload)
    {
        static_cast<Published*>(object)->updates.push_back(
            *static_cast<const LocalMachineEvent::CameraUpdatedData*>(payload));
    }
};

class CameraEventTest : public testing::Test
{
protected:
    // Both event sets are registered before anything subscribes to them. SetupOn comes last, so
    // whatever the setup publishes is delivered to the listener and then dropped.
    void SetUp() override
    {
        LocalMachineEventSystem::RegisterEvents();
        KilnUI::UIEventSystem::RegisterEvents();
        Events::Subscribe<LocalMachineEvent::Camera_Updated>(Events::ListenerDelegate(&m_Published, &Published::Take));
        m_Camera.SubscribeEvents();
        SetupOn(false);
    }
    // The camera shuts down while the event systems still exist; they are destroyed after it.
    void TearDown() override
    {
        m_Camera.Shutdown();
        Events::DestroySystems();
        KilnUI::UIEventSystem::ResetForTests();
    }

    // Starts the camera afresh on a grid of 80 x 50, and a test may call it again to change the
    // wrapping or to begin a new case. The publish and the clear at the end leave the list empty,
    // so a test counts just its own updates.
    void SetupOn(bool wraps)
    {
        WorldGrid::Init(m_Grid, {80, 50}, wraps, 64);
        m_Camera.Setup(nullptr, m_Grid, kAspect);
        Publish();
        m_Published.updates.clear();
    }
    // Fills a queued record; listeners see it at the next Publish, so several posts can arrive
    // together. A failed ASSERT_TRUE leaves this helper but not the test that called it.
    template <typename E> void Post(const typename E::Data& data)
    {
        auto record = Events::Queue<E>();
        ASSERT_TRUE(record);
        *record = data;
    }
    void Publish() { EventSystem_LocalMachine::Publish(); }
    // Has published by the time it returns, so the camera has already handled the event: a JUMP
    // shows in the focus at once, while other moves need Update calls. The zoom argument counts
    // only when ZOOM is among the extra flags.
    void LookAt(ZhqVector2 world, uint32_t extraFlags = 0, float zoom = 0.0f)
    {
        CameraSetPositionData data{};
        data.m_uFlags = CameraSetPositionData::POSITION | CameraSetPositionData::WORLD_POSITION | extraFlags;
        data.m_fWorldX = world.x;
        data.m_fWorldY = world.y;
        data.m_fZoom = zoom;
        Post<LocalMachineEvent::Camera_SetPosition>(data);
        Publish();
    }
    // Updates until the look-at's move ends; its length in seconds.
    float RunTransition(std::vector<float>* zooms = nullptr)
    {
        // The first update comes before the flag is tested, because the move begins in an update
        // and not when the event arrives. The 10 second limit ends the loop if a move never
        // finishes, and the returned time then fails the caller's check.
        m_Camera.Update(kAspect, kDt, false);
        float time = kDt;
        while ((m_Camera.GetMotionFlags() & GameCamera::kMotionTransition) && time < 10.0f)
        {
            // Samples are taken while the move is still running, so the zoom after its last step
            // is not in the list.
            if (zooms)
                zooms->push_back(m_Camera.GetZoom());
            m_Camera.Update(kAspect, kDt, false);
            time += kDt;
        }
        return time;
    }

    WorldGrid m_Grid;
    GameCamera m_Camera;
    Published m_Published;
};

TEST_F(CameraEventTest, AnImmediateLookAtLandsAtOnceAndPublishesAtTheNextUpdate)
{
    LookAt({500.0f, 300.0f}, CameraSetPositionData::JUMP | CameraSetPositionData::ZOOM, 0.8f);
    EXPECT_EQ(m_Camera.GetFocus(), (ZhqVector2{500.0f, 300.0f}));
    EXPECT_EQ(m_Camera.GetZoom(), 0.8f);
    EXPECT_EQ(m_Camera.GetMotionFlags() & GameCamera::kMotionTransition, 0u);
    // The jump has already changed focus and zoom above; the outgoing event is queued by this
    // update and needs the Publish after it to reach the listener. One update gives exactly one
    // record.
    m_Camera.Update(kAspect, kDt, false);
    Publish();
    ASSERT_EQ(m_Published.updates.size(), 1u);
    EXPECT_EQ(m_Published.updates[0].m_fX, 500.0f);
    EXPECT_EQ(m_Published.updates[0].m_fZoom, 0.8f);
    EXPECT_EQ(m_Published.updates[0].m_fTilt, 35.0f);
    EXPECT_FLOAT_EQ(m_Published.updates[0].m_fCurve, m_Camera.GetHeight(0.8f));
    // The screen centre now looks at the focus.
    const ZhqVector3 centre = m_Camera.ScreenToGround({0.0f, 0.0f});
    EXPECT_NEAR(centre.x, 500.0f, 0.05f);
    EXPECT_NEAR(centre.y, 300.0f, 0.05f);
}

// Ten times the distance takes about two and a half times as long: 0.8 seconds for 1000 units
// against 0.3149 for 100.
TEST_F(CameraEventTest, LookAtsLastByTheirDistanceAndLongOnesRiseThroughThePeakZoom)
{
    const struct
    {
        float distance, seconds, tolerance;
        bool passesPeak;
    } cases[] = {{1000.0f, 0.8f, 0.02f, true}, {100.0f, 0.3149f, 0.02f, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.distance);
        // Without a new setup the second case would start at x = 1000 and travel 900 units to
        // reach 100, a long move instead of a short one.
        SetupOn(false);
        LookAt({c.distance, 0.0f}, CameraSetPositionData::ZOOM, 0.5f);
        std::vector<float> zooms;
        const float seconds = RunTransition(&zooms);
        EXPECT_NEAR(m_Camera.GetTransitionDuration(), c.seconds, 1e-3f);
        EXPECT_NEAR(seconds, c.seconds, c.tolerance);
        EXPECT_NEAR(m_Camera.GetFocus().x, c.distance, 0.02f);
        ASSERT_FALSE(zooms.empty());
        const float highest = *std::max_element(zooms.begin(), zooms.end());
        // Start and target 0.5: only the long move lifts toward min(0.5 + 0.5, 1).
        if (c.passesPeak)
            EXPECT_GT(highest, 0.7f);
        else
            EXPECT_NEAR(highest, 0.5f, 1e-5f);
        EXPECT_LE(highest, 1.0f);
    }
}

// A move of 300 units sounds and one of 200 does not. The distance counts from the current focus:
// the second look-at goes from 300 to 100, the third from 100 to -400, which is 500 units.
TEST_F(CameraEventTest, LongMovesWhooshOnceAndWaitForAReadyView)
{
    SoundEngine::Test::KeepJournal(true);
    static const int32_t kPlugins[] = {LLAudio::kPluginListEnd};
    ASSERT_TRUE(
        LLAudio::Init(0xA00000, 0x400000, kPlugins, [](const char16_t*, char16_t*, uint32_t) { return false; }));
    // Discards what Init wrote, so the first count holds just the camera's own lines.
    SoundEngine::Test::TakeJournal();
    const std::string whoosh = std::to_string(LLAudio::GetIDFromString("Camera_Whoosh"));
    // Taking the journal empties it, so each call counts the posts since the call before. The id
    // is matched with its opening bracket and the comma after it, or an id such as 12 would also
    // match inside 123.
    auto whooshes = [&] {
        int count = 0;
        for (const std::string& line : SoundEngine::Test::TakeJournal())
            count += line.find("SoundEngine::PostEvent") != std::string::npos &&
                     line.find("[" + whoosh + ",") != std::string::npos;
        return count;
    };
    LookAt({300.0f, 0.0f});
    RunTransition();
    EXPECT_EQ(whooshes(), 1) << "300 units";
    LookAt({100.0f, 0.0f});
    RunTransition();
    EXPECT_EQ(whooshes(), 0) << "200 units";

    // A view that is not ready holds the move: nothing moves and nothing sounds until it is.
    m_Camera.SetViewReady(false);
    LookAt({-400.0f, 0.0f});
    for (int i = 0; i < 5; ++i)
        m_Camera.Update(kAspect, kDt, false);
    // The five updates had time to move the focus, so an exact 100 shows that the move had not
    // begun, not merely that it was slow.
    EXPECT_EQ(m_Camera.GetFocus().x, 100.0f);
    EXPECT_EQ(whooshes(), 0);
    m_Camera.SetViewReady(true);
    RunTransition();
    EXPECT_EQ(whooshes(), 1);
    EXPECT_NEAR(m_Camera.GetFocus().x, -400.0f, 0.02f);
    LLAudio::Term();
    SoundEngine::Test::KeepJournal(false);
}

// Stops in the middle of a move and passes zero time with another aspect and another last
// argument. None of these may reach the matrices, the focus or the listener; only the histogram
// changes.
TEST_F(CameraEventTest, AnUpdateWithoutTimeOnlyCountsTheZoom)
{
    LookAt({600.0f, 200.0f});
    m_Camera.Update(kAspect, kDt, false);
    Publish();
    m_Published.updates.clear();
    const ZhqVector2 focus = m_Camera.GetFocus();
    // A copy is needed here: GetView gives access to the camera's own matrix, and a reference
    // would be compared with itself below.
    const ZhqMatrixRow view = m_Camera.GetView();
    // Sixteen buckets cover a unit of zoom, so a zoom of 0.5 falls in bucket 8. The count is read
    // after the first update, which leaves the second to add exactly one.
    const uint32_t bucket = static_cast<uint32_t>(m_Camera.GetZoom() * 16.0f);
    const uint32_t counted = m_Camera.GetZoomHistogram()[bucket];
    m_Camera.Update(2.5f, 0.0f, true);
    Publish();
    EXPECT_EQ(m_Camera.GetFocus(), focus);
    EXPECT_EQ(std::memcmp(&view, &m_Camera.GetView(), sizeof view), 0) << "no matrix is rebuilt";
    EXPECT_EQ(m_Camera.GetZoomHistogram()[bucket], counted + 1);
    EXPECT_TRUE(m_Published.updates.empty());
}

// The start lies 20 units before the east edge and the target 30 past it, so the way over the seam
// is 50 units while the way back across the map is the width less 50.
TEST_F(CameraEventTest, OnAWrappingMapATargetPastTheEastEdgeReappearsWestAndTheFocusTakesTheShortWay)
{
    SetupOn(true);
    const ZhqVector4 bounds = m_Camera.GetFocusBounds();
    const float width = bounds.z - bounds.x;
    LookAt({bounds.z - 20.0f, 0.0f}, CameraSetPositionData::JUMP);
    m_Camera.Update(kAspect, kDt, false);
    LookAt({bounds.z + 30.0f, 0.0f});
    // Both start at the opposite extreme, so the first sample in the loop replaces them.
    float lowest = bounds.z, highest = bounds.x - width;
    m_Camera.Update(kAspect, kDt, false);
    EXPECT_NEAR(m_Camera.GetTargetFocus().x, bounds.x + 30.0f, 0.01f) << "the target wrapped west";
    while (m_Camera.GetMotionFlags() & GameCamera::kMotionTransition)
    {
        lowest = std::min(lowest, m_Camera.GetFocus().x);
        highest = std::max(highest, m_Camera.GetFocus().x);
        m_Camera.Update(kAspect, kDt, false);
    }
    // The focus crossed the seam eastward, 50 units, never the whole map.
    EXPECT_NEAR(m_Camera.GetFocus().x, bounds.x + 30.0f, 0.02f);
    // During the move the focus is expressed on the target's side of the seam: it starts near
    // bounds.x - 20, outside the bounds, and rises to bounds.x + 30. A walk back across the map
    // would push the highest sample far beyond that.
    EXPECT_GE(lowest, bounds.x - 21.0f);
    EXPECT_LE(highest, bounds.x + 30.01f);
    // The 100 unit move in the distance test takes 0.3149 seconds, so a shorter one must stay
    // below it.
    EXPECT_LT(m_Camera.GetTransitionDuration(), 0.31f) << "a move of 50 units";
    // The render position stays on the map: the view looks at the wrapped focus.
    EXPECT_NEAR(m_Camera.ScreenToGround({0.0f, 0.0f}).x, bounds.x + 30.0f, 0.05f);
}

// A request is clamped when its event arrives, but it becomes the target zoom only in an update
// with no move running.
TEST_F(CameraEventTest, ZoomRequestsClampAndWaitForTheMoveToEnd)
{
    LocalMachineEvent::CameraSetZoomData zoom{};
    zoom.m_uUnused = 1; // relative
    zoom.m_fZoom = 0.7f;
    Post<LocalMachineEvent::Camera_SetZoom>(zoom);
    Publish();
    // The relative step starts from 0.5: 0.5 + 0.7 = 1.2, held at 1. The next step gives 1 - 3 =
    // -2, held at 0.
    EXPECT_EQ(m_Camera.GetRequestedZoom(), 1.0f);
    m_Camera.Update(kAspect, kDt, false);
    EXPECT_EQ(m_Camera.GetTargetZoom(), 1.0f);
    zoom.m_fZoom = -3.0f;
    Post<LocalMachineEvent::Camera_SetZoom>(zoom);
    Publish();
    EXPECT_EQ(m_Camera.GetRequestedZoom(), 0.0f);

    // During a move the request waits.
    LookAt({800.0f, 0.0f});
    zoom.m_uUnused = 0;
    zoom.m_fZoom = 0.25f;
    Post<LocalMachineEvent::Camera_SetZoom>(zoom);
    Publish();
    m_Camera.Update(kAspect, kDt, false);
    // Still 1 from the first request: the request for 0 had no update before the look-at, and the
    // look-at carries no ZOOM flag, so neither changed the target.
    EXPECT_EQ(m_Camera.GetTargetZoom(), 1.0f);
    RunTransition();
    // RunTransition returns on the update that ends the move; this further one lets the waiting
    // request through.
    m_Camera.Update(kAspect, kDt, false);
    EXPECT_EQ(m_Camera.GetTargetZoom(), 0.25f);
    EXPECT_EQ(m_Camera.GetRequestedZoom(), 0.25f);
}

// The ground point under an off-centre screen position is measured before and after an absolute
// zoom to 0.9. The 300 updates make three seconds, enough for the zoom to land exactly on its
// target.
TEST_F(CameraEventTest, AZoomToAScreenPointKeepsTheGroundUnderIt)
{
    LookAt({300.0f, -100.0f}, CameraSetPositionData::JUMP);
    m_Camera.Update(kAspect, kDt, false);
    const ZhqVector2 point = {0.4f, 0.3f};
    const ZhqVector3 before = m_Camera.ScreenToGround(point);
    Post<LocalMachineEvent::Camera_SetZoom>({0, 0.9f, point.x, point.y});
    Publish();
    for (int i = 0; i < 300; ++i)
        m_Camera.Update(kAspect, kDt, false);
    EXPECT_EQ(m_Camera.GetZoom(), 0.9f);
    const ZhqVector3 after = m_Camera.ScreenToGround(point);
    EXPECT_NEAR(after.x, before.x, 0.1f);
    EXPECT_NEAR(after.y, before.y, 0.1f);
    // Holding an off-centre point while the zoom changes has to shift the focus; this rules out a
    // zoom about the screen centre. The + 100 undoes the starting y of -100.
    EXPECT_GT(std::hypot(m_Camera.GetFocus().x - 300.0f, m_Camera.GetFocus().y + 100.0f), 10.0f) << "the focus moved";
}

// A drag of 0.1 turns the target by -10, a factor of -100, and the 7 in the second field has no
// effect on it. The target changes in one update, while the orbit itself is given another second
// to arrive.
TEST_F(CameraEventTest, AnOrbitDragTurnsTheTargetOrbit)
{
    Post<LocalMachineEvent::Camera_OrbitDrag>({0.1f, 7.0f});
    Publish();
    m_Camera.Update(kAspect, kDt, false);
    EXPECT_FLOAT_EQ(m_Camera.GetTargetOrbit(), -10.0f);
    for (int i = 0; i < 100; ++i)
        m_Camera.Update(kAspect, kDt, false);
    EXPECT_FLOAT_EQ(m_Camera.GetOrbit(), -10.0f);
}

// Each event posted here would change something on an unlocked camera; a jumping look-at, for one,
// moves the focus as soon as it is published. Only the fixed tilt of 55 gets through, and the
// requested zoom stays 0.5 instead of 0.9.
TEST_F(CameraEventTest, WhileLockedOnlyTheTiltEventsActAndNothingIsPublished)
{
    m_Camera.Lock();
    const ZhqVector2 focus = m_Camera.GetFocus();
    LookAt({700.0f, 100.0f}, CameraSetPositionData::JUMP);
    Post<LocalMachineEvent::Camera_SetZoom>({0, 0.9f, 0.0f, 0.0f});
    Post<LocalMachineEvent::Camera_FocusPan>({1.0f, 0.0f});
    Post<LocalMachineEvent::Camera_FocusUpdate>({300.0f, 300.0f});
    Post<LocalMachineEvent::Camera_OrbitDrag>({0.5f, 0.0f});
    Post<LocalMachineEvent::Camera_SetTiltMode>({1});
    Post<LocalMachineEvent::Camera_SetFixedTilt>({55.0f});
    Publish();
    for (int i = 0; i < 20; ++i)
        m_Camera.Update(kAspect, kDt, false);
    Publish();
    EXPECT_EQ(m_Camera.GetFocus(), focus);
    EXPECT_EQ(m_Camera.GetRequestedZoom(), 0.5f);
    EXPECT_EQ(m_Camera.GetMotionFlags(), 0u);
    EXPECT_EQ(m_Camera.GetFixedTiltAngle(), 55.0f);
    EXPECT_TRUE(m_Published.updates.empty());
    // The sequence's own camera: its field of view and transform.
    ZhqMatrixRow placement;
    ZhqMatrixRow::Translation(placement, 10.0f, 20.0f, 300.0f);
    // Transform and field of view are stored by the setters and checked after the next update.
    // After Unlock a single update is enough to publish again.
    m_Camera.SetScriptedTransform(placement);
    m_Camera.SetScriptedFov(30.0f);
    m_Camera.Update(kAspect, kDt, false);
    EXPECT_NEAR(m_Camera.GetPosition().z, 300.0f, 1e-3f);
    EXPECT_EQ(m_Camera.GetFieldOfView(), 30.0f);
    m_Camera.Unlock();
    m_Camera.Update(kAspect, kDt, false);
    Publish();
    EXPECT_FALSE(m_Published.updates.empty());
}

// Screen coordinates run from -1 to 1, so centre to edge is half an extent and the full one is
// twice that. At speed 1 for 0.1 seconds the pan covers 0.1 x 2 x half = 0.2 x half.
TEST_F(CameraEventTest, APanOfUnitSpeedCoversTheSmallerExtentPerSecond)
{
    m_Camera.Update(kAspect, kDt, false);
    const ZhqVector3 centre = m_Camera.ScreenToGround({0.0f, 0.0f});
    const ZhqVector3 left = m_Camera.ScreenToGround({-1.0f, 0.0f});
    const ZhqVector3 bottom = m_Camera.ScreenToGround({0.0f, -1.0f});
    const float half = std::min(std::hypot(left.x - centre.x, left.y - centre.y),
                                std::hypot(bottom.x - centre.x, bottom.y - centre.y));
    const ZhqVector2 before = m_Camera.GetTargetFocus();
    Post<LocalMachineEvent::Camera_FocusPan>({1.0f, 0.0f});
    Publish();
    m_Camera.Update(kAspect, 0.1f, false);
    // A tenth of a second at speed 1: a fifth of the half extent, east (screen right).
    EXPECT_NEAR(m_Camera.GetTargetFocus().x - before.x, 0.2f * half, 0.01f * half);
    EXPECT_NEAR(m_Camera.GetTargetFocus().y, before.y, 0.01f);
    // A look-at stops the pan, and its move ignores the pans that arrive during it.
    LookAt({-900.0f, 0.0f});
    // This update starts the move, so the next pan arrives while it is running. That pan is
    // dropped and not kept for later, unlike a zoom request: the 0.1 second update after the move
    // leaves the target at exactly -900.
    m_Camera.Update(kAspect, kDt, false);
    Post<LocalMachineEvent::Camera_FocusPan>({1.0f, 0.0f});
    Publish();
    RunTransition();
    m_Camera.Update(kAspect, 0.1f, false);
    EXPECT_EQ(m_Camera.GetTargetFocus().x, -900.0f);
}

TEST_F(CameraEventTest, ADragKeepsTheGrabbedGroundPointUnderTheCursor)
{
    LookAt({400.0f, 200.0f}, CameraSetPositionData::JUMP);
    m_Camera.Update(kAspect, kDt, false);
    const ZhqVector2 grab = {0.3f, 0.2f};
    const ZhqVector3 anchor = m_Camera.ScreenToGround(grab);
    // The cursor moved to the screen centre holding that point: the camera brings it there.
    const float drag[6] = {0.0f, 0.0f, anchor.x, anchor.y, 0.0f, 0.0f};
    // The event declares its last three fields as integers but they carry float bits. bit_cast
    // keeps the pattern; a plain conversion would round the anchor's y to a whole number and then
    // be read back as a different float.
    Post<LocalMachineEvent::Camera_FocusDrag>({drag[0], drag[1], drag[2], std::bit_cast<int32_t>(drag[3]),
                                               std::bit_cast<int32_t>(drag[4]), std::bit_cast<int32_t>(drag[5])});
    Publish();
    // Two seconds of updates, since the camera eases to the dragged position instead of jumping
    // there.
    for (int i = 0; i < 200; ++i)
        m_Camera.Update(kAspect, kDt, false);
    const ZhqVector3 under = m_Camera.ScreenToGround({0.0f, 0.0f});
    EXPECT_NEAR(under.x, anchor.x, 0.05f);
    EXPECT_NEAR(under.y, anchor.y, 0.05f);
}

// True when both matrices and the focus, zoom, orbit and tilt values, current and target, hold
// neither NaN nor infinity. The matrices are included because a bad input could surface there
// first.
bool AllFinite(const GameCamera& camera)
{
    for (const ZhqMatrixRow* m : {&camera.GetView(), &camera.GetProjection()})
        for (const ZhqVector4* row : {&m->mRow0, &m->mRow1, &m->mRow2, &m->mRow3})
            for (float v : {row->x, row->y, row->z, row->w})
                if (!std::isfinite(v))
                    return false;
    for (float v : {camera.GetFocus().x, camera.GetFocus().y, camera.GetTargetFocus().x, camera.GetTargetFocus().y,
                    camera.GetZoom(), camera.GetTargetZoom(), camera.GetOrbit(), camera.GetTargetOrbit(),
                    camera.GetFixedTiltAngle(), camera.GetFixedTiltBlend()})
        if (!std::isfinite(v))
            return false;
    return true;
}

// Every float field of every camera event, NaN and both infinities: each such event is
// ignored, with one log line per event for the game.
TEST_F(CameraEventTest, NonFiniteEventValuesAreIgnored)
{
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    // Starts away from the origin, so a focus reset to zero would be noticed as well as one that
    // is not finite.
    LookAt({200.0f, 100.0f}, CameraSetPositionData::JUMP);
    m_Camera.Update(kAspect, kDt, false);
    for (float value : bad)
    {
        // Six passes, one for each float of the two largest events. The smaller events pick their
        // bad field by remainder, so over the six passes each of their fields is hit at least
        // once.
        for (int field = 0; field < 6; ++field)
        {
            SCOPED_TRACE(testing::Message() << value << " in field " << field);
            CameraSetPositionData position{};
            position.m_uFlags = 0x1F;
            float* positionFields[] = {&position.m_fWorldX,  &position.m_fWorldY, &position.m_fScreenX,
                                       &position.m_fScreenY, &position.m_fZoom,   &position.m_fTimeFactor};
            // Set before the bad value is written, because in the last pass that value must
            // replace this one.
            position.m_fTimeFactor = 1.0f;
            *positionFields[field] = value;
            Post<LocalMachineEvent::Camera_SetPosition>(position);
            float drag[6] = {0.1f, 0.1f, 10.0f, 10.0f, 0.0f, 0.0f};
            drag[field] = value;
            LocalMachineEvent::CameraFocusDragData dragData{drag[0],
                                                            drag[1],
                                                            drag[2],
                                                            std::bit_cast<int32_t>(drag[3]),
                                                            std::bit_cast<int32_t>(drag[4]),
                                                            std::bit_cast<int32_t>(drag[5])};
            Post<LocalMachineEvent::Camera_FocusDrag>(dragData);
            float pair[2] = {0.25f, 0.25f};
            pair[field % 2] = value;
            // The remainder by 3 puts the bad value in the zoom, the screen x or the screen y,
            // with valid numbers in the other two.
            Post<LocalMachineEvent::Camera_SetZoom>(
                {0, field % 3 == 0 ? value : 0.5f, field % 3 == 1 ? value : 0.0f, field % 3 == 2 ? value : 0.0f});
            Post<LocalMachineEvent::Camera_FocusPan>({pair[0], pair[1]});
            Post<LocalMachineEvent::Camera_FocusUpdate>({pair[0], pair[1]});
            Post<LocalMachineEvent::Camera_OrbitDrag>({value, 0.0f});
            Post<LocalMachineEvent::Camera_SetFixedTilt>({value});
            Publish();
            for (int i = 0; i < 3; ++i)
                m_Camera.Update(kAspect, kDt, i == 2);
            EXPECT_TRUE(AllFinite(m_Camera));
            // One bad field discards the whole event: the valid 0.25 in the other half of a pan,
            // or a valid drag anchor, must not move the focus either.
            EXPECT_EQ(m_Camera.GetFocus(), (ZhqVector2{200.0f, 100.0f}));
        }
    }
}

// Finite but extreme values still keep the camera finite, through its own clamps.
TEST_F(CameraEventTest, ExtremeFiniteValuesKeepTheCameraFinite)
{
    // The largest finite float passes a test for finiteness, but doubling it already overflows to
    // infinity, so rejecting bad events is not enough here.
    const float big = std::numeric_limits<float>::max();
    CameraSetPositionData position{};
    position.m_uFlags = 0x1F;
    position.m_fWorldX = big;
    position.m_fWorldY = -big;
    position.m_fScreenX = big;
    position.m_fZoom = big;
    position.m_fTimeFactor = 0.0f;
    Post<LocalMachineEvent::Camera_SetPosition>(position);
    Publish();
    RunTransition();
    Post<LocalMachineEvent::Camera_FocusPan>({big, big});
    Post<LocalMachineEvent::Camera_OrbitDrag>({1e6f, 0.0f});
    Post<LocalMachineEvent::Camera_SetFixedTilt>({1e9f});
    Post<LocalMachineEvent::Camera_SetTiltMode>({1});
    Publish();
    // Ten seconds in longer frames of 0.05, with the last argument alternating, give the extreme
    // pan, orbit and tilt time to build up. The check is for finite values and not for a
    // particular place.
    for (int i = 0; i < 200; ++i)
        m_Camera.Update(kAspect, 0.05f, i % 2 == 0);
    EXPECT_TRUE(AllFinite(m_Camera));
}
} // namespace GameCameraTests
