/*
 * Opens movies through the movie layer, shows their textures on one quad and passes the layer's
 * events on to script callbacks. XML or script calls choose the movie, mask and flags; Initialize
 * applies draw mode and looping, and UpdateQuad recomputes the quad's geometry from size, stretch
 * mode, angle and flips. Each open movie holds one subscription, which Close gives back. The three
 * render methods share one pattern: wait for frames, draw the quad, then the subtitles, then the
 * base control.
 */
#include "KilnUI/Controls/Movie/MovieControl.h"

#include "KilnUI/Controls/TextControl/TextControl.h"
#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/UIText.h"
#include "KilnUI/Lua/Binding.h"
#include "KilnUI/Manager/UIManager.h"
#include "LuaSystem/Exposure/LiveObjects.h"
#include "LuaSystem/LuaLock.h"
#include "LuaVM/LuaVM.h"
#include "Movie/Movie_API.h"
#include "Movie/MovieEvents.h"
#include "Platform/NumberConversion.h"
#include "Platform/Utf.h"
#include "Types/List.h"

#include <cmath>
#include <cstring>
#include <new>

namespace KilnUI
{
namespace
{
constexpr float kDegreesToRadians = 0.017453292f;
constexpr uint32_t kMaxMoviePath = 260;
constexpr float kSubtitleMargin = 20.0f;

// A value of 128 characters or more is treated as if the attribute were absent; 127 is the longest
// accepted.
bool ReadMovieAttribute(const XML::Element& element, const char* name, char (&value)[kMaxAttributeLength])
{
    return ReadAttribute(element, name, value) && std::strlen(value) < MovieControl::kMaxMovieAttribute;
}

// Cells that fit across the texture, never less than 1, so callers can divide and take remainders
// by it. The negated test also sends a NaN width to 1.
uint32_t MovieCellColumns(float textureWidth, float cellWidth)
{
    if (!(cellWidth > 0.0f))
        return 1;
    return static_cast<uint32_t>(Platform::FloorToInt32Clamped(textureWidth / cellWidth, 1, 0x7FFFFFFF));
}

UITextureInfo* LookUpMovieTexture(const char* name, ControlBase* requester)
{
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    return manager && name ? manager->GetTexture(name, requester) : nullptr;
}

// Drops the fraction towards zero, so 100.9 gives 100 and -3.7 gives -3; NaN and infinity become
// 0.
float CutToInteger(float value)
{
    return std::isfinite(value) ? std::trunc(value) : 0.0f;
}

// The layer's path: UTF-8 to UTF-16, at most 259 characters.
std::u16string MoviePath(const char* name)
{
    std::u16string path = Platform::Utf8ToUtf16(name ? name : "");
    if (path.size() >= kMaxMoviePath)
        path.resize(kMaxMoviePath - 1);
    return path;
}
} // namespace

// Builds the control in memory from its class cache and marks it POOLED; DestroyControl hands it
// back to the same cache. Null when the cache gives no memory.
MovieControl* MovieControl::Create()
{
    void* memory = GetClassCache(CacheId::MovieControl).Take(sizeof(MovieControl));
    if (!memory)
        return nullptr;
    auto* control = ::new (memory) MovieControl();
    control->SetFlags(POOLED);
    return control;
}

MovieControl::MovieControl()
{
    m_eType = kTypeCode;
    LuaSystem::LiveObjects::Register(this, "MovieControl");
}

MovieControl::~MovieControl()
{
    // Movies and event subscriptions go first, as both refer to this object.
    Close();
    m_FinishedCallback.Release();
    m_FrameCallback.Release();
}

void MovieControl::DestroyControl()
{
    DestroyAndReturn(GetClassCache(CacheId::MovieControl));
}

void MovieControl::PushSelf(lua_State* state)
{
    TypeExposures::PushInstance<MovieControl>(state, this);
}

uint32_t MovieControl::GetMemSize()
{
    return GetChildMemSize() + static_cast<uint32_t>(sizeof(MovieControl));
}

// The label is kept in m_pSubtitles, so it is reported here. The list is emptied first, and stays
// empty without a label.
void MovieControl::GetCompoundChildren(Types::List<const ControlBase*>& list) const
{
    list.Clear();
    if (m_pSubtitles)
        list.PushBack(m_pSubtitles);
}

void MovieControl::SetMovieFlag(uint32_t flag, bool on)
{
    if (on)
        m_uMovieFlags |= flag;
    else
        m_uMovieFlags &= ~flag;
}

void MovieControl::BuildFromXML(const XML::Element& element, ContextBase* context)
{
    BuildCoreFromXML(element, context);
    ControlBase::BuildFromXML(element, context);
}

// Reads the attributes in an order that matters: MaskTexture clears the mask-movie flag before
// MovieMask can set it, so the mask movie wins when both are given. Loop attributes only store
// flags, which Initialize passes to the layer.
void MovieControl::BuildCoreFromXML(const XML::Element& element, ContextBase* context)
{
    BuildFromStyle(element, context);
    char value[kMaxAttributeLength];
    ZhqVector2 pair;
    // Only a true value acts here; false does not clear the flag. Either UV attribute below sets
    // it as well.
    if (ReadMovieAttribute(element, "NormalizedQuad", value) && ParseBool(value))
        m_uMovieFlags |= kNormalizedQuad;
    if (ReadMovieAttribute(element, "TextureSizeUV", value))
    {
        ParseVector2(value, pair);
        m_uMovieFlags |= kNormalizedQuad;
        m_Quad.SetTextureSizeUV(pair);
    }
    if (ReadMovieAttribute(element, "TextureOffsetUV", value))
    {
        ParseVector2(value, pair);
        m_uMovieFlags |= kNormalizedQuad;
        m_Quad.SetTextureOffsetUV(pair);
    }
    if (ReadMovieAttribute(element, "MaskTexture", value))
    {
        m_uMovieFlags &= ~kMovieMask;
        m_Quad.SetMaskTexture(LookUpMovieTexture(value, this), true);
    }
    // Read after MaskTexture because SetMaskOffsetVal does nothing while the quad has no mask.
    if (ReadMovieAttribute(element, "MaskTextureOffset", value))
    {
        ParseVector2(value, pair);
        SetMaskOffsetVal(pair.x, pair.y);
    }
    // "Auto" sizes an image after its texture; a movie has no such mode.
    ImageStretchMode mode = ImageStretchMode::NotSet;
    if (ReadMovieAttribute(element, "StretchMode", value) && ParseImageStretchMode(value, mode) &&
        mode != ImageStretchMode::Auto)
        m_eStretch = mode;
    if (ReadMovieAttribute(element, "Sampler", value) && (value[0] == 'l' || value[0] == 'L'))
        m_uMovieFlags |= kLinearSampler;
    // Degrees become negated radians, as in Rotate: 90 is stored as about -1.571.
    if (ReadMovieAttribute(element, "Rotate", value))
        m_fAngle = TokenToFloat(UIToken{value, static_cast<uint32_t>(std::strlen(value))}) * -kDegreesToRadians;
    if (ReadMovieAttribute(element, "Scale", value))
        m_fScale = TokenToFloat(UIToken{value, static_cast<uint32_t>(std::strlen(value))});
    if (ReadMovieAttribute(element, "FlipX", value))
        SetMovieFlag(kFlipX, ParseBool(value));
    if (ReadMovieAttribute(element, "FlipY", value))
        SetMovieFlag(kFlipY, ParseBool(value));
    if (ReadMovieAttribute(element, "Movie", value))
        SetMovie(value);
    if (ReadMovieAttribute(element, "MovieMask", value))
        SetMovieMask(value);
    if (ReadMovieAttribute(element, "LoopMovie", value))
        SetMovieFlag(kLoopMovie, ParseBool(value));
    if (ReadMovieAttribute(element, "LoopMovieMask", value))
        SetMovieFlag(kLoopMovieMask, ParseBool(value));
}

// Applies what the XML or earlier calls only recorded. A repeated call skips the base
// initialization but redoes draw mode, looping and sizing.
void MovieControl::Initialize()
{
    if (m_pParent && (m_uLayoutFlags & (0x100u | 0x200u)))
        ApplyParentSizing(GetSizeOfNextParentWhoDoesNotAutosize(m_pParent));
    // A mask movie takes precedence over a mask texture, and without either the draw mode is 0.
    if (m_uMovieFlags & kMovieMask)
    {
        m_Quad.SetDrawMode(5);
        if (m_uMovieFlags & kLoopMovieMask)
            Movie_SetLoop(m_pMaskMovie, true);
    }
    else if (const UIMaskInfo* mask = m_Quad.GetMaskInfo())
        m_Quad.SetDrawMode(mask->texture && mask->texture->extra != 0 ? 2 : 5);
    else
        m_Quad.SetDrawMode(0);
    if (m_uMovieFlags & kLoopMovie)
        Movie_SetLoop(m_pMovie, true);
    if (!(m_uFlags & INITIALIZED))
        ControlBase::Initialize();
    // A stretched movie gets a whole-number size and is anchored again with it. Otherwise the quad
    // takes the size as it is, and the texture size follows unless the quad is normalized.
    if (m_eStretch != ImageStretchMode::NotSet)
    {
        m_Size = {CutToInteger(m_Size.x), CutToInteger(m_Size.y)};
        ReprocessAnchoring();
        CalculateVisibilityBox();
    }
    else
    {
        m_Quad.SetSize(m_Size);
        if (!(m_uMovieFlags & kNormalizedQuad) && m_Quad.HasTexture())
            m_Quad.SetTextureSize(m_Size);
    }
    UpdateQuad();
}

void MovieControl::ProcessAnchoring()
{
    ControlBase::ProcessAnchoring();
    UpdateQuad();
}

void MovieControl::SetSizeVal(float x, float y)
{
    ControlBase::SetSizeVal(x, y);
    UpdateQuad();
}

// Resizes the quad but keeps its UV extent: the extent is read before the size changes and written
// back after.
void MovieControl::SetQuadSize(const ZhqVector2& size)
{
    const ZhqVector2 uv = m_Quad.GetUVSize();
    m_Quad.SetSize(size);
    m_Quad.SetTextureSizeUV(uv);
}

// Recomputes the quad from the current size, movie size, stretch mode, angle and flips. It does
// nothing before INITIALIZED is set, so setters called earlier just store their values and
// Initialize ends with this call.
void MovieControl::UpdateQuad()
{
    if (!(m_uFlags & INITIALIZED))
        return;
    // Sizing is done with an identity rotation; the real one is set last.
    m_Quad.SetRotation(1.0f, -0.0f, 0.0f, 1.0f);
    if (m_uMovieFlags & kNormalizedQuad)
        SetQuadSize(m_Size);
    else
        m_Quad.SetSize(m_Size);
    // The stretch result has the final say on the quad's size; tiling and texture size change only
    // when it asks for them.
    const ImageStretchResult stretch = ImageStretch(m_eStretch, m_Size, m_MovieSize);
    if (stretch.tile)
        m_Quad.SetTiling(true);
    if (stretch.setTextureSize)
        m_Quad.SetTextureSize(stretch.textureSize);
    SetQuadSize(stretch.quadSize);
    // The mask is reset to its full extent on each update, so a size given through SetMaskSizeVal
    // lasts only until the next one.
    if (UIMaskInfo* mask = m_Quad.GetMaskInfo())
    {
        mask->SetMaskSizeU(1.0f);
        mask->SetMaskSizeV(1.0f);
    }
    const float c = std::cos(m_fAngle);
    const float s = std::sin(m_fAngle);
    // A flip negates its diagonal term: at angle 0, FlipX turns (1, 0, 0, 1) into (-1, 0, 0, 1).
    m_Quad.SetRotation((m_uMovieFlags & kFlipX) ? -c : c, -s, s, (m_uMovieFlags & kFlipY) ? -c : c);
}

void MovieControl::SetColor(uint32_t color)
{
    m_Quad.SetColor(color);
}

void MovieControl::FillTextureInfo(UITextureInfo& info, uint16_t texture, uint32_t width, uint32_t height)
{
    info = UITextureInfo{};
    info.drawHandle = texture;
    info.ownHandle = texture;
    info.width = width;
    info.height = height;
}

// Counts holders and registers the two handlers only for the first. With a movie and a mask movie
// open the count is 2, yet each event still arrives once.
void MovieControl::Subscribe()
{
    if (m_uSubscriptions++ != 0)
        return;
    Events::Subscribe<MovieEvent::ClipFinished, &MovieControl::OnClipFinished>(this);
    Events::Subscribe<MovieEvent::ClipFrame, &MovieControl::OnClipFrame>(this);
}

// The handlers are removed when the last holder leaves. A call at count 0 returns early, so the
// unsigned count cannot wrap.
void MovieControl::Unsubscribe()
{
    if (m_uSubscriptions == 0 || --m_uSubscriptions != 0)
        return;
    Events::Unsubscribe<MovieEvent::ClipFinished>(Events::ListenerDelegate::Bind<&MovieControl::OnClipFinished>(this));
    Events::Unsubscribe<MovieEvent::ClipFrame>(Events::ListenerDelegate::Bind<&MovieControl::OnClipFrame>(this));
}

bool MovieControl::SetMovie(const char* name)
{
    // Close also closes an open mask movie and destroys the label, so a caller replacing a movie
    // must set the mask movie again afterwards.
    if (m_pMovie)
        Close();
    const std::u16string path = MoviePath(name);
    Movie_Init();
    MovieOpenOptions options;
    options.frameEventInterval = kFrameEventInterval;
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    if (manager && manager->SubtitlesNeeded())
    {
        const std::u16string language = Platform::Utf8ToUtf16(manager->GetDisplayLanguage());
        // Cut to one less than the array's capacity, which leaves its last element unwritten.
        const uint32_t length =
            static_cast<uint32_t>(std::min<size_t>(language.size(), MovieOpenOptions::kLanguageCapacity - 1));
        std::copy_n(language.begin(), length, options.subtitleLanguage);
        options.subtitleLanguageLength = length;
        // The layer gets a raw pointer to this control and hands it back to OnSubtitle.
        options.subtitleListener = {this, &MovieControl::OnSubtitle};
        if (!m_pSubtitles)
            CreateSubtitles();
    }
    else
        DestroySubtitles();
    // Taken before the open and given back if it fails, which keeps the count equal to the number
    // of open movies. A null name skips the open and ends the same way.
    Subscribe();
    MovieInfo info;
    m_pMovie = name ? Movie_Open(info, path.c_str(), &options, 0) : nullptr;
    if (!m_pMovie)
    {
        Unsubscribe();
        return false;
    }
    FillTextureInfo(m_MovieTexture, info.texture, info.width, info.height);
    m_Quad.SetTexture(&m_MovieTexture, false);
    // Set before anchoring is redone, because UpdateQuad stretches from this size.
    m_MovieSize = {float(m_MovieTexture.width), float(m_MovieTexture.height)};
    ReprocessAnchoring();
    return true;
}

// Works like SetMovie but touches neither the main movie nor the subtitles. If only the mask was
// open, the count drops to 0 and rises to 1 again, so the handlers are removed and registered
// anew.
bool MovieControl::SetMovieMask(const char* name)
{
    m_uMovieFlags |= kMovieMask;
    // Only one mask movie: the one open is closed first, or it would stay open in the layer.
    if (m_pMaskMovie)
    {
        Movie_Close(m_pMaskMovie);
        m_pMaskMovie = nullptr;
        Unsubscribe();
    }
    Movie_Init();
    MovieOpenOptions options;
    options.frameEventInterval = kFrameEventInterval;
    Subscribe();
    MovieInfo info;
    const std::u16string path = MoviePath(name);
    m_pMaskMovie = name ? Movie_Open(info, path.c_str(), &options, 0) : nullptr;
    if (!m_pMaskMovie)
    {
        Unsubscribe();
        return false;
    }
    FillTextureInfo(m_MaskTexture, info.texture, info.width, info.height);
    m_Quad.SetMaskTexture(&m_MaskTexture, false);
    // SetMaskAtlasIndex divides by these dimensions to turn pixels into UV.
    if (UIMaskInfo* mask = m_Quad.GetMaskInfo())
        mask->dimensions = {float(info.width), float(info.height)};
    return true;
}

// Can be called repeatedly: each handle is nulled once closed, so its subscription is given back
// exactly once.
void MovieControl::Close()
{
    if (m_pMovie)
    {
        Movie_Close(m_pMovie);
        m_pMovie = nullptr;
        Unsubscribe();
    }
    if (m_pMaskMovie)
    {
        Movie_Close(m_pMaskMovie);
        m_pMaskMovie = nullptr;
        Unsubscribe();
    }
    DestroySubtitles();
}

void MovieControl::Play()
{
    if (m_pMovie)
        Movie_Play(m_pMovie, 1);
}

void MovieControl::PlayMask()
{
    if (m_pMaskMovie)
        Movie_Play(m_pMaskMovie, 1);
}

void MovieControl::Pause()
{
    if (m_pMovie)
        Movie_Pause(m_pMovie);
}

bool MovieControl::IsPlaying()
{
    return m_pMovie && Movie_IsPlaying(m_pMovie);
}

// The flag is kept in every case. Before initialization the layer is not told, since Initialize
// does that from the flag.
void MovieControl::SetMovieLoop(bool loop)
{
    SetMovieFlag(kLoopMovie, loop);
    if ((m_uFlags & INITIALIZED) && m_pMovie)
        Movie_SetLoop(m_pMovie, loop);
}

void MovieControl::FlipHorizontal(bool on)
{
    SetMovieFlag(kFlipX, on);
    UpdateQuad();
}

void MovieControl::FlipVertical(bool on)
{
    SetMovieFlag(kFlipY, on);
    UpdateQuad();
}

void MovieControl::Rotate(float degrees)
{
    m_fAngle = degrees * -kDegreesToRadians;
    UpdateQuad();
}

void MovieControl::Scale(float factor)
{
    m_fScale = factor;
    UpdateQuad();
}

// Fractions are cut off, then anchoring, visibility box and quad are brought in line with the new
// size.
void MovieControl::Resize(float width, float height)
{
    m_Size = {CutToInteger(width), CutToInteger(height)};
    ReprocessAnchoring();
    CalculateVisibilityBox();
    UpdateQuad();
}

// Selects a cell of an atlas whose cells are as large as the control, counted left to right, then
// down. On a texture 1024 wide with a 256 x 128 control there are 4 columns, so index 6 is column
// 2, row 1: offset (512, 128).
void MovieControl::SetAtlasIndex(uint8_t index)
{
    const UITextureInfo* texture = m_Quad.GetTexture();
    const uint32_t columns = MovieCellColumns(texture ? float(texture->width) : 1.0f, m_Size.x);
    m_Quad.SetTextureOffsetVal(float(index % columns) * m_Size.x, float(index / columns) * m_Size.y);
}

void MovieControl::SetMaskAtlasIndex(uint8_t index)
{
    UIMaskInfo* mask = m_Quad.GetMaskInfo();
    if (!mask)
        return;
    // The same cell arithmetic, expressed in UV. For a 1024 x 512 mask and a 256 x 128 control,
    // index 6 gives U = 512 / 1024 = 0.5 and V = 128 / 512 = 0.25.
    const uint32_t columns = MovieCellColumns(mask->dimensions.x, m_Size.x);
    mask->SetMaskOffsetU(float(index % columns) * m_Size.x / mask->dimensions.x);
    mask->SetMaskOffsetV(float(index / columns) * m_Size.y / mask->dimensions.y);
}

bool MovieControl::SetMaskTexture(UITextureInfo* mask)
{
    // A null pointer is passed on to the quad too, and only the result tells the cases apart. The
    // overload taking a name leaves the current mask alone when the lookup fails.
    m_Quad.SetMaskTexture(mask, true);
    return mask != nullptr;
}

bool MovieControl::SetMaskTexture(const char* name)
{
    UITextureInfo* mask = LookUpMovieTexture(name, this);
    if (!mask)
        return false;
    m_Quad.SetMaskTexture(mask, true);
    return true;
}

void MovieControl::SetMaskOffsetVal(float x, float y)
{
    if (UIMaskInfo* mask = m_Quad.GetMaskInfo())
        mask->SetMaskOffsetVal(x, y);
}

void MovieControl::SetMaskSizeVal(float width, float height)
{
    if (UIMaskInfo* mask = m_Quad.GetMaskInfo())
        mask->SetMaskSizeVal(width, height);
}

uint16_t MovieControl::GetTextureHandle() const
{
    const UITextureInfo* texture = m_Quad.GetTexture();
    return texture ? texture->drawHandle : 0;
}

// Builds the label hidden; OnSubtitle shows it with the first text. If no label can be created,
// m_pSubtitles stays null and the other methods skip the subtitles.
void MovieControl::CreateSubtitles()
{
    TextControl* label = TextControl::Create();
    if (!label)
        return;
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    // Display languages containing "zh_" get the larger font, 32 instead of 20.
    const bool chinese = manager && manager->GetDisplayLanguage().find("zh_") != std::string::npos;
    label->SetContext(m_pContext);
    label->SetAnchor("C,B");
    label->SetAlignment('C');
    label->SetColorSet("BodyTextCool");
    label->SetFontSize(chinese ? 32 : 20);
    label->SetFontStyle("Shadow");
    label->Initialize();
    label->SetHide(true);
    m_pSubtitles = label;
}

void MovieControl::DestroySubtitles()
{
    if (!m_pSubtitles)
        return;
    m_pSubtitles->DestroyControl();
    m_pSubtitles = nullptr;
}

void MovieControl::OnSubtitle(void* control, const char* text, MovieSubtitleTrack*, uint32_t)
{
    auto* movie = static_cast<MovieControl*>(control);
    // Text can arrive while there is no label; it is then dropped.
    if (!movie || !movie->m_pSubtitles)
        return;
    if (text)
    {
        movie->m_pSubtitles->SetText(text);
        movie->m_pSubtitles->SetHide(false);
    }
    else
        movie->m_pSubtitles->SetHide(true);
}

// Events of other movies, this control's mask movie included, are filtered out by comparing
// handles.
void MovieControl::OnClipFinished(const MovieEvent::ClipFinishedData* data)
{
    if (!data || !m_pMovie || data->m_pMovie != m_pMovie || !m_FinishedCallback.HasRef())
        return;
    // A copy is called, so a script that sets another callback from inside the call does not
    // replace the one running. The state is checked only once the Lua lock is held.
    const Lua::Function callback = m_FinishedCallback;
    LuaSystem::ScopedLock lock;
    if (callback.GetState())
        callback.Call();
}

void MovieControl::OnClipFrame(const MovieEvent::ClipFrameData* data)
{
    if (!data || !m_pMovie || data->m_pMovie != m_pMovie || !m_FrameCallback.HasRef())
        return;
    const Lua::Function callback = m_FrameCallback;
    LuaSystem::ScopedLock lock;
    // Passes the frame number and the frame count, as doubles because Lua numbers are.
    if (callback.GetState())
        callback.Call({Lua::Argument(static_cast<double>(data->m_uFrame)),
                       Lua::Argument(static_cast<double>(data->m_uFrameCount))});
}

bool MovieControl::FramesReady() const
{
    if (!Movie_HasFrame(m_pMovie))
        return false;
    // The mask movie matters only while kMovieMask is set; a mask texture never delays drawing.
    return !(m_uMovieFlags & kMovieMask) || Movie_HasFrame(m_pMaskMovie);
}

// Centres the label in the visibility box, 20 above its bottom edge. With a box from 0 to 640
// across, its bottom at 360 and a 200 x 24 label, the offset is (640 - 200) / 2 = 220 and 360 - 20
// - 24 = 316.
void MovieControl::RenderSubtitles(Graphics::CommandStream* stream, const ZhqVector2& position, float alpha)
{
    if (!m_pSubtitles)
        return;
    const float* box = GetVisibilityBox();
    const ZhqVector2& size = m_pSubtitles->GetSize();
    const ZhqVector2 at{position.x + (box[0] + box[2] - size.x) * 0.5f, position.y + box[3] - kSubtitleMargin - size.y};
    const float one = 1.0f, zero = 0.0f;
    // The label's anchored offset is subtracted so that its own anchoring does not shift the
    // computed place.
    m_pSubtitles->Render(stream, at - m_pSubtitles->GetAnchoredOffset(), alpha, one, zero);
}

void MovieControl::Render(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                          const float& scaleX, const float& scaleY)
{
    if (!FramesReady())
        return;
    // The quad and subtitles use the product, for example 0.5 x 0.8 = 0.4, while the base call
    // below gets the incoming alpha unchanged.
    const float shown = m_fAlpha * alpha;
    if (m_Quad.HasTexture())
        m_Quad.Render(stream, position + m_AnchoredOffset, shown, scaleX, scaleY);
    RenderSubtitles(stream, position, shown);
    ControlBase::Render(stream, position, alpha, scaleX, scaleY);
}

void MovieControl::ClipRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                              const float& scaleX, const float& scaleY, const AABB& clip)
{
    if (!FramesReady())
        return;
    const float shown = m_fAlpha * alpha;
    if (m_Quad.HasTexture())
        m_Quad.ClipRender(stream, position + m_AnchoredOffset, shown, scaleX, scaleY, clip);
    // The clip box is not passed on here, so it limits the quad and the base drawing but not the
    // subtitles.
    RenderSubtitles(stream, position, shown);
    ControlBase::ClipRender(stream, position, alpha, scaleX, scaleY, clip);
}

void MovieControl::PerspectiveRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                                     const ZhqVector3& eye, const float& depth)
{
    if (!FramesReady())
        return;
    const float shown = m_fAlpha * alpha;
    if (m_Quad.HasTexture())
        m_Quad.PerspectiveRender(stream, position + m_AnchoredOffset, shown, eye, depth);
    // Subtitles take neither eye nor depth; they are drawn flat as in Render.
    RenderSubtitles(stream, position, shown);
    ControlBase::PerspectiveRender(stream, position, alpha, eye, depth);
}
} // namespace KilnUI
