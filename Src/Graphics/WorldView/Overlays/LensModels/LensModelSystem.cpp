/*
 * Keeps the lens model definitions read from art and a grid of per-plot instance lists that the
 * renderer walks. Configure turns the "Overlay" art into definitions and named offsets, which
 * callers look up by overlay hash. Create sizes the grid to the map, after which callers fetch a
 * plot's list with CellOf, add to it with Append and order it with Sort. A layer mask decides
 * which instances are drawn, without touching the lists. Init and Load drop the definitions, so
 * Configure has to run after them.
 */
#include "Graphics/WorldView/Overlays/LensModels/LensModelSystem.h"

#include <algorithm>
#include <cstring>

#include "BLP/AssetObjects/ArtDefSet.h"
#include "BLP/AssetObjects/Values.h"
#include "Graphics/ArtDefs/ArtDefQueries.h"
#include "Graphics/ArtDefs/AssetLibraryRegistry.h"
#include "Graphics/Libraries/ModelLibrary.h"
#include "Platform/Log.h"
#include "Platform/TextHash.h"
#include "Types/Math/ZhqVector.h"

using AssetObjects::ArtDefCollection;
using AssetObjects::ArtDefElement;
using AssetObjects::ValueSet;

namespace LensModels
{
namespace
{
// A list past this size is refused rather than grown.
constexpr uint64_t kMaxCellBytes = uint64_t{1} << 31;

// The default resolver. A missing value or one of another type gives an empty entry, and the type
// must be checked before the cast below, which does not check it.
LensModelEntry ResolveFromArt(const ValueSet& fields, const char* name, void*)
{
    LensModelEntry found;
    const AssetObjects::Value* value = fields.FindValue(name);
    if (!value || value->m_eType != AssetObjects::ValueType::BLP_ENTRY)
        return found;
    found.entry = fields.GetBLPEntry(name);
    found.nameHash = Platform::HashString(static_cast<const AssetObjects::BLPEntryValue&>(*value).m_EntryName.c_str());
    return found;
}

void CopyVector(float (&to)[3], const ZhqVector3& from)
{
    to[0] = from.x;
    to[1] = from.y;
    to[2] = from.z;
}

void CopyVector(float (&to)[2], const ZhqVector2& from)
{
    to[0] = from.x;
    to[1] = from.y;
}

// The "Offset" of a named element of "Coord3D_WS", or false when there is no such element.
bool NamedOffset(const ArtDefCollection* offsets, const char* name, float (&out)[3])
{
    // When the element is missing, out is left untouched; callers rely on this to keep the value
    // they already had.
    const ArtDefElement* element = offsets ? offsets->FindElement(name) : nullptr;
    if (!element)
        return false;
    ZhqVector3 offset;
    CopyVector(out, element->m_Fields.GetCoord3D(offset, "Offset", ZhqVector3{}));
    return true;
}
} // namespace

// Names must match exactly, including case. Null or unknown text gives kAnimNone.
uint32_t ParseAnimType(const char* text)
{
    static constexpr std::pair<const char*, uint32_t> kNames[] = {
        {"INTERPOLATE_FWD_ONCE", kAnimForwardOnce},
        {"INTERPOLATE_BKWD_ONCE", kAnimBackwardOnce},
        {"INTERPOLATE_LOOP", kAnimLoop},
        {"FADE_IN_ONCE", kAnimFadeInOnce},
        {"FADE_OUT_ONCE", kAnimFadeOutOnce},
        {"FADE_LOOP", kAnimFadeLoop},
    };
    for (const auto& [name, value] : kNames)
        if (text && std::strcmp(text, name) == 0)
            return value;
    return kAnimNone;
}

LensModelSystem::LensModelSystem() : modelLibrary(std::make_unique<ModelLibrary>(kLensModelLibraryName))
{
    // The registry is made first, so it outlives a process-wide system that leaves it.
    (void)AssetLibraryRegistry::Get();
}

LensModelSystem::~LensModelSystem()
{
    // Runs before the members are destroyed, so the library is still alive while it leaves the
    // registry.
    AssetLibraryRegistry::Get().UnregisterLibrary(modelLibrary.get());
}

// Clears only the definitions, which leaves pointers from FindModelDefs dangling. The grid, the
// layer mask and the named offsets stay as they are.
void LensModelSystem::Init()
{
    loaded = false;
    modelDefs.clear();
}

void LensModelSystem::Load()
{
    loaded = true;
    AssetLibraryRegistry::Get().RegisterLibrary(kLensModelLibraryName, modelLibrary.get());
    modelDefs.clear();
}

// Takes effect at the next Configure, as definitions already made are not resolved again. A null
// resolver brings back ResolveFromArt.
void LensModelSystem::SetEntryResolver(EntryResolver resolver, void* user)
{
    m_Resolver = resolver;
    m_ResolverUser = user;
}

void LensModelSystem::Configure(const AssetObjects::ArtDefSet& set)
{
    const ArtDefCollection* overlays = set.FindCollection("Overlay", "Overlays");
    // Returns before the clear, so a set without overlays leaves the earlier definitions and
    // offsets in place.
    if (!overlays || overlays->Count() == 0)
        return;
    modelDefs.clear();
    const ArtDefCollection* offsets = set.FindCollection("Overlay", "Coord3D_WS");
    const EntryResolver resolve = m_Resolver ? m_Resolver : &ResolveFromArt;
    overlays->ForEachElement([&](const ArtDefElement& overlay) {
        const ArtDefCollection* models = overlay.FindChildCollection("Model");
        if (!models)
            return;
        models->ForEachElement([&](const ArtDefElement& model) {
            const ValueSet& fields = model.m_Fields;
            LensModelDef def;
            def.hexModel = resolve(fields, "HexModel", m_ResolverUser);
            // A model without its main entry is dropped, and a missing fog-of-war entry falls back
            // to the main one, so every stored definition has both models set.
            if (!def.hexModel)
                return;
            def.overlayHash = Platform::HashString(overlay.m_Name.c_str());
            def.modelHash = Platform::HashString(model.m_Name.c_str());
            def.hexModelFOW = resolve(fields, "HexModelFOW", m_ResolverUser);
            if (!def.hexModelFOW)
                def.hexModelFOW = def.hexModel;
            // The offset comes from the referenced element if it resolves, else from the element
            // of that name in "Coord3D_WS", else it is an empty vector. The default height of 5
            // applies only when no name is given at all.
            if (const char* moveOffset = FindReferencedName(fields, "MoveOffset"))
            {
                const ArtDefElement* referenced = fields.GetArtDefReference("MoveOffset");
                ZhqVector3 offset;
                if (referenced)
                    CopyVector(def.moveOffset, referenced->m_Fields.GetCoord3D(offset, "Offset", ZhqVector3{}));
                else if (!NamedOffset(offsets, moveOffset, def.moveOffset))
                    CopyVector(def.moveOffset, ZhqVector3{});
            }
            else
            {
                def.moveOffset[2] = 5.0f;
            }
            ZhqVector3 colour;
            CopyVector(def.colour, fields.GetRGB(colour, "RGBColor", ZhqVector3{}));
            ZhqVector2 pair;
            CopyVector(def.numTiles, fields.GetCoord2D(pair, "NumTiles", ZhqVector2{}));
            CopyVector(def.uvOffsetStart, fields.GetCoord2D(pair, "UV Offset Start", ZhqVector2{}));
            CopyVector(def.uvScale, fields.GetCoord2D(pair, "UV_Scale", ZhqVector2{}));
            def.animDuration = fields.GetFloat("AnimDuration", 0.0f);
            def.animType = ParseAnimType(fields.GetString("AnimType", nullptr));
            def.alpha = fields.GetFloat("Alpha", 0.0f);
            // These bits are laid out differently from InstanceFlag and must be translated, not
            // copied. Rotate plus billboard is 1 + 4 = 5 here, but as instance flags 5 would mean
            // revealed and first pass.
            def.flags = static_cast<uint8_t>((fields.GetBool("RotateToAlign", false) ? 1 : 0) |
                                             (fields.GetBool("AutoPlay", false) ? 2 : 0) |
                                             (fields.GetBool("IsBillboard", false) ? 4 : 0));
            modelDefs.push_back(def);
        });
    });

    // The definitions are already replaced at this point; only the named offsets keep their old
    // values.
    if (!offsets || offsets->Count() == 0)
        return;
    // Read into temporaries so the two digit offsets change together or not at all; one new and
    // one old value would misplace the digits against each other.
    float ones[3], tens[3];
    if (NamedOffset(offsets, "OnesDigitOffset", ones) && NamedOffset(offsets, "TensDigitOffset", tens))
    {
        std::copy(ones, ones + 3, onesDigitOffset);
        std::copy(tens, tens + 3, tensDigitOffset);
    }
    static constexpr const char* kArrowNames[6] = {"AdjacencyArrowOffset_NW", "AdjacencyArrowOffset_W",
                                                   "AdjacencyArrowOffset_NE", "AdjacencyArrowOffset_E",
                                                   "AdjacencyArrowOffset_SE", "AdjacencyArrowOffset_SW"};
    // Each arrow stands alone: a name absent from the art keeps that direction's previous offset.
    // The names follow the index order of arrowOffsets.
    for (int i = 0; i < 6; ++i)
        NamedOffset(offsets, kArrowNames[i], arrowOffsets[i]);
    NamedOffset(offsets, "YieldOffset", yieldOffset);
}

// Negative sizes become 0, which gives an empty grid on which CellOf returns null for every plot.
// Pointers to cells taken before this call must not be used after it.
void LensModelSystem::Create(const LensMapLayout& mapLayout)
{
    created = true;
    layout = mapLayout;
    layout.width = std::max(0, layout.width);
    layout.height = std::max(0, layout.height);
    // Both factors are widened before multiplying, so the product is not computed in 32-bit signed
    // integers.
    const size_t count = static_cast<size_t>(layout.width) * static_cast<size_t>(layout.height);
    // Every list of the previous game goes; a large enough array is kept.
    for (LensModelCell& cell : cells)
        LensModelCell().swap(cell);
    // The cells kept from before were just swapped with empty ones, which frees their storage
    // where clear() would keep it, so old and new cells alike start empty.
    cells.resize(count);
    layersOn = 0;
}

// Only marks the system as not created and turns the layers off; the instance lists keep their
// memory until the next Create.
void LensModelSystem::Shutdown()
{
    created = false;
    layersOn = 0;
}

void LensModelSystem::SetVisibilitySource(VisibilityOf source, void* user)
{
    m_Visibility = source;
    m_VisibilityUser = user;
}

uint32_t LensModelSystem::VisibilityAt(int32_t x, int32_t y) const
{
    // Only the two low bits count, so a source byte of 0xFE reads as 2, visible.
    return m_Visibility ? (m_Visibility(m_VisibilityUser, x, y) & 3u) : 2u;
}

// Adds to out without clearing it. The pointers lead into modelDefs and hold only until Init, Load
// or Configure changes that list.
bool LensModelSystem::FindModelDefs(uint32_t overlayHash, std::vector<const LensModelDef*>& out) const
{
    bool found = false;
    for (const LensModelDef& def : modelDefs)
    {
        if (def.overlayHash == overlayHash)
        {
            out.push_back(&def);
            found = true;
        }
    }
    return found;
}

void LensModelSystem::SetLayer(uint32_t layer, bool on)
{
    if (layer >= kLayerCount)
        return;
    if (on)
        layersOn |= uint64_t{1} << layer;
    else
        layersOn &= ~(uint64_t{1} << layer);
}

// Only columns wrap, so a row outside the map is always off it. Zero width is refused even on a
// wrapping map, since CellOf divides by the width.
bool LensModelSystem::IsOnMap(int32_t x, int32_t y) const
{
    if (y < 0 || y >= layout.height || layout.width <= 0)
        return false;
    return layout.wrapX || (x >= 0 && x < layout.width);
}

LensModelCell* LensModelSystem::CellOf(int32_t x, int32_t y)
{
    // Reuses the const lookup; removing const is valid because this overload is only called on a
    // non-const system.
    return const_cast<LensModelCell*>(static_cast<const LensModelSystem*>(this)->CellOf(x, y));
}

const LensModelCell* LensModelSystem::CellOf(int32_t x, int32_t y) const
{
    if (!IsOnMap(x, y))
        return nullptr;
    int64_t column = x;
    if (layout.wrapX)
    {
        while (column < 0)
            column += int64_t{16} * layout.width;
        column %= layout.width;
    }
    // Cells are stored row by row. With width 80, plot (-3, 2) on a wrapping map wraps to column
    // 77 and index 77 + 2 * 80 = 237.
    return &cells[static_cast<size_t>(column) + static_cast<size_t>(y) * static_cast<size_t>(layout.width)];
}

// Adds at the end whatever the layer, so the cell is in layer order again only after Sort. Growing
// the list may move it, which invalidates references to its instances.
bool LensModelSystem::Append(LensModelCell& cell, const LensModelInstance& instance)
{
    const uint64_t bytes = (static_cast<uint64_t>(cell.size()) + 1) * sizeof(LensModelInstance);
    if (bytes > kMaxCellBytes)
    {
        // Static, so a refusal is logged once per run while every refusal still returns false.
        static bool s_Logged = false;
        if (!s_Logged)
            Platform::LogLinePrintf(u"Renderer.log", "Lens models: a plot's model list would pass 2 GiB; refused");
        s_Logged = true;
        return false;
    }
    cell.push_back(instance);
    return true;
}

void LensModelSystem::Sort(LensModelCell& cell)
{
    // Stable: the yield-icon layout reads the order in which a layer's instances were added.
    std::stable_sort(cell.begin(), cell.end(),
                     [](const LensModelInstance& a, const LensModelInstance& b) { return a.layer < b.layer; });
}

// Walks the whole grid and counts every placed instance, including hidden ones and those on layers
// that are off.
size_t LensModelSystem::InstanceCount() const
{
    size_t total = 0;
    for (const LensModelCell& cell : cells)
        total += cell.size();
    return total;
}
} // namespace LensModels
