#pragma once
// "Graph": a line chart. A plot area over a domain (x) and range (y) with optional ticks, grid
// lines, axes and number labels, and any number of named data sets drawn as polylines. The
// layout (margins, labels, transforms) is rebuilt at draw time only when something that
// shapes it changed; the lines are made from the data at every draw.
#include "KilnUI/Controls/ColorBox/ColorBoxControl.h"
#include "KilnUI/Controls/Graph/DataSet.h"
#include "KilnUI/Core/ControlBase.h"
#include "KilnUI/Render/LineRenderer.h"
#include "Types/Math/ZhqMatrixRow.h"
#include "XMLSerialization/Element.h"

#include <vector>

struct lua_State;

namespace KilnUI
{
class GraphControl : public ControlBase
{
public:
    static constexpr uint8_t kTypeCode = 38;
    static constexpr size_t kMaxGraphAttribute = 128;
    static constexpr uint32_t kLineCapacity = 128;
    static constexpr float kTickLength = 3.0f;
    static constexpr float kLabelGap = 5.0f;
    static constexpr float kAxisWidth = 2.0f;
    static constexpr float kGridWidth = 0.5f;

    using DataSet = KilnUI::DataSet;

    enum ShowFlags : uint8_t
    {
        kXTicks = 0x1,
        kYTicks = 0x2,
        kXNumbers = 0x4,
        kYNumbers = 0x8,
        kVGridLines = 0x10,
        kHGridLines = 0x20,
        kXAxis = 0x40,
        kYAxis = 0x80,
    };

    static GraphControl* Create();
    GraphControl();
    ~GraphControl() override;

    void DestroyControl() override;
    void PushSelf(lua_State* state) override;
    void Initialize() override;
    void BuildFromXML(const XML::Element& element, ContextBase* context) override;
    void ProcessAnchoring() override;
    void Render(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha, const float& depth,
                const float& depthAdjust) override;
    void ClipRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha, const float& depth,
                    const float& depthAdjust, const AABB& clip) override;
    uint32_t GetMemSize() override;
    void SetSizeVal(float x, float y) override;

    void BuildCoreFromXML(const XML::Element& element, ContextBase* context);

    void SetDomain(float min, float max);
    void SetRange(float min, float max);
    void SetXTickInterval(float interval);
    void SetYTickInterval(float interval);
    void SetXNumberInterval(float interval);
    void SetYNumberInterval(float interval);
    void ShowXTicks(bool on) { SetShow(kXTicks, on); }
    void ShowYTicks(bool on) { SetShow(kYTicks, on); }
    void ShowXNumbers(bool on) { SetShow(kXNumbers, on); }
    void ShowYNumbers(bool on) { SetShow(kYNumbers, on); }
    void ShowVGridLines(bool on) { SetShow(kVGridLines, on); }
    void ShowHGridLines(bool on) { SetShow(kHGridLines, on); }
    void ShowXAxis(bool on) { SetShow(kXAxis, on); }
    void ShowYAxis(bool on) { SetShow(kYAxis, on); }
    void SetAxisColor(uint32_t color);
    void SetAxisColor(const char* text);
    void SetGridColor(uint32_t color);
    void SetGridColor(const char* text);
    void SetBackgroundColor(uint32_t color);
    void SetBackgroundColor(const char* text);

    DataSet* CreateDataSet(const char* name);
    DataSet* FindDataSet(const char* name) const;
    void DeleteDataSet(const char* name);
    void DeleteAllDataSets();
    // The plot area's size: the control size less the margins.
    ZhqVector2 GetGraphSize() const;

    // The layout: labels, margins, transforms, background (see Render).
    void RebuildGraph();
    // The draw-time lines: ticks in plot-area pixels; grid lines, data sets and axes in graph
    // units. Each adds to the renderer without submitting.
    void AddTickLines(LineRenderer& lines) const;
    void AddGraphLines(LineRenderer& lines) const;

    bool IsDirty() const { return m_bDirty; }
    // Domain and range as set: x min, y min, x max, y max.
    const float (&GetRect() const)[4] { return m_Rect; }
    const ZhqVector2& GetTickInterval() const { return m_TickInterval; }
    const ZhqVector2& GetNumberInterval() const { return m_NumberInterval; }
    uint8_t GetShowFlags() const { return m_uShow; }
    float GetLeftMargin() const { return m_fLeftMargin; }
    float GetBottomMargin() const { return m_fBottomMargin; }
    const ZhqMatrixRow& GetDataTransform() const { return m_DataTransform; }
    const ZhqMatrixRow& GetScreenTransform() const { return m_ScreenTransform; }
    uint32_t GetAxisColor() const { return m_uAxisColor; }
    uint32_t GetGridColor() const { return m_uGridColor; }
    const std::vector<DataSet*>& GetDataSets() const { return m_DataSets; }
    const std::vector<ControlBase*>& GetLabels() const { return m_Labels; }
    const ColorBoxControl& GetBackground() const { return m_Background; }

    static int lCreateDataSet(lua_State* state);
    static int lDeleteDataSet(lua_State* state);
    static int lFindDataSet(lua_State* state);
    static int lSetAxisColor(lua_State* state);
    static int lSetBackgroundColor(lua_State* state);
    static int lSetGridColor(lua_State* state);

private:
    void SetShow(uint8_t bit, bool on);
    void DestroyLabels();
    ControlBase* MakeLabel(float value);
    void Draw(Graphics::CommandStream* stream, const ZhqVector2& position, float alpha, const AABB* incoming,
              float depth, float depthAdjust);
    // The domain and range the scales use (an empty one widened).
    void ScaleRect(float& xMin, float& xMax, float& yMin, float& yMax) const;

    uint8_t m_uShow = 0;
    bool m_bDirty = true;
    float m_Rect[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // x min, y min, x max, y max
    ZhqMatrixRow m_DataTransform = ZhqMatrixRow::Identity();
    float m_fLeftMargin = 0.0f;
    float m_fBottomMargin = 0.0f;
    ZhqMatrixRow m_ScreenTransform = ZhqMatrixRow::Identity();
    ZhqVector2 m_TickInterval{0.0f, 0.0f};
    ZhqVector2 m_NumberInterval{0.0f, 0.0f};
    uint32_t m_uAxisColor = 0xFFFFFFFFu;
    uint32_t m_uGridColor = 0;
    XML::Element m_FontStyle;
    bool m_bHasFontStyle = false;
    std::vector<DataSet*> m_DataSets;
    std::vector<ControlBase*> m_Labels;
    LineRenderer m_Lines;
    ColorBoxControl m_Background;
};

void RegisterGraphLuaTypes();
} // namespace KilnUI
