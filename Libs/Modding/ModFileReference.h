#pragma once
// A file inside a mod named independently of where the mod is installed: "{" mod id "}" path.
#include "Modding/FilePath.h"

#include <string>

namespace Modding
{
class ModFileReference
{
public:
    ModFileReference() = default;

    // "{id}path" gives the id and the path; "{id" without "}" gives an empty reference; any
    // other text is a path with no mod id.
    static ModFileReference Parse(const char* text);
    // The text is empty unless both the mod id and the path are given.
    static ModFileReference Make(const char* modId, const FilePath& path);

    bool IsEmpty() const { return m_text.empty(); }
    const std::string& GetText() const { return m_text; }
    const std::string& GetModId() const { return m_modId; }
    // The path part; empty when there is none.
    FilePath GetPath() const { return FilePath(m_path); }

private:
    std::string m_text;
    std::string m_modId;
    std::string m_path;
};
} // namespace Modding
