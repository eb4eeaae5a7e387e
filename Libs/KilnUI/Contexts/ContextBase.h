#pragma once
// The control that roots one UI layout: loads the layout file, builds its controls as
// children, keeps a registry of named controls (found by name or by path) and the layout's
// Instance templates, hands its default font and colours to the controls built inside it,
// watches its file and reloads when it changes, and raises ContextLoaded once initialised.
// Lua contexts derive from it. A context draws its subtree into its own layer's stream when
// it has one (or when no stream is given).
#include <cstdint>
#include <utility>
#include <vector>

#include "FileSystem/PathBuffer.h"
#include "KilnUI/Core/ControlBase.h"
#include "KilnUI/Manager/Colors.h"
#include "Types/FastDelegate.h"
#include "XMLSerialization/Document.h"
#include "XMLSerialization/Element.h"

namespace KilnUI
{
class KilnUI_UIManager;

class ContextBase : public ControlBase
{
public:
    // Context bits of the state flags.
    static constexpr uint32_t DEFERRED = 0x10000;
    static constexpr uint32_t IN_POPUP_QUEUE = 0x20000;
    static constexpr uint32_t LITERAL_FILE_NAME = 0x40000;
    static constexpr uint32_t OWN_LAYER = 0x80000;
    // Mouse flag: a modal context that does not block input.
    static constexpr uint32_t MODAL_PASSES_INPUT = 0x200;
    // Lookups through wildcards stop after this many context searches.
    static constexpr uint32_t kMaxLookupSearches = 4096;

    using FileWatchDelegate = fastdelegate::FastDelegate1<const char16_t*>;
    using UpdateDelegate = fastdelegate::FastDelegate1<float>;
    using NotifyDelegate = fastdelegate::FastDelegate1<ContextBase*>;
    using InputDelegate = fastdelegate::FastDelegate1<const InputStruct&, bool>;
    using InitDelegate = fastdelegate::FastDelegate1<KilnUI_UIManager*>;

    // A context from the "ContextBase" cache; null when none can be had.
    static ContextBase* Create();
    // The control when it is a context (type 8, 9 or 10), null otherwise.
    static ContextBase* Cast(ControlBase* control);

    ContextBase();
    ~ContextBase() override;

    // ---- Overrides.
    void DestroyControl() override;
    void ExposeSelf(Lua::Table& table) override;
    void PushSelf(lua_State* state) override;
    void Initialize() override;
    void BuildFromXML(const XML::Element& element, ContextBase* context) override;
    void Update(float dt) override;
    bool ProcessInput(const InputStruct& input, const ZhqVector2& position) override;
    uint32_t GetMemSize() override;
    const char16_t* GetBaseFileName() const override { return m_BaseFileName.c_str(); }
    void SetHide(bool hide) override;
    // The opacity handed down is the context's own times the given one (so it acts squared
    // on the subtree, as the control base applies it again).
    void Render(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha, const float& scaleX,
                const float& scaleY) override;
    void ClipRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                    const float& scaleX, const float& scaleY, const AABB& clip) override;

    // ---- Own virtual operations.
    virtual void Shutdown();
    virtual void RegisterControlName(const char* name, ControlBase* control);
    virtual void BuildCoreFromXML(const XML::Element& element, ContextBase* context);
    virtual void CallShowHandler();
    virtual void CallHideHandler();
    virtual void CallAppRegainedFocusHandler() {}
    virtual void CallAppLostFocusHandler() {}
    // Builds a copy of the template `name` under `parent` (the context when null) and enters
    // its named controls into `names`; null for an unknown template.
    virtual ControlBase* BuildInstance(const char* name, InstanceMap& names, ControlBase* parent);
    // A detached copy, not registered and not initialised.
    virtual ControlBase* BuildTestInstance(const char* name);
    virtual ControlBase* BuildInstanceFromElement(const XML::Element& element, InstanceMap& names, ControlBase* parent);

    // ---- Loading.
    bool LoadXML();
    void LoadLayoutDefaults(const XML::Element& element);
    // A child context loaded from `fileName` (taken as it stands), owned by this context.
    ContextBase* LoadNewContext(const char16_t* fileName);
    void Reload();
    void DoDeferredLoad();
    bool UnloadChildContext(ContextBase* context);
    void UnloadChildContexts();
    void AddChildControlToBeSignaled(ControlBase* control);
    // Every entry of `control` (a control being destroyed before its context).
    void RemoveChildControlToBeSignaled(ControlBase* control);
    // "/" and each context's ID ("Context" without one) from the outermost context inwards,
    // cut at 255 characters.
    void BuildControlPathString(char (&buffer)[256]) const;
    // The control a path names, seen from this context; null when none.
    ControlBase* InternalLookUpControl(const char* path);
    // The first control registered under a name; null when none.
    ControlBase* FindRegisteredControl(const char* name) const;

    // At most 259 characters; a longer name leaves the base name empty.
    void SetBaseFileName(const char* name);
    void SetBaseFileName(const char16_t* name);
    const FileSystem::PathBuffer& GetFilePath() const { return m_FilePath; }
    const ColorSet& GetDefaultColorSet() const { return m_DefaultColorSet; }
    uint32_t GetDefaultFontNameID() const { return m_uDefaultFontNameID; }
    int8_t GetDefaultFontSize() const { return m_cDefaultFontSize; }
    uint32_t GetDefaultFontStyle() const { return m_eDefaultFontStyle; }
    uint32_t GetLayer() const { return m_uLayer; }
    void SetLayer(uint32_t layer) { m_uLayer = layer; }
    uint32_t GetPathHash() const { return m_uPathHash; }
    bool IsInitialized() const { return (m_uFlags & INITIALIZED) != 0; }
    size_t GetNumRegisteredNames() const { return m_ControlNames.size(); }
    // The base file name as UTF-8 (logs, tests).
    std::string GetName() const;

    // Native handlers (filled by native modules and derived classes).
    UpdateDelegate m_UpdateHandler;
    InputDelegate m_InputHandler;
    NotifyDelegate m_ShowHandler;
    NotifyDelegate m_HideHandler;
    InitDelegate m_InitHandler;
    NotifyDelegate m_ShutdownHandler;

    // The default layer new contexts start with.
    static uint32_t GetDefaultUILayer();
    static void SetDefaultUILayer(uint32_t layer);
    // Lookup searches made by the last wildcard lookup (tests).
    static uint32_t GetLastLookupSearches();

protected:
    // Reloads the context (a watched file changed).
    void OnFileChangeNotification(const char16_t* path);
    // Builds the layout path from the base name and `extension` into `out`; false when the
    // result does not fit or lies outside the manager's content roots (logged).
    bool ResolveContentPath(const char16_t* extension, bool always, FileSystem::PathBuffer& out) const;
    void UnwatchLayout();
    ControlBase* LookUp(const char* path, uint32_t& budget);
    void ApplyRootAttributes(const XML::Element& root);
    void DestroyOwnedChildren();

    FileSystem::PathBuffer m_BaseFileName;
    FileSystem::PathBuffer m_FilePath;
    uint32_t m_uPathHash = 0;
    XMLSerialization::Document m_LayoutDocument;
    ColorSet m_DefaultColorSet{0xFFFFFFFFu, 0x000000FFu, 0u};
    uint32_t m_uDefaultFontNameID = 0xFFFFFFFFu;
    int8_t m_cDefaultFontSize = 10;
    uint32_t m_uLayer = 0;
    uint32_t m_eDefaultFontStyle = 0;
    std::vector<std::pair<uint32_t, XML::Element>> m_Instances;
    std::vector<std::pair<uint32_t, ControlBase*>> m_ControlNames;
    std::vector<ControlBase*> m_SignaledControls;
    FileWatchDelegate m_FileWatch;
};

} // namespace KilnUI
