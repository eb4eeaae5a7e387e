// The camera's three projections (world perspective, strategic orthographic, scripted) and
// the mapping of screen points to the ground.
#include "Graphics/Scene/GameCamera.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

namespace
{
constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;
constexpr float kDefaultFov = 60.0f;
constexpr float kDefaultTilt = 35.0f;
constexpr float kNearHeight = 166.2f;
constexpr float kFarHeight = 1773.6f;
constexpr float kScriptedNear = 10.0f;
constexpr float kScriptedFar = 2000.0f;
constexpr float kStrategicDepth = 1000.0f;

float Radians(float degrees)
{
    return static_cast<float>(static_cast<double>(degrees) * kRadiansPerDegree);
}

bool IsFinite(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return (bits & 0x7f800000u) != 0x7f800000u;
}

// One pass without early exits: the check runs on every matrix build.
bool IsFinite(const ZhqVector4& row)
{
    return IsFinite(row.x) & IsFinite(row.y) & IsFinite(row.z) & IsFinite(row.w);
}

bool IsFinite(const ZhqMatrixRow& m)
{
    return IsFinite(m.mRow0) & IsFinite(m.mRow1) & IsFinite(m.mRow2) & IsFinite(m.mRow3);
}

bool IsFinite(const ZhqVector3& v)
{
    return IsFinite(v.x) & IsFinite(v.y) & IsFinite(v.z);
}

// The axes and translation of a view: the arithmetic of ZhqMatrixRow::LookAt, kept in
// registers and checked before anything is stored.
struct ViewFrame
{
    ZhqVector3 x, y, z, translation;
};

// False when the eye is on the target or up runs along the view, where no rotation exists and
// the matrix would be NaN, and when an element is not finite.
bool LookAtFrame(ViewFrame& frame, const ZhqVector3& eye, const ZhqVector3& target, const ZhqVector3& up)
{
    const ZhqVector3 back = eye - target;
    const float length = back.Length();
    if (!(length > 1e-6f))
        return false;
    const ZhqVector3 z = back * (1.0f / length);
    const ZhqVector3 side = up.Cross(z);
    const float sideLength = side.Length();
    if (!(sideLength > 1e-6f))
        return false;
    const ZhqVector3 x = side * (1.0f / sideLength);
    const ZhqVector3 y = z.Cross(x);
    frame = {x, y, z, {-x.Dot(eye), -y.Dot(eye), -z.Dot(eye)}};
    return IsFinite(x) & IsFinite(y) & IsFinite(z) & IsFinite(frame.translation);
}

void Store(ZhqMatrixRow& view, const ViewFrame& f)
{
    view.mRow0 = {f.x.x, f.y.x, f.z.x, 0.0f};
    view.mRow1 = {f.x.y, f.y.y, f.z.y, 0.0f};
    view.mRow2 = {f.x.z, f.y.z, f.z.z, 0.0f};
    view.mRow3 = {f.translation.x, f.translation.y, f.translation.z, 1.0f};
}

bool ViewLookAt(ZhqMatrixRow& view, const ZhqVector3& eye, const ZhqVector3& target, const ZhqVector3& up)
{
    ViewFrame frame;
    if (!LookAtFrame(frame, eye, target, up))
        return false;
    Store(view, frame);
    return true;
}

// The four terms of ZhqMatrixRow::PerspectiveFov's matrix, the same arithmetic.
struct PerspectiveTerms
{
    float xScale, yScale, depthScale, depthOffset;
    bool Finite() const { return IsFinite(xScale) & IsFinite(yScale) & IsFinite(depthScale) & IsFinite(depthOffset); }
};

PerspectiveTerms PerspectiveOf(float fovY, float aspect, float zNear, float zFar)
{
    const float h = 1.0f / std::tan(fovY * 0.5f);
    return {h / aspect, h, zFar / (zNear - zFar), zNear * zFar / (zNear - zFar)};
}

void Store(ZhqMatrixRow& out, const PerspectiveTerms& t)
{
    out.mRow0 = {t.xScale, 0.0f, 0.0f, 0.0f};
    out.mRow1 = {0.0f, t.yScale, 0.0f, 0.0f};
    out.mRow2 = {0.0f, 0.0f, t.depthScale, -1.0f};
    out.mRow3 = {0.0f, 0.0f, t.depthOffset, 0.0f};
}

// The line's direction against the plane's normal below which it counts as parallel, as
// Math::IntersectLinePlane has it.
constexpr double kParallel = 0.005;

using Matrix = std::array<std::array<double, 4>, 4>;
using Point = std::array<double, 3>;

Matrix Load(const ZhqMatrixRow& m)
{
    Matrix out;
    const ZhqVector4* rows[] = {&m.mRow0, &m.mRow1, &m.mRow2, &m.mRow3};
    for (int i = 0; i < 4; ++i)
        out[i] = {rows[i]->x, rows[i]->y, rows[i]->z, rows[i]->w};
    return out;
}

Matrix Multiply(const Matrix& a, const Matrix& b)
{
    Matrix out{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                out[i][j] += a[i][k] * b[k][j];
    return out;
}

// Gauss-Jordan with partial pivoting; false for a singular or non-finite matrix.
bool Invert(Matrix m, Matrix& out)
{
    out = {};
    for (int i = 0; i < 4; ++i)
        out[i][i] = 1.0;
    for (int col = 0; col < 4; ++col)
    {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(m[r][col]) > std::fabs(m[pivot][col]))
                pivot = r;
        if (!(std::fabs(m[pivot][col]) > 1e-300))
            return false;
        std::swap(m[col], m[pivot]);
        std::swap(out[col], out[pivot]);
        const double scale = 1.0 / m[col][col];
        for (int j = 0; j < 4; ++j)
        {
            m[col][j] *= scale;
            out[col][j] *= scale;
        }
        for (int r = 0; r < 4; ++r)
        {
            if (r == col)
                continue;
            const double f = m[r][col];
            for (int j = 0; j < 4; ++j)
            {
                m[r][j] -= f * m[col][j];
                out[r][j] -= f * out[col][j];
            }
        }
    }
    return true;
}

Point Unproject(ZhqVector2 screen, double depth, const Matrix& inverse)
{
    const double v[4] = {screen.x, screen.y, depth, 1.0};
    double r[4] = {};
    for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 4; ++k)
            r[j] += v[k] * inverse[k][j];
    return {r[0] / r[3], r[1] / r[3], r[2] / r[3]};
}

// Writes both or neither: a pair that is not finite keeps the matrices the caller had.
bool Commit(ZhqMatrixRow& view, ZhqMatrixRow& projection, const ZhqMatrixRow& newView,
            const ZhqMatrixRow& newProjection)
{
    if (!(IsFinite(newView) & IsFinite(newProjection)))
        return false;
    view = newView;
    projection = newProjection;
    return true;
}
} // namespace

float GameCamera::WideScreenFactor(float aspect)
{
    if (!(aspect > 2.3333f))
        return 1.0f;
    const float r = 2.3333f / aspect;
    return 0.5f * (6.9999f / aspect - r * r);
}

float GameCamera::GetWorldTilt(float zoom) const
{
    if (!m_pCurrent || m_pCurrent->tilt.count == 0)
        return kDefaultTilt;
    return m_pCurrent->tilt.SampleInline(zoom * 100.0f, m_CurveHints.tilt) * (1.0f - m_fFixedTiltBlend) +
           m_fFixedTiltBlend * m_fFixedTiltAngle;
}

float GameCamera::GetHeight(float zoom) const
{
    if (m_pCurrent && m_pCurrent->height.count != 0)
        return m_pCurrent->height.SampleInline(zoom * 100.0f, m_CurveHints.height);
    // The blend clamped to the range is the blend of the zoom clamped to [0, 1]; clamping the
    // zoom first keeps a huge requested zoom from overflowing to inf - inf.
    const float z = std::clamp(zoom, 0.0f, 1.0f);
    return std::clamp((1.0f - z) * kNearHeight + z * kFarHeight, kNearHeight, kFarHeight);
}

float GameCamera::GetWorldFov(float zoom) const
{
    if (m_pCurrent && m_pCurrent->fov.count != 0)
        return m_pCurrent->fov.SampleInline(zoom * 100.0f, m_CurveHints.fov);
    return kDefaultFov;
}

float GameCamera::GetStrategicTiltScale() const
{
    return 1.0f / std::cos(Radians(m_fSvTilt));
}

float GameCamera::GetNearClip() const
{
    // Clip planes that cannot make a projection (the art's 0 defaults) give way to ours.
    if (m_pCurrent && m_pCurrent->nearClip > 0.0f && m_pCurrent->farClip > m_pCurrent->nearClip &&
        std::isfinite(m_pCurrent->farClip))
        return m_pCurrent->nearClip;
    return kDefaultNearClip;
}

float GameCamera::GetFarClip() const
{
    if (m_pCurrent && m_pCurrent->nearClip > 0.0f && m_pCurrent->farClip > m_pCurrent->nearClip &&
        std::isfinite(m_pCurrent->farClip))
        return m_pCurrent->farClip;
    return kDefaultFarClip;
}

bool GameCamera::BuildWorldMatrices(float zoom, ZhqVector2 focus, float orbit, float aspect, ZhqMatrixRow& view,
                                    ZhqMatrixRow& projection, WorldSamples* samples) const
{
    const float fov = GetWorldFov(zoom) * m_fWideScreenFactor;
    const float curveTilt = GetWorldTilt(zoom);
    const float tilt = std::min(curveTilt, kMaxTilt);
    const float height = GetHeight(zoom);
    if (samples != nullptr)
        *samples = {fov, curveTilt, height};
    if (!(tilt == m_fElevationTilt))
    {
        const double elevation = std::clamp(90.0 - static_cast<double>(tilt), 0.0, 90.0) * kRadiansPerDegree;
        m_dElevationTangent = std::tan(elevation);
        m_fElevationTilt = tilt;
    }
    const double back = static_cast<double>(height) / m_dElevationTangent;
    const double o = static_cast<double>(orbit) * kRadiansPerDegree;
    // Without orbit (the usual view) sin and cos are exact: o itself (keeping its sign) and 1.
    const double sine = o == 0.0 ? o : std::sin(o);
    const double cosine = o == 0.0 ? 1.0 : std::cos(o);
    const ZhqVector3 eye = {static_cast<float>(focus.x - back * sine), static_cast<float>(focus.y - back * cosine),
                            height};
    // Both checked before either is written, straight into the caller's matrices.
    ViewFrame frame;
    if (!LookAtFrame(frame, eye, {focus.x, focus.y, 0.0f}, {0.0f, 0.0f, 1.0f}))
        return false;
    const PerspectiveTerms terms = PerspectiveOf(Radians(fov), aspect, GetNearClip(), GetFarClip());
    if (!terms.Finite())
        return false;
    Store(view, frame);
    Store(projection, terms);
    return true;
}

bool GameCamera::BuildStrategicMatrices(float zoom, ZhqVector2 focus, float aspect, ZhqMatrixRow& view,
                                        ZhqMatrixRow& projection) const
{
    const float minHexes = m_pCurrent ? m_pCurrent->minHexesVisible : kDefaultHexesVisible;
    const float maxHexes = m_pCurrent ? m_pCurrent->maxHexesVisible : kDefaultHexesVisible;
    const float visible = ((1.0f - zoom) * minHexes + zoom * maxHexes) * static_cast<float>(m_Grid.hexSize);
    // Without hex counts there is no framing of ours: the strategic view keeps its own.
    if (!(visible > 0.0f))
        return false;
    ZhqMatrixRow lookDown;
    if (!ViewLookAt(lookDown, {focus.x, focus.y, 1.0f}, {focus.x, focus.y, 0.0f}, {0.0f, 1.0f, 0.0f}))
        return false;
    ZhqMatrixRow skew;
    ZhqMatrixRow::Scaling(skew, 1.0f, std::cos(Radians(m_fSvTilt)), 1.0f);
    ZhqMatrixRow newProjection;
    ZhqMatrixRow::Ortho(newProjection, visible * aspect, visible, -kStrategicDepth, kStrategicDepth);
    return Commit(view, projection, lookDown * skew, newProjection);
}

void GameCamera::BuildScriptedMatrices(float aspect, ZhqMatrixRow& view, ZhqMatrixRow& projection) const
{
    ZhqMatrixRow newView;
    ZhqMatrixRow::InverseRigid(newView, m_ScriptedTransform);
    ZhqMatrixRow newProjection;
    Store(newProjection, PerspectiveOf(Radians(m_fScriptedFov), aspect, kScriptedNear, kScriptedFar));
    Commit(view, projection, newView, newProjection);
}

ZhqVector3 GameCamera::GroundPoint(ZhqVector2 screen, const ZhqMatrixRow& projection, const ZhqMatrixRow& view,
                                   const float plane[4])
{
    // Unprojected in double precision: with a far plane 2,000 times the near one, a float
    // inverse moves far points by more than the hundredth of a pixel the mapping keeps.
    Matrix inverse;
    if (!Invert(Multiply(Load(view), Load(projection)), inverse))
        return {0.0f, 0.0f, 0.0f};
    const Point nearPoint = Unproject(screen, 0.0, inverse);
    const Point farPoint = Unproject(screen, 1.0, inverse);
    const Point u = {farPoint[0] - nearPoint[0], farPoint[1] - nearPoint[1], farPoint[2] - nearPoint[2]};
    const double den = plane[0] * u[0] + plane[1] * u[1] + plane[2] * u[2];
    // A line (nearly) parallel to the ground, or one that is not finite, meets nothing.
    if (!(std::fabs(den) >= kParallel))
        return {0.0f, 0.0f, 0.0f};
    const double t = -(plane[0] * nearPoint[0] + plane[1] * nearPoint[1] + plane[2] * nearPoint[2] + plane[3]) / den;
    const ZhqVector3 hit = {static_cast<float>(nearPoint[0] + t * u[0]), static_cast<float>(nearPoint[1] + t * u[1]),
                            static_cast<float>(nearPoint[2] + t * u[2])};
    if (!std::isfinite(hit.x) || !std::isfinite(hit.y) || !std::isfinite(hit.z))
        return {0.0f, 0.0f, 0.0f};
    return hit;
}

ZhqVector3 GameCamera::ScreenToGround(ZhqVector2 screen) const
{
    return GroundPoint(screen, m_Projection, m_View, m_Grid.groundPlane);
}

ZhqVector3 GameCamera::ScreenDeltaOnGround(ZhqVector2 screen, const ZhqMatrixRow& projection,
                                           const ZhqMatrixRow& view) const
{
    const ZhqVector3 centre = GroundPoint({0.0f, 0.0f}, projection, view, m_Grid.groundPlane);
    return GroundPoint(screen, projection, view, m_Grid.groundPlane) - centre;
}
