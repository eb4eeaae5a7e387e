// A program on the host with a small application: it says "ready" once the loop runs,
// writes into a pipe nobody reads, and reports its final shutdown, so tests can end it
// with a signal and read what happened.
#include "AppHost/AppHost.h"
#include "AppHost/HostEvent.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace
{
class SignalApp final : public AppHost::IApplication
{
public:
    int32_t PreInit() override
    {
        m_settings.tempHeapSize = 0;
        m_settings.jobThreadCount = 0;
        m_settings.tickInterval = 5;
        return 0;
    }
    int32_t InitialInit() override { return 0; }
    int32_t GUIInit() override { return 0; }
    bool HandleEvent(AppHost::HostEvent& event) override
    {
        if (event.type == AppHost::HostEventType::SessionEnd)
            std::printf("session-end\n");
        return false;
    }
    void Update(const AppHost::TickInfo& tick) override
    {
        if (tick.tickNumber != 1)
            return;
        int fds[2];
        if (pipe(fds) == 0)
        {
            close(fds[0]);
            const ssize_t n = write(fds[1], "x", 1);
            std::printf("pipe-write %s\n", n < 0 && errno == EPIPE ? "EPIPE" : "other");
            close(fds[1]);
        }
        std::printf("ready\n");
        std::fflush(stdout);
    }
    int32_t GUIShutdown() override { return 0; }
    void FinalShutdown(int32_t reason) override
    {
        std::printf("final %d\n", reason);
        std::fflush(stdout);
    }
    void ReportError(const char16_t*, const AppHost::ErrorInfo&) override {}
};
} // namespace

int main(int argc, char** argv)
{
    SignalApp application;
    return AppHost::Run(argc, argv, &application);
}
