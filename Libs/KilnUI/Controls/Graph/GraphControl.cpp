/*
 * Builds and draws a two-axis graph with number labels, ticks, grid lines and named data sets. XML
 * attributes and setters store the bounds, intervals and show bits, and changes that affect the
 * layout set m_bDirty. The next Draw then runs RebuildGraph, which remakes the labels, derives the
 * margins from their sizes and stores two matrices. Draw gathers the lines afresh each time and
 * submits them with those matrices, and the base class render follows. The graph owns its data
 * sets and destroys its own labels.
 */
#include "KilnUI/Controls/Graph/GraphControl.h"

#include "KilnUI/Controls/Graph/GraphAxes.h"
#include "KilnUI/Controls/TextControl/TextControl.h"
#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/UILog.h"
#include "KilnUI/Core/UIText.h"
#include "KilnUI/Lua/Binding.h"
#include "KilnUI/Manager/ScreenMetrics.h"
#include "KilnUI/Manager/UIManager.h"
#include "KilnUI/Render/RenderTypes.h"
#include "LuaSystem/Exposure/LiveObjects.h"
#include "Platform/ProfileScope.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace KilnUI
{
namespace
{
// Either of these layout bits makes Initialize apply the parent sizing.
constexpr uint32_t kParentSizeBits = 0x100u | 0x200u;

// A value of kMaxGraphAttribute characters or more counts as absent, so the setting it names keeps
// its earlier value.
bool ReadGraphAttribute(const XML::Element& element, const char* name, char (&value)[kMaxAttributeLength])
{
    return ReadAttribute(element, name, value) && std::strlen(value) < GraphControl::kMaxGraphAttribute;
}

bool IsPairSeparator(char c)
{
    return c == ' ' || c == ',' || c == 'x' || c == '|';
}

// Two integers split at the pair separators (strtol, base 10); a missing one counts as 0.
void ParseIntPair(const char* text, long& first, long& second)
{
    first = second = 0;
    const char* at = text;
    while (*at && IsPairSeparator(*at))
        ++at;
    if (!*at)
        return;
    // Base 10 matters because 'x' is a separator: "0x1" reads as 0 and then 1, not as one
    // hexadecimal number.
    first = std::strtol(at, nullptr, 10);
    while (*at && !IsPairSeparator(*at))
        ++at;
    while (*at && IsPairSeparator(*at))
        ++at;
    if (*at)
        second = std::strtol(at, nullptr, 10);
}

// True means only that a text was given. The lookup's own result is not looked at, and color
// starts at 0, so that is what remains when the lookup writes nothing.
bool TextColor(const char* text, uint32_t& color)
{
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    color = 0;
    if (!text)
        return false;
    if (manager)
        manager->GetColors().GetColor(text, std::strlen(text), color);
    else
        ColorTables::ColorFromBytes(text, std::strlen(text), color);
    return true;
}

LineRenderer::Point MakePoint(float x, float y, float width, uint32_t color)
{
    return LineRenderer::Point{x, y, width, color};
}

ZhqMatrixRow Translate(float x, float y)
{
    ZhqMatrixRow m;
    ZhqMatrixRow::Translation(m, x, y, 0.0f);
    return m;
}

ZhqMatrixRow Scale(float x, float y)
{
    ZhqMatrixRow m;
    ZhqMatrixRow::Scaling(m, x, y, 1.0f);
    return m;
}
} // namespace

GraphControl* GraphControl::Create()
{
    // The memory comes from the same class cache that DestroyControl hands it back to, and the
    // object is built in place. Callers must expect null when the cache gives no memory.
    void* memory = GetClassCache(CacheId::GraphControl).Take(sizeof(GraphControl));
    if (!memory)
        return nullptr;
    auto* control = ::new (memory) GraphControl();
    control->SetFlags(POOLED);
    return control;
}

GraphControl::GraphControl()
{
    m_eType = kTypeCode;
    m_Lines.Initialize(kLineCapacity);
    m_Background.SetColor(0);
    LuaSystem::LiveObjects::Register(this, "GraphControl");
}

GraphControl::~GraphControl()
{
    // The labels are destroyed here, while the base class part that holds them as children still
    // exists; its destructor runs after this body.
    DestroyLabels();
    m_Lines.Clear();
    m_Lines.Destroy();
    DeleteAllDataSets();
}

void GraphControl::DestroyControl()
{
    DestroyAndReturn(GetClassCache(CacheId::GraphControl));
}

void GraphControl::PushSelf(lua_State* state)
{
    TypeExposures::PushInstance<GraphControl>(state, this);
}

uint32_t GraphControl::GetMemSize()
{
    return GetChildMemSize() + static_cast<uint32_t>(sizeof(GraphControl));
}

void GraphControl::BuildFromXML(const XML::Element& element, ContextBase* context)
{
    BuildCoreFromXML(element, context);
    ControlBase::BuildFromXML(element, context);
}

void GraphControl::BuildCoreFromXML(const XML::Element& element, ContextBase* context)
{
    // The style is applied first so that attributes on the element itself can override it.
    BuildFromStyle(element, context);
    char value[kMaxAttributeLength];
    ZhqVector2 pair;
    if (ReadGraphAttribute(element, "Domain", value))
    {
        // m_Rect holds x min, y min, x max and y max in that order, so the domain is entries 0 and
        // 2 and the range is entries 1 and 3. The pair starts from the current values, so a part
        // that ParseVector2 does not write stays as it was.
        pair = {m_Rect[0], m_Rect[2]};
        ParseVector2(value, pair);
        m_Rect[0] = pair.x;
        m_Rect[2] = pair.y;
    }
    if (ReadGraphAttribute(element, "Range", value))
    {
        pair = {m_Rect[1], m_Rect[3]};
        ParseVector2(value, pair);
        m_Rect[1] = pair.x;
        m_Rect[3] = pair.y;
    }
    if (ReadGraphAttribute(element, "TickInterval", value))
        ParseVector2(value, m_TickInterval);
    if (ReadGraphAttribute(element, "NumberInterval", value))
        ParseVector2(value, m_NumberInterval);
    const struct
    {
        const char* name;
        uint8_t xBit;
        uint8_t yBit;
    } switches[] = {{"ShowTicks", kXTicks, kYTicks},
                    {"ShowGridLines", kVGridLines, kHGridLines},
                    {"ShowNumbers", kXNumbers, kYNumbers},
                    {"ShowAxes", kXAxis, kYAxis}};
    for (const auto& entry : switches)
    {
        if (!ReadGraphAttribute(element, entry.name, value))
            continue;
        long x = 0;
        long y = 0;
        ParseIntPair(value, x, y);
        // The first number drives the x bit and the second the y bit. ShowTicks "1 0" sets kXTicks
        // and clears kYTicks; a plain "1" does the same, because a missing number counts as 0. An
        // absent attribute touches neither bit.
        m_uShow = uint8_t(x != 0 ? (m_uShow | entry.xBit) : (m_uShow & ~entry.xBit));
        m_uShow = uint8_t(y != 0 ? (m_uShow | entry.yBit) : (m_uShow & ~entry.yBit));
    }
    uint32_t color = 0;
    if (ReadGraphAttribute(element, "AxisColor", value) && TextColor(value, color))
        m_uAxisColor = color;
    if (ReadGraphAttribute(element, "GridColor", value) && TextColor(value, color))
        m_uGridColor = color;
    if (ReadGraphAttribute(element, "Background", value) && TextColor(value, color))
        m_Background.SetColor(color);
    if (ReadGraphAttribute(element, "FontStyle", value))
    {
        KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
        // Without a manager or a matching style the flag is false and the element is emptied, so
        // MakeLabel falls back to its built-in font settings.
        m_bHasFontStyle = manager && manager->GetStyles().GetStyleElement(m_FontStyle, value);
        if (!m_bHasFontStyle)
            m_FontStyle = XML::Element();
    }
    (void)context;
    m_bDirty = true;
}

void GraphControl::Initialize()
{
    if (m_pParent && (m_uLayoutFlags & kParentSizeBits))
        ApplyParentSizing(GetSizeOfNextParentWhoDoesNotAutosize(m_pParent));
    // The base part runs once, while the sizing and the background are redone on each call, so
    // Initialize can be called again after the parent changes.
    if (!(m_uFlags & INITIALIZED))
        ControlBase::Initialize();
    m_Background.SetSizeVal(m_Size.x, m_Size.y);
    m_Background.Initialize();
    m_bDirty = true;
}

void GraphControl::ProcessAnchoring()
{
    ControlBase::ProcessAnchoring();
    m_bDirty = true;
}

void GraphControl::SetSizeVal(float x, float y)
{
    ControlBase::SetSizeVal(x, y);
    // Both matrices and the label places are computed from m_Size, so a new size makes them stale
    // until the next rebuild.
    m_bDirty = true;
}

void GraphControl::SetDomain(float min, float max)
{
    m_Rect[0] = min;
    m_Rect[2] = max;
    m_bDirty = true;
}

void GraphControl::SetRange(float min, float max)
{
    m_Rect[1] = min;
    m_Rect[3] = max;
    m_bDirty = true;
}

void GraphControl::SetXTickInterval(float interval)
{
    m_TickInterval.x = interval;
    m_bDirty = true;
}

void GraphControl::SetYTickInterval(float interval)
{
    m_TickInterval.y = interval;
    m_bDirty = true;
}

void GraphControl::SetXNumberInterval(float interval)
{
    m_NumberInterval.x = interval;
    m_bDirty = true;
}

void GraphControl::SetYNumberInterval(float interval)
{
    m_NumberInterval.y = interval;
    m_bDirty = true;
}

void GraphControl::SetShow(uint8_t bit, bool on)
{
    const uint8_t next = uint8_t(on ? (m_uShow | bit) : (m_uShow & ~bit));
    // A rebuild destroys and remakes every label, so setting a bit to the state it already has
    // must not trigger one.
    if (next == m_uShow)
        return;
    m_uShow = next;
    m_bDirty = true;
}

void GraphControl::SetAxisColor(uint32_t color)
{
    m_uAxisColor = color;
    m_bDirty = true;
}

void GraphControl::SetAxisColor(const char* text)
{
    uint32_t color = 0;
    if (TextColor(text, color))
        SetAxisColor(color);
}

void GraphControl::SetGridColor(uint32_t color)
{
    m_uGridColor = color;
    m_bDirty = true;
}

void GraphControl::SetGridColor(const char* text)
{
    uint32_t color = 0;
    if (TextColor(text, color))
        SetGridColor(color);
}

void GraphControl::SetBackgroundColor(uint32_t color)
{
    // No rebuild is needed, since the colour affects neither the margins nor the matrices.
    m_Background.SetColor(color);
}

void GraphControl::SetBackgroundColor(const char* text)
{
    uint32_t color = 0;
    if (TextColor(text, color))
        SetBackgroundColor(color);
}

GraphControl::DataSet* GraphControl::CreateDataSet(const char* name)
{
    // Names are not checked for duplicates. The graph owns the set, and the returned pointer is
    // good until the set is deleted or the graph goes away.
    auto* set = new DataSet(name);
    m_DataSets.push_back(set);
    return set;
}

GraphControl::DataSet* GraphControl::FindDataSet(const char* name) const
{
    if (!name)
        return nullptr;
    // With equal names the earliest in the list wins.
    for (DataSet* set : m_DataSets)
    {
        if (std::strcmp(set->GetName(), name) == 0)
            return set;
    }
    return nullptr;
}

void GraphControl::DeleteDataSet(const char* name)
{
    DataSet* set = FindDataSet(name);
    if (!set)
        return;
    // The last set moves into the freed slot, which avoids shifting the rest but changes the order
    // in which the sets are drawn. The search cannot fail, as the pointer came from this same
    // list.
    auto found = std::find(m_DataSets.begin(), m_DataSets.end(), set);
    *found = m_DataSets.back();
    m_DataSets.pop_back();
    delete set;
}

void GraphControl::DeleteAllDataSets()
{
    for (DataSet* set : m_DataSets)
        delete set;
    m_DataSets.clear();
}

ZhqVector2 GraphControl::GetGraphSize() const
{
    // The margins are those of the last RebuildGraph. A 200 by 100 control with margins 20 and 10
    // has a plot of 180 by 90.
    return {m_Size.x - m_fLeftMargin, m_Size.y - m_fBottomMargin};
}

void GraphControl::ScaleRect(float& xMin, float& xMax, float& yMin, float& yMax) const
{
    xMin = m_Rect[0];
    xMax = m_Rect[2];
    yMin = m_Rect[1];
    yMax = m_Rect[3];
    // Only the copies are widened and m_Rect keeps what was set. RebuildGraph and AddTickLines
    // divide by max - min, so equal bounds must be spread apart first.
    GraphAxes::ScaleInterval(xMin, xMax);
    GraphAxes::ScaleInterval(yMin, yMax);
}

void GraphControl::DestroyLabels()
{
    for (ControlBase* label : m_Labels)
        DestroyChild(label);
    // The pointers are dead after DestroyChild, so the list must not keep them for the next
    // rebuild.
    m_Labels.clear();
}

ControlBase* GraphControl::MakeLabel(float value)
{
    TextControl* label = TextControl::Create();
    if (!label)
        return nullptr;
    char text[64];
    GraphAxes::FormatLabel(value, text, sizeof(text));
    label->SetContext(m_pContext);
    // RebuildGraph gives label offsets from the bottom-left corner, the same origin the plot area
    // has.
    label->SetAnchor("L,B");
    label->SetHide(false);
    if (m_bHasFontStyle)
    {
        label->BuildFromXML(m_FontStyle, m_pContext);
        label->Initialize();
    }
    else
    {
        label->Initialize();
        label->SetFontStyle("Shadow");
        label->SetColorSet("BodyTextCool");
        label->SetFontSize(12);
    }
    // The text is set after the font in both branches, so the size RebuildGraph measures belongs
    // to the final font and number.
    label->SetText(text);
    label->SetFlags(OWNED_BY_PARENT); // DestroyChild destroys it
    AddChild(label);
    return label;
}

void GraphControl::RebuildGraph()
{
    PLATFORM_PROFILE_SCOPE("GraphControl_RebuildGraph", 0.005);
    DestroyLabels();
    // Tick length is the least margin on an axis that shows ticks; labels can only raise it from
    // there.
    m_fLeftMargin = (m_uShow & kYTicks) ? kTickLength : 0.0f;
    m_fBottomMargin = (m_uShow & kXTicks) ? kTickLength : 0.0f;
    float xMin, xMax, yMin, yMax;
    ScaleRect(xMin, xMax, yMin, yMax);

    // Labels are made in one pass and placed in a second one. Their sizes decide the margins, the
    // margins decide the scale, and only the scale tells where a label goes.
    std::vector<float> xValues;
    std::vector<float> yValues;
    std::vector<ControlBase*> xLabels;
    std::vector<ControlBase*> yLabels;
    const auto makeRun = [&](bool shown, float min, float max, float interval, const char* axis,
                             std::vector<float>& values, std::vector<ControlBase*>& labels, bool horizontal) {
        if (!shown)
            return;
        const GraphAxes::LabelRun run = GraphAxes::Labels(min, max, interval);
        if (run.cut)
            LogUI("Graph %s: more than %u number labels on the %s axis; only the first %u are shown",
                  GetID() ? GetID() : "[]", GraphAxes::kMaxMarksPerAxis, axis, GraphAxes::kMaxMarksPerAxis);
        for (uint32_t i = 0; i < run.count; ++i)
        {
            const float value = run.Value(interval, i);
            ControlBase* label = MakeLabel(value);
            // When no label can be made the run ends early, and values and labels stay equal in
            // length, as the placing loops need.
            if (!label)
                break;
            values.push_back(value);
            labels.push_back(label);
            const ZhqVector2 size = label->GetSize() - label->GetInnerPadding();
            // Labels of the x axis need height below the plot, those of the y axis need width to
            // its left. The largest label sets the margin.
            if (horizontal)
                m_fBottomMargin = std::max(m_fBottomMargin, size.y + kLabelGap);
            else
                m_fLeftMargin = std::max(m_fLeftMargin, size.x + kLabelGap);
        }
    };
    makeRun((m_uShow & kXNumbers) != 0, xMin, xMax, m_NumberInterval.x, "x", xValues, xLabels, true);
    makeRun((m_uShow & kYNumbers) != 0, yMin, yMax, m_NumberInterval.y, "y", yValues, yLabels, false);

    // These are pixels per graph unit, so both runs must be finished and both margins final by
    // now. A width of 200 with left margin 20 and domain 0 to 10 gives 18.
    const float sx = (m_Size.x - m_fLeftMargin) / (xMax - xMin);
    const float sy = (m_Size.y - m_fBottomMargin) / (yMax - yMin);
    for (size_t i = 0; i < xLabels.size(); ++i)
    {
        ControlBase* label = xLabels[i];
        const ZhqVector2 size = label->GetSize() - label->GetInnerPadding();
        // Centres the label on its value. At 18 pixels per unit and left margin 20, value 5 lies
        // at 110, so a label 16 wide starts at 102. The vertical offset is left alone.
        label->SetOffsetVal((xValues[i] - xMin) * sx + m_fLeftMargin - size.x * 0.5f, label->GetOffset().y);
    }
    for (size_t i = 0; i < yLabels.size(); ++i)
    {
        ControlBase* label = yLabels[i];
        const ZhqVector2 size = label->GetSize() - label->GetInnerPadding();
        // Right-aligns the label so that it ends kLabelGap short of the plot, and centres it
        // vertically on its value.
        label->SetOffsetVal(m_fLeftMargin - size.x - kLabelGap,
                            (yValues[i] - yMin) * sy + m_fBottomMargin - size.y * 0.5f);
    }
    m_Labels = xLabels;
    m_Labels.insert(m_Labels.end(), yLabels.begin(), yLabels.end());

    // Plot-area pixels (y up from the bottom-left) to control pixels, then graph units to those.
    ZhqMatrixRow flip = Scale(1.0f, -1.0f);
    // The leftmost matrix applies first. With margins 20 and 10 and height 100, the plot origin
    // goes to (20, 10), is flipped to (20, -10) and ends at (20, 90), measured from the top.
    m_ScreenTransform = ZhqMatrixRow::Multiply(ZhqMatrixRow::Multiply(Translate(m_fLeftMargin, m_fBottomMargin), flip),
                                               Translate(0.0f, m_Size.y));
    // Graph units are first moved so that the minimum is at 0, then scaled to plot pixels, then
    // sent through the same screen transform, which keeps data and ticks aligned.
    m_DataTransform =
        ZhqMatrixRow::Multiply(ZhqMatrixRow::Multiply(Translate(-xMin, -yMin), Scale(sx, sy)), m_ScreenTransform);
    m_Background.SetOffsetVal(m_fLeftMargin, 0.0f);
    m_Background.SetSizeVal(m_Size.x - m_fLeftMargin, m_Size.y - m_fBottomMargin);
    // Cleared last, so that a mark set by one of the calls above does not cause another rebuild on
    // the next draw.
    m_bDirty = false;
}

// Ticks are built in plot pixels and not in graph units, so their length stays kTickLength
// whatever the domain and range are.
void GraphControl::AddTickLines(LineRenderer& lines) const
{
    float xMin, xMax, yMin, yMax;
    ScaleRect(xMin, xMax, yMin, yMax);
    const ZhqVector2 plot = GetGraphSize();
    if ((m_uShow & kXTicks) && m_TickInterval.x > 0.0f)
    {
        const GraphAxes::TickRun run = GraphAxes::Ticks(xMin, xMax, m_TickInterval.x);
        for (uint32_t i = 0; i < run.count; ++i)
        {
            // With a plot 180 wide, domain 0 to 10 and interval 2.5, the ticks land at 180, 135,
            // 90, 45 and 0.
            const float p = plot.x / (xMax - xMin) * (run.Value(m_TickInterval.x, i) - xMin);
            lines.AddLine(MakePoint(p, 0.0f, kAxisWidth, m_uAxisColor),
                          MakePoint(p, kTickLength, kAxisWidth, m_uAxisColor));
        }
    }
    if ((m_uShow & kYTicks) && m_TickInterval.y > 0.0f)
    {
        const GraphAxes::TickRun run = GraphAxes::Ticks(yMin, yMax, m_TickInterval.y);
        for (uint32_t i = 0; i < run.count; ++i)
        {
            const float q = plot.y / (yMax - yMin) * (run.Value(m_TickInterval.y, i) - yMin);
            lines.AddLine(MakePoint(0.0f, q, kAxisWidth, m_uAxisColor),
                          MakePoint(kTickLength, q, kAxisWidth, m_uAxisColor));
        }
    }
}

void GraphControl::AddGraphLines(LineRenderer& lines) const
{
    float xMin, xMax, yMin, yMax;
    ScaleRect(xMin, xMax, yMin, yMax);
    if ((m_uShow & kVGridLines) && m_TickInterval.x > 0.0f)
    {
        // This is the same run that AddTickLines uses, so grid lines and ticks fall on the same
        // values.
        const GraphAxes::TickRun run = GraphAxes::Ticks(xMin, xMax, m_TickInterval.x);
        for (uint32_t i = 0; i < run.count; ++i)
        {
            const float v = run.Value(m_TickInterval.x, i);
            lines.AddLine(MakePoint(v, yMin, kGridWidth, m_uGridColor), MakePoint(v, yMax, kGridWidth, m_uGridColor));
        }
    }
    if ((m_uShow & kHGridLines) && m_TickInterval.y > 0.0f)
    {
        const GraphAxes::TickRun run = GraphAxes::Ticks(yMin, yMax, m_TickInterval.y);
        for (uint32_t i = 0; i < run.count; ++i)
        {
            const float v = run.Value(m_TickInterval.y, i);
            lines.AddLine(MakePoint(xMin, v, kGridWidth, m_uGridColor), MakePoint(xMax, v, kGridWidth, m_uGridColor));
        }
    }
    for (const DataSet* set : m_DataSets)
    {
        if (!set->IsVisible())
            continue;
        const std::vector<ZhqVector2>& vertices = set->GetVertices();
        for (const DataSet::Segment& segment : set->GetSegments())
        {
            // BreakLine leaves an open segment with no vertices at the end of a set, so short
            // segments are a normal case here.
            if (segment.count < 2)
                continue;
            // A strip for each segment keeps separate polylines from being joined.
            lines.BeginStrip();
            for (uint32_t i = 0; i < segment.count; ++i)
            {
                const ZhqVector2& vertex = vertices[segment.start + i];
                lines.AddPoint(MakePoint(vertex.x, vertex.y, set->GetWidth(), set->GetColor()));
            }
        }
    }
    // The axes follow the lower edges of the plot, not zero: with a range of -5 to 5 the x axis is
    // drawn at y = -5.
    if (m_uShow & kXAxis)
        lines.AddLine(MakePoint(xMin, yMin, kAxisWidth, m_uAxisColor), MakePoint(xMax, yMin, kAxisWidth, m_uAxisColor));
    if (m_uShow & kYAxis)
        lines.AddLine(MakePoint(xMin, yMin, kAxisWidth, m_uAxisColor), MakePoint(xMin, yMax, kAxisWidth, m_uAxisColor));
}

void GraphControl::Draw(Graphics::CommandStream* stream, const ZhqVector2& position, float alpha, const AABB* incoming,
                        float depth, float depthAdjust)
{
    PLATFORM_PROFILE_SCOPE("GraphControl_Render", 0.005);
    const ZhqVector2 at = position + m_AnchoredOffset;
    // The box is the plot area, one unit wider at the left and bottom so that axis lines centred
    // on those edges are not cut in half.
    AABB clip{at.x + m_fLeftMargin - 1.0f, at.y, at.x + m_Size.x, at.y + m_Size.y - m_fBottomMargin + 1.0f};
    if (incoming)
    {
        clip.minX = std::max(clip.minX, incoming->minX);
        clip.minY = std::max(clip.minY, incoming->minY);
        clip.maxX = std::min(clip.maxX, incoming->maxX);
        clip.maxY = std::min(clip.maxY, incoming->maxY);
    }
    m_Background.ClipRender(stream, at, alpha, depth, depthAdjust, clip);
    if (m_bDirty)
        RebuildGraph();
    // Lines are collected again on each draw, so changes to a data set show up without setting
    // m_bDirty.
    m_Lines.Clear();
    // The line shader takes its clip box in pixels: left, right, top, bottom.
    const float scale = GetScreenMetrics().GetScreenPixelMultiplier();
    const ZhqVector4 pixels{clip.minX * scale, clip.minY * scale, clip.maxX * scale, clip.maxY * scale};
    // Ticks and graph lines go out in separate submissions because the first are in plot pixels
    // and the second in graph units, and each needs its own matrix.
    AddTickLines(m_Lines);
    m_Lines.Submit(stream, m_ScreenTransform, at, alpha, pixels);
    AddGraphLines(m_Lines);
    m_Lines.Submit(stream, m_DataTransform, at, alpha, pixels);
}

void GraphControl::Render(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                          const float& depth, const float& depthAdjust)
{
    Draw(stream, position, alpha, nullptr, depth, depthAdjust);
    // Draw comes first because it may rebuild the labels. They are children of this control and
    // not drawn by Draw itself, so the base call must see the new ones.
    ControlBase::Render(stream, position, alpha, depth, depthAdjust);
}

void GraphControl::ClipRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                              const float& depth, const float& depthAdjust, const AABB& clip)
{
    // The caller's box narrows the plot's own clip inside Draw, while the base class gets it
    // unchanged, since the labels lie outside the plot area.
    Draw(stream, position, alpha, &clip, depth, depthAdjust);
    ControlBase::ClipRender(stream, position, alpha, depth, depthAdjust, clip);
}
} // namespace KilnUI
