/*
 * Grades the finished scene with the colour keys and writes it to the frame's output, through one
 * blitter shared by the whole process. A composite makes the blitter when needed, picks the keys
 * and the target, then takes either the bloom path or the plain colour-key path, and may log what
 * it used. Releasing destroys the blitter and clears its mark, so the next composite builds it
 * again.
 */
#include "Graphics/WorldView/WorldViewComposite.h"

#include "Graphics/Common/RenderDebugSettings.h"
#include "Graphics/Renderer.h"
#include "Graphics/Scene/Blitter.h"
#include "Graphics/Scene/RenderView.h"
#include "Graphics/WorldView/WorldView.h"
#include "Platform/Log.h"

#include <algorithm>
#include <cstdio>

namespace
{
// Room for the eleven passes of the bloom chain.
constexpr uint32_t kCompositeSets = 16;

// The blitter and whether its Create succeeded. After a failure `made` stays false, so each later
// composite tries again.
struct CompositeBlitter
{
    Blitter blitter;
    bool made = false;
};

CompositeBlitter& Composite()
{
    static CompositeBlitter composite;
    return composite;
}

// Builds one line in a fixed buffer, for example ", 2 colour keys: texture 5 weight 0.75, texture
// 6 weight 0.25" after the bloom part. Text that doesn't fit is cut off, never written past the
// end.
void LogComposite(const WorldViewCompositeKeys& keys, bool bloom, const RenderView& view)
{
    char line[256];
    int at = bloom ? std::snprintf(line, sizeof line,
                                   "World view: the frame's composite: bloom on (width %g, strength %g, threshold %g)",
                                   double(view.GetBloomWidth()), double(view.GetBloomStrength()),
                                   double(view.GetBloomThreshold()))
                   : std::snprintf(line, sizeof line, "World view: the frame's composite: bloom off");
    // snprintf returns the length it wanted, or a negative number on error. Clamped to 0..255, the
    // offset stays inside the buffer and the room left is at least 1.
    at = std::clamp(at, 0, int(sizeof line) - 1);
    at +=
        std::snprintf(line + at, sizeof line - size_t(at), ", %u colour key%s", keys.count, keys.count == 1 ? "" : "s");
    // `at` can pass the end when a piece was cut. The loop stops then, as the unsigned subtraction
    // for the room left would otherwise wrap to a huge size.
    for (uint32_t i = 0; i < keys.count && at < int(sizeof line) - 1; ++i)
        at += std::snprintf(line + at, sizeof line - size_t(at), "%s texture %u weight %g", i == 0 ? ":" : ",",
                            unsigned(keys.textures[i]), double(keys.weights[i]));
    Platform::LogLinePrintf(u"Renderer.log", "%s\r\n", line);
}
} // namespace

// The result is a copy, so later changes to the lighting don't reach it. A count of 0 is possible
// and leaves the arrays at zero.
WorldViewCompositeKeys WorldView_CompositeKeys(const ViewLighting& lighting, uint16_t consoleKey)
{
    WorldViewCompositeKeys keys;
    if (consoleKey != 0)
    {
        keys.count = 1;
        keys.textures[0] = consoleKey;
        keys.weights[0] = 1.0f;
        return keys;
    }
    // Limited to the size of both arrays, whatever count the lighting carries.
    keys.count = std::min(lighting.colorKeyCount, ViewLighting::kMaxColorKeys);
    for (uint32_t i = 0; i < keys.count; ++i)
    {
        keys.textures[i] = lighting.colorKeyTextures[i];
        keys.weights[i] = lighting.colorKeyWeights[i];
    }
    return keys;
}

void WorldView_Composite(const RenderView& view, uint16_t scene, const WorldViewFrameOutput& output, bool bloom,
                         bool logged)
{
    CompositeBlitter& composite = Composite();
    // Made with the first frame: the screen passes' package is loaded by then.
    if (!composite.made)
        composite.made = composite.blitter.Create(kCompositeSets);
    // Without a blitter this frame's composite is skipped and nothing is written to the target.
    if (!composite.made)
        return;
    const RenderDebugSettings& debug = GetRenderDebugSettings();
    // The keys of the lighting the frame's passes were lit by.
    const WorldViewCompositeKeys keys = WorldView_CompositeKeys(view.lighting, debug.activeColorKey);
    // A texture of 0 stands for no target of its own, so the world goes straight to the back
    // buffer.
    const uint16_t target = output.target != 0 ? output.target : Graphics::Renderer::GetBackBuffer();
    const float exposure = view.GetExposureScale();
    if (bloom)
        composite.blitter.RenderBloom(target, scene, keys.count, keys.textures, keys.weights, exposure,
                                      view.GetBloomWidth(), view.GetBloomStrength(), view.GetBloomThreshold(),
                                      debug.bloomOnly, output.bloomChain, 0, 0.0f);
    else
        composite.blitter.ApplyColorKeys(target, scene, keys.count, keys.textures, keys.weights, exposure);
    if (logged)
        LogComposite(keys, bloom, view);
}

Graphics::CommandStream* WorldView_GetCompositeStream()
{
    return Composite().blitter.GetStream();
}

void WorldView_ReleaseComposite()
{
    CompositeBlitter& composite = Composite();
    composite.blitter.Destroy();
    // Must go with Destroy: were it left true, the next composite would draw with a destroyed
    // blitter.
    composite.made = false;
}
