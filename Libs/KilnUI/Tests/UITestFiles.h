#pragma once
// A temporary folder for the layout tests' files, removed with its contents.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace KilnUITest
{
class TempFolder
{
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kilnui-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            m_Path = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        if (!m_Path.empty())
            std::filesystem::remove_all(m_Path, ignored);
    }
    // Writes `text` to `name` and gives its full path.
    std::string Write(const std::string& name, const std::string& text) const
    {
        const std::string path = m_Path + "/" + name;
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        return path;
    }
    const std::string& Path() const { return m_Path; }

private:
    std::string m_Path;
};

inline std::u16string ToU16(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}
} // namespace KilnUITest
