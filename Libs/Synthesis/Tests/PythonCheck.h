#pragma once
// Runs one of the tests' Python checks (stdlib only) and gives its exit status and output.

#include <cstdio>
#include <string>

namespace SynthesisTest
{
inline int RunPythonCheck(const std::string& script, const std::string& arguments, std::string& output)
{
    const std::string command =
        "python3 " + std::string(SYNTHESIS_TESTS_DIR) + "/Fixtures/" + script + " " + arguments + " 2>&1";
    output.clear();
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    return pclose(pipe);
}
} // namespace SynthesisTest
