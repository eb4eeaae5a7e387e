#pragma once
// The UI manager: the root object of the UI framework (one per process). It owns the root
// contexts, the global-update list, the style documents, colours and screen metrics and the
// render layers, starts up from a StartupDesc, updates once per frame and shuts down in a
// fixed order. It holds the fonts, the textures, the renderer pieces and the helper managers
// (tooltips, touch, tutorial overlay, icons).
#include "KilnUI/Manager/Colors.h"
#include "KilnUI/Manager/Localize.h"
#include "KilnUI/Manager/ScreenMetrics.h"
#include "KilnUI/Manager/StyleDocs.h"
#include "KilnUI/Manager/UITextureLoader.h"
#include "Types/FastDelegate.h"

#include <cstddef>
#include <cstdint>
#include <memory>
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

namespace Font
{
class FontSystem;
class TextRenderer;
} // namespace Font

namespace XML
{
class Element;
}

namespace FileSystem
{
class FileWatcher;
}

namespace LuaSystem
{
class LuaThread;
}

namespace Lua
{
class Table;
}

namespace Types
{
template <typename T> class List;
}

struct lua_State;

namespace KilnUI
{
class ContextBase;
class FontIconTable;
struct FontIcon;
class LuaContext;
class ControlBase;
class EditBoxControl;
struct InputStruct;
class IUIObjectCache;
class UIStringBase;
struct MemBlockArray;
class TutorialManager;
class ToolTipManager;
class TouchManager;
class DebugContext;
class TextControl;
class UITextureInfo;
class IExternalRenderer;
class ICameraMatrixSource;
class RenderControl;
struct DirectRenderData;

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
    uint32_t debugLayer = 0;                   // 8 or more: the default layer
    uint32_t touchPoints = 0;                  // 0 or 1: mouse input
    uint32_t digitizerFlags = 0;               // pen bits 0x4 integrated, 0x8 external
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
    // The console layout's path (empty or null: the default layout).
    static void SetDebugContextPath(const char16_t* path);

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
    // Raises FrameGlobalsUpdated at once (the application's UI job, once per frame, after the
    // world view's state is published).
    void PublishFrameGlobalsUpdated();
    // The icon index of a name: the framework keeps no index, so every name gives 0 and true.
    bool GetIconIndexByName(const char* name, size_t length, uint32_t& index) const;
    bool GetIconIndexByName(const char* name, uint32_t& index) const;
    virtual void Update(float frameTime);
    // The on-screen number pad (a Lua context); false when it cannot be created.
    virtual bool BuildNumpadControl();
    virtual void SetScreenSize(TZhqInt2 size, float pixelScale);
    virtual void SetPixelScale(float scale);
    float GetPixelScale() const { return m_Screen.GetScreenPixelMultiplier(); }
    // The window size given to SetScreenSize.
    TZhqInt2 GetWindowSize() const { return m_Screen.GetWindowSize(); }
    void SetResolution(int32_t width, int32_t height, float scale);
    void UpdateWatcher();
    // Adds the icons of a font-icon list (a path below the content folders) to the table.
    bool LoadFontIcons(const char* path);
    // The font icon of an upper-cased, hashed name (FontIconTable::HashIconName).
    bool FindFontIcon(uint32_t nameHash, FontIcon& out) const;
    const FontIconTable* GetFontIcons() const { return m_pFontIcons; }

    // ---- Input (Manager/InputRouting.cpp). Main thread only.
    // Routes one translated record; true when the UI took it.
    virtual bool ProcessInput(const InputStruct& input);
    // The edit box that receives keys and characters first; the old one loses the focus.
    void SetKeyboardFocus(EditBoxControl* control);
    EditBoxControl* GetKeyboardFocus() const { return m_pKeyboardFocus; }
    // The pointer in UI pixels, kept current by the input translation.
    struct MouseState
    {
        ZhqVector2 position;
        ZhqVector2 lastPosition;
        ZhqVector2 delta;           // last position - position
        ZhqVector2 normalized;      // position / UI size
        ZhqVector2 normalizedDelta; // new normalized - old normalized
    };
    const MouseState& GetMouseState() const { return m_Mouse; }
    // The same values one at a time, as loaded modules read them.
    ZhqVector2 GetMousePos() const { return m_Mouse.position; }
    ZhqVector2 GetLastMousePos() const { return m_Mouse.lastPosition; }
    ZhqVector2 GetMouseDelta() const { return m_Mouse.delta; }
    ZhqVector2 GetNormalizedMousePos() const { return m_Mouse.normalized; }
    ZhqVector2 GetNormalizedMouseDelta() const { return m_Mouse.normalizedDelta; }
    TZhqInt2 GetScreenSize() const { return m_Screen.GetScreenSize(); }
    float GetScreenPixelMultiplier() const { return m_Screen.GetScreenPixelMultiplier(); }
    void SetMousePos(float x, float y);
    // Moves the pointer to a new position: delta, last position and the normalized pair.
    void MoveMouseTo(const ZhqVector2& position);
    // Functions offered every record before (pre) or after (post) the UI; the first that
    // returns true takes it. Registration order, duplicates allowed; Remove unlinks every
    // equal entry. They must not add or remove processors while they run.
    using InputDelegate = fastdelegate::FastDelegate1<const InputStruct&, bool>;
    void AddInputPreProcessor(InputDelegate processor);
    void RemoveInputPreProcessor(InputDelegate processor);
    void AddInputPostProcessor(InputDelegate processor);
    void RemoveInputPostProcessor(InputDelegate processor);
    // A control under the pointer that needs the mouse-over asks for it during a move; the
    // move's end grants it to the askers and takes it from the rest.
    virtual void RequestMouseOver(ControlBase* control);
    // Drops the first entry of the control from the mouse-over list, without telling it.
    virtual void RemoveMouseOver(ControlBase* control);
    size_t GetMouseOverCount() const { return m_MouseOver.size(); }
    ControlBase* GetMouseOverControl(size_t position) const
    {
        return position < m_MouseOver.size() ? m_MouseOver[position] : nullptr;
    }
    // The resting pointer's periodic synthetic move (part of Update).
    void HoverResend(float frameTime);

    // ---- Layouts: the control factory, styles, colours and the screen metrics.
    ControlBase* BuildControl(const XML::Element& element, ContextBase* context);
    ColorTables& GetColors() { return m_Colors; }
    // Colour look-ups on the manager, as loaded modules call them; the colour tables answer.
    virtual bool GetColor(const char* text, size_t length, uint32_t& color);
    virtual bool GetColorByHash(uint32_t hash, uint32_t& color);
    virtual bool GetColorSetByName(const char* name, size_t length, ColorSet& set);
    virtual void ColorFromBytes(const char* text, size_t length, uint32_t& color);
    // 0 when the text names no colour.
    uint32_t GetColor(const char* text);
    bool GetColor(const char* text, uint32_t& color);
    bool GetColorByName(const char* name, uint32_t& color);
    bool GetColorByName(const char* name, size_t length, uint32_t& color);
    bool GetColorSetByName(const char* name, ColorSet& set);
    void ColorFromBytes(const char* text, uint32_t& color);
    static uint32_t ColorChannelSwap(uint32_t color);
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
    // The factory's take of a plain context; null when none can be had.
    ContextBase* CreateContextBlock();
    // Contexts still allowed to be taken (-1: no limit, the default). Process-wide; tests
    // limit it to see how callers cope without a context.
    static void SetContextBlockCapacity(int32_t blocks);
    static int32_t GetContextBlocksAvailable();
    static bool TakeContextAllowance();
    static void ReturnContextAllowance();
    // Contexts being built and initialised inside one another. Past kMaxContextDepth the
    // factory gives no context (one log line): a layout or script that loads itself stops.
    static constexpr int32_t kMaxContextDepth = 32;
    bool MayBuildContext();
    int32_t GetContextDepth() const { return m_iContextDepth; }
    class ContextBuildScope
    {
    public:
        explicit ContextBuildScope(KilnUI_UIManager* manager);
        ~ContextBuildScope();
        ContextBuildScope(const ContextBuildScope&) = delete;
        ContextBuildScope& operator=(const ContextBuildScope&) = delete;

    private:
        KilnUI_UIManager* m_pManager;
    };
    // Maps a layout or script name to the path that is read; the base copies it. False when
    // it does not fit.
    virtual bool RedirectFilePath(const char16_t* name, char16_t* out, size_t size);
    // Folders that layouts and scripts may be read from: the run tree's Assets folder until
    // one is added (the application adds its catalog roots, tests their temporary tree).
    void AddContentRoot(const char16_t* folder);
    void ClearContentRoots();
    bool IsInsideContentRoots(const char16_t* path) const;
    // Folders of mods: their layouts may not load native context modules.
    void AddModRoot(const char16_t* folder);
    bool IsInsideModRoots(const char16_t* path) const;
    // The UI cursor; returns the previous one.
    int32_t SetUICursor(int32_t cursor);
    // A script thread for a Lua context (kind 2); null without a script system.
    virtual LuaSystem::LuaThread* CreateContextThread();
    // ---- Scripts (UIManagerLua.cpp).
    virtual void ExposeManagers(Lua::Table& table);
    virtual void RegisterContextLibraries(LuaContext* context);
    // The control a path names: "<root context ID>/<path in it>" or "*/<path>"; null when none.
    ControlBase* InternalLookUpControl(const char* path);
    bool ControlExists(const char* path, ControlBase** out);
    // Every control whose ID hashes to `value` or, for a non-zero value, whose tag is it:
    // roots newest first, each tree depth first. The caller owns the list.
    Types::List<ControlBase*>* FindControlsWithIdOrTag(uint32_t value);
    static int lGetHash(lua_State* state);
    static int lGetMouseDelta(lua_State* state);
    static int lGetMousePos(lua_State* state);
    static int lGetNormalizedMousePos(lua_State* state);
    static int lGetScreenSizeVal(lua_State* state);
    static int lLog(lua_State* state);
    static int lLogAllocations(lua_State* state);
    static int lPushModal(lua_State* state);
    static int lReleaseTextureByName(lua_State* state);
    static int lReleaseAndUnloadTextureByName(lua_State* state);
    static void Log(const char* text);
    // ---- Modal stack and popup queue (Manager/ModalAndPopups.cpp). The top of the stack alone
    // takes input; the head of the queue is the one popup shown. `flag` has no effect here.
    virtual void PushModal(ControlBase* control, bool flag);
    // The pop is done at the next Update; the control is hidden at once.
    virtual void PopModal(ControlBase* control);
    virtual bool IsModal(ControlBase* control);
    virtual bool IsTopModal(ControlBase* control);
    bool IsModalStackEmpty() const { return m_ModalStack.empty(); }
    size_t GetModalStackSize() const { return m_ModalStack.size(); }
    size_t GetPendingModalPopCount() const { return m_PendingModalPops.size(); }
    ControlBase* GetTopModal() const { return m_ModalStack.empty() ? nullptr : m_ModalStack.back(); }
    // The modal stack from the bottom; null past the top.
    ControlBase* GetModalAt(size_t position) const
    {
        return position < m_ModalStack.size() ? m_ModalStack[position] : nullptr;
    }
    // Priority 9999: at the head with the head's priority; 10000 counts as 0.
    virtual void QueuePopup(ContextBase* context, uint32_t priority);
    virtual void DequeuePopup(ContextBase* context);
    virtual bool IsInPopupQueue(ContextBase* context);
    bool IsPopupQueueEmpty() const { return m_PopupQueue.empty(); }
    // The shown popup (the head), null when none is current.
    ContextBase* GetCurrentPopup() const;
    // The priority of a queued context (0 when it is not queued).
    uint32_t GetPopupPriority(const ContextBase* context) const;
    // ---- Whole-UI updates (Manager/SystemUpdates.cpp), broadcast as SystemUpdateUI events.
    virtual void RequestReloadUI();
    virtual void ImmediateReloadUI();
    virtual void RequestReprocessAnchoring();
    virtual void HideAll(bool hide);
    // ---- File watches (FileWatches.cpp).
    void AddFileChangedWatch(const char16_t* path, fastdelegate::FastDelegate1<const char16_t*> watch);
    void RemoveFileChangedWatch(const char16_t* path);
    // The span of a context reload after a file change: hot load is on inside it.
    void ContextReloadBegin(ContextBase* context);
    void ContextReloadEnd();
    uint32_t GetWatchCount() const;
    // The screen position of a control: its anchored offset plus the placement of it and of
    // each ancestor in its parent.
    ZhqVector2 GetPositionRelativeToScreen(const ControlBase* control) const;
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
    virtual void PopAllInterrupts();
    void SetClearPrimaryTarget(bool clear);
    bool GetClearPrimaryTarget() const { return m_clearPrimaryTarget; }
    TutorialManager& GetTutorialManager();
    // Hands the overlay layout's path to the tutorial manager.
    void LoadTutorialOverlay(const char16_t* path);
    // The tooltip manager (after Initialize) and the touch manager; null when absent.
    ToolTipManager* GetToolTipManager() const { return m_pToolTips; }
    TouchManager* GetTouchManager() const { return m_pTouch; }
    // The in-game console (always present; initialised by Initialize).
    DebugContext* GetDebugContext() const { return m_pDebugContext; }

    // The localization layer's language ("en_US"), unless a test set another.
    std::string GetDisplayLanguage() const;
    static void SetDisplayLanguageForTests(const char* language); // null: the layer's again
    // [Language] "EnableSubtitles" of the application options, handed over by the application.
    void SetSubtitlesOption(int32_t value) { m_subtitlesOption = value; }
    // The display language is "pt_BR" (any case), or the subtitles option is set.
    bool SubtitlesNeeded() const;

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

    // ---- Drawing (Render/RenderPass.cpp).
    // Writes the frame constants, opens one "UI" command set per layer stream (the view
    // repeated, or one view per layer), lets the UI draw under the lock and closes the sets.
    virtual void Render(uint16_t view);
    virtual void Render(const uint16_t views[StartupDesc::kNumLayers]);
    // External renderers first (once per renderer), then each layer's set in layer order.
    virtual void SubmitCommandSets();
    void SubmitCommandSetToStream(int32_t layer);
    Graphics::CommandStream* GetLayerStream(uint32_t layer) const
    {
        return layer < 8 ? m_Layers[layer].stream : nullptr;
    }
    // The stream of one of the named layer indices; null without one.
    Graphics::CommandStream* GetNamedLayerStream(LayerIndex which) const;
    uint32_t GetLayerCommandSet(uint32_t layer) const { return layer < 8 ? m_uLayerSets[layer] : 0; }
    // Draws one control into the data's stream in a set of its own, submitted at once.
    void DirectRenderControl(ControlBase* control, const DirectRenderData& data);
    // A name already registered keeps its first renderer.
    void RegisterExternalRenderer(const char* name, IExternalRenderer* renderer);
    IExternalRenderer* FindExternalRendererByName(const char* name) const;
    // False for null or when eight controls are registered.
    bool RegisterForExternalRendering(RenderControl* control);
    void UnregisterForExternalRendering(RenderControl* control);
    // The control and all its parents are shown.
    bool IsInVisibleHierarchy(const ControlBase* control) const;
    void SetClearColor(const float color[4]);
    // The control being dragged: drawn even when culled.
    ControlBase* GetDragFocus() const { return m_pDragFocus; }
    void SetDragFocus(ControlBase* control) { m_pDragFocus = control; }
    // Null: identity matrices.
    void SetCameraMatrixSource(ICameraMatrixSource* source) { m_pCameraSource = source; }
    uint16_t GetQuadIndexBuffer() const { return m_uQuadIndexBuffer; }
    uint16_t GetQuadVertexBuffer() const { return m_uQuadVertexBuffer; }
    uint16_t GetFrameConstantsBuffer() const { return m_uFrameConstants; }
    uint16_t GetScreenMatrixBuffer() const { return m_uScreenMatrixConstants; }
    // The one font system and text renderer of the UI; null before InitializeRenderer.
    Font::FontSystem* GetFontSystem() const { return m_pFonts.get(); }
    Font::TextRenderer* GetTextRenderer() const { return m_pTextRenderer.get(); }
    // A control's debug drawing into the debug layer: its outline or colour fill (box in UI
    // pixels). Counts its calls.
    void RenderDebug(Graphics::CommandStream* stream, const ZhqVector2& position, const ZhqVector2& size,
                     const ControlBase& control);
    uint32_t GetRenderDebugCount() const { return m_uRenderDebugCalls; }
    // Identifier labels of the debug drawing (debug flag 0x40): one per identifier hash, handed
    // to the console under the owning context; a context's labels go when it reloads.
    size_t GetDebugLabelCount() const { return m_DebugLabels.size(); }
    TextControl* FindDebugLabel(uint32_t idHash) const;

    // ---- The world cursor (Render/RenderPass.cpp): 64 cursor entries the application fills,
    // the current index, and the world cursor with its animation child.
    struct CursorEntry
    {
        uint32_t frameWidth = 0;
        uint32_t frameHeight = 0;
        float hotspotX = 0.0f;
        float hotspotY = 0.0f;
        uint32_t frameCount = 0;
        float frameTime = 0.0f;
        UITextureInfo* texture = nullptr; // the cursor image
        bool animated = false;
    };
    static constexpr uint32_t kNumCursorEntries = 64;
    CursorEntry* GetCursorEntry(uint32_t index) { return index < kNumCursorEntries ? &m_Cursors[index] : nullptr; }
    void SetCurrentCursorIndex(uint32_t index) { m_uCurrentCursor = index; }
    ControlBase* GetWorldCursor() const { return m_pWorldCursor; }
    ControlBase* GetWorldCursorAnim() const { return m_pWorldCursorAnim; }
    void SetWorldCursorShown(bool shown) { m_bWorldCursorShown = shown; }

    // ---- Textures (Textures/TextureTable.cpp): one table keyed by the file's base name.
    static uint32_t GetFilenameHash(const char16_t* path);
    virtual UITextureInfo* GetTextureInfo(const char16_t* path, uint32_t& hash);
    virtual UITextureInfo* GetTexture(const char16_t* path, ControlBase* requester);
    virtual UITextureInfo* GetTexture(const char* path, ControlBase* requester);
    virtual void ReleaseTextureByName(const char16_t* path);
    virtual void ReleaseTextureByName(const char* path);
    virtual void ReleaseTexture(UITextureInfo* texture);
    virtual void ReleaseAndUnloadTextureByName(const char16_t* path);
    virtual void ReleaseAndUnloadTextureByName(const char* path);
    virtual void ReleaseAndUnloadTexture(UITextureInfo* texture);
    virtual void UnloadUnreferencedTextures();
    virtual UITextureInfo* GetErrorTexture() { return nullptr; }
    size_t GetTextureCount() const { return m_Textures.size(); }
    // The table's entries in order, for listings; null past the end.
    const UITextureInfo* GetTextureAt(size_t index) const
    {
        return index < m_Textures.size() ? m_Textures[index].texture : nullptr;
    }
    IUITextureLoader* GetTextureLoader() const { return m_pTextureLoader; }

protected:
    // The unit quad's buffers, once; false when they cannot be made.
    virtual bool BuildUIQuad();
    // The font system and text renderer, made with the renderer resources.
    void InitializeFonts();
    void ShutdownFonts();
    // A new pixel scale: every glyph goes, to be rasterised again at the new scale.
    void PurgeFontsForScale();
    virtual void Process3DCursor() {}
    // Replaces the world cursor's animation child by one for the current cursor entry.
    virtual void Set3DCursorCurrentAnim();

    // The periodic reports of the UI log: allocations, and controls for the full one.
    virtual void WriteAllocationReport();
    virtual void WriteControlReport();
    virtual void CreateToolTipManager(uint32_t layer);
    // The modal update pass skips a control for which this is true.
    virtual bool ShouldSkipModalUpdate(ControlBase* control)
    {
        (void)control;
        return false;
    }

private:
    struct LayerEntry
    {
        Graphics::CommandStream* stream = nullptr;
        char name[64] = {};
    };
    void SetFlag(uint32_t bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); }
    void WriteReportHeader(const char* kind);

    struct TextureEntry
    {
        uint32_t hash;
        UITextureInfo* texture;
    };
    struct ExternalRendererEntry
    {
        uint32_t hash;
        IExternalRenderer* renderer;
    };
    void WriteFrameConstants();
    void RenderPasses();
    void ReleaseRenderResources();

    LayerEntry m_Layers[StartupDesc::kNumLayers];
    uint32_t m_uLayerSets[StartupDesc::kNumLayers] = {};
    float m_ClearColor[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    std::vector<TextureEntry> m_Textures;
    std::vector<ExternalRendererEntry> m_ExternalRenderers;
    std::vector<RenderControl*> m_RenderControls;
    ControlBase* m_pDragFocus = nullptr;
    EditBoxControl* m_pKeyboardFocus = nullptr;
    MouseState m_Mouse;
    ICameraMatrixSource* m_pCameraSource = nullptr;
    uint16_t m_uQuadIndexBuffer = 0;
    uint16_t m_uQuadVertexBuffer = 0;
    uint16_t m_uFrameConstants = 0;
    uint16_t m_uScreenMatrixConstants = 0;
    std::unique_ptr<Font::FontSystem> m_pFonts;
    std::unique_ptr<Font::TextRenderer> m_pTextRenderer;
    uint32_t m_uRenderDebugCalls = 0;
    struct DebugLabelEntry
    {
        uint32_t idHash;
        uint32_t contextHash;
        TextControl* label;
    };
    std::vector<DebugLabelEntry> m_DebugLabels;
    void ShowDebugLabel(const ZhqVector2& position, const ZhqVector2& size, const ControlBase& control);
    CursorEntry m_Cursors[kNumCursorEntries];
    uint32_t m_uCurrentCursor = 0;
    ControlBase* m_pWorldCursor = nullptr;
    ControlBase* m_pWorldCursorAnim = nullptr;
    bool m_bWorldCursorShown = false;
    int32_t m_iLayerIndex[kNumLayerIndices] = {-1, 0, 0, 0, 0, -1};
    float m_fPartialReportTimer = 0.0f;
    float m_fFullReportTimer = 0.0f;
    IUITextureLoader* m_pTextureLoader = nullptr;
    ContextBase* m_pNumpadContext = nullptr; // its "NumberPad" control is looked up when drawn
    std::vector<ControlBase*> m_GlobalUpdate;
    std::vector<ControlBase*> m_PendingModalPops;
    std::vector<ControlBase*> m_ModalStack;
    bool m_bExtendedFont = false;
    int32_t m_cursor = -1;
    std::vector<ContextBase*> m_roots;
    bool m_clearPrimaryTarget = false;
    int32_t m_subtitlesOption = 0;
    TutorialManager* m_tutorial = nullptr;
    ToolTipManager* m_pToolTips = nullptr;
    TouchManager* m_pTouch = nullptr;
    DebugContext* m_pDebugContext = nullptr;
    FontIconTable* m_pFontIcons = nullptr;
    ColorTables m_Colors;
    StyleDocs m_Styles;
    ScreenMetrics m_Screen;
    int32_t m_iContextDepth = 0;
    std::vector<std::u16string> m_ContentRoots;
    std::vector<std::u16string> m_ModRoots;
    std::unique_ptr<FileSystem::FileWatcher> m_pWatcher;
    struct PopupEntry
    {
        ContextBase* context;
        uint32_t priority;
    };
    void ShowPopupHead();
    std::vector<PopupEntry> m_PopupQueue; // high priority first
    bool m_bHasCurrentPopup = false;      // the head is the current popup
    std::vector<ControlBase*> m_MouseOver;
    std::vector<ControlBase*> m_MouseOverRequests;
    std::vector<InputDelegate> m_PreProcessors;
    std::vector<InputDelegate> m_PostProcessors;
    ZhqVector2 m_LastResendPosition;
    float m_fResendTimer = 0.0f;
};

} // namespace KilnUI
