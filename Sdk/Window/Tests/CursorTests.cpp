// Cursor files written by Tools/CursorWriter: valid ones load with their frames and images,
// hostile ones load as null with one line; the window records the class and current cursors
// and tells the display of them.
#include "Window/Cursors.h"
#include "Window/Window.h"
#include "Window/WindowState.h"
#include "Window/Tests/QuietDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
std::u16string CursorFixture(const char* name)
{
    const std::filesystem::path path = std::filesystem::path(__FILE__).parent_path() / "Fixtures" / "Cursors" / name;
    const std::string text = path.string();
    return std::u16string(text.begin(), text.end());
}

// RGBA of the pixel at (x, y), counted from the top left.
std::vector<int> CursorPixelAt(Window::CursorHandle cursor, uint32_t frame, uint32_t x, uint32_t y)
{
    const uint8_t* pixels = Window::GetCursorFramePixels(cursor, frame);
    if (!pixels)
        return {};
    const uint8_t* p = pixels + (y * 32 + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}
} // namespace

// The images come out top row first in RGBA, with the file's alpha: the arrow's edge runs
// along the diagonal, the dial's ring crosses (16, 6) and the hand of frame 0 points up.
TEST(WindowCursors, FramesDecodeToTopDownRgbaImages)
{
    Window::CursorHandle plain = Window::LoadCursorFromFile(CursorFixture("Valid.cur").c_str());
    ASSERT_NE(plain, nullptr);
    const std::vector<int> arrow{240, 240, 240, 255};
    const std::vector<int> clear{0, 0, 0, 0};
    EXPECT_EQ(CursorPixelAt(plain, 0, 5, 5), arrow);
    EXPECT_EQ(CursorPixelAt(plain, 0, 6, 5), clear);
    EXPECT_EQ(CursorPixelAt(plain, 0, 0, 23), arrow);
    EXPECT_EQ(CursorPixelAt(plain, 0, 0, 24), clear);
    EXPECT_EQ(Window::GetCursorFrameMilliseconds(plain), 0u);
    EXPECT_EQ(Window::GetCursorFramePixels(plain, 1), nullptr);

    Window::CursorHandle animated = Window::LoadCursorFromFile(CursorFixture("Valid.ani").c_str());
    ASSERT_NE(animated, nullptr);
    const std::vector<int> dial{200, 180, 60, 255};
    EXPECT_EQ(CursorPixelAt(animated, 0, 16, 6), dial);
    EXPECT_EQ(CursorPixelAt(animated, 0, 16, 14), dial);  // the hand, up
    EXPECT_EQ(CursorPixelAt(animated, 1, 16, 14), clear); // frame 1's hand points right
    EXPECT_EQ(CursorPixelAt(animated, 1, 18, 16), dial);
    EXPECT_EQ(Window::GetCursorFrameMilliseconds(animated), 8u * 1000 / 60);
    Window::DestroyCursor(plain);
    Window::DestroyCursor(animated);
}

TEST(WindowCursors, ValidAnimatedAndPlainCursorsLoadWithTheirFrames)
{
    Window::CursorHandle animated = Window::LoadCursorFromFile(CursorFixture("Valid.ani").c_str());
    ASSERT_NE(animated, nullptr);
    EXPECT_TRUE(Window::IsAnimatedCursor(animated));
    EXPECT_EQ(Window::GetCursorFrameCount(animated), 2u);
    Window::CursorFrame frame{};
    ASSERT_TRUE(Window::GetCursorFrame(animated, 1, frame));
    EXPECT_EQ(frame.width, 32u);
    EXPECT_EQ(frame.hotspotX, 16);
    EXPECT_FALSE(Window::GetCursorFrame(animated, 2, frame));

    Window::CursorHandle plain = Window::LoadCursorFromFile(CursorFixture("Valid.cur").c_str());
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(Window::IsAnimatedCursor(plain));
    ASSERT_TRUE(Window::GetCursorFrame(plain, 0, frame));
    EXPECT_EQ(frame.hotspotX, 3);
    EXPECT_EQ(frame.hotspotY, 4);
    Window::DestroyCursor(animated);
    Window::DestroyCursor(plain);
}

// The rate table times each frame; a rate of 0 takes the default, a file without a table
// shows every frame for the header's rate.
TEST(WindowCursors, EachFrameShowsForItsOwnRate)
{
    Window::CursorHandle rated = Window::LoadCursorFromFile(CursorFixture("Rated.ani").c_str());
    Window::CursorHandle untimed = Window::LoadCursorFromFile(CursorFixture("Valid.ani").c_str());
    Window::CursorHandle plain = Window::LoadCursorFromFile(CursorFixture("Valid.cur").c_str());
    ASSERT_NE(rated, nullptr);
    ASSERT_NE(untimed, nullptr);
    ASSERT_NE(plain, nullptr);
    const struct
    {
        Window::CursorHandle cursor;
        uint32_t frame;
        uint32_t milliseconds;
    } cases[] = {
        {rated, 0, 6 * 1000 / 60},
        {rated, 1, 30 * 1000 / 60},
        {rated, 2, 8 * 1000 / 60},
        {rated, 3, 0},
        {untimed, 0, 8 * 1000 / 60},
        {untimed, 1, 8 * 1000 / 60},
        {plain, 0, 0},
        {nullptr, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "frame " << c.frame);
        EXPECT_EQ(Window::GetCursorFrameMilliseconds(c.cursor, c.frame), c.milliseconds);
    }
    EXPECT_EQ(Window::GetCursorFrameMilliseconds(rated), 20u * 1000 / 60);
    Window::DestroyCursor(rated);
    Window::DestroyCursor(untimed);
    Window::DestroyCursor(plain);
}

// A "seq " chunk orders the steps: five steps over three frames show frames 0 1 2 1 0, each
// step for its own rate; without a rate table every step takes the header's rate.
TEST(WindowCursors, AStepOrderShowsTheFramesItNamesEachForItsStepsRate)
{
    Window::CursorHandle sequenced = Window::LoadCursorFromFile(CursorFixture("Sequenced.ani").c_str());
    Window::CursorHandle untimed = Window::LoadCursorFromFile(CursorFixture("SequencedUntimed.ani").c_str());
    ASSERT_NE(sequenced, nullptr);
    ASSERT_NE(untimed, nullptr);
    ASSERT_EQ(Window::GetCursorFrameCount(sequenced), 5u);
    const std::vector<int> dial{200, 180, 60, 255};
    const uint32_t rates[] = {6, 30, 12, 18, 24};
    for (uint32_t step = 0; step < 5; ++step)
    {
        SCOPED_TRACE(testing::Message() << "step " << step);
        EXPECT_EQ(Window::GetCursorFrameMilliseconds(sequenced, step), rates[step] * 1000 / 60);
        // Frames 0 and 2 point the hand up, frame 1 to the right.
        EXPECT_EQ(CursorPixelAt(sequenced, step, 16, 14) == dial, step != 1 && step != 3);
    }
    EXPECT_EQ(Window::GetCursorFramePixels(sequenced, 4), Window::GetCursorFramePixels(sequenced, 0));
    EXPECT_EQ(Window::GetCursorFramePixels(sequenced, 3), Window::GetCursorFramePixels(sequenced, 1));
    EXPECT_NE(Window::GetCursorFramePixels(sequenced, 2), Window::GetCursorFramePixels(sequenced, 0));
    Window::CursorFrame frame{};
    EXPECT_TRUE(Window::GetCursorFrame(sequenced, 4, frame));
    EXPECT_FALSE(Window::GetCursorFrame(sequenced, 5, frame));
    EXPECT_EQ(Window::GetCursorFramePixels(sequenced, 5), nullptr);
    EXPECT_EQ(Window::GetCursorFrameMilliseconds(sequenced, 5), 0u);

    ASSERT_EQ(Window::GetCursorFrameCount(untimed), 4u);
    EXPECT_EQ(Window::GetCursorFramePixels(untimed, 1), Window::GetCursorFramePixels(untimed, 0));
    for (uint32_t step = 0; step < 4; ++step)
        EXPECT_EQ(Window::GetCursorFrameMilliseconds(untimed, step), 20u * 1000 / 60);
    Window::DestroyCursor(sequenced);
    Window::DestroyCursor(untimed);
}

// Frames of 100, 500 and 50 ms (a cycle of 650) started at 1000.
TEST(WindowCursors, TheFrameMovesOnByEachFramesOwnTime)
{
    const uint32_t times[] = {100, 500, 50};
    const struct
    {
        uint32_t frame;
        uint32_t start;
        uint32_t now;
        uint32_t expectFrame;
        uint32_t expectStart;
        bool changed;
    } cases[] = {
        {0, 1000, 1099, 0, 1000, false},                                 // the first frame's time not yet up
        {0, 1000, 1100, 1, 1100, true},                                  // just up
        {0, 1000, 1599, 1, 1100, true},                                  // the long second frame holds
        {0, 1000, 1600, 2, 1600, true},                                  // the third
        {0, 1000, 1650, 0, 1650, false},                                 // a whole cycle ends where it began
        {1, 1100, 1100 + 650 * 1000 + 499, 1, 1100 + 650 * 1000, false}, // a long gap skips cycles
        {2, 0xFFFFFFF0u, 0x22u, 0, 0x22u, true},                         // the clock wraps: 50 ms later
        {7, 1000, 1000, 0, 1000, true},                                  // a frame past the end starts again
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "frame " << c.frame << " now " << c.now);
        uint32_t frame = c.frame;
        uint32_t start = c.start;
        EXPECT_EQ(Window::AdvanceCursorFrame(times, 3, c.now, frame, start), c.changed);
        EXPECT_EQ(frame, c.expectFrame);
        EXPECT_EQ(start, c.expectStart);
    }
    // One frame or none never moves.
    uint32_t frame = 0;
    uint32_t start = 0;
    EXPECT_FALSE(Window::AdvanceCursorFrame(times, 1, 5000, frame, start));
    EXPECT_FALSE(Window::AdvanceCursorFrame(nullptr, 3, 5000, frame, start));
    EXPECT_EQ(frame, 0u);
}

TEST(WindowCursors, HostileFilesLoadAsNull)
{
    const struct
    {
        const char* name;
        const char* why;
    } cases[] = {
        {"TruncatedHeader.ani", "not an animated cursor"},
        {"RiffPastEnd.ani", "RIFF size past the end"},
        {"ChunkPastEnd.ani", "chunk size past the end"},
        {"ZeroFrames.ani", "frame count out of range"},
        {"HugeFrames.ani", "frame count out of range"},
        {"FrameCountHuge.ani", "frame count out of range"},
        {"EmptyFrameList.ani", "frame count out of range"},
        {"ImagePastEnd.cur", "image data past the end"},
        {"Truncated.cur", "image entries past the end"},
        {"ImageSizeLies.ani", "image size disagrees with its entry"},
        {"PixelsCut.cur", "image pixels past the end"},
        {"HotspotOutside.cur", "hot spot outside the image"},
        {"RateTableShort.ani", "rate table size disagrees with the step count"},
        {"RateStepsLie.ani", "rate table disagrees with the frame count"},
        {"RateStepsHuge.ani", "step count out of range"},
        {"RateBeforeHeader.ani", "rate table before the anih header"},
        {"TwoRateTables.ani", "more than one rate table"},
        {"SequencePastFrames.ani", "sequence names a frame past the frame list"},
        {"SequenceShort.ani", "sequence size disagrees with the step count"},
        {"SequenceBeforeHeader.ani", "sequence before the anih header"},
        {"TwoSequences.ani", "more than one sequence"},
        {"Missing.ani", "not found"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        EXPECT_EQ(Window::LoadCursorFromFile(CursorFixture(c.name).c_str()), nullptr);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(c.name), std::string::npos) << said;
        EXPECT_NE(said.find(c.why), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
    // Cuts of a valid file whose RIFF size is made to agree: the inner chunks and frames are
    // checked against what is left (the sanitizers see any read past the copy).
    std::ifstream file(std::filesystem::path(__FILE__).parent_path() / "Fixtures" / "Cursors" / "Valid.ani",
                       std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 100u);
    for (size_t size = 0; size < bytes.size(); size += size < 120 ? 1 : 53)
    {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
        if (size >= 8)
        {
            const uint32_t riff = static_cast<uint32_t>(size - 8);
            for (int i = 0; i < 4; ++i)
                cut[4 + i] = static_cast<uint8_t>(riff >> (8 * i));
        }
        Window::DestroyCursor(Window::LoadCursorFromMemory(cut.data(), cut.size()));
    }
}

TEST(WindowCursors, TheDefaultProcedureShowsTheClassCursorOverTheClientArea)
{
    Window::ResetCursorsForTests();
    Window::CursorHandle cursor = Window::LoadCursorFromFile(CursorFixture("Valid.cur").c_str());
    ASSERT_NE(cursor, nullptr);
    const Window::Handle window = 5;
    EXPECT_EQ(Window::SetClassCursor(window, cursor), nullptr);
    // Over the caption nothing changes; over the client area the class cursor shows.
    Window::DefWindowProc(window, Window::WM_SETCURSOR, window, 0x02000002);
    EXPECT_EQ(Window::GetCursor(), nullptr);
    Window::DefWindowProc(window, Window::WM_SETCURSOR, window, 0x02000001);
    EXPECT_EQ(Window::GetCursor(), cursor);
    EXPECT_EQ(Window::SetCursor(nullptr), cursor);
    // A destroyed cursor is no longer set anywhere.
    Window::SetCursor(cursor);
    Window::DestroyCursor(cursor);
    EXPECT_EQ(Window::GetCursor(), nullptr);
    EXPECT_EQ(Window::GetClassCursor(window), nullptr);
    Window::ResetCursorsForTests();
}

namespace
{
// Writes what it hears of cursors: the current one when told it changed, and the frames a
// cursor about to be deleted still has (a display frees its own copies then).
class CursorWatchingDisplay final : public WindowTest::QuietDisplay
{
public:
    void CursorChanged() override { heard.push_back(Window::GetCursor() == watched ? "changed to it" : "changed"); }
    void CursorDestroyed(Window::CursorHandle cursor) override
    {
        heard.push_back(cursor == watched && Window::GetCursorFrameCount(cursor) == 2 ? "destroying it, whole"
                                                                                      : "destroying");
    }

    Window::CursorHandle watched = nullptr;
    std::vector<std::string> heard;
};
} // namespace

TEST(WindowCursors, TheDisplayHearsOfEachChangeAndOfADeletionBeforeIt)
{
    Window::ResetCursorsForTests();
    CursorWatchingDisplay display;
    display.watched = Window::LoadCursorFromFile(CursorFixture("Valid.ani").c_str());
    ASSERT_NE(display.watched, nullptr);
    ASSERT_EQ(Window::GetCursorFrameCount(display.watched), 2u);
    Window::Detail::SetDisplayBackend(&display);
    const Window::Handle window = 6;
    Window::SetClassCursor(window, display.watched);
    Window::DefWindowProc(window, Window::WM_SETCURSOR, window, 0x02000001);
    Window::SetCursor(nullptr);
    Window::SetCursor(display.watched);
    Window::DestroyCursor(display.watched);
    Window::Detail::SetDisplayBackend(nullptr);
    const std::vector<std::string> expected = {"changed to it", "changed", "changed to it", "destroying it, whole"};
    EXPECT_EQ(display.heard, expected);
    Window::ResetCursorsForTests();
}
