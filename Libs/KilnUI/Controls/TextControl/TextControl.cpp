/*
 * Turns a string plus font, colour and width settings into positioned text runs and icons, and
 * submits them for drawing. XML attributes and setters store the settings; Initialize then finds a
 * face, and RebuildText lays the text out into m_Layout and takes the control's size from it.
 * Setters that affect the layout go through Relayout, which does nothing until the control is
 * initialized and has a face and text. Drawing reads m_Layout as it stands, whose runs point into
 * the text's characters, so string and layout must be replaced together. The default font, icon
 * lookup and icon quads are shared by the whole class.
 */
#include "KilnUI/Controls/TextControl/TextControl.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fontconfig/fontconfig.h>
#include <mutex>
#include <new>
#include <strings.h>
#include <vector>

#include "Font/FontSystem.h"
#include "Font/TextRenderer.h"
#include "KilnUI/Contexts/ContextBase.h"
#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/UIObjectCache.h"
#include "KilnUI/Core/UILog.h"
#include "KilnUI/Core/UIText.h"
#include "KilnUI/Events/UIEventPayloads.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "KilnUI/Lua/Binding.h"
#include "KilnUI/Manager/UIManager.h"
#include "KilnUI/Render/RenderTypes.h"
#include "KilnUI/Render/UIQuad.h"
#include "KilnUI/Textures/UITextureInfo.h"
#include "LuaSystem/Exposure/LiveObjects.h"
#include "Platform/Jobs/JobManager.h"
#include "Platform/StandInTrace.h"
#include "Platform/Utf.h"
#include "Types/String/StringPalette.h"

namespace KilnUI
{
namespace
{
// Guards DefaultFont(). Initialize and SetFont take it through GetDefaultFont while they hold the
// font system's lock, so code holding this mutex must not go on to lock the font system.
std::mutex g_defaultFontLock;
TextControl::IconLookup g_iconLookup = nullptr;

// Built on first use, not at load.
std::string& DefaultFont()
{
    static std::string name;
    return name;
}

// The font folders fontconfig reports (read once); the two standard folders when it gives none.
const std::vector<std::string>& SystemFontFolders()
{
    // The lambda runs once, on the first call, and later calls return the same list. Changes to
    // the font configuration made after that are not picked up.
    static const std::vector<std::string> folders = [] {
        std::vector<std::string> list;
        if (FcConfig* config = FcInitLoadConfig())
        {
            if (FcStrList* dirs = FcConfigGetFontDirs(config))
            {
                // The strings belong to fontconfig, so they are copied into the list before the
                // iterator and the configuration are released.
                while (const FcChar8* dir = FcStrListNext(dirs))
                    list.emplace_back(reinterpret_cast<const char*>(dir));
                FcStrListDone(dirs);
            }
            FcConfigDestroy(config);
        }
        if (list.empty())
            list = {"/usr/share/fonts", "/usr/local/share/fonts"};
        return list;
    }();
    return folders;
}

// The font folders of the system, searched for a file name in any case. Found paths are kept.
std::string FindSystemFont(const std::string& name)
{
    // The lock is held during the folder walk as well, so two threads asking for the same name do
    // not both walk the disk; the second finds the first one's entry.
    static std::mutex lock;
    static std::vector<std::pair<std::string, std::string>> found;
    std::string lower = name;
    // The cast to unsigned char matters: std::tolower is undefined for negative values, which
    // bytes of non-ASCII names would give where char is signed.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    std::lock_guard<std::mutex> guard(lock);
    for (const auto& [key, path] : found)
        if (key == lower)
            return path;
    std::string result;
    for (const std::string& root : SystemFontFolders())
    {
        // Errors are reported through the code instead of exceptions. A root that cannot be
        // opened, or fails midway, ends its own walk and the search goes on with the next root.
        std::error_code error;
        std::filesystem::recursive_directory_iterator it(root, error), end;
        for (; !error && it != end; it.increment(error))
        {
            std::string file = it->path().filename().string();
            std::transform(file.begin(), file.end(), file.begin(), [](unsigned char c) { return std::tolower(c); });
            if (file == lower)
            {
                result = it->path().string();
                break;
            }
        }
        if (!result.empty())
            break;
    }
    // A miss is stored as an empty path, which LoadFace answers with kTextNoFace. A font installed
    // later under a name that already missed stays unfound for the life of the process.
    found.emplace_back(lower, result); // misses too: the folders are walked once per name
    return result;
}

// One quad per registered font-icon atlas; the index is the atlas index.
std::vector<UIQuad*>& IconQuads()
{
    // Entries are only appended until UninitStaticData clears the list, so an index handed out by
    // AddFontIcon stays valid until then.
    static std::vector<UIQuad*> quads;
    return quads;
}

// The slot passed to the font system's and text renderer's Lock and Unlock. Worker indices of zero
// or below share slot 0; worker 3 uses slot 3.
uint32_t Slot()
{
    const int32_t worker = Platform::JobManager::GetWorkerIndex();
    return worker > 0 ? uint32_t(worker) : 0u;
}

// Falls back to 1 without a manager or when its scale is zero or negative, so faces are not
// requested at an unusable scale.
float PixelScale()
{
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    const float scale = manager ? manager->GetPixelScale() : 1.0f;
    return scale > 0.0f ? scale : 1.0f;
}

Font::FontSystem* Fonts()
{
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    return manager ? manager->GetFontSystem() : nullptr;
}

uint32_t LoadFace(Font::FontSystem& fonts, const std::string& path, uint8_t size)
{
    if (path.empty())
        return kTextNoFace;
    // Cuts the path to 259 bytes, which with the terminator fits the 260 units FindNamedFace uses
    // for redirected paths.
    return fonts.FindOrLoadFace(path.substr(0, 259).c_str(), size, PixelScale());
}

// The face chain for one font name: as the manager redirects it, under the UI's font assets,
// then in the system's font folders.
uint32_t FindNamedFace(Font::FontSystem& fonts, const std::string& name, uint8_t size)
{
    if (name.empty())
        return kTextNoFace;
    std::string redirected = name;
    if (KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal())
    {
        std::u16string wide(name.begin(), name.end());
        char16_t out[260];
        if (manager->RedirectFilePath(wide.c_str(), out, 260))
        {
            std::u16string result(out);
            redirected.assign(result.begin(), result.end());
        }
    }
    // The redirect affects this first try alone; the asset folder and system folder tries use the
    // name as given. The system search comes last because it may walk the disk.
    uint32_t face = LoadFace(fonts, redirected, size);
    if (face == kTextNoFace)
        face = LoadFace(fonts, "../../Assets/KilnUI_Assets/Fonts/" + name, size);
    if (face == kTextNoFace)
        face = LoadFace(fonts, FindSystemFont(name), size);
    return face;
}

// Adapter through which LayOutText asks for faces, advances, icons and colours. It keeps a
// reference to the font system, so it must not outlive it; RebuildText creates it on the stack
// while holding the font lock.
class FontMeasure final : public TextMeasure
{
public:
    // The scale is read once, so the faces resized during one layout share the same pixel scale.
    explicit FontMeasure(Font::FontSystem& fonts) : m_Fonts(fonts), m_Scale(PixelScale()) {}
    uint32_t ResizeFace(uint32_t face, uint8_t size) override
    {
        const uint32_t resized = m_Fonts.ResizeFace(face, size, m_Scale);
        // Translates the font system's failure value into the one the layout and this control
        // compare against.
        return resized == Font::kNoFace ? kTextNoFace : resized;
    }
    float GetAdvance(uint32_t face, uint32_t codePoint) override { return m_Fonts.GetAdvance(face, codePoint); }
    const TextIcon* FindIcon(const char* name, uint32_t length) override
    {
        return g_iconLookup ? g_iconLookup(name, length) : nullptr;
    }
    bool FindColorSet(const char* name, uint32_t length, ColorSet& set) override
    {
        KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
        return manager && manager->GetColors().GetColorSetByName(name, length, set);
    }
    bool FindColor(const char* name, uint32_t length, uint32_t& color) override
    {
        KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
        return manager && manager->GetColors().GetColor(name, length, color);
    }

private:
    Font::FontSystem& m_Fonts;
    float m_Scale;
};

const char* ObscureText()
{
    // Laid-out runs of obscured text keep pointers into this string after the layout returns, so
    // it must stay alive and unchanged. Its 512 stars match the limit in RebuildText.
    static const std::string stars(512, '*');
    return stars.c_str();
}

void Trace(const char* who, const std::string& what)
{
    Platform::StandInTrace::Record(who, what.c_str());
}
} // namespace

TextControl::TextControl(std::string name) : m_Name(std::move(name))
{
    m_eType = TYPE_TEXT;
    LuaSystem::LiveObjects::Register(this, "TextControl");
}

TextControl::TextControl()
{
    m_eType = TYPE_TEXT;
    LuaSystem::LiveObjects::Register(this, "TextControl");
}

TextControl::~TextControl()
{
    if (m_pText)
        m_pText->Release();
    // The event system holds a delegate bound to this object, so it must be removed before the
    // memory goes. The flag skips this for controls that were not initialized.
    if (m_bListening)
        Events::Unsubscribe<UIEvent::SystemUpdateUI>(
            Events::ListenerDelegate::Bind<&TextControl::OnTextSystemUpdate>(this));
}

TextControl* TextControl::Create()
{
    // Builds the object in memory from the class cache, which may have none left, in which case
    // the result is null. DestroyControl hands the memory back to the same cache, so controls made
    // here must end through it and not through delete.
    void* memory = GetClassCache(CacheId::TextControl).Take(sizeof(TextControl));
    if (!memory)
        return nullptr;
    auto* control = ::new (memory) TextControl();
    control->SetFlags(POOLED);
    return control;
}

void TextControl::DestroyControl()
{
    DestroyAndReturn(GetClassCache(CacheId::TextControl));
}

void TextControl::PushSelf(lua_State* state)
{
    TypeExposures::PushInstance<TextControl>(state, this);
}

void TextControl::SetDefaultFont(const char* name)
{
    if (!name)
        return;
    std::lock_guard<std::mutex> guard(g_defaultFontLock);
    const auto length = static_cast<uint32_t>(std::min<size_t>(std::strlen(name), 1040));
    DefaultFont().assign(name, CutAtCodePoint(name, length, 260));
}

void TextControl::SetDefaultFont(const char16_t* name)
{
    if (!name)
        return;
    const std::u16string_view wide(name);
    // Limits the input to 260 UTF-16 units and forwards to the UTF-8 overload, which applies its
    // own limit to the converted bytes and takes the lock.
    SetDefaultFont(Platform::Utf16ToUtf8(wide.substr(0, 260)).c_str());
}

void TextControl::SetFontStyle(const char* name)
{
    Font::TextRenderer::Style style = Font::TextRenderer::Style::None;
    if (name)
        Font::TextRenderer::ParseStyle(name, style);
    SetFontStyle(static_cast<uint8_t>(style));
}

// STYLE_GIVEN keeps BuildCoreFromXML from replacing the style with the context's default. No
// layout is needed, since SubmitBlocks reads m_uStyle at draw time.
void TextControl::SetFontStyle(uint8_t style)
{
    m_uStyle = style;
    m_uTextFlags |= STYLE_GIVEN;
}

void TextControl::Release()
{
    if (m_pText)
        m_pText->Release();
    m_pText = nullptr;
    // The runs may point into the string just released, so they must go with it. m_Size is left as
    // it was.
    m_Layout.runs.clear();
    m_Layout.icons.clear();
    m_uRows = 0;
}

std::string TextControl::GetDefaultFont()
{
    std::lock_guard<std::mutex> guard(g_defaultFontLock);
    return DefaultFont(); // a copy: another thread may set a new name meanwhile
}

void TextControl::SetIconLookup(IconLookup lookup)
{
    g_iconLookup = lookup;
}

uint32_t TextControl::AddFontIcon(UITextureInfo* texture)
{
    if (!texture)
        return 0;
    std::vector<UIQuad*>& quads = IconQuads();
    // Textures are matched by path, not by pointer, so registering a second texture object with
    // the same path returns the existing index instead of adding an atlas.
    for (size_t i = 0; i < quads.size(); ++i)
    {
        const UITextureInfo* held = quads[i]->GetTexture();
        if (held && std::char_traits<char16_t>::compare(held->path, texture->path, UITextureInfo::kPathCapacity) == 0)
            return static_cast<uint32_t>(i);
    }
    UIQuad* quad = UIQuad::Create();
    if (!quad)
        return 0;
    quad->SetTexture(texture, true);
    quad->SetTextureSizeVal(static_cast<float>(texture->width), static_cast<float>(texture->height));
    quads.push_back(quad);
    return static_cast<uint32_t>(quads.size() - 1);
}

uint32_t TextControl::GetFontIconAtlasCount()
{
    return static_cast<uint32_t>(IconQuads().size());
}

// Destroys the shared icon quads. Indices from AddFontIcon are void afterwards; SubmitBlocks skips
// icons whose atlas index lies beyond the list.
void TextControl::UninitStaticData()
{
    for (UIQuad* quad : IconQuads())
        quad->Destroy();
    IconQuads().clear();
}

void TextControl::BuildFromXML(const XML::Element& element, ContextBase* context)
{
    ControlBase::BuildFromXML(element, context);
    BuildCoreFromXML(element, context);
}

// Accepts a number, a value starting with "full", or one containing "parent" with an optional
// offset. "parent-20" stores offset -20 and marks the width relative; RebuildText later takes the
// parent's width, say 300, and lays out within 280.
void TextControl::ApplyWidth(const char* value, uint32_t mode)
{
    float width = 0.0f;
    float offset = 0.0f;
    bool relative = false;
    if (std::strncmp(value, "full", 4) == 0)
        relative = true;
    else if (const char* parent = std::strstr(value, "parent"))
    {
        relative = true;
        offset = static_cast<float>(std::atoi(parent + 6));
    }
    else
        width = static_cast<float>(std::atof(value));
    SetWidthMode(mode, width);
    m_fWidthOffset = offset;
    if (relative)
    {
        // The base follows the parent's width too, so anchoring keeps the laid-out width.
        m_uTextFlags |= WIDTH_RELATIVE;
        m_uLayoutFlags |= kBaseRelativeWidth;
    }
    else
        m_uTextFlags &= ~WIDTH_RELATIVE;
}

void TextControl::BuildCoreFromXML(const XML::Element& element, ContextBase* context)
{
    char value[kMaxAttributeLength];
    if (ReadAttribute(element, "Font", value))
        m_FontName = value;
    if (ReadAttribute(element, "FontSize", value))
        m_uFontSize = static_cast<uint8_t>(std::atoi(value));
    else if (m_uFontSize == 0 && context)
        m_uFontSize = static_cast<uint8_t>(context->GetDefaultFontSize()); // unsigned: 200 stays 200
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    ColorSet set{};
    // The set is applied first, so that single colour attributes below can override parts of it.
    // The context's default set is used only while no colours have been given.
    if (ReadAttribute(element, "ColorSet", value) && manager && manager->GetColors().GetColorSetByName(value, set))
    {
        m_Colors = set;
        m_uTextFlags |= COLORS_GIVEN;
    }
    else if (!(m_uTextFlags & COLORS_GIVEN) && context)
        m_Colors = context->GetDefaultColorSet();
    uint32_t* const slots[3] = {&m_Colors.primary, &m_Colors.effect, &m_Colors.gradient};
    const char* const names[3][2] = {{"Color", "Color0"}, {"EffectColor", "Color1"}, {"GradientColor", "Color2"}};
    // The named attributes are read in the first pass and the numbered ones in the second, so
    // Color0 wins over Color when both are present. A colour that cannot be resolved leaves its
    // slot unchanged.
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < 3; ++i)
        {
            uint32_t color = 0;
            if (ReadAttribute(element, names[i][pass], value) && manager && manager->GetColors().GetColor(value, color))
            {
                *slots[i] = color;
                m_uTextFlags |= COLORS_GIVEN;
            }
        }
    if (ReadAttribute(element, "Align", value))
        SetAlignment(value[0]);
    // FontEffect is read only when FontStyle is absent, because the second read is skipped once
    // the first succeeds.
    if (ReadAttribute(element, "FontStyle", value) || ReadAttribute(element, "FontEffect", value))
    {
        Font::TextRenderer::Style style = Font::TextRenderer::Style::None;
        Font::TextRenderer::ParseStyle(value, style);
        m_uStyle = static_cast<uint8_t>(style);
        m_uTextFlags |= STYLE_GIVEN;
    }
    else if (!(m_uTextFlags & STYLE_GIVEN) && context)
        m_uStyle = static_cast<uint8_t>(context->GetDefaultFontStyle());
    // The width modes exclude one another, so of several width attributes the last one read here
    // wins: ReduceWidth over TruncateWidth over WrapWidth.
    if (ReadAttribute(element, "WrapWidth", value))
        ApplyWidth(value, WRAP);
    if (ReadAttribute(element, "TruncateWidth", value))
        ApplyWidth(value, TRUNCATE_WIDTH);
    if (ReadAttribute(element, "TruncateHeight", value))
        SetTruncateHeight(static_cast<float>(std::atoi(value)));
    if (ReadAttribute(element, "ReduceWidth", value))
        ApplyWidth(value, REDUCE_WIDTH);
    const auto isTrue = [](const char* v) { return v[0] == 't' || v[0] == 'T' || v[0] == '1'; };
    if (ReadAttribute(element, "ForceIME", value) && isTrue(value))
        SetForceIME(true);
    if (ReadAttribute(element, "ForceNonIME", value) && isTrue(value))
        SetForceNonIME(true);
    if (ReadAttribute(element, "LeadingOffset", value))
        m_sLeadingOffset = static_cast<int16_t>(std::atoi(value));
    if (ReadAttribute(element, "KerningAdjustment", value))
        m_sKerning = static_cast<int16_t>(std::atoi(value));
    if (ReadAttribute(element, "SmallCaps", value))
        m_uSmallCapsSize = static_cast<uint8_t>(std::atoi(value));
    if (ReadAttribute(element, "SmallCapsLeading", value))
        m_iSmallCapsLeading = std::atoi(value);
    if (ReadAttribute(element, "SmallCapsType", value))
    {
        // Compares the first five letters, ignoring case, so any value beginning with "every"
        // selects this mode and other values clear it.
        if (strncasecmp(value, "EveryWord", 5) == 0)
            m_uTextFlags |= SMALL_CAPS_EVERY_WORD;
        else
            m_uTextFlags &= ~SMALL_CAPS_EVERY_WORD;
    }
    if (ReadAttribute(element, "Rotate", value))
        Rotate(static_cast<float>(std::atof(value)));
    // Non-empty strings go through Localize when there is a manager; an empty one is passed on as
    // it is and clears the text. SetText copies the characters, so the value buffer may be reused
    // afterwards.
    if (ReadAttribute(element, "String", value))
        SetText(value[0] && manager ? manager->Localize(value).GetText() : value);
}

// Left alignment is the absence of both flags, so each case clears what it does not set. Other
// letters keep the current alignment. RebuildText reads the flags, so a change shows after the
// next layout.
void TextControl::SetAlignment(char letter)
{
    switch (letter)
    {
    case 'c':
    case 'C':
        m_uTextFlags = (m_uTextFlags & ~ALIGN_RIGHT) | ALIGN_CENTRE;
        break;
    case 'r':
    case 'R':
        m_uTextFlags = (m_uTextFlags & ~ALIGN_CENTRE) | ALIGN_RIGHT;
        break;
    case 'l':
    case 'L':
        m_uTextFlags &= ~(ALIGN_CENTRE | ALIGN_RIGHT);
        break;
    default:
        break;
    }
}

// Stores a 2x2 rotation matrix row by row, with the factor converting degrees to radians. 90
// degrees gives about {0, -1, 1, 0}, and SubmitBlocks copies it into the text run.
void TextControl::Rotate(float degrees)
{
    const float radians = degrees * 0.017453292f;
    m_Rotation[0] = std::cos(radians);
    m_Rotation[1] = -std::sin(radians);
    m_Rotation[2] = std::sin(radians);
    m_Rotation[3] = std::cos(radians);
}

void TextControl::Initialize()
{
    // The size must be settled before a face is looked up, since faces are loaded for a given
    // size. The order is the control's own, the context's, then kDefaultFontSize.
    if (m_uFontSize == 0 && m_pContext)
        m_uFontSize = static_cast<uint8_t>(m_pContext->GetDefaultFontSize());
    if (m_uFontSize == 0)
        m_uFontSize = kDefaultFontSize;
    if (Font::FontSystem* fonts = Fonts())
    {
        const uint32_t slot = Slot();
        fonts->Lock(slot);
        // Tries the control's own font, then the context's, then the class default, stopping at
        // the first face found. A face already set, for example through SetFont, is kept.
        if (m_uFace == kTextNoFace)
        {
            m_uFace = FindNamedFace(*fonts, m_FontName, m_uFontSize);
            if (m_uFace == kTextNoFace && m_pContext && m_pContext->GetDefaultFontNameID() != 0xFFFFFFFFu)
            {
                const char* contextFont =
                    String::StringPalette::Get()->GetByID(static_cast<int32_t>(m_pContext->GetDefaultFontNameID()));
                if (contextFont)
                    m_uFace = FindNamedFace(*fonts, contextFont, m_uFontSize);
            }
            if (m_uFace == kTextNoFace)
            {
                // The default may be a path or a bare file name. It is loaded as a path first;
                // only a name without a slash then goes through the redirect and folder search.
                std::string fallback = GetDefaultFont();
                m_uFace = LoadFace(*fonts, fallback, m_uFontSize);
                if (m_uFace == kTextNoFace && fallback.find('/') == std::string::npos)
                    m_uFace = FindNamedFace(*fonts, fallback, m_uFontSize);
            }
        }
        if (m_uFace != kTextNoFace)
        {
            // Adds the face's extra leading to the offset read from the XML, so the layout
            // receives one combined value.
            m_sLeadingOffset = static_cast<int16_t>(m_sLeadingOffset + fonts->GetFaceMetrics(m_uFace).extraLeading);
            // Reserves room for the ellipsis before the text is measured: with a limit of 100 and
            // an advance of 8 for U+2026, the text gets 76.
            if (m_uTextFlags & TRUNCATE_WIDTH)
                m_fWidthLimit -= 3.0f * fonts->GetAdvance(m_uFace, 0x2026);
        }
        fonts->Unlock(slot);
    }
    if (!(m_uTextFlags & COLORS_GIVEN) && m_pContext)
        m_Colors = m_pContext->GetDefaultColorSet();
    // A control with a width but no width mode wraps at that width. If its base width is relative
    // to the parent, the relative part becomes the offset RebuildText adds to the limit.
    if (!(m_uTextFlags & (WRAP | TRUNCATE_WIDTH | REDUCE_WIDTH)) && m_Size.x > 0.0f)
    {
        SetWidthMode(WRAP, m_Size.x);
        if (m_uLayoutFlags & kBaseRelativeWidth)
            m_fWidthOffset = m_ParentRelativeSize.x;
    }
    // Without a face the label shows no text, but its children and anchoring still work.
    ControlBase::Initialize();
    // Comes after the base class because RebuildText refuses to work until INITIALIZED is set. The
    // size is known only after the layout, so anchoring has to be redone with it.
    if (RebuildText())
        ReprocessAnchoring();
    // Keeps a repeated Initialize from subscribing twice; the destructor unsubscribes once.
    if (!m_bListening)
    {
        Events::Subscribe<UIEvent::SystemUpdateUI, &TextControl::OnTextSystemUpdate>(this);
        m_bListening = true;
    }
}

void TextControl::OnTextSystemUpdate(const void* record)
{
    const auto* data = static_cast<const UIEvent::UIE_SystemUpdateUIData*>(record);
    // The size number stays the same, but SetFontSize asks for the face again with the current
    // pixel scale and lays the text out anew.
    if (data && data->m_iKind == UIEvent::SCREEN_RESIZE)
        SetFontSize(m_uFontSize);
}

// Returns true when a new layout was made. False leaves the old layout and size in place, so
// callers redo the anchoring only on true. This is also what lets setters run before Initialize:
// they store their value and the layout waits.
bool TextControl::RebuildText()
{
    if (!(m_uFlags & INITIALIZED) || m_uFace == kTextNoFace || !HasText())
        return false;
    Font::FontSystem* fonts = Fonts();
    if (!fonts)
        return false;
    // The parent's width is fetched for each layout, so a relative label follows a parent whose
    // size has changed.
    if (IsWidthRelative() && m_pParent)
        m_fWidthLimit = GetSizeOfNextParentWhoDoesNotAutosize(m_pParent).x;
    TextLayoutInput input;
    std::string stars;
    if (m_uTextFlags & OBSCURED)
    {
        // The layout works on a local copy of the stars rather than on the class-wide string.
        // Their number is the text's length, at most 512.
        stars.assign(ObscureText(), std::min<size_t>(m_pText->GetLength(), 512));
        input.text = stars.data();
        input.length = static_cast<uint32_t>(stars.size());
    }
    else
    {
        input.text = m_pText->GetMutableText();
        input.length = m_pText->GetLength();
    }
    if (m_uTextFlags & RAW_TEXT)
        input.flags |= TextLayoutInput::RAW;
    if (m_uTextFlags & WRAP)
        input.flags |= TextLayoutInput::WRAP;
    if (m_uTextFlags & TRUNCATE_WIDTH)
        input.flags |= TextLayoutInput::TRUNCATE;
    if (m_uTextFlags & ALIGN_RIGHT)
        input.flags |= TextLayoutInput::RIGHT;
    if (m_uTextFlags & ALIGN_CENTRE)
        input.flags |= TextLayoutInput::CENTRE;
    if (m_uTextFlags & SMALL_CAPS_EVERY_WORD)
        input.flags |= TextLayoutInput::EVERY_WORD;
    input.face = m_uFace;
    input.fontSize = m_uFontSize;
    input.smallCapsSize = m_uSmallCapsSize;
    input.smallCapsLeading = m_iSmallCapsLeading;
    input.kerning = m_sKerning;
    input.leadingOffset = m_sLeadingOffset;
    input.widthLimit = m_fWidthLimit + m_fWidthOffset;
    input.colors = m_Colors;
    const uint32_t slot = Slot();
    // The layout calls back into the font system through FontMeasure, so the lock has to cover the
    // whole call.
    fonts->Lock(slot);
    FontMeasure measure(*fonts);
    LayOutText(input, measure, m_Layout);
    fonts->Unlock(slot);
    // The local stars end with this function, so a run starting 10 characters into them is moved
    // to the same offset in ObscureText(). Ellipsis runs point at kEllipsis instead and must stay
    // untouched.
    if (m_uTextFlags & OBSCURED)
    {
        // The runs point into the stars: repoint them at the class-wide row.
        for (TextRun& run : m_Layout.runs)
            if (run.text != kEllipsis)
                run.text = ObscureText() + (run.text - stars.data());
    }
    m_uRows = m_Layout.rows;
    m_Size.x = m_Layout.width;
    m_Size.y = m_Layout.height;
    // Keeps the base's relative width in step with the result: a layout 280 wide in a parent of
    // 300 stores -20.
    if (IsWidthRelative() && m_pParent)
        m_ParentRelativeSize.x = m_Layout.width - m_fWidthLimit;
    return true;
}

void TextControl::Relayout()
{
    if (RebuildText())
        ReprocessAnchoring();
}

uint32_t TextControl::GetMemSize()
{
    return static_cast<uint32_t>(sizeof(TextControl)) + GetChildMemSize();
}

// Gets the size as a side effect of the layout. Unlike Relayout, it does not redo the anchoring.
void TextControl::CalculateSize()
{
    if (HasText())
        RebuildText();
}

void TextControl::SetText(const char* text)
{
    const char* id = GetID();
    // Null and empty text both drop the string, the layout and the size. There is nothing to lay
    // out, so Relayout is not called.
    if (!text || !text[0])
    {
        if (m_pText)
            m_pText->Release();
        m_pText = nullptr;
        m_Layout.runs.clear();
        m_Layout.icons.clear();
        m_uRows = 0;
        m_Size.x = m_Size.y = 0.0f;
        if (Platform::StandInTrace::IsEnabled()) // the line is built only for a recording trace
            Trace("TextControl", "SetText " + (m_Name.empty() && id ? std::string(id) : m_Name) + " ");
        return;
    }
    // When the caller passes the control's own buffer back, the string is kept and merely laid out
    // again.
    if (!m_pText || text != m_pText->GetText())
    {
        const auto length = static_cast<uint32_t>(std::min<size_t>(std::strlen(text), kMaxTextBytes + 4));
        const uint32_t kept = CutAtCodePoint(text, length, kMaxTextBytes);
        // Filled before the old string goes: the text may point into it.
        UIStringBase* string = AllocateString(kept + 1);
        if (string)
            string->Assign(text, kept);
        if (m_pText)
            m_pText->Release();
        m_pText = string;
        // The old string is already released here, so the layout that pointed into it must be
        // cleared too before returning.
        if (!string)
        {
            LogUI("Label text of %u bytes: no string memory left; the label shows no text\r\n", kept);
            m_Layout.runs.clear();
            m_Layout.icons.clear();
            m_uRows = 0;
            m_Size.x = m_Size.y = 0.0f;
            return;
        }
    }
    if (Platform::StandInTrace::IsEnabled())
        Trace("TextControl", "SetText " + (m_Name.empty() && id ? std::string(id) : m_Name) + " " + GetText());
    Relayout();
}

void TextControl::SetFont(const char* name, uint8_t size)
{
    Font::FontSystem* fonts = Fonts();
    if (!fonts || !name)
        return;
    const uint32_t slot = Slot();
    fonts->Lock(slot);
    // Tries the named font, then the class default. If neither loads, the current face stays and
    // the text is laid out with it.
    uint32_t face = FindNamedFace(*fonts, name, size);
    if (face == kTextNoFace)
        face = LoadFace(*fonts, GetDefaultFont(), size);
    if (face != kTextNoFace)
        m_uFace = face;
    fonts->Unlock(slot);
    Relayout();
}

void TextControl::SetFontSize(int32_t size)
{
    const char* id = GetID();
    Trace("TextControl",
          "SetFontSize " + (m_Name.empty() && id ? std::string(id) : m_Name) + " " + std::to_string(size));
    // Only the low eight bits are kept, so 300 becomes 44.
    const auto bits = static_cast<uint8_t>(size);
    Font::FontSystem* fonts = Fonts();
    if (!fonts || m_uFace == kTextNoFace)
    {
        // No face yet: the size is taken when the face is found.
        if (!(m_uFlags & INITIALIZED))
            m_uFontSize = bits;
        return;
    }
    const uint32_t slot = Slot();
    fonts->Lock(slot);
    const uint32_t face = fonts->ResizeFace(m_uFace, bits, PixelScale());
    fonts->Unlock(slot);
    // On failure both the old face and the old size stay, so the two remain matched.
    if (face == Font::kNoFace)
        return;
    m_uFace = face;
    m_uFontSize = bits;
    Relayout();
}

void TextControl::SetColor(uint32_t color)
{
    SetColor(color, 0);
}

void TextControl::SetColor(uint32_t color, int32_t index)
{
    // The index is clamped, not rejected: -1 changes the primary colour and 7 the gradient.
    uint32_t* const slots[3] = {&m_Colors.primary, &m_Colors.effect, &m_Colors.gradient};
    *slots[std::clamp(index, 0, 2)] = color;
    m_uTextFlags |= COLORS_GIVEN;
    Relayout();
}

void TextControl::SetColorSet(const ColorSet& set)
{
    m_Colors = set;
    m_uTextFlags |= COLORS_GIVEN;
    // The runs carry their own copies of the colours, so a change becomes visible only through a
    // new layout.
    Relayout();
}

void TextControl::SetColorSet(const char* name)
{
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    if (!manager || !name)
        return;
    // The name is looked up as a colour set first and as a single colour second. A single colour
    // becomes the primary one, with fixed effect and gradient values; an unknown name changes
    // nothing.
    ColorSet set{};
    if (manager->GetColors().GetColorSetByName(name, set))
    {
        SetColorSet(set);
        return;
    }
    uint32_t color = 0;
    if (!manager->GetColors().GetColorByName(name, std::strlen(name), color))
        return;
    m_Colors = {color, 0x000000FFu, 0};
    m_uTextFlags &= ~COLORS_GIVEN;
    Relayout();
}

// Replaces the current mode, so at most one is active when `mode` is a single flag. It does not
// lay out, which the public setters do themselves.
void TextControl::SetWidthMode(uint32_t mode, float width)
{
    m_uTextFlags = (m_uTextFlags & ~(WRAP | TRUNCATE_WIDTH | REDUCE_WIDTH)) | mode;
    m_fWidthLimit = width;
}

void TextControl::SetWrapWidth(float width)
{
    SetWidthMode(WRAP, width);
    Relayout();
}

void TextControl::SetTruncateWidth(float width)
{
    SetWidthMode(TRUNCATE_WIDTH, width);
    Relayout();
}

void TextControl::SetReduceWidth(float width)
{
    SetWidthMode(REDUCE_WIDTH, width);
    Relayout();
}

void TextControl::SetTruncateHeight(float height)
{
    m_uTextFlags |= TRUNCATE_HEIGHT;
    m_fTruncateHeight = height;
    Relayout();
}

void TextControl::SetParseTags(bool raw)
{
    // RebuildText hands this flag to the layout, so a change applies from the next layout on.
    if (raw)
        m_uTextFlags |= RAW_TEXT;
    else
        m_uTextFlags &= ~RAW_TEXT;
}

void TextControl::SetTextObscured(bool obscured)
{
    if (obscured)
        m_uTextFlags |= OBSCURED;
    else
        m_uTextFlags &= ~OBSCURED;
}

// The two IME flags exclude each other: setting one clears the other, while clearing one leaves
// the other alone.
void TextControl::SetForceIME(bool value)
{
    if (value)
        m_uTextFlags = (m_uTextFlags & ~FORCE_NON_IME) | FORCE_IME;
    else
        m_uTextFlags &= ~FORCE_IME;
}

void TextControl::SetForceNonIME(bool value)
{
    if (value)
        m_uTextFlags = (m_uTextFlags & ~FORCE_IME) | FORCE_NON_IME;
    else
        m_uTextFlags &= ~FORCE_NON_IME;
}

// Adds up the advances of the code points in the current face and rounds up, so 41.2 gives 42.
// Tags are measured as plain characters and kerning is not added. Null text or a missing face
// gives 0.
int32_t TextControl::GetStringSize(const char* text)
{
    Font::FontSystem* fonts = Fonts();
    if (!text || !fonts || m_uFace == kTextNoFace)
        return 0;
    float width = 0.0f;
    const auto length = static_cast<uint32_t>(std::strlen(text));
    for (uint32_t b = 0; b < length;)
    {
        // DecodeUtf8 returns the number of bytes used, which moves the loop on. Obscured text is
        // measured with one star per code point.
        uint32_t codePoint = 0;
        b += Font::DecodeUtf8(reinterpret_cast<const uint8_t*>(text + b), length - b, codePoint);
        width += fonts->GetAdvance(m_uFace, IsTextObscured() ? '*' : codePoint);
    }
    return static_cast<int32_t>(std::ceil(width));
}

void TextControl::SubmitBlocks(Graphics::CommandStream* stream, const ZhqVector2& origin, bool clip, const AABB* box,
                               float alpha, float valueA, float valueB)
{
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    Font::TextRenderer* renderer = manager ? manager->GetTextRenderer() : nullptr;
    Font::FontSystem* fonts = manager ? manager->GetFontSystem() : nullptr;
    if (!renderer || !fonts)
        return;
    const uint32_t slot = Slot();
    // The renderer is locked before the font system and released after it. Other code needing both
    // must keep this order, or two threads could block each other.
    renderer->Lock(slot);
    fonts->Lock(slot);
    const float scale = PixelScale();
    // The baseline lies 0.8 of the font size below the origin, rounded to a whole unit: size 12
    // gives 9.6, so 10. Icons below are placed from the origin instead.
    const float baseline = origin.y + std::round(0.8f * static_cast<float>(m_uFontSize));
    Font::TextRenderer::Run run;
    run.style = static_cast<Font::TextRenderer::Style>(m_uStyle);
    run.clip = clip;
    if (clip && box)
    {
        // The text record's order (left, top, right, bottom), not the quads' (x, x, y, y).
        run.clipBox[0] = box->minX * scale;
        run.clipBox[1] = box->minY * scale;
        run.clipBox[2] = box->maxX * scale;
        run.clipBox[3] = box->maxY * scale;
    }
    run.alpha = alpha;
    run.kerning = m_sKerning;
    std::copy(m_Rotation, m_Rotation + 4, run.rotation);
    run.extraFirst = valueA;
    run.extraSecond = valueB;
    // The fields set above are shared by the runs; those set in the loop are overwritten for each
    // one, because face and colours can change within a text.
    for (const TextRun& laid : m_Layout.runs)
    {
        run.face = laid.face;
        run.x = origin.x + laid.x;
        run.y = baseline + laid.y;
        run.color = laid.colors.primary;
        run.effectColor = laid.colors.effect;
        run.gradientColor = laid.colors.gradient;
        run.text = laid.text;
        run.length = laid.length;
        renderer->SubmitText(stream, run);
    }
    // Icons after the text; an icon of an atlas that is not registered is not drawn.
    const std::vector<UIQuad*>& quads = IconQuads();
    for (const TextIconPlacement& placement : m_Layout.icons)
    {
        if (placement.icon->atlas >= quads.size())
            continue;
        UIQuad* quad = quads[placement.icon->atlas];
        // The quad is shared by the icons of its atlas across all labels, so size and texture
        // offset must be set again before each draw.
        quad->SetSizeVal(placement.icon->width, placement.icon->height);
        quad->SetTextureOffsetVal(placement.icon->startX, placement.icon->startY);
        const ZhqVector2 at(origin.x + placement.x, origin.y + placement.y);
        if (clip && box)
            quad->ClipRender(stream, at, alpha, valueA, valueB, *box);
        else
            quad->Render(stream, at, alpha, valueA, valueB);
    }
    fonts->Unlock(slot);
    renderer->Unlock(slot);
}

void TextControl::Render(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                         const float& scaleX, const float& scaleY)
{
    // The text is submitted before the base class draws. It gets the anchored offset and this
    // control's alpha applied here, while the base receives the position and alpha as they came
    // in.
    if (HasText())
        SubmitBlocks(stream, position + m_AnchoredOffset, false, nullptr, alpha * m_fAlpha, scaleX, scaleY);
    ControlBase::Render(stream, position, alpha, scaleX, scaleY);
}

void TextControl::ClipRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                             const float& scaleX, const float& scaleY, const AABB& clip)
{
    // As in Render, but the clip box goes along to the text runs and icons. It is passed on
    // unscaled; SubmitBlocks scales it for the text runs.
    if (HasText())
        SubmitBlocks(stream, position + m_AnchoredOffset, true, &clip, alpha * m_fAlpha, scaleX, scaleY);
    ControlBase::ClipRender(stream, position, alpha, scaleX, scaleY, clip);
}

// The text itself is not drawn in perspective.
void TextControl::PerspectiveRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                                    const ZhqVector3& eye, const float& depth)
{
    ControlBase::PerspectiveRender(stream, position, alpha, eye, depth);
}
} // namespace KilnUI
