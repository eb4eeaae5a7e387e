#include "KilnUI/Managers/FontIcons.h"

#include "KilnUI/Core/HashName.h"
#include "KilnUI/Core/UILog.h"
#include "KilnUI/Core/UIText.h"
#include "KilnUI/Manager/UIManager.h"
#include "Platform/NumberConversion.h"
#include "Platform/Utf.h"
#include "XMLSerialization/Attribute.h"
#include "XMLSerialization/Document.h"
#include "XMLSerialization/Element.h"

#include <cstring>
#include <memory>

namespace KilnUI
{
namespace
{
// The attribute's text, NUL-terminated in `buffer`; false when absent or too long.
bool ReadValue(const XML::Element& element, const char* name, char (&buffer)[kMaxAttributeLength])
{
    XMLSerialization::Attribute attribute;
    const char* text = nullptr;
    uint32_t length = 0;
    if (!element.FindAttribute(attribute, name) || !attribute.GetValue(text, length) || !text ||
        length >= kMaxAttributeLength)
        return false;
    std::memcpy(buffer, text, length);
    buffer[length] = 0;
    return true;
}
} // namespace

FontIconTable::FontIconTable()
{
    m_Icons.reserve(128);
}

uint32_t FontIconTable::HashIconName(const char* name)
{
    char upper[kMaxNameLength + 1] = {};
    size_t length = 0;
    for (; name && name[length] && length < kMaxNameLength; ++length)
    {
        const char c = name[length];
        upper[length] = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    }
    return HashName(upper, length);
}

bool FontIconTable::Load(const char16_t* path)
{
    XMLSerialization::Document document;
    XML::Element root;
    if (!path || !document.LoadFile(path) || !document.GetRootElement(root))
    {
        LogUI("Font icons: could not read %s", path ? Platform::Utf16ToUtf8(path).c_str() : "(null)");
        return false;
    }
    char value[kMaxAttributeLength];
    XML::Element atlas;
    if (root.FindChild(atlas, "Atlas") && m_AtlasFile.empty() && ReadValue(atlas, "File", value) &&
        std::strlen(value) < 260)
        m_AtlasFile = value;
    XML::Element icon;
    for (bool more = root.FindChild(icon, "Icon"); more;)
    {
        XML::Element next;
        const bool hasNext = icon.FindNextSibling(next, "Icon");
        const XML::Element current = icon;
        icon = next;
        more = hasNext;
        if (!ReadValue(current, "Name", value))
            continue;
        const uint32_t hash = HashIconName(value);
        if (m_Index.count(hash) != 0)
            continue;
        FontIcon entry;
        // Missing attributes keep their zeros.
        if (ReadValue(current, "Start", value))
            ParseVector2(value, entry.start);
        if (ReadValue(current, "Size", value))
            ParseVector2(value, entry.size);
        if (ReadValue(current, "Baseline", value))
            ParseVector2(value, entry.baseline);
        if (ReadValue(current, "Advance", value))
            entry.advance = uint8_t(uint64_t(Platform::ParseInt64(value, nullptr)) & 0xFF);
        m_Index.emplace(hash, m_Icons.size());
        m_Icons.emplace_back(hash, entry);
    }
    return true;
}

const FontIcon* FontIconTable::Find(uint32_t nameHash) const
{
    const auto found = m_Index.find(nameHash);
    return found == m_Index.end() ? nullptr : &m_Icons[found->second].second;
}

bool KilnUI_UIManager::LoadFontIcons(const char* path)
{
    if (!path)
        return false;
    bool valid = true;
    const std::u16string wide = Platform::Utf8ToUtf16(path, &valid);
    char16_t mapped[260];
    if (!valid || !RedirectFilePath(wide.c_str(), mapped, 260))
    {
        LogUI("Font icons: bad path %s", path);
        return false;
    }
    if (!m_pFontIcons)
        m_pFontIcons = new FontIconTable();
    return m_pFontIcons->Load(mapped);
}

bool KilnUI_UIManager::FindFontIcon(uint32_t nameHash, FontIcon& out) const
{
    const FontIcon* icon = m_pFontIcons ? m_pFontIcons->Find(nameHash) : nullptr;
    if (icon)
        out = *icon;
    return icon != nullptr;
}
} // namespace KilnUI
