#pragma once
// Loads a layout file under a container of screen size and prints one line per control:
//   <indent>Tag "ID" type=N at=(x,y) size=(w,h) state=0x.. layout=0x..
// With draws, then one line per command set and one per draw:
//   set "NAME" template=T targets=N view=V draws=K
//     draw shader=S variant=V state=0x.. textures=[h,...] size=(w,h) at=(x,y) opacity=A
#include <cstdint>
#include <string>
#include <vector>

namespace UiHarness
{
struct Options
{
    int32_t width = 1280;
    int32_t height = 720;
    float scale = 1.0f;
    // A screen size applied after the layout is initialised (0: none).
    int32_t resizeWidth = 0;
    int32_t resizeHeight = 0;
    float resizeScale = 1.0f;
    // Also draws the tree once into a recording stream and prints its set and draws.
    // Textures load from "../../Assets/" beside the working folder.
    bool draws = false;
    // Then updates the tree this many frames of `frameTime` seconds, printing every
    // `printEvery`-th frame one line per control with an ID:
    //   frame N "ID" at=(x,y) alpha=A
    int32_t frames = 0;
    float frameTime = 1.0f / 60.0f;
    int32_t printEvery = 30;
    // A style document the layout's styles come from (empty: none).
    std::u16string stylesPath;
};

// The printed tree, or a line starting with "error:" when the layout cannot be read or its
// styles loop (the loop itself is in UserInterface.log).
std::string Run(const char16_t* layoutPath, const Options& options);

// A Lua context run as a root context for some frames.
struct ContextOptions
{
    std::string contentRoot;       // the Assets folder of a run tree
    std::string name = "UI/Hello"; // the context's files below it, without extension
    int32_t frames = 5;
    // At this frame (1-based; 0: never) the script file gets `editLine` appended, in a copy
    // of the content folder, and the run waits for the reload.
    int32_t editFrame = 0;
    std::string editLine;
};

// The control tree (one line per control: type, ID, label text), then the new lines of
// "Lua.log" and "UserInterface.log"; a line starting with "error:" when nothing could run.
std::string RunContext(const ContextOptions& options);

// A Lua context run as the one root context while host events are replayed from a file, one
// per line: "move x y", "button n", "wheel h d", "key down|up code", "char c", "focus 0|1",
// "touch down|move x y id", "touch up id", "frame dt" ('#' starts a comment). Prints each
// line after "> ", the UI events delivered, the script's printed lines and "result 0|1".
// A malformed line stops the replay with "error: line N: ..."; the status is then 1.
struct InputOptions
{
    std::string contentRoot; // the folder the context's files are in
    std::string name;        // the context's files below it, without extension
    std::string eventsPath;
};
int RunInput(const InputOptions& options, std::string& out);

// The framework's console, switched on, with its layout from a content folder: each command
// is posted as a console input line and run; prints "log: TEXT" per console log line, oldest
// first ("console: inactive" first when the layout gives no console), then
// "-- UserInterface.log" and that log's text.
struct ConsoleOptions
{
    std::string contentRoot;                           // the Assets folder of a run tree
    std::string layout = "KilnUI_Assets/DebugContext"; // below it, without extension
    std::vector<std::string> commands;
};
std::string RunConsole(const ConsoleOptions& options);
} // namespace UiHarness
