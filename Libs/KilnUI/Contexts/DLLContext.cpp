/*
 * Runs a UI context whose behaviour is supplied by a shared library named after the layout.
 * Initialize finds the library beside the program, copies it, loads the copy and binds its
 * exports, and only then lets the base context initialize. From there the base class drives the
 * handlers, which pass through the OnModule methods to the exported functions. A step that fails
 * is logged and leaves the context without a module. Teardown runs the other way round: the base
 * shuts down while the library is still loaded, then the handlers are cleared and the library is
 * freed.
 */
#include "KilnUI/Contexts/DLLContext.h"

#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/UILog.h"
#include "KilnUI/Manager/UIManager.h"
#include "Platform/File.h"
#include "Platform/FileOps.h"
#include "Platform/Module.h"
#include "Platform/Utf.h"

#include <new>
#include <unistd.h>

namespace KilnUI
{
namespace
{
constexpr const char* kModuleSuffix = "_Linux64_FinalRelease";

// The program's own folder with a trailing '/', empty when unknown.
const std::string& ProgramFolder()
{
    // Worked out once, on the first call, and kept for the life of the program; an empty result is
    // kept as well.
    static const std::string folder = [] {
        char buffer[4096];
        // readlink writes no terminating zero, so the string below is built from the returned
        // length.
        const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
        if (length <= 0)
            return std::string();
        const std::string path(buffer, static_cast<size_t>(length));
        const size_t slash = path.rfind('/');
        // Keeps the slash, so a file name can be appended directly: "/opt/app/bin/tool" gives
        // "/opt/app/bin/".
        return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    }();
    return folder;
}

// The text after the last '/' or '\'.
std::string LastComponent(const std::string& path)
{
    const size_t separator = path.find_last_of("/\\");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}
} // namespace

// Gives null when the manager refuses another context, when the allowance is used up or when the
// cache has no memory. The allowance is taken before the memory, so the path without memory has to
// give it back.
DLLContext* DLLContext::Create()
{
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    if (manager && !manager->MayBuildContext())
        return nullptr;
    if (!KilnUI_UIManager::TakeContextAllowance())
        return nullptr;
    void* memory = GetClassCache(CacheId::DLLContext).Take(sizeof(DLLContext));
    if (!memory)
    {
        KilnUI_UIManager::ReturnContextAllowance();
        return nullptr;
    }
    auto* context = ::new (memory) DLLContext();
    // Marks the object as one that holds an allowance; DestroyControl returns the allowance only
    // for these.
    context->SetFlags(POOLED);
    return context;
}

DLLContext::DLLContext()
{
    m_eType = TYPE_DLL_CONTEXT;
}

DLLContext::~DLLContext()
{
    // The module is released after the base shutdown, because handlers that the base may still
    // call lead into the module's code.
    ContextBase::Shutdown();
    ReleaseModule();
}

void DLLContext::DestroyControl()
{
    // Read before the destruction, since the flags belong to the object that is about to go.
    const bool pooled = (m_uFlags & POOLED) != 0;
    DestroyAndReturn(GetClassCache(CacheId::DLLContext));
    if (pooled)
        KilnUI_UIManager::ReturnContextAllowance();
}

void DLLContext::Initialize()
{
    // A deferred context stops here with neither module nor layout loaded.
    if (m_uFlags & DEFERRED)
        return;
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    const int32_t previousCursor = manager ? manager->SetUICursor(1) : 0;
    // The handlers have to be bound before the base initialization, so that they are in place when
    // it runs.
    LoadModule();
    ContextBase::Initialize();
    if (manager)
        manager->SetUICursor(previousCursor);
}

void DLLContext::Shutdown()
{
    ContextBase::Shutdown();
    ReleaseModule();
}

bool DLLContext::ProcessInput(const InputStruct& input, const ZhqVector2& position)
{
    // The input delegate carries only the input record. The position is kept here so that
    // OnModuleInput can hand it to the module as the offset.
    m_InputOffset = position;
    return ContextBase::ProcessInput(input, position);
}

// Each early return leaves m_pModule null, so HasModule is false. Once the path has been built,
// m_ModulePath keeps it even when loading fails, which lets a caller report what was looked for.
void DLLContext::LoadModule()
{
    // A repeated Initialize must first let go of the module it loaded before, handlers included.
    ReleaseModule();
    m_ModulePath.clear();
    const std::string layout = Platform::Utf16ToUtf8(GetBaseFileName());
    // Only the folder is dropped, not an extension: "../../Assets/UI/Main" gives "Main", and the
    // module is then "Main_Linux64_FinalRelease.so".
    const std::string name = LastComponent(layout);
    if (name.empty())
    {
        LogUI(" DLLContext: no layout name to find a native module by\r\n");
        return;
    }
    // Layouts of mods may not bring native code with them.
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    // Asks where the layout itself resolves to, after redirection, because that decides whether it
    // belongs to a mod. Passing false adds ".xml" only when the name does not have it yet.
    FileSystem::PathBuffer resolved;
    if (manager && ResolveContentPath(u".xml", false, resolved) && manager->IsInsideModRoots(resolved.c_str()))
    {
        LogUI(" DLLContext: '%s' is a mod's layout; its native module is not loaded\r\n", layout.c_str());
        return;
    }
    const std::string base = ProgramFolder() + name + kModuleSuffix;
    m_ModulePath = base + ".so";
    const std::string copy = base + "_o.so";
    // The limit is tested on the copy's path, the longer of the two: "_o.so" adds five characters
    // to the base and ".so" three.
    if (ProgramFolder().empty() || copy.size() > kMaxModulePath)
    {
        LogUI(" DLLContext: no usable module path for '%s'\r\n", layout.c_str());
        return;
    }
    if (!Platform::FileExists(m_ModulePath.c_str()))
    {
        LogUI(" DLLContext: native module '%s' not found\r\n", m_ModulePath.c_str());
        return;
    }
    // The copy is what gets loaded, so the module itself can be rebuilt while the program runs.
    if (Platform::FileExists(copy.c_str()) && Platform::DeleteFile(copy.c_str()) != Platform::IO_OK)
        LogUI(" DLLContext: the old copy '%s' could not be deleted\r\n", copy.c_str());
    // A failed delete above is only logged; the result of this copy decides whether loading goes
    // on.
    if (Platform::CopyFile(m_ModulePath.c_str(), copy.c_str(), false) != Platform::IO_OK)
    {
        LogUI(" DLLContext: native module '%s' could not be copied to '%s'\r\n", m_ModulePath.c_str(), copy.c_str());
        return;
    }
    m_pModule = Platform::LoadLibraryA(copy.c_str());
    if (!m_pModule)
    {
        LogUI(" DLLContext: native module '%s' could not be loaded\r\n", copy.c_str());
        return;
    }
    // An export that is not found gives a null pointer, which the binding below sorts out.
    m_pfnInitialize = reinterpret_cast<DLLContextInitializeFn>(Platform::GetProcAddress(m_pModule, "Initialize"));
    m_pfnShutDown = reinterpret_cast<DLLContextNotifyFn>(Platform::GetProcAddress(m_pModule, "ShutDown"));
    m_pfnUpdate = reinterpret_cast<DLLContextUpdateFn>(Platform::GetProcAddress(m_pModule, "Update"));
    m_pfnInput = reinterpret_cast<DLLContextInputFn>(Platform::GetProcAddress(m_pModule, "ProcessInput"));
    m_pfnHide = reinterpret_cast<DLLContextNotifyFn>(Platform::GetProcAddress(m_pModule, "OnHide"));
    m_pfnShow = reinterpret_cast<DLLContextNotifyFn>(Platform::GetProcAddress(m_pModule, "OnShow"));
    std::string missing;
    // Binds a handler when its export exists, otherwise clears it and notes the name. A module
    // without "Update" and "OnHide" is logged as missing "Update, OnHide" and still runs with the
    // rest.
    const auto bind = [&missing](bool present, const char* exportName, auto& handler, auto delegate) {
        if (present)
            handler = delegate;
        else
        {
            handler.Clear();
            missing += missing.empty() ? exportName : std::string(", ") + exportName;
        }
    };
    bind(m_pfnInitialize != nullptr, "Initialize", m_InitHandler,
         InitDelegate::Bind<&DLLContext::OnModuleInitialize>(this));
    bind(m_pfnShutDown != nullptr, "ShutDown", m_ShutdownHandler,
         NotifyDelegate::Bind<&DLLContext::OnModuleShutdown>(this));
    bind(m_pfnUpdate != nullptr, "Update", m_UpdateHandler, UpdateDelegate::Bind<&DLLContext::OnModuleUpdate>(this));
    bind(m_pfnInput != nullptr, "ProcessInput", m_InputHandler, InputDelegate::Bind<&DLLContext::OnModuleInput>(this));
    bind(m_pfnHide != nullptr, "OnHide", m_HideHandler, NotifyDelegate::Bind<&DLLContext::OnModuleHide>(this));
    bind(m_pfnShow != nullptr, "OnShow", m_ShowHandler, NotifyDelegate::Bind<&DLLContext::OnModuleShow>(this));
    if (!missing.empty())
        LogUI(" DLLContext: native module '%s' does not export %s\r\n", m_ModulePath.c_str(), missing.c_str());
}

void DLLContext::ReleaseModule()
{
    // Makes repeated calls harmless, as happens when Shutdown is followed by the destructor.
    if (!m_pModule)
        return;
    // The handlers call into the module: none may outlive it.
    m_UpdateHandler.Clear();
    m_InputHandler.Clear();
    m_ShowHandler.Clear();
    m_HideHandler.Clear();
    m_InitHandler.Clear();
    m_ShutdownHandler.Clear();
    Platform::FreeLibrary(m_pModule);
    m_pModule = nullptr;
    // These addresses lie in the freed library. With them null, the OnModule methods do nothing.
    m_pfnInitialize = nullptr;
    m_pfnShutDown = nullptr;
    m_pfnUpdate = nullptr;
    m_pfnInput = nullptr;
    m_pfnHide = nullptr;
    m_pfnShow = nullptr;
}

void DLLContext::OnModuleInitialize(KilnUI_UIManager* manager)
{
    if (m_pfnInitialize)
        m_pfnInitialize(this, manager);
}

// The exported function takes no arguments, so the context given by the delegate is dropped.
void DLLContext::OnModuleShutdown(ContextBase*)
{
    if (m_pfnShutDown)
        m_pfnShutDown();
}

void DLLContext::OnModuleUpdate(float dt)
{
    if (m_pfnUpdate)
        m_pfnUpdate(dt);
}

bool DLLContext::OnModuleInput(const InputStruct& input)
{
    // Without an export the input counts as not consumed. The offset is passed by address and is
    // the one stored by the latest ProcessInput.
    return m_pfnInput && m_pfnInput(&input, &m_InputOffset);
}

void DLLContext::OnModuleHide(ContextBase*)
{
    if (m_pfnHide)
        m_pfnHide();
}

void DLLContext::OnModuleShow(ContextBase*)
{
    if (m_pfnShow)
        m_pfnShow();
}
} // namespace KilnUI
