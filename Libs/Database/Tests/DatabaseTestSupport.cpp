/*
 * Implements the recording log target and the file and shell helpers that the database tests
 * share. Lines are kept only while the target is enabled and their id has been registered, so a
 * logger must register before it writes.
 */
#include "DatabaseTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace DatabaseTests
{
void RecordingLogTarget::Register(uint32_t id, const char* fileName, uint32_t mode, const char* header)
{
    // Only the presence of a header is recorded, and a null file name becomes an empty one.
    registrations.push_back({id, fileName ? fileName : "", mode, header != nullptr});
}

bool RecordingLogTarget::Write(uint32_t id, const char* line)
{
    bool registered = false;
    for (const Registration& registration : registrations)
        registered = registered || registration.id == id;
    if (!enabled || !registered)
        return false;
    lines.emplace_back(line);
    return true;
}

int RecordingLogTarget::Count(const std::string& text) const
{
    int count = 0;
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos)
            ++count;
    return count;
}

std::string ReadFixture(const char* name)
{
    std::ifstream file(std::string(DATABASE_TEST_FIXTURES) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string MakeTempFolder()
{
    // A failed mkdtemp gives an empty string, which RemoveFolder ignores.
    char pattern[] = "/tmp/dblayerXXXXXX";
    return mkdtemp(pattern) ? pattern : "";
}

void RemoveFolder(const std::string& folder)
{
    if (!folder.empty())
        std::system(("rm -rf '" + folder + "'").c_str());
}

std::string ShellQuery(const std::string& file, const std::string& sql)
{
    const std::string script = file + ".sql";
    // The temporary stream closes at the end of this statement, so the script is complete before
    // the shell reads it.
    std::ofstream(script) << sql << "\n";
    std::string out;
    // Error output is merged into the result, so a failing query returns its message as text.
    if (FILE* pipe = popen(("sqlite3 -batch '" + file + "' < '" + script + "' 2>&1").c_str(), "r"))
    {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    std::remove(script.c_str());
    return out;
}
} // namespace DatabaseTests
