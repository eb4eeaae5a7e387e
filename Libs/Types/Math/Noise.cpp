/*
 * Computes gradient noise on a cube lattice in three dimensions and a triangular one in two. Both
 * functions split the position with Floor into a cell and an offset, hash the cell's corners
 * through the shared permutation and combine one gradient term per corner. The cube version blends
 * eight corners with faded weights, while the simplex version adds three terms that die out with
 * distance.
 */
#include "Types/Math/Noise.h"

#include "Platform/NumberConversion.h"

namespace Math
{
#define AUREVANT_PERMUTATION                                                                                           \
    151, 160, 137, 91, 90, 15, 131, 13, 201, 95, 96, 53, 194, 233, 7, 225, 140, 36, 103, 30, 69, 142, 8, 99, 37, 240,  \
        21, 10, 23, 190, 6, 148, 247, 120, 234, 75, 0, 26, 197, 62, 94, 252, 219, 203, 117, 35, 11, 32, 57, 177, 33,   \
        88, 237, 149, 56, 87, 174, 20, 125, 136, 171, 168, 68, 175, 74, 165, 71, 134, 139, 48, 27, 166, 77, 146, 158,  \
        231, 83, 111, 229, 122, 60, 211, 133, 230, 220, 105, 92, 41, 55, 46, 245, 40, 244, 102, 143, 54, 65, 25, 63,   \
        161, 1, 216, 80, 73, 209, 76, 132, 187, 208, 89, 18, 169, 200, 196, 135, 130, 116, 188, 159, 86, 164, 100,     \
        109, 198, 173, 186, 3, 64, 52, 217, 226, 250, 124, 123, 5, 202, 38, 147, 118, 126, 255, 82, 85, 212, 207, 206, \
        59, 227, 47, 16, 58, 17, 182, 189, 28, 42, 223, 183, 170, 213, 119, 248, 152, 2, 44, 154, 163, 70, 221, 153,   \
        101, 155, 167, 43, 172, 9, 129, 22, 39, 253, 19, 98, 108, 110, 79, 113, 224, 232, 178, 185, 112, 104, 218,     \
        246, 97, 228, 251, 34, 242, 193, 238, 210, 144, 12, 191, 179, 162, 241, 81, 51, 145, 235, 249, 14, 239, 107,   \
        49, 192, 214, 31, 181, 199, 106, 157, 184, 84, 204, 176, 115, 121, 50, 45, 127, 4, 150, 254, 138, 236, 205,    \
        93, 222, 114, 67, 29, 24, 72, 243, 141, 128, 195, 78, 66, 215, 61, 156, 180

const uint8_t s_NoisePermutation[512] = {AUREVANT_PERMUTATION, AUREVANT_PERMUTATION};
#undef AUREVANT_PERMUTATION

const int32_t s_SimplexGradients[12][3] = {{1, 1, 0},  {-1, 1, 0},  {1, -1, 0}, {-1, -1, 0}, {1, 0, 1},  {-1, 0, 1},
                                           {1, 0, -1}, {-1, 0, -1}, {0, 1, 1},  {0, -1, 1},  {0, 1, -1}, {0, -1, -1}};

namespace
{
// Floor through a truncating conversion. A value of magnitude 2^31 or more (or not a number)
// cannot convert: it is its own floor, and its integer form is -2^31.
struct Floored
{
    float value;
    int32_t integer;
};

Floored Floor(float v)
{
    // The checked conversion gives -2^31 for what does not fit; -2^31 itself is its own floor.
    int32_t t = Platform::TruncateFloatToInt32(v);
    // Returning v itself makes a huge finite coordinate's offset, v minus its floor, exactly 0.
    if (t == INT32_MIN)
        return {v, INT32_MIN};
    // Truncation goes toward zero, so only negative values with a fraction need the step down:
    // -1.5 truncates to -1 and becomes -2, while -2.0 stays.
    if (static_cast<float>(t) != v && v < 0.0f)
        --t;
    return {static_cast<float>(t), t};
}

// Sums of lattice coordinates wrap modulo 2^32.
int32_t Add(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

uint32_t Wrap256(int32_t n)
{
    return static_cast<uint32_t>(n) & 255u; // two's complement: the non-negative remainder
}

float Fade(float t)
{
    // This is 6t^5 - 15t^4 + 10t^3, whose first and second derivatives vanish at 0 and 1, so
    // neighbouring cells join without a visible crease. Fade(0.5) is 0.5.
    return ((t * 6.0f - 15.0f) * t + 10.0f) * t * t * t;
}

float Lerp(float t, float a, float b)
{
    return (b - a) * t + a;
}

float Grad(uint32_t h, float a, float b, float c)
{
    // The low four bits pick a signed sum of two of the offsets. Twelve such sums exist, so 12 to
    // 15 repeat earlier ones: 12 gives b + a, the same as 0.
    const uint32_t k = h & 15u;
    const float p = k < 8 ? a : b;
    const float q = k < 4 ? b : (k == 12 || k == 14 ? a : c);
    return ((k & 1u) ? -p : p) + ((k & 2u) ? -q : q);
}

float Corner(float x, float y, uint32_t gradient)
{
    // The weight is the fourth power of 0.5 minus the squared distance. It reaches 0 exactly at
    // the cutoff, so dropping farther corners causes no jump.
    const float r = 0.5f - (x * x + y * y);
    if (r < 0.0f)
        return 0.0f;
    const float r2 = r * r;
    return r2 * r2 *
           (static_cast<float>(s_SimplexGradients[gradient][0]) * x +
            static_cast<float>(s_SimplexGradients[gradient][1]) * y);
}
} // namespace

float ImprovedNoise3(float x, float y, float z)
{
    const uint8_t* P = s_NoisePermutation;
    const Floored fx = Floor(x), fy = Floor(y), fz = Floor(z);
    const uint32_t X = static_cast<uint32_t>(fx.integer) & 255u;
    const uint32_t Y = static_cast<uint32_t>(fy.integer) & 255u;
    const uint32_t Z = static_cast<uint32_t>(fz.integer) & 255u;
    x -= fx.value;
    y -= fy.value;
    z -= fz.value;
    const float u = Fade(x), v = Fade(y), w = Fade(z);
    // X, Y, Z and the table entries are at most 255, so A is at most 510 and A + 1 at most 511,
    // the last index of the doubled table.
    const uint32_t A = P[X] + Y, AA = P[A] + Z, AB = P[A + 1] + Z;
    const uint32_t B = P[X + 1] + Y, BA = P[B] + Z, BB = P[B + 1] + Z;
    // Interpolates along x, then y, then z. Each gradient takes the offset from its own corner,
    // hence the - 1 for the far ones.
    return Lerp(w,
                Lerp(v, Lerp(u, Grad(P[AA], x, y, z), Grad(P[BA], x - 1, y, z)),
                     Lerp(u, Grad(P[AB], x, y - 1, z), Grad(P[BB], x - 1, y - 1, z))),
                Lerp(v, Lerp(u, Grad(P[AA + 1], x, y, z - 1), Grad(P[BA + 1], x - 1, y, z - 1)),
                     Lerp(u, Grad(P[AB + 1], x, y - 1, z - 1), Grad(P[BB + 1], x - 1, y - 1, z - 1))));
}

float SimplexNoise2(float x, float y)
{
    // F2 is (sqrt(3) - 1) / 2 and skews the triangles onto a square grid; G2 is (3 - sqrt(3)) / 6
    // and undoes it; C2 is 1 - 2 * G2.
    constexpr float F2 = 0.36602542f, G2 = 0.21132487f, C2 = 0.57735026f;
    const uint8_t* P = s_NoisePermutation;
    const float s = (x + y) * F2;
    const int32_t i = Floor(x + s).integer;
    const int32_t j = Floor(y + s).integer;
    const float t = static_cast<float>(Add(i, j)) * G2;
    const float x0 = x - (static_cast<float>(i) - t);
    const float y0 = y - (static_cast<float>(j) - t);
    // The cell's diagonal separates two triangles: the middle corner is (1, 0) when x0 > y0,
    // otherwise (0, 1), ties included.
    const int32_t i1 = x0 > y0 ? 1 : 0;
    const int32_t j1 = x0 > y0 ? 0 : 1;
    const float x1 = (x0 - static_cast<float>(i1)) + G2, y1 = (y0 - static_cast<float>(j1)) + G2;
    const float x2 = x0 - C2, y2 = y0 - C2;
    // Each sum is wrapped before it indexes the table, and the remainder by 12 selects a gradient
    // row.
    const uint32_t g0 = P[Wrap256(Add(i, P[Wrap256(j)]))] % 12u;
    const uint32_t g1 = P[Wrap256(Add(Add(i, i1), P[Wrap256(Add(j, j1))]))] % 12u;
    const uint32_t g2 = P[Wrap256(Add(Add(i, 1), P[Wrap256(Add(j, 1))]))] % 12u;
    const float q0 = Corner(x0, y0, g0), q1 = Corner(x1, y1, g1), q2 = Corner(x2, y2, g2);
    return ((q0 + q1) + q2) * 70.0f;
}
} // namespace Math
