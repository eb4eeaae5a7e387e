// Native-module contexts: the module beside the program is copied and loaded, its exports
// bound to the context's handlers; layouts of mods never load one; failures are logged.
#include "ContextTestSupport.h"

#include "KilnUI/Contexts/DLLContext.h"
#include "KilnUI/Manager/InputStruct.h"

#include <dlfcn.h>

#include <fstream>

namespace
{
// The modules append to this list through DLLContextProbeRecord and the probe control appends
// directly, so comparing the whole vector checks the order between module and controls as well as
// the calls themselves. The list is static and outlives each test, which is why TearDown empties
// it.
std::vector<std::string>& ProbeCalls()
{
    static std::vector<std::string> calls;
    return calls;
}
} // namespace

// Called by the test modules.
extern "C" __attribute__((visibility("default"))) void DLLContextProbeRecord(const char* what)
{
    // The text is copied into a std::string, so an entry stays readable after the module that
    // passed the pointer has been unloaded.
    ProbeCalls().push_back(what);
}

namespace DLLContextTests
{
// Records its updates and input; consumes input when told to.
class ProbeControl : public KilnUI::ControlBase
{
public:
    void Update(float dt) override
    {
        ProbeCalls().push_back("control update");
        KilnUI::ControlBase::Update(dt);
    }
    bool ProcessInput(const KilnUI::InputStruct&, const ZhqVector2&) override
    {
        ProbeCalls().push_back("control input");
        return consume;
    }
    // While false, the control still records the input but declines it, which leaves it for the
    // module.
    bool consume = false;
};

class DLLContextTest : public KilnUITest::ContextTest
{
protected:
    // The probe is a member of the fixture, not a heap object, so it leaves the tree before the
    // context is unloaded. A test that destroys its context itself sets m_pContext to null to skip
    // this.
    void TearDown() override
    {
        if (m_pContext)
        {
            m_pContext->RemoveChild(&m_Probe);
            Unload(m_pContext);
        }
        // Cleared after the unload, because shutting a module down can add entries of its own.
        ProbeCalls().clear();
        ContextTest::TearDown();
    }
    // A DLLContext over the layout `name` (written first), with the probe control as a child.
    KilnUI::DLLContext* Open(const std::string& name)
    {
        WriteFiles(name, R"(<Context Name="Native"/>)", "");
        m_pContext = KilnUI::DLLContext::Create();
        if (!m_pContext)
            return nullptr;
        // The lock covers the whole set-up. The base name has to be set before Initialize, which
        // looks for the layout and the module by it.
        KilnUI::ScopedUILock ui;
        m_pContext->SetBaseFileName(Base(name).c_str());
        m_pContext->Initialize();
        m_pContext->AddChild(&m_Probe);
        return m_pContext;
    }
    static std::string ProgramFolderOf(const std::string& modulePath)
    {
        // The slash is kept: "/a/b.so" gives "/a/". Without a slash, npos + 1 wraps to 0 and the
        // result is empty.
        return modulePath.substr(0, modulePath.rfind('/') + 1);
    }

    KilnUI::DLLContext* m_pContext = nullptr;
    ProbeControl m_Probe;
};

TEST_F(DLLContextTest, UpdateOnlyModuleRunsBeforeTheControls)
{
    // A copy left by an earlier run (here: not even a module) is replaced before the load.
    const std::string folder = ProgramFolderOf(KILNUI_ACCESSORS_PLUGIN_PATH);
    const std::string copy = folder + "DllProbeUpdate_Linux64_FinalRelease_o.so";
    // The temporary stream closes at the end of this statement, so the stale bytes are on disk
    // before Open loads the module.
    std::ofstream(copy) << "stale";
    KilnUI::DLLContext* context = Open("DllProbeUpdate");
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->GetType(), KilnUI::ControlBase::TYPE_DLL_CONTEXT);
    ASSERT_TRUE(context->HasModule()) << ReadLog("UserInterface.log");
    // The reported path is that of the module itself, without the "_o" of the loaded copy.
    EXPECT_EQ(context->GetModulePath(), folder + "DllProbeUpdate_Linux64_FinalRelease.so");
    EXPECT_NE(ReadLog("UserInterface.log").find("does not export Initialize, ShutDown, ProcessInput, OnHide, OnShow"),
              std::string::npos);
    context->Update(0.1f);
    context->Update(0.1f);
    // Neither handler is exported by this module, so these two calls must leave no entry in the
    // record.
    context->CallShowHandler();
    context->CallHideHandler();
    EXPECT_EQ(ProbeCalls(),
              (std::vector<std::string>{"module update", "control update", "module update", "control update"}));
    const KilnUI::InputStruct key = KilnUI::InputStruct::Key(1, 65);
    EXPECT_FALSE(context->ProcessInput(key, KilnUI::ControlBase::NO_OFFSET)) << "no input export";
}

TEST_F(DLLContextTest, FullModuleGetsUnconsumedInputAndIsFreedOnce)
{
    KilnUI::DLLContext* context = Open("DllProbeFull");
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(context->HasModule()) << ReadLog("UserInterface.log");
    EXPECT_EQ(ProbeCalls(), (std::vector<std::string>{"module initialize"}));
    ProbeCalls().clear();

    const KilnUI::InputStruct key = KilnUI::InputStruct::Key(1, 65);
    m_Probe.consume = true;
    EXPECT_TRUE(context->ProcessInput(key, KilnUI::ControlBase::NO_OFFSET));
    EXPECT_EQ(ProbeCalls(), (std::vector<std::string>{"control input"})) << "consumed input stays with the controls";
    ProbeCalls().clear();
    m_Probe.consume = false;
    // The control declines this time, so the true result can only come from the module's input
    // export.
    EXPECT_TRUE(context->ProcessInput(key, KilnUI::ControlBase::NO_OFFSET));
    EXPECT_EQ(ProbeCalls(), (std::vector<std::string>{"control input", "module input"}));
    ProbeCalls().clear();

    // Built while the module is still loaded, since the check after the shut-down needs the name
    // of the copy.
    const std::string copy = ProgramFolderOf(context->GetModulePath()) + "DllProbeFull_Linux64_FinalRelease_o.so";
    {
        KilnUI::ScopedUILock ui;
        m_pContext->RemoveChild(&m_Probe);
        m_Manager->RemoveRootContext(context);
        context->Shutdown();
    }
    EXPECT_EQ(ProbeCalls(), (std::vector<std::string>{"module hide", "module shutdown"}));
    EXPECT_FALSE(context->HasModule());
    // RTLD_NOLOAD returns a handle only for a library that is already resident, so null shows that
    // the copy was really released and the check loads nothing itself.
    EXPECT_EQ(dlopen(copy.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "freed at shut-down";
    context->DestroyControl();
    m_pContext = nullptr;
    EXPECT_EQ(ProbeCalls().size(), 2u) << "nothing more on destruction";
}

TEST_F(DLLContextTest, ModLayoutsAndMissingModulesLoadNothing)
{
    // The folder and the mod root must exist before Open. The layout is named after a module that
    // loads in the test above, so its absence here comes from the mod rule.
    std::filesystem::create_directories(m_Folder.Path() + "/mods");
    m_Manager->AddModRoot(Base("mods").c_str());
    KilnUI::DLLContext* context = Open("mods/DllProbeFull");
    ASSERT_NE(context, nullptr);
    EXPECT_FALSE(context->HasModule());
    EXPECT_TRUE(ProbeCalls().empty());
    EXPECT_NE(ReadLog("UserInterface.log").find("is a mod's layout; its native module is not loaded"),
              std::string::npos)
        << ReadLog("UserInterface.log");
    {
        KilnUI::ScopedUILock ui;
        context->RemoveChild(&m_Probe);
    }
    // Open overwrites m_pContext and adds the same probe again, so the first context has to be
    // gone by then; TearDown sees only the second.
    Unload(context);

    context = Open("NoSuchModule");
    ASSERT_NE(context, nullptr);
    EXPECT_FALSE(context->HasModule());
    EXPECT_NE(ReadLog("UserInterface.log").find("NoSuchModule_Linux64_FinalRelease.so' not found"), std::string::npos);
    context->Update(0.1f);
    EXPECT_EQ(ProbeCalls(), (std::vector<std::string>{"control update"})) << "a plain context without a module";
}
} // namespace DLLContextTests
