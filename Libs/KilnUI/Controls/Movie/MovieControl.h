#pragma once
// "Movie": a movie of the movie layer on one quad, optionally masked by a second movie or a
// mask texture, stretched like an image, flipped, rotated, with subtitles in a label. The
// layer plays the movie on its own tick; the control opens, closes, pauses and restarts it
// and answers its end and frame events with the script's callbacks.
#include "KilnUI/Controls/Image/ImageStretch.h"
#include "KilnUI/Core/ControlBase.h"
#include "KilnUI/Render/UIQuad.h"
#include "KilnUI/Textures/UITextureInfo.h"
#include "LuaSystem/Lua/Function.h"

struct lua_State;

namespace MovieCodec
{
struct Movie;
}
using MovieHandle = MovieCodec::Movie;
class MovieSubtitleTrack;
namespace MovieEvent
{
struct ClipFinishedData;
struct ClipFrameData;
} // namespace MovieEvent

namespace KilnUI
{
class TextControl;

class MovieControl : public ControlBase
{
public:
    static constexpr uint8_t kTypeCode = 31;
    // The movie's flag bits (its own word).
    static constexpr uint32_t kNormalizedQuad = 1u << 16;
    static constexpr uint32_t kLinearSampler = 1u << 17;
    static constexpr uint32_t kFlipX = 1u << 18;
    static constexpr uint32_t kFlipY = 1u << 19;
    static constexpr uint32_t kMovieMask = 1u << 20;
    static constexpr uint32_t kLoopMovie = 1u << 21;
    static constexpr uint32_t kLoopMovieMask = 1u << 22;
    static constexpr size_t kMaxMovieAttribute = 128;
    // Frames between two frame events (and frame callbacks).
    static constexpr uint32_t kFrameEventInterval = 15;

    static MovieControl* Create();
    MovieControl();
    ~MovieControl() override;

    void DestroyControl() override;
    void PushSelf(lua_State* state) override;
    void Initialize() override;
    void BuildFromXML(const XML::Element& element, ContextBase* context) override;
    void ProcessAnchoring() override;
    void Render(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha, const float& scaleX,
                const float& scaleY) override;
    void ClipRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                    const float& scaleX, const float& scaleY, const AABB& clip) override;
    void PerspectiveRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                           const ZhqVector3& eye, const float& depth) override;
    uint32_t GetMemSize() override;
    void SetColor(uint32_t color) override;
    void SetSizeVal(float x, float y) override;
    void GetCompoundChildren(Types::List<const ControlBase*>& list) const override;

    void BuildCoreFromXML(const XML::Element& element, ContextBase* context);
    void UpdateQuad();

    // Closes what is open first; false (no movie) when the layer cannot open the file.
    bool SetMovie(const char* name);
    // Closes an open mask movie first; without success MovieMask stays set (nothing drawn).
    bool SetMovieMask(const char* name);
    void Close();
    void Play();
    void PlayMask();
    void Pause();
    void Stop() {}
    bool IsPlaying();
    void SetMovieLoop(bool loop);
    void SetMovieFinishedCallback(Lua::Function callback) { m_FinishedCallback = callback; }
    void SetMovieFrameCallback(Lua::Function callback) { m_FrameCallback = callback; }
    void FlipHorizontal(bool on);
    void FlipVertical(bool on);
    void Rotate(float degrees);
    void Scale(float factor);
    void Resize(float width, float height);
    void SetTextureSizeVal(float width, float height) { m_Quad.SetTextureSizeVal(width, height); }
    void SetTextureOffset(const ZhqVector2& offset) { m_Quad.SetTextureOffset(offset); }
    void SetTextureOffsetVal(float x, float y) { m_Quad.SetTextureOffsetVal(x, y); }
    void SetAtlasIndex(uint8_t index);
    void SetMaskAtlasIndex(uint8_t index);
    bool SetMaskTexture(UITextureInfo* mask);
    bool SetMaskTexture(const char* name);
    void SetMaskOffset(const ZhqVector2& offset) { SetMaskOffsetVal(offset.x, offset.y); }
    void SetMaskOffsetVal(float x, float y);
    void SetMaskSize(const ZhqVector2& size) { SetMaskSizeVal(size.x, size.y); }
    void SetMaskSizeVal(float width, float height);
    uint16_t GetTextureHandle() const;
    void SetTextureHandle(uint16_t handle) { m_Quad.SetTextureHandle(handle); }
    void UnloadTexture() { m_Quad.ReleaseAndUnloadTexture(); }

    UIQuad* GetQuad() { return &m_Quad; }
    MovieHandle* GetMovie() const { return m_pMovie; }
    MovieHandle* GetMaskMovie() const { return m_pMaskMovie; }
    TextControl* GetSubtitleLabel() const { return m_pSubtitles; }
    ImageStretchMode GetStretchMode() const { return m_eStretch; }
    uint32_t GetMovieFlags() const { return m_uMovieFlags; }
    float GetAngle() const { return m_fAngle; }

    // The layer's subtitle handler: a text shows the label with it, null hides it.
    static void OnSubtitle(void* control, const char* text, MovieSubtitleTrack* track, uint32_t frame);
    void OnClipFinished(const MovieEvent::ClipFinishedData* data);
    void OnClipFrame(const MovieEvent::ClipFrameData* data);

    static int lSetMovie(lua_State* state);
    static int lSetMaskTexture(lua_State* state);

private:
    void SetMovieFlag(uint32_t flag, bool on);
    void Subscribe();
    void Unsubscribe();
    void DestroySubtitles();
    void CreateSubtitles();
    // Nothing is drawn (children included) until the layer has a frame of each movie shown.
    bool FramesReady() const;
    void RenderSubtitles(Graphics::CommandStream* stream, const ZhqVector2& position, float alpha);
    void SetQuadSize(const ZhqVector2& size);
    static void FillTextureInfo(UITextureInfo& info, uint16_t texture, uint32_t width, uint32_t height);

    UIQuad m_Quad;
    ImageStretchMode m_eStretch = ImageStretchMode::NotSet;
    ZhqVector2 m_MovieSize{0.0f, 0.0f};
    float m_fScale = 1.0f;
    float m_fAngle = 0.0f;
    MovieHandle* m_pMovie = nullptr;
    MovieHandle* m_pMaskMovie = nullptr;
    // Owned by the control: the quad binds them without asking the texture table to free them.
    UITextureInfo m_MovieTexture;
    UITextureInfo m_MaskTexture;
    TextControl* m_pSubtitles = nullptr;
    Lua::Function m_FinishedCallback;
    Lua::Function m_FrameCallback;
    uint32_t m_uMovieFlags = 0;
    // Subscriptions held (one per open movie, for both events).
    uint32_t m_uSubscriptions = 0;
};

void RegisterMovieControlLuaType();
} // namespace KilnUI
