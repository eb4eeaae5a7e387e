#pragma once
// Test helper: runs a shell command and captures its standard output.
#include <cstdio>
#include <string>
#include <unistd.h>

namespace CrashTests
{
// The system Python when present (version shims on PATH cost a second per start).
inline std::string Python()
{
    return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

// The command's standard output; ok tells whether it exited with status 0.
inline std::string CommandOutput(const std::string& command, bool* ok = nullptr)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
    {
        if (ok != nullptr)
            *ok = false;
        return output;
    }
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof(buffer), pipe)) != 0)
        output.append(buffer, got);
    const int status = pclose(pipe);
    if (ok != nullptr)
        *ok = status == 0;
    return output;
}
} // namespace CrashTests
