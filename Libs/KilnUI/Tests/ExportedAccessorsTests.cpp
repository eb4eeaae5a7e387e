// The accessors loaded modules call: every one is exported under its mangled name, their
// answers on the edge cases, and a loaded module calling them on the test's objects.
#include "ContextTestSupport.h"

#include "KilnUI/Contexts/ContextBase.h"
#include "KilnUI/Contexts/DLLContext.h"
#include "KilnUI/Controls/Anim/AlphaAnim.h"
#include "KilnUI/Controls/Bar/BarControl.h"
#include "KilnUI/Controls/Bar/TextureBarControl.h"
#include "KilnUI/Controls/Button/ButtonControl.h"
#include "KilnUI/Controls/Containers/StackControl.h"
#include "KilnUI/Controls/Grid/GridButtonControl.h"
#include "KilnUI/Controls/Image/ImageControl.h"
#include "KilnUI/Controls/Movie/MovieControl.h"
#include "KilnUI/Controls/Render/RenderControl.h"
#include "KilnUI/Controls/WorldAnchor/WorldAnchorControl.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "KilnUI/Controls/TextControl/TextControl.h"
#include "KilnUI/Exports/ExportedAccessors.h"
#include "KilnUI/Manager/Colors.h"
#include "KilnUI/Manager/InputStruct.h"
#include "Platform/Utf.h"
#include "KilnUI/Render/UIQuad.h"

#include <cxxabi.h>
#include <stdlib.h>
#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using KilnUITest::ContextTest;

// The demangled text is allocated with malloc by the runtime, so it is copied into the string and
// then released with free, which accepts null. A name that cannot be demangled comes back
// unchanged.
std::string DemangledSymbol(const char* mangled)
{
    int status = 0;
    char* text = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string result = status == 0 && text ? text : mangled;
    std::free(text);
    return result;
}

// A file in a fresh temporary folder, removed with it.
class UIManagerScratchFile
{
public:
    explicit UIManagerScratchFile(const std::string& text)
    {
        // mkdtemp writes the folder's real name over the X characters, so the pattern has to be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/accessorsXXXXXX";
        m_Folder = ::mkdtemp(pattern) ? pattern : "";
        // The stream is a temporary that closes at the end of this statement, so the file is fully
        // written before anyone asks for its path.
        std::ofstream(m_Folder + "/atlas.xml", std::ios::binary) << text;
    }
    ~UIManagerScratchFile()
    {
        std::error_code ignored;
        // The overload with an error code reports a failed removal there instead of throwing it
        // out of the destructor.
        std::filesystem::remove_all(m_Folder, ignored);
    }
    // The string is returned by value. Calling c_str() on the result inside a call's argument list
    // works because the temporary lives until that call has returned.
    std::u16string Path() const { return Platform::Utf8ToUtf16(m_Folder + "/atlas.xml"); }

private:
    std::string m_Folder;
};

// Box needs exactly its two children for the index checks, and the container without an ID must
// stay last, because a test finds it as the context's last child.
constexpr const char* kAccessorLayout = R"(<Context Name="Accessors">
    <Container ID="Box" Size="100,50"><Container/><Container/></Container>
    <Label ID="Title" String="x"/>
    <Container/>
  </Context>)";
} // namespace

TEST(ExportedAccessors, EveryAccessorResolvesThroughTheProgramsExports)
{
    using Getter = size_t (*)(const KilnUI::Exports::ExportedAccessor**);
    size_t total = 0;
    // Each getter hands out its table through the pointer and returns the row count, so all four
    // tables go through the same checks.
    for (Getter getter : {&KilnUI::Exports::GetControlAccessors, &KilnUI::Exports::GetManagerAccessors,
                          &KilnUI::Exports::GetRenderAccessors, &KilnUI::Exports::GetWidgetAccessors})
    {
        const KilnUI::Exports::ExportedAccessor* table = nullptr;
        const size_t count = getter(&table);
        total += count;
        for (size_t i = 0; i < count; ++i)
        {
            SCOPED_TRACE(table[i].name);
            Dl_info info{};
            // dladdr gives the nearest symbol at or below an address, which need not start there.
            // Looking the found name up again with dlsym must lead back to the same address, and
            // that rules out a mere neighbour.
            ASSERT_NE(dladdr(table[i].address, &info), 0) << table[i].address;
            ASSERT_NE(info.dli_sname, nullptr) << "not in the dynamic symbol table";
            EXPECT_EQ(dlsym(RTLD_DEFAULT, info.dli_sname), table[i].address) << info.dli_sname;
            // The demangled name also holds the parameters, so the class and method are looked for
            // inside it instead of comparing the whole text.
            EXPECT_NE(DemangledSymbol(info.dli_sname).find(std::string("KilnUI::") + table[i].name), std::string::npos)
                << DemangledSymbol(info.dli_sname);
        }
    }
    // The separate count must agree with the sum of the four tables, so a table left out of either
    // one shows up here.
    EXPECT_EQ(KilnUI::Exports::CountExportedAccessors(), total);
}

TEST_F(ContextTest, AccessorEdgeCases)
{
    KilnUI::LuaContext* context = Load("Accessors", kAccessorLayout, "x = 1");
    ASSERT_NE(context, nullptr);
    KilnUI::ControlBase* box = context->InternalLookUpControl("Box");
    KilnUI::ControlBase* title = context->InternalLookUpControl("Title");
    ASSERT_TRUE(box && title);

    // Casts: a Lua context and a native-module context are contexts, a label is not, null
    // stays null.
    EXPECT_EQ(KilnUI::ContextBase::Cast(context), context);
    // A second kind of context is made only for the cast and destroyed at once; it is no part of
    // the loaded layout.
    KilnUI::DLLContext* native = KilnUI::DLLContext::Create();
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(KilnUI::ContextBase::Cast(native), native);
    native->DestroyControl();
    EXPECT_EQ(KilnUI::ContextBase::Cast(title), nullptr);
    EXPECT_EQ(KilnUI::ContextBase::Cast(nullptr), nullptr);

    // The child at the count is none.
    ASSERT_EQ(box->GetNumChildren(), 2);
    // With two children, 1 is the last valid index; 2 and -1 lie just outside on either side and
    // must give null.
    EXPECT_NE(box->GetChildAt(1), nullptr);
    EXPECT_EQ(box->GetChildAt(2), nullptr);
    EXPECT_EQ(box->GetChildAt(-1), nullptr);

    // A component setter keeps the other component.
    box->SetInnerPadding({4.0f, 6.0f});
    box->SetInnerPaddingX(10.0f);
    EXPECT_EQ(box->GetInnerPadding().x, 10.0f);
    EXPECT_EQ(box->GetInnerPadding().y, 6.0f);
    box->SetSizeY(80.0f);
    EXPECT_EQ(box->GetSizeY(), 80.0f);
    // The inner size drops by exactly the padding added.
    const float innerX = box->GetInnerSizeX();
    const float innerY = box->GetInnerSizeY();
    // Padding goes from 10 to 14, so the inner width loses 4 and the height nothing. The next
    // check shows the inner width is the size less 14, so the padding is taken off once, not once
    // per side.
    box->SetInnerPaddingX(14.0f);
    EXPECT_EQ(box->GetInnerSizeX(), innerX - 4.0f);
    EXPECT_EQ(box->GetInnerSizeY(), innerY);
    EXPECT_EQ(box->GetInnerSize().x, box->GetSize().x - 14.0f);
    box->SetInnerOffset({3.0f, 5.0f});
    // Each component setter is checked against the other axis: x becomes 7 while y keeps 5, then y
    // becomes 9 while x keeps 7.
    box->SetnnerOffsetX(7.0f);
    EXPECT_EQ(box->GetInnerOffsetX(), 7.0f);
    EXPECT_EQ(box->GetInnerOffsetY(), 5.0f);
    box->SetnnerOffsetY(9.0f);
    EXPECT_EQ(box->GetInnerOffsetX(), 7.0f);
    EXPECT_EQ(box->GetInnerOffsetY(), 9.0f);
    // The addresses are compared, not the values: both accessors return a reference to the same
    // stored offset.
    EXPECT_EQ(&box->GetOriginalOffset(), &box->GetOffset());

    // Tooltips: the enabled flag is what HasToolTip reads; a callback sets it, clearing drops it.
    box->EnableToolTip(false);
    EXPECT_FALSE(box->HasToolTip());
    // Even an empty function object turns the flag on, so HasToolTip tells of the flag and not of
    // a callback that could run.
    box->SetToolTipCallback(Lua::Function());
    EXPECT_TRUE(box->HasToolTip());
    box->ClearToolTipCallback();
    EXPECT_FALSE(box->HasToolTip());

    // Label casts.
    EXPECT_EQ(KilnUI::TextControl::Cast(title), title);
    EXPECT_EQ(KilnUI::TextControl::Cast(box), nullptr);
    EXPECT_EQ(KilnUI::TextControl::Cast(nullptr), nullptr);

    // No ID and no tooltip read as null (scripts see nil).
    KilnUI::ControlBase* unnamed = context->GetChildAt(context->GetNumChildren() - 1);
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(unnamed->GetID(), nullptr);
    EXPECT_EQ(unnamed->GetToolTipString(), nullptr);

    // A mask offset of the mask texture's own size is (1, 1).
    KilnUI::UIMaskInfo mask;
    // The dimensions must be set before the offset, because the setter divides by them: 64 / 64 =
    // 1 and 32 / 32 = 1, and later 16 / 64 = 0.25 with y left alone.
    mask.dimensions = {64.0f, 32.0f};
    mask.SetMaskOffset({64.0f, 32.0f});
    EXPECT_EQ(mask.uvOffset.x, 1.0f);
    EXPECT_EQ(mask.uvOffset.y, 1.0f);
    mask.SetMaskOffsetX(16.0f);
    EXPECT_EQ(mask.uvOffset.x, 0.25f);
    EXPECT_EQ(mask.uvOffset.y, 1.0f);
}

TEST_F(ContextTest, InputProcessorsRunInTheirOrder)
{
    struct Recorder
    {
        std::vector<int>* order;
        int name;
        // Each recorder answers false, so none of them claims the event, and one key press is
        // expected to reach all four.
        bool Offer(const KilnUI::InputStruct&)
        {
            order->push_back(name);
            return false;
        }
    };
    std::vector<int> order;
    Recorder pre1{&order, 1}, pre2{&order, 2}, post1{&order, 3}, post2{&order, 4};
    using Delegate = KilnUI::KilnUI_UIManager::InputDelegate;
    m_Manager->AddInputPreProcessor(Delegate::Bind<&Recorder::Offer>(&pre1));
    m_Manager->AddInputPreProcessor(Delegate::Bind<&Recorder::Offer>(&pre2));
    m_Manager->AddInputPostProcessor(Delegate::Bind<&Recorder::Offer>(&post1));
    m_Manager->AddInputPostProcessor(Delegate::Bind<&Recorder::Offer>(&post2));
    m_Manager->ProcessInput(KilnUI::InputStruct::Key(1, 8));
    // Both lists run in the order added.
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(ContextTest, ALoadedModuleCallsTheAccessorsOnTheProgramsObjects)
{
    KilnUI::LuaContext* context = Load("Accessors", kAccessorLayout, "x = 1");
    ASSERT_NE(context, nullptr);
    KilnUI::ControlBase* box = context->InternalLookUpControl("Box");
    ASSERT_NE(box, nullptr);
    // RTLD_NOW resolves the module's undefined functions while loading, so an accessor the program
    // does not export makes dlopen fail here with a message instead of stopping the run at its
    // first call.
    void* plugin = ::dlopen(KILNUI_ACCESSORS_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(plugin, nullptr) << ::dlerror();
    using Describe = int (*)(KilnUI::ControlBase*, KilnUI::KilnUI_UIManager*, KilnUI::UIMaskInfo*, char*, int);
    // dlsym returns an untyped address and the compiler cannot compare it with the module's
    // function, so the Describe type has to be kept in step with the plugin by hand.
    auto describe = reinterpret_cast<Describe>(::dlsym(plugin, "plugin_describe"));
    ASSERT_NE(describe, nullptr);
    KilnUI::UIMaskInfo mask;
    mask.dimensions = {20.0f, 40.0f};
    char text[256] = {};
    ASSERT_GT(describe(box, m_Manager.get(), &mask, text, sizeof text), 0);
    // The same questions asked here.
    char expected[256] = {};
    // The expected text is built after the call, so changes the module made to the objects appear
    // in it as well. The literal compared below fixes the actual values, which two equal but wrong
    // texts would not reveal.
    std::snprintf(expected, sizeof expected, "%u|%d|%d|%s|%s|%d|%d|%.1f|%.1f,%.1f|%d", box->GetTag(),
                  box->GetNumChildren(), box->IsHidden() ? 1 : 0, box->GetID(), "(null)", 0, 1, box->GetOffsetX(),
                  mask.uvOffset.x, mask.uvOffset.y, m_Manager->IsHideAll() ? 1 : 0);
    EXPECT_STREQ(text, expected);
    EXPECT_STREQ(text, "77|2|0|Box|(null)|0|1|12.0|1.0,1.0|0");
    ::dlclose(plugin);
}

TEST(ExportedAccessors, ACopyTakesTheValuesButNoPlaceInATree)
{
    KilnUI::ControlBase* original = KilnUI::ControlBase::Create();
    ASSERT_NE(original, nullptr);
    KilnUI::ControlBase* child = KilnUI::ControlBase::Create();
    ASSERT_NE(child, nullptr);
    // The original gets a child so that the checks can tell a copy of the values from a copy of
    // the tree.
    original->AddChild(child);
    original->SetID("Source");
    original->SetToolTipString("Hint");
    original->SetTag(41);
    original->SetOffset({2.0f, 3.0f});
    original->SetInnerPadding({1.0f, 1.0f});
    original->SetConsumeMouseWheel(true);
    original->SetNoClip(true);
    // The flag is asserted on the original first; without that, its absence on the copy would
    // prove nothing.
    ASSERT_NE(original->GetFlags() & KilnUI::ControlBase::POOLED, 0u);
    {
        // The copy lives on the stack and ends with this block, before the original is destroyed.
        // It must not carry the pooled flag, since its memory never came from the pool.
        KilnUI::ControlBase copy(*original);
        EXPECT_STREQ(copy.GetID(), "Source");
        EXPECT_STREQ(copy.GetToolTipString(), "Hint");
        EXPECT_EQ(copy.GetTag(), 41u);
        EXPECT_EQ(copy.GetOffsetY(), 3.0f);
        EXPECT_EQ(copy.GetInnerPadding().x, 1.0f);
        EXPECT_TRUE(copy.GetConsumeMouseWheel());
        EXPECT_NE(copy.GetFlags() & KilnUI::ControlBase::NO_CLIP, 0u);
        // Its own texts, no children, no parent, and not a pooled block.
        original->SetID("Renamed");
        // Renaming the original after the copy was made shows that the ID text itself was copied,
        // not just a pointer to it.
        EXPECT_STREQ(copy.GetID(), "Source");
        EXPECT_EQ(copy.GetNumChildren(), 0);
        EXPECT_EQ(copy.GetParent(), nullptr);
        EXPECT_EQ(copy.GetFlags() & KilnUI::ControlBase::POOLED, 0u);

        KilnUI::ControlBase other;
        other.SetID("Other");
        // Assignment has to replace an ID the target already owns, unlike the copy constructor,
        // which starts with none.
        other = copy;
        EXPECT_STREQ(other.GetID(), "Source");
        // Assigning an object to itself must not release its text before copying it, or the ID
        // would be lost.
        other = other;
        EXPECT_STREQ(other.GetID(), "Source");
    }
    // The original still owns its child and its block.
    EXPECT_EQ(original->GetNumChildren(), 1);
    // Destroying the copies has not touched the tree: the child still points to the original. It
    // is then destroyed through its parent, and the parent last.
    EXPECT_EQ(child->GetParent(), original);
    original->DestroyChild(child);
    original->DestroyControl();
}

TEST(ExportedAccessors, WidgetAccessorEdgeCases)
{
    // A button without a label creates an empty one once and keeps answering with it.
    KilnUI::ButtonControl* button = KilnUI::ButtonControl::Create();
    ASSERT_NE(button, nullptr);
    // The text is asked for first, because GetTextControl creates the missing label and the button
    // would no longer be in its fresh state.
    EXPECT_EQ(button->GetText(), nullptr);
    KilnUI::TextControl* label = button->GetTextControl();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(button->GetTextControl(), label);
    EXPECT_FALSE(label->HasText());
    button->SetText("Go");
    EXPECT_EQ(button->GetTextControl(), label);
    EXPECT_STREQ(button->GetText(), "Go");
    EXPECT_TRUE(label->HasText());
    // An empty text must not delete the label; the pointer fetched earlier is used again in the
    // next check.
    button->SetText("");
    EXPECT_EQ(KilnUI::TextControl::Cast(label), label);
    EXPECT_EQ(KilnUI::TextControl::Cast(button), nullptr);

    // Animation pauses: a fresh pause is not yet "in" it; stopping ends it.
    KilnUI::AlphaAnim* anim = KilnUI::AlphaAnim::Create();
    ASSERT_NE(anim, nullptr);
    anim->SetPauseTime(2.0f);
    EXPECT_EQ(anim->GetPause(), 2.0f);
    EXPECT_EQ(anim->GetPauseRemaining(), 2.0f);
    EXPECT_FALSE(anim->IsInPause());
    // The increment adds to both the total and the remaining time: 2 + 1 = 3 each.
    anim->IncrementPause(1.0f);
    EXPECT_EQ(anim->GetPause(), 3.0f);
    EXPECT_EQ(anim->GetPauseRemaining(), 3.0f);

    // An image without a texture.
    KilnUI::ImageControl* image = KilnUI::ImageControl::Create();
    ASSERT_NE(image, nullptr);
    EXPECT_FALSE(image->HasTexture());
    EXPECT_FALSE(image->IsTextureLoaded());
    EXPECT_EQ(image->GetTextureHandle(), 0u);
    // Unloading an image that has no texture must simply do nothing, so the call itself is the
    // check.
    image->UnloadTexture();

    // A loaded module asks the same of the same objects.
    void* plugin = ::dlopen(KILNUI_ACCESSORS_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(plugin, nullptr) << ::dlerror();
    using Describe = int (*)(KilnUI::ButtonControl*, KilnUI::ImageControl*, KilnUI::AnimControl*, char*, int);
    auto describe = reinterpret_cast<Describe>(::dlsym(plugin, "plugin_describe_widgets"));
    ASSERT_NE(describe, nullptr);
    char text[128] = {};
    ASSERT_GT(describe(button, image, anim, text, sizeof text), 0);
    EXPECT_STREQ(text, "1|0|0|1|0|0|0|0");
    // The pause stood at 3.0 before the call, so the 2.0 read here was set by the module on this
    // very object.
    EXPECT_EQ(anim->GetPause(), 2.0f);
    EXPECT_EQ(anim->GetPauseRemaining(), 2.0f);

    // A quad without texture or mask, and colour tables with one colour.
    using DescribeRender = int (*)(KilnUI::UIQuad*, KilnUI::ColorTables*, char*, int);
    auto describeRender = reinterpret_cast<DescribeRender>(::dlsym(plugin, "plugin_describe_render"));
    ASSERT_NE(describeRender, nullptr);
    KilnUI::UIQuad quad;
    KilnUI::ColorTables colors;
    // The file object must outlive the load below, because its destructor removes the folder.
    UIManagerScratchFile atlas("<ColorAtlas><Color Name=\"Moss\" Color=\"10,20,30,255\"/></ColorAtlas>");
    colors.LoadColorAtlas(atlas.Path().c_str(), false);
    uint32_t moss = 0;
    // The look-up takes the length of the name, 4 for Moss, along with the text.
    ASSERT_TRUE(colors.GetColorByName("Moss", 4, moss));
    char expectedRender[64] = {};
    // The colour is printed from the value this program looked up, so the test compares the two
    // answers and does not depend on how the four channels are packed.
    std::snprintf(expectedRender, sizeof expectedRender, "0|0|1|1|%08X|44332211", moss);
    ASSERT_GT(describeRender(&quad, &colors, text, sizeof text), 0);
    EXPECT_STREQ(text, expectedRender);
    ::dlclose(plugin);

    image->DestroyControl();
    anim->DestroyControl();
    button->DestroyControl();
}

namespace
{
// The counter is a static inside a function because the callback is a plain function with no
// object to keep it in. It outlives the test, so a test sets it to 0 before counting.
int& FrameGlobalsSeen()
{
    static int seen = 0;
    return seen;
}
void CountFrameGlobals(void*, const void*)
{
    ++FrameGlobalsSeen();
}
} // namespace

// Bars, a movie, a grid button and the manager's icon index and frame notification, asked
// here and through a loaded module.
TEST(ExportedAccessors, PartAndManagerAccessorsAnswerTheModule)
{
    KilnUI::KilnUI_UIManager manager;
    // The delegate has no object, only the function. It is kept in a variable because the same
    // delegate is needed again to unsubscribe.
    const Events::ListenerDelegate listener(nullptr, &CountFrameGlobals);
    Events::Subscribe<UIEvent::FrameGlobalsUpdated>(listener);
    FrameGlobalsSeen() = 0;
    // Raised at once, not at the next publish.
    manager.PublishFrameGlobalsUpdated();
    EXPECT_EQ(FrameGlobalsSeen(), 1);
    // The framework keeps no icon index: any name, null included, gives 0.
    uint32_t icon = 5;
    EXPECT_TRUE(manager.GetIconIndexByName(nullptr, icon));
    EXPECT_EQ(icon, 0u);
    icon = 5;
    EXPECT_TRUE(manager.GetIconIndexByName("ICON_ANY", 8, icon));
    EXPECT_EQ(icon, 0u);

    KilnUI::BarControl* bar = KilnUI::BarControl::Create();
    KilnUI::TextureBarControl* textureBar = KilnUI::TextureBarControl::Create();
    KilnUI::MovieControl* movie = KilnUI::MovieControl::Create();
    KilnUI::GridButtonControl* gridButton = KilnUI::GridButtonControl::Create();
    ASSERT_TRUE(bar && textureBar && movie && gridButton);
    // There is no text yet; the check after the module's call finds a label on this button.
    EXPECT_EQ(gridButton->GetText(), nullptr);

    void* plugin = ::dlopen(KILNUI_ACCESSORS_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(plugin, nullptr) << ::dlerror();
    using Describe = int (*)(KilnUI::BarControl*, KilnUI::TextureBarControl*, KilnUI::MovieControl*,
                             KilnUI::GridButtonControl*, KilnUI::KilnUI_UIManager*, char*, int);
    auto describe = reinterpret_cast<Describe>(::dlsym(plugin, "plugin_describe_parts"));
    ASSERT_NE(describe, nullptr);
    // Two pointer moves, so position, last position and both deltas differ.
    manager.SetScreenSize(TZhqInt2{800, 600}, 1.0f);
    manager.MoveMouseTo({100.0f, 50.0f});
    // The two points differ by 20 in x and 30 in y, so a swapped axis, or the last position given
    // in place of the current one, changes the text.
    manager.MoveMouseTo({120.0f, 80.0f});
    // This is a reference to the manager's live state, so the expected text built after the
    // module's call reads the values of that moment.
    const KilnUI::KilnUI_UIManager::MouseState& mouse = manager.GetMouseState();
    EXPECT_EQ(manager.GetMousePos().x, mouse.position.x);
    EXPECT_EQ(manager.GetLastMousePos().y, mouse.lastPosition.y);
    EXPECT_EQ(manager.GetMouseDelta().x, mouse.delta.x);
    EXPECT_EQ(manager.GetNormalizedMousePos().x, mouse.normalized.x);
    EXPECT_EQ(manager.GetNormalizedMouseDelta().y, mouse.normalizedDelta.y);
    EXPECT_EQ(manager.GetScreenPixelMultiplier(), manager.GetPixelScale());
    // The manager's colour look-ups answer from its colour tables.
    UIManagerScratchFile atlas("<ColorAtlas><Color Name=\"Moss\" Color=\"10,20,30,255\"/></ColorAtlas>");
    manager.GetColors().LoadColorAtlas(atlas.Path().c_str(), false);
    uint32_t moss = 0;
    ASSERT_TRUE(manager.GetColors().GetColorByName("Moss", 4, moss));
    uint32_t color = 0;
    EXPECT_EQ(manager.GetColor("Moss"), moss);
    // Two overloads share the name: one returns the colour and the other writes it and tells
    // whether the name was found. An unknown name gives false, and a null name gives 0 from the
    // first form.
    EXPECT_TRUE(manager.GetColor("Moss", color));
    EXPECT_EQ(color, moss);
    EXPECT_TRUE(manager.GetColorByName("Moss", color));
    EXPECT_FALSE(manager.GetColorByName("Nowhere", color));
    EXPECT_EQ(manager.GetColor(nullptr), 0u);
    // The swap reverses all four bytes: 11 22 33 44 becomes 44 33 22 11.
    EXPECT_EQ(KilnUI::KilnUI_UIManager::ColorChannelSwap(0x11223344u), 0x44332211u);
    uint32_t fromBytes = 0, fromTables = 0;
    manager.ColorFromBytes("10,20,30,255", fromBytes);
    // The static version needs the length, 12 characters for this text, while the manager's takes
    // the text alone; both must give the same colour.
    KilnUI::ColorTables::ColorFromBytes("10,20,30,255", 12, fromTables);
    EXPECT_EQ(fromBytes, fromTables);
    char text[256] = {};
    ASSERT_GT(describe(bar, textureBar, movie, gridButton, &manager, text, sizeof text), 0);
    ::dlclose(plugin);
    // The module is already closed here, but its answer was written into the test's own buffer and
    // stays readable.
    char expected[256] = {};
    std::snprintf(expected, sizeof expected, "%.1f|%d|1|%s|1|0|%.1f,%.1f|%.1f,%.1f|%.1f,%.1f|%.3f,%.3f|%d,%d|%.2f|%08X",
                  textureBar->GetPercent(), static_cast<int>(movie->GetTextureHandle()),
                  gridButton->GetText() ? gridButton->GetText() : "(null)", mouse.position.x, mouse.position.y,
                  mouse.lastPosition.x, mouse.lastPosition.y, mouse.delta.x, mouse.delta.y, mouse.normalized.x,
                  mouse.normalizedDelta.y, manager.GetScreen().GetScreenSize().i, manager.GetScreen().GetScreenSize().j,
                  manager.GetPixelScale(), moss);
    EXPECT_STREQ(text, expected);
    // What the module wrote is what the program reads.
    EXPECT_EQ(bar->GetForeground().GetBoxColor(), 0x11223344u);
    EXPECT_EQ(bar->GetBackground().GetBoxColor(), 0x55667788u);
    EXPECT_TRUE(bar->HasBackground());
    EXPECT_EQ(movie->GetQuad()->GetTextureOffset().x, 2.0f);
    EXPECT_EQ(movie->GetQuad()->GetTextureOffset().y, 3.0f);
    EXPECT_NE(gridButton->GetTextControl(), nullptr);
    // One notification came from the direct call above and the second from the module, which
    // reached the same subscribers.
    EXPECT_EQ(FrameGlobalsSeen(), 2);
    // The subscription lives outside this test's objects, so it is ended here; otherwise later
    // publishers would still call the counter.
    Events::Unsubscribe<UIEvent::FrameGlobalsUpdated>(listener);

    gridButton->DestroyControl();
    movie->DestroyControl();
    textureBar->DestroyControl();
    bar->DestroyControl();
}

// A stack, a world anchor and a render window, asked here and through a loaded module.
TEST(ExportedAccessors, StackAnchorAndRenderAccessorsAnswerTheModule)
{
    KilnUI::StackControl* stack = KilnUI::StackControl::Create();
    KilnUI::WorldAnchorControl* anchor = KilnUI::WorldAnchorControl::Create();
    KilnUI::RenderControl* render = KilnUI::RenderControl::Create();
    ASSERT_TRUE(stack && anchor && render);
    EXPECT_EQ(KilnUI::StackControl::Cast(stack), stack);
    // The anchor is a control but no stack, so the cast gives null, as it does for null itself.
    EXPECT_EQ(KilnUI::StackControl::Cast(anchor), nullptr);
    EXPECT_EQ(KilnUI::StackControl::Cast(nullptr), nullptr);
    stack->SetPadding(6);
    {
        // A member-wise copy: the spacing comes along, the copy is no pooled block.
        KilnUI::StackControl copy(*stack);
        EXPECT_EQ(copy.GetStackPaddingY(), 6);
        EXPECT_EQ(copy.GetFlags() & KilnUI::ControlBase::POOLED, 0u);
        EXPECT_EQ(KilnUI::StackControl::Cast(&copy), &copy);
    }
    anchor->SetWorldPositionVal(1.0f, 2.0f, 3.0f);
    // The offset is added to the position by component: 1 + 0.5 = 1.5, 2 + 0.5 = 2.5 and 3 - 1 =
    // 2, the last three numbers of the expected text.
    anchor->SetWorldPositionOffsetVal(0.5f, 0.5f, -1.0f);
    // The flag is checked as clear before the call, so finding it set afterwards can be put down
    // to the module.
    EXPECT_FALSE(anchor->GetFlags() & KilnUI::WorldAnchorControl::kConstrained);

    void* plugin = ::dlopen(KILNUI_ACCESSORS_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(plugin, nullptr) << ::dlerror();
    using Describe = int (*)(KilnUI::ControlBase*, KilnUI::ControlBase*, KilnUI::WorldAnchorControl*,
                             KilnUI::RenderControl*, char*, int);
    auto describe = reinterpret_cast<Describe>(::dlsym(plugin, "plugin_describe_containers"));
    ASSERT_NE(describe, nullptr);
    char text[128] = {};
    // The anchor is passed twice, once as a plain control beside the stack and once under its own
    // type.
    ASSERT_GT(describe(stack, anchor, anchor, render, text, sizeof text), 0);
    ::dlclose(plugin);
    char expected[128] = {};
    // The size of a stack differs between builds, so it is asked for here and not written as a
    // number.
    std::snprintf(expected, sizeof expected, "1|1|%u|1.0,2.0,3.0|0.5,0.5,-1.0|1.5,2.5,2.0", stack->GetMemSize());
    EXPECT_STREQ(text, expected);
    // The module constrained the anchor.
    EXPECT_TRUE(anchor->GetFlags() & KilnUI::WorldAnchorControl::kConstrained);

    render->DestroyControl();
    anchor->DestroyControl();
    stack->DestroyControl();
}
