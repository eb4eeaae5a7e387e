// A real program on the host: a signal ends it cleanly, a closed pipe does not kill it.
#include "HostTestSupport.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

// Runs the program once for each of the three signals, with its standard output tied to a pipe.
// The parent collects that output, sends the signal when the ready line appears, reads on to end
// of file and only then reaps the child.
TEST(Signals, TermEndsTheRunThroughFinalShutdownWithZero)
{
    HostTest::TempHome home;
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP})
    {
        SCOPED_TRACE(signalNumber);
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            execl(APPHOST_SIGNAL_PROGRAM, APPHOST_SIGNAL_PROGRAM, static_cast<char*>(nullptr));
            // Reached only if execl fails. The status 127 then fails the exit check below.
            _exit(127);
        }
        // The parent must drop its own write end, or read would never report end of file after the
        // child exits.
        close(out[1]);
        std::string output;
        char buffer[256];
        bool signalled = false;
        for (;;)
        {
            const ssize_t n = read(out[0], buffer, sizeof(buffer));
            if (n <= 0)
                break;
            output.append(buffer, static_cast<size_t>(n));
            // Searches everything gathered so far, because a read may split the line.
            if (!signalled && output.find("ready\n") != std::string::npos)
            {
                kill(child, signalNumber);
                signalled = true;
            }
        }
        close(out[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << output;
        EXPECT_EQ(WEXITSTATUS(status), 0) << output;
        EXPECT_NE(output.find("pipe-write EPIPE"), std::string::npos) << output;
        EXPECT_NE(output.find("session-end\n"), std::string::npos) << output;
        EXPECT_NE(output.find("final 0\n"), std::string::npos) << output;
    }
}
