// The fixture wonder over the fixture map on the software device: the reveal's meshes grow
// from progress 0 to 100, the last frame matches the checked-in picture, and the camera square
// stands where the independent circle puts the camera bone.
#include "Graphics/Common/Tests/PythonOracle.h"
#include "Graphics/WorldView/WonderMovieSystem/Tests/WonderMoviePicture.h"
#include "Graphics/WorldView/WonderMovieSystem/Tests/WonderMovieTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include <unistd.h>

namespace WonderMovieTest
{
namespace
{
// The world seen: 80 x 80 units round the wonder at (100, 50).
constexpr float kWorld[4] = {60.0f, 10.0f, 140.0f, 90.0f};
// Differs from the greens and from the wonder's colours, so the centroid of this colour is the
// camera square's alone.
constexpr uint32_t kCameraColour = 0xFFFFFFFFu;
// Base's two submeshes, Tower's and Plain's: each a 10-unit square of its own colour.
constexpr uint32_t kColours[4] = {0xFF2020E0u, 0xFF20C0E0u, 0xFFE02020u, 0xFF808080u};
// The four quadrants round the object's origin. They touch but never overlap, so hiding one takes
// away exactly its own pixels.
constexpr float kSquares[4][4] = {{-10, -10, 0, 0}, {0, -10, 10, 0}, {-10, 0, 0, 10}, {0, 0, 10, 10}};

// Which submeshes the vis was told to show, from the recorded messages.
class ShownSubmeshes
{
public:
    // Lines of any other form fail the five-field match and are skipped. The state builds up over
    // calls: a submesh that a later batch doesn't mention keeps its last value. The vis and model
    // numbers are read but not part of the key, so this suits a single wonder with one model.
    void Read(const std::vector<std::string>& lines)
    {
        for (const std::string& line : lines)
        {
            unsigned vis = 0, model = 0, mesh = 0, group = 0;
            int visible = 0;
            if (std::sscanf(line.c_str(), "submesh %u %u %u.%u %d", &vis, &model, &mesh, &group, &visible) == 5)
                shown[{mesh, group}] = visible != 0;
        }
    }
    // A submesh that no message has named counts as hidden.
    bool Shown(uint32_t mesh, uint32_t group) const
    {
        auto found = shown.find({mesh, group});
        return found != shown.end() && found->second;
    }

private:
    std::map<std::pair<uint32_t, uint32_t>, bool> shown;
};

// Widens the record's four rows of three to a 4 x 4 matrix by adding the column 0, 0, 0, 1; row 3
// stays the translation, as PictureSquare expects.
void InstanceMatrix(const WonderMovieInstanceRecord& record, float out[16])
{
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 3; ++c)
            out[4 * r + c] = record.transform[r][c];
        out[4 * r + 3] = r == 3 ? 1.0f : 0.0f;
    }
}

// Builds the draw list from the vis's latest instance record, so the movie must have been updated
// before a shown submesh is placed. A null camera leaves out the camera square; otherwise it comes
// last and is drawn after the wonder.
std::vector<PictureSquare> Scene(const RecordingVis& vis, const ShownSubmeshes& shown, const float* camera)
{
    std::vector<PictureSquare> squares;
    // Mesh and group pairs in the same order as kColours and kSquares; the three are read with one
    // index and must change together.
    const std::pair<uint32_t, uint32_t> submeshes[4] = {{0, 0}, {0, 1}, {1, 0}, {2, 0}};
    for (int i = 0; i < 4; ++i)
        if (shown.Shown(submeshes[i].first, submeshes[i].second))
        {
            PictureSquare s{};
            InstanceMatrix(vis.lastRecords[0], s.matrix);
            s.x0 = kSquares[i][0], s.y0 = kSquares[i][1], s.x1 = kSquares[i][2], s.y1 = kSquares[i][3];
            s.colour = kColours[i];
            squares.push_back(s);
        }
    if (camera)
    {
        PictureSquare s{};
        // Every fifth element is on the diagonal, which makes an identity matrix. Only the
        // camera's x and y are then filled in, as height can't be seen from straight above.
        for (int i = 0; i < 16; ++i)
            s.matrix[i] = i % 5 == 0 ? 1.0f : 0.0f;
        s.matrix[12] = camera[0];
        s.matrix[13] = camera[1];
        // Three units wide, about 6 x 6 pixels, and centred on the camera, so the centroid of its
        // pixels gives the camera's position back.
        s.x0 = s.y0 = -1.5f;
        s.x1 = s.y1 = 1.5f;
        s.colour = kCameraColour;
        squares.push_back(s);
    }
    return squares;
}

uint32_t WonderPixels(const Picture& picture)
{
    uint32_t n = 0;
    for (uint32_t colour : kColours)
        n += picture.CountColour(colour);
    return n;
}

TEST(WonderMoviePicture, RevealGrowsMatchesItsPictureAndTheCameraFollowsTheBone)
{
    Systems systems;
    FixtureWonder wonder;
    WonderMovie movie;
    float placement[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 100, 50, 0, 1};
    movie.Init(0, &wonder.asset, 1, placement, systems.All(), {});
    // The placement at (100, 50) and this turn must agree with the ones the reference circle
    // further down is computed for.
    movie.SetRotation(0.5f);
    ShownSubmeshes shown;
    // Starting at 0 makes the first comparison demand that something shows even at progress 0.
    uint32_t previous = 0;
    Picture last;
    for (int32_t progress : {0, 50, 100})
    {
        SCOPED_TRACE(testing::Message() << "progress " << progress);
        movie.SetProgress(progress);
        movie.Update(0, 0.1f, 0.0f, false);
        shown.Read(systems.journal.Take());
        Picture picture;
        ASSERT_TRUE(DrawPicture(kWorld, Scene(systems.vis, shown, nullptr), picture));
        const uint32_t pixels = WonderPixels(picture);
        EXPECT_GT(pixels, previous) << "the revealed meshes' pixels grow";
        previous = pixels;
        last = picture;
    }
    EXPECT_EQ(previous, 4u * 20u * 20u) << "four squares of 10 units at 2 pixels a unit";

    // The process id keeps test runs going on at the same time from writing to the same folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("wonder_movie_picture_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string written = (folder / "reveal_100.png").string();
    ASSERT_TRUE(WritePicturePng(written, last));
    int status = 0;
    // The script is given the new picture and the checked-in one; exit status 0 means they agree,
    // and its output becomes the failure message.
    const std::string output = WorldViewTest::RunCapturingOutput(
        WorldViewTest::PythonWith("PIL") + " " WONDER_MOVIE_FIXTURES_DIR "/wonder_picture_check.py '" + written +
            "' " WONDER_MOVIE_FIXTURES_DIR "/wonder_reveal_100.png",
        status);
    EXPECT_EQ(status, 0) << output;
    std::filesystem::remove_all(folder);

    // The camera during the reveal against the independent circle (turned 0.5 rad, at (100, 50)).
    const std::string circle = WorldViewTest::RunCapturingOutput(
        WorldViewTest::PythonWith("math") + " " SCENE_GRAPHICS_FIXTURES_DIR "/camera_animation_reference.py", status);
    ASSERT_EQ(status, 0) << circle;
    ASSERT_TRUE(movie.StartReveal(0));
    std::istringstream lines(circle);
    int checked = 0;
    for (std::string text; std::getline(lines, text);)
    {
        std::istringstream in(text);
        std::vector<double> n;
        for (double value; in >> value;)
            n.push_back(value);
        // Each line of the reference is 14 numbers, of which the time at 0 and the position's x
        // and y at 10 and 11 are used here.
        ASSERT_EQ(n.size(), 14u);
        if (n[0] <= 0.0 || n[0] > 1.0)
            continue;
        // The reference time goes in as the movie's time, so the camera is compared at exactly the
        // moment the line describes.
        movie.Update(0, 0.25f, float(n[0]), false);
        const float* position = movie.GetCamera().GetFrame()[3];
        EXPECT_NEAR(position[0], n[10], 1e-3) << "time " << n[0];
        EXPECT_NEAR(position[1], n[11], 1e-3) << "time " << n[0];
        Picture picture;
        // No messages are read in this loop, so the wonder is drawn as it stood after progress
        // 100. The picture checks the position to half a unit, one pixel, where the numbers above
        // are held to a thousandth.
        ASSERT_TRUE(DrawPicture(kWorld, Scene(systems.vis, shown, position), picture));
        float x = 0, y = 0;
        ASSERT_TRUE(picture.Centroid(kCameraColour, x, y));
        // Pixel centre to world: two pixels a unit, row 0 at the top.
        EXPECT_NEAR(kWorld[0] + x / 2.0f, n[10], 0.5) << "time " << n[0];
        // Rows count down from the top while world y grows upwards: a centroid at row 80 is 90 -
        // 40 = 50.
        EXPECT_NEAR(kWorld[3] - y / 2.0f, n[11], 0.5) << "time " << n[0];
        ++checked;
    }
    // Without this count the loop would also pass if no line of the reference fell in the accepted
    // times.
    EXPECT_EQ(checked, 4);
}
} // namespace
} // namespace WonderMovieTest
