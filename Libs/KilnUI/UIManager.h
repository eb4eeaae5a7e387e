#pragma once
// Stand-in for the UI manager, replaced by the UI framework's manager with its life cycle
// and layouts. Real already: the UI lock (GetLock/ReleaseLock), the memory blocks, the
// object-cache list and AllocateString, which forward to KilnUI/Core. The rest: records initialisation,
// resolution, pixel scale and cursors, renders nothing, takes no input but keeps a key-down
// table from the host's key events, and publishes the UI event system when it updates. Its
// context blocks come from a pool whose capacity tests can set; root contexts, interrupts
// and the clear-primary-target flag are recorded in the stand-in trace.
#include "KilnUI/Manager/Colors.h"
#include "KilnUI/Manager/Localize.h"
#include "KilnUI/Manager/ScreenMetrics.h"
#include "KilnUI/Manager/StyleDocs.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace AppHost
{
struct HostEvent;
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

struct LayerDescription
{
    const char* name;
    uint32_t pools[4];
};

struct InitializeParameters
{
    int32_t width = 0;
    int32_t height = 0;
    float scale = 1.0f;
    std::vector<LayerDescription> layers;
    int32_t maximumTouches = 0;
    uint32_t pointerCapabilities = 0;
};

class KilnUI_UIManager
{
public:
    static constexpr uint32_t kFlagClipCursor = 0x80;

    // Registers the UI events (once per process).
    KilnUI_UIManager();
    // Frees the UI memory blocks: every pooled object must be destroyed by then.
    virtual ~KilnUI_UIManager();

    // The global UI manager (not owned).
    static KilnUI_UIManager* GetGlobal();
    static void SetGlobal(KilnUI_UIManager* manager);
    static void SetDefaultDebugContextName(const char* name);

    bool Initialize(const InitializeParameters& parameters);
    void Update(float frameTime);
    void Render(uint64_t target);
    void PostRender();
    void SetResolution(int32_t width, int32_t height, float scale);
    virtual void SetPixelScale(float scale);
    float GetPixelScale() const { return m_pixelScale; }
    void RegisterCursor(const char* file, int32_t id);
    void SelectCursor(int32_t id);
    void Shutdown();
    void UpdateWatcher();
    void ReleaseTextureCache();
    bool LoadFontIcons(const char* path);
    void AddIcons(const char* path);
    void CommitIcons();
    // Keeps the key-down table; never takes the input (false).
    bool HandleInput(const AppHost::HostEvent& event);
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
    void AddRootContext(ContextBase* context);
    void RemoveRootContext(ContextBase* context);
    size_t GetRootContextCount() const { return m_roots.size(); }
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

    uint32_t flags = 0;
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    size_t GetLayerCount() const { return m_layers.size(); }

    // The glyph cache: a lock taken around a pixel-scale change and the re-raster mark.
    static void LockGlyphCache();
    static void UnlockGlyphCache();
    static void MarkGlyphsForReraster();
    static uint32_t GetRerasterCount();

private:
    int32_t m_width = 0;
    int32_t m_height = 0;
    float m_pixelScale = 1.0f;
    std::vector<std::string> m_layers;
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
    bool m_bStylesLoaded = false;
};

} // namespace KilnUI
