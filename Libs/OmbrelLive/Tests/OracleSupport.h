#pragma once
// Runs a Python oracle of Tests/Fixtures in a scratch folder of its own.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace OmbrelLiveTest
{
class ScratchFolder
{
public:
    explicit ScratchFolder(const std::string& name)
        : m_path(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(m_path);
    }
    ~ScratchFolder() { std::filesystem::remove_all(m_path); }
    std::string File(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

// "python3 Fixtures/<script> <arguments>": the system interpreter scripts/test puts first on PATH.
inline int RunOracle(const std::string& script, const std::string& arguments)
{
    const std::string command = "python3 '" + std::string(OMBRELLIVE_FIXTURE_DIR) + "/" + script + "' " + arguments;
    return std::system(command.c_str());
}

inline std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
} // namespace OmbrelLiveTest
