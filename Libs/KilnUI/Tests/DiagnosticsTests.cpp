// The diagnostics' palette and reports.
#include "KilnUI/Contexts/ContextBase.h"
#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/MemBlocks.h"
#include "KilnUI/Core/UILock.h"
#include "KilnUI/Managers/Diagnostics.h"
#include "KilnUI/Core/HashName.h"
#include "KilnUI/Controls/TextControl/TextControl.h"
#include "KilnUI/Managers/DebugContext.h"
#include "KilnUI/Managers/ToolTipManager.h"
#include "KilnUI/Render/QuadDrawRecord.h"
#include "Platform/Log.h"
#include "RenderTestSupport.h"
#include "UITestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string_view>
#include <ostream>
#include <string>
#include <vector>

// Colours sit at indices 1 to 12. Index 0 and the first index past the end both give 0, the value
// that stands for no colour.
TEST(UIDiagnostics, PaletteAndAutomaticColours)
{
    EXPECT_EQ(KilnUI::Diagnostics::PaletteColor(0), 0u);
    EXPECT_EQ(KilnUI::Diagnostics::PaletteColor(1), 0x220000FFu);
    EXPECT_EQ(KilnUI::Diagnostics::PaletteColor(12), 0x22FF8000u);
    EXPECT_EQ(KilnUI::Diagnostics::PaletteColor(13), 0u);
    uint32_t counter = 0; // reset at the start of every frame
    // The call advances the counter it is given and returns the colour at the new position, so a
    // counter of 0 yields colour 1 and the empty index 0 is not handed out.
    EXPECT_EQ(KilnUI::Diagnostics::NextAutoColor(counter), KilnUI::Diagnostics::PaletteColor(1));
    EXPECT_EQ(KilnUI::Diagnostics::NextAutoColor(counter), KilnUI::Diagnostics::PaletteColor(2));
    EXPECT_EQ(KilnUI::Diagnostics::NextAutoColor(counter), KilnUI::Diagnostics::PaletteColor(3));
    // From 11 the next colour is 12, the last one. The call after that must go back to 1, not on
    // to 13 or 0, which have no colour.
    counter = 11;
    EXPECT_EQ(KilnUI::Diagnostics::NextAutoColor(counter), KilnUI::Diagnostics::PaletteColor(12));
    EXPECT_EQ(KilnUI::Diagnostics::NextAutoColor(counter), KilnUI::Diagnostics::PaletteColor(1)) << "wraps";
}

TEST(UIDiagnostics, AllocationAndCacheReports)
{
    const struct
    {
        uint32_t size;
        // Sizes round up to a multiple of 16: 1 becomes 16, 32 stays and 40 becomes 48. For the
        // largest value, adding 15 in 32 bits would wrap to 14 and round to 0; the expected result
        // is the highest multiple of 16 that still fits.
        uint32_t reported;
    } kSizes[] = {{0, 0}, {1, 16}, {32, 32}, {40, 48}, {0xFFFFFFFFu, 0xFFFFFFF0u}};
    for (const auto& c : kSizes)
        EXPECT_EQ(KilnUI::Diagnostics::ReportedObjectSize(c.size), c.reported) << c.size;

    // The report covers the whole process, so blocks left by earlier tests would spoil the exact
    // count of one block below.
    KilnUI::ResetClassCachesForTests();
    {
        // The lock covers just the two block calls and is released before the reports are made.
        KilnUI::ScopedUILock lock;
        // 0x400000 bytes are 4 MB, and the 0x100000 bytes taken next are 1 MB of them. That gives
        // the report's 4.00 allocated, 1.00 used and 3.00 free.
        ASSERT_NE(KilnUI::AllocateBlock(0x400000), nullptr);
        ASSERT_NE(KilnUI::FindBlock(0x100000, 0), nullptr);
    }
    const std::string report = KilnUI::Diagnostics::AllocationReport();
    EXPECT_NE(report.find("\nNumBlocks:   1 \n"), std::string::npos) << report;
    EXPECT_NE(report.find("Allocated: 4.00 mb, Used: 1.00 mb, Free: 3.00 mb \n"), std::string::npos) << report;
    // Only the label is matched, because the size of the class depends on the build.
    EXPECT_NE(report.find("\nControlBase Size: "), std::string::npos) << report;

    const std::string caches = KilnUI::Diagnostics::CacheReport();
    // With a start position of 0, rfind can match only at the very beginning, so this is a prefix
    // check. The same form is used for the other report headings.
    EXPECT_EQ(caches.rfind("Active, \t\tTotal, \t\tObject Size,\t\t Total Size\t\t Name\n", 0), 0u);
    EXPECT_NE(caches.find("\t\t ControlBase\n"), std::string::npos) << caches;
    EXPECT_NE(caches.find("\t\t UIString32\n"), std::string::npos) << caches;
    // Drops the 4 MB block so that later tests do not start with it.
    KilnUI::ResetClassCachesForTests();
}

namespace
{
// Builds control trees by hand, without a layout file, so that the number of nodes, their IDs and
// their contexts are known exactly.
class UIDiagnosticsReports : public KilnUITest::RenderFixture
{
protected:
    // A plain control (owned by its parent) with an identifier and a context.
    static KilnUI::ControlBase* Node(const char* id, KilnUI::ContextBase* context, KilnUI::ControlBase* parent)
    {
        KilnUI::ControlBase* control = KilnUI::ControlBase::Create();
        control->SetFlags(KilnUI::ControlBase::OWNED_BY_PARENT);
        // Without this call the control has no ID at all; the report counts it among the IDs with
        // 0 characters.
        if (id)
            control->SetID(id);
        control->SetContext(context);
        parent->AddChild(control);
        return control;
    }
    KilnUI::ContextBase* NamedContext(const char* name, const char* id)
    {
        KilnUI::ContextBase* context = KilnUI::ContextBase::Create();
        // The report names a context by its ID, not by this name: Alpha, which has no ID, appears
        // as "[UNNAMED]".
        context->SetBaseFileName(name);
        if (id)
            context->SetID(id);
        // A context is its own context here, so it is counted among the controls it contains. Beta
        // with its single child therefore gives two.
        context->SetContext(context);
        m_Built.push_back(context);
        return context;
    }
};

TEST_F(UIDiagnosticsReports, ControlTreesGiveCountsAndDistributions)
{
    // Alpha: itself, Box (Inner, unnamed), Go. Beta: itself as "Popup", Go.
    KilnUI::ContextBase* alpha = NamedContext("Alpha", nullptr);
    KilnUI::ControlBase* box = Node("Box", alpha, alpha);
    Node("Inner", alpha, box);
    Node(nullptr, alpha, box);
    Node("Go", alpha, alpha);
    KilnUI::ContextBase* beta = NamedContext("Beta", "Popup");
    Node("Go", beta, beta);

    // Alpha and Box have two children each, Beta has one, and Inner, the unnamed control and both
    // Go controls have none: 2 + 1 + 4 = 7 nodes. By ID length, Alpha and the unnamed control have
    // 0, the two Go controls 2, Box 3, and Inner and Popup 5.
    const std::string expected = "\nNum Child Nodes: 7\n"
                                 "\nChild Node distribution\n"
                                 "    4 nodes have     0 children\n"
                                 "    1 nodes have     1 children\n"
                                 "    2 nodes have     2 children\n"
                                 "\nControls ID distribution\n"
                                 "    2 nodes have control IDs with     0 characters\n"
                                 "    2 nodes have control IDs with     2 characters\n"
                                 "    1 nodes have control IDs with     3 characters\n"
                                 "    2 nodes have control IDs with     5 characters\n"
                                 "\nContexts containing controls:\n"
                                 "    2 controls in context \"Popup\"\n"
                                 "    5 controls in context \"[UNNAMED]\"\n";
    EXPECT_EQ(KilnUI::Diagnostics::ControlTreeReport({alpha, beta}), expected);

    m_Manager->AddRootContext(alpha);
    m_Manager->AddRootContext(beta);
    // The manager's trees: root contexts (most recent first), the modal stack (empty here), then
    // the tooltip manager's context.
    std::vector<const KilnUI::ControlBase*> expectedTrees = {beta, alpha};
    // The tooltip tree is expected only when the manager has one, so the test holds with or
    // without it.
    if (const KilnUI::ToolTipManager* tooltips = m_Manager->GetToolTipManager(); tooltips && tooltips->GetContext())
        expectedTrees.push_back(tooltips->GetContext());
    EXPECT_EQ(KilnUI::Diagnostics::ManagerTrees(*m_Manager), expectedTrees);
    // A null root is skipped.
    EXPECT_EQ(KilnUI::Diagnostics::ControlTreeReport({nullptr}).rfind("\nNum Child Nodes: 0\n", 0), 0u);
    m_Manager->RemoveRootContext(alpha);
    m_Manager->RemoveRootContext(beta);
}

namespace
{
std::mutex g_CaptureLock;
// The log callback is a plain function without access to the fixture, so the text it collects has
// to live outside the test. The test clears it before installing the callback.
std::string g_Captured;
void CaptureInterfaceLog(const char16_t* name, const void* text, uint32_t length, uint32_t)
{
    // Other log files pass through the same callback and would mix foreign lines into the report.
    if (name && std::u16string_view(name) == u"UserInterface.log" && text)
    {
        std::lock_guard<std::mutex> guard(g_CaptureLock);
        // The length is given explicitly, so the text need not end in a zero byte.
        g_Captured.append(static_cast<const char*>(text), length);
    }
}

// Pre-order lines "depth<TAB>id<TAB>context" of a tree, for the Python oracle.
void DumpTree(std::string& out, const KilnUI::ControlBase* control, int depth)
{
    const char* id = control->GetID();
    const KilnUI::ContextBase* context = control->GetContext();
    const char* contextId = context ? context->GetID() : nullptr;
    // A missing context and a context without an ID are kept apart. "[UNNAMED]" is spelled as in
    // the report so that the script can match the two.
    out += std::to_string(depth) + "\t" + (id ? id : "") + "\t" +
           (!context    ? "[NO CONTEXT]"
            : contextId ? contextId
                        : "[UNNAMED]") +
           "\n";
    // Each parent is written before its children, and the depth on each line is enough to rebuild
    // who belongs to whom.
    for (int32_t i = 0; i < control->GetNumChildren(); ++i)
        DumpTree(out, control->GetChildAt(i), depth + 1);
}
} // namespace

// The report as another program reads it: Python parses the written "UserInterface.log" text
// and recomputes every count and distribution from a dump of the same trees.
TEST_F(UIDiagnosticsReports, PythonRecomputesTheControlReportFromATreeDump)
{
    KilnUI::ContextBase* named = NamedContext("Named", "Popup");
    KilnUI::ContextBase* unnamed = NamedContext("Plain", nullptr);
    // Both roots are in the list from the start, so later nodes can be attached to either of them
    // or to any node made so far.
    std::vector<KilnUI::ControlBase*> nodes = {named, unnamed};
    const std::string letters = "abcdefghijklmnopqrstuvwxyz";
    for (int i = 0; i < 80; ++i)
    {
        // Uneven fan-out, IDs of 0 to 12 bytes (some absent, one with two-byte letters), and a
        // node with a dozen children.
        KilnUI::ControlBase* parent = i < 12 ? nodes[0] : nodes[(size_t(i) * 7) % nodes.size()];
        // A child takes its parent's context, so the parent chosen also decides which context it
        // is counted in. For i = 13 the list holds 15 nodes and 91 % 15 is 1, which puts that node
        // under the context without an ID.
        KilnUI::ContextBase* context = parent->GetContext() ? parent->GetContext() : named;
        // For multiples of 13 this is an empty ID, which is not the same as the absent one passed
        // as null below for every fifth node.
        std::string id = letters.substr(0, size_t(i % 13));
        if (i == 40)
            id = "\xc3\xa9t\xc3\xa9";
        // Node 40 keeps its special ID, as 40 % 5 is 0. That ID has three letters in five bytes,
        // so counting bytes and counting characters give different lengths.
        nodes.push_back(Node(i % 5 == 4 ? nullptr : id.c_str(), context, parent));
    }
    m_Manager->AddRootContext(named);
    m_Manager->AddRootContext(unnamed);

    std::string dump;
    // The dump starts from the manager's own list of trees, so a tooltip tree is included as well
    // as the two roots added above.
    for (const KilnUI::ControlBase* root : KilnUI::Diagnostics::ManagerTrees(*m_Manager))
        DumpTree(dump, root, 0);
    g_Captured.clear();
    const Platform::LogEventCallback previous = EXP_GetLogEventCallback();
    EXP_SetLogEventCallback(&CaptureInterfaceLog);
    KilnUI::Diagnostics::PrintControlInfo();
    // The callback is put back and the roots are removed before the next ASSERT, which would leave
    // the test at once and skip any cleanup after it.
    EXP_SetLogEventCallback(previous);
    m_Manager->RemoveRootContext(named);
    m_Manager->RemoveRootContext(unnamed);
    ASSERT_NE(g_Captured.find("Num Child Nodes: "), std::string::npos) << g_Captured;

    KilnUITest::TempFolder folder;
    // Binary mode keeps the bytes as they were logged. Each stream is a temporary that closes at
    // the end of its statement, so both files are complete before Python starts.
    std::ofstream(folder.Path() + "/report.txt", std::ios::binary) << g_Captured;
    std::ofstream(folder.Path() + "/dump.txt", std::ios::binary) << dump;
    // The script is found relative to this source file, so the source tree has to be present where
    // the test runs.
    const std::string script = std::filesystem::path(__FILE__).parent_path() / "Fixtures/control_info_oracle.py";
    const std::string command =
        "python3 '" + script + "' '" + folder.Path() + "/report.txt' '" + folder.Path() + "/dump.txt'";
    FILE* python = popen(command.c_str(), "r");
    // popen starts a shell, so a missing python3 does not give a null pointer here; it shows up as
    // a non-zero status from pclose.
    ASSERT_NE(python, nullptr);
    std::string printed;
    char buffer[512];
    // Reads to the end of the output before pclose, so the script cannot block on a full pipe. A
    // line longer than the buffer arrives in pieces and is joined again.
    while (std::fgets(buffer, sizeof buffer, python))
        printed += buffer;
    EXPECT_EQ(pclose(python), 0) << printed;
    EXPECT_EQ(printed, "ok\n") << g_Captured;
}

TEST_F(UIDiagnosticsReports, TextureListPadsPathsByCharacters)
{
    ASSERT_NE(m_Manager->GetTexture("UI/Plain.dds", nullptr), nullptr);
    ASSERT_NE(m_Manager->GetTexture("UI/L\xC3\xA4ufer.dds", nullptr), nullptr);
    // 47 characters, more than the 30 of the padded column: such a path is expected whole and
    // without leading spaces.
    const std::string longName = "UI/" + std::string(40, 'x') + ".dds";
    ASSERT_NE(m_Manager->GetTexture(longName.c_str(), nullptr), nullptr);
    // The next line picks a record by position, so the count is checked first. Record 1 is the
    // second texture requested, the one expected with C instead of U.
    ASSERT_EQ(m_Loader.records.size(), 3u);
    m_Loader.records[1]->compressed = true;

    const std::string report = KilnUI::Diagnostics::TextureReport(*m_Manager);
    EXPECT_EQ(report.rfind("***Used Textures***\n", 0), 0u) << report;
    // Twelve characters, so 18 spaces fill the column to 30.
    EXPECT_NE(report.find("\n" + std::string(18, ' ') + "UI/Plain.dds U \n"), std::string::npos) << report;
    // Thirteen characters, fourteen bytes: padded to thirty characters.
    EXPECT_NE(report.find("\n" + std::string(17, ' ') + "UI/L\xC3\xA4ufer.dds C \n"), std::string::npos) << report;
    EXPECT_NE(report.find("\n" + longName + " U \n"), std::string::npos) << report;
}
} // namespace

namespace
{
// One rectangle read back from the drawn quads. Equality is exact, which works because the tests
// use whole-number positions and sizes.
struct DebugBox
{
    float x, y, width, height;
    uint32_t color;
    bool operator==(const DebugBox&) const = default;
};

std::ostream& operator<<(std::ostream& out, const DebugBox& box)
{
    // GoogleTest uses this to print boxes when a comparison fails. Decimal output is restored so
    // that later numbers on the same stream are not printed in hex.
    return out << "(" << box.x << "," << box.y << " " << box.width << "x" << box.height << " " << std::hex << box.color
               << std::dec << ")";
}

// Draws pile up in the debug layer, so a test notes DrawCount before it renders and passes that
// number to Boxes to see only what its own render added.
class UIDebugDrawing : public KilnUITest::RenderFixture
{
protected:
    static constexpr float kOne = 1.0f;
    static constexpr float kZero = 0.0f;

    Graphics::CommandStream* DebugLayer() const
    {
        return m_Manager->GetNamedLayerStream(KilnUI::KilnUI_UIManager::kDebugLayer);
    }
    // The boxes drawn into the debug layer from the draw numbered `from` on.
    std::vector<DebugBox> Boxes(size_t from) const
    {
        std::vector<DebugBox> boxes;
        const std::vector<KilnUITest::SeenDraw> draws = Draws(DebugLayer());
        for (size_t i = from; i < draws.size(); ++i)
        {
            const KilnUITest::SeenDraw& d = draws[i];
            uint32_t color = 0;
            // Packs the four colour components into one number, the first in the lowest byte.
            // Rounding matters: a byte stored as a fraction of 255 may come back slightly below
            // its whole value, and cutting it off would lose one.
            for (uint32_t c = 0; c < 4; ++c)
                color |= uint32_t(std::lround(d.F(KilnUI::QuadWord::kColor + c) * 255.0f)) << (8 * c);
            boxes.push_back({d.F(KilnUI::QuadWord::kPosition), d.F(KilnUI::QuadWord::kPosition + 1),
                             d.F(KilnUI::QuadWord::kSize), d.F(KilnUI::QuadWord::kSize + 1), color});
        }
        return boxes;
    }
    size_t DrawCount() const { return Draws(DebugLayer()).size(); }
};

TEST_F(UIDebugDrawing, BoundsOutlinePlainControlsAndFillMouseControls)
{
    KilnUI::ControlBase* panel = Build("<Container Size='100,50' Offset='10,20'/>");
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(DebugLayer(), nullptr);

    size_t before = DrawCount();
    panel->Render(DebugLayer(), KilnUI::ControlBase::NO_OFFSET, kOne, kOne, kZero);
    EXPECT_TRUE(Boxes(before).empty()) << "no debug flags, bounds off";

    m_Manager->SetDrawControlBounds(true);
    before = DrawCount();
    panel->Render(DebugLayer(), KilnUI::ControlBase::NO_OFFSET, kOne, kOne, kZero);
    constexpr uint32_t kWhite = KilnUI::Diagnostics::kOutlineColor;
    // Four strips one unit thick, in drawing order: top, left, bottom, right. They lie inside the
    // control: the bottom one starts at 20 + 50 - 1 = 69 and the right one at 10 + 100 - 1 = 109.
    const std::vector<DebugBox> outline = {
        {10, 20, 100, 1, kWhite}, {10, 20, 1, 50, kWhite}, {10, 69, 100, 1, kWhite}, {109, 20, 1, 50, kWhite}};
    EXPECT_EQ(Boxes(before), outline);

    // Mouse flags: under the mouse, consuming input, or neither (colour 0 draws nothing).
    const struct
    {
        const char* what;
        const char* layout;
        bool mouseOver;
        // When this is 0 the colour is not compared.
        size_t boxes;
        uint32_t color;
    } fills[] = {
        {"under the mouse", "<Container Size='30,40' Offset='1,2' ConsumeMouseButton='1'/>", true, 1,
         KilnUI::Diagnostics::kMouseOverFill},
        {"consumes the wheel", "<Container Size='30,40' Offset='1,2' ConsumeMouseWheel='1'/>", false, 1,
         KilnUI::Diagnostics::kMouseInputFill},
        {"shows on mouse-over only", "<Container Size='30,40' Offset='1,2' ShowOnMouseOver='1'/>", false, 0, 0},
    };
    for (const auto& f : fills)
    {
        KilnUI::ControlBase* mouse = Build(f.layout);
        ASSERT_NE(mouse, nullptr) << f.what;
        // Makes sure the layout really set a mouse flag; a control without one would get the
        // outline tested above instead of a fill.
        ASSERT_NE(mouse->GetMouseFlags(), 0u) << f.what;
        // Tells the control directly that the mouse is over it. The first row also consumes a
        // button, so its expected colour shows that being under the mouse wins over consuming
        // input.
        if (f.mouseOver)
            mouse->GrantedMouseOver();
        before = DrawCount();
        mouse->Render(DebugLayer(), KilnUI::ControlBase::NO_OFFSET, kOne, kOne, kZero);
        const std::vector<DebugBox> boxes = Boxes(before);
        // Has to stop the test on a mismatch, because the first box is read next.
        ASSERT_EQ(boxes.size(), f.boxes) << f.what;
        if (f.boxes)
        {
            EXPECT_EQ(boxes[0], (DebugBox{1, 2, 30, 40, f.color})) << f.what;
        }
    }
    m_Manager->SetDrawControlBounds(false);
}

TEST_F(UIDebugDrawing, ColourModesFillFromThePaletteAndAutomaticColoursRestartEachFrame)
{
    // 3 selects a fixed palette colour and 7 the next automatic one. The parent has no debug value
    // and the child with 64 fills no box, so the six controls give four colours.
    KilnUI::ControlBase* panel = Build("<Container Size='100,100'>"
                                       "<Container Size='10,10' debug='3'/>"
                                       "<Container Size='10,10' debug='7'/><Container Size='10,10' debug='7'/>"
                                       "<Container Size='10,10' debug='7'/><Container Size='10,10' debug='64'/>"
                                       "</Container>");
    ASSERT_NE(panel, nullptr);
    for (int frame = 0; frame < 2; ++frame)
    {
        m_Manager->Render(uint16_t(1));
        // Counted after the manager's own render, so that whatever it draws into the layer is left
        // out.
        const size_t before = DrawCount();
        panel->Render(DebugLayer(), KilnUI::ControlBase::NO_OFFSET, kOne, kOne, kZero);
        std::vector<uint32_t> colors;
        for (const DebugBox& box : Boxes(before))
            colors.push_back(box.color);
        // The fixed colour 3 does not use up an automatic one, so the three automatic boxes get 1,
        // 2 and 3. Without a restart the second frame would continue with 4, 5 and 6.
        const std::vector<uint32_t> expected = {
            KilnUI::Diagnostics::PaletteColor(3), KilnUI::Diagnostics::PaletteColor(1),
            KilnUI::Diagnostics::PaletteColor(2), KilnUI::Diagnostics::PaletteColor(3)};
        EXPECT_EQ(colors, expected) << "frame " << frame;
        Graphics::EndCommandFrame();
    }
}

TEST_F(UIDebugDrawing, IdentifierLabelsOnePerIdentifierKeptByTheConsoleUntilTheContextReloads)
{
    // "Box" twice (one label), a named control without the flag, a flagged one without a name.
    KilnUI::ControlBase* panel =
        Build("<Container ID='Outer' Size='100,100'>"
              "<Container Size='50,50'><Container ID='Box' Size='10,20' Offset='3,4' debug='id'/></Container>"
              "<Container ID='Box' Size='30,30' debug='id'/>"
              "<Container ID='Plain' Size='10,10'/><Container Size='10,10' debug='id'/>"
              "</Container>");
    ASSERT_NE(panel, nullptr);
    KilnUI::DebugContext& console = *m_Manager->GetDebugContext();
    // The console groups labels by a key made from the context that owns them, which lets a reload
    // drop one context's labels and leave the others.
    const uint32_t key = KilnUI::DebugContext::LabelKey(panel->GetContext());
    // Rendered twice to show that the second pass reuses the label and does not add another.
    for (int frame = 0; frame < 2; ++frame)
        panel->Render(DebugLayer(), KilnUI::ControlBase::NO_OFFSET, kOne, kOne, kZero);
    ASSERT_EQ(m_Manager->GetDebugLabelCount(), 1u);
    EXPECT_EQ(console.GetDebugLabelCount(key), 1u);
    // Labels are found by the hash of the identifier, which is why two controls called "Box" share
    // one.
    KilnUI::TextControl* label = m_Manager->FindDebugLabel(KilnUI::HashName("Box"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetText(), "Box");
    EXPECT_STREQ(label->GetToolTipString(), "/Outer/Box") << "the unnamed container adds nothing";
    EXPECT_EQ(label->GetFontSize(), 9);
    EXPECT_EQ(label->GetFontStyle(), 3u);
    EXPECT_NE(label->GetDebugFlags() & 0x20u, 0u) << "a label draws no debug boxes of its own";
    EXPECT_FALSE(label->IsHidden());
    // Position and size are those of the first "Box" in the layout, at 3,4 and 10 by 20; the
    // second one, 30 by 30, does not replace them.
    EXPECT_EQ(label->GetOffset().x, 3.0f);
    EXPECT_EQ(label->GetOffset().y, 4.0f);
    EXPECT_EQ(label->GetSize().x, 10.0f);
    EXPECT_EQ(label->GetSize().y, 20.0f);

    // Another context's reload leaves them; the owner's reload drops them, and the next frame
    // makes the label again.
    console.AddDebugLabel(key + 1, nullptr);
    // The key next to the real one stands for some other context, and removing its labels must not
    // touch "Box".
    console.RemoveDebugLabels(key + 1);
    EXPECT_EQ(m_Manager->GetDebugLabelCount(), 1u);
    m_Manager->ContextReloadBegin(panel->GetContext());
    m_Manager->ContextReloadEnd();
    // The label has to go from both the manager's count and the console's group, so both are
    // checked here and again after the next render.
    EXPECT_EQ(m_Manager->GetDebugLabelCount(), 0u);
    EXPECT_EQ(console.GetDebugLabelCount(key), 0u);
    panel->Render(DebugLayer(), KilnUI::ControlBase::NO_OFFSET, kOne, kOne, kZero);
    EXPECT_EQ(m_Manager->GetDebugLabelCount(), 1u);
    EXPECT_EQ(console.GetDebugLabelCount(key), 1u);
}
} // namespace
