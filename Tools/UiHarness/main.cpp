// uiharness [--draws] [--frames N] [--styles FILE] LAYOUT [WIDTH HEIGHT [SCALE [NEWWIDTH NEWHEIGHT [NEWSCALE]]]]
// (the UI's log files go to "Logs/" in the working folder)
// uiharness --context ASSETS [NAME [FRAMES [EDITFRAME LINE]]]
// uiharness --input FOLDER NAME EVENTS
// uiharness --console ASSETS COMMAND...
#include "Platform/Log.h"
#include "UiHarness/UiHarness.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

// The first argument picks the mode, and anything unrecognised falls through to the layout mode.
// Results go to stdout and usage texts to stderr. The exit status is 2 for wrong usage; the text
// modes give 1 for an "error:" result and 0 otherwise, while --input returns the status of
// RunInput.
int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "--input")
    {
        if (argc != 5)
        {
            std::fprintf(stderr, "usage: uiharness --input FOLDER NAME EVENTS\n");
            return 2;
        }
        UiHarness::InputOptions input;
        input.contentRoot = argv[2];
        input.name = argv[3];
        input.eventsPath = argv[4];
        std::string text;
        const int status = UiHarness::RunInput(input, text);
        std::fputs(text.c_str(), stdout);
        return status;
    }
    if (argc > 1 && std::string(argv[1]) == "--console")
    {
        if (argc < 3)
        {
            std::fprintf(stderr, "usage: uiharness --console ASSETS COMMAND...\n");
            return 2;
        }
        UiHarness::ConsoleOptions console;
        console.contentRoot = argv[2];
        // With no commands the list stays empty and the console still runs.
        for (int i = 3; i < argc; ++i)
            console.commands.emplace_back(argv[i]);
        const std::string text = UiHarness::RunConsole(console);
        std::fputs(text.c_str(), stdout);
        // Searching backwards from position 0 can match only at the start, so "error:" later in
        // the text does not count.
        return text.rfind("error:", 0) == 0 ? 1 : 0;
    }
    if (argc > 1 && std::string(argv[1]) == "--context")
    {
        if (argc < 3)
        {
            std::fprintf(stderr, "usage: uiharness --context ASSETS [NAME [FRAMES [EDITFRAME LINE]]]\n");
            return 2;
        }
        UiHarness::ContextOptions context;
        context.contentRoot = argv[2];
        if (argc > 3)
            context.name = argv[3];
        // The mask keeps the count within 0 to 65535, so 70000 becomes 4464. Text that is not a
        // number gives 0.
        if (argc > 4)
            context.frames = static_cast<int32_t>(std::strtol(argv[4], nullptr, 10) & 0xffff);
        // EDITFRAME counts only together with LINE; given alone it is ignored and no edit takes
        // place.
        if (argc > 6)
        {
            context.editFrame = static_cast<int32_t>(std::strtol(argv[5], nullptr, 10) & 0xffff);
            context.editLine = argv[6];
        }
        const std::string text = UiHarness::RunContext(context);
        std::fputs(text.c_str(), stdout);
        return text.rfind("error:", 0) == 0 ? 1 : 0;
    }
    UiHarness::Options options;
    // These options are accepted only in the order --draws, --frames, --styles. Each one found is
    // shifted out of argv, so LAYOUT always ends up at argv[1] and the numbers after it keep fixed
    // indexes.
    if (argc > 1 && std::string(argv[1]) == "--draws")
    {
        options.draws = true;
        --argc;
        ++argv;
    }
    if (argc > 2 && std::string(argv[1]) == "--frames")
    {
        options.frames = static_cast<int32_t>(std::strtol(argv[2], nullptr, 10) & 0xffff);
        argc -= 2;
        argv += 2;
    }
    if (argc > 2 && std::string(argv[1]) == "--styles")
    {
        const std::string styles = argv[2];
        options.stylesPath.assign(styles.begin(), styles.end());
        argc -= 2;
        argv += 2;
    }
    if (argc < 2)
    {
        std::fprintf(
            stderr,
            "usage: uiharness [--draws] [--frames N] [--styles FILE] LAYOUT [WIDTH HEIGHT [SCALE [NEWWIDTH NEWHEIGHT [NEWSCALE]]]]\n");
        return 2;
    }
    // A missing argument gives the fallback. The mask clears the sign bit, so the result is never
    // negative.
    auto integer = [&](int index, int32_t fallback) {
        return argc > index ? static_cast<int32_t>(std::strtol(argv[index], nullptr, 10) & 0x7fffffff) : fallback;
    };
    auto real = [&](int index, float fallback) { return argc > index ? std::strtof(argv[index], nullptr) : fallback; };
    options.width = integer(2, options.width);
    options.height = integer(3, options.height);
    options.scale = real(4, options.scale);
    // The fallback of 0 means no resize, so NEWWIDTH without NEWHEIGHT changes nothing.
    options.resizeWidth = integer(5, 0);
    options.resizeHeight = integer(6, 0);
    options.resizeScale = real(7, 1.0f);
    const std::string path = argv[1];
    const std::u16string wide(path.begin(), path.end());
    // The UI's log lines (a style loop, a bad file) go to "Logs/" in the working folder.
    std::error_code ignored;
    // A folder that already exists is no error, and a failure to create it does not stop the run.
    std::filesystem::create_directories("Logs", ignored);
    Platform::SetLogRoot(u"Logs/");
    const std::string tree = UiHarness::Run(wide.c_str(), options);
    Platform::SetLogRoot(nullptr);
    std::fputs(tree.c_str(), stdout);
    return tree.rfind("error:", 0) == 0 ? 1 : 0;
}
