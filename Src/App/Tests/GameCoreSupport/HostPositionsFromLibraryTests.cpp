// The sample library calls host-services positions from its update step on the Game Core
// thread, as the real library does, and traces each answer.
#include "GameCoreTestSupport.h"

#include "App/GameCoreSupport/Host/GameCoreController.h"
#include "App/GameCoreSupport/Host/GameCoreHostServices.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace HostPositionsFromLibraryTests
{
class HostPositionsFromLibraryTest : public GameCoreTest::GameCoreFixture
{
protected:
    void TearDown() override
    {
        unsetenv("AUREVANT_SAMPLE_MESSAGES");
        GameCoreFixture::TearDown();
    }

    // One update on the Game Core thread; the answers traced there, with the thread's name.
    std::vector<std::string> RunFrame()
    {
        ClearTrace();
        GameCoreController* controller = GameCoreController::Get();
        controller->Update();
        controller->WaitForGameCoreIdle();
        std::vector<std::string> answers;
        for (const std::string& line : TraceWithThreads())
            if (line.rfind("host ", 0) == 0 || line.rfind("player skip", 0) == 0)
                answers.push_back(line);
        return answers;
    }
};

TEST_F(HostPositionsFromLibraryTest, AnswersDuringTheUpdateOnTheGameCoreThread)
{
    setenv("AUREVANT_SAMPLE_MESSAGES",
           (std::string(AUREVANT_SOURCE_DIR) + "/Src/App/Tests/Fixtures/host_positions.txt").c_str(), 1);
    ASSERT_NE(LoadSample(), nullptr);
    // A position beyond the table and a word are skipped when the fixture is read.
    std::vector<std::string> skipped;
    for (const std::string& line : Trace())
        if (line.rfind("player skip", 0) == 0)
            skipped.push_back(line);
    EXPECT_EQ(skipped, (std::vector<std::string>{"player skip 32", "player skip 33"}));
    GameCoreController* controller = GameCoreController::Get();
    controller->Initialize();
    ASSERT_TRUE(controller->IsThreadedMode());
    GameCoreController::TurnFlags flags = controller->GetTurnFlags();
    flags.readyMessageOutstanding = true;
    controller->SetTurnFlags(flags);

    const std::vector<std::string> expected = {
        "host 5 0",     "host 7 done",    "host 5 1",       "host 8 1",     "host 6 done", "host 6 done",
        "host 5 0",     "host 6 done",    "host 5 0",       "host 9 1",     "host 10 1",   "host 11 1",
        "host 13 0",    "host 15 0",      "host 19 0",      "host 23 0",    "host 24 -1",  "host 26 3735928559",
        "host 27 \"\"", "host 28 object", "host 29 object", "host 30 done", "host 31 0",   "host 2 object",
        "host 3 set",   "host 4 object",  "host 34 null"};
    std::vector<std::string> answers = RunFrame();
    ASSERT_EQ(answers.size(), expected.size());
    for (size_t i = 0; i < answers.size(); ++i)
        EXPECT_EQ(answers[i], expected[i] + "\tGame Core") << i;
    // The lock went back: the main thread takes it at once.
    ASSERT_TRUE(controller->TryLockGameCore());
    controller->UnlockGameCore();
    // Another message type left the flag; the turn-ready acknowledgement clears it.
    EXPECT_TRUE(controller->GetTurnFlags().readyMessageOutstanding);
    answers = RunFrame();
    EXPECT_FALSE(controller->GetTurnFlags().readyMessageOutstanding);
    EXPECT_EQ(answers, std::vector<std::string>{"host 30 done\tGame Core"});
}
} // namespace HostPositionsFromLibraryTests
