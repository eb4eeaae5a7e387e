// The placement rules: which sprite entries of a record's definition become placed sprites of
// its cache entry, where, how large and in which draw mode.
#include "Graphics/Libraries/StrategicViewLibraries.h"
#include "Graphics/Renderer.h"
#include "Graphics/WorldView/StrategicView/Art/StrategicViewSpriteConsumer.h"
#include "Graphics/WorldView/StrategicView/Sprites/StrategicViewSpriteBuilder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numbers>

namespace StrategicView
{
namespace
{
constexpr float kPi = std::numbers::pi_v<float>;
// By direction: the angle a rotated edge sprite turns to.
constexpr float kEdgeAngles[6] = {0.0f, kPi, 5.0f * kPi / 3.0f, 2.0f * kPi / 3.0f, kPi / 3.0f, 4.0f * kPi / 3.0f};

// Apart from units and lenses the list number itself serves as the sprite kind, so the two
// enumerations must agree for those lists.
uint32_t KindOfList(uint32_t list)
{
    if (list == kListUnit)
        return kSpriteUnit;
    return list >= kListLens ? kSpriteUILens : list;
}

// What a record's definition resolves to in the consumer; any index outside its list leaves
// that part missing.
struct ResolvedDef
{
    const StrategicViewSpriteDef* def = nullptr;
    const StrategicViewPositionSet* positions = nullptr;
    uint32_t rule = 0;
    // Set only when the definition, its position set and its rule all exist and the set holds at
    // least one x, y pair; callers check it before using the other fields.
    bool valid = false;
};

ResolvedDef Resolve(const SpriteRecord& record, const StrategicViewSpriteConsumer& art)
{
    ResolvedDef out;
    out.def = record.art;
    if (out.def == nullptr || out.def->positionSet >= art.PositionSets().size() ||
        out.def->placementRule >= art.PlacementRules().size())
        return out;
    out.positions = &art.PositionSets()[out.def->positionSet];
    // Two floats make one point, and the fill rules read the first point without a check of their
    // own.
    if (out.positions->points.size() < 2)
        return out;
    out.rule = art.PlacementRules()[out.def->placementRule].rule;
    out.valid = true;
    return out;
}

// Two lookups: k picks an index from the definition, and that index picks the entry from the
// consumer's list of this kind. With entries {7, 9}, k = 1 gives entry 9 and k = 2 gives null.
const StrategicViewSpriteEntry* EntryOf(const StrategicViewSpriteDef& def, size_t k,
                                        const StrategicViewSpriteConsumer& art, uint32_t kind)
{
    if (k >= def.entries.size())
        return nullptr;
    const auto& entries = art.Entries(StrategicViewSpriteKind(kind));
    return def.entries[k] < entries.size() ? &entries[def.entries[k]] : nullptr;
}

bool EveryEntryExists(const StrategicViewSpriteDef& def, const StrategicViewSpriteConsumer& art, uint32_t kind)
{
    for (size_t k = 0; k < def.entries.size(); ++k)
        if (EntryOf(def, k, art, kind) == nullptr)
            return false;
    return true;
}

// State 2 shows the visible region; every other state shows the revealed one.
const StrategicViewXLPEntry& RegionOf(const StrategicViewSpriteEntry& entry, const SpriteRecord& record)
{
    return record.state == 2 ? entry.visible : entry.revealed;
}

// Index trunc(n x random) of n, or n when that falls outside (a draw of exactly 1 included).
size_t RandomIndex(size_t n, float random)
{
    // The negated comparison also rejects NaN. A result of n works as "no entry", because EntryOf
    // returns null for it.
    if (n == 0 || !(random >= 0.0f))
        return n;
    // For n = 3 a draw of 0.5 gives floor(1.5) = 1, while a draw of 1.0 gives 3 and so falls
    // through to n.
    const double index = std::floor(double(n) * double(random));
    return index < double(n) ? size_t(index) : n;
}

ZhqMatrixRow SpriteMatrix(const float position[2], const float size[2], const ZhqMatrixRow& placement,
                          const float* angle = nullptr)
{
    ZhqMatrixRow scale, move;
    ZhqMatrixRow::Scaling(scale, size[0], size[1], 1.0f);
    ZhqMatrixRow::Translation(move, position[0], position[1], 0.0f);
    // Size comes first, then the offset inside the hex, then the plot's placement; in another
    // order the offset would be scaled along with the sprite.
    ZhqMatrixRow m = scale * move * placement;
    if (angle)
    {
        ZhqMatrixRow turn;
        ZhqMatrixRow::RotationZ(turn, *angle);
        // The turn goes in front of the other factors, so it acts on the quad about its own origin
        // and does not swing the sprite's position round the hex.
        m = turn * m;
    }
    return m;
}

// An entry has one tint for all its sprites, so the last sprite added decides it. Callers tint
// only after Append succeeds, which keeps a skipped region from changing the colour.
void Tint(SpriteInstanceEntry& entry, const StrategicViewXLPEntry& region)
{
    std::copy(region.tint, region.tint + 4, entry.tint);
}

// One sprite at index count, from a region; false (nothing added) past eight or without an asset.
bool Append(SpriteInstanceEntry& entry, const StrategicViewXLPEntry& region, uint16_t mode, const ZhqMatrixRow& matrix,
            uint32_t texture1 = kNoSpriteTexture)
{
    // The count doubles as the next free slot, so sprites stay packed from 0 and nothing already
    // placed is overwritten.
    const uint32_t i = entry.count;
    if (i >= kSpritesPerEntry || region.asset == nullptr)
        return false;
    std::copy(region.uv, region.uv + 4, entry.uv[i]);
    entry.mode[i] = mode;
    entry.matrix[i] = matrix;
    entry.texture0[i] = region.texture;
    entry.texture1[i] = texture1;
    entry.count = i + 1;
    return true;
}
} // namespace

// Writes slot i and sets the count to i + 1, so a lower i than the current count cuts off the
// sprites behind it. Callers pass 0 on a freshly reset entry or the current count to append.
void SpriteBuilder::AddSprite(SpriteInstanceEntry& entry, uint32_t i, const StrategicViewXLPEntry& region,
                              const float position[2], const float size[2], const ZhqMatrixRow& placement)
{
    if (i >= kSpritesPerEntry || region.asset == nullptr)
        return;
    std::copy(region.uv, region.uv + 4, entry.uv[i]);
    entry.mode[i] = kSpriteModeCentred;
    entry.matrix[i] = SpriteMatrix(position, size, placement);
    entry.texture0[i] = region.texture;
    entry.texture1[i] = kNoSpriteTexture;
    entry.count = i + 1;
}

void SpriteBuilder::AddLayerSprite(SpriteInstanceEntry& entry, uint32_t i, uint32_t texture, const float position[2],
                                   const float size[2], const ZhqMatrixRow& placement)
{
    // The low 16 bits are the texture handle. When nothing is added the count stays as it was,
    // which is how FillFeature notices it.
    if (i >= kSpritesPerEntry || (texture & 0xFFFFu) == 0)
        return;
    entry.uv[i][0] = 0.0f;
    entry.uv[i][1] = 0.0f;
    entry.uv[i][2] = 1.0f;
    entry.uv[i][3] = 1.0f;
    entry.mode[i] = kSpriteModeCentred;
    entry.matrix[i] = SpriteMatrix(position, size, placement);
    entry.texture0[i] = texture & 0xFFFFu;
    entry.texture1[i] = kNoSpriteTexture;
    entry.count = i + 1;
}

namespace
{
// The entry index of the simple and feature rules, or none.
const StrategicViewSpriteEntry* PickEntry(const ResolvedDef& r, const SpriteRecord& record,
                                          const SpriteInstanceEntry& entry, const StrategicViewSpriteConsumer& art,
                                          uint32_t kind, bool feature)
{
    const size_t n = r.def->entries.size();
    switch (r.rule)
    {
    case kPlaceCentered:
        return EntryOf(*r.def, 0, art, kind);
    case kPlaceCenteredRandom:
        // For features and improvements a single missing entry cancels the sprite, even if the
        // draw would have picked a valid one. The simple rule needs only the picked entry to
        // exist.
        if (feature && !EveryEntryExists(*r.def, art, kind))
            return nullptr;
        return EntryOf(*r.def, RandomIndex(n, entry.random), art, kind);
    case kPlaceOneEntryPerTile:
        // Here the low seven flag bits are an entry index, not a set of edges: flags 0x83 pick
        // entry 3.
        return feature ? EntryOf(*r.def, record.flags & 0x7f, art, kind) : nullptr;
    default:
        return nullptr;
    }
}
} // namespace

void SpriteBuilder::FillSimple(SpriteInstanceEntry& entry, const SpriteRecord& record,
                               const StrategicViewSpriteConsumer& art, uint32_t kind) const
{
    // Resetting before any check means that a record whose definition no longer resolves draws
    // nothing instead of its former sprite. The random value survives the reset, so a rebuild
    // picks the same random entry again.
    entry.Reset();
    const ResolvedDef r = Resolve(record, art);
    if (!r.valid)
        return;
    const StrategicViewSpriteEntry* picked = PickEntry(r, record, entry, art, kind, false);
    if (picked == nullptr)
        return;
    const StrategicViewXLPEntry& region = RegionOf(*picked, record);
    // Points are fractions of the hex. With a hex width of 10 the height is about 11.547, so point
    // (0.5, -0.25) lands at about (5, -2.887).
    const float p[2] = {m_fHexWidth * r.positions->points[0], m_fHexHeight * r.positions->points[1]};
    const float size[2] = {region.size[0] * m_fSpriteScale, region.size[1] * m_fSpriteScale};
    AddSprite(entry, 0, region, p, size, record.placement);
}

// Serves features and improvements. Most rules place one picked entry in slot 0; the great wall
// rule, for improvements only, stacks edge layers around a main sprite.
void SpriteBuilder::FillFeature(SpriteInstanceEntry& entry, const SpriteRecord& record,
                                const StrategicViewSpriteConsumer& art, uint32_t kind) const
{
    entry.Reset();
    const ResolvedDef r = Resolve(record, art);
    if (!r.valid)
        return;
    const float p[2] = {m_fHexWidth * r.positions->points[0], m_fHexHeight * r.positions->points[1]};
    if (r.rule == kPlaceGreatWall && kind == kSpriteImprovement)
    {
        // The cast relies on the kind just tested: records filled as improvements must carry an
        // improvement definition.
        const auto* def = static_cast<const StrategicViewImprovementDef*>(r.def);
        const StrategicViewSpriteEntry* main = EntryOf(*def, 0, art, kind);
        const DirectedAssetEntry* directed = def->directedAssets.empty() ? nullptr : def->directedAssets[0];
        const SpriteEntry* sprite = def->assets.empty() ? nullptr : def->assets[0];
        // The main entry is required even though layers could be drawn without it, and a sprite
        // asset is enough when there is no directed one.
        if (main == nullptr || (directed == nullptr && sprite == nullptr))
            return;
        // A directed asset has an array for each state, its slices from 0; a sprite asset
        // stands for both with its packed array and slice.
        const uint32_t layers = directed != nullptr ? (record.state == 2 ? GetVisibleHandleOrDefault(directed)
                                                                         : GetRevealedHandleOrDefault(directed))
                                                    : sprite->m_nPackedTexture;
        const uint16_t width = directed != nullptr ? GetWidth(directed) : sprite->m_nWidth;
        const uint16_t height = directed != nullptr ? GetHeight(directed) : sprite->m_nHeight;
        const float layerSize[2] = {width * m_fSpriteScale, height * m_fSpriteScale};
        const uint32_t mask = record.flags & 0x7f;
        // A layer past the array's last slice would sample outside it: it draws the empty texture.
        Graphics::TextureRecord array;
        // Without a readable texture record the number of slices is unknown, and the range test
        // below is left out.
        const bool sized = (layers & 0xFFFFu) != 0 && Graphics::Renderer::GetTextureRecord(uint16_t(layers), array);
        // Behind the main sprite the north-west, north-east and east layers, in front the rest.
        struct Layer
        {
            uint32_t bit;
            uint16_t slice;
        };
        // The slice is not the bit number, so each pair is listed, in drawing order. Mask 0x13
        // gives slice 0 and slice 1 behind, then the main sprite, then slice 4 in front. At most 3
        // + 1 + 3 = 7 sprites are placed, which fits the eight slots.
        static constexpr Layer kBehind[] = {{1u << 3, 5}, {1u << 4, 0}, {1u << 0, 1}};
        static constexpr Layer kInFront[] = {{1u << 1, 4}, {1u << 5, 3}, {1u << 2, 2}};
        auto addLayers = [&](const Layer* layer, size_t count) {
            for (size_t k = 0; k < count; ++k)
            {
                if (!(mask & layer[k].bit))
                    continue;
                const uint32_t i = entry.count;
                AddLayerSprite(entry, i, layers, p, layerSize, record.placement);
                // An unchanged count means that no layer was added, so slot i must not be given a
                // slice.
                if (entry.count != i + 1)
                    continue;
                if (sized && (layers >> 16) + layer[k].slice >= array.arrayLayers)
                    entry.texture0[i] = kNoSpriteTexture;
                else
                    entry.sliceOffset[i] = layer[k].slice;
            }
        };
        addLayers(kBehind, 3);
        const StrategicViewXLPEntry& region = RegionOf(*main, record);
        const float size[2] = {region.size[0] * m_fSpriteScale, region.size[1] * m_fSpriteScale};
        // Takes the next slot after the rear layers, since slot order sets what lies behind. If
        // the region has no asset, the front layers simply follow the rear ones.
        AddSprite(entry, entry.count, region, p, size, record.placement);
        addLayers(kInFront, 3);
        return;
    }
    const StrategicViewSpriteEntry* picked = PickEntry(r, record, entry, art, kind, true);
    if (picked == nullptr)
        return;
    const StrategicViewXLPEntry& region = RegionOf(*picked, record);
    const float size[2] = {region.size[0] * m_fSpriteScale, region.size[1] * m_fSpriteScale};
    AddSprite(entry, 0, region, p, size, record.placement);
}

void SpriteBuilder::FillImprovement(SpriteInstanceEntry& entry, const SpriteRecord& record,
                                    const StrategicViewSpriteConsumer& art) const
{
    // Passing the improvement kind is what opens the great wall branch.
    FillFeature(entry, record, art, kSpriteImprovement);
}

// Unlike the other fill rules this one does not reset the entry at the start: new sprites are
// added after those already there, and only kPlaceMultipleEntriesPerTile clears them first. A
// caller that wants a fresh entry has to reset it beforehand.
void SpriteBuilder::FillLens(SpriteInstanceEntry& entry, const SpriteRecord& record,
                             const StrategicViewSpriteConsumer& art) const
{
    const ResolvedDef r = Resolve(record, art);
    if (!r.valid || r.def->entries.empty())
        return;
    // Records of the lens lists must carry a lens definition, since the animation type and the
    // alignment flag are read through this cast.
    const auto* def = static_cast<const StrategicViewUILensDef*>(r.def);
    const uint32_t kind = kSpriteUILens;
    const auto& points = r.positions->points;
    const size_t pointCount = points.size() / 2;
    const size_t n = def->entries.size();
    // Does not check its index: point 0 is guaranteed by Resolve, and any other must be compared
    // with pointCount first.
    auto at = [&](size_t point) {
        return std::array<float, 2>{m_fHexWidth * points[2 * point], m_fHexHeight * points[2 * point + 1]};
    };
    auto scaled = [&](const StrategicViewXLPEntry& region) {
        return std::array<float, 2>{region.size[0] * m_fSpriteScale, region.size[1] * m_fSpriteScale};
    };
    // Sized to the hex height by the texture's own height; none for a texture without pixels.
    auto notScaled = [&](const StrategicViewXLPEntry& region, std::array<float, 2>& size) {
        if (region.asset == nullptr || region.asset->m_nHeight == 0)
            return false;
        // The whole texture height maps to one hex height, so a region 64 pixels high in a 128
        // pixel texture comes out half a hex high. The sprite scale plays no part.
        const float k = m_fHexHeight / float(region.asset->m_nHeight);
        size = {region.size[0] * k, region.size[1] * k};
        return true;
    };
    const auto p = at(0);

    switch (r.rule)
    {
    case kPlaceCentered:
    case kPlaceCenteredRandom:
    {
        // As for features, one missing entry cancels the random pick.
        if (r.rule == kPlaceCenteredRandom && !EveryEntryExists(*def, art, kind))
            return;
        const size_t k = r.rule == kPlaceCentered ? 0 : RandomIndex(n, entry.random);
        const StrategicViewSpriteEntry* picked = EntryOf(*def, k, art, kind);
        if (picked == nullptr)
            return;
        const StrategicViewXLPEntry& region = RegionOf(*picked, record);
        const auto size = scaled(region);
        // Unlike the branches below, this one leaves the entry's tint as it was.
        Append(entry, region, kSpriteModeCentred, SpriteMatrix(p.data(), size.data(), record.placement));
        return;
    }
    case kPlaceCenteredNotScaled:
    {
        // Limits the loop to the free slots: with 6 sprites present and 5 definition entries only
        // the first two are tried. The inner minimum keeps the unsigned subtraction from wrapping.
        const size_t first = std::min<size_t>(n, kSpritesPerEntry - std::min(entry.count, kSpritesPerEntry));
        for (size_t k = 0; k < first; ++k)
        {
            const StrategicViewSpriteEntry* picked = EntryOf(*def, k, art, kind);
            std::array<float, 2> size;
            // A missing entry or a texture without pixels is skipped and the rest are still
            // placed. It uses up one of the tries, so a later entry does not take its turn.
            if (picked == nullptr || !notScaled(RegionOf(*picked, record), size))
                continue;
            const StrategicViewXLPEntry& region = RegionOf(*picked, record);
            if (Append(entry, region, kSpriteModeNotScaled, SpriteMatrix(p.data(), size.data(), record.placement)))
                Tint(entry, region);
        }
        return;
    }
    case kPlaceCenteredNotScaledAnimate:
    {
        const StrategicViewSpriteEntry* picked = EntryOf(*def, 0, art, kind);
        std::array<float, 2> size;
        if (picked == nullptr || entry.count > 7 || !notScaled(RegionOf(*picked, record), size))
            return;
        const StrategicViewXLPEntry& region = RegionOf(*picked, record);
        const uint32_t type = def->animType;
        // The animation type selects how the shader combines the textures: interpolating types use
        // the animated mode, fading types the fading mode, and any other type is drawn as a plain
        // unscaled sprite.
        const uint16_t mode = (type == kAnimInterpolateForwardOnce || type == kAnimInterpolateBackwardOnce ||
                               type == kAnimInterpolateLoop)
                                  ? kSpriteModeAnimated
                              : (type == kAnimFadeInOnce || type == kAnimFadeOutOnce || type == kAnimFadeLoop)
                                  ? kSpriteModeFading
                                  : kSpriteModeNotScaled;
        const StrategicViewSpriteEntry* second = EntryOf(*def, 1, art, kind);
        // The second texture comes from entry 1's visible region whatever the record's state;
        // without one the built-in empty texture stands in.
        const uint32_t texture1 = second && second->visible.asset ? second->visible.texture : kNoSpriteTexture;
        if (Append(entry, region, mode, SpriteMatrix(p.data(), size.data(), record.placement), texture1))
            Tint(entry, region);
        return;
    }
    case kPlaceMultipleEntriesPerTile:
        // This rule starts from an empty entry, so a refill replaces its sprites, whereas
        // kPlaceAtEdgesNotScaled adds to what is there.
        entry.Reset();
        [[fallthrough]];
    case kPlaceAtEdgesNotScaled:
    {
        const uint32_t edges = record.flags & 0x3f;
        // Only the lowest set edge counts: bits 0x0C give edge 2. With no bit set edge 0 is used,
        // which also avoids a bit count of 6 for the empty mask's low bits being taken as an edge.
        const uint32_t e = edges ? uint32_t(std::countr_zero(edges)) : 0;
        if (e >= pointCount)
            return;
        const auto pe = at(e);
        // The rule is tested again because both cases arrive here through the fallthrough.
        const uint16_t mode = r.rule == kPlaceMultipleEntriesPerTile ? kSpriteModeMultiple : kSpriteModeNotScaled;
        // A null angle leaves the sprite unturned. For edge 4 the table gives a third of pi, or 60
        // degrees.
        const float* angle = def->rotateToAlign && e < 6 ? &kEdgeAngles[e] : nullptr;
        const size_t first = std::min<size_t>(n, kSpritesPerEntry - std::min(entry.count, kSpritesPerEntry));
        for (size_t k = 0; k < first; ++k)
        {
            const StrategicViewSpriteEntry* picked = EntryOf(*def, k, art, kind);
            std::array<float, 2> size;
            if (picked == nullptr || !notScaled(RegionOf(*picked, record), size))
                continue;
            const StrategicViewXLPEntry& region = RegionOf(*picked, record);
            // All entries of the definition land on the same edge point with the same turn, one
            // over the other in definition order.
            if (Append(entry, region, mode, SpriteMatrix(pe.data(), size.data(), record.placement, angle)))
                Tint(entry, region);
        }
        return;
    }
    default:
        return;
    }
}

// Chooses the placement rule by list. Features, improvements and the two lens lists have their
// own; the remaining lists share the simple rule with the kind taken from KindOfList.
void SpriteBuilder::Fill(uint32_t list, SpriteInstanceEntry& entry, const SpriteRecord& record,
                         const StrategicViewSpriteConsumer& art) const
{
    switch (list)
    {
    case kListFeature:
        FillFeature(entry, record, art, kSpriteFeature);
        break;
    case kListImprovement:
        FillImprovement(entry, record, art);
        break;
    case kListLens:
    case kListLensEdge:
        FillLens(entry, record, art);
        break;
    default:
        FillSimple(entry, record, art, KindOfList(list));
        break;
    }
}
} // namespace StrategicView
