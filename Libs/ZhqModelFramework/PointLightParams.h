#pragma once
// The framework's point-light parameters: a table, then five floats.
namespace ZhqModel
{
struct PointLightParams
{
    PointLightParams() = default;
    virtual ~PointLightParams() = default;
    float m_fRadius = 0.0f;
    float m_fIntensity = 0.0f;
    float m_fFalloff = 0.0f;
    float m_fInnerRadius = 0.0f;
    float m_fShadowBias = 0.0f;
};
static_assert(sizeof(PointLightParams) == 32, "point-light parameters are 32 bytes");
} // namespace ZhqModel
