/*
 * Loads subtitle text into a track and checks both the cues it keeps and what its listener hears
 * as frames advance. Times become frame numbers on loading, so the expected results are stated in
 * frames. SubtitleLog records the listener calls and CueTexts renders the stored cues, which lets
 * both be compared as plain strings. A missing file and a file of random bytes must leave the
 * track empty.
 */
#include "Movie/MovieSubtitles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace
{
// Milliseconds per frame, about 33.33, not frames per second: 3,500 ms / 33.33 gives frame 105.
constexpr float kThirtyFps = 1.0f * 1000.0f / 30.0f;

// What the listener was told, as text: "30 Hello", "105 -".
struct SubtitleLog
{
    std::vector<std::string> lines;
    static void Show(void* object, const char* text, MovieSubtitleTrack*, uint32_t frame)
    {
        // A null text is the call that hides the subtitle; it is logged as "-".
        static_cast<SubtitleLog*>(object)->lines.push_back(std::to_string(frame) + " " + (text ? text : "-"));
    }
    // The listener carries a raw pointer to this log, so the log must stay in place while the
    // track is updated.
    MovieSubtitleListener Listener() { return {this, &Show}; }
};

// The end frame is exclusive: "30-105" is last visible on frame 104.
std::vector<std::string> CueTexts(const MovieSubtitleTrack& track)
{
    std::vector<std::string> texts;
    for (const MovieSubtitleCue& cue : track.GetCues())
        texts.push_back(std::to_string(cue.firstFrame) + "-" + std::to_string(cue.endFrame) + " " + cue.text);
    return texts;
}

TEST(MovieSubtitleTest, ReadsCuesAsStated)
{
    struct Case
    {
        const char* name;
        std::string file;
        std::vector<std::string> cues;
    };
    const std::string one = "1\n00:00:01,000 --> 00:00:03,500\nHello\n\n";
    // The digits after the comma count whole milliseconds: "2,10" is 2,010 ms, frame 60.3, so that
    // cue starts and ends on frame 60 and is dropped. 596:31:23,648 is exactly 2^31 ms, and
    // 4294967296 is 2^32, each the first value past its limit. Most bad cues are followed by a
    // good one, to show that reading recovers.
    const Case cases[] = {
        {"1.000-3.500 s at 30 fps covers frames 30-104", one, {"30-105 Hello"}},
        {"two text lines join", "1\n00:00:01,000 --> 00:00:02,000\nfirst\nsecond\n", {"30-60 first[NEWLINE]second"}},
        {"italic tag and brace groups go", "7\n0:0:1,0-->0:0:2,0\n<i>word</i> {\\an8}two{x}\n", {"30-60 word two"}},
        {"CRLF with a byte-order mark",
         "\xEF\xBB\xBF"
         "1\r\n00:00:01,000 --> 00:00:03,500\r\nHello\r\n\r\n",
         {"30-105 Hello"}},
        {"no arrow: the cue goes, its text is taken for a number line",
         "1\n00:00:01,000 00:00:02,000\nlost\n\n2\n00:00:04,000 --> 00:00:05,000\nkept\n",
         {"120-150 kept"}},
        {"an unclosed tag stays as text", "1\n0:0:1,0 --> 0:0:2,0\na <b and {c\n", {"30-60 a <b and {c"}},
        {"end not after start", "1\n0:0:2,0 --> 0:0:2,10\nsame frame\n\n2\n0:0:3,0 --> 0:0:2,0\nback\n", {}},
        {"empty first text line", "1\n0:0:1,0 --> 0:0:2,0\n\n2\n0:0:3,0 --> 0:0:4,0\nnext\n", {"90-120 next"}},
        {"times past 2^31 ms", "1\n596:31:23,648 --> 596:31:24,000\nbig\n\n2\n0:0:1,0 --> 0:0:2,0\nok\n", {"30-60 ok"}},
        {"negative times", "1\n-0:0:1,0 --> 0:0:2,0\nneg\n\n2\n0:0:1,0 --> 0:0:2,0\nok\n", {"30-60 ok"}},
        {"a cue number past 32 bits",
         "4294967296\n0:0:1,0 --> 0:0:2,0\nbig\n\n2\n0:0:3,0 --> 0:0:4,0\nok\n",
         {"90-120 ok"}},
        {"one endless line", std::string(100000, 'x') + "\n1\n0:0:1,0 --> 0:0:2,0\nafter\n", {"30-60 after"}},
        {"an endless text line drops its cue", "1\n0:0:1,0 --> 0:0:2,0\n" + std::string(5000, 'y') + "\n", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MovieSubtitleTrack track;
        SubtitleLog log;
        track.LoadText(c.file, kThirtyFps, log.Listener());
        EXPECT_EQ(CueTexts(track), c.cues);
    }
}

TEST(MovieSubtitleTest, AnnouncesEachCueOnceThenHidesAndRestartsOnLoop)
{
    MovieSubtitleTrack track;
    SubtitleLog log;
    track.LoadText("1\n00:00:01,000 --> 00:00:03,500\nHello\n\n2\n00:00:03,000 --> 00:00:04,000\nOver\n", kThirtyFps,
                   log.Listener());
    // The cues cover frames 30-104 and 90-119. At 90 the second replaces the first with no hide
    // between them, and 105 passes silently because the first is no longer showing.
    for (uint32_t frame = 1; frame <= 130; ++frame)
        track.Update(frame);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"30 Hello", "90 Over", "120 -"}))
        << "the later cue takes over as it starts";

    MovieSubtitleTrack single;
    SubtitleLog once;
    single.LoadText("1\n00:00:01,000 --> 00:00:03,500\nHello\n", kThirtyFps, once.Listener());
    for (uint32_t frame = 1; frame <= 110; ++frame)
        single.Update(frame);
    EXPECT_EQ(once.lines, (std::vector<std::string>{"30 Hello", "105 -"}));
    // Stepping back from 110 to 40 adds the third line by itself; Reset must then add none.
    single.Update(40);
    single.Reset();
    EXPECT_EQ(once.lines.size(), 3u) << "Reset calls nothing";
    single.Update(40);
    EXPECT_EQ(once.lines.back(), "40 Hello") << "a looping movie announces its first cue again";
}

TEST(MovieSubtitleTest, UnreadableOrRandomFilesGiveNoCues)
{
    MovieSubtitleTrack track;
    SubtitleLog log;
    EXPECT_FALSE(track.Load("/nonexistent/movie.srt", kThirtyFps, log.Listener()));
    EXPECT_TRUE(track.GetCues().empty());
    track.Update(30);
    EXPECT_TRUE(log.lines.empty());

    const std::string path = (std::filesystem::temp_directory_path() / "movie_random_subtitles.srt").string();
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(186);
    std::string bytes(64 * 1024, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    // Load succeeds because the file can be read, even though no cue comes out of it.
    EXPECT_TRUE(track.Load(path.c_str(), kThirtyFps, log.Listener()));
    for (uint32_t frame = 1; frame < 200; ++frame)
        track.Update(frame);
    std::filesystem::remove(path);
    EXPECT_TRUE(track.GetCues().empty()) << "random bytes hold no well-formed cue";
}
} // namespace
