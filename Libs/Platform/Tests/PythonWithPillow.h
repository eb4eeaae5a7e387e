#pragma once
// Image checks read our files with Pillow (python3-pil, installed by scripts/setup): the
// system's own python3 first, since a python3 earlier on the path may lack it.
#include <cstdlib>
#include <string>

namespace PlatformTest
{
// The interpreter to run, or empty when no python3 here has Pillow.
inline std::string PythonWithPillow()
{
    for (const char* python : {"/usr/bin/python3", "python3"})
    {
        if (std::system((std::string(python) + " -c 'import PIL' >/dev/null 2>&1").c_str()) == 0)
            return python;
    }
    return std::string();
}
} // namespace PlatformTest
