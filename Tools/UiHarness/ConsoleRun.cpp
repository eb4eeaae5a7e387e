// The harness's console mode: the framework's console with its layout from a content folder,
// switched on, running posted command lines; then the console's log and "UserInterface.log".
#include "UiHarness/UiHarness.h"

#include "Graphics/CommandStream.h"
#include "Graphics/FrameLists.h"
#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/UIText.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "KilnUI/Managers/DebugContext.h"
#include "KilnUI/Manager/UIManager.h"
#include "Platform/Log.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace UiHarness
{
namespace
{
namespace fs = std::filesystem;

// Going through fs::path decodes the narrow text as a path, so a folder name outside ASCII becomes
// proper UTF-16 and not one unit per byte.
std::u16string Wide(const std::string& text)
{
    return fs::path(text).u16string();
}
} // namespace

std::string RunConsole(const ConsoleOptions& options)
{
    std::error_code error;
    if (!fs::is_directory(options.contentRoot, error))
        return "error: no content folder " + options.contentRoot + "\n";
    const fs::path root = fs::absolute(options.contentRoot);
    std::string pattern = (fs::temp_directory_path() / "uiharness-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so afterwards pattern holds the real folder name
    // and is also what gets removed at the end.
    if (!::mkdtemp(pattern.data()))
        return "error: no scratch folder\n";
    const fs::path logs = fs::path(pattern) / "Logs";
    fs::create_directories(logs, error);
    Platform::SetLogRoot(Wide(logs.string() + "/").c_str());

    std::string out;
    KilnUI::UIEventSystem::ResetForTests();
    Graphics::EndCommandFrame();
    Graphics::CommandStreamDesc streamDesc{};
    streamDesc.nodeDraws = 1024;
    streamDesc.nodeConstantBudget = 256u * 1024;
    streamDesc.commandSets = 4;
    streamDesc.stateRecords = 64;
    // Either stream may be null. That is checked before the manager starts, and each one is
    // destroyed on its own after the manager has gone.
    Graphics::CommandStream* streams[2] = {Graphics::CommandStream::Create(streamDesc, 0),
                                           Graphics::CommandStream::Create(streamDesc, 0)};
    {
        KilnUI::KilnUI_UIManager manager;
        // The current global manager is remembered and put back at the end of the block, before
        // the local one is destroyed, so no pointer to a dead manager remains.
        KilnUI::KilnUI_UIManager* previous = KilnUI::KilnUI_UIManager::GetGlobal();
        KilnUI::KilnUI_UIManager::SetGlobal(&manager);
        manager.AddContentRoot(Wide(root.string()).c_str());
        // The layout path and the console switch are static settings, made before Initialize and
        // undone below so that they do not carry over to a later run.
        KilnUI::DebugContext::SetDebugContextPath(Wide((root / options.layout).string()).c_str());
        KilnUI::DebugContext::SetConsoleEnabled(true);
        KilnUI::StartupDesc desc;
        desc.layers[0].name = "Default";
        desc.layers[0].stream = streams[0];
        desc.layers[1].name = "Debug";
        desc.layers[1].stream = streams[1];
        desc.defaultLayer = 0;
        desc.debugLayer = 1;
        desc.screenWidth = 1280;
        desc.screenHeight = 720;
        desc.pixelScale = 1.0f;
        // The null checks come first, so Initialize never runs with a missing stream.
        if (!streams[0] || !streams[1] || !manager.Initialize(desc))
            out = "error: the UI manager cannot start\n";
        else
        {
            KilnUI::UIEventSystem::Publish(); // the console layout's load event
            KilnUI::DebugContext* console = manager.GetDebugContext();
            if (!console || !console->IsInitialized())
                out = "console: inactive\n";
            for (const std::string& command : options.commands)
            {
                // When the queue gives no record, the command is skipped. The two publishes still
                // follow, so one command's output is delivered before the next is posted.
                if (auto input = Events::Queue<UIEvent::DebugConsoleInput>())
                    KilnUI::SplitWords(input->m_uWordCount, input->m_szText, sizeof input->m_szText, command.c_str());
                KilnUI::UIEventSystem::Publish(); // runs the command
                KilnUI::UIEventSystem::Publish(); // delivers what it printed
            }
            // An inactive console is reported but does not end the run, so the pointer may still
            // be null here.
            for (size_t i = 0; console && i < console->GetLogLineCount(); ++i)
                out += "log: " + console->GetLogLine(i) + "\n";
            manager.Shutdown();
        }
        KilnUI::DebugContext::SetConsoleEnabled(false);
        KilnUI::DebugContext::SetDebugContextPath(nullptr);
        KilnUI::KilnUI_UIManager::SetGlobal(previous);
    }
    for (Graphics::CommandStream* stream : streams)
        if (stream)
            Graphics::CommandStream::Destroy(stream);
    Graphics::EndCommandFrame();
    KilnUI::UIEventSystem::ResetForTests();
    KilnUI::ResetClassCachesForTests();
    Platform::SetLogRoot(nullptr);
    // Read after the manager is destroyed and the log root reset, but before the scratch folder is
    // removed. If the log was never written, the text stays empty and only the heading is printed.
    std::ifstream file(logs / "UserInterface.log", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    out += "-- UserInterface.log\n" + text.str();
    fs::remove_all(pattern, error);
    return out;
}
} // namespace UiHarness
