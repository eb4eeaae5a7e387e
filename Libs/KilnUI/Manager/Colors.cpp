/*
 * Stores the UI's named colours and colour sets and converts text or Lua values into packed 32-bit
 * colours. Names are kept only as hashes, and a lookup scans its list for the first equal hash.
 * LoadColorAtlas fills both lists from XML, colours before sets, so that a set can refer to a
 * colour by name. The Lua overloads work from the stack alone and do not consult the stored names.
 */
#include "KilnUI/Manager/Colors.h"
#include "KilnUI/Core/XMLFault.h"

#include "KilnUI/Core/HashName.h"
#include "KilnUI/Core/UIText.h"
#include "KilnUI/Manager/UIManager.h"
#include "LuaVM/LuaVM.h"
#include "Platform/NumberConversion.h"
#include "XMLSerialization/Attribute.h"
#include "XMLSerialization/Document.h"
#include "XMLSerialization/Element.h"

#include <algorithm>
#include <cstring>

namespace KilnUI
{
namespace
{
// Buffers of this length get one more byte for the terminator.
constexpr size_t kMaxColorText = 255;

// Red goes into the lowest byte and alpha into the highest: 255, 128, 0, 255 gives 0xFF0080FF.
uint32_t Pack(uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16) | ((a & 0xFF) << 24);
}

// An attribute's value as bounded text; empty when missing or not 7-bit.
size_t AttributeText(const XML::Element& element, const char* name, char (&buffer)[kMaxColorText + 1])
{
    buffer[0] = '\0';
    XMLSerialization::Attribute attribute;
    const char* text = nullptr;
    uint32_t length = 0;
    if (!element.FindAttribute(attribute, name) || !attribute.GetValueAscii(text, length))
        return 0;
    // Longer values are cut to 255 characters without a report.
    const size_t n = std::min<size_t>(length, kMaxColorText);
    if (n)
        std::memcpy(buffer, text, n);
    buffer[n] = '\0';
    return n;
}

// Moves to the next sibling of that name (FindNextSibling clears its output first).
bool NextSibling(XML::Element& element, const char* name)
{
    XML::Element next;
    const bool found = element.FindNextSibling(next, name);
    element = next;
    return found;
}

bool HasAttribute(const XML::Element& element, const char* name)
{
    XMLSerialization::Attribute attribute;
    return element.FindAttribute(attribute, name);
}

// A 0..1 component scaled to a byte (the low 8 bits of the truncated value).
uint32_t Component(double value)
{
    // Truncates, does not round: 0.5 gives 127.5 and so 127. Values outside the range wrap: 2.0
    // gives 510, whose low 8 bits are 254.
    return static_cast<uint32_t>(Platform::ClampToInt64(value * 255.0)) & 0xFF;
}

// Tries the first key, then the second, and accepts only real numbers, not numeric strings. When
// neither fits, out keeps its value, which is how an optional component retains its default.
bool TableComponent(lua_State* state, int table, const char* first, const char* second, double& out)
{
    for (const char* key : {first, second})
    {
        lua_getfield(state, table, key);
        const bool isNumber = lua_type(state, -1) == LUA_TNUMBER;
        if (isNumber)
            out = lua_tonumber(state, -1);
        // Popped on both paths, so the stack is as high after the call as before it.
        lua_pop(state, 1);
        if (isNumber)
            return true;
    }
    return false;
}
} // namespace

// The number of tokens decides how the missing components are filled. Tokens 10, 20, 30 give
// 0xFF1E140A with an opaque alpha, while a single token sets only the red byte and leaves alpha at
// 0.
void ColorTables::ColorFromBytes(const char* text, size_t length, uint32_t& color)
{
    UIToken tokens[4];
    const uint32_t n = SplitUITokens(text, length, tokens, 4);
    uint32_t v[4] = {};
    for (uint32_t i = 0; i < n; ++i)
        v[i] = static_cast<uint32_t>(TokenToInt64(tokens[i])) & 0xFF;
    switch (n)
    {
    case 0:
        color = 0;
        break;
    case 1:
        color = Pack(v[0], 0, 0, 0);
        break;
    case 2:
        color = Pack(v[0], v[1], 0, 255);
        break;
    case 3:
        color = Pack(v[0], v[1], v[2], 255);
        break;
    default:
        color = Pack(v[0], v[1], v[2], v[3]);
        break;
    }
}

// Tries the first token as a colour name and falls back to reading the whole text as numbers. The
// colour is written in either case, even when the result is false.
bool ColorTables::GetColor(const char* text, size_t length, uint32_t& color) const
{
    UIToken tokens[2];
    const uint32_t n = SplitUITokens(text, length, tokens, 2);
    uint32_t found = 0;
    if (n > 0 && GetColorByHash(HashName(tokens[0].text, tokens[0].length), found))
    {
        // A second token after a name replaces only the alpha: a stored 0xFF1E140A with 128
        // becomes 0x801E140A.
        if (n > 1)
            found = (found & 0x00FFFFFFu) | ((static_cast<uint32_t>(TokenToInt64(tokens[1])) & 0xFF) << 24);
        color = found;
        return true;
    }
    ColorFromBytes(text, length, color);
    // Zero doubles as the sign of failure, so a text that spells out four zeros also returns
    // false.
    return color != 0;
}

bool ColorTables::GetColor(const char* text, uint32_t& color) const
{
    return GetColor(text, text ? std::strlen(text) : 0, color);
}

bool ColorTables::GetColorByHash(uint32_t hash, uint32_t& color) const
{
    for (const ColorEntry& entry : m_colors)
        if (entry.hash == hash)
        {
            color = entry.color;
            return true;
        }
    return false;
}

// Looks up the whole text as one name, with no alpha token and no fallback to numbers.
bool ColorTables::GetColorByName(const char* name, size_t length, uint32_t& color) const
{
    return GetColorByHash(HashName(name, length), color);
}

// On a miss the caller's set is left unchanged.
bool ColorTables::GetColorSetByName(const char* name, size_t length, ColorSet& set) const
{
    const uint32_t hash = HashName(name, length);
    for (const SetEntry& entry : m_sets)
        if (entry.hash == hash)
        {
            set = entry.set;
            return true;
        }
    return false;
}

bool ColorTables::GetColorSetByName(const char* name, ColorSet& set) const
{
    return GetColorSetByName(name, name ? std::strlen(name) : 0, set);
}

// The pointer leads into the colour list and must not be kept across an insertion, which may move
// the entries.
ColorTables::ColorEntry* ColorTables::FindColor(uint32_t hash)
{
    for (ColorEntry& entry : m_colors)
        if (entry.hash == hash)
            return &entry;
    return nullptr;
}

void ColorTables::LoadColorAtlas(const char16_t* path, bool hotLoad)
{
    if (!path)
        return;
    XMLSerialization::Document document;
    XML::Element root;
    // A file that cannot be loaded or has no root is logged, and the lists stay as they were.
    if (!document.LoadFile(path) || !document.GetRootElement(root))
    {
        LogXMLFault("Colour atlas", path);
        return;
    }
    char name[kMaxColorText + 1];
    char text[kMaxColorText + 1];
    XML::Element element;
    for (bool more = root.FindChild(element, "Color"); more; more = NextSibling(element, "Color"))
    {
        const size_t nameLength = AttributeText(element, "Name", name);
        const uint32_t hash = HashName(name, nameLength);
        if (FindColor(hash))
            continue; // the first definition wins
        const size_t textLength = AttributeText(element, "Color", text);
        uint32_t color = 0;
        // Runs before the new entry is added, so a colour can name one defined earlier but not
        // itself.
        GetColor(text, textLength, color);
        m_colors.push_back(ColorEntry{hash, color});
    }
    for (bool more = root.FindChild(element, "ColorSet"); more; more = NextSibling(element, "ColorSet"))
    {
        const size_t nameLength = AttributeText(element, "Name", name);
        const uint32_t hash = HashName(name, nameLength);
        SetEntry* existing = nullptr;
        for (SetEntry& entry : m_sets)
            if (entry.hash == hash)
            {
                existing = &entry;
                break;
            }
        // A hot load replaces a set that is already known, while a normal load keeps the first.
        // Colours keep their first definition in both cases.
        if (existing && !hotLoad)
            continue;
        ColorSet set{0xFFFFFFFFu, 0x000000FFu, 0u};
        uint32_t* slots[3] = {&set.primary, &set.effect, &set.gradient};
        const char* names[3][2] = {{"Color0", "Color"}, {"Color1", "EffectColor"}, {"Color2", "GradientColor"}};
        for (int i = 0; i < 3; ++i)
        {
            // The numbered attribute name wins when an element carries both. A slot keeps its
            // default only if neither is present, because GetColor overwrites the slot even when
            // it returns false.
            const char* attribute = HasAttribute(element, names[i][0])   ? names[i][0]
                                    : HasAttribute(element, names[i][1]) ? names[i][1]
                                                                         : nullptr;
            if (attribute)
            {
                const size_t length = AttributeText(element, attribute, text);
                GetColor(text, length, *slots[i]);
            }
        }
        // The pointer from the search is still valid, since m_sets has not grown since then.
        if (existing)
            existing->set = set;
        else
            m_sets.push_back(SetEntry{hash, set});
    }
}

// Once the lists are empty, a later load can define the same names anew.
void ColorTables::Clear()
{
    m_colors.clear();
    m_sets.clear();
}

// Turns a number written as red, green, blue, alpha into the packed order: 0xFF8000C0 becomes
// 0xC00080FF.
uint32_t ColorTables::ColorChannelSwap(uint32_t color)
{
    return __builtin_bswap32(color);
}

// Reads a colour from the stack as a table, a single number, or three or four 0..1 components. On
// failure the colour keeps its old value, because each form is fully checked before it is written.
bool ColorTables::GetColor(lua_State* state, uint32_t& color, int index, int reserved, int* next, bool rgbaNumbers)
{
    if (!state)
        return false;
    const int top = lua_gettop(state);
    // Negative indices count from the top: -1 with four values becomes 4.
    if (index < 0)
        index = top + index + 1;
    // The reserved count leaves arguments at the end for the caller. With five values, index 2 and
    // one reserved, n is 3 and next becomes 5.
    const int n = top - index + 1 - reserved;
    if (n < 0 || index < 1)
        return false;
    // Set before the form is examined, so it can be changed even when the call then returns false.
    if (next)
        *next = index + n;
    if (n == 1 && lua_type(state, index) == LUA_TTABLE)
    {
        double r = 0, g = 0, b = 0, a = 1;
        if (!TableComponent(state, index, "x", "r", r) || !TableComponent(state, index, "y", "g", g) ||
            !TableComponent(state, index, "z", "b", b))
            return false;
        // The result is ignored because alpha is optional and stays 1 when absent.
        TableComponent(state, index, "w", "a", a);
        color = Pack(Component(r), Component(g), Component(b), Component(a));
        return true;
    }
    if (n == 1 && lua_type(state, index) == LUA_TNUMBER)
    {
        const uint32_t value = Platform::WrapToUInt32(lua_tonumber(state, index));
        color = rgbaNumbers ? ColorChannelSwap(value) : value;
        return true;
    }
    if (n == 3 || n == 4)
    {
        for (int i = 0; i < n; ++i)
            if (lua_type(state, index + i) != LUA_TNUMBER)
                return false;
        const uint32_t a = n == 4 ? Component(lua_tonumber(state, index + 3)) : 255u;
        color = Pack(Component(lua_tonumber(state, index)), Component(lua_tonumber(state, index + 1)),
                     Component(lua_tonumber(state, index + 2)), a);
        return true;
    }
    return false;
}

bool ColorTables::GetColor(lua_State* state, uint32_t& color, int index, int reserved, int* next)
{
    // The manager's flag affects only the single-number form. Without a manager that number is
    // taken as already packed.
    const KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    const bool rgba = manager && (manager->flags & KilnUI_UIManager::kFlagColorRGBA) != 0;
    return GetColor(state, color, index, reserved, next, rgba);
}
} // namespace KilnUI
