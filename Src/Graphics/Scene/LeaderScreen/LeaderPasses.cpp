// The leader scene's geometry passes: depth pre-pass, main and additive passes, the light
// rig's shadow maps, the hair (control-point transform, depth, shadow) and the skin unwrap.
#include "Graphics/CommandStream.h"
#include "Graphics/Libraries/LeaderHeadLibrary.h"
#include "Graphics/Renderer.h"
#include "Graphics/Scene/LeaderScreen/LeaderScene.h"

#include <cmath>
#include <cstring>

namespace LeaderPasses
{
namespace
{
using namespace LeaderSceneKinds;
constexpr uint16_t kNodeConstantBytes = 144;
constexpr uint16_t kHairConstantBytes = 144;
constexpr uint32_t kHairGroupSize = 64;

const LeaderRenderNode& Node(const LeaderActor::NodeState& item)
{
    // The list stores untyped pointers and the cast checks nothing. This form fits the node lists;
    // items of the hair list must go through Hair instead.
    return *static_cast<const LeaderRenderNode*>(item.node);
}
const LeaderHair& Hair(const LeaderActor::NodeState& item)
{
    return *static_cast<const LeaderHair*>(item.node);
}

bool ForcesTransparency(const LeaderRenderNode& node)
{
    // A node without a source description counts as not forced.
    return node.m_pSource != nullptr && node.m_pSource->force_transparency != 0;
}

// A failed constant allocation skips the draw. The record starts with the actor transform,
// which places the node for the device's model path.
void DrawNode(Graphics::CommandStream& stream, uint16_t instance, const LeaderActor& actor,
              const LeaderActor::NodeState& item, uint16_t method)
{
    uint8_t* bytes = stream.AllocateConstantData(kNodeConstantBytes);
    if (bytes == nullptr)
        return;
    std::memcpy(bytes, &actor.transform, sizeof actor.transform);
    const LeaderRenderNode& node = Node(item);
    // The colour and the bone index together fill the 16 bytes from 112 to 127.
    std::memcpy(bytes + 112, &node.m_vTranslucencyColor, 12);
    std::memcpy(bytes + 124, &node.m_nBoneTransformIndex, 4);
    stream.Draw(item.state, instance, method);
}

void DrawHairs(Graphics::CommandStream& stream, uint16_t instance, const LeaderActor& actor, uint16_t method)
{
    const LeaderActor::NodeList& hairs = actor.lists[LeaderActor::kHair];
    // Counting down with the test before the decrement is right for unsigned values: an empty list
    // runs no turn, and the body sees count - 1 down to 0.
    for (uint32_t i = hairs.count; i-- > 0;)
    {
        uint8_t* bytes = stream.AllocateConstantData(kHairConstantBytes);
        if (bytes == nullptr)
            continue;
        const LeaderHair& hair = Hair(hairs.items[i]);
        // Prepared blocks are matched to the hair list by index, so both must keep the same order.
        // Without them the block is built anew for each draw.
        if (actor.hairConstants != nullptr)
            std::memcpy(bytes, actor.hairConstants[i], kHairConstantBytes);
        else
            FillHairConstants(bytes, hair, actor.randomCount, actor.entry->m_nStrandBufferSize);
        // One instance is drawn per strand, and the count has to fit 16 bits: 70000 strands are
        // cut to 65535.
        const uint16_t instances = hair.nStrands > 0xFFFF ? 0xFFFF : uint16_t(hair.nStrands);
        stream.DrawInstanced(hairs.items[i].state, instance, method, 0, instances);
    }
}

void Close(Graphics::CommandStream& stream)
{
    const uint32_t set = stream.EndCommandSet();
    if (set != Graphics::kNoRecord)
        stream.Submit(set);
}

// The depth pre-pass and the main passes draw through the actor's view instance, whose second
// set is the view block the device's model path reads: the same corners, the same depths. A
// draw names the shader package instance its handle set binds (the translator looks draws up
// by instance, not by handle set).
uint16_t ViewInstance(const LeaderSceneRenderer& renderer, const LeaderActor& actor)
{
    // Both handles must exist before the actor's own instance is used; with either missing, the
    // renderer's shared instance takes the draws.
    return actor.viewInstance != 0 && actor.viewHandleSet != 0 ? actor.viewInstance : renderer.shaderInstance;
}

// Starts a command set and binds the view and screen sets that the following draws rely on. On
// false no set is open, so the caller must neither draw nor call Close. A null colour pointer
// gives a depth-only set.
bool Open(LeaderSceneRenderer& renderer, const LeaderActor& actor, uint16_t kind, const uint16_t* color, uint16_t depth,
          const float* viewport, const char* name)
{
    Graphics::CommandStream& stream = *renderer.stream;
    if (stream.BeginCommandSet(kind, color ? 1 : 0, color, depth, viewport, 0, name, 0) == Graphics::kNoRecord)
        return false;
    stream.SetResource(kViewSlot, actor.viewSet);
    stream.SetResource(kScreenSlot, actor.screenSet);
    return true;
}
} // namespace

// Picks the shader method from the node's kind (table row) and the draw mode (column). Kind 2 in
// mode 7 is read as mode 2 and gives 11.
uint16_t MainMethod(uint16_t kind, bool forceTransparency, uint32_t drawMode)
{
    static const uint16_t kMethods[5][3] = {{13, 0, 9}, {13, 1, 10}, {15, 2, 11}, {15, 3, 12}, {17, 4, 4}};
    const uint32_t d = drawMode > 2 ? 2 : drawMode;
    // Kinds beyond the table are already method numbers and pass through; the test must precede
    // the lookup.
    if (kind > 4)
        return kind;
    // Forced transparency matters only in mode 0 and for two kinds: kind 1 gets 14 instead of 13,
    // kind 3 gets 16 instead of 15.
    if (d == 0 && forceTransparency && (kind == 1 || kind == 3))
        return kind == 1 ? 14 : 16;
    return kMethods[kind][d];
}

void FillHairConstants(uint8_t* out, const LeaderHair& hair, uint32_t randomCount, uint32_t totalPoints)
{
    // The writes below leave bytes 0 to 15, 112 to 123 and 132 to 143 untouched, and they must
    // read as zero.
    std::memset(out, 0, kHairConstantBytes);
    // These five words fill bytes 16 to 35. From byte 48 to 111 each three-float colour is
    // followed by one scalar, so every pair fills a 16-byte row.
    const uint32_t words[5] = {randomCount, hair.nStrands, hair.nSegments, 0, hair.nFirstStrandControlPoint};
    std::memcpy(out + 16, words, sizeof words);
    std::memcpy(out + 36, &hair.fThicknessX, 4);
    std::memcpy(out + 40, &hair.fThicknessY, 4);
    std::memcpy(out + 44, &hair.fClumpWidth, 4);
    std::memcpy(out + 48, &hair.vColor, 12);
    std::memcpy(out + 60, &hair.fAccentMix, 4);
    std::memcpy(out + 64, &hair.vColor2, 12);
    std::memcpy(out + 76, &hair.fGlossPowerX, 4);
    std::memcpy(out + 80, &hair.vAccentColor, 12);
    std::memcpy(out + 92, &hair.fThicknessZ, 4);
    std::memcpy(out + 96, &hair.vAccentColor2, 12);
    std::memcpy(out + 108, &hair.fGlossPowerY, 4);
    std::memcpy(out + 124, &hair.nBoneTransformIndex, 4);
    std::memcpy(out + 128, &totalPoints, 4);
}

void DepthPrePass(LeaderSceneRenderer& renderer, const LeaderActor* actor, const Targets& targets)
{
    if (actor == nullptr || renderer.stream == nullptr)
        return;
    if (!Open(renderer, *actor, kDepthPass, nullptr, targets.depth, nullptr, "Leader Z-Prime Pass"))
        return;
    Graphics::CommandStream& stream = *renderer.stream;
    const uint16_t instance = ViewInstance(renderer, *actor);
    const LeaderActor::NodeList& opaque = actor->lists[LeaderActor::kOpaque];
    // Opaque nodes are drawn here from last to first, whereas the main pass goes from first to
    // last.
    for (uint32_t i = opaque.count; i-- > 0;)
        DrawNode(stream, instance, *actor, opaque.items[i], kDepthMethod);
    // The low and normal hair methods are chosen by the same test as in the main pass, so the
    // depth laid down here belongs to the same level of detail.
    DrawHairs(stream, instance, *actor, targets.drawMode == 0 ? kHairDepthMethodLow : kHairDepthMethod);
    // Transparent nodes other than glass write depth only.
    const LeaderActor::NodeList& transparent = actor->lists[LeaderActor::kTransparent];
    for (uint32_t i = 0; i < transparent.count; ++i)
        if (Node(transparent.items[i]).m_nMethod != kGlassKind)
            DrawNode(stream, instance, *actor, transparent.items[i], kDepthMethod);
    Close(stream);
}

// Draws colour in two sets: opaque nodes with the hair, then glass. Each is opened on its own, so
// failing to open the first does not stop the second.
void MainPasses(LeaderSceneRenderer& renderer, const LeaderActor* actor, const Targets& targets)
{
    if (actor == nullptr || renderer.stream == nullptr)
        return;
    Graphics::CommandStream& stream = *renderer.stream;
    const uint16_t instance = ViewInstance(renderer, *actor);
    if (Open(renderer, *actor, kMainPass, &targets.color, targets.depth, nullptr, "Leader Main Pass"))
    {
        const LeaderActor::NodeList& opaque = actor->lists[LeaderActor::kOpaque];
        for (uint32_t i = 0; i < opaque.count; ++i)
        {
            const LeaderRenderNode& node = Node(opaque.items[i]);
            DrawNode(stream, instance, *actor, opaque.items[i],
                     MainMethod(node.m_nMethod, ForcesTransparency(node), targets.drawMode));
        }
        DrawHairs(stream, instance, *actor, targets.drawMode == 0 ? kHairMainMethodLow : kHairMainMethod);
        Close(stream);
    }
    if (Open(renderer, *actor, kAdditivePass, &targets.color, targets.depth, nullptr,
             "Leader Transparent Pass - Additive"))
    {
        const LeaderActor::NodeList& transparent = actor->lists[LeaderActor::kTransparent];
        // Of the transparent list only glass is drawn here. DepthPrePass takes the rest, so a
        // transparent node appears in one of the two.
        for (uint32_t i = 0; i < transparent.count; ++i)
            if (Node(transparent.items[i]).m_nMethod == kGlassKind)
                DrawNode(stream, instance, *actor, transparent.items[i],
                         targets.drawMode == 0 ? kGlassMethodLow : kGlassMethod);
        Close(stream);
    }
}

// Draws the shadow nodes, or the hair if asked, once per light into that light's quarter of the
// shared map. It does not clear, so the caller must have cleared the map beforehand.
void ShadowPass(LeaderSceneRenderer& renderer, const LeaderActor* actor, uint32_t shadowMapSize, bool hair)
{
    if (actor == nullptr || renderer.stream == nullptr || renderer.rig == nullptr)
        return;
    Graphics::CommandStream& stream = *renderer.stream;
    const LeaderSharedResources& shared = LeaderScene_GetSharedResources();
    // Half the map is one quarter's side. For a map of 2048, light 1 draws at (1024, 0) and light
    // 2 at (0, 1024), each 1024 square.
    const float half = float(shadowMapSize) / 2.0f;
    const uint32_t lights =
        renderer.rig->lightCount < LeaderLightRig::kMaxLights ? renderer.rig->lightCount : LeaderLightRig::kMaxLights;
    for (uint32_t i = 0; i < lights; ++i)
    {
        // Light i takes quadrant (i mod 2, i / 2), the atlas rectangles the view set gives.
        const float viewport[6] = {half * float(i % 2), half * float(i / 2), half, half, 0.0f, 1.0f};
        const char* name = hair ? "Leader Hair Shadow Pass" : "Leader Shadow Pass";
        if (stream.BeginCommandSet(kShadowPass, 0, nullptr, shared.shadowDepth, viewport, 0, name, 0) ==
            Graphics::kNoRecord)
            continue;
        // The light's own constants take the place of the view and screen sets, which is why these
        // sets are not started through Open.
        stream.SetResource(kLightSlot, actor->lightSets[i]);
        stream.SetResource(kShadowSlot, actor->shadowSet);
        const uint16_t instance = actor->lightHandleSets[i] != 0 ? actor->lightInstances[i] : renderer.shaderInstance;
        if (hair)
        {
            DrawHairs(stream, instance, *actor, kHairShadowMethod);
        }
        else
        {
            const LeaderActor::NodeList& shadows = actor->lists[LeaderActor::kShadow];
            // A shadow node's stored method is used as it is, without the MainMethod lookup.
            for (uint32_t n = shadows.count; n-- > 0;)
                DrawNode(stream, instance, *actor, shadows.items[n], Node(shadows.items[n]).m_nMethod);
        }
        Close(stream);
    }
}

void HairDepthPass(LeaderSceneRenderer& renderer, const LeaderActor* actor, const Targets& targets)
{
    if (actor == nullptr || renderer.stream == nullptr)
        return;
    if (!Open(renderer, *actor, kDepthPass, nullptr, targets.depth, nullptr, "Leader Z-Prime Hair Pass"))
        return;
    DrawHairs(*renderer.stream, ViewInstance(renderer, *actor), *actor,
              targets.drawMode == 0 ? kHairDepthMethodLow : kHairDepthMethod);
    Close(*renderer.stream);
}

void HairPointTransform(LeaderSceneRenderer& renderer, const LeaderActor* actor)
{
    if (actor == nullptr || renderer.stream == nullptr)
        return;
    Graphics::CommandStream& stream = *renderer.stream;
    const LeaderHeadEntry& entry = *actor->entry;
    const uint32_t points = entry.m_nStrandBufferSize;
    if (stream.BeginDispatchSet("Leader Hair CP Transform") == Graphics::kNoRecord)
        return;
    Graphics::DispatchDesc desc = {};
    // Rounds up so that a partly filled group still runs: 130 points need (130 + 63) / 64 = 3
    // groups. The count is then limited to 16 bits.
    const uint32_t groups = (points + kHairGroupSize - 1) / kHairGroupSize;
    desc.groups[0] = uint16_t(groups > 0xFFFF ? 0xFFFF : groups);
    desc.groups[1] = desc.groups[2] = 1;
    desc.textureCount = 2;
    desc.textures[0] = uint16_t(entry.m_hStrandBuffer);
    // The bones are read by this dispatch, so Animate has to have written the buffer earlier in
    // the frame.
    desc.textures[1] = actor->boneBuffer;
    desc.uavCount = 1;
    // The output is a buffer shared by the scene, not one held by the actor.
    desc.uavs[0] = LeaderScene_GetSharedResources().hairPoints;
    // One dispatch covers the entry's whole strand buffer, so a single block suffices and the
    // first hair supplies it. With no hairs, the dispatch is recorded without constants.
    if (entry.m_pHairs != nullptr && entry.m_nHairCount > 0)
        if (uint8_t* bytes = stream.AllocateConstantData(kHairConstantBytes))
            FillHairConstants(bytes, entry.m_pHairs[0], actor->randomCount, points);
    stream.Dispatch(stream.AddDispatchDesc(desc), renderer.computeBinding, 0);
    const uint32_t set = stream.EndDispatchSet();
    if (set != Graphics::kNoRecord)
        stream.Submit(set);
}

// Draws the unwrap nodes twice, into the first skin target and into the blur width target. The
// viewport is the fixed size of the skin textures, independent of the screen.
void SkinPasses(LeaderSceneRenderer& renderer, const LeaderActor* actor)
{
    if (actor == nullptr || renderer.stream == nullptr)
        return;
    const float viewport[6] = {0.0f, 0.0f, float(LeaderSkinRenderer::kSize), float(LeaderSkinRenderer::kSize),
                               0.0f, 1.0f};
    const struct
    {
        uint16_t kind;
        uint16_t target;
        uint16_t method;
        const char* name;
    } passes[2] = {
        {LeaderSkinRenderer::kInitialKind, renderer.skin.skinTargets[0], LeaderSkinRenderer::kInitialMethod,
         "Leader Skin Initial Offscreen Render"},
        {LeaderSkinRenderer::kBlurWidthKind, renderer.skin.blurWidth, LeaderSkinRenderer::kBlurWidthMethod,
         "Leader Skin Blur Width"},
    };
    const LeaderActor::NodeList& unwrap = actor->lists[LeaderActor::kUnwrap];
    for (const auto& pass : passes)
    {
        if (!Open(renderer, *actor, pass.kind, &pass.target, 0, viewport, pass.name))
            continue;
        // These draws name the renderer's shared instance, not the actor's view instance that the
        // depth and main passes prefer.
        for (uint32_t i = unwrap.count; i-- > 0;)
            DrawNode(*renderer.stream, renderer.shaderInstance, *actor, unwrap.items[i], pass.method);
        Close(*renderer.stream);
    }
}

// Encloses the transformed points in a sphere and gives each light an orthographic view that just
// holds it. With no points the sphere sits at the origin with radius 0.
void FitShadows(LeaderLightRig& rig, const ZhqVector3* points, uint32_t count, const ZhqMatrixRow& transform)
{
    if (rig.lights == nullptr)
        return;
    ZhqVector3 centre{0.0f, 0.0f, 0.0f};
    for (uint32_t i = 0; points && i < count; ++i)
    {
        const ZhqVector3 p = ZhqMatrixRow::TransformCoord(points[i], transform);
        centre = ZhqVector3{centre.x + p.x, centre.y + p.y, centre.z + p.z};
    }
    if (points && count > 0)
        centre = ZhqVector3{centre.x / float(count), centre.y / float(count), centre.z / float(count)};
    // The radius is measured from the finished average, so the points need a second walk.
    float radius = 0.0f;
    for (uint32_t i = 0; points && i < count; ++i)
    {
        const ZhqVector3 p = ZhqMatrixRow::TransformCoord(points[i], transform);
        const ZhqVector3 d{p.x - centre.x, p.y - centre.y, p.z - centre.z};
        radius = std::fmax(radius, d.Length());
    }
    for (uint32_t l = rig.lightCount; l-- > 0;)
    {
        LeaderLight& light = rig.lights[l];
        const ZhqVector3 n = light.direction;
        // The direction leads from the figure towards the light, so the light sits on the sphere's
        // surface and looks back through the centre. This relies on a direction of unit length.
        // With radius 10, centre 0 and direction (0, 0, 1), it stands at z = 10.
        const ZhqVector3 position{centre.x + n.x * radius, centre.y + n.y * radius, centre.z + n.z * radius};
        const ZhqVector3 forward{-n.x, -n.y, -n.z};
        // A light looking nearly along z would be parallel to the usual up vector, and their cross
        // product would shrink to nothing; y takes over there.
        const ZhqVector3 up =
            std::fabs(forward.z) > 0.99f ? ZhqVector3{0.0f, 1.0f, 0.0f} : ZhqVector3{0.0f, 0.0f, 1.0f};
        const ZhqVector3 right = forward.Cross(up).Normalized();
        // Both factors are perpendicular and of unit length, so the result needs no normalising.
        const ZhqVector3 upright = right.Cross(forward);
        ZhqMatrixRow basis;
        basis.mRow0 = ZhqVector4{right.x, right.y, right.z, 0.0f};
        basis.mRow1 = ZhqVector4{upright.x, upright.y, upright.z, 0.0f};
        // The projection looks down the basis' -z, as the camera does.
        basis.mRow2 = ZhqVector4{-forward.x, -forward.y, -forward.z, 0.0f};
        basis.mRow3 = ZhqVector4{position.x, position.y, position.z, 1.0f};
        // The basis is rigid and the projection a scale from near 0: both invert in closed form.
        ZhqMatrixRow view, projection, unproject;
        ZhqMatrixRow::InverseRigid(view, basis);
        // The box is as wide, high and deep as the sphere: radius 10 gives 20, reaching from z =
        // 10 to z = -10 in the case above. A radius of 0 falls back to 1, as a box without size
        // has no projection.
        const float size = 2.0f * radius > 0.0f ? 2.0f * radius : 1.0f;
        ZhqMatrixRow::Ortho(projection, size, size, 0.0f, size);
        // The exact inverse of the projection: with size 20, a projected x of 1 returns to 10 and
        // a depth of 1 to -20, the far side along the view's -z.
        ZhqMatrixRow::Scaling(unproject, size / 2.0f, size / 2.0f, -size);
        light.shadowMatrix = view * projection;
        // Reverses the order of the matrix above: from projected space to the light's space, then
        // through the basis to the world.
        light.shadowInverse = unproject * basis;
        light.shadowSize[0] = light.shadowSize[1] = 2.0f * radius;
        light.shadowPosition = position;
    }
}
} // namespace LeaderPasses
