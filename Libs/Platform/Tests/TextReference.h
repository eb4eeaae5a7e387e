#pragma once
// Runs a Python script from Tests/Fixtures to produce reference data in a temporary folder.
// python3 is a required test tool (scripts/setup installs it): without it the test fails.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace TextTests
{
inline std::string FixturePath(const char* name)
{
    return (std::filesystem::path(__FILE__).parent_path() / "Fixtures" / name).string();
}

class TempFolder
{
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "textref-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Runs "python3 <script> <args>" and returns its exit status; records a test failure (and
// returns false) when python3 cannot be found or the script fails.
inline bool RunPython(const std::string& script, const std::string& args)
{
    if (std::system("command -v python3 >/dev/null 2>&1") != 0)
    {
        ADD_FAILURE() << "python3 is required for this test (run scripts/setup)";
        return false;
    }
    const std::string command = "python3 '" + script + "' " + args;
    const int status = std::system(command.c_str());
    if (status != 0)
    {
        ADD_FAILURE() << "reference script failed (" << status << "): " << command;
        return false;
    }
    return true;
}

// Runs the script with "<mode> <file>" and returns the lines it wrote.
inline std::vector<std::string> ReferenceLines(const char* script, const char* mode)
{
    std::vector<std::string> lines;
    TempFolder folder;
    if (folder.Path().empty())
    {
        ADD_FAILURE() << "cannot create a temporary folder";
        return lines;
    }
    const std::string file = (folder.Path() / "reference.txt").string();
    if (!RunPython(FixturePath(script), std::string(mode) + " '" + file + "'"))
        return lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
    {
        if (!line.empty())
            lines.push_back(line);
    }
    if (lines.empty())
        ADD_FAILURE() << "reference script wrote nothing: " << script << " " << mode;
    return lines;
}

inline std::string FromHex(const std::string& hex)
{
    std::string bytes;
    if (hex == "-")
        return bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

inline std::u16string UnitsFromHex(const std::string& hex)
{
    std::u16string units;
    if (hex == "-")
        return units;
    for (size_t i = 0; i + 3 < hex.size(); i += 4)
        units.push_back(static_cast<char16_t>(std::stoul(hex.substr(i, 4), nullptr, 16)));
    return units;
}
} // namespace TextTests
