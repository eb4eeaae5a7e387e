#pragma once
// Starting another program, without a shell.
#include <cstdint>
#include <string>
#include <vector>

namespace Platform
{
// Starts program (a path; no search of PATH) with arguments split into argv, in
// currentFolder (null or empty: the current one), in a new process group unless sameGroup.
// The environment is inherited, no descriptor above 2 is, and the child is not waited for.
// Returns the child's process id, or -1.
int32_t RunProgram(const char* program, const char* arguments, const char* currentFolder, bool sameGroup);

// The argument text as argv (without the program): blanks separate arguments, double quotes
// group (and may give an empty argument), \" is a literal quote; nothing else is special.
std::vector<std::string> SplitArguments(const char* arguments);
} // namespace Platform
