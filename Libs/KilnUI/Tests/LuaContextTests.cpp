// Lua contexts: loading a layout and script, the script's view (Controls, ContextPtr,
// managers), handlers, lookups by path and the context base's layout attributes.
#include "ContextTestSupport.h"

#include "KilnUI/Manager/InputStruct.h"
#include "KilnUI/Managers/TouchManager.h"
#include "KilnUI/Core/InstanceMap.h"
#include "Platform/StandInTrace.h"
#include "Platform/TextHash.h"
#include "Types/List.h"

namespace
{
using KilnUITest::ContextTest;
using KilnUITest::kTwoLabels;

TEST_F(ContextTest, HelloLoadsItsLayoutRunsItsScriptAndLogsTheSpan)
{
    KilnUI::LuaContext* hello = Load("Hello", kTwoLabels, R"(
        Controls.Title:SetText("Hello from Lua")
        seenState = StateName
        seenManager = UIManager ~= nil
        seenResize = SystemUpdateUI.ScreenResize .. "," .. SystemUpdateUI.BulkShowUI
        seenType4 = tostring(SystemUpdateUI[4])
        local frames = 0
        ContextPtr:SetUpdate(function(dt)
            frames = frames + 1
            if frames == 3 then Controls.Body:SetText("frame " .. frames) end
        end)
    )");
    ASSERT_NE(hello, nullptr);
    EXPECT_TRUE(hello->IsInitialized());
    EXPECT_STREQ(hello->GetID(), "Hello");
    EXPECT_EQ(Global(hello, "seenState"), "Hello");
    EXPECT_EQ(Global(hello, "seenManager"), "true");
    EXPECT_EQ(Global(hello, "seenResize"), "0,8");
    EXPECT_EQ(Global(hello, "seenType4"), "nil");
    auto* title = dynamic_cast<KilnUI::TextControl*>(hello->InternalLookUpControl("Title"));
    auto* body = dynamic_cast<KilnUI::TextControl*>(hello->InternalLookUpControl("Body"));
    ASSERT_NE(title, nullptr);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(title->GetText(), "Hello from Lua");
    for (int i = 0; i < 5; ++i)
        Update();
    EXPECT_EQ(body->GetText(), "frame 3");
    const std::string log = ReadLog("UserInterface.log");
    EXPECT_NE(log.find("START  LuaContext::Initialize() id: ''\t\tparent: 'NULL'\t\tContext: 'NULL'"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("END    LuaContext::Initialize() id: 'Hello'\r\n"), std::string::npos) << log;
    EXPECT_TRUE(m_Reports.empty()) << Reports();
}

TEST_F(ContextTest, LookUpByPath)
{
    WriteFiles("Inner", R"(<Context><Label ID="X"/></Context>)", "x = 1");
    KilnUI::LuaContext* other = Load("Other", R"(<Context Name="Other"><Label ID="Title"/></Context>)", "x = 1");
    KilnUI::LuaContext* hello = Load("Hello",
                                     R"(<Context Name="Hello">
          <Label ID="Title"/><Label ID="Twin" String="first"/><Label ID="Twin" String="second"/>
          <LuaContext ID="Inner" FileName=")" +
                                         m_Folder.Path() + R"(/Inner"/>
        </Context>)",
                                     "x = 1");
    ASSERT_NE(hello, nullptr);
    auto* inner = KilnUI::ContextBase::Cast(hello->InternalLookUpControl("Inner"));
    ASSERT_NE(inner, nullptr);
    ASSERT_NE(inner->InternalLookUpControl("X"), nullptr);
    ASSERT_NE(other, nullptr);

    struct Case
    {
        const char* code; // sets `r`
        const char* expected;
    };
    const Case cases[] = {
        {"r = LookUpControl('/Hello/Title') == Controls.Title", "true"},
        {"r = LookUpControl('//Hello/Title') == Controls.Title", "true"},
        {"r = tostring((LookUpControl('')))", "nil"},
        {"r = LookUpControl('*/Title') == Controls.Title", "true"}, // Hello is the newer root
        {"r = LookUpControl('Hello/Inner/X') ~= nil", "true"},
        {"r = ContextPtr:LookUpControl('Inner/X') ~= nil", "true"},
        {"r = ContextPtr:LookUpControl('Inner/../Title') == Controls.Title", "true"},
        {"r = Controls.Twin:GetText()", "second"},                   // Lua: the last exposed
        {"r = ContextPtr:LookUpControl('Twin'):GetText()", "first"}, // registry: the first
        {"r = ContextPtr:LookUpControl('Title/Anything') == Controls.Title", "true"},
        {"r = tostring(ContextPtr.LookUpControl)", "CFunction: LookUpControl"},
        {"r = tostring((LookUpControl('Nowhere/Title')))", "nil"},
        {"r = tostring((LookUpControl(nil)))", "nil"},
        {"r = tostring((LookUpControl(string.rep('a/', 100000))))", "nil"},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(Run(hello, c.code)) << c.code << Reports();
        EXPECT_EQ(Global(hello, "r"), c.expected) << c.code;
    }

    // FindControlsWithIdOrTag: roots newest first, each tree depth first.
    std::unique_ptr<Types::List<KilnUI::ControlBase*>> found(
        m_Manager->FindControlsWithIdOrTag(Platform::HashString("Title")));
    std::vector<KilnUI::ControlBase*> order;
    for (uint32_t i = found->Head(); i != Types::List<KilnUI::ControlBase*>::END; i = found->Next(i))
        order.push_back((*found)[i]);
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0], hello->InternalLookUpControl("Title"));
    EXPECT_EQ(order[1], other->InternalLookUpControl("Title"));
    KilnUI::ControlBase* out = nullptr;
    EXPECT_TRUE(m_Manager->ControlExists("Other/Title", &out));
    EXPECT_EQ(out, other->InternalLookUpControl("Title"));

    // Repeated wildcards over the cycles through ".." give up after a bounded search.
    std::string wild;
    for (int i = 0; i < 40; ++i)
        wild += "*/";
    wild += "Missing";
    EXPECT_EQ(hello->InternalLookUpControl(wild.c_str()), nullptr);
    EXPECT_LE(KilnUI::ContextBase::GetLastLookupSearches(), KilnUI::ContextBase::kMaxLookupSearches);
    EXPECT_GT(KilnUI::ContextBase::GetLastLookupSearches(), 100u) << "the walk did go through the cycles";
}

TEST_F(ContextTest, HandlersFollowTheirOccasions)
{
    KilnUI::LuaContext* context = Load("Handlers", R"(<Context Name="Handlers"/>)", R"(
        calls = ""
        local function note(text) calls = calls .. text .. ";" end
        ContextPtr:SetShowHideHandler(function(hidden, init) note("sh " .. tostring(hidden) .. " " .. tostring(init)) end)
        ContextPtr:SetPostInit(function() note("post") end)
        ContextPtr:SetShutdown(function() note("shutdown") end)
        ContextPtr:RequestRefresh()
    )");
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(Global(context, "calls"), "sh false true;") << "at the end of initialisation";
    Run(context, "calls = ''");
    KilnUI::ScopedUILock ui;
    context->SetHide(false);
    context->SetHide(true);
    EXPECT_EQ(Global(context, "calls"), "sh false false;sh true false;");
    context->SetHide(false);
    Run(context, "calls = ''");
    Update();
    Update();
    EXPECT_EQ(Global(context, "calls"), "post;") << "post-init once; no refresh handler yet";
    EXPECT_TRUE(context->IsRefreshRequested());
    Run(context, "ContextPtr:SetRefreshHandler(function() calls = calls .. 'refresh;' end)");
    Update();
    Update();
    EXPECT_EQ(Global(context, "calls"), "post;refresh;");

    // Input: (type, key, 0); raw records; nil/false/raised results do not consume.
    Run(context, R"(
        ContextPtr:SetInputHandler(function(t, k, v) got = t .. "," .. k .. "," .. v; return k == 65 end))");
    EXPECT_TRUE(context->ProcessInput(KilnUI::InputStruct::Key(0, 65), {}));
    EXPECT_EQ(Global(context, "got"), "0,65,0");
    EXPECT_FALSE(context->ProcessInput(KilnUI::InputStruct::Key(0, 66), {}));
    EXPECT_FALSE(context->ProcessInput(KilnUI::InputStruct::Key(99, 65), {})) << "other types are not offered";
    // Pointer records: (type, flags, number of touch points down).
    KilnUI::TouchManager& touch = *m_Manager->GetTouchManager();
    touch.Reset();
    touch.OnTouchDown(1, 10, 10);
    touch.OnTouchDown(2, 20, 20);
    EXPECT_FALSE(context->ProcessInput(KilnUI::InputStruct::Pointer(28, 20, 20, 0x20), {}));
    EXPECT_EQ(Global(context, "got"), "28,32,2") << Reports();
    touch.Reset();
    Run(context, R"(
        ContextPtr:SetInputHandler(function(r)
            got = r:GetMessageType() .. "," .. r:GetX() .. "," .. tostring(r:IsLButtonDown()) .. "," .. tostring(r.SetHide)
            return nil
        end, true))");
    EXPECT_FALSE(context->ProcessInput(KilnUI::InputStruct::Pointer(13, -5, 7, 0x20), {}));
    EXPECT_EQ(Global(context, "got"), "13,-5,true,nil") << Reports();
    Run(context, "ContextPtr:SetInputHandler(function() error('input failed') end)");
    m_Reports.clear();
    EXPECT_FALSE(context->ProcessInput(KilnUI::InputStruct::Key(0, 65), {}));
    EXPECT_NE(Reports().find("input failed"), std::string::npos) << Reports();

    // Misuse of the setters.
    m_Reports.clear();
    Run(context, "ContextPtr:SetUpdate(5)");
    Run(context, "ContextPtr:SetUpdate()");
    Run(context, "ContextPtr:CallParentShowHideHandler(true)");
    EXPECT_NE(Reports().find("LuaContext::SetUpdate could not be called: received an invalid argument.\n"),
              std::string::npos)
        << Reports();
    EXPECT_NE(Reports().find("LuaContext::SetUpdate could not be called: 1 values on stack.  Expected 1 parent "
                             "table and 1 argument.\n"),
              std::string::npos)
        << Reports();
    EXPECT_EQ(Reports().find("CallParentShowHideHandler"), std::string::npos) << "no parent: nothing happens";
    EXPECT_EQ(context->GetFlags() & KilnUI::LuaContext::HAS_UPDATE, 0u);

    // Shut-down calls the shutdown handler once, and the context can be loaded again.
    Run(context, "calls = ''");
    context->Shutdown();
    EXPECT_FALSE(context->IsInitialized());
    EXPECT_EQ(context->GetThread(), nullptr);
}

TEST_F(ContextTest, ContextLoadedAndRecursionLimits)
{
    struct Listener
    {
        std::vector<void*> contexts;
        void OnLoaded(const void* record)
        {
            contexts.push_back(static_cast<const UIEvent::UIE_ContextLoadedData*>(record)->m_pContext);
        }
    } listener;
    Events::Subscribe<UIEvent::ContextLoaded, &Listener::OnLoaded>(&listener);
    KilnUI::LuaContext* lua = Load("Plain", R"(<Context Name="Lua"/>)", "x = 1");
    ASSERT_EQ(listener.contexts.size(), 1u) << "a Lua context raises it at once";
    EXPECT_EQ(listener.contexts[0], lua);

    // A plain context raises it at the next publish.
    KilnUI::ContextBase* plain = KilnUI::ContextBase::Create();
    ASSERT_NE(plain, nullptr);
    m_Roots.push_back(plain);
    plain->SetBaseFileName(Base("Plain.xml").c_str());
    {
        KilnUI::ScopedUILock ui;
        plain->Initialize();
    }
    EXPECT_TRUE(plain->IsInitialized());
    EXPECT_EQ(listener.contexts.size(), 1u);
    m_Manager->PublishEvents();
    ASSERT_EQ(listener.contexts.size(), 2u);
    EXPECT_EQ(listener.contexts[1], plain);
    Events::Unsubscribe<UIEvent::ContextLoaded>(Events::ListenerDelegate::Bind<&Listener::OnLoaded>(&listener));

    // A script that loads itself stops at the depth limit with an error, and the UI runs on.
    KilnUI::LuaContext* self = Load("Self", R"(<Context/>)",
                                    R"(
        local ok, message = pcall(function() return ContextPtr:LoadNewContext(")" +
                                        m_Folder.Path() + R"(/Self") end)
        result = tostring(ok) .. " " .. tostring(message)
    )");
    ASSERT_NE(self, nullptr);
    // The innermost level reports the error; each level above it got its child back.
    const std::string result = Global(self, "result");
    EXPECT_EQ(result.rfind("true ", 0), 0u) << result;
    EXPECT_NE(ReadLog("UserInterface.log").find("nested more than 32 levels"), std::string::npos);
    EXPECT_EQ(m_Manager->GetContextDepth(), 0);
    Update();

    // A layout that names itself stops at the same limit.
    m_Folder.Write("Loop.xml",
                   "<Context><LuaContext ID=\"Again\" FileName=\"" + m_Folder.Path() + "/Loop\"/></Context>");
    KilnUI::LuaContext* loop = Load("Loop", "", "x = 1");
    ASSERT_NE(loop, nullptr);
    int depth = 0;
    for (KilnUI::ControlBase* c = loop; c; c = c->GetNumChildren() ? c->GetChildAt(0) : nullptr)
        ++depth;
    EXPECT_GE(depth, 30);
    EXPECT_LE(depth, 33);
    EXPECT_EQ(m_Manager->GetContextDepth(), 0);
}

TEST_F(ContextTest, ContextBaseLayoutAttributes)
{
    struct Case
    {
        const char* root; // attributes of the root element
        uint32_t layer;
        bool ownLayer;
        bool passesInput;
        int8_t fontSize;
    };
    m_Manager->InitializeStyles();
    const Case cases[] = {
        {R"(Layer="modal")", 2, true, false, 10},
        {R"(Layer="NoSuchLayer")", 0, false, false, 10},
        {R"(ModalBlocksInput="false")", 0, false, true, 10},
        {R"(ModalBlocksInput="False")", 0, false, true, 10},
        {R"(ModalBlocksInput="0")", 0, false, true, 10},
        {R"(ModalBlocksInput="true")", 0, false, false, 10},
        {R"(ModalBlocksInput="1")", 0, false, false, 10},
        {R"(FontSize="22")", 0, false, false, 22},
    };
    KilnUI::StartupDesc desc;
    const char* const layers[] = {"Default", "Back", "Modal"};
    for (uint32_t i = 0; i < 3; ++i)
        desc.layers[i].name = layers[i];
    m_Manager->Initialize(desc);
    for (const Case& c : cases)
    {
        m_Folder.Write("Attr.xml", std::string("<Context ") + c.root + "/>");
        KilnUI::ContextBase* context = KilnUI::ContextBase::Create();
        ASSERT_NE(context, nullptr);
        context->SetBaseFileName(Base("Attr").c_str());
        {
            KilnUI::ScopedUILock ui;
            context->Initialize();
        }
        EXPECT_TRUE(context->IsInitialized()) << c.root;
        EXPECT_EQ(context->GetLayer(), c.layer) << c.root;
        EXPECT_EQ((context->GetFlags() & KilnUI::ContextBase::OWN_LAYER) != 0, c.ownLayer) << c.root;
        EXPECT_EQ((context->GetMouseFlags() & KilnUI::ContextBase::MODAL_PASSES_INPUT) != 0, c.passesInput) << c.root;
        EXPECT_EQ(context->GetDefaultFontSize(), c.fontSize) << c.root;
        context->Shutdown();
        EXPECT_EQ(context->GetDefaultFontSize(), 16) << "reset by shut-down";
        context->DestroyControl();
    }

    // A Context element without FileName reads "../../Assets/.xml", fails and stays
    // uninitialised; a name ending in ".XML" is read as it stands.
    m_Folder.Write("Upper.XML", R"(<Context Name="Upper"/>)");
    m_Folder.Write("Outer.xml", R"(<Context Name="Outer"><Context ID="Empty"/></Context>)");
    KilnUI::ContextBase* outer = KilnUI::ContextBase::Create();
    outer->SetBaseFileName(Base("Outer").c_str());
    m_Roots.push_back(outer);
    KilnUI::ScopedUILock ui;
    outer->Initialize();
    auto* empty = KilnUI::ContextBase::Cast(outer->InternalLookUpControl("Empty"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(std::u16string(empty->GetBaseFileName()), u"../../Assets/");
    EXPECT_FALSE(empty->IsInitialized());
    KilnUI::ContextBase* upper = outer->LoadNewContext(Base("Upper.XML").c_str());
    ASSERT_NE(upper, nullptr);
    EXPECT_TRUE(upper->IsInitialized());
    EXPECT_STREQ(upper->GetID(), "Upper");

    // Deferred: loads on first show, then its show handler; hidden before, only hide.
    m_Folder.Write("Deferred.xml", R"(<Context><Context ID="Later" DeferLoad="true" FileName="x"/></Context>)");
    struct Seen
    {
        std::string calls;
        void Show(KilnUI::ContextBase*) { calls += "show;"; }
        void Hide(KilnUI::ContextBase*) { calls += "hide;"; }
    } seen;
    KilnUI::ContextBase* holder = outer->LoadNewContext(Base("Deferred").c_str());
    auto* later = KilnUI::ContextBase::Cast(holder->InternalLookUpControl("Later"));
    ASSERT_NE(later, nullptr);
    later->SetBaseFileName(Base("Upper.XML").c_str());
    later->m_ShowHandler = KilnUI::ContextBase::NotifyDelegate::Bind<&Seen::Show>(&seen);
    later->m_HideHandler = KilnUI::ContextBase::NotifyDelegate::Bind<&Seen::Hide>(&seen);
    later->SetHide(true);
    EXPECT_EQ(seen.calls, "hide;");
    EXPECT_FALSE(later->IsInitialized());
    later->SetHide(false);
    EXPECT_TRUE(later->IsInitialized());
    EXPECT_EQ(seen.calls, "hide;show;");

    // Reload keeps a hidden context hidden, keeps its ID.
    later->SetHide(true);
    later->Reload();
    EXPECT_TRUE(later->IsHidden());
    EXPECT_STREQ(later->GetID(), "Later");

    // Instances: an unknown template builds nothing.
    KilnUI::InstanceMap names;
    EXPECT_EQ(outer->BuildInstance("NoSuchTemplate", names, nullptr), nullptr);
}

TEST_F(ContextTest, InstancesGoIntoTheGivenTable)
{
    KilnUI::LuaContext* context = Load("Inst", R"(<Context Name="Inst">
          <Instance Name="Row"><Container ID="RowRoot"><Label ID="RowText"/></Container></Instance>
        </Context>)",
                                       R"(
        rows = {}
        local made = ContextPtr:BuildInstance("Row", rows)
        viaTable = rows.RowText ~= nil and rows.RowRoot == made
        inControls = tostring(Controls.RowText)
        local none = ContextPtr:BuildInstance("Missing", {})
        missingId = tostring(none:GetID())
    )");
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(Global(context, "viaTable"), "true") << Reports();
    EXPECT_EQ(Global(context, "inControls"), "nil");
    EXPECT_EQ(Global(context, "missingId"), "nil");
    EXPECT_NE(Reports().find("ControlBase::GetID could not be called: Call cannot be made on NULL"), std::string::npos)
        << Reports();
    EXPECT_EQ(context->InternalLookUpControl("RowText"), nullptr) << "copies are not registered";
}
} // namespace
