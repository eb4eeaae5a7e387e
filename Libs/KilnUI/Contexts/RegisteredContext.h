#pragma once
// Stand-in: a context for a layout that has no layout file or drawing controls yet (the
// benchmark's "../../Assets/UI/Vlq6_BenchmarkContext"). A context can be made for any layout
// name, but it holds only the controls registered for that name with their kind (tests
// register them); a lookup with another kind finds nothing, as a layout lookup whose control
// has the wrong class. Texts keep their text, graphs their data sets and axes, buttons call
// their press handler, panels keep their flags and sit on this stand-in's own modal stack.
// Replaced by layout contexts (ContextBase) with the text, graph and container controls and
// the manager's modal stack once those controls exist.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace KilnUI
{
class RegisteredContext;

class RegisteredControl
{
public:
    enum class Kind : uint8_t
    {
        Text,
        Graph,
        Button,
        Panel,
    };
    struct DataSet
    {
        std::string name;
        std::vector<std::pair<float, float>> points;
        void AddVertex(float x, float y) { points.emplace_back(x, y); }
        void Clear() { points.clear(); }
    };
    struct Axes
    {
        float domain[2] = {0.0f, 0.0f};
        float range[2] = {0.0f, 0.0f};
        float xTick = 0.0f;
        float yTick = 0.0f;
        float xNumber = 0.0f;
        float yNumber = 0.0f;
    };
    using PressHandler = void (*)();

    RegisteredControl(std::string name, Kind kind, float width, float height);

    const std::string& GetName() const { return m_Name; }
    Kind GetKind() const { return m_Kind; }
    // Text.
    void SetText(const char* text) { m_Text = text ? text : ""; }
    const std::string& GetText() const { return m_Text; }
    // Any control.
    void SetFlag(uint32_t bit, bool on) { m_uFlags = on ? (m_uFlags | bit) : (m_uFlags & ~bit); }
    uint32_t GetFlags() const { return m_uFlags; }
    // Graph.
    DataSet* CreateDataSet(const char* name);
    DataSet* FindDataSet(const char* name);
    void DeleteAllDataSets() { m_DataSets.clear(); }
    size_t GetDataSetCount() const { return m_DataSets.size(); }
    void SetDomain(float low, float high) { m_Axes.domain[0] = low, m_Axes.domain[1] = high; }
    void SetRange(float low, float high) { m_Axes.range[0] = low, m_Axes.range[1] = high; }
    void SetXTickInterval(float value) { m_Axes.xTick = value; }
    void SetYTickInterval(float value) { m_Axes.yTick = value; }
    void SetXNumberInterval(float value) { m_Axes.xNumber = value; }
    void SetYNumberInterval(float value) { m_Axes.yNumber = value; }
    const Axes& GetAxes() const { return m_Axes; }
    // The drawn size in pixels, as registered.
    void GetGraphSize(float& width, float& height) const { width = m_fWidth, height = m_fHeight; }
    // Button. The handler may destroy the context (and this button).
    void SetPressHandler(PressHandler handler) { m_pPress = handler; }
    void Press() const;

private:
    std::string m_Name;
    Kind m_Kind;
    std::string m_Text;
    uint32_t m_uFlags = 0;
    std::vector<DataSet> m_DataSets;
    Axes m_Axes;
    float m_fWidth;
    float m_fHeight;
    PressHandler m_pPress = nullptr;
};

class RegisteredContext
{
public:
    // Registers a control for contexts made from `layout` from now on (tests).
    static void Register(const char* layout, const char* name, RegisteredControl::Kind kind,
                         float width = 0.0f, float height = 0.0f);
    // Forgets every registration (contexts already made keep their controls).
    static void ClearRegistrations();
    // A context holding the controls registered for the layout; never null.
    static RegisteredContext* Create(const char* layout);
    // Takes the context's panels off the modal stack, then frees it. Null is ignored.
    static void Destroy(RegisteredContext* context);
    // The newest live context made from the layout, or null (tests).
    static RegisteredContext* FindLive(const char* layout);

    const std::string& GetLayout() const { return m_Layout; }
    // The control of that name when it has that kind, else null.
    RegisteredControl* LookUp(const char* name, RegisteredControl::Kind kind);

    // The modal stack of these controls (the manager's works on layout-built controls).
    static void PushModal(RegisteredControl* control, bool flag);
    static void PopModal(RegisteredControl* control);
    static bool IsModal(const RegisteredControl* control);
    static size_t GetModalDepth();

private:
    explicit RegisteredContext(std::string layout) : m_Layout(std::move(layout)) {}
    std::string m_Layout;
    std::vector<RegisteredControl*> m_Controls;
};
} // namespace KilnUI
