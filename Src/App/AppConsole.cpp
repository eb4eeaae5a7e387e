// Vlq6App: the application's debug console commands. Every line is tried against every
// command in table order, and each one that matches runs (a line may run several).
#include "App/Vlq6App.h"

#include "App/AppUI.h"
#include "App/AppUITextureProvider.h"
#include "Events/Events_Base.h"
#include "Events/Systems/LocalMachinePayloads.h"
#include "Graphics/ArtDefs/ArtDefManager.h"
#include "Graphics/Renderer.h"
#include "KilnUI/Managers/UILog.h"
#include "KilnUI/Core/UIText.h"
#include "Graphics/ShaderRegistry.h"
#include "KilnUI/Events/UIEventPayloads.h"
#include "Platform/NumberConversion.h"
#include "Platform/TextHash.h"
#include "Platform/Utf.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>
#include <strings.h>

namespace App
{
namespace
{
constexpr const char* kRule = "----------------------------------------------------------------------";

// Plain text with no link to kCommands: a command added to that table is not listed here until its
// line is written by hand. The "artdef reload" lines are missing because Help builds them from the
// live consumers.
constexpr const char* kHelpLines[] = {
    "focus pause {0,1} - pauses the main loop when app loses focus",
    "mipdisplay help   - Prints mip display help",
    "commandset listnames    - List all rendered command set names",
    "commandset white <name> - Toggle white PS by CSet name",
    "commandset black <name> - Toggle black PS by CSet name",
    "commandset zero  <name> - Force zero primitivies by CSet name",
    "commandset one   <name> - Force one primitive by CSet name",
    "commandset reset <name> - Clear all commandset overrides by CSet name",
    "commandset discard <name> - Cancel commandset by CSet name",
    "commandset nomap <name> - Stop updating dynamic constants for CSet, by name",
    "commandset notex <name> - Stop binding textures for CSet by name",
    "commandset nocb <name>  - Stop binding CBs for CSet, by name",
    "commandset resetall     - Clear overides for all command sets",
    "commandset zeroall      - Zero prims for all command sets",
    "commandset log          - Log all command sets for this frame",
    "graphics log resources  - Generate resource report",
    "graphics SubIndexCB [on/off] - Toggle CB subindexing (DX11.1 only)",
    "graphics threadmode     - Set graphics submission policy",
    "    default",
    "    nocommandlists",
    "    threadcsets",
    "    split <n>",
    "    aggregate <n>",
    "    hybrid <n>",
    "graphics toggle asynccompute - Toggle use of compute queues in DX12, if supported",
    "graphics toggle multigpu - Toggle use of multiple GPUs rendering in splitscreen, if supported",
    "lens #/<name>   - Turn on/off a lens layer (by #), or force loading lense layer set by it's artdef name",
    "remarks                 - Control the Remark() that are sent to the output debug window",
    "   on|off               - Turn either on or off, default is on",
    "   level:x              - Set the remark level, default is 0.",
    "   filter:x             - Filter output based on filename, a case insensitive check is done",
    "                          up to 8 filters can be specified, separated by \";\"",
    "   timestamp:yes|no     - Display a millisecond timestamp in the output window, off by default",
    "screenshot [noui] [colorkey] [name] - Take screenshot, save to 'name.tga' instead of numbered files",
    "timescale <value>  - Sets the debug timescale.",
    "reload shaders  - Recompile the shaders.",
    "ui listloose    - Print a list of UI textures from loose files",
    "ui logtextures  - Print a list of UI textures",
    "ui scale <value> - Override the UI scale (may cause artifacts with fractional values)",
};

// Shown for "mipdisplay help" and again after a malformed mipdisplay line. The two size columns
// agree for a 4096 top mip: 512 is three halvings down, hence "-3 mips".
constexpr const char* kMipCheatSheet[] = {
    "    MIP DISPLAY CHEAT SHEET",
    "                         ABSOLUTE   RELATIVE",
    "------------------------------------------------",
    "green/solid square        4096     Top mip",
    "yellow/solid circle       2048      -1 mip",
    "red/hollow square         1024      -2 mips",
    "purple/hollow circle       512      -3 mips",
    "darkgreen/solid square     256      -4 mips",
    "darkyellow/solid circle    128      -5 mips",
    "darkred/hollow square       64      -6 mips",
    "darkpurple/hollow circle    32      -7 mips",
    "black/solid square     <=   16      -8+ mips",
    "-----------------------------------------------",
    "command: mipdisplay <mode> <style> <type>",
    " <mode> is either 'abs' or 'rel'",
    " <style> is either 'color' or 'shape",
    " <type> (optional) is texture type",
};

// The typed line and its tokens.
struct ConsoleLine
{
    std::string text;
    // Count of usable words, already limited to KilnUI::kMaxWords by ExecuteConsoleCommand. The
    // words themselves are not cut from text here; they come from KilnUI::GetWord.
    uint32_t tokens = 0;

    // An index past the end gives an empty string instead of a null pointer, so callers can hand
    // the result straight to strcmp, strcasecmp or std::string without checking the count first.
    const char* Token(uint32_t index) const { return index < tokens ? KilnUI::GetWord(index) : ""; }
};

// Decimal numbers are read the same whatever the process locale.
double ParseDecimal(const char* text, bool& found)
{
    // Created once, on the first call, and kept for the rest of the run. Under a locale with a
    // decimal comma, plain strtod would stop at the dot of "1.5" and return 1.
    static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    char* end = nullptr;
    const double value = strtod_l(text, &end, c);
    // strtod_l leaves end at the start of the text when it could read no number, which tells a
    // missing number from a typed 0. Trailing characters are accepted: "1.5x" gives 1.5 with found
    // set.
    found = end != text;
    return found ? value : 0.0;
}

void PrintLines(const char* const* lines, size_t count)
{
    // The lines go through "%s" and are not used as the format themselves, so a percent sign in a
    // help text would print as it is.
    for (size_t i = 0; i < count; ++i)
        KilnUI::UILogF(nullptr, "%s", lines[i]);
}

void PrintCheatSheet()
{
    PrintLines(kMipCheatSheet, std::size(kMipCheatSheet));
}

// Flips one flag, chosen by a pointer to member, so the toggle handlers share this code. It works
// on a copy of the current configuration: the other fields go back unchanged, and the flip reaches
// the renderer only through the final Set call.
void ToggleSubmission(bool Graphics::SubmissionConfiguration::*field)
{
    Graphics::SubmissionConfiguration configuration = Graphics::Renderer::GetSubmissionConfiguration();
    configuration.*field = !(configuration.*field);
    Graphics::Renderer::SetSubmissionConfiguration(configuration);
}
} // namespace

// The handlers, with the application's fields at hand.
struct ConsoleCommands
{
    static void Help(Vlq6App&, const ConsoleLine&)
    {
        KilnUI::UILogF(nullptr, "%s", kRule);
        KilnUI::UILogF(nullptr, "Vlq6App CONSOLE COMMANDS");
        KilnUI::UILogF(nullptr, "%s", kRule);
        PrintLines(kHelpLines, std::size(kHelpLines));
        // The reload lines depend on which consumers are registered at this moment; without a
        // manager the help simply ends after the fixed lines.
        if (ArtDefManager* manager = ArtDefManager::Get())
            for (uint32_t i = 0; i < manager->GetConsumerCount(); ++i)
                KilnUI::UILogF(nullptr, "   artdef reload %s", manager->GetConsumerName(i));
    }

    static void ArtDefReload(Vlq6App&, const ConsoleLine& line)
    {
        // Words 0 and 1 are "artdef reload"; each later word is a consumer name and queues its own
        // event. "artdef reload A B" queues two, while a bare "artdef reload" queues none. When no
        // event can be had from the queue, that name is skipped.
        for (uint32_t i = 2; i < line.tokens; ++i)
            if (auto hotload = Events::Queue<LocalMachineEvent::ArtDefConsumerHotload>())
                hotload->m_uValue = Platform::HashStringNoCase(line.Token(i));
    }

    static void ListLooseTextures(Vlq6App&, const ConsoleLine&)
    {
        double total = 0.0;
        for (const auto& [id, entry] : AppUITextureProvider::Get()->GetLooseSource().Entries())
        {
            (void)id;
            // Sizes are in bytes: 1536 prints as 1.50KB. The total is kept in kilobytes, so one
            // more division by 1024 below turns it into megabytes.
            const double kb = static_cast<double>(entry.size) / 1024.0;
            // The name, then a literal "80" (the line's historical form).
            KilnUI::UILogF(nullptr, " %s80 -- %.2fKB", Platform::Utf16ToUtf8(entry.path).c_str(), kb);
            total += kb;
        }
        // With no loose files, or only empty ones, the total line is left out.
        if (total != 0.0)
            KilnUI::UILogF(nullptr, "Uncompressed tx total: %.2fMB", total / 1024.0);
    }

    static void LogTextures(Vlq6App&, const ConsoleLine&) { LogUITextures(); }

    static void UIScale(Vlq6App&, const ConsoleLine& line)
    {
        bool found = false;
        // The checks below run on the narrowed float, the value that is really handed on: a tiny
        // positive double such as 1e-60 has no float counterpart and must not pass as positive.
        const float scale = Platform::NarrowToFloat(ParseDecimal(line.Token(2), found));
        // Layout divides by the scale: zero, negative and non-finite values are refused.
        if (!found || !std::isfinite(scale) || scale <= 0.0f)
        {
            KilnUI::UILogF(nullptr, "ui scale: '%s' refused, a positive number is needed", line.Token(2));
            return;
        }
        SetUIPixelScale(scale);
    }

    // Reads the flags, then one optional name, and queues a request; the picture is not taken
    // here.
    static void Screenshot(Vlq6App&, const ConsoleLine& line)
    {
        bool hideUI = false;
        bool colorKey = false;
        const char* name = "";
        for (uint32_t i = 1; i < line.tokens; ++i)
        {
            const char* token = line.Token(i);
            if (strcasecmp(token, "noui") == 0)
                hideUI = true;
            else if (strcasecmp(token, "colorkey") == 0)
                colorKey = true;
            else
            {
                // The first word that is no flag is the name and ends the scan, so flags must come
                // before it. "screenshot noui town colorkey" hides the UI and names the shot
                // "town", but leaves colorKey false.
                name = token;
                break;
            }
        }
        if (auto request = Events::Queue<LocalMachineEvent::ScreenShotRequested>())
        {
            request->m_bHideUI = hideUI ? 1 : 0;
            request->m_bColorKey = colorKey ? 1 : 0;
            request->m_Name.Assign(Platform::Utf8ToUtf16(name).c_str());
        }
    }

    // This and LogCommandSets only raise a flag on the application; no listing or logging is done
    // in the handler.
    static void ListCommandSets(Vlq6App& app, const ConsoleLine&) { app.m_bDumpCommandSets = true; }
    static void LogCommandSets(Vlq6App& app, const ConsoleLine&) { app.m_bRendererDebug = true; }

    static void MipDisplay(Vlq6App&, const ConsoleLine& line)
    {
        // Copied into std::string so that the == tests compare characters and not pointers. The
        // words are case-sensitive: "Help" is not taken as "help".
        const std::string mode = line.Token(1);
        if (mode == "help")
        {
            PrintCheatSheet();
            return;
        }
        const std::string style = line.Token(2);
        // "mipdisplay rel shape" passes and returns without output, whereas "mipdisplay rel" has
        // two words and falls through to the error text and the cheat sheet. A fourth word, the
        // texture type, is not checked.
        if (line.tokens >= 3 && (mode == "rel" || mode == "abs") && (style == "color" || style == "shape"))
            return; // the display modes themselves are not drawn by this renderer
        KilnUI::UILogF(nullptr, "Incorrect mipdisplay command.  Printing help...");
        PrintCheatSheet();
    }

    static void ToggleAsyncCompute(Vlq6App&, const ConsoleLine&)
    {
        ToggleSubmission(&Graphics::SubmissionConfiguration::asyncCompute);
    }
    static void ToggleMultiGpu(Vlq6App&, const ConsoleLine&)
    {
        ToggleSubmission(&Graphics::SubmissionConfiguration::multiGpuSplitScreen);
    }
    static void ToggleFencedFrame(Vlq6App&, const ConsoleLine&)
    {
        ToggleSubmission(&Graphics::SubmissionConfiguration::fencedFrames);
    }

    // Picks a mode by searching the rest of the line for a known word. A line with none of them
    // leaves the configuration as it was.
    static void ThreadMode(Vlq6App&, const ConsoleLine& line)
    {
        // The words after "graphics threadmode "; the first found, in this order, wins.
        static constexpr const char* kModes[] = {"default", "nocommandlists", "commandlists",
                                                 "split",   "aggregate",      "hybrid"};
        // 20 is the length of "graphics threadmode " with its trailing space, so "graphics
        // threadmode split" leaves "split". The size test keeps the pointer inside the string for
        // shorter lines.
        const char* rest = line.text.size() > 20 ? line.text.c_str() + 20 : "";
        for (int32_t mode = 0; mode < static_cast<int32_t>(std::size(kModes)); ++mode)
        {
            // This is a substring search, so "nocommandlists" must stay ahead of "commandlists" in
            // the table: the longer word contains the shorter one and would otherwise select the
            // wrong entry.
            if (std::strstr(rest, kModes[mode]))
            {
                Graphics::SubmissionConfiguration configuration = Graphics::Renderer::GetSubmissionConfiguration();
                // The table index itself is stored as the mode: "split" gives 3. Reordering kModes
                // or inserting a word therefore changes the values the renderer receives, not just
                // the search order.
                configuration.mode = mode;
                Graphics::Renderer::SetSubmissionConfiguration(configuration);
                return;
            }
        }
    }

    // The old value returned by exchange is dropped, so repeating "render on" or "render off"
    // leaves the flag as it already was.
    static void RenderOn(Vlq6App& app, const ConsoleLine&) { app.m_bRendering.exchange(true); }
    static void RenderOff(Vlq6App& app, const ConsoleLine&) { app.m_bRendering.exchange(false); }
    static void ReloadShaders(Vlq6App& app, const ConsoleLine&)
    {
        // Compiles our shader sources in the program's folder again and reloads the package;
        // nothing recorded may still use the programs it replaces.
        app.RendererSyncStep();
        if (!Graphics::ShaderRegistry::ReloadShaderAutoGen(Graphics::ShaderRegistry::MakeInitParams(u".")))
            KilnUI::UILogF(nullptr, "Shader reload failed; the current shaders are kept.");
    }

    static void ScreenshotSettings(Vlq6App& app, const ConsoleLine& line)
    {
        // Numbers not given keep their values.
        int32_t* overrides = app.m_iScreenshotOverrides;
        // sscanf stores numbers from left to right and stops at the first one it cannot read: "ss
        // settings 800 600" changes entries 0 and 1 and leaves 2 and 3. With %i the prefix sets
        // the base, so 0x10 reads as 16 and 010 as 8.
        std::sscanf(line.text.c_str(), "ss settings %i %i %i %i", &overrides[0], &overrides[1], &overrides[2],
                    &overrides[3]);
    }

    static void TimeScale(Vlq6App& app, const ConsoleLine& line)
    {
        // The find relies on the table row: kLineHas has already found this same word, so a
        // position exists. Calling this handler for a line without the word would break the offset
        // below.
        const size_t at = line.text.find("timescale");
        bool found = false;
        // Parsing starts right behind the word, and strtod_l skips leading blanks: "timescale 0.5"
        // hands over " 0.5" and yields 0.5.
        const double scale = ParseDecimal(line.text.c_str() + at + std::strlen("timescale"), found);
        app.m_fTimeScale[1] = Platform::NarrowToFloat(scale);
    }

    static void Remarks(Vlq6App&, const ConsoleLine&)
    {
        // The options are read by nothing in this program; the state is always the default.
        KilnUI::UILogF(nullptr, "Remarks:%s Level:%u TimeStamps:%s Filter:\"%s\"", "Off", 0u, "No", "");
    }

    static void LogResources(Vlq6App&, const ConsoleLine&) { Graphics::Renderer::RequestResourceReport(); }
};

namespace
{
// How a row of kCommands is compared with the line. The kLine kinds and kCommandSet look at the
// raw text, so spacing counts; the kTokens kinds look at the separate words.
enum class Match : uint8_t
{
    kLineIs,        // the whole line, case-sensitive
    kLineIsAnyCase, // the whole line, any case
    kLineHas,       // the line contains the word
    kLineStarts,    // the line begins with the word
    kCommandSet,    // "commandset " then the word somewhere after it
    kTokens,        // token 0 (case as told) and token 1, at least minTokens tokens
    // Token 0 in any case, the later ones exactly as in the table: "ArtDef reload" matches,
    // "artdef Reload" does not.
    kTokensFirstAnyCase,
    kTokensAllAnyCase, // token 0, 1 and 2 in any case
};

// One row of the command table. word0 must be set, and for the raw-text kinds it may hold several
// words. A null word1 or word2 is not compared.
struct ConsoleCommand
{
    Match match;
    const char* word0;
    const char* word1;
    const char* word2;
    // Read by the token kinds only; the raw-text rows leave it at 0. It counts the command words
    // too, so "ui scale" asks for 3 to be sure that a value follows.
    uint32_t minTokens;
    // A plain function pointer, which is why the handlers are static and receive the application
    // as a parameter.
    void (*run)(Vlq6App&, const ConsoleLine&);
};

// Order is execution order, and a match does not hide later rows. A line holding both "graphics
// toggle asynccompute" and "graphics toggle multigpu" flips both flags, so a loose kLineHas word
// can also fire on lines meant for another command.
constexpr ConsoleCommand kCommands[] = {
    {Match::kLineIs, "help", nullptr, nullptr, 0, &ConsoleCommands::Help},
    {Match::kTokensFirstAnyCase, "artdef", "reload", nullptr, 2, &ConsoleCommands::ArtDefReload},
    {Match::kTokens, "ui", "listloose", nullptr, 2, &ConsoleCommands::ListLooseTextures},
    {Match::kTokens, "ui", "logtextures", nullptr, 0, &ConsoleCommands::LogTextures},
    {Match::kTokens, "ui", "scale", nullptr, 3, &ConsoleCommands::UIScale},
    {Match::kTokensFirstAnyCase, "screenshot", nullptr, nullptr, 0, &ConsoleCommands::Screenshot},
    {Match::kCommandSet, "listnames", nullptr, nullptr, 0, &ConsoleCommands::ListCommandSets},
    {Match::kCommandSet, "log", nullptr, nullptr, 0, &ConsoleCommands::LogCommandSets},
    {Match::kTokens, "mipdisplay", nullptr, nullptr, 0, &ConsoleCommands::MipDisplay},
    {Match::kLineHas, "graphics toggle asynccompute", nullptr, nullptr, 0, &ConsoleCommands::ToggleAsyncCompute},
    {Match::kLineHas, "graphics toggle multigpu", nullptr, nullptr, 0, &ConsoleCommands::ToggleMultiGpu},
    {Match::kLineHas, "graphics threadmode ", nullptr, nullptr, 0, &ConsoleCommands::ThreadMode},
    {Match::kLineHas, "graphics fencedframe", nullptr, nullptr, 0, &ConsoleCommands::ToggleFencedFrame},
    {Match::kLineIsAnyCase, "render on", nullptr, nullptr, 0, &ConsoleCommands::RenderOn},
    {Match::kLineIsAnyCase, "render off", nullptr, nullptr, 0, &ConsoleCommands::RenderOff},
    {Match::kLineIsAnyCase, "reload shaders", nullptr, nullptr, 0, &ConsoleCommands::ReloadShaders},
    {Match::kLineStarts, "ss settings ", nullptr, nullptr, 0, &ConsoleCommands::ScreenshotSettings},
    {Match::kLineHas, "timescale", nullptr, nullptr, 0, &ConsoleCommands::TimeScale},
    {Match::kLineStarts, "remarks", nullptr, nullptr, 0, &ConsoleCommands::Remarks},
    {Match::kTokensAllAnyCase, "graphics", "log", "resources", 3, &ConsoleCommands::LogResources},
};

// Decides by comparison alone and changes nothing, so testing a row has no effect on the rows
// after it.
bool Matches(const ConsoleCommand& command, const ConsoleLine& line)
{
    const char* text = line.text.c_str();
    switch (command.match)
    {
    case Match::kLineIs:
        return std::strcmp(text, command.word0) == 0;
    case Match::kLineIsAnyCase:
        return strcasecmp(text, command.word0) == 0;
    case Match::kLineHas:
        return std::strstr(text, command.word0) != nullptr;
    case Match::kLineStarts:
        return std::strncmp(text, command.word0, std::strlen(command.word0)) == 0;
    case Match::kCommandSet:
    {
        const char* at = std::strstr(text, "commandset ");
        // The search begins after the prefix and accepts the word inside a longer one: "commandset
        // log" matches "log", and so would "commandset mylog".
        return at && std::strstr(at + std::strlen("commandset "), command.word0) != nullptr;
    }
    case Match::kTokens:
    case Match::kTokensFirstAnyCase:
    case Match::kTokensAllAnyCase:
    {
        // A line with too few words fails here silently: "ui scale" without a value never reaches
        // UIScale, so its refusal message is not printed.
        if (line.tokens < command.minTokens)
            return false;
        const bool firstAnyCase = command.match != Match::kTokens;
        const bool restAnyCase = command.match == Match::kTokensAllAnyCase;
        const auto same = [](const char* token, const char* word, bool anyCase) {
            return anyCase ? strcasecmp(token, word) == 0 : std::strcmp(token, word) == 0;
        };
        if (!same(line.Token(0), command.word0, firstAnyCase))
            return false;
        // With minTokens 0 a missing word is still handled, since Token returns an empty string:
        // "ui" alone does not equal "logtextures".
        if (command.word1 && !same(line.Token(1), command.word1, restAnyCase))
            return false;
        return !command.word2 || same(line.Token(2), command.word2, restAnyCase);
    }
    }
    // The cases above all return, so this is reached only for a value outside the enumeration.
    return false;
}
} // namespace

// Entry point for one typed line. The pointer is untyped and the cast is unchecked, so the caller
// must pass a UIE_DebugConsoleInputData record or null; null is ignored.
void Vlq6App::ExecuteConsoleCommand(const void* consoleInput)
{
    const auto* input = static_cast<const UIEvent::UIE_DebugConsoleInputData*>(consoleInput);
    if (!input)
        return;
    ConsoleLine line;
    // The record's text may fill its buffer without a terminator.
    line.text.assign(input->m_szText, strnlen(input->m_szText, sizeof input->m_szText));
    // The reported count is capped at kMaxWords so that Token does not ask GetWord for an index at
    // or beyond that limit.
    line.tokens = input->m_uWordCount < KilnUI::kMaxWords ? input->m_uWordCount : KilnUI::kMaxWords;
    // There is no break after a match. Handlers run one after another on the same line, and a
    // later one sees whatever an earlier one changed.
    for (const ConsoleCommand& command : kCommands)
        if (Matches(command, line))
            command.run(*this, line);
}
} // namespace App
