/*
 * Converts a scene's point lights into the float rows of a view's light constants, in one pass
 * that keeps no state. The count lands in the first row, and light i then takes rows 1 + 2i and 2
 * + 2i.
 */
#include "Graphics/WorldView/LightContext.h"

#include <cstring>

namespace Graphics
{
void LightContext_WriteViewLights(const LightInfo& info, const ZhqMatrixRow& view, float (&rows)[kLightConstantRows][4])
{
    std::memset(rows, 0, sizeof(rows));
    // Clamped because a larger count would index past both info.lights and rows: 6 becomes 4, and
    // the last light fills rows 7 and 8.
    const uint32_t count = info.count < LightInfo::kMaxLights ? info.count : LightInfo::kMaxLights;
    rows[0][0] = static_cast<float>(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const PointLight& light = info.lights[i];
        float* position = rows[1 + 2 * i];
        float* colour = rows[2 + 2 * i];
        for (int col = 0; col < 3; ++col)
        {
            const ZhqVector4& r0 = view.Row(0);
            const ZhqVector4& r1 = view.Row(1);
            const ZhqVector4& r2 = view.Row(2);
            const ZhqVector4& r3 = view.Row(3);
            const float c0 = col == 0 ? r0.x : col == 1 ? r0.y : r0.z;
            const float c1 = col == 0 ? r1.x : col == 1 ? r1.y : r1.z;
            const float c2 = col == 0 ? r2.x : col == 1 ? r2.y : r2.z;
            const float c3 = col == 0 ? r3.x : col == 1 ? r3.y : r3.z;
            // Row vector times matrix with an implied w of 1, so row 3 is added unscaled as the
            // translation.
            position[col] = light.position[0] * c0 + light.position[1] * c1 + light.position[2] * c2 + c3;
            colour[col] = light.colour[col] * light.intensity;
        }
        position[3] = light.radius;
        colour[3] = 1.0f;
    }
}
} // namespace Graphics
