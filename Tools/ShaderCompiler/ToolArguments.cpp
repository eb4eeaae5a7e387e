/*
 * Reads the command line into a compile record in two steps. The loop walks the arguments once:
 * flag options are looked up in a table, other options may take the argument after them, and what
 * is left becomes a source file or a folder expanded into its files. After the last argument the
 * defines are split and the record is pointed at the finished lists. It holds bare pointers into
 * argv and those lists, so both have to stay alive and unchanged until the compile is done.
 */
#include "ToolArguments.h"

#include "Platform/CString.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace ShaderCompilerTool
{
namespace
{

struct FlagOption
{
    const char* option;
    uint32_t flag;
};

constexpr FlagOption kFlagOptions[] = {
    {"--enable-reload", VYK::FLAG_ENABLE_RELOAD},
    {"--intermediates", VYK::FLAG_PRINT_INTERMEDIATES},
    {"--no-cpp", VYK::FLAG_NO_CPP},
    {"--dx9-syntax", VYK::FLAG_DX9_SYNTAX},
    {"--force-binary", VYK::FLAG_FORCE_BINARY_SHADERDEF},
};

// Targets by the names the compiler gives them, letter case ignored.
bool ParseTarget(const char* text, VYK::Target& target)
{
    // Walks the enum by number, so the targets must stay consecutive, with DX9 first and Metal
    // last; one added after Metal is not found until the bound moves. Without a match the caller's
    // target keeps its value.
    for (int32_t value = VYK::TARGET_DX9; value <= VYK::TARGET_METAL; ++value)
        if (Platform::_stricmp(text, VYK::TargetName(static_cast<VYK::Target>(value))) == 0)
        {
            target = static_cast<VYK::Target>(value);
            return true;
        }
    return false;
}

bool ParseFlags(const char* text, uint32_t& flags)
{
    char* end = nullptr;
    // Base 0 lets the prefix choose the base: 12 is twelve, 0x12 is eighteen and 012 is ten. Empty
    // text also leaves end on the terminator, hence the separate test of the first character, and
    // trailing letters as in 12x are refused.
    const unsigned long value = Platform::strtoul(text, &end, 0);
    if (!*text || *end || value > 0xFFFFFFFFul)
        return false;
    flags = static_cast<uint32_t>(value);
    return true;
}

// A folder given as a source stands for its ".vyk" files, in name order.
bool AddSource(const char* argument, ToolArguments& arguments, std::string& error)
{
    std::error_code failure;
    if (!std::filesystem::is_directory(argument, failure))
    {
        arguments.sources.push_back(argument);
        return true;
    }
    std::vector<std::string> found;
    // Subfolders are not entered, and the extension must match in letter case. A folder without
    // such files adds nothing and still succeeds.
    for (const auto& entry : std::filesystem::directory_iterator(argument, failure))
        if (entry.is_regular_file(failure) && entry.path().extension() == ".vyk")
            found.push_back(entry.path().string());
    if (failure)
    {
        error = std::string("cannot read folder ") + argument + ": " + failure.message();
        return false;
    }
    // Directory order is unspecified, so sorting keeps the source order the same from run to run.
    // The comparison is by character: s10.vyk comes before s2.vyk.
    std::sort(found.begin(), found.end());
    // The deque keeps earlier strings in place as it grows, so the pointers already handed to
    // sources stay valid; a vector could move them.
    for (std::string& path : found)
        arguments.sources.push_back(arguments.folderSources.emplace_back(std::move(path)).c_str());
    return true;
}

} // namespace

const char* UsageText()
{
    // Literal text, not built from the option table: a new flag or target has to be written here
    // as well.
    return "usage: ShaderCompiler [options] source.vyk|folder...\n"
           "  a folder stands for the .vyk files in it, in name order\n"
           "  -I, --include FOLDER     add an include folder (in order)\n"
           "  -D, --define NAME[=TEXT] add a preprocessor define\n"
           "  --target NAME            DX9, Xbox, PS3, DX11, DX12 (default), GLES2, Mantle, OpenGL, Metal\n"
           "  --flags BITS             compile flags as a number (0x.. accepted)\n"
           "  --enable-reload          generated source can rerun the compiler (0x1)\n"
           "  --intermediates          write intermediate files into ./intermediates/ (0x2)\n"
           "  --no-cpp                 write no generated C++ (0x4)\n"
           "  --dx9-syntax             sources use DirectX 9 syntax (0x8)\n"
           "  --force-binary           generated source loads definitions from the package (0x10)\n"
           "  --package NAME           package base name; the file is NAME_<target>.bs\n"
           "  --package-folder FOLDER  folder the package is written to\n"
           "  --output BASE            base path of the generated .h and .cpp\n"
           "  -v, --verbose            print every parse tree\n"
           "  -h, --help               show this list\n"
           "Exit status: 0 when the compile succeeded, 1 when it failed, 2 for a bad command line.\n";
}

bool ParseArguments(int argc, const char* const* argv, ToolArguments& arguments, std::string& error)
{
    VYK::CompileParameters& params = arguments.params;
    for (int i = 1; i < argc; ++i)
    {
        const char* argument = argv[i];
        // Takes the next argument and steps over it, so the loop does not read it again as an
        // option or source. Whatever follows is taken, even text with a leading dash.
        auto value = [&](const char*& out) {
            if (i + 1 >= argc)
            {
                error = std::string("missing value after ") + argument;
                return false;
            }
            out = argv[++i];
            return true;
        };
        auto is = [&](const char* a, const char* b = nullptr) {
            return std::strcmp(argument, a) == 0 || (b && std::strcmp(argument, b) == 0);
        };

        const char* text = nullptr;
        bool matchedFlag = false;
        for (const FlagOption& option : kFlagOptions)
            if (is(option.option))
            {
                params.Flags |= option.flag;
                matchedFlag = true;
            }
        if (matchedFlag)
            continue;

        if (is("-h", "--help"))
            arguments.help = true;
        else if (is("-v", "--verbose"))
            params.verbosity = 1;
        else if (is("-I", "--include"))
        {
            if (!value(text))
                return false;
            arguments.includeFolders.push_back(text);
        }
        else if (is("-D", "--define"))
        {
            if (!value(text))
                return false;
            if (!*text || *text == '=')
            {
                error = std::string("define without a name: ") + text;
                return false;
            }
            arguments.defineTexts.emplace_back(text);
        }
        else if (is("--target"))
        {
            if (!value(text))
                return false;
            if (!ParseTarget(text, params.target))
            {
                error = std::string("unknown target: ") + text;
                return false;
            }
        }
        else if (is("--flags"))
        {
            if (!value(text))
                return false;
            uint32_t flags = 0;
            if (!ParseFlags(text, flags))
            {
                error = std::string("flags are not a number: ") + text;
                return false;
            }
            // Bits add up with those of the named options in either order: --no-cpp together with
            // --flags 0x1 sets 0x5.
            params.Flags |= flags;
        }
        else if (is("--package"))
        {
            if (!value(params.sz_bs_name))
                return false;
        }
        else if (is("--package-folder"))
        {
            if (!value(params.sz_binary_root))
                return false;
        }
        else if (is("--output"))
        {
            if (!value(params.sz_output_file))
                return false;
        }
        else if (argument[0] == '-' && argument[1] != '\0')
        {
            error = std::string("unknown option: ") + argument;
            return false;
        }
        else if (!AddSource(argument, arguments, error))
            return false;
    }

    // Split the defines only now: the texts no longer move.
    for (std::string& define : arguments.defineTexts)
    {
        // The first equals sign splits: A=B=C becomes name A with text B=C. Overwriting it with a
        // terminator lets both pointers share the one string.
        const size_t equals = define.find('=');
        const char* definition = "";
        if (equals != std::string::npos)
        {
            define[equals] = '\0';
            definition = define.c_str() + equals + 1;
        }
        arguments.defines.push_back({define.c_str(), definition});
    }

    // Attached last because a push_back can move a vector's storage. A copy of arguments would
    // still point into the original's lists.
    params.asz_shader_list = arguments.sources.data();
    params.n_shader_files = static_cast<uint32_t>(arguments.sources.size());
    params.asz_include_paths = arguments.includeFolders.data();
    params.n_include_paths = static_cast<uint32_t>(arguments.includeFolders.size());
    params.p_defines = arguments.defines.data();
    params.n_defines = static_cast<uint32_t>(arguments.defines.size());
    return true;
}

} // namespace ShaderCompilerTool
