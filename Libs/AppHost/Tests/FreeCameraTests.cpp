/*
 * Feeds host events to the free camera, advances it with Update and checks the resulting speed,
 * velocity and world matrix. Keys and mouse moves are recorded by HandleEvent and take effect in a
 * later Update, while the wheel changes the speed at once, so the order of events and updates
 * matters. The helpers return HandleEvent's answer, which is true when the camera consumed the
 * event. CameraUtil builds and reads the matrices, and the last test checks it by itself. The
 * pitch test also needs python3 and the source folder at run time.
 */
#include "AppHost/FreeCamera.h"
#include "AppHost/HostEvent.h"
#include "Types/Math/CameraUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace FreeCameraTests
{
using AppHost::FreeCamera;
using AppHost::HostEventType;

bool Key(FreeCamera& camera, int32_t code, bool down)
{
    if (down)
    {
        AppHost::HostEventKeyDown event{};
        event.type = HostEventType::KeyDown;
        event.keyCode = code;
        return camera.HandleEvent(event);
    }
    AppHost::HostEventKeyUp event{};
    event.type = HostEventType::KeyUp;
    event.keyCode = code;
    return camera.HandleEvent(event);
}

bool Wheel(FreeCamera& camera, int32_t delta)
{
    AppHost::HostEventMouseWheel event{};
    event.type = HostEventType::MouseWheel;
    event.delta = delta;
    return camera.HandleEvent(event);
}

// Takes absolute positions, not distances: the first move sets the reference and later ones are
// measured from it.
bool Move(FreeCamera& camera, int32_t x, int32_t y)
{
    AppHost::HostEventMouseMove event{};
    event.type = HostEventType::MouseMove;
    event.x = x;
    event.y = y;
    return camera.HandleEvent(event);
}

// At the origin looking along +y with z up: right is +x, back is -y.
ZhqMatrixRow LevelCamera()
{
    ZhqMatrixRow camera;
    // EXPECT rather than ASSERT, as GoogleTest's ASSERT macros cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(CameraUtil::LookAt(camera, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}));
    return camera;
}

void ExpectNear(const ZhqVector3& actual, const ZhqVector3& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(FreeCamera, KeysMoveAlongTheCameraAxesWithDamping)
{
    const struct
    {
        const char* name;
        std::vector<int32_t> keys;
        // A held key adds speed * dt to the velocity, 25 * 0.1 = 2.5, and the position then moves
        // by the new velocity * dt, 0.25. Opposite keys cancel, and two keys at right angles share
        // one key's amount, 2.5 / sqrt(2) on each axis. KEY_UP moves along the camera's up axis,
        // not forward.
        ZhqVector3 velocity; // after one update of 0.1 s at speed 25
    } cases[] = {
        {"right", {AppHost::KEY_RIGHT}, {2.5f, 0, 0}},
        {"left and right", {AppHost::KEY_LEFT, AppHost::KEY_RIGHT}, {0, 0, 0}},
        {"left and up: one key's speed",
         {AppHost::KEY_LEFT, AppHost::KEY_UP},
         {-2.5f / std::sqrt(2.0f), 0, 2.5f / std::sqrt(2.0f)}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        FreeCamera camera;
        ZhqMatrixRow world = LevelCamera();
        for (int32_t key : c.keys)
            EXPECT_TRUE(Key(camera, key, true));
        camera.Update(0.1f, &world);
        ExpectNear(camera.GetVelocity(), c.velocity);
        ExpectNear(CameraUtil::GetPosition(world), c.velocity * 0.1f);
    }

    // Released: the velocity decays by 0.55 dt per update; without inertia it stops at once.
    FreeCamera camera;
    ZhqMatrixRow world = LevelCamera();
    Key(camera, AppHost::KEY_RIGHT, true);
    camera.Update(0.1f, &world);
    Key(camera, AppHost::KEY_RIGHT, false);
    camera.Update(0.1f, &world);
    // 2.5 * (1 - 0.55 * 0.1) = 2.3625, and this damped velocity moves the camera by a further
    // 0.23625.
    ExpectNear(camera.GetVelocity(), {2.3625f, 0, 0});
    ExpectNear(CameraUtil::GetPosition(world), {0.25f + 0.23625f, 0, 0});

    camera.SetNoInertia(true);
    camera.Update(0.1f, &world);
    ExpectNear(camera.GetVelocity(), {0, 0, 0});
    // Read after the update that stopped the camera, so the next update must add no movement.
    const ZhqVector3 stopped = CameraUtil::GetPosition(world);
    camera.Update(0.1f, &world);
    ExpectNear(CameraUtil::GetPosition(world), stopped);
}

TEST(FreeCamera, WheelChangesSpeedWithinItsLimits)
{
    FreeCamera camera;
    // The speed changes by delta / 24: one notch of 120 adds 5 to the initial 25. A step of 2400
    // adds 100, so the loop runs far past the upper limit, and a single huge step down must also
    // end exactly on the lower one.
    EXPECT_TRUE(Wheel(camera, 120));
    EXPECT_FLOAT_EQ(camera.GetSpeed(), 30.0f);
    for (int i = 0; i < 50; ++i)
        Wheel(camera, 2400);
    EXPECT_EQ(camera.GetSpeed(), 500.0f);
    Wheel(camera, -100000);
    EXPECT_EQ(camera.GetSpeed(), 5.0f);

    FreeCamera game;
    game.UseGameFreeModeValues();
    EXPECT_EQ(game.GetSpeed(), 2560.0f);
    for (int i = 0; i < 50; ++i)
        Wheel(game, 2400);
    EXPECT_EQ(game.GetSpeed(), 4096.0f);
    Wheel(game, -1000000);
    EXPECT_EQ(game.GetSpeed(), 1024.0f);

    // The sensitivities are exactly the angles they stand for, as floats.
    EXPECT_EQ(FreeCamera::kDefaultSensitivity, static_cast<float>(5.0 * M_PI / 180.0));
    EXPECT_EQ(FreeCamera::kGameSensitivity, static_cast<float>(M_PI / 180.0));
    EXPECT_EQ(FreeCamera::kWheelFactor, 1.0f / 24.0f);
}

TEST(FreeCamera, MouseTurnsOnlyWithControlAndIsUsedUp)
{
    FreeCamera camera;
    ZhqMatrixRow world = LevelCamera();
    const ZhqMatrixRow level = world;
    EXPECT_TRUE(Move(camera, 100, 100)); // the reference
    EXPECT_TRUE(Move(camera, 140, 100));
    camera.Update(0.1f, &world);
    // Without CONTROL the moves are consumed but must not turn the camera, so the matrix has to
    // stay exactly equal.
    EXPECT_EQ(world, level);

    // The movement was used up: holding CONTROL now turns by nothing new... only the
    // smoothed step left from the earlier update.
    EXPECT_FALSE(Key(camera, AppHost::KEY_CONTROL, true));
    EXPECT_TRUE(Move(camera, 150, 100)); // 10 pixels right of the advanced reference
    camera.Update(0.1f, &world);
    const ZhqVector3 look = CameraUtil::GetLookDirection(world);
    // Steps: 0.75 * -40 * s, then 0.25 * that + 0.75 * -10 * s; a turn to the right (clockwise).
    const float s = FreeCamera::kDefaultSensitivity;
    // This comes to -7.5 s - 7.5 s = -15 s, which is -75 degrees at 5 degrees per pixel. The
    // camera then looks along about (0.97, 0.26, 0), to the right of +y.
    const float yaw = 0.25f * (0.75f * -40.0f * s) + 0.75f * (-10.0f * s);
    ExpectNear(look, {-std::sin(yaw), std::cos(yaw), 0}, 1e-4f);
}

TEST(FreeCamera, ControlShiftSpaceFreezesAndSpaceAloneIsConsumed)
{
    FreeCamera camera;
    ZhqMatrixRow world = LevelCamera();
    EXPECT_TRUE(Key(camera, AppHost::KEY_SPACE, true));
    EXPECT_FALSE(camera.IsFrozen());
    EXPECT_FALSE(Key(camera, AppHost::KEY_CONTROL, true));
    EXPECT_FALSE(Key(camera, AppHost::KEY_SHIFT, true));
    EXPECT_TRUE(Key(camera, AppHost::KEY_SPACE, true));
    EXPECT_TRUE(camera.IsFrozen());
    // While frozen the camera passes events on by returning false, yet it still records the key
    // state, which the last part of the test relies on.
    EXPECT_FALSE(Key(camera, AppHost::KEY_RIGHT, true));
    EXPECT_FALSE(Wheel(camera, 120));
    const ZhqMatrixRow before = world;
    camera.Update(0.1f, &world);
    EXPECT_EQ(world, before);
    // CONTROL and SHIFT were never released, so SPACE alone completes the combination again and
    // unfreezes.
    EXPECT_TRUE(Key(camera, AppHost::KEY_SPACE, true));
    EXPECT_FALSE(camera.IsFrozen());
    camera.Update(0.1f, &world); // RIGHT was recorded while frozen
    EXPECT_GT(CameraUtil::GetPosition(world).x, 0.0f);
    camera.Update(0.1f, nullptr); // no camera: nothing
}

// Looking straight up has no rotation: the camera keeps its previous one, finite.
TEST(FreeCamera, PitchToTheVerticalKeepsAFiniteOrthonormalMatrix)
{
    // Straight up, row 2 a rounding step longer than 1 (acos would be undefined there).
    ZhqMatrixRow up;
    // The rows are right, up, back and position. The camera looks along minus row 2, so a back
    // axis of about -z means looking at +z.
    up.mRow0 = {1, 0, 0, 0};
    up.mRow1 = {0, -1, 0, 0};
    up.mRow2 = {0, 0, std::nextafter(-1.0f, -2.0f), 0};
    up.mRow3 = {0, 0, 0, 1};
    const struct
    {
        const char* name;
        ZhqMatrixRow start;
        int32_t pixelsUp; // per update, CONTROL held
    } cases[] = {
        {"level, pitched up hard", LevelCamera(), 20},
        {"looking straight up", up, 0},
        {"looking straight up, turning", up, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        FreeCamera camera;
        // At 0.5 per pixel the first 20-pixel step alone is 0.75 * 20 * 0.5 = 7.5 radians, far
        // beyond the quarter turn from level to vertical.
        camera.SetSensitivity(0.5f, 0.5f);
        ZhqMatrixRow world = c.start;
        Key(camera, AppHost::KEY_CONTROL, true);
        Move(camera, 0, 0);
        for (int i = 0; i < 6; ++i)
        {
            // Positions are absolute, so y grows by the same amount each time to give an equal
            // step per update; smaller y is up.
            Move(camera, 0, -c.pixelsUp * (i + 1));
            camera.Update(0.1f, &world);
            Key(camera, AppHost::KEY_UP, true);
        }
        for (int r = 0; r < 4; ++r)
            for (float v : {world.Row(r).x, world.Row(r).y, world.Row(r).z, world.Row(r).w})
                ASSERT_TRUE(std::isfinite(v)) << "row " << r;
        std::string script = __FILE__;
        script = script.substr(0, script.rfind('/')) + "/Fixtures/check_orthonormal.py";
        std::string command = "python3 '" + script + "'";
        for (int r = 0; r < 3; ++r)
            for (float v : {world.Row(r).x, world.Row(r).y, world.Row(r).z})
            {
                char number[32];
                // Nine significant digits are enough to carry a float through text unchanged. Row
                // 3, the position, is left out, as it has no part in orthonormality.
                std::snprintf(number, sizeof number, " %.9g", v);
                command += number;
            }
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }
}

TEST(CameraUtil, LookAtRefusesDegenerateInputAndViewInvertsWorld)
{
    ZhqMatrixRow out = LevelCamera();
    const ZhqMatrixRow kept = out;
    EXPECT_FALSE(CameraUtil::LookAt(out, {1, 2, 3}, {1, 2, 3}, {0, 0, 1})); // target on the eye
    EXPECT_FALSE(CameraUtil::LookAt(out, {0, 0, 0}, {0, 0, 5}, {0, 0, 1})); // up along the view
    // A refused LookAt must leave its output untouched, so callers keep their last good matrix.
    EXPECT_EQ(out, kept);

    ZhqMatrixRow world;
    ASSERT_TRUE(CameraUtil::LookAt(world, {3, -4, 5}, {0, 0, 0}, {0, 0, 1}));
    ExpectNear(CameraUtil::GetLookDirection(world), ZhqVector3(-3, 4, -5).Normalized());
    ZhqMatrixRow view;
    ZhqMatrixRow other;
    CameraUtil::ViewFromWorld(world, view);
    // The two overloads take their arguments in opposite order: the reference form ends with the
    // result, the pointer form begins with it.
    CameraUtil::ViewFromWorld(&other, &world);
    EXPECT_EQ(view, other);
    // The eye maps to the view origin; the target lies ahead on -z.
    ExpectNear(ZhqMatrixRow::TransformCoord({3, -4, 5}, view), {0, 0, 0}, 1e-4f);
    // The target is sqrt(9 + 16 + 25) = sqrt(50), about 7.07, from the eye.
    ExpectNear(ZhqMatrixRow::TransformCoord({0, 0, 0}, view), {0, 0, -std::sqrt(50.0f)}, 1e-4f);
    EXPECT_NEAR(CameraUtil::ConvertFov(static_cast<float>(M_PI / 2), 1.0f), M_PI / 2, 1e-6);
    // The ratio divides the tangent of the half angle: 90 degrees at ratio 2 gives 2 * atan(1 /
    // 2), about 53.13 degrees, while ratio 1 keeps the angle.
    EXPECT_NEAR(CameraUtil::ConvertFov(static_cast<float>(M_PI / 2), 2.0f), 2 * std::atan(0.5), 1e-6);
}
} // namespace FreeCameraTests
