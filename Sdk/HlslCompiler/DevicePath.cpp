// The software device's reference path a shader asks for by name: an attribute on main,
// "[devicepath_UIQuad]", so shaders whose reflection says nothing of what they draw (the UI's)
// still get drawn there. Other compilers ignore attributes they do not know.
#include "HlslCompiler/Program.h"

#include "D3D12/ShaderBlob.h"

#include <cstring>

namespace HlslCompiler
{
namespace
{
// Matched with exact case at the very start of an attribute name. What follows it is looked up in
// kPaths, so "devicepath_UIQuad" asks for "UIQuad".
constexpr const char* kPrefix = "devicepath_";

// One row of the lookup table, pairing the spelling a shader writes after the prefix with the
// value handed back to the caller.
struct NamedPath
{
    const char* name;
    // An unsigned byte widens to an int from 0 to 255, so no row can be mistaken for
    // kNoNamedBehaviour, which is -1.
    uint8_t behaviour;
};

using B = D3D12ShaderBlob::Behaviour;
// Names are compared whole and with exact case. The search runs through all rows without stopping,
// so a repeated name would take the value of its last row. "None" is a real answer: it names
// kNoBehaviour explicitly, while a main without the attribute yields kNoNamedBehaviour and leaves
// the choice to the reflection.
constexpr NamedPath kPaths[] = {
    {"None", B::kNoBehaviour},
    {"MipCompute", B::kMipCompute},
    {"MipVertex", B::kMipVertex},
    {"MipPixel", B::kMipPixel},
    {"PassThroughVertex", B::kPassThroughVertex},
    {"ColorTimesTexturePixel", B::kColorTimesTexturePixel},
    {"UIQuad", B::kUIQuad},
    {"UIMaskedQuad", B::kUIMaskedQuad},
    {"UIColorBox", B::kUIColorBox},
    {"UIColorBoxClipped", B::kUIColorBoxClipped},
    {"UIText", B::kUIText},
    {"UITextClipped", B::kUITextClipped},
    {"UILine", B::kUILine},
    {"UILineClipped", B::kUILineClipped},
    {"UIGrid", B::kUIGrid},
    {"UIGridClipped", B::kUIGridClipped},
    {"UIPerspectiveQuad", B::kUIPerspectiveQuad},
    {"UISweepQuad", B::kUISweepQuad},
    {"UILineStrip", B::kUILineStrip},
    {"UIPerspectiveGrid", B::kUIPerspectiveGrid},
    {"WorldMesh", B::kWorldMesh},
    {"ScreenExposure", B::kScreenExposure},
    {"ScreenSubrect", B::kScreenSubrect},
    {"SkyFrame", B::kSkyFrame},
    {"SkyFullScreen", B::kSkyFullScreen},
    {"ScreenCopy", B::kScreenCopy},
    {"WorldModel", B::kWorldModel},
    {"WorldParticle", B::kWorldParticle},
    {"MovieBlit", B::kMovieBlit},
    {"MovieConvert", B::kMovieConvert},
    {"StrategicTerrain", B::kStrategicTerrain},
    {"StrategicWater", B::kStrategicWater},
    {"StrategicSprites", B::kStrategicSprites},
    {"StrategicRoutes", B::kStrategicRoutes},
    {"BloomBright", B::kBloomBright},
    {"BloomDownsample", B::kBloomDownsample},
    {"BloomUpsample", B::kBloomUpsample},
    {"BloomComposite", B::kBloomComposite},
    {"BloomCompositeOneKey", B::kBloomCompositeOneKey},
    {"BloomCompositeTwoKeys", B::kBloomCompositeTwoKeys},
    {"ColorKeyGrade", B::kColorKeyGrade},
    {"TerrainCacheDecal", B::kTerrainCacheDecal},
    {"StrategicClutter", B::kStrategicClutter},
    {"StrategicReferenceMap", B::kStrategicReferenceMap},
    {"DepthResolveLinear", B::kDepthResolveLinear},
    {"DepthResolvePlain", B::kDepthResolvePlain},
    {"DepthResolveRefract", B::kDepthResolveRefract},
    {"DepthResolveAny", B::kDepthResolveAny},
    {"TerrainOverlay", B::kTerrainOverlay},
    {"StrategicOverlayGrid", B::kStrategicOverlayGrid},
    {"StrategicOverlayOwnerBorder", B::kStrategicOverlayOwnerBorder},
    {"StrategicOverlayFill", B::kStrategicOverlayFill},
    {"StrategicOverlayLines", B::kStrategicOverlayLines},
    {"BlockCompressBC1", B::kBlockCompressBC1},
    {"BlockCompressBC3", B::kBlockCompressBC3},
    {"BlockCompressBC4", B::kBlockCompressBC4},
    {"BlockCompressBC5", B::kBlockCompressBC5},
    {"TerrainCacheMaterialBase", B::kTerrainCacheMaterialBase},
    {"TerrainCacheMaterialResolve", B::kTerrainCacheMaterialResolve},
    {"TerrainCacheMaterialHeight", B::kTerrainCacheMaterialHeight},
    {"WorldModelSpline", B::kWorldModelSpline},
    {"FogMaskMixed", B::kFogMaskMixed},
    {"FogMaskUniform", B::kFogMaskUniform},
    {"WorldMeshFogged", B::kWorldMeshFogged},
    {"FogSpriteFullFog", B::kFogSpriteFullFog},
    {"FogSpriteMidFog", B::kFogSpriteMidFog},
    {"FogCoastSegments", B::kFogCoastSegments},
    {"FogCoastJoins", B::kFogCoastJoins},
    {"FogCoastlines", B::kFogCoastlines},
};
} // namespace

// Walks the attributes of each function called main and keeps the one path found. The result
// doubles as the "already found" flag, so it has to start at kNoNamedBehaviour. On false the
// caller should use the error and not behaviour, which may still hold the first of two names.
bool FindNamedBehaviour(const Program& program, int& behaviour, CompileError& error)
{
    behaviour = kNoNamedBehaviour;
    const size_t prefixLength = std::strlen(kPrefix);
    // The loop does not stop at the first main. With overloads, behaviour carries over from one to
    // the next, so two of them naming a path each is an error too.
    for (const FunctionDecl& function : program.functions)
    {
        if (function.name != "main")
            continue;
        for (const std::string& attribute : function.attributes)
        {
            // Attributes such as "numthreads" are passed over here. An attribute shorter than the
            // prefix simply compares unequal.
            if (attribute.compare(0, prefixLength, kPrefix) != 0)
                continue;
            // The prefix is 11 characters long, so "devicepath_UIQuad" leaves "UIQuad".
            const std::string name = attribute.substr(prefixLength);
            // Tested before the lookup, so a second attribute is refused even when it repeats the
            // same name or names an unknown path.
            if (behaviour != kNoNamedBehaviour)
            {
                // Attributes are kept as bare strings without positions, so the error points at
                // the function.
                error.Set(function.line, function.column, 3094, "'main' names more than one device path");
                return false;
            }
            for (const NamedPath& path : kPaths)
                if (name == path.name)
                    behaviour = path.behaviour;
            // Still unset after the search means that no row matched. A misspelt name thus fails
            // the compile instead of quietly falling back to the choice by reflection.
            if (behaviour == kNoNamedBehaviour)
            {
                error.Set(function.line, function.column, 3094, "unknown device path '" + attribute + "'");
                return false;
            }
        }
    }
    return true;
}
} // namespace HlslCompiler
