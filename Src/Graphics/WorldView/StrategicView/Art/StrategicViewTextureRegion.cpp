/*
 * Reads strategic-view art fields into plain numbers and texture regions: pixel corners become UV
 * edges and a scaled size, and a 0 to 255 tint becomes 0 to 1. StrategicViewReadSpriteEntries
 * walks a collection, has StrategicViewReadXLPEntry read the visible and then the revealed region
 * of each element, and keeps the element only when both succeed. The region reader needs the asset
 * first; corners, tint and scale are optional and have defaults. No state is kept between calls,
 * so results depend only on the fields passed in.
 */
#include "Graphics/WorldView/StrategicView/Art/StrategicViewTextureRegion.h"

#include "BLP/AssetObjects/ArtDefSet.h"
#include "Graphics/Libraries/StrategicViewLibraries.h"
#include "Platform/Log.h"
#include "Platform/TextHash.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace StrategicView
{
namespace
{
const char* OrUnnamed(const char* name)
{
    // Passing null to a printf "%s" is undefined, so names go through here before they are logged.
    return name != nullptr && name[0] != '\0' ? name : "(unnamed)";
}

// NaN and values below the range give `low`.
float ClampOrLow(float value, float low, float high)
{
    // Written as a negated >= so that NaN, which fails every comparison, takes this branch. With
    // `value < low` NaN would pass on through std::min.
    if (!(value >= low))
        return low;
    return std::min(value, high);
}

// The Part's tint rule: a component outside 0 to 255 (or NaN) is 0, not 255.
float TintComponent(float value)
{
    // 127.5 gives 0.5 and 255 gives 1, but 256 gives 0.
    return value >= 0.0f && value <= 255.0f ? value / 255.0f : 0.0f;
}
} // namespace

void ReadColour(const AssetObjects::ValueSet& fields, const char* name, const char* element, float out[4],
                float divisor)
{
    ZhqVector3 rgb;
    fields.GetRGB(rgb, name, ZhqVector3{0.0f, 0.0f, 0.0f});
    // One bad component blackens the whole colour; the two good ones are not kept.
    if (!std::isfinite(rgb.x) || !std::isfinite(rgb.y) || !std::isfinite(rgb.z))
    {
        Platform::LogLinePrintf(kArtLog, "StrategicView: %s of %s is not a number, black used", name,
                                OrUnnamed(element));
        rgb = ZhqVector3{0.0f, 0.0f, 0.0f};
    }
    // There is no clamp here, unlike in TintComponent: with a divisor of 255, a component of 510
    // gives 2.0.
    out[0] = rgb.x / divisor;
    out[1] = rgb.y / divisor;
    out[2] = rgb.z / divisor;
    out[3] = 1.0f;
}

float ReadFiniteFloat(const AssetObjects::ValueSet& fields, const char* name, float fallback, const char* element)
{
    const float value = fields.GetFloat(name, fallback);
    // Rejects infinities as well as NaN. The fallback itself is returned unchecked.
    if (std::isfinite(value))
        return value;
    Platform::LogLinePrintf(kArtLog, "StrategicView: %s of %s is not a number, %g used", name, OrUnnamed(element),
                            double(fallback));
    return fallback;
}

int32_t ReadCount(const AssetObjects::ValueSet& fields, const char* name, int32_t fallback, const char* element)
{
    const int32_t value = fields.GetInt(name, fallback);
    if (value >= 0 && value <= 65535)
        return value;
    Platform::LogLinePrintf(kArtLog, "StrategicView: %s %d of %s is outside 0 to 65535", name, value,
                            OrUnnamed(element));
    // With a fallback of 8, 70000 gives 8 while -3 stays -3; both have been logged by now.
    return value < 0 ? value : fallback;
}

bool StrategicViewReadXLPEntry(const AssetObjects::ValueSet& fields, const char* prefix, const char* context,
                               StrategicViewXLPEntry& out)
{
    if (prefix == nullptr || prefix[0] == '\0' || context == nullptr || context[0] == '\0')
        return false;
    char entryName[64];
    char topLeftName[64];
    char bottomRightName[64];
    // snprintf returns the length the full name needs, so 64 or more means it was cut short and
    // would look up the wrong field. "_BottomRight" is the longest suffix, which leaves 51
    // characters for the prefix.
    if (std::snprintf(entryName, sizeof(entryName), "%s_XLPEntry", prefix) >= int(sizeof(entryName)) ||
        std::snprintf(topLeftName, sizeof(topLeftName), "%s_TopLeft", prefix) >= int(sizeof(topLeftName)) ||
        std::snprintf(bottomRightName, sizeof(bottomRightName), "%s_BottomRight", prefix) >=
            int(sizeof(bottomRightName)))
        return false;

    const SpriteEntry* asset = RuntimeAsset<SpriteEntry>(fields.GetBLPEntry(entryName));
    if (asset == nullptr)
        return false;
    const float width = float(GetWidth(asset));
    const float height = float(GetHeight(asset));

    ZhqVector3 rgb;
    // These two names carry no prefix, so the visible and revealed regions of one element share
    // their tint and scale.
    fields.GetRGB(rgb, "TintColor", ZhqVector3{255.0f, 255.0f, 255.0f});
    const float scale = ReadFiniteFloat(fields, "Scale", 1.0f, context);

    // Filled locally and copied at the end. The failing returns all come earlier, so `out` is
    // untouched when the result is false.
    StrategicViewXLPEntry entry;
    entry.asset = asset;
    entry.tint[0] = TintComponent(rgb.x);
    entry.tint[1] = TintComponent(rgb.y);
    entry.tint[2] = TintComponent(rgb.z);
    entry.tint[3] = 1.0f;
    if (width == 0.0f || height == 0.0f)
    {
        // A texture without pixels draws the missing texture whole, rather than dividing by 0.
        entry.texture = kDefaultPackedTexture;
        // uv[0] and uv[1] keep their 0, which makes the region the full texture; `size` stays 0 by
        // 0.
        entry.uv[2] = entry.uv[3] = 1.0f;
        out = entry;
        return true;
    }
    entry.texture = GetPackedTexture(asset);

    ZhqVector2 topLeft;
    ZhqVector2 bottomRight;
    fields.GetCoord2D(topLeft, topLeftName, ZhqVector2{0.0f, 0.0f});
    fields.GetCoord2D(bottomRight, bottomRightName, ZhqVector2{0.0f, 0.0f});
    float x0 = 0.0f;
    float y0 = 0.0f;
    // Corners are inclusive pixel indices, so the last one is width - 1. The + 1 further down
    // turns it into the outer edge.
    float x1 = width - 1.0f;
    float y1 = height - 1.0f;
    // Two equal corners, as when both are left at their defaults, select the whole texture and not
    // a single pixel.
    if (!(topLeft.x == bottomRight.x && topLeft.y == bottomRight.y))
    {
        // The top-left stays off the last pixel and the bottom-right off the first, so each
        // region keeps at least one pixel; a one-pixel texture keeps its one pixel.
        const float lowHigh[2] = {std::max(width - 2.0f, 0.0f), std::max(height - 2.0f, 0.0f)};
        const float highLow[2] = {std::min(1.0f, width - 1.0f), std::min(1.0f, height - 1.0f)};
        // The corners may come in any order, since each axis is sorted by itself. At width 64, x
        // values of 40 and 10 give x0 = 10 and x1 = 40, so u runs from 10/64 to 41/64 and the
        // region is 31 pixels wide.
        x0 = ClampOrLow(std::min(topLeft.x, bottomRight.x), 0.0f, lowHigh[0]);
        y0 = ClampOrLow(std::min(topLeft.y, bottomRight.y), 0.0f, lowHigh[1]);
        x1 = ClampOrLow(std::max(topLeft.x, bottomRight.x), highLow[0], width - 1.0f);
        y1 = ClampOrLow(std::max(topLeft.y, bottomRight.y), highLow[1], height - 1.0f);
    }
    entry.uv[0] = x0 / width;
    entry.uv[1] = y0 / height;
    entry.uv[2] = (x1 + 1.0f) / width;
    entry.uv[3] = (y1 + 1.0f) / height;
    // Scale changes the size but not the UVs: 31 pixels at scale 2 give 62.
    entry.size[0] = (x1 + 1.0f - x0) * scale;
    entry.size[1] = (y1 + 1.0f - y0) * scale;
    out = entry;
    return true;
}

bool StrategicViewReadSpriteEntries(const AssetObjects::ArtDefSet& set, const char* collection,
                                    std::vector<StrategicViewSpriteEntry>& out)
{
    const AssetObjects::ArtDefCollection* found = set.FindCollection("StrategicView", collection);
    if (found == nullptr)
        return false;
    // Entries already in `out` stay, and the new ones follow them.
    out.reserve(out.size() + found->Count());
    found->ForEachElement([&](const AssetObjects::ArtDefElement& element) {
        StrategicViewSpriteEntry entry;
        // This return leaves only the lambda: the element is skipped without a log line, the walk
        // goes on and the function still returns true.
        if (!StrategicViewReadXLPEntry(element.m_Fields, "Visible", collection, entry.visible) ||
            !StrategicViewReadXLPEntry(element.m_Fields, "Revealed", collection, entry.revealed))
            return;
        // The same hash function ArtHash applies to an "XrefName", so a translated type can be
        // matched to its sprite entry.
        entry.nameHash = Platform::HashString(element.m_Name.c_str());
        out.push_back(entry);
    });
    return true;
}
} // namespace StrategicView
