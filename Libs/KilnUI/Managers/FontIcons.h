#pragma once
// The UI manager's table of inline font icons: pictures in one atlas texture that text shows
// like characters, found by the hash of the upper-cased icon name. Loading a list adds only
// names not yet in the table (the first definition wins); the table lasts as long as its owner.
#include "KilnUI/Controls/TextControl/TextLayout.h"
#include "Types/Math/ZhqVector.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>

namespace KilnUI
{
class KilnUI_UIManager;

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
    // table unchanged, when it does not parse. With an owner, the list's first atlas texture
    // comes from it and is registered as a text-control icon quad; its index goes into every
    // icon the list adds.
    bool Load(const char16_t* path, KilnUI_UIManager* owner = nullptr);
    const FontIcon* Find(uint32_t nameHash) const;
    // The same entry as the text layout sees it; the address lasts as long as the table.
    const TextIcon* FindTextIcon(uint32_t nameHash) const;
    // True once a load registered an atlas quad.
    bool AddedAtlasQuad() const { return m_bAddedAtlasQuad; }
    size_t GetCount() const { return m_Icons.size(); }
    // The first atlas file named by a loaded list ("" before), for the text controls' quad.
    const std::string& GetAtlasFile() const { return m_AtlasFile; }
    // The key of a name: upper-cased (ASCII), cut to kMaxNameLength, hashed with HashName.
    static uint32_t HashIconName(const char* name);

private:
    struct Entry
    {
        uint32_t hash;
        FontIcon icon;
        TextIcon text;
    };
    // Load order; a deque so that laid-out text keeps valid icon addresses while lists are added.
    std::deque<Entry> m_Icons;
    std::unordered_map<uint32_t, size_t> m_Index;
    std::string m_AtlasFile;
    bool m_bAddedAtlasQuad = false;
};

// The text layout's icon lookup over the global UI manager's table: "[ICON_name]" finds the
// icon listed as "ICON_name" (names compare upper-cased).
const TextIcon* LookUpFontIcon(const char* upperName, uint32_t length);
} // namespace KilnUI
