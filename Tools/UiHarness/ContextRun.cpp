// The harness's context mode: a Lua context from a run tree's content, updated frame by
// frame with an optional script edit, then its tree and the logs it wrote.
#include "UiHarness/UiHarness.h"

#include "KilnUI/Context.h"
#include "KilnUI/Contexts/LuaContext.h"
#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/UILock.h"
#include "KilnUI/Manager/UIManager.h"
#include "LuaSystem/LuaAllocator.h"
#include "LuaSystem/LuaScriptSystem.h"
#include "Platform/Log.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace UiHarness
{
namespace
{
namespace fs = std::filesystem;

// Turns each char into one UTF-16 unit without decoding, so it expects ASCII text.
std::u16string Wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// Returns an empty string when the file cannot be opened, so a log that was never written shows as
// a bare heading.
std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Prints a parent before its children, indented two spaces per level.
void PrintTree(std::string& out, const KilnUI::ControlBase& control, int depth)
{
    // Bounds the recursion: levels 0 to 256 are printed and anything deeper is left out.
    if (depth > 256)
        return;
    out.append(static_cast<size_t>(depth) * 2, ' ');
    // The ID may be null, which must not reach a string concatenation, so it prints as "".
    out += "type=" + std::to_string(control.GetType()) + " \"" + (control.GetID() ? control.GetID() : "") + "\"";
    if (const auto* label = dynamic_cast<const KilnUI::TextControl*>(&control))
        out += " text=\"" + label->GetText() + "\"";
    out += "\n";
    for (int32_t i = 0; i < control.GetNumChildren(); ++i)
        PrintTree(out, *control.GetChildAt(i), depth + 1);
}

// A temporary folder removed with its contents.
struct Scratch
{
    fs::path path;
    // On failure the path stays empty; the caller tests for that, and the destructor then removes
    // nothing.
    Scratch()
    {
        std::string pattern = (fs::temp_directory_path() / "uiharness-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            path = pattern;
    }
    ~Scratch()
    {
        // The error_code form keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        if (!path.empty())
            fs::remove_all(path, ignored);
    }
};
} // namespace

std::string RunContext(const ContextOptions& options)
{
    // Declared first and so destroyed last, after the logs inside it have been read into the
    // result.
    Scratch scratch;
    if (scratch.path.empty() || !fs::is_directory(options.contentRoot))
        return "error: no content folder " + options.contentRoot + "\n";
    fs::path root = fs::absolute(options.contentRoot);
    if (options.editFrame > 0)
    {
        // Edits go to a copy: the run tree stays as it is.
        std::error_code error;
        // Only the folder part of the name is copied: for "a/b" that is "a". A name without a
        // folder copies the whole content root.
        const fs::path folder = fs::path(options.name).parent_path();
        fs::create_directories(scratch.path / "Assets" / folder, error);
        fs::copy(root / folder, scratch.path / "Assets" / folder, fs::copy_options::recursive, error);
        if (error)
            return "error: cannot copy " + root.string() + "\n";
        root = scratch.path / "Assets";
    }
    const fs::path logs = scratch.path / "Logs";
    fs::create_directories(logs);
    Platform::SetLogRoot(Wide(logs.string() + "/").c_str());

    KilnUI::RegisterContextLuaTypes();
    std::string out;
    {
        // The block ends before the logs are read. The manager is declared after the script system
        // and is therefore destroyed before it.
        LuaSystem::LuaScriptSystem system(&LuaSystem::LuaAllocator, 110, 5);
        KilnUI::KilnUI_UIManager manager;
        KilnUI::KilnUI_UIManager::SetGlobal(&manager);
        manager.GetScreen().SetScreenSize(TZhqInt2{1280, 720}, 1.0f);
        manager.AddContentRoot(Wide(root.string()).c_str());
        KilnUI::LuaContext* context = KilnUI::LuaContext::Create();
        if (context)
        {
            manager.AddRootContext(context);
            {
                // The lock covers only the load; the inner block releases it before the frame
                // loop, which may sleep.
                KilnUI::ScopedUILock ui;
                context->InitializeFromFile(Wide((root / options.name).string()).c_str());
            }
            // Frames count from 1, so an editFrame of 0 means no edit, and one above the frame
            // count is never reached.
            for (int32_t frame = 1; frame <= options.frames; ++frame)
            {
                if (frame == options.editFrame)
                {
                    // Taken before the edit, so that any later change of the generation means the
                    // script was reloaded.
                    const uint32_t before = context->GetThreadGeneration();
                    // The stream is a temporary that closes at the end of this statement. The text
                    // is therefore on file before the write time is set, and closing cannot
                    // overwrite that time.
                    std::ofstream(root / (options.name + ".lua"), std::ios::app) << "\n" << options.editLine << "\n";
                    const fs::path script = root / (options.name + ".lua");
                    // A time two seconds ahead differs from the copy's earlier one even where file
                    // times are coarse or the edit follows within the same tick.
                    fs::last_write_time(script, fs::file_time_type::clock::now() + std::chrono::seconds(2));
                    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                    // Polls every 10 ms for at most 5 seconds without holding the UI lock here.
                    // Running out of time is reported in the output and the frames go on.
                    while (context->GetThreadGeneration() == before && std::chrono::steady_clock::now() < deadline)
                    {
                        manager.UpdateWatcher();
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    }
                    out += context->GetThreadGeneration() != before
                               ? "reloaded at frame " + std::to_string(frame) + "\n"
                               : "no reload at frame " + std::to_string(frame) + "\n";
                }
                KilnUI::ScopedUILock ui;
                // A fixed step of a thirtieth of a second keeps the time passed to the context
                // independent of the real clock and of the wait above.
                manager.Update(1.0f / 30.0f);
            }
            // The tree must be printed before the context is removed and shut down below.
            PrintTree(out, *context, 0);
            KilnUI::ScopedUILock ui;
            manager.RemoveRootContext(context);
            context->Shutdown();
            context->DestroyControl();
        }
        else
        {
            out += "error: no context\n";
        }
        // Cleared while the manager still exists, so the global never points at a destroyed
        // object.
        KilnUI::KilnUI_UIManager::SetGlobal(nullptr);
    }
    KilnUI::ResetClassCachesForTests();
    Platform::SetLogRoot(nullptr);
    out += "-- Lua.log\n" + ReadFile(logs / "Lua.log");
    out += "-- UserInterface.log\n" + ReadFile(logs / "UserInterface.log");
    return out;
}
} // namespace UiHarness
