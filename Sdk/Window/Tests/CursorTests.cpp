// Cursor files written by Tools/CursorWriter: valid ones load with their frames, hostile ones
// load as null; the window records the class and current cursors.
#include "Window/Cursors.h"
#include "Window/Window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
std::u16string CursorFixture(const char* name)
{
    const std::filesystem::path path =
        std::filesystem::path(__FILE__).parent_path() / "Fixtures" / "Cursors" / name;
    const std::string text = path.string();
    return std::u16string(text.begin(), text.end());
}
} // namespace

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

TEST(WindowCursors, HostileFilesLoadAsNull)
{
    for (const char* name :
         {"TruncatedHeader.ani", "RiffPastEnd.ani", "ChunkPastEnd.ani", "ZeroFrames.ani", "HugeFrames.ani",
          "EmptyFrameList.ani", "ImagePastEnd.cur", "Truncated.cur", "Missing.ani"})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(Window::LoadCursorFromFile(CursorFixture(name).c_str()), nullptr);
    }
    // Cuts of a valid file whose RIFF size is made to agree: the inner chunks and frames are
    // checked against what is left (the sanitizers see any read past the copy).
    std::ifstream file(std::filesystem::path(__FILE__).parent_path() / "Fixtures" / "Cursors" / "Valid.ani",
                       std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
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
