// uiharness [--draws] LAYOUT [WIDTH HEIGHT [SCALE [NEWWIDTH NEWHEIGHT [NEWSCALE]]]]
#include "UiHarness/UiHarness.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    UiHarness::Options options;
    if (argc > 1 && std::string(argv[1]) == "--draws")
    {
        options.draws = true;
        --argc;
        ++argv;
    }
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: uiharness [--draws] LAYOUT [WIDTH HEIGHT [SCALE [NEWWIDTH NEWHEIGHT [NEWSCALE]]]]\n");
        return 2;
    }
    auto integer = [&](int index, int32_t fallback) {
        return argc > index ? static_cast<int32_t>(std::strtol(argv[index], nullptr, 10) & 0x7fffffff) : fallback;
    };
    auto real = [&](int index, float fallback) { return argc > index ? std::strtof(argv[index], nullptr) : fallback; };
    options.width = integer(2, options.width);
    options.height = integer(3, options.height);
    options.scale = real(4, options.scale);
    options.resizeWidth = integer(5, 0);
    options.resizeHeight = integer(6, 0);
    options.resizeScale = real(7, 1.0f);
    const std::string path = argv[1];
    const std::u16string wide(path.begin(), path.end());
    const std::string tree = UiHarness::Run(wide.c_str(), options);
    std::fputs(tree.c_str(), stdout);
    return tree.rfind("error:", 0) == 0 ? 1 : 0;
}
