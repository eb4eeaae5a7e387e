#pragma once
// One named series of a graph: polylines over its vertices in graph units. The last segment
// is the open one that AddVertex extends; segments of fewer than two vertices draw nothing.
#include <cstdint>
#include <vector>

#include "Types/Math/ZhqVector.h"

struct lua_State;

namespace KilnUI
{
class DataSet
{
public:
    static constexpr size_t kNameCapacity = 128;

    struct Segment
    {
        uint32_t start;
        uint32_t count;
    };

    // The name is cut to 127 bytes, at a character boundary.
    explicit DataSet(const char* name);
    ~DataSet();
    DataSet(const DataSet&) = delete;
    DataSet& operator=(const DataSet&) = delete;

    void AddVertex(const ZhqVector2& vertex);
    // A polyline of its own: closed off from what comes before and after.
    void AddVertices(const ZhqVector2* vertices, uint32_t count);
    void BreakLine();
    void Clear();
    // Makes the set one polyline of `count` vertices, what Clear and AddVertices of them make,
    // and returns them for the caller to write every one (their values are left as they were):
    // a set redrawn each frame is filled in place, without a copy.
    ZhqVector2* ReplaceVertices(uint32_t count);
    void SetColor(uint32_t color) { m_uColor = color; }
    void SetWidth(float width) { m_fWidth = width; }
    void SetVisible(bool visible) { m_bVisible = visible; }

    const char* GetName() const { return m_Name; }
    const std::vector<ZhqVector2>& GetVertices() const { return m_Vertices; }
    const std::vector<Segment>& GetSegments() const { return m_Segments; }
    uint32_t GetColor() const { return m_uColor; }
    float GetWidth() const { return m_fWidth; }
    bool IsVisible() const { return m_bVisible; }

    // Lua: AddVertex (x, y) and SetColor (r, g, b [, a] or colour text).
    static int lAddVertex(lua_State* state);
    static int lSetColor(lua_State* state);

private:
    char m_Name[kNameCapacity] = {};
    std::vector<ZhqVector2> m_Vertices;
    std::vector<Segment> m_Segments;
    uint32_t m_uColor = 0xFFFFFFFFu;
    float m_fWidth = 1.0f;
    bool m_bVisible = true;
};

void RegisterDataSetLuaType();
} // namespace KilnUI
