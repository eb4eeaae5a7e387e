/*
 * Starts a program without a shell and returns its process id without waiting for it, or -1 when
 * it could not be started. The argument text is split here, and the pieces become the child's
 * argument list. Folder, descriptors and process group are set through spawn actions and
 * attributes, so the calling process keeps its own unchanged.
 */
#include "Platform/System/RunProgram.h"

#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace Platform
{
std::vector<std::string> SplitArguments(const char* arguments)
{
    std::vector<std::string> result;
    if (arguments == nullptr)
        return result;
    std::string current;
    // Tells an empty quoted argument from no argument: a "b c" "" yields three entries, the last
    // one empty.
    bool inArgument = false;
    bool quoted = false;
    for (const char* c = arguments; *c != 0; ++c)
    {
        // Tested before the plain quote, so an escaped quote is kept as text and does not open or
        // close quoting. Other backslashes are ordinary characters.
        if (c[0] == '\\' && c[1] == '"')
        {
            current.push_back('"');
            inArgument = true;
            ++c;
        }
        else if (*c == '"')
        {
            quoted = !quoted;
            inArgument = true;
        }
        else if ((*c == ' ' || *c == '\t') && !quoted)
        {
            if (inArgument)
                result.push_back(current);
            current.clear();
            inArgument = false;
        }
        else
        {
            current.push_back(*c);
            inArgument = true;
        }
    }
    // An unclosed quote runs to the end of the text and still yields its argument.
    if (inArgument)
        result.push_back(current);
    return result;
}

int32_t RunProgram(const char* program, const char* arguments, const char* currentFolder, bool sameGroup)
{
    if (program == nullptr || program[0] == 0)
        return -1;
    const bool changeFolder = currentFolder != nullptr && currentFolder[0] != 0;
    // The program is named relative to our folder, not the child's.
    std::string path = program;
    // The child changes folder before the program is loaded, so a relative path must be made
    // absolute first: "bin/tool" in "/work" becomes "/work/bin/tool".
    if (changeFolder && path[0] != '/')
    {
        char here[4096];
        if (getcwd(here, sizeof(here)) == nullptr)
            return -1;
        path = std::string(here) + "/" + path;
    }

    std::vector<std::string> split = SplitArguments(arguments);
    std::vector<char*> argv;
    argv.reserve(split.size() + 2);
    argv.push_back(const_cast<char*>(program));
    // These pointers refer to the strings in split, which must stay alive and unmodified until the
    // spawn.
    for (std::string& argument : split)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return -1;
    if (posix_spawnattr_init(&attributes) != 0)
    {
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    // The child keeps descriptors 0 to 2 only; files and sockets open here do not leak into it.
    bool ok = posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0;
    if (ok && changeFolder)
        ok = posix_spawn_file_actions_addchdir_np(&actions, currentFolder) == 0;
    // Group 0 makes the child the leader of a new group, so signals sent to our group do not reach
    // it.
    if (ok && !sameGroup)
        ok = posix_spawnattr_setpgroup(&attributes, 0) == 0 &&
             posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP) == 0;
    pid_t child = -1;
    if (ok && posix_spawn(&child, path.c_str(), &actions, &attributes, argv.data(), environ) != 0)
        child = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return ok ? static_cast<int32_t>(child) : -1;
}
} // namespace Platform
