#pragma once
// The UI manager: the root object of the UI framework (one per process). It owns the root
// contexts, the global-update list, the style documents, colours and screen metrics and the
// render layers, starts up from a StartupDesc, updates once per frame and shuts down in a
// fixed order. Drawing, fonts, input routing, textures and the helper managers (tooltips,
// touch, tutorial overlay, icons) are not here yet: their members are stand-ins, gathered in
// UIManagerStandIns.cpp, which also says what replaces each.
#include "KilnUI/Manager/Colors.h"
#include "KilnUI/Manager/Localize.h"
#include "KilnUI/Manager/ScreenMetrics.h"
#include "KilnUI/Manager/StyleDocs.h"
#include "KilnUI/Manager/UITextureLoader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace AppHost
{
struct HostEvent;
}

namespace Graphics
{
class CommandStream;
}

namespace XML
{
class Element;
}

namespace KilnUI
{
class ContextBase;
class ControlBase;
class IUIObjectCache;
class UIStringBase;
struct MemBlockArray;
class TutorialManager;


// What the application hands to Initialize (read once).
struct StartupDesc
{
    static constexpr uint32_t kNumLayers = 8;
    struct Layer
    {
        const char* name = nullptr; // at most 63 characters are kept
        Graphics::CommandStream* stream = nullptr;
    };
    Layer layers[kNumLayers];
    uint32_t screenWidth = 0; // used only when width and height are both non-zero
    uint32_t screenHeight = 0;
    float pixelScale = 1.0f;
    uint32_t cursor3D = 0; // non-zero: the world cursor
    uint32_t defaultLayer = 0;
    uint32_t modalLayer = 0;
    uint32_t tutorialLayer = 0;
    uint32_t numpadLayer = 0;
    uint32_t dragLayer = 0;
    uint32_t debugLayer = 0; // 8 or more: the default layer
    uint32_t touchPoints = 0; // 0 or 1: mouse input
    uint32_t digitizerFlags = 0; // pen bits 0x4 integrated, 0x8 external
    IUITextureLoader* textureLoader = nullptr; // null: the manager owns a default loader
};

class KilnUI_UIManager
{
public:
    // Manager flags.
    static constexpr uint32_t kFlagHideWorldAnchors = 0x1;
    static constexpr uint32_t kFlagWorldCursor = 0x4;
    static constexpr uint32_t kFlagMouseOverWorld = 0x8;
    static constexpr uint32_t kFlagDrawControlBounds = 0x10;
    static constexpr uint32_t kFlagClearPrimaryTarget = 0x20;
    static constexpr uint32_t kFlagHotLoad = 0x40;
    static constexpr uint32_t kFlagClipCursor = 0x80; // the application's cursor clip
    static constexpr uint32_t kFlagMouseInput = 0x100;
    static constexpr uint32_t kFlagTouch = 0x200;
    static constexpr uint32_t kFlagRendererReady = 0x800;
    static constexpr uint32_t kFlagInitialized = 0x1000;
    static constexpr uint32_t kFlagLogMemory = 0x2000;
    static constexpr uint32_t kFlagColorRGBA = 0x4000;
    static constexpr uint32_t kFlagOwnsTextureLoader = 0x8000;
    static constexpr uint32_t kFlagTutorialMode = 0x10000;
    static constexpr uint32_t kFlagPopupQueueDisabled = 0x20000;
    static constexpr uint32_t kFlagHideAll = 0x40000;

    // Layer indices, in the order they are stored.
    enum LayerIndex : uint32_t
    {
        kDebugLayer,
        kNumpadLayer,
        kDragLayer,
        kTutorialLayer,
        kModalLayer,
        kDefaultLayer,
        kNumLayerIndices
    };

    // Registers the UI events (once per process) and writes the start-up line of the UI log.
    KilnUI_UIManager();
    // Writes the closing line of the UI log and frees the UI memory blocks: every pooled object
    // must be destroyed by then.
    virtual ~KilnUI_UIManager();

    // The global UI manager (not owned).
    static KilnUI_UIManager* GetGlobal();
    static void SetGlobal(KilnUI_UIManager* manager);
    static void SetDefaultDebugContextName(const char* name);

    // ---- Life cycle.
    // Once (a second call does nothing); false when the renderer pieces fail.
    virtual bool Initialize(const StartupDesc& desc);
    virtual bool InitializeRenderer();
    virtual void Shutdown();
    virtual void StartupGame();
    virtual void ShutdownGame();
    virtual void SetAppFocus(bool focus);
    virtual void UpdateIsExtendedFont() { m_bExtendedFont = false; }
    virtual bool GetEnableDebugMenu() const { return false; }
    // Publishes the UI event queue; a call made while a publish runs returns at once.
    virtual void PublishEvents();
    virtual void Update(float frameTime);
    // The on-screen number pad (a Lua context); false when it cannot be created.
    virtual bool BuildNumpadControl();
    virtual void SetScreenSize(TZhqInt2 size, float pixelScale);
    virtual void SetPixelScale(float scale);
    float GetPixelScale() const { return m_Screen.GetScreenPixelMultiplier(); }
    // The window size given to SetScreenSize.
    TZhqInt2 GetWindowSize() const { return m_Screen.GetWindowSize(); }
    void SetResolution(int32_t width, int32_t height, float scale);
    void Render(uint64_t target);
    void PostRender();
    void RegisterCursor(const char* file, int32_t id);
    void SelectCursor(int32_t id);
    void UpdateWatcher();
    void ReleaseTextureCache();
    bool LoadFontIcons(const char* path);
    void AddIcons(const char* path);
    void CommitIcons();
    // Keeps the key-down table; takes the input (true) only when a pre-processor does.
    bool HandleInput(const AppHost::HostEvent& event);
    // Functions that see every input before the UI (the automation harness); one returning
    // true consumes the input. Process-wide, main thread only.
    using InputPreProcessor = bool (*)(const AppHost::HostEvent& event);
    static void AddInputPreProcessor(InputPreProcessor function);
    static void RemoveInputPreProcessor(InputPreProcessor function);
    bool IsKeyDown(int32_t keyCode) const;

    // ---- Layouts: the control factory, styles, colours and the screen metrics.
    ControlBase* BuildControl(const XML::Element& element, ContextBase* context);
    ColorTables& GetColors() { return m_Colors; }
    StyleDocs& GetStyles() { return m_Styles; }
    ScreenMetrics& GetScreen() { return m_Screen; }
    // Hot load (a context reload under way): colour sets are redefined by the atlas.
    bool IsHotLoad() const { return (flags & 0x40) != 0; }
    void LoadColorAtlas(const char16_t* path) { m_Colors.LoadColorAtlas(path, IsHotLoad()); }
    void LoadStyleDoc(const char16_t* path) { m_Styles.LoadStyleDoc(path); }
    // Loads the framework's core styles and colour atlas (once, from Initialize).
    virtual void InitializeStyles();
    // No translation here: a copy of the text (the application's manager translates).
    virtual LocalizedString Localize(const char* text) { return LocalizeCopy(text); }
    virtual LocalizedString Localize(const char16_t* text) { return LocalizeCopy(text); }

    // ---- Contexts.
    static constexpr size_t kContextBlockSize = 4296;
    // A block for a control of that size, null when the pool is empty or the size too big.
    void* FindBlock(size_t size, int32_t flags);
    // A Lua context constructed in a block from the pool; null when none is available.
    ContextBase* CreateContextBlock();
    // Destroys a context made in a block and gives the block back to the pool.
    static void ReleaseContextBlock(ContextBase* context);
    // Blocks still available (-1: no limit, the default). Process-wide, for tests.
    static void SetContextBlockCapacity(int32_t blocks);
    static int32_t GetContextBlocksAvailable();
    // The recursive UI lock; only its owner releases it.
    void GetLock();
    void ReleaseLock();
    // A cleared string of at least `length` characters; null above 8,092.
    UIStringBase* AllocateString(size_t length);
    // The memory blocks, objects ever carved from them, and the number of blocks.
    static MemBlockArray& MemBlocks();
    static uint32_t NumControls();
    static uint32_t NumMemBlocks();
    // Caches registered for the allocation report (none of the framework's own).
    static void RegisterObjectCache(IUIObjectCache* cache);
    static uint32_t GetNumCacheObjects();
    static IUIObjectCache* GetCacheObject(uint32_t position);
    // Root contexts, most recently added first; a context is kept once.
    void AddRootContext(ContextBase* context);
    void RemoveRootContext(ContextBase* context);
    size_t GetRootContextCount() const { return m_roots.size(); }
    ContextBase* GetRootContext(size_t position) const
    {
        return position < m_roots.size() ? m_roots[position] : nullptr;
    }
    // Controls updated every frame, in registration order (a control may be listed twice).
    void RegisterForGlobalUpdate(ControlBase* control);
    void UnregisterForGlobalUpdate(ControlBase* control);
    size_t GetGlobalUpdateCount() const { return m_GlobalUpdate.size(); }
    // Controls popped while the modal stack was walked; removed at the next Update.
    void QueueModalPop(ControlBase* control);
    // Drops every entry of a control being destroyed from the per-frame lists.
    void ForgetControl(ControlBase* control);
    void PopAllInterrupts();
    void SetClearPrimaryTarget(bool clear);
    bool GetClearPrimaryTarget() const { return m_clearPrimaryTarget; }
    TutorialManager& GetTutorialManager();

    // The localization layer's language ("en_US"), unless a test set another.
    std::string GetDisplayLanguage() const;
    static void SetDisplayLanguageForTests(const char* language); // null: the layer's again
    // [Language] "EnableSubtitles" of the application options, handed over by the application.
    void SetSubtitlesOption(int32_t value) { m_subtitlesOption = value; }
    // The display language is "pt_BR" (any case), or the subtitles option is set.
    bool SubtitlesNeeded() const;

    // Control lookup answers a recording text control only for these names.
    static void RegisterTestControl(const char* name);
    static bool IsTestControlRegistered(const char* name);
    static void ClearTestControls();

    uint32_t flags = kFlagTouch;
    int32_t GetWidth() const { return m_Screen.GetWindowSize().i; }
    int32_t GetHeight() const { return m_Screen.GetWindowSize().j; }
    // Layers given a stream or a name at Initialize.
    size_t GetLayerCount() const;
    const char* GetLayerName(uint32_t layer) const { return layer < 8 ? m_Layers[layer].name : ""; }
    // -1 (debug, default) or 0 until Initialize.
    int32_t GetLayerIndex(LayerIndex which) const { return m_iLayerIndex[which]; }
    bool IsTouchEnabled() const { return (flags & kFlagTouch) != 0; }
    bool IsMouseInputOn() const { return (flags & kFlagMouseInput) != 0; }
    bool IsHideAll() const { return (flags & kFlagHideAll) != 0; }
    bool IsPopupQueueDisabled() const { return (flags & kFlagPopupQueueDisabled) != 0; }
    bool GetMouseOverWorld() const { return (flags & kFlagMouseOverWorld) != 0; }
    bool IsExtendedFont() const { return m_bExtendedFont; }
    void SetHideWorldAnchors(bool on) { SetFlag(kFlagHideWorldAnchors, on); }
    void SetDrawControlBounds(bool on) { SetFlag(kFlagDrawControlBounds, on); }
    void SetMouseInputOn(bool on) { SetFlag(kFlagMouseInput, on); }
    void SetOccasionallyLogMemory(bool on) { SetFlag(kFlagLogMemory, on); }
    void SetColorFormatRGBA(bool on) { SetFlag(kFlagColorRGBA, on); }
    void DisablePopupQueue(bool on) { SetFlag(kFlagPopupQueueDisabled, on); }
    // The number pad built at Initialize in touch mode, if any.
    ContextBase* GetNumpadContext() const { return m_pNumpadContext; }

    // The glyph cache: a lock taken around a pixel-scale change and the re-raster mark.
    static void LockGlyphCache();
    static void UnlockGlyphCache();
    static void MarkGlyphsForReraster();
    static uint32_t GetRerasterCount();

protected:
    // The periodic reports of the UI log: allocations, and controls for the full one.
    virtual void WriteAllocationReport() {}
    virtual void WriteControlReport() {}
    virtual void CreateToolTipManager(uint32_t layer);

private:
    struct LayerEntry
    {
        Graphics::CommandStream* stream = nullptr;
        char name[64] = {};
    };
    void SetFlag(uint32_t bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); }
    void WriteReportHeader(const char* kind);

    LayerEntry m_Layers[StartupDesc::kNumLayers];
    int32_t m_iLayerIndex[kNumLayerIndices] = {-1, 0, 0, 0, 0, -1};
    float m_fPartialReportTimer = 0.0f;
    float m_fFullReportTimer = 0.0f;
    IUITextureLoader* m_pTextureLoader = nullptr;
    ContextBase* m_pNumpadContext = nullptr;
    ControlBase* m_pNumpadControl = nullptr;
    std::vector<ControlBase*> m_GlobalUpdate;
    std::vector<ControlBase*> m_PendingModalPops;
    std::vector<ControlBase*> m_ModalStack;
    bool m_bExtendedFont = false;
    std::vector<int32_t> m_cursors;
    int32_t m_cursor = -1;
    bool m_keys[256] = {};
    std::vector<ContextBase*> m_roots;
    bool m_clearPrimaryTarget = false;
    int32_t m_subtitlesOption = 0;
    TutorialManager* m_tutorial = nullptr;
    ColorTables m_Colors;
    StyleDocs m_Styles;
    ScreenMetrics m_Screen;
};

} // namespace KilnUI
