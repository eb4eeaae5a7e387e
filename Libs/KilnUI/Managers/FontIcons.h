#pragma once
// The UI manager's table of inline font icons: pictures in one atlas texture that text shows
// like characters, found by the hash of the upper-cased icon name. Loading a list adds only
// names not yet in the table (the first definition wins); the table lasts as long as its owner.
#include "Types/Math/ZhqVector.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace KilnUI
{
struct FontIcon
{
    uint32_t atlasQuad = 0; // the atlas's quad in the text controls' icon-quad list
    ZhqVector2 size{0.0f, 0.0f};
    ZhqVector2 start{0.0f, 0.0f};
    ZhqVector2 baseline{0.0f, 0.0f};
    uint8_t advance = 0;
};

class FontIconTable
{
public:
    // Longest name kept; longer names are cut.
    static constexpr size_t kMaxNameLength = 31;

    FontIconTable();
    // Reads a list file (already mapped); false, with one "UserInterface.log" line and the
    // table unchanged, when it does not parse.
    bool Load(const char16_t* path);
    const FontIcon* Find(uint32_t nameHash) const;
    size_t GetCount() const { return m_Icons.size(); }
    // The first atlas file named by a loaded list ("" before), for the text controls' quad.
    const std::string& GetAtlasFile() const { return m_AtlasFile; }
    // The key of a name: upper-cased (ASCII), cut to kMaxNameLength, hashed with HashName.
    static uint32_t HashIconName(const char* name);

private:
    std::vector<std::pair<uint32_t, FontIcon>> m_Icons; // load order
    std::unordered_map<uint32_t, size_t> m_Index;
    std::string m_AtlasFile;
};
} // namespace KilnUI
