/*
 * Loads icon lists from XML into a table keyed by a case-insensitive name hash, and serves them to
 * text drawing and to callers of the UI manager. LoadFontIcons maps the path, creates the table on
 * first use, installs LookUpFontIcon as the text control's lookup and then calls Load. Load
 * registers the atlas texture first, since every icon entry stores the atlas's quad index.
 * Repeated loads add to the same table, and the first icon with a given hash stays.
 */
#include "KilnUI/Managers/FontIcons.h"
#include "KilnUI/Core/XMLFault.h"

#include "KilnUI/Core/HashName.h"
#include "KilnUI/Core/UILog.h"
#include "KilnUI/Core/UIText.h"
#include "KilnUI/Controls/TextControl/TextControl.h"
#include "KilnUI/Manager/UIManager.h"
#include "Platform/NumberConversion.h"
#include "Platform/Utf.h"
#include "XMLSerialization/Attribute.h"
#include "XMLSerialization/Document.h"
#include "XMLSerialization/Element.h"

#include <algorithm>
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
    // A length equal to the buffer size is refused too, since the terminator needs the last byte.
    // On failure the buffer keeps its old content, so callers must check the result.
    if (!element.FindAttribute(attribute, name) || !attribute.GetValue(text, length) || !text ||
        length >= kMaxAttributeLength)
        return false;
    std::memcpy(buffer, text, length);
    buffer[length] = 0;
    return true;
}

TextIcon ToTextIcon(const FontIcon& icon)
{
    // Filled by position, so the order here must follow the member order of TextIcon.
    return TextIcon{icon.atlasQuad, icon.start.x,    icon.start.y,    icon.size.x,
                    icon.size.y,    icon.baseline.x, icon.baseline.y, icon.advance};
}

// The atlas's icon-quad index; the quad holds one texture reference, so a texture that an
// existing quad already shows is handed back.
uint32_t RegisterAtlas(KilnUI_UIManager& owner, const char* file)
{
    UITextureInfo* texture = owner.GetTexture(file, nullptr);
    if (!texture)
        return 0;
    // The index alone does not tell a new quad from an existing one; the count does, so it has to
    // be read before AddFontIcon.
    const uint32_t before = TextControl::GetFontIconAtlasCount();
    const uint32_t index = TextControl::AddFontIcon(texture);
    if (TextControl::GetFontIconAtlasCount() == before)
        owner.ReleaseTexture(texture);
    return index;
}
} // namespace

FontIconTable::FontIconTable()
{
    // Room for 128 icons without rehashing; not a limit.
    m_Index.reserve(128);
}

uint32_t FontIconTable::HashIconName(const char* name)
{
    // Only ASCII letters are folded, so "Icon_Home" and "ICON_HOME" hash alike. Names are cut at
    // kMaxNameLength, so longer ones that differ only after that point share a hash. A null name
    // hashes as an empty one.
    char upper[kMaxNameLength + 1] = {};
    size_t length = 0;
    for (; name && name[length] && length < kMaxNameLength; ++length)
    {
        const char c = name[length];
        upper[length] = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    }
    return HashName(upper, length);
}

bool FontIconTable::Load(const char16_t* path, KilnUI_UIManager* owner)
{
    XMLSerialization::Document document;
    XML::Element root;
    if (!path || !document.LoadFile(path) || !document.GetRootElement(root))
    {
        LogXMLFault("Font icon table", path);
        return false;
    }
    char value[kMaxAttributeLength];
    XML::Element atlas;
    uint32_t atlasQuad = 0;
    if (root.FindChild(atlas, "Atlas") && ReadValue(atlas, "File", value) && std::strlen(value) < 260)
    {
        // Keeps the file of the first atlas; later loads do not replace it.
        if (m_AtlasFile.empty())
            m_AtlasFile = value;
        if (owner)
        {
            const uint32_t before = TextControl::GetFontIconAtlasCount();
            atlasQuad = RegisterAtlas(*owner, value);
            // Stays true once any load has added a quad.
            m_bAddedAtlasQuad = m_bAddedAtlasQuad || TextControl::GetFontIconAtlasCount() != before;
        }
    }
    XML::Element icon;
    for (bool more = root.FindChild(icon, "Icon"); more;)
    {
        XML::Element next;
        // The next sibling is fetched before any check, so each continue below still moves the
        // loop on.
        const bool hasNext = icon.FindNextSibling(next, "Icon");
        const XML::Element current = icon;
        icon = next;
        more = hasNext;
        if (!ReadValue(current, "Name", value))
            continue;
        // The name must be hashed before the reads below, which reuse the same buffer.
        const uint32_t hash = HashIconName(value);
        if (m_Index.count(hash) != 0)
            continue;
        FontIcon entry;
        entry.atlasQuad = atlasQuad;
        // Missing attributes keep their zeros.
        if (ReadValue(current, "Start", value))
            ParseVector2(value, entry.start);
        if (ReadValue(current, "Size", value))
            ParseVector2(value, entry.size);
        if (ReadValue(current, "Baseline", value))
            ParseVector2(value, entry.baseline);
        // Only the low eight bits are kept: 300 is stored as 44.
        if (ReadValue(current, "Advance", value))
            entry.advance = uint8_t(uint64_t(Platform::ParseInt64(value, nullptr)) & 0xFF);
        // The size before the push_back is the new entry's position, so these two statements must
        // stay in this order.
        m_Index.emplace(hash, m_Icons.size());
        m_Icons.push_back(Entry{hash, entry, ToTextIcon(entry)});
    }
    return true;
}

const FontIcon* FontIconTable::Find(uint32_t nameHash) const
{
    const auto found = m_Index.find(nameHash);
    return found == m_Index.end() ? nullptr : &m_Icons[found->second].icon;
}

const TextIcon* FontIconTable::FindTextIcon(uint32_t nameHash) const
{
    const auto found = m_Index.find(nameHash);
    return found == m_Index.end() ? nullptr : &m_Icons[found->second].text;
}

const TextIcon* LookUpFontIcon(const char* upperName, uint32_t length)
{
    const KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    const FontIconTable* table = manager ? manager->GetFontIcons() : nullptr;
    if (!table || !upperName)
        return nullptr;
    // The tag gives the name after "ICON_"; the lists name icons with it.
    char name[FontIconTable::kMaxNameLength + 1] = "ICON_";
    const uint32_t prefix = 5;
    // Leaves room for the prefix, so the copy and the terminator fit the buffer. A tag name "HOME"
    // becomes "ICON_HOME".
    const uint32_t kept = std::min<uint32_t>(length, FontIconTable::kMaxNameLength - prefix);
    std::memcpy(name + prefix, upperName, kept);
    name[prefix + kept] = 0;
    return table->FindTextIcon(FontIconTable::HashIconName(name));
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
    // Created once and kept even if the load below fails, so icons from earlier lists stay
    // available.
    if (!m_pFontIcons)
    {
        m_pFontIcons = new FontIconTable();
        TextControl::SetIconLookup(&LookUpFontIcon);
    }
    return m_pFontIcons->Load(mapped, this);
}

bool KilnUI_UIManager::FindFontIcon(uint32_t nameHash, FontIcon& out) const
{
    // The icon is copied out; when none is found, out is left unchanged.
    const FontIcon* icon = m_pFontIcons ? m_pFontIcons->Find(nameHash) : nullptr;
    if (icon)
        out = *icon;
    return icon != nullptr;
}
} // namespace KilnUI
