// The accessors loaded modules call: every one is exported under its mangled name, their
// answers on the edge cases, and a loaded module calling them on the test's objects.
#include "ContextTestSupport.h"

#include "KilnUI/Contexts/ContextBase.h"
#include "KilnUI/Exports/ExportedAccessors.h"
#include "KilnUI/Manager/InputStruct.h"
#include "KilnUI/Render/UIQuad.h"

#include <cxxabi.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using KilnUITest::ContextTest;

std::string DemangledSymbol(const char* mangled)
{
    int status = 0;
    char* text = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string result = status == 0 && text ? text : mangled;
    std::free(text);
    return result;
}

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
    for (Getter getter : {&KilnUI::Exports::GetControlAccessors, &KilnUI::Exports::GetManagerAccessors,
                          &KilnUI::Exports::GetRenderAccessors})
    {
        const KilnUI::Exports::ExportedAccessor* table = nullptr;
        const size_t count = getter(&table);
        total += count;
        for (size_t i = 0; i < count; ++i)
        {
            SCOPED_TRACE(table[i].name);
            Dl_info info{};
            ASSERT_NE(dladdr(table[i].address, &info), 0);
            ASSERT_NE(info.dli_sname, nullptr) << "not in the dynamic symbol table";
            EXPECT_EQ(dlsym(RTLD_DEFAULT, info.dli_sname), table[i].address) << info.dli_sname;
            EXPECT_NE(DemangledSymbol(info.dli_sname).find(std::string("KilnUI::") + table[i].name),
                      std::string::npos)
                << DemangledSymbol(info.dli_sname);
        }
    }
    EXPECT_EQ(KilnUI::Exports::CountExportedAccessors(), total);
}

TEST_F(ContextTest, AccessorEdgeCases)
{
    KilnUI::LuaContext* context = Load("Accessors", kAccessorLayout, "x = 1");
    ASSERT_NE(context, nullptr);
    KilnUI::ControlBase* box = context->InternalLookUpControl("Box");
    KilnUI::ControlBase* title = context->InternalLookUpControl("Title");
    ASSERT_TRUE(box && title);

    // Casts: a Lua context is a context, a label is not, null stays null.
    EXPECT_EQ(KilnUI::ContextBase::Cast(context), context);
    EXPECT_EQ(KilnUI::ContextBase::Cast(title), nullptr);
    EXPECT_EQ(KilnUI::ContextBase::Cast(nullptr), nullptr);

    // The child at the count is none.
    ASSERT_EQ(box->GetNumChildren(), 2);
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

    // No ID and no tooltip read as null (scripts see nil).
    KilnUI::ControlBase* unnamed = context->GetChildAt(context->GetNumChildren() - 1);
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(unnamed->GetID(), nullptr);
    EXPECT_EQ(unnamed->GetToolTipString(), nullptr);

    // A mask offset of the mask texture's own size is (1, 1).
    KilnUI::UIMaskInfo mask;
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
    void* plugin = ::dlopen(KILNUI_ACCESSORS_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(plugin, nullptr) << ::dlerror();
    using Describe =
        int (*)(KilnUI::ControlBase*, KilnUI::KilnUI_UIManager*, KilnUI::UIMaskInfo*, char*, int);
    auto describe = reinterpret_cast<Describe>(::dlsym(plugin, "plugin_describe"));
    ASSERT_NE(describe, nullptr);
    KilnUI::UIMaskInfo mask;
    mask.dimensions = {20.0f, 40.0f};
    char text[256] = {};
    ASSERT_GT(describe(box, m_Manager.get(), &mask, text, sizeof text), 0);
    // The same questions asked here.
    char expected[256] = {};
    std::snprintf(expected, sizeof expected, "%u|%d|%d|%s|%s|%d|%d|%.1f|%.1f,%.1f|%d", box->GetTag(),
                  box->GetNumChildren(), box->IsHidden() ? 1 : 0, box->GetID(), "(null)", 0, 1,
                  box->GetOffsetX(), mask.uvOffset.x, mask.uvOffset.y, m_Manager->IsHideAll() ? 1 : 0);
    EXPECT_STREQ(text, expected);
    EXPECT_STREQ(text, "77|2|0|Box|(null)|0|1|12.0|1.0,1.0|0");
    ::dlclose(plugin);
}
