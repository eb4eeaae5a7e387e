#pragma once
// Runs a test's independent oracle written in Python: the shell-quoted form of a text, and
// python3 with arguments (its exit code; -1 when it did not exit).
#include <sys/wait.h>

#include <cstdlib>
#include <string>

namespace GameCoreTest
{
inline std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

inline int RunPython(const std::string& arguments)
{
    const int status = std::system(("python3 " + arguments).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
} // namespace GameCoreTest
