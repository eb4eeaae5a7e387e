// The Lua binding of UI classes, over a small tree of controls and one TestPanel, seen from
// a restricted script thread.
#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/ControlBase.h"
#include "KilnUI/Core/UILock.h"
#include "KilnUI/Lua/Binding.h"
#include "KilnUI/Lua/ControlBaseLua.h"
#include "LuaSystem/ErrorReporting.h"
#include "LuaSystem/Exposure/DIra.h"
#include "LuaSystem/Exposure/GlobalRegistry.h"
#include "LuaSystem/Exposure/InstallTypes.h"
#include "LuaSystem/Exposure/LiveObjects.h"
#include "LuaSystem/Exposure/Reflection.h"
#include "LuaSystem/Exposure/TypeInfo.h"
#include "LuaSystem/LuaAllocator.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaScriptSystem.h"
#include "LuaSystem/LuaThread.h"
#include "LuaSystem/NativeGuard.h"
#include "LuaSystem/Sandbox.h"
#include "LuaSystem/ScriptLoading.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
using KilnUI::ControlBase;

// A derived control with a type of its own; its GetTag hides the base one.
class TestPanel : public ControlBase
{
public:
    // Runs after the base constructor and enters the object in the live-object registry under the
    // derived type's name.
    TestPanel() { LuaSystem::LiveObjects::Register(this, "TestPanel"); }
    // The added 1000 shows which method a script reached: with a tag of 5, this one gives 1005 and
    // the base one 5.
    uint32_t GetTag() const { return ControlBase::GetTag() + 1000; }
    void SetWidth(float width) { m_Size.x = width; }
    float GetWidth() const { return m_Size.x; }
    void PushSelf(lua_State* state) override { TypeExposures::PushInstance<TestPanel>(state, this); }
    void SetSizeVector(ZhqVector2 size) { m_Size = size; }
    ZhqVector2 GetSizeVector() const { return m_Size; }
    // Keeps only z, so the test can tell that the third component of a Lua table arrives.
    void SetDepth(const ZhqVector3& depth) { m_fDepth = depth.z; }
    void SetCallback(const Lua::Function& callback)
    {
        m_Callback = callback;
        // Counts the calls that really got here, which tells a refused argument from a call that
        // stored something.
        ++m_uCallbackSets;
    }
    void SetData(const Lua::Table& data) { m_Data = data; }
    Lua::Table GetData() const { return m_Data; }

    float m_fDepth = 0.0f;
    // This reference and m_Data are tied to the Lua state, so TearDown releases both under the Lua
    // lock while the state still exists.
    Lua::Function m_Callback;
    uint32_t m_uCallbackSets = 0;
    Lua::Table m_Data;
};

using PanelUIntConst = uint32_t (TestPanel::*)() const;
using PanelFloatConst = float (TestPanel::*)() const;
using PanelVoidFloat = void (TestPanel::*)(float);
// Each row defines a Row_ type that MakeEntry takes below. The member pointer type fixes the exact
// signature, constness included, and the last argument says whether a const instance offers the
// method.
KILN_TYPE_ROW(TestPanel, GetTag, GetTag, PanelUIntConst, Const)
KILN_TYPE_ROW(TestPanel, GetWidth, GetWidth, PanelFloatConst, Const)
KILN_TYPE_ROW(TestPanel, SetWidth, SetWidth, PanelVoidFloat, Plain)
using PanelVoidVector = void (TestPanel::*)(ZhqVector2);
using PanelVectorConst = ZhqVector2 (TestPanel::*)() const;
using PanelVoidVector3 = void (TestPanel::*)(const ZhqVector3&);
using PanelVoidFunction = void (TestPanel::*)(const Lua::Function&);
using PanelVoidTable = void (TestPanel::*)(const Lua::Table&);
using PanelTableConst = Lua::Table (TestPanel::*)() const;
// These rows cover the argument kinds beyond plain numbers: vectors by value and by reference,
// functions and tables.
KILN_TYPE_ROW(TestPanel, SetSizeVector, SetSizeVector, PanelVoidVector, Plain)
KILN_TYPE_ROW(TestPanel, GetSizeVector, GetSizeVector, PanelVectorConst, Const)
KILN_TYPE_ROW(TestPanel, SetDepth, SetDepth, PanelVoidVector3, Plain)
KILN_TYPE_ROW(TestPanel, SetCallback, SetCallback, PanelVoidFunction, Plain)
KILN_TYPE_ROW(TestPanel, SetData, SetData, PanelVoidTable, Plain)
KILN_TYPE_ROW(TestPanel, GetData, GetData, PanelTableConst, Const)

void RegisterTestPanelLuaType()
{
    using Exposed = TypeExposures::ExposedClass<TestPanel>;
    TypeExposures::TypeDescriptor& descriptor = Exposed::GetTypeDescriptor();
    // The descriptor is shared by the whole process. Entries already present mean that the rows
    // were added before, and a second round would list each of them twice.
    if (descriptor.m_uNumEntries)
        return;
    Exposed::SetName("TestPanel");
    TypeExposures::AddEntry(descriptor, TypeExposures::MakeEntry<Row_GetTag>());
    TypeExposures::AddEntry(descriptor, TypeExposures::MakeEntry<Row_GetWidth>());
    TypeExposures::AddEntry(descriptor, TypeExposures::MakeEntry<Row_SetWidth>());
    TypeExposures::AddEntry(descriptor, TypeExposures::MakeEntry<Row_SetSizeVector>());
    TypeExposures::AddEntry(descriptor, TypeExposures::MakeEntry<Row_GetSizeVector>());
    TypeExposures::AddEntry(descriptor, TypeExposures::MakeEntry<Row_SetDepth>());
    TypeExposures::AddEntry(descriptor, TypeExposures::MakeEntry<Row_SetCallback>());
    TypeExposures::AddEntry(descriptor, TypeExposures::MakeEntry<Row_SetData>());
    TypeExposures::AddEntry(descriptor, TypeExposures::MakeEntry<Row_GetData>());
    // Links the panel to ControlBase, which is how a script finds methods such as SetAlpha on a
    // panel.
    Exposed::SetBase<ControlBase>();
}

// Each test gets a new script system and a new tree of one root with three children, while the
// type registration is done once for the process.
class UILuaBinding : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static const bool s_registered = [] {
            // The panel first: its base's tables are built on its behalf.
            RegisterTestPanelLuaType();
            KilnUI::RegisterControlBaseLuaType();
            TypeExposures::AddGlobalFunction("TypeInfo", &LuaSystem::Guarded<LuaSystem::LuaTypeInfo>,
                                             &LuaSystem::DescribeTypeInfo);
            TypeExposures::AddGlobalFunction("IsNull", &LuaSystem::Guarded<LuaSystem::LuaIsNull>,
                                             &LuaSystem::DescribeIsNull);
            return true;
        }();
        (void)s_registered;
        // Starts each test with empty control caches, so the number in use counts only this test's
        // controls.
        KilnUI::ResetClassCachesForTests();
        // The sink is a plain callback with an object pointer, so the fixture passes itself and
        // the lambda casts it back. The former sink is kept for TearDown.
        m_PreviousSink = LuaSystem::SetErrorSink({this, [](void* object, const char* text) {
                                                      static_cast<UILuaBinding*>(object)->m_Reports.push_back(text);
                                                  }});
        m_pSystem = std::make_unique<LuaSystem::LuaScriptSystem>(&LuaSystem::LuaAllocator, 110, 5);
        m_pThread.reset(m_pSystem->CreateContext(0));
        m_pThread->SetupEnvironment(LuaSystem::kSandboxRestricted);
        ASSERT_TRUE(LuaSystem::InstallDIra(Thread()));

        // root -> a, b, panel
        m_pRoot = ControlBase::Create();
        m_pA = ControlBase::Create();
        m_pB = ControlBase::Create();
        // Made with new, unlike the other three, which come from ControlBase::Create. TearDown has
        // to match this: delete for the panel, DestroyControl for the rest.
        m_pPanel = new TestPanel();
        m_pRoot->AddChild(m_pA);
        m_pRoot->AddChild(m_pB);
        m_pRoot->AddChild(m_pPanel);
        Expose("root", m_pRoot);
        Expose("c", m_pA);
        Expose("b", m_pB);
        // The UI lock is taken before the Lua lock, the same order as in Expose. Opposite orders
        // in two threads could leave each waiting for the other.
        KilnUI::ScopedUILock ui;
        LuaSystem::ScopedLock lua;
        // Pushed with its own type, so that scripts see the methods of TestPanel; Expose would
        // present the panel as a ControlBase.
        TypeExposures::PushInstance<TestPanel>(Thread(), m_pPanel);
        lua_setglobal(Thread(), "panel");
        // The same control as `c`, but as a const instance, which lets a test compare the two
        // views of one object.
        TypeExposures::PushInstanceConst<ControlBase>(Thread(), m_pA);
        lua_setglobal(Thread(), "constC");
    }

    void TearDown() override
    {
        {
            LuaSystem::ScopedLock lua;
            // Has to happen before the panel is deleted and before the thread and the system go,
            // as releasing a reference needs the state it belongs to.
            m_pPanel->m_Callback.Release();
            m_pPanel->m_Data.Release();
        }
        delete m_pPanel;
        // Null when the test has destroyed the control itself, as the misuse test does with b.
        if (m_pB)
            m_pB->DestroyControl();
        if (m_pA)
            m_pA->DestroyControl();
        m_pRoot->DestroyControl();
        // The thread belongs to the system, so it goes first.
        m_pThread.reset();
        m_pSystem.reset();
        // Comes after the system is gone, so reports made during its shutdown still reach this
        // object and not the former sink.
        LuaSystem::RestoreErrorSink(m_PreviousSink);
        KilnUI::ResetClassCachesForTests();
    }

    lua_State* Thread() const { return m_pThread->GetThread(); }

    // Presents the control as a ControlBase whatever its real class is. Tests use this to get a
    // second, differently typed instance of the panel.
    void Expose(const char* name, ControlBase* control)
    {
        KilnUI::ScopedUILock ui;
        LuaSystem::ScopedLock lua;
        KilnUI::PushControlBase(Thread(), control);
        lua_setglobal(Thread(), name);
    }

    // Runs a chunk the way the UI does: UI lock first.
    bool Run(const std::string& code)
    {
        KilnUI::ScopedUILock ui;
        // Lua takes a chunk name that begins with "@" as a file name and drops the sign, so
        // positions in reports read "binding:1".
        return LuaSystem::RunBuffer(Thread(), code.data(), code.size(), "@binding");
    }

    // tostring of an expression, or the failure.
    std::string Eval(const std::string& expression)
    {
        // Goes through the global `r`, so a script's own `r` does not survive this call. A failed
        // chunk gives back the reports as text, and the comparison in the test then prints the
        // cause.
        if (!Run("r = tostring(" + expression + ")"))
            return "<failed: " + Reports() + ">";
        LuaSystem::ScopedLock lua;
        lua_getglobal(Thread(), "r");
        // lua_tostring gives null for a value that is neither string nor number, and a std::string
        // must not be built from null.
        std::string text = lua_tostring(Thread(), -1) ? lua_tostring(Thread(), -1) : "<nil>";
        lua_pop(Thread(), 1);
        return text;
    }

    std::string Reports() const
    {
        std::string all;
        for (const std::string& report : m_Reports)
            all += report + "\n";
        return all;
    }

    std::string PointerText(const void* pointer)
    {
        char text[32];
        // Uses the "%p" format so that the text can be compared with the address in an instance's
        // tostring.
        std::snprintf(text, sizeof text, "%p", pointer);
        return text;
    }

    std::unique_ptr<LuaSystem::LuaScriptSystem> m_pSystem;
    std::unique_ptr<LuaSystem::LuaThread> m_pThread;
    LuaSystem::ErrorSink m_PreviousSink;
    std::vector<std::string> m_Reports;
    ControlBase* m_pRoot = nullptr;
    ControlBase* m_pA = nullptr;
    ControlBase* m_pB = nullptr;
    TestPanel* m_pPanel = nullptr;
};

// The report that follows when the object could not be turned into a usable ControlBase; several
// misuse cases end in it.
constexpr const char* kNullSetAlpha = "ControlBase::SetAlpha could not be called: Call cannot be made on NULL";
} // namespace

// Covers the regular use of the binding: signatures, calls, identity, null results, inheritance
// and tree changes.
TEST_F(UILuaBinding, MethodsSignaturesAndInstances)
{
    // select('#', ...) counts the returned values, which tells no result at all from a single nil.
    EXPECT_EQ(Eval("select('#', c:SetAlpha(0.5))"), "0") << "a void method returns nothing";
    EXPECT_EQ(m_pA->GetAlpha(), 0.5f);
    EXPECT_EQ(Eval("c:GetAlpha()"), "0.5");
    EXPECT_EQ(Eval("c.SetAlpha"), "void SetAlpha( float )");
    EXPECT_EQ(Eval("c.GetAlpha"), "float GetAlpha( void ) const");
    EXPECT_EQ(Eval("c.AddChildAtIndex"), "void AddChildAtIndex( ControlBase*, int )");
    EXPECT_EQ(Eval("c.GetID"), "const char* GetID( void ) const");
    EXPECT_EQ(Eval("c.GetParent"), "ControlBase* GetParent( void )");
    EXPECT_EQ(Eval("c.GetTag"), "uint GetTag( void ) const");
    EXPECT_EQ(Eval("c"), "ControlBase: " + PointerText(m_pA));
    EXPECT_EQ(Eval("panel"), "TestPanel: " + PointerText(m_pPanel));

    // Tags, IDs, counts and parents through the methods.
    EXPECT_TRUE(Run("c:SetTag(7); c:SetID('first'); n = root:GetNumChildren(); p = c:GetParent()"));
    EXPECT_EQ(m_pA->GetTag(), 7u);
    EXPECT_STREQ(m_pA->GetID(), "first");
    EXPECT_EQ(Eval("c:GetID()"), "first");
    EXPECT_EQ(Eval("n"), "3");
    EXPECT_EQ(Eval("p == root"), "true");
    EXPECT_EQ(Eval("c:GetParent() == panel:GetParent()"), "true");

    // Instances of one object compare equal across types; each push is a new table.
    EXPECT_TRUE(Run("other = panel:GetParent():GetParent()"));
    EXPECT_TRUE(Run("q = root:GetParent(); same = (c:GetParent() == c:GetParent()); t1 = c:GetParent(); t2 = "
                    "c:GetParent(); t1.x = 1"));
    EXPECT_EQ(Eval("same"), "true");
    EXPECT_EQ(Eval("t2.x"), "nil") << "two pushes are two tables";
    // The same object under the base type: it must equal `panel` although both the table and the
    // type differ.
    Expose("panelAsControl", m_pPanel);
    EXPECT_EQ(Eval("panelAsControl == panel"), "true");
    EXPECT_EQ(Eval("panelAsControl == c"), "false");

    // A null result is an instance whose CData is null.
    EXPECT_EQ(Eval("type(q)"), "table");
    EXPECT_EQ(Eval("IsNull(q)"), "true");
    // Lua formats the pointer with "%p", and the C library on Linux prints a null one as "(nil)".
    EXPECT_EQ(Eval("q.CData"), "userdata: (nil)");

    // The derived type: its own methods, the base's through BaseType, its GetTag hides the base's.
    m_pPanel->SetTag(5);
    EXPECT_EQ(Eval("panel:GetTag()"), "1005");
    // The type of the instance picks the method, not the class of the object: through the
    // ControlBase view the same panel answers with its plain tag.
    EXPECT_EQ(Eval("panelAsControl:GetTag()"), "5");
    EXPECT_TRUE(Run("panel:SetWidth(12); panel:SetAlpha(0.25)"));
    EXPECT_EQ(m_pPanel->GetWidth(), 12.0f);
    EXPECT_EQ(m_pPanel->GetAlpha(), 0.25f);
    const std::string info = Eval("TypeInfo(panel)");
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(info.rfind("table representing C++ Object: TestPanel\nMember Functions:\n", 0), 0u) << info;
    EXPECT_NE(info.find("uint GetTag( void ) const\n"), std::string::npos) << info;
    EXPECT_NE(info.find("void SetWidth( float )\n"), std::string::npos) << info;
    EXPECT_NE(info.find("\nParent Type: ControlBase\nMember Functions:\n"), std::string::npos) << info;
    EXPECT_NE(info.find("void SetAlpha( float )"), std::string::npos) << info;

    // Tree methods from a script.
    EXPECT_TRUE(Run("root:AddChildAtIndex(b, 0); b:Reparent()"));
    // Inserting b at index 0 gives b, a, panel; Reparent then puts it behind its siblings, giving
    // a, panel, b, so b is at index 2.
    EXPECT_EQ(m_pRoot->GetChildAt(2), m_pB);
    EXPECT_TRUE(Run("c:SetShow(false)"));
    EXPECT_TRUE(m_pA->IsHidden());
    EXPECT_TRUE(Run("c:SetHide(false)"));
    EXPECT_FALSE(m_pA->IsHidden());
    EXPECT_TRUE(Run("root:ReleaseChild(c)"));
    EXPECT_EQ(m_pRoot->GetNumChildren(), 2);
    EXPECT_TRUE(Run("c:ChangeParent(b)"));
    // The released control has no place under the root any more and is taken up by b.
    EXPECT_EQ(m_pA->GetParent(), m_pB);
    EXPECT_TRUE(m_Reports.empty()) << Reports();
}

TEST_F(UILuaBinding, MisuseGivesTheReportsAndChangesNothing)
{
    // The dot call passes no object, so 0.5 is the only value on the stack where two are expected.
    // The call is dropped with a report and the script goes on.
    EXPECT_TRUE(Run("c.SetAlpha(0.5)"));
    EXPECT_EQ(m_pA->GetAlpha(), 1.0f);
    ASSERT_EQ(m_Reports.size(), 1u) << Reports();
    EXPECT_EQ(m_Reports[0],
              "ControlBase::SetAlpha could not be called: 1 values on stack.  Expected 1 parent table and 1 "
              "argument.");
    m_Reports.clear();

    // A const instance offers only const methods; the plain closure refuses it.
    EXPECT_EQ(Eval("constC.SetAlpha"), "nil");
    EXPECT_EQ(Eval("constC:GetAlpha()"), "1");
    EXPECT_EQ(Eval("constC"), "const ControlBase: " + PointerText(m_pA));
    // Takes the method from `c` to get round that lookup. The cast from const is then refused, the
    // object becomes NULL, and the second report follows from it.
    EXPECT_TRUE(Run("c.SetAlpha(constC, 0.5)"));
    EXPECT_EQ(m_pA->GetAlpha(), 1.0f);
    ASSERT_EQ(m_Reports.size(), 2u) << Reports();
    EXPECT_EQ(m_Reports[0], "Cannot cast from const ControlBase to ControlBase.  Using NULL instead.");
    EXPECT_EQ(m_Reports[1], kNullSetAlpha);
    m_Reports.clear();

    // A number as the object: reported with the call stack, then the NULL report.
    EXPECT_TRUE(Run("c.SetAlpha(3, 0.5)"));
    ASSERT_EQ(m_Reports.size(), 2u) << Reports();
    EXPECT_EQ(m_Reports[0].rfind("Incorrect type for pointer argument.  Using NULL instead.\r\nLua callstack:\r\n", 0),
              0u)
        << m_Reports[0];
    // The call stack names the chunk and line, so a script author can find the wrong call.
    EXPECT_NE(m_Reports[0].find("binding:1"), std::string::npos) << m_Reports[0];
    EXPECT_EQ(m_Reports[1], kNullSetAlpha);
    m_Reports.clear();

    // Hardening: a bare pointer is never an object; scripts see no metatable.
    EXPECT_TRUE(Run("c.SetAlpha(b.CData, 0.5)"));
    EXPECT_EQ(m_pB->GetAlpha(), 1.0f);
    ASSERT_EQ(m_Reports.size(), 2u) << Reports();
    EXPECT_EQ(m_Reports[0].rfind("Incorrect type for pointer argument.  Using NULL instead.", 0), 0u);
    m_Reports.clear();
    // The metatable is hidden behind the value false, and Lua raises an error when a script tries
    // to replace a protected one, so the pcall gives false as well.
    EXPECT_EQ(Eval("getmetatable(c)"), "false");
    EXPECT_EQ(Eval("pcall(setmetatable, c, {})"), "false");

    // An unrelated type as the object.
    EXPECT_TRUE(Run("panel.SetWidth(c, 3)"));
    ASSERT_EQ(m_Reports.size(), 2u) << Reports();
    EXPECT_EQ(m_Reports[0], "Cannot cast from ControlBase to TestPanel.  Using NULL instead.");
    EXPECT_EQ(m_Reports[1], "TestPanel::SetWidth could not be called: Call cannot be made on NULL");
    m_Reports.clear();

    // A kept instance of a destroyed control reaches nothing.
    m_pRoot->RemoveChild(m_pB);
    m_pB->DestroyControl();
    // Tells TearDown that b is gone; it would otherwise destroy the control a second time.
    m_pB = nullptr;
    // The Lua table outlives the control. Both calls are reported as made on NULL, and the getter
    // returns nothing, which leaves x as nil.
    EXPECT_TRUE(Run("b:SetAlpha(0.5); x = b:GetAlpha()"));
    ASSERT_EQ(m_Reports.size(), 2u) << Reports();
    EXPECT_EQ(m_Reports[0], kNullSetAlpha);
    EXPECT_EQ(m_Reports[1], "ControlBase::GetAlpha could not be called: Call cannot be made on NULL");
    EXPECT_EQ(Eval("x"), "nil");
}

TEST_F(UILuaBinding, HostileArgumentsNeverCrash)
{
    struct Case
    {
        const char* code;
        const char* check; // an expression whose tostring is expected
        const char* expected;
    };
    // Odd values are converted, not refused. Numbers wrap to 32 bits for a tag: -1 becomes
    // 4294967295, 2^40 becomes 0 and 2^40 + 3 becomes 3. For a float, 1e300 becomes infinity, and
    // NaN is recognised by being unequal to itself. Moves that would make a control its own
    // ancestor leave the tree as it was. An ID of 8091 characters is kept, one of 10000 is not.
    const Case cases[] = {
        {"c:SetAlpha('x')", "c:GetAlpha()", "0"},
        {"c:SetAlpha(nil)", "c:GetAlpha()", "0"},
        {"c:SetAlpha({})", "c:GetAlpha()", "0"},
        {"c:SetAlpha(0/0)", "c:GetAlpha() ~= c:GetAlpha()", "true"},
        {"c:SetAlpha(1e300)", "c:GetAlpha()", "inf"},
        {"c:SetTag(-1)", "c:GetTag()", "4294967295"},
        {"c:SetTag(2^40)", "c:GetTag()", "0"},
        {"c:SetTag(2^40 + 3)", "c:GetTag()", "3"},
        {"root:AddChildAtIndex(c, 1e300)", "root:GetNumChildren()", "3"},
        {"root:AddChildAtIndex(c, 0/0)", "root:GetNumChildren()", "3"},
        {"c:ChangeParent(c)", "c:GetParent() == root", "true"},
        {"root:ChangeParent(c)", "root:GetParent()", "ControlBase: (nil)"},
        {"c:AddChildAtIndex(root, 0)", "c:GetNumChildren()", "0"},
        {"c:SetID(string.rep('x', 10000))", "c:GetID()", "nil"},
        {"c:SetID(string.rep('x', 8091))", "#c:GetID()", "8091"},
        {"c:SetID(nil)", "c:GetID()", "nil"},
        {"c:AddChildAtIndex(nil, 2)", "c:GetNumChildren()", "0"},
        {"c:DestroyChild(panel)", "root:GetNumChildren()", "3"},
    };
    for (const Case& c : cases)
    {
        // Only alpha and tag are reset. The ID and the tree carry over, so SetID(nil) has the long
        // ID of the row before it to remove.
        m_pA->SetAlpha(1.0f);
        m_pA->SetTag(0);
        // The result is ignored on purpose: what counts is the state that the check expression
        // reads afterwards.
        Run(c.code);
        EXPECT_EQ(Eval(c.check), c.expected) << c.code << "\n" << Reports();
    }
    // 200 arguments: one count report.
    m_Reports.clear();
    // One argument here and 199 in the loop make 200; the object itself brings the stack to the
    // 201 values in the report.
    std::string many = "c:SetAlpha(1";
    for (int i = 0; i < 199; ++i)
        many += ",1";
    EXPECT_TRUE(Run(many + ")"));
    ASSERT_EQ(m_Reports.size(), 1u);
    EXPECT_EQ(m_Reports[0].rfind("ControlBase::SetAlpha could not be called: 201 values on stack.", 0), 0u);
    // None of the rows may have moved the root or the control, in spite of the attempts to form a
    // cycle.
    EXPECT_EQ(m_pRoot->GetParent(), nullptr);
    EXPECT_EQ(m_pA->GetParent(), m_pRoot);
}

namespace
{
// A pair of classes used only for their type descriptors; the test creates no object of either.
// Weight is there to give the base one method to look for.
class OrderBase : public ControlBase
{
public:
    float Weight() const { return 1.0f; }
};
class OrderDerived : public OrderBase
{
};
using OrderWeight = float (OrderBase::*)() const;
KILN_TYPE_ROW(OrderBase, Weight, Weight, OrderWeight, Const)
} // namespace

TEST_F(UILuaBinding, RegistrationOrderAndReinstallKeepTheTables)
{
    // The derived class is registered (and installed) before its base.
    TypeExposures::ExposedClass<OrderDerived>::SetName("OrderDerived");
    // Names the base while it has neither a name nor entries yet, which is the order under test.
    TypeExposures::ExposedClass<OrderDerived>::SetBase<OrderBase>();
    TypeExposures::ExposedClass<OrderBase>::SetName("OrderBase");
    TypeExposures::AddEntry(TypeExposures::ExposedClass<OrderBase>::GetTypeDescriptor(),
                            TypeExposures::MakeEntry<Row_Weight>());

    lua_State* L = m_pSystem->GetMainState();
    KilnUI::ScopedUILock ui;
    // Both locks are held to the end of the test, as it works on the Lua stack directly.
    LuaSystem::ScopedLock lua;
    // Collects the address of each metatable, then checks the link from derived to base. The stack
    // must be level on return, because the lambda runs twice.
    auto tables = [&] {
        std::vector<const void*> pointers;
        Lua::Reflection::PushExposedTypes(L);
        Lua::Reflection::PushExposedMembers(L);
        for (const char* name : {"OrderBase", "const OrderBase", "OrderDerived", "ControlBase", "TestPanel"})
        {
            lua_getfield(L, -2, name);
            pointers.push_back(lua_topointer(L, -1));
            lua_pop(L, 1);
        }
        lua_getfield(L, -2, "OrderDerived");
        lua_getfield(L, -1, "BaseType");
        lua_getfield(L, -4, "OrderBase");
        EXPECT_TRUE(lua_rawequal(L, -1, -2)) << "the derived type's BaseType is the base's metatable";
        // The method tables are keyed by metatable: the base's metatable on top is the key, and
        // index -4 is the members table. The value replaces the key.
        lua_rawget(L, -4);
        EXPECT_TRUE(lua_istable(L, -1)) << "the base has its method table";
        lua_getfield(L, -1, "Weight");
        EXPECT_TRUE(lua_isfunction(L, -1));
        // Six values remain: the types, the members, the derived metatable, its BaseType, the
        // method table and Weight.
        lua_pop(L, 6);
        return pointers;
    };
    TypeExposures::InstallTypes(L, -1);
    const std::vector<const void*> first = tables();
    // lua_topointer gives null for nil, so this shows that every named type was installed, the
    // const one included.
    for (const void* pointer : first)
        EXPECT_NE(pointer, nullptr);
    TypeExposures::InstallTypes(L, -1);
    // Equal addresses mean that instances pushed before a second installation keep a valid
    // metatable.
    EXPECT_EQ(tables(), first) << "a second pass reuses every metatable";
}

TEST_F(UILuaBinding, MuxCallsTheWhenHiddenAndWhenShownCallbacks)
{
    {
        KilnUI::ScopedUILock ui;
        LuaSystem::ScopedLock lua;
        const Lua::Function hidden =
            Lua::Function::FromCode(Thread(), "function(control) hides = (hides or 0) + 1; last = control end");
        const Lua::Function shown = Lua::Function::FromCode(Thread(), "function(control) shows = (shows or 0) + 1 end");
        ASSERT_TRUE(hidden.IsFunction() && shown.IsFunction()) << Reports();
        m_pA->RegisterWhenHidden(hidden);
        m_pB->RegisterWhenHidden(hidden);
        m_pB->RegisterWhenShown(shown);
        // A mux without a chosen child hides all the children. The panel has no callback, so only
        // a and b count.
        m_pRoot->RequestMux(nullptr);
    }
    EXPECT_TRUE(m_pA->IsHidden() && m_pB->IsHidden() && m_pPanel->IsHidden());
    EXPECT_EQ(Eval("hides"), "2");
    // The children are visited in order, so b, added after a, is the last to call.
    EXPECT_EQ(Eval("last == b"), "true");
    {
        KilnUI::ScopedUILock ui;
        m_pRoot->RequestMux(m_pB);
    }
    // The count goes from 2 to 3, so a's callback runs again although a was hidden already, while
    // b is shown and calls only its shown callback.
    EXPECT_EQ(Eval("hides"), "3");
    EXPECT_EQ(Eval("shows"), "1");
    EXPECT_FALSE(m_pB->IsHidden());
    EXPECT_TRUE(m_Reports.empty()) << Reports();
}

TEST_F(UILuaBinding, VectorFunctionAndTableArguments)
{
    EXPECT_EQ(Eval("panel.SetSizeVector"), "void SetSizeVector( ZhqVector2 )");
    EXPECT_EQ(Eval("panel.GetSizeVector"), "ZhqVector2 GetSizeVector( void ) const");
    EXPECT_EQ(Eval("panel.SetDepth"), "void SetDepth( ZhqVector3 )");
    EXPECT_EQ(Eval("panel.SetCallback"), "void SetCallback( function )");
    EXPECT_EQ(Eval("panel.GetData"), "table GetData( void ) const");

    EXPECT_TRUE(Run("panel:SetSizeVector({x = 3, y = 4.5}); v = panel:GetSizeVector()"));
    EXPECT_EQ(m_pPanel->GetSizeVector(), ZhqVector2(3.0f, 4.5f));
    EXPECT_EQ(Eval("v.x .. ',' .. v.y"), "3,4.5");
    EXPECT_TRUE(Run("panel:SetSizeVector(5)"));
    // A wrong type for a vector does not stop the call: the setter runs with (0, 0) and overwrites
    // the former size.
    EXPECT_EQ(m_pPanel->GetSizeVector(), ZhqVector2(0.0f, 0.0f)) << "not a table: (0, 0)";
    EXPECT_TRUE(Run("panel:SetSizeVector({x = 1e300, y = 'no'})"));
    EXPECT_EQ(m_pPanel->GetSizeVector().y, 0.0f);
    EXPECT_TRUE(Run("panel:SetDepth({x = 1, y = 2, z = 7})"));
    EXPECT_EQ(m_pPanel->m_fDepth, 7.0f);

    EXPECT_TRUE(Run("panel:SetCallback(function() called = true end)"));
    EXPECT_EQ(m_pPanel->m_uCallbackSets, 1u);
    EXPECT_TRUE(m_pPanel->m_Callback.IsFunction());
    EXPECT_TRUE(m_Reports.empty()) << Reports();
    EXPECT_TRUE(Run("panel:SetCallback(5)"));
    // Functions are treated more strictly than vectors: the setter is not entered, so the callback
    // set before stays in place.
    EXPECT_EQ(m_pPanel->m_uCallbackSets, 1u) << "a non-function stops the call";
    ASSERT_EQ(m_Reports.size(), 2u) << Reports();
    EXPECT_EQ(m_Reports[0].rfind("Bad argument: Expected function but got number", 0), 0u) << m_Reports[0];
    EXPECT_EQ(m_Reports[1], "TestPanel::SetCallback could not be called: received an invalid argument.");
    m_Reports.clear();

    // Lua compares tables by identity, so this is true only if the very same table comes back and
    // not a copy.
    EXPECT_TRUE(Run("t = {1, 2, 3}; panel:SetData(t); same = panel:GetData() == t"));
    EXPECT_EQ(Eval("same"), "true");
    EXPECT_TRUE(m_Reports.empty()) << Reports();
}

// A control's children may disappear while the mux is walking over them, so the walk must not go
// on to a child that a callback has destroyed.
TEST_F(UILuaBinding, ACallbackThatDestroysTheTreeStopsTheMux)
{
    ControlBase* parent = ControlBase::Create();
    ControlBase* first = ControlBase::Create();
    ControlBase* second = ControlBase::Create();
    // With this flag the parent owns the child, so DestroyAllChildren destroys both controls and
    // does not merely detach them.
    first->SetFlags(ControlBase::OWNED_BY_PARENT);
    second->SetFlags(ControlBase::OWNED_BY_PARENT);
    parent->AddChild(first);
    parent->AddChild(second);
    Expose("p", parent);
    {
        KilnUI::ScopedUILock ui;
        LuaSystem::ScopedLock lua;
        // The callback stores its argument after the children are destroyed, so `gone` refers to a
        // dead control from the start. The function objects are declared after the locks and are
        // therefore released while the locks are still held.
        const Lua::Function destroyAll =
            Lua::Function::FromCode(Thread(), "function(control) p:DestroyAllChildren(); gone = control end");
        first->RegisterWhenHidden(destroyAll);
        second->RegisterWhenHidden(destroyAll);
        parent->RequestMux(nullptr);
    }
    EXPECT_EQ(parent->GetNumChildren(), 0);
    // IsNull has to be false for the second half to run. The instance still holds its pointer, yet
    // the call through it reaches no object and gives nil.
    EXPECT_EQ(Eval("IsNull(gone) or gone:GetAlpha()"), "nil") << "the destroyed control is no longer reachable";
    // Both children have gone back to the cache. The panel is not counted, as it was made with
    // new.
    EXPECT_EQ(KilnUI::GetClassCache(KilnUI::CacheId::ControlBase).GetNumInUse(), 4u) << "root, a, b and p";
    parent->DestroyControl();
}
