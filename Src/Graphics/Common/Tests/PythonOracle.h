#pragma once
// Running the independent Python checks of the world-view geometry tests.

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace WorldViewTest
{
// The system's own python3 first: one earlier on the path may lack the module.
inline std::string PythonWith(const char* module)
{
    for (const char* python : {"/usr/bin/python3", "python3"})
    {
        const std::string probe = std::string(python) + " -c 'import " + module + "' >/dev/null 2>&1";
        if (std::system(probe.c_str()) == 0)
            return python;
    }
    return std::string();
}

inline std::string RunCapturingOutput(const std::string& command, int& status)
{
    std::string output;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
    {
        status = -1;
        return output;
    }
    std::array<char, 512> buffer;
    while (fgets(buffer.data(), static_cast<int>(buffer.size()), pipe))
        output += buffer.data();
    status = pclose(pipe);
    return output;
}
} // namespace WorldViewTest
