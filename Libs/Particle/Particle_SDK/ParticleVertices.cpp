/*
 * Turns live particles into sprite vertices, or into flat records for light and mesh drawing. An
 * emitter's definition is decoded once into a draw context, which then receives a view, and only
 * after that can particles be written. Each kit particle is first gathered into a small
 * self-contained struct, then passes through facing, variation, extents and writer functions
 * picked from the definition's flags. Those steps share the context's current basis and vertex
 * template, so they run in that order and a context serves one run at a time. The light and mesh
 * records read the same context but skip the vertex writers.
 */
#include "Particle/Particle_SDK/ParticleVertices.h"

#include "Particle/Particle_SDK/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Particle
{
namespace
{
using ParticleKit::ReferenceList;

// Emitter-definition fields read here (offsets from the definition's start).
constexpr uint64_t kExtents = 136;
constexpr uint64_t kBaseAngles = 152;
constexpr uint64_t kColor = 168;
constexpr uint64_t kRenderType = 233;
constexpr uint64_t kStateByte = 268;
constexpr uint64_t kPass = 270;
constexpr uint64_t kTextures = 320;
constexpr uint64_t kTextureVariation = 556; // parameters 31 and 32
constexpr uint64_t kSortValue = 616;
constexpr uint64_t kLightValues = 620;
// These three are not definition offsets. The first is the stride of the texture reference array
// that kTextures points to, and the next two are positions inside one entry of it.
constexpr uint64_t kReferenceBytes = 296;
constexpr uint64_t kReferenceRect = 264;
constexpr uint64_t kReferenceSlot = 280;

const uint8_t* Bytes(const ParticleKit::EmitterDefinition* definition)
{
    return reinterpret_cast<const uint8_t*>(definition);
}
// Copies the bytes out instead of casting the pointer, so neither alignment nor aliasing rules
// matter. The caller must pick a T that matches what is stored at that offset, since nothing
// checks it.
template <class T> T Read(const ParticleKit::EmitterDefinition* definition, uint64_t at)
{
    T value;
    std::memcpy(&value, Bytes(definition) + at, sizeof(T));
    return value;
}
void ReadFloats(const ParticleKit::EmitterDefinition* definition, uint64_t at, float* out, int count)
{
    std::memcpy(out, Bytes(definition) + at, sizeof(float) * size_t(count));
}

// ---- Vectors.
using V3 = float[3];
void Set(float* out, const float* v)
{
    std::memcpy(out, v, 12);
}
void Negate(float* out, const float* v)
{
    for (int k = 0; k < 3; ++k)
        out[k] = -v[k];
}
float Dot(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
void Cross(const float* a, const float* b, float* out)
{
    // All three components are computed before the first store, so out may be the same array as a
    // or b.
    const float x = a[1] * b[2] - a[2] * b[1], y = a[2] * b[0] - a[0] * b[2], z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}
// A zero vector stays zero rather than becoming NaN.
void Normalise(float* v)
{
    const float length = std::sqrt(Dot(v, v));
    if (length > 0.0f && std::isfinite(length))
        for (int k = 0; k < 3; ++k)
            v[k] /= length;
}
void NormalisedCross(const float* a, const float* b, float* out)
{
    Cross(a, b, out);
    Normalise(out);
}
void Direction(const float* from, const float* to, float* out)
{
    for (int k = 0; k < 3; ++k)
        out[k] = to[k] - from[k];
    Normalise(out);
}

// The first component lands in the lowest byte, and the scaling truncates instead of rounding. For
// example (1, 0.5, 0, 1) gives bytes 255, 127, 0, 255, which is 0xFF007FFF. A component that is
// NaN or infinite becomes 0, because converting such a float to an integer is undefined.
uint32_t PackColor(const float* color)
{
    uint32_t packed = 0;
    for (int c = 0; c < 4; ++c)
    {
        const float v = std::isfinite(color[c]) ? std::clamp(color[c], 0.0f, 1.0f) : 0.0f;
        packed |= uint32_t(v * 255.0f) << (8 * c);
    }
    return packed;
}
// Carries packed bytes through a float slot of the vertex unchanged. The result is not a number to
// calculate with: 0xFFFFFFFF, for instance, is a NaN pattern.
float Bits(uint32_t value)
{
    float f;
    std::memcpy(&f, &value, 4);
    return f;
}

// ---- Facing modes. Non-strip: up = the first vector; right from the sign test.
void VelocityBasis(ParticleDrawContext& c, const float* up, const float* normal, const float* test)
{
    ParticleBasis& b = c.basis;
    Set(b.up, up);
    Set(b.normal, normal);
    // Swapping the cross product's operands flips right, so the side chosen depends on which way
    // up points relative to the test vector. A zero velocity takes the second branch and leaves
    // both up and right zero.
    if (Dot(test, b.up) > 0.0f)
        NormalisedCross(b.normal, b.up, b.right);
    else
        NormalisedCross(b.up, b.normal, b.right);
}
void RadialBasis(ParticleDrawContext& c, const float* d, const float* e0, const float* e2)
{
    ParticleBasis& b = c.basis;
    Set(b.normal, d);
    if (Dot(d, e2) > 0.0f)
        NormalisedCross(d, e0, b.right);
    else
        NormalisedCross(e0, d, b.right);
    // The d passed in is a unit vector and right is perpendicular to it, so up already has length
    // 1 and needs no normalising. If d is parallel to e0, or zero, both right and up come out
    // zero.
    Cross(d, b.right, b.up);
}
void StripBasis(ParticleDrawContext& c, const float* primary, const float* reference)
{
    ParticleBasis& b = c.basis;
    Set(b.normal, primary);
    // Right is perpendicular to both inputs, then up is rebuilt from primary and right, so the
    // three axes are orthogonal even when reference is slanted. The primary direction is stored as
    // the normal here, not as up. If the reference is parallel to it, right and up are zero.
    NormalisedCross(reference, primary, b.right);
    NormalisedCross(primary, b.right, b.up);
}

void V(const GatheredParticle& p, float* out)
{
    Set(out, p.velocity);
    Normalise(out);
}
// Unit direction from the emitter to the particle; a particle exactly at the emitter's position
// gives a zero vector.
void D(const GatheredParticle& p, const ParticleDrawContext& c, float* out)
{
    Direction(c.emitterPosition, p.position, out);
}
bool Strip(const ParticleDrawContext& c)
{
    return c.drawType == 2;
}

void FaceKit(const GatheredParticle&, ParticleDrawContext& c)
{
    // The emitter axes are raw rows of its matrix, so they are normalised here to drop any length
    // they carry. The particle itself plays no part, so each particle of the emitter gets the same
    // basis.
    Set(c.basis.right, c.emitterAxes[0]);
    Set(c.basis.up, c.emitterAxes[1]);
    Set(c.basis.normal, c.emitterAxes[2]);
    Normalise(c.basis.right);
    Normalise(c.basis.up);
    Normalise(c.basis.normal);
}
void FaceRadial(const GatheredParticle& p, ParticleDrawContext& c)
{
    float d[3];
    D(p, c, d);
    if (Strip(c))
        StripBasis(c, d, c.emitterAxes[0]);
    else
        RadialBasis(c, d, c.emitterAxes[0], c.emitterAxes[2]);
}
void FaceVelocity(const GatheredParticle& p, ParticleDrawContext& c)
{
    float v[3];
    V(p, v);
    if (Strip(c))
        StripBasis(c, v, c.viewBasis.up);
    else
        VelocityBasis(c, v, c.viewBasis.normal, c.viewBasis.right);
}
void FaceRadialFixed(const GatheredParticle& p, ParticleDrawContext& c)
{
    float d[3];
    D(p, c, d);
    if (Strip(c))
        StripBasis(c, d, c.fixedAxes[1]);
    else
        RadialBasis(c, d, c.fixedAxes[1], c.fixedAxes[2]);
}
void FaceVelocityFixed(const GatheredParticle& p, ParticleDrawContext& c)
{
    float v[3];
    V(p, v);
    if (Strip(c))
        StripBasis(c, v, c.fixedAxes[0]);
    else
        VelocityBasis(c, v, c.fixedAxes[2], c.fixedAxes[1]);
}
void FaceVelocityEmitter(const GatheredParticle& p, ParticleDrawContext& c)
{
    float v[3];
    V(p, v);
    if (Strip(c))
        StripBasis(c, v, c.emitterAxes[1]);
    else
        VelocityBasis(c, v, c.emitterAxes[2], c.emitterAxes[0]);
}
void FaceVelocityCamera(const GatheredParticle& p, ParticleDrawContext& c)
{
    float v[3], toCamera[3];
    V(p, v);
    // Measured from the emitter and not from the particle, so the whole emitter shares one normal
    // for a given camera position.
    Direction(c.emitterPosition, c.camera, toCamera);
    if (Strip(c))
        StripBasis(c, v, c.viewBasis.up);
    else
        VelocityBasis(c, v, toCamera, c.viewBasis.right);
}

// The tests are in order of priority and the first set bit wins: with both 0x80000 and 0x4000000
// in the first word, the result is FaceRadial. Null means no per-particle facing, and WriteRun
// then keeps the view basis.
FacingFunction ChooseFacing(const uint32_t flags[3])
{
    if ((flags[1] & 0x20) != 0)
        return FaceKit;
    if ((flags[0] & 0x80000) != 0)
        return FaceRadial;
    if ((flags[0] & 0x4000000) != 0)
        return FaceVelocity;
    if ((flags[2] & 0x80) != 0)
        return FaceRadialFixed;
    if ((flags[2] & 0x400) != 0)
        return FaceVelocityFixed;
    if ((flags[2] & 0x800) != 0)
        return FaceVelocityEmitter;
    if ((flags[2] & 0x2000) != 0)
        return FaceVelocityCamera;
    return nullptr;
}

// ---- Variation and extents.
void Vary(const GatheredParticle& p, ParticleDrawContext& c, Math::TinyMT* generator)
{
    // One random number decides both choices. Bit 0 negates the life fraction and bit 1 selects up
    // instead of right, so 1 gives right with a negative life and 2 gives up with a positive one.
    // Without a generator the result is that of 0. This reads the current basis, so facing must
    // have run already.
    const uint32_t r = generator != nullptr ? generator->Next() : 0u;
    c.vertexTemplate.group[1][3] = (r & 1) != 0 ? -p.values[1] : p.values[1];
    const float* axis = (r & 3) < 2 ? c.basis.right : c.basis.up;
    c.vertexTemplate.group[6][1] = axis[0];
    c.vertexTemplate.group[6][2] = axis[1];
    c.vertexTemplate.group[6][3] = axis[2];
}

// Our kit's size data: the base extents and their growth per second (parameter 24's last two
// floats); it keeps no separate size scale, so k is 1.
void AnimateExtents(const GatheredParticle& p, ParticleDrawContext& c)
{
    const float age = p.particle != nullptr ? p.particle->age : 0.0f;
    const float* r = c.extentsData;
    // Linear growth: a base of 2 growing 0.5 per second is 3.5 at age 3. Only these template slots
    // receive the animated size; the corner offsets still come from the base extents in extentsWH.
    c.vertexTemplate.group[0][2] = r[2] * age + r[0];
    c.vertexTemplate.group[0][3] = r[3] * age + r[1];
}

// ---- Writers: the template with the particle's own values, then each corner.
void FillParticle(const GatheredParticle& p, ParticleDrawContext& c)
{
    // Overwrites only the per-particle slots, so the angle and definition colour set by
    // PrepareDrawContext stay in the template from one particle to the next.
    ParticleVertex& t = c.vertexTemplate;
    std::memcpy(t.group[3], p.position, 16);
    t.group[1][2] = p.values[0];
    t.group[2][1] = p.values[2];
    t.group[2][3] = p.values[3];
    const ParticleBasis& b = c.basis;
    // The last three values are the axis that Vary stored, put back where they were so that the
    // single block copy below does not disturb them. Vary therefore has to run before this.
    // Without variation they are the zeros of the prepared template.
    const float basis[12] = {b.normal[0], b.normal[1], b.normal[2], b.up[0],       b.up[1],       b.up[2],
                             b.right[0],  b.right[1],  b.right[2],  t.group[6][1], t.group[6][2], t.group[6][3]};
    std::memcpy(t.group[4], basis, sizeof(basis));
}

void Corner(ParticleVertex& v, const ParticleDrawContext& c, float u, float tv, float x, float y)
{
    // The whole template is copied first and the corner's own four floats go on top, so
    // FillParticle must already have run for this particle.
    v = c.vertexTemplate;
    v.group[0][0] = u;
    v.group[0][1] = tv;
    v.group[1][0] = x;
    v.group[1][1] = y;
}

uint32_t WriteDiamond(const GatheredParticle& p, ParticleDrawContext& c, ParticleVertex* out, uint32_t i, uint32_t end)
{
    // Testing end first stops the unsigned subtraction from wrapping: with end 3, end - 4 would be
    // a huge number and the second test would pass. With end 100 the last index accepted is 96. A
    // return of 0 means nothing was written.
    if (end < 4 || i > end - 4)
        return 0;
    FillParticle(p, c);
    const float w = c.extentsWH[0], h = c.extentsWH[1], *r = p.rect;
    // The corners go top, left, right, bottom. The rectangle's four corners are mapped in the same
    // order as in WriteQuad, so the texture appears turned with the diamond.
    Corner(out[i + 0], c, r[0], r[1], 0.0f, h);
    Corner(out[i + 1], c, r[0], r[3], -w, 0.0f);
    Corner(out[i + 2], c, r[2], r[1], w, 0.0f);
    Corner(out[i + 3], c, r[2], r[3], 0.0f, -h);
    return 4;
}
uint32_t WriteQuad(const GatheredParticle& p, ParticleDrawContext& c, ParticleVertex* out, uint32_t i, uint32_t end)
{
    if (end < 4 || i > end - 4)
        return 0;
    FillParticle(p, c);
    const float w = c.extentsWH[0], h = c.extentsWH[1], *r = p.rect;
    // Order is top left, bottom left, top right, bottom right. Extents act as half sizes: a w of 2
    // makes a quad 4 wide.
    Corner(out[i + 0], c, r[0], r[1], -w, h);
    Corner(out[i + 1], c, r[0], r[3], -w, -h);
    Corner(out[i + 2], c, r[2], r[1], w, h);
    Corner(out[i + 3], c, r[2], r[3], w, -h);
    return 4;
}
uint32_t WriteTriangle(const GatheredParticle& p, ParticleDrawContext& c, ParticleVertex* out, uint32_t i, uint32_t end)
{
    if (end < 3 || i > end - 3)
        return 0;
    FillParticle(p, c);
    const float w = c.extentsWH[0], h = c.extentsWH[1], *r = p.rect;
    // The three heights add up to about zero, which puts the particle's position at the triangle's
    // centroid. With w and h both 1 the base is 1 and the height 0.865, close to equilateral.
    // Unlike the quad, w is the full width here.
    Corner(out[i + 0], c, r[0], r[1], 0.0f, 0.577f * h);
    Corner(out[i + 1], c, r[0], r[3], -0.5f * w, -0.288f * h);
    Corner(out[i + 2], c, r[2], r[1], 0.5f * w, -0.288f * h);
    return 3;
}
uint32_t WriteStrip(const GatheredParticle& p, ParticleDrawContext& c, ParticleVertex* out, uint32_t i, uint32_t end)
{
    // Each group of four vertices is one segment between two neighbouring particles. The run's
    // first particle only opens a segment with 2 vertices; later ones close it and open the next
    // with 4. Starting at 0, three particles write 2, 4 and 4, at indices 0, 2 and 6. This relies
    // on the run starting at a multiple of 4, or its first particle would be taken for a later
    // one.
    const uint32_t count = i % 4 != 0 ? 4 : 2;
    if (end < count || i > end - count)
        return 0;
    FillParticle(p, c);
    const float w = c.extentsWH[0];
    uint32_t at = i;
    // Advances the shared index by two per call. Both vertices sit at height 0 and differ only in
    // side and u, so a strip has width but no height of its own.
    auto pair = [&](const float* half) {
        Corner(out[at++], c, half[0], half[1], -w, 0.0f);
        Corner(out[at++], c, half[2], half[1], w, 0.0f);
    };
    if (count == 4)
        pair(p.rect); // closes the segment from the previous particle
    // Opens the segment that the next particle closes; after the last particle this pair is left
    // without a partner.
    pair(p.strip);
    return count;
}

VertexWriter ChooseWriter(uint32_t drawType)
{
    // Draw type 4 falls to the default, and WriteRun treats the null writer as nothing to draw.
    switch (drawType)
    {
    case 0:
        return WriteDiamond;
    case 1:
        return WriteQuad;
    case 2:
        return WriteStrip;
    case 3:
        return WriteTriangle;
    default:
        return nullptr;
    }
}
} // namespace

uint32_t DrawTypeOf(const ParticleKit::EmitterDefinition* definition)
{
    const uint32_t flags1 = ParticleKit::DefinitionFlags(definition, 1);
    const uint8_t renderType = Read<uint8_t>(definition, kRenderType);
    // Flag bits outrank the render type: with 0x8000000 set the answer is 1 even if the render
    // type is 3. Render types other than 1 to 4 fall back to 0 when neither flag is set.
    if ((flags1 & 0x8000000) != 0 || renderType == 1)
        return 1;
    if ((flags1 & 0x40000000) != 0 || renderType == 2)
        return 2;
    return renderType == 3 || renderType == 4 ? renderType : 0;
}

bool IsLightEmitter(const ParticleKit::EmitterDefinition* definition)
{
    return (ParticleKit::DefinitionFlags(definition, 3) & 0x20) != 0;
}

bool IsMeshEmitter(const ParticleKit::EmitterDefinition* definition)
{
    // The count is tested first, so entry 0 is not asked for when the list is empty.
    return ParticleKit::ReferenceCount(definition, ReferenceList::Textures) != 0 &&
           ParticleKit::ReferenceKind(definition, ReferenceList::Textures, 0) == 2;
}

uint32_t ShaderVariantOf(const ParticleKit::EmitterDefinition* definition)
{
    if (ParticleKit::ReferenceCount(definition, ReferenceList::Shaders) == 0)
        return 0;
    const uint64_t slot = ParticleKit::ReferenceSlot(definition, ReferenceList::Shaders, 0);
    // The slot is 64 bits wide but the batch key takes 32. Values of 0xFFFFFFFF and above become
    // 0, the same answer as for a definition with no shader reference, instead of being cut to an
    // unrelated variant.
    return slot < 0xFFFFFFFFull ? uint32_t(slot) : 0;
}

void ChooseDrawFunctions(ParticleDrawContext& c, bool textureVariation)
{
    // Reads the context's flags and draw type, so both must be filled in first. A null extents,
    // variation or facing function just means that WriteRun skips the step.
    c.extents = (c.flags[1] & 0x200) != 0 ? AnimateExtents : nullptr;
    c.variation = textureVariation ? Vary : nullptr;
    c.writer = ChooseWriter(c.drawType);
    c.facing = ChooseFacing(c.flags);
}

void PrepareDrawContext(ParticleDrawContext& c, const ParticleKit::Emitter* emitter, const float fixedAxes[3][3])
{
    const ParticleKit::EmitterDefinition* definition = ParticleKit::DefinitionOf(emitter);
    c.emitter = emitter;
    c.definition = definition;
    // The kit counts flag words from 1 and the context from 0, so flags[2] is the kit's word 3.
    for (uint32_t w = 0; w < 3; ++w)
        c.flags[w] = ParticleKit::DefinitionFlags(definition, w + 1);
    c.drawType = uint8_t(DrawTypeOf(definition));
    c.key.primitiveMode = c.drawType == 3 ? kPrimitiveTriangles : 0;
    c.key.shaderVariant = ShaderVariantOf(definition);
    c.key.sortValue = Read<float>(definition, kSortValue);
    // Pass values above 2 are folded into 2, which keeps the key's pass in the range 0 to 2.
    c.key.pass = std::min<uint32_t>(Read<uint8_t>(definition, kPass), 2);
    c.firstTextureKind = ParticleKit::ReferenceCount(definition, ReferenceList::Textures) != 0
                             ? ParticleKit::ReferenceKind(definition, ReferenceList::Textures, 0)
                             : 0;
    ReadFloats(definition, kExtents, c.extentsData, 4);
    // Cleaned before the copy into extentsWH, so a NaN or infinity in the definition reaches
    // neither the corners nor the animated extents.
    for (float& v : c.extentsData)
        v = std::isfinite(v) ? v : 0.0f;
    c.extentsWH[0] = c.extentsData[0];
    c.extentsWH[1] = c.extentsData[1];
    std::memcpy(c.fixedAxes, fixedAxes, sizeof(c.fixedAxes));
    float matrix[16];
    ParticleKit::GetEmitterMatrix(emitter, matrix);
    // Takes the first three floats of each of the first three matrix rows, without normalising;
    // code that needs unit axes does that itself.
    for (int row = 0; row < 3; ++row)
        std::memcpy(c.emitterAxes[row], matrix + 4 * row, 12);
    ParticleKit::GetEmitterPosition(emitter, c.emitterPosition);

    float variation[2];
    ReadFloats(definition, kTextureVariation, variation, 2);
    // Must come after the flags and draw type are set above. Either parameter being non-zero is
    // enough to turn variation on.
    ChooseDrawFunctions(c, variation[0] != 0.0f || variation[1] != 0.0f);

    ParticleVertex& t = c.vertexTemplate;
    // Slots that no later step fills rely on this zero, such as group[1][3] when there is no
    // variation.
    std::memset(&t, 0, sizeof(t));
    float angle;
    ReadFloats(definition, kBaseAngles, &angle, 1);
    // Degrees to radians, so 90 becomes about 1.5708. Sprites use only the first of the three base
    // angles; mesh records carry all three.
    t.group[2][0] = float(double(angle) * 3.14159265358979323846 / 180.0);
    float color[4];
    ReadFloats(definition, kColor, color, 4);
    t.group[2][2] = Bits(PackColor(color));
    c.valid = 1;
}

// Picks the basis particles start from, by the first matching test: flag word 1, then word 3, then
// the strip case, and last the plain camera axes. Needs the emitter, fixed and camera axes already
// in the context.
ParticleBasis ViewBasisOf(const ParticleDrawContext& c)
{
    const uint32_t f1 = c.flags[0], f3 = c.flags[2];
    const float(*A)[3] = c.fixedAxes;
    const float(*E)[3] = c.emitterAxes;
    const float *right = c.cameraAxes[0], *forward = c.cameraAxes[2];
    ParticleBasis b{};
    // The arguments go right, up, normal, which is why the calls below name the axes in varying
    // order.
    auto fixed = [&b](const float* r, const float* u, const float* n) {
        Set(b.right, r);
        Set(b.up, u);
        Set(b.normal, n);
    };
    if ((f1 & 8) != 0)
        fixed(A[0], A[2], A[1]);
    else if ((f1 & 0x10) != 0)
        fixed(A[1], A[2], A[0]);
    else if ((f1 & 0x20) != 0)
        fixed(A[1], A[0], A[2]);
    else if ((f1 & 0x40) != 0)
    {
        fixed(E[0], E[1], E[2]);
        Normalise(b.right);
        Normalise(b.up);
        Normalise(b.normal);
    }
    else if ((f1 & 0x3800000) != 0)
    {
        // The lowest of the three bits wins, and each selects one emitter axis as the up vector.
        const int axis = (f1 & 0x800000) != 0 ? 0 : (f1 & 0x1000000) != 0 ? 1 : 2;
        Set(b.up, E[axis]);
        Normalise(b.up);
        // The sprite turns about its fixed up axis to face the camera. The normal is simply the
        // camera's forward, so it need not be perpendicular to up.
        NormalisedCross(b.up, forward, b.right);
        Set(b.normal, forward);
    }
    else if ((f3 & 0x100) != 0)
        fixed(A[1], A[2], A[0]);
    else if ((f3 & 0x200) != 0)
    {
        // The normal is locked to the first fixed axis and up follows the emitter's third axis as
        // far as that allows. At 1 or -1 the two are parallel for unit axes, nothing would be left
        // to project, and fixed axes are used instead.
        const float k = Dot(E[2], A[0]);
        if (k >= 1.0f)
            fixed(A[1], A[2], A[0]);
        else if (k <= -1.0f)
        {
            Negate(b.right, A[1]);
            Set(b.up, A[2]);
            Negate(b.normal, A[0]);
        }
        else
        {
            // Removes the part of the emitter axis that lies along A[0]. With A[0] = (1, 0, 0) and
            // E[2] = (0.6, 0.8, 0), k is 0.6 and the remainder (0, 0.8, 0) normalises to (0, 1,
            // 0).
            for (int i = 0; i < 3; ++i)
                b.up[i] = E[2][i] - k * A[0][i];
            Normalise(b.up);
            NormalisedCross(b.up, A[0], b.right);
            Set(b.normal, A[0]);
        }
    }
    else if (c.drawType == 2)
    {
        float d[3];
        Set(d, E[2]);
        Normalise(d);
        // True when the emitter's third axis is within 45 degrees of the camera's right, in either
        // direction. Up then follows that axis; otherwise right is taken from the emitter's first
        // axis and up is derived from it.
        if (std::fabs(Dot(d, right)) > 0.7071f)
        {
            Set(b.up, d);
            NormalisedCross(d, forward, b.right);
        }
        else
        {
            Set(b.right, E[0]);
            Normalise(b.right);
            NormalisedCross(forward, b.right, b.up);
        }
        Set(b.normal, forward);
    }
    else
        fixed(c.cameraAxes[0], c.cameraAxes[1], c.cameraAxes[2]);
    return b;
}

// Call after PrepareDrawContext, because the view basis depends on its flags and axes. Calling
// again with another view replaces only the view-dependent part.
void SetDrawContextView(ParticleDrawContext& c, uint32_t view, const float m[16], const float cameraPosition[3])
{
    c.key.view = view;
    // The axes are the matrix's columns: right, for example, is m[0], m[4], m[8].
    for (int axis = 0; axis < 3; ++axis)
        for (int k = 0; k < 3; ++k)
            c.cameraAxes[axis][k] = m[k * 4 + axis];
    Set(c.camera, cameraPosition);
    c.viewBasis = ViewBasisOf(c);
    // Gives the current basis a valid start, so a record filled before any facing function has run
    // gets the view's axes.
    c.basis = c.viewBasis;
}

// The texture array is referenced, not copied, so the definition's data must outlive the source.
// With no references the pointer stays null.
GatherSource GatherSourceOf(const ParticleKit::EmitterDefinition* definition, uint32_t drawType)
{
    GatherSource source;
    source.drawType = drawType;
    source.textureCount = ParticleKit::ReferenceCount(definition, ReferenceList::Textures);
    if (source.textureCount != 0)
        source.textures = reinterpret_cast<const uint8_t*>(uintptr_t(Read<uint64_t>(definition, kTextures)));
    return source;
}

void GatherParticle(const GatherSource& source, const ParticleKit::Particle& particle, GatheredParticle& out)
{
    const uint32_t drawType = source.drawType;
    std::memset(&out, 0, sizeof(out));
    std::memcpy(out.position, particle.position, 12);
    out.position[3] = 1.0f;
    std::memcpy(out.velocity, particle.velocity, 12);
    const uint32_t references = source.textureCount;
    float rect[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    if (references != 0 && source.textures != nullptr)
    {
        // A frame past the end holds on the last texture: frame 9 of 4 textures uses index 3. With
        // a single texture the frame is ignored.
        const uint32_t index = references > 1 ? std::min(particle.frame, references - 1) : 0;
        const uint8_t* reference = source.textures + index * kReferenceBytes;
        std::memcpy(rect, reference + kReferenceRect, sizeof(rect));
        std::memcpy(&out.texture, reference + kReferenceSlot, 8);
    }
    // Age 1.5 of a lifetime of 2 gives 0.75. The lifetime test avoids a division by zero, and the
    // clamp holds an overdue particle at 1.
    const float life = particle.lifetime > 0.0f ? std::clamp(particle.age / particle.lifetime, 0.0f, 1.0f) : 0.0f;
    if (drawType == 2)
    {
        // Moves through the texture's v range as the particle ages: a range of 0.25 to 0.75 at
        // life 0.5 gives 0.5. Both halves receive the same u range and v, so the end of one
        // segment matches the start of the next.
        const float v = rect[1] + (rect[3] - rect[1]) * life;
        const float half[4] = {rect[0], v, rect[2], 0.0f};
        std::memcpy(out.rect, half, 16);
        std::memcpy(out.strip, half, 16);
    }
    else
        std::memcpy(out.rect, rect, 16);
    out.values[0] = particle.size;
    out.values[1] = life;
    out.values[2] = particle.rotation;
    out.values[3] = Bits(PackColor(particle.color));
    // Only the pointer is kept, and AnimateExtents and the records read through it later, so the
    // kit particle must stay alive until they are done.
    out.particle = &particle;
}

uint64_t SingleTexture(const GatherSource& source)
{
    uint64_t texture = 0;
    // Gives what GatherParticle would store when there is at most one texture. With several it
    // reports only the first, whatever the particles' frames are.
    if (source.textureCount != 0 && source.textures != nullptr)
        std::memcpy(&texture, source.textures + kReferenceSlot, 8);
    return texture;
}

uint32_t WriteRun(ParticleDrawContext& c, const GatheredParticle* particles, uint32_t count, ParticleVertex* vertices,
                  uint32_t firstVertex, uint32_t end, Math::TinyMT* generator)
{
    if (c.writer == nullptr || vertices == nullptr)
        return 0;
    // Limits the run to the scratch buffer's capacity even if the caller's end lies beyond it.
    end = std::min(end, kMaxScratchVertices);
    uint32_t index = firstVertex;
    for (uint32_t i = 0; i < count; ++i)
    {
        const GatheredParticle& p = particles[i];
        // Facing functions overwrite the current basis, so it is reset for each particle;
        // otherwise one particle's orientation could reach the next.
        c.basis = c.viewBasis;
        if (c.facing != nullptr)
            c.facing(p, c);
        if (c.variation != nullptr)
            c.variation(p, c, generator);
        if (c.extents != nullptr)
            c.extents(p, c);
        const uint32_t written = c.writer(p, c, vertices, index, end);
        if (written == 0)
            break; // the run's range is full: cut here, never past it
        index += written;
    }
    // Counts vertices and not particles. When the run was cut short this is less than the full
    // count would need, so the caller should size its draw from this value.
    return index - firstVertex;
}

void FillLightRecord(const ParticleDrawContext& c, const GatheredParticle& p, LightParticleRecord& out)
{
    // Also supplies the fallback: without a kit particle the colour stays zero.
    std::memset(&out, 0, sizeof(out));
    std::memcpy(out.position, p.position, 12);
    out.size = p.values[0];
    if (p.particle != nullptr)
        std::memcpy(out.color, p.particle->color, 16);
    ReadFloats(c.definition, kColor, out.definitionColor, 4);
    out.stateByte = Read<uint8_t>(c.definition, kStateByte);
    ReadFloats(c.definition, kLightValues, out.values, 2);
    out.lightBit = (c.flags[2] & 0x1000) != 0 ? 1 : 0;
    out.passThrough = c.passThrough;
}

void FillMeshRecord(const ParticleDrawContext& c, const GatheredParticle& p, uint32_t gatheredIndex,
                    MeshParticleRecord& out)
{
    std::memset(&out, 0, sizeof(out));
    out.particle = p.particle;
    out.owner = c.owner != nullptr ? c.owner->Owner() : nullptr;
    // Only a first reference of kind 2 names a mesh; otherwise the asset stays 0 from the clear
    // above.
    if (IsMeshEmitter(c.definition))
        out.meshAsset = ParticleKit::ReferenceSlot(c.definition, ReferenceList::Textures, 0);
    std::memcpy(out.position, p.position, 12);
    out.age = p.particle != nullptr ? p.particle->age : 0.0f;
    out.life = p.particle != nullptr ? p.particle->lifetime : 0.0f;
    out.scale = p.particle != nullptr ? p.particle->size : 1.0f;
    if (p.particle != nullptr)
        std::memcpy(out.color, p.particle->color, 16);
    else
        out.color[0] = out.color[1] = out.color[2] = out.color[3] = 1.0f;
    std::memcpy(out.values, p.values, 16);
    // Copies the current basis as it stands. No facing function is run here, so the caller must
    // apply one first if the mesh is to be oriented per particle.
    Set(out.normal, c.basis.normal);
    Set(out.up, c.basis.up);
    Set(out.right, c.basis.right);
    ReadFloats(c.definition, kColor, out.definitionColor, 4);
    // These are the base extents, without the growth over age that AnimateExtents adds for
    // sprites.
    std::memcpy(out.extents, c.extentsWH, 8);
    float angles[3];
    ReadFloats(c.definition, kBaseAngles, angles, 3);
    for (int k = 0; k < 3; ++k)
        out.angles[k] = float(double(angles[k]) * 3.14159265358979323846 / 180.0);
    std::memcpy(out.fixedAxes, c.fixedAxes, sizeof(out.fixedAxes));
    // The first mask joins the radial and velocity facing bits with the word 1 orientation bits
    // tested in ViewBasisOf. The second joins the four word 3 bits that ChooseFacing tests.
    out.facing = (c.flags[0] & 0x7880078) != 0 || (c.flags[2] & 0x2C80) != 0 ? 1 : 0;
    out.passThrough = c.passThrough;
    out.gatheredIndex = gatheredIndex;
}
} // namespace Particle
