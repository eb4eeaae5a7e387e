// store_lobby_service [port]: runs the loopback lobby service until it is terminated. The
// port comes from the argument, else AUREVANT_STORE_SERVICE, else any free one; the tool
// prints "listening <port>" once it listens.
#include "Store/LobbyService/LobbyService.h"
#include "Store/ServiceLines.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int)
{
    g_stop = 1;
}

bool ParsePort(const char* text, uint16_t& port)
{
    if (!text || !*text)
        return false;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (*end != '\0' || value > 65535)
        return false;
    port = uint16_t(value);
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    uint16_t port = 0;
    const char* text = argc > 1 ? argv[1] : std::getenv(Store::kServiceEnvironment);
    if (text && *text && !ParsePort(text, port))
    {
        std::fprintf(stderr, "store_lobby_service: bad port \"%s\"\n", text);
        return 2;
    }
    Store::LobbyService::Service service;
    if (!service.Start(port))
    {
        std::fprintf(stderr, "store_lobby_service: cannot listen on 127.0.0.1:%u\n", unsigned(port));
        return 1;
    }
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGPIPE, SIG_IGN);
    std::printf("listening %u\n", unsigned(service.GetPort()));
    std::fflush(stdout);
    while (!g_stop)
        service.Step(50);
    service.Stop();
    return 0;
}
