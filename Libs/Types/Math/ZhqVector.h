/*
 * Provides the component arithmetic that the matrix code and its callers build on. Operators work
 * member by member and either return a new value or change the object in place; anything that
 * needs a square root is computed at run time. The two- and three-float vectors and the integer
 * pairs start at zero, while the four-float vector starts with indeterminate contents. The checks
 * at the end pin the sizes and offsets that stored data and raw copies depend on.
 */
#pragma once
// Float vectors and integer pairs used by all geometry, graphics and UI code.
// These layouts are stored in binary packages: fixed-width members, no padding.

#include <cstddef>
#include <cstdint>

struct ZhqVector2
{
    float x = 0.0f;
    float y = 0.0f;

    constexpr ZhqVector2() = default;
    constexpr ZhqVector2(float x_, float y_) : x(x_), y(y_) {}

    constexpr ZhqVector2 operator+(const ZhqVector2& o) const { return {x + o.x, y + o.y}; }
    constexpr ZhqVector2 operator-(const ZhqVector2& o) const { return {x - o.x, y - o.y}; }
    constexpr ZhqVector2 operator-() const { return {-x, -y}; }
    constexpr ZhqVector2 operator*(float k) const { return {x * k, y * k}; }
    constexpr ZhqVector2& operator+=(const ZhqVector2& o)
    {
        x += o.x;
        y += o.y;
        return *this;
    }
    constexpr ZhqVector2& operator-=(const ZhqVector2& o)
    {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    constexpr ZhqVector2& operator*=(float k)
    {
        x *= k;
        y *= k;
        return *this;
    }
    // Exact comparison without tolerance: 0.0 equals -0.0, and a NaN member makes a vector unequal
    // even to itself.
    constexpr bool operator==(const ZhqVector2&) const = default;

    constexpr float Dot(const ZhqVector2& o) const { return x * o.x + y * o.y; }
    // Enough for comparing distances, without the root that Length takes.
    constexpr float LengthSquared() const { return x * x + y * y; }
    float Length() const { return __builtin_sqrtf(LengthSquared()); }
};

struct ZhqVector3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr ZhqVector3() = default;
    constexpr ZhqVector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    constexpr ZhqVector3 operator+(const ZhqVector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr ZhqVector3 operator-(const ZhqVector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr ZhqVector3 operator-() const { return {-x, -y, -z}; }
    constexpr ZhqVector3 operator*(float k) const { return {x * k, y * k, z * k}; }
    constexpr ZhqVector3& operator+=(const ZhqVector3& o)
    {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    constexpr ZhqVector3& operator-=(const ZhqVector3& o)
    {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    constexpr ZhqVector3& operator*=(float k)
    {
        x *= k;
        y *= k;
        z *= k;
        return *this;
    }
    constexpr bool operator==(const ZhqVector3&) const = default;

    constexpr float Dot(const ZhqVector3& o) const { return x * o.x + y * o.y + z * o.z; }
    // (1, 0, 0) x (0, 1, 0) gives (0, 0, 1); swapping the operands flips the sign.
    constexpr ZhqVector3 Cross(const ZhqVector3& o) const
    {
        return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
    }
    constexpr float LengthSquared() const { return Dot(*this); }
    float Length() const { return __builtin_sqrtf(LengthSquared()); }

    // A zero vector stays zero rather than becoming NaN.
    ZhqVector3 Normalized() const
    {
        // Very small components also end up as zero: 1e-30 squared underflows in a float, so the
        // length is 0. A NaN length fails the test below as well and gives the zero vector.
        const float len = Length();
        return len > 0.0f ? *this * (1.0f / len) : ZhqVector3();
    }
};

// Left uninitialised by default: large arrays of these are filled by their users.
struct ZhqVector4
{
    float x;
    float y;
    float z;
    float w;

    ZhqVector4() = default;
    constexpr ZhqVector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    // Pass w = 1 for a point, which a matrix translation then moves, or 0 for a direction.
    constexpr ZhqVector4(const ZhqVector3& v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}

    constexpr ZhqVector4 operator+(const ZhqVector4& o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
    constexpr ZhqVector4 operator-(const ZhqVector4& o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
    constexpr ZhqVector4 operator*(float k) const { return {x * k, y * k, z * k, w * k}; }
    constexpr bool operator==(const ZhqVector4&) const = default;

    constexpr float Dot(const ZhqVector4& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }
    // Drops w without dividing by it; TransformCoordProject does that division itself.
    constexpr ZhqVector3 XYZ() const { return {x, y, z}; }
};

struct TZhqInt2
{
    int32_t i = 0;
    int32_t j = 0;

    constexpr bool operator==(const TZhqInt2&) const = default;
};

struct TZhqUInt2
{
    uint32_t i = 0;
    uint32_t j = 0;

    constexpr bool operator==(const TZhqUInt2&) const = default;
};

// The last member's offset plus its own size equals the total, so there is no padding: w at 12
// plus 4 bytes makes 16. The 64-byte matrix of four such rows relies on this.
static_assert(sizeof(ZhqVector2) == 8 && offsetof(ZhqVector2, y) == 4);
static_assert(sizeof(ZhqVector3) == 12 && offsetof(ZhqVector3, z) == 8);
static_assert(sizeof(ZhqVector4) == 16 && offsetof(ZhqVector4, w) == 12);
static_assert(sizeof(TZhqInt2) == 8 && offsetof(TZhqInt2, j) == 4);
static_assert(sizeof(TZhqUInt2) == 8 && offsetof(TZhqUInt2, j) == 4);
