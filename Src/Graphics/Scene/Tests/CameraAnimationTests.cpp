// Camera animation: the camera bone and its field of view, the frame against an independent
// model of the circling camera, degenerate bones, and copies that share the binding.
#include "Graphics/Common/Tests/PythonOracle.h"
#include "Graphics/Scene/CameraAnimation.h"
#include "Graphics/Scene/Tests/CameraKitFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

namespace
{
using Graphics::CameraAnimation;

// The offset of the reference model: a turn of 0.5 rad about z, then a shift.
void Placement(float out[16])
{
    // The turn sits in the first two rows and the shift in elements 12 to 14, so vectors are rows
    // and the shift is (100, 50, 2).
    const float c = std::cos(0.5f), s = std::sin(0.5f);
    const float m[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 100, 50, 2, 1};
    std::memcpy(out, m, sizeof(m));
}

// Builds the clock for one sample. The length and step handed to Granny are the same in every
// call, so only the time tells two samples apart.
granny_sample_context Clock(float time)
{
    granny_sample_context clock{};
    Granny::InitSampleContext(&clock, 2.0f, 1.0f / 30.0f, time, 0);
    clock.LocalClock = time; // the reference samples the end of the loop too
    return clock;
}

// The comparison is exact, with no tolerance: a frame that is merely close to identity fails, and
// so does one holding a NaN, since NaN differs from every number.
bool IsIdentity(const float (&frame)[4][4])
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (frame[r][c] != (r == c ? 1.0f : 0.0f))
                return false;
    return true;
}

// Each case builds its own model, samples it twice and then checks the bone, the field of view and
// whether the frame left identity.
TEST(CameraAnimation, CameraBoneAndFieldOfViewFollowTheModel)
{
    float offset[16];
    Placement(offset);
    const struct
    {
        const char* name;
        // The first option is a bit mask with bit n for bone n: (1u << 1) | (1u << 2) marks bones
        // 1 and 2, and the lower one is expected. The second turns the FOV curve on; the third
        // makes the bone degenerate.
        CameraKitFixture::Options options;
        bool valid;
        // An invalid camera reports 0 as well, so the index means something only together with
        // IsValid.
        int32_t bone;
        float fovAfterSample; // at 1 s
    } cases[] = {
        {"no CameraInfo", {0u, true, false}, false, 0, CameraAnimation::kDefaultFieldOfView},
        {"first of two in skeleton order", {(1u << 1) | (1u << 2), true, false}, true, 1, 0.8f},
        {"FOV curve", {1u << 2, true, false}, true, 2, 0.8f},
        {"no FOV curve keeps the record's", {1u << 2, false, false}, true, 2, 0.7f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CameraKitFixture::File kit(c.options);
        ASSERT_NE(kit.file, nullptr);
        CameraAnimation camera = CameraAnimation::CreateFromModel(kit.Animation(), kit.Model());
        EXPECT_EQ(camera.IsValid(), c.valid);
        EXPECT_EQ(camera.GetBoneIndex(), c.bone);
        // The sample at 1 s comes last because the expected field of view belongs to that time;
        // the one before it must leave no trace.
        for (const float time : {0.5f, 1.0f})
            camera.Sample(Clock(time), offset);
        EXPECT_FLOAT_EQ(camera.GetFieldOfView(), c.fovAfterSample);
        // The equality runs both ways: a valid camera has to move the frame off identity, and an
        // invalid one has to keep it there even after being sampled.
        EXPECT_EQ(IsIdentity(camera.GetFrame()), !c.valid);
    }
}

TEST(CameraAnimation, FramesMatchTheReferenceCircle)
{
    int status = 0;
    const std::string output = WorldViewTest::RunCapturingOutput(
        WorldViewTest::PythonWith("math") + " " SCENE_GRAPHICS_FIXTURES_DIR "/camera_animation_reference.py", status);
    ASSERT_EQ(status, 0) << output;
    CameraKitFixture::File kit;
    CameraAnimation camera = CameraAnimation::CreateFromModel(kit.Animation(), kit.Model());
    ASSERT_TRUE(camera.IsValid());
    float offset[16];
    Placement(offset);
    std::istringstream lines(output);
    int samples = 0;
    for (std::string text; std::getline(lines, text); ++samples)
    {
        std::istringstream in(text);
        std::vector<double> n;
        for (double value; in >> value;)
            n.push_back(value);
        // One line is a time, four rows of three components and a field of view: 1 + 12 + 1 = 14
        // numbers.
        ASSERT_EQ(n.size(), 14u) << text;
        SCOPED_TRACE(testing::Message() << "time " << n[0]);
        camera.Sample(Clock(float(n[0])), offset);
        const auto& frame = camera.GetFrame();
        // Row 2, component 1 is compared with n[1 + 6 + 1] = n[8]. The fourth column is not part
        // of the reference output.
        for (int row = 0; row < 4; ++row)
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(frame[row][i], n[1 + row * 3 + i], 1e-4) << "row " << row << " component " << i;
        EXPECT_NEAR(camera.GetFieldOfView(), n[13], 1e-4);
    }
    // Without this count, a script that succeeds but prints nothing would pass, as the loop would
    // never run.
    EXPECT_EQ(samples, 9);
}

TEST(CameraAnimation, SingularBoneGivesTheIdentityFrame)
{
    CameraKitFixture::File kit({1u << 2, true, true});
    CameraAnimation camera = CameraAnimation::CreateFromModel(kit.Animation(), kit.Model());
    ASSERT_TRUE(camera.IsValid());
    float offset[16];
    Placement(offset);
    camera.Sample(Clock(0.5f), offset);
    EXPECT_TRUE(IsIdentity(camera.GetFrame()));
    // The FOV curve is switched on for this model, yet the degenerate bone brings back the default
    // field of view along with the identity frame.
    EXPECT_FLOAT_EQ(camera.GetFieldOfView(), CameraAnimation::kDefaultFieldOfView);
    // A non-finite placement is degenerate the same way.
    CameraKitFixture::File good;
    CameraAnimation other = CameraAnimation::CreateFromModel(good.Animation(), good.Model());
    // Element 12 is the x shift. The model here has the default options, so the placement alone
    // causes the identity frame.
    offset[12] = std::nanf("");
    other.Sample(Clock(0.5f), offset);
    EXPECT_TRUE(IsIdentity(other.GetFrame()));
}

TEST(CameraAnimation, CopyOutlivesItsReleasedSourceAndOwnerFieldOfViewStays)
{
    CameraKitFixture::File kit;
    float offset[16];
    Placement(offset);
    CameraAnimation copy;
    {
        CameraAnimation source = CameraAnimation::CreateFromModel(kit.Animation(), kit.Model());
        copy = source;
        copy = copy; // onto itself: nothing
        // The source is released by hand and then destroyed at the end of the block, so the copy
        // has to keep the shared binding alive through both.
        source.Release();
        EXPECT_FALSE(source.IsValid());
    }
    ASSERT_TRUE(copy.IsValid());
    copy.Sample(Clock(0.25f), offset);
    // The expected angle is the placement's 0.5 rad plus the camera's own quarter of pi after 0.25
    // s, about 1.285 rad, which gives c near 0.28 and s near 0.96.
    const float c = std::cos(0.5f + float(M_PI) / 4.0f), s = std::sin(0.5f + float(M_PI) / 4.0f);
    EXPECT_NEAR(copy.GetFrame()[0][0], c, 1e-4);
    EXPECT_NEAR(copy.GetFrame()[0][1], s, 1e-4);
    // With sampling of the field of view off, the 0.3 set by the owner must survive the next
    // Sample unchanged, hence the exact comparison below.
    copy.SetSampleFieldOfView(false);
    copy.SetFieldOfView(0.3f);
    copy.Sample(Clock(1.5f), offset);
    EXPECT_EQ(copy.GetFieldOfView(), 0.3f);
}
} // namespace
