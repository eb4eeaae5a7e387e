#pragma once
// Shared by the file, log and module tests: a fresh temporary folder per test, small file
// helpers, and running an independent tool (python3, md5sum) as an oracle.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Utf.h"

namespace FilesTest
{

inline std::string MakeTempFolder()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/aurevant-files-XXXXXX";
    char* made = ::mkdtemp(pattern.data());
    return made != nullptr ? std::string(made) : std::string();
}

inline void RemoveTree(const std::string& folder)
{
    if (folder.empty() || folder.find("aurevant-files-") == std::string::npos)
        return;
    const std::string command = "rm -rf '" + folder + "'";
    if (std::system(command.c_str()) != 0)
    {
    }
}

inline void WriteText(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline bool IsFolder(const std::string& path)
{
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Runs a shell command and returns its standard output; exit status in *status.
inline std::string Run(const std::string& command, int* status = nullptr)
{
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return output;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, n);
    const int rc = ::pclose(pipe);
    if (status != nullptr)
        *status = rc;
    return output;
}

// Writes the script to a file and runs python3 on it with the given arguments.
inline std::string RunPython(const std::string& folder, const std::string& script, const std::string& args = "",
                             int* status = nullptr)
{
    const std::string path = folder + "/oracle.py";
    WriteText(path, script);
    return Run("python3 '" + path + "' " + args + " 2>&1", status);
}

// POSIX extended regular expression match of the whole text.
inline bool MatchesEre(const std::string& text, const char* pattern)
{
    regex_t re;
    if (::regcomp(&re, pattern, REG_EXTENDED | REG_NOSUB) != 0)
        return false;
    const bool match = ::regexec(&re, text.c_str(), 0, nullptr, 0) == 0;
    ::regfree(&re);
    return match;
}

inline std::u16string Wide(const std::string& utf8)
{
    return Platform::Utf8ToUtf16(utf8);
}

class TempFolderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Folder = MakeTempFolder();
        ASSERT_FALSE(m_Folder.empty());
    }
    void TearDown() override { RemoveTree(m_Folder); }

    std::string Path(const std::string& name) const { return m_Folder + "/" + name; }
    std::u16string WidePath(const std::string& name) const { return Wide(Path(name)); }

    std::string m_Folder;
};

} // namespace FilesTest
