// Notification sounds one at a time, timed by the sound engine's bank durations: each
// notification ends after one audio block, and the next waits five audio updates.
#include "App/Audio/NotificationSoundQueue.h"
#include "App/Audio/Tests/AudioTestSupport.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "Platform/StandInTrace.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace NotificationSoundQueueTests
{
uint32_t Id(const char* name)
{
    return AK::SoundEngine::GetIDFromString(name);
}

std::string Posted(const char* name)
{
    return "LLAudio PostEvent " + AudioJournalTrace::Id(name) + " on 1 with callback";
}

std::vector<std::string> Posts()
{
    std::vector<std::string> posts;
    for (const std::string& line : Platform::StandInTrace::Take())
        if (line.rfind("LLAudio PostEvent ", 0) == 0)
            posts.push_back(line);
    return posts;
}

class NotificationQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KilnUI::UIEventSystem::ResetForTests();
        Platform::StandInTrace::Enable();
        AudioAppTest::Start();
        ASSERT_TRUE(AudioJournalTrace::LoadEvents({"Note_A", "Note_B", "Note_C", "Play_UI_Click"}, 1));
        NotificationSoundQueue::Init();
        Platform::StandInTrace::Take();
    }
    void TearDown() override
    {
        NotificationSoundQueue::Shutdown();
        AudioAppTest::Stop();
        Platform::StandInTrace::Disable();
    }
    // One audio update as the job runs it: the queue's stage, then the render, whose end
    // callbacks the next update sees.
    static void AudioUpdate()
    {
        NotificationSoundQueue::Update();
        AK::SoundEngine::RenderAudio();
    }
    // Updates until the next post; how many it took (-1: none within 20).
    static int UpdatesUntilAPost()
    {
        for (int update = 1; update <= 20; ++update)
        {
            AudioUpdate();
            if (!Posts().empty())
                return update;
        }
        return -1;
    }
};

TEST_F(NotificationQueueTest, OneAtATimeFiveUpdatesApart)
{
    NotificationSoundQueue::Enqueue(Id("Note_A"));
    EXPECT_EQ(Posts(), std::vector<std::string>{Posted("Note_A")});
    NotificationSoundQueue::Enqueue(Id("Note_B"));
    EXPECT_TRUE(Posts().empty()) << "B waits while A plays";
    AK::SoundEngine::RenderAudio(); // A ends
    // B on the fifth update after A's end, not earlier.
    std::vector<std::string> posts;
    int update = 0;
    while (posts.empty() && update < 20)
    {
        ++update;
        NotificationSoundQueue::Update();
        posts = Posts();
    }
    EXPECT_EQ(update, 5);
    EXPECT_EQ(posts, std::vector<std::string>{Posted("Note_B")});
    EXPECT_EQ(NotificationSoundQueue::GetCurrent(), Id("Note_B"));
}

TEST_F(NotificationQueueTest, DuplicatesAndCountdown)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> whilePlaying;
        std::vector<const char*> expectedNext; // in order, each five updates after the last end
    };
    const Case cases[] = {
        {"A again while A plays is dropped", {"Note_A"}, {}},
        {"A, B, B: B twice, one after the other", {"Note_B", "Note_B"}, {"Note_B", "Note_B"}},
        {"B, C in order", {"Note_B", "Note_C"}, {"Note_B", "Note_C"}},
        {"A, B, A: the A that plays is not queued again", {"Note_B", "Note_A"}, {"Note_B"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Idle again: the previous case's sounds have ended and counted down.
        for (int i = 0; i < 12; ++i)
            AudioUpdate();
        Posts();
        ASSERT_EQ(NotificationSoundQueue::GetState(), 0);
        NotificationSoundQueue::Enqueue(Id("Note_A"));
        for (const char* name : c.whilePlaying)
            NotificationSoundQueue::Enqueue(Id(name));
        EXPECT_EQ(Posts(), std::vector<std::string>{Posted("Note_A")});
        // A ends in the first update's block; the next sounds end in the block of the update
        // that posts them, so their countdown starts one update sooner.
        int expected = 6;
        for (const char* name : c.expectedNext)
        {
            EXPECT_EQ(UpdatesUntilAPost(), expected) << name;
            EXPECT_EQ(NotificationSoundQueue::GetCurrent(), Id(name));
            expected = 5;
        }
        EXPECT_EQ(UpdatesUntilAPost(), -1) << "nothing more";
    }

    // An enqueue during the countdown waits for its end.
    NotificationSoundQueue::Enqueue(Id("Note_C"));
    Posts();
    AudioUpdate(); // C ends
    AudioUpdate();
    EXPECT_GT(NotificationSoundQueue::GetState(), 0);
    NotificationSoundQueue::Enqueue(Id("Note_A"));
    EXPECT_TRUE(Posts().empty());
    EXPECT_EQ(UpdatesUntilAPost(), 4);
    EXPECT_EQ(NotificationSoundQueue::GetCurrent(), Id("Note_A"));
}

TEST_F(NotificationQueueTest, ClicksRefusedPostsBoundAndAudioOff)
{
    // Every control sound clicks, also while a notification plays.
    NotificationSoundQueue::Enqueue(Id("Note_A"));
    Posts();
    for (int click = 0; click < 2; ++click)
        NotificationSoundQueue::OnControlAudio(nullptr, nullptr);
    EXPECT_EQ(Posts(),
              (std::vector<std::string>{"LLAudio PostEvent " + AudioJournalTrace::Id("Play_UI_Click") + " on 1",
                                        "LLAudio PostEvent " + AudioJournalTrace::Id("Play_UI_Click") + " on 1"}));

    // At most sixteen wait: the oldest go.
    for (uint32_t i = 0; i < 20; ++i)
        NotificationSoundQueue::Enqueue(1000 + i);
    EXPECT_EQ(NotificationSoundQueue::GetWaitingCount(), NotificationSoundQueue::kMaxWaiting);
    // 1004..1019 wait; none of them is in a bank, so each is refused and counts as ended at once.
    EXPECT_EQ(UpdatesUntilAPost(), 6);
    EXPECT_EQ(NotificationSoundQueue::GetCurrent(), 1004u);
    EXPECT_EQ(UpdatesUntilAPost(), 5) << "a refused post does not stall the queue";
    EXPECT_EQ(NotificationSoundQueue::GetCurrent(), 1005u);

    // Audio off: nothing is queued, as no end would ever come.
    AudioAppTest::Stop();
    NotificationSoundQueue::Shutdown();
    NotificationSoundQueue::Init();
    for (int i = 0; i < 20; ++i)
        NotificationSoundQueue::Enqueue(Id("Note_B"));
    EXPECT_EQ(NotificationSoundQueue::GetWaitingCount(), 0u);
    EXPECT_EQ(NotificationSoundQueue::GetState(), 0);
}
// The three threads of the program at once: scripts enqueue on the main thread, the audio
// update job runs the queue's stage, and the render's end callbacks arrive from yet another
// thread. Every notification still plays, one at a time (run under ThreadSanitizer too).
TEST_F(NotificationQueueTest, ThreeThreadsShareTheQueue)
{
    std::atomic<bool> done{false};
    std::thread renderer([&done] {
        while (!done.load())
            AK::SoundEngine::RenderAudio();
    });
    std::thread updater([&done] {
        while (!done.load())
        {
            NotificationSoundQueue::Update();
            std::this_thread::yield();
        }
    });
    const uint32_t notes[] = {Id("Note_A"), Id("Note_B"), Id("Note_C")};
    for (int i = 0; i < 300; ++i)
    {
        NotificationSoundQueue::Enqueue(notes[i % 3]);
        (void)NotificationSoundQueue::GetState();
    }
    // Then let the queue drain.
    for (int wait = 0;
         wait < 4000 && (NotificationSoundQueue::GetWaitingCount() != 0 || NotificationSoundQueue::GetState() != 0);
         ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    done = true;
    renderer.join();
    updater.join();
    EXPECT_EQ(NotificationSoundQueue::GetWaitingCount(), 0u);
    EXPECT_EQ(NotificationSoundQueue::GetState(), 0) << "idle again: every end arrived";
    EXPECT_GT(Posts().size(), 3u);
}
} // namespace NotificationSoundQueueTests
