#pragma once
// Temporary folders, files and text helpers shared by the file-system tests.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Platform/Log.h"
#include "Platform/Utf.h"
#include <iterator>

namespace FileSystemTests
{

inline std::u16string U16(const std::string& text)
{
    return Platform::Utf8ToUtf16(text);
}

inline std::string U8(const char16_t* text)
{
    return Platform::Utf16ToUtf8(text);
}

// A fresh folder under the system temp folder, removed with everything in it.
class TempFolder
{
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "fs-test-XXXXXX").string();
        m_Path = ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_Path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return m_Path; }
    std::string operator/(const std::string& relative) const { return m_Path + "/" + relative; }

    // Writes a file (creating its folders) below the temp folder; returns its path.
    std::string Write(const std::string& relative, const std::string& content = "x") const
    {
        const std::string path = *this / relative;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

private:
    std::string m_Path;
};

// Runs a command and returns its standard output.
inline std::string RunCommand(const std::string& command)
{
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r"))
    {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            output.append(buffer, n);
        ::pclose(pipe);
    }
    return output;
}

inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The log root of this test process: the log sink keeps a log file open under the root it
// was first written to, so every test shares one.
inline const std::string& LogFolder()
{
    static TempFolder folder;
    static const bool set = Platform::SetLogRoot(U16(folder.Path()).c_str()) > 0;
    (void)set;
    return folder.Path();
}

} // namespace FileSystemTests
