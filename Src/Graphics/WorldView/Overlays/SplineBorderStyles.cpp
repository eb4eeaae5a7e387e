/*
 * Reads border looks from art elements into one list for the whole program, which Configure fills
 * afresh and Find searches in order. A style is kept only when its texture resolves through the
 * current resolver, so a replacement must be set before Configure runs. The list itself is made on
 * first use.
 */
#include "Graphics/WorldView/Overlays/SplineBorderStyles.h"

#include "BLP/AssetObjects/ArtDefSet.h"
#include "BLP/Loader/PackageEntryRef.h"
#include "Platform/TextHash.h"

namespace SplineBorderStyles
{
namespace
{
uint16_t DefaultTexture(const BLP::PackageEntryRef& entry)
{
    return entry.Resolve() != nullptr ? 4 : 0;
}

TextureResolver g_Resolver = DefaultTexture;
} // namespace

void SetTextureResolver(TextureResolver resolver)
{
    g_Resolver = resolver ? resolver : DefaultTexture;
}

uint16_t ResolveTexture(const BLP::PackageEntryRef& entry)
{
    return g_Resolver(entry);
}

std::vector<SplineBorderStyle>& List()
{
    static std::vector<SplineBorderStyle> s_Styles;
    return s_Styles;
}

void Clear()
{
    List().clear();
}

// The pointer leads into the list's storage, so it must not be kept across a Clear, a Configure or
// any other change to the list.
const SplineBorderStyle* Find(uint32_t nameHash)
{
    for (const SplineBorderStyle& style : List())
        if (style.nameHash == nameHash)
            return &style;
    return nullptr;
}

// The texture is settled before anything is written, so out is untouched when this returns false.
bool Read(const char* name, const AssetObjects::ValueSet& fields, SplineBorderStyle& out)
{
    const auto* entry = static_cast<const BLP::PackageEntryRef*>(fields.GetBLPEntry("SplineTexture"));
    if (entry == nullptr)
        return false;
    const uint16_t texture = g_Resolver(*entry);
    if (texture == 0)
        return false;
    out.nameHash = Platform::HashString(name);
    out.splineTexture = texture;
    // Art colours run from 0 to 255 and are stored from 0 to 1: 51 becomes 0.2. A missing alpha
    // gives 0.
    ZhqVector3 rgb;
    fields.GetRGB(rgb, "Color", ZhqVector3{0.0f, 0.0f, 0.0f});
    out.colour[0] = rgb.x / 255.0f;
    out.colour[1] = rgb.y / 255.0f;
    out.colour[2] = rgb.z / 255.0f;
    out.colour[3] = static_cast<float>(fields.GetInt("Color_Alpha", 0)) / 255.0f;
    // An unset tint would draw the band black or grey in the middle fog.
    out.midFOWSaturation = fields.GetFloat("MidFOWSaturation", 0.0f);
    // An explicit 0 counts as unset too.
    if (out.midFOWSaturation == 0.0f)
        out.midFOWSaturation = 0.5f;
    out.midFOWBrightness = fields.GetFloat("MidFOWBrightness", 0.0f);
    if (out.midFOWBrightness == 0.0f)
        out.midFOWBrightness = 1.0f;
    return true;
}

void Configure(const AssetObjects::ArtDefCollection& overlays)
{
    Clear();
    overlays.ForEachElement([](const AssetObjects::ArtDefElement& overlay) {
        const AssetObjects::ArtDefCollection* borders = overlay.FindChildCollection("SplineBorder");
        if (borders == nullptr)
            return;
        borders->ForEachElement([](const AssetObjects::ArtDefElement& element) {
            SplineBorderStyle style;
            if (Read(element.m_Name.c_str(), element.m_Fields, style))
                List().push_back(style);
        });
    });
}
} // namespace SplineBorderStyles
