#pragma once
// UI colours: 32-bit values with red in the lowest byte and alpha in the highest. Colour text
// ("Gold", "Gold,128", "10,20,30", "10x20x30x40"), the colour and colour-set tables that the
// colour atlas fills, and the reader of colours passed from Lua.
#include <cstddef>
#include <cstdint>
#include <vector>

struct lua_State;

namespace KilnUI
{
struct ColorSet
{
    uint32_t primary;
    uint32_t effect;
    uint32_t gradient;
};

class ColorTables
{
public:
    // A name (optionally followed by an alpha) from the table, else byte values. True when
    // a name was found or the byte values give a non-zero colour.
    bool GetColor(const char* text, size_t length, uint32_t& color) const;
    bool GetColor(const char* text, uint32_t& color) const;
    // Up to four decimal byte values: r (alpha 0), r g, r g b (alpha 255), r g b a.
    static void ColorFromBytes(const char* text, size_t length, uint32_t& color);
    bool GetColorByHash(uint32_t hash, uint32_t& color) const;
    bool GetColorByName(const char* name, size_t length, uint32_t& color) const;
    bool GetColorSetByName(const char* name, size_t length, ColorSet& set) const;
    bool GetColorSetByName(const char* name, ColorSet& set) const;

    // Adds the atlas's "Color" elements (the first definition of a name wins) and its
    // "ColorSet" elements (redefined only during a hot load). An unreadable file changes
    // nothing.
    void LoadColorAtlas(const char16_t* path, bool hotLoad);
    void ClearColorSets() { m_sets.clear(); }
    void Clear();
    size_t GetNumColors() const { return m_colors.size(); }
    size_t GetNumColorSets() const { return m_sets.size(); }

    static uint32_t ColorChannelSwap(uint32_t color);
    // Reads a colour from the Lua stack at `index`: a table {r,g,b[,a]} or {x,y,z[,w]} of
    // 0..1 components, one number (the colour itself; byte-swapped with `rgbaNumbers`), or
    // three or four 0..1 numbers. `reserved` values at the top belong to the caller. `next`
    // receives the index after the colour. Never raises a Lua error.
    static bool GetColor(lua_State* state, uint32_t& color, int index, int reserved, int* next, bool rgbaNumbers);
    // The same, with numbers byte-swapped when the global UI manager has the 0xRRGGBBAA
    // number format on (SetColorFormatRGBA); as given without a manager.
    static bool GetColor(lua_State* state, uint32_t& color, int index, int reserved, int* next);

private:
    struct ColorEntry
    {
        uint32_t hash;
        uint32_t color;
    };
    struct SetEntry
    {
        uint32_t hash;
        ColorSet set;
    };
    ColorEntry* FindColor(uint32_t hash);
    std::vector<ColorEntry> m_colors;
    std::vector<SetEntry> m_sets;
};
} // namespace KilnUI
