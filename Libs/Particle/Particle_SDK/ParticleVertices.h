#pragma once
// Turning an emitter's live particles into sprite vertices, or into records for the owner's
// light and mesh drawers: the gathered particle, the per-(emitter, view) draw context with its
// vertex template, the per-view basis, the per-particle facing modes and the four writers.
//
// Our kit's particle values, as the writers place them: size; life fraction (age / lifetime);
// rotation in radians; the particle's colour packed as four bytes. It keeps no strip data and
// no facing data of its own, so a strip particle's two halves are its texture rectangle's u
// range at v = the life fraction, and the kit-facing mode faces the emitter's axes.
#include <cstdint>

#include "Particle/Particle_RenderBuffer/ParticleRenderBuffer.h"
#include "ParticleKit/ParticleKit.h"
#include "Platform/Jobs/Job.h"

namespace Particle
{
class ParticleSystem;
struct ParticleDrawContext;

struct GatheredParticle
{
    float position[4];
    float velocity[4];
    float rect[4];  // umin, vmin, umax, vmax; strips: the first half of the strip data
    float strip[4]; // strips only: the second half
    float values[4];
    uint64_t texture;
    const ParticleKit::Particle* particle;
};
static_assert(sizeof(GatheredParticle) == 96, "gathered particles are 96 bytes");

struct ParticleBasis
{
    float right[3];
    float up[3];
    float normal[3];
};

using FacingFunction = void (*)(const GatheredParticle& particle, ParticleDrawContext& context);
using VariationFunction = void (*)(const GatheredParticle& particle, ParticleDrawContext& context,
                                   Math::TinyMT* generator);
using ExtentsFunction = void (*)(const GatheredParticle& particle, ParticleDrawContext& context);
// Writes at vertices[index] and on, never at or past end; returns the count written.
using VertexWriter = uint32_t (*)(const GatheredParticle& particle, ParticleDrawContext& context,
                                  ParticleVertex* vertices, uint32_t index, uint32_t end);

struct ParticleDrawContext
{
    ParticleBatchKey key;
    uint32_t flags[3] = {};
    uint32_t startIndex = 0;
    uint8_t passThrough = 0;
    uint8_t valid = 0;
    uint8_t drawType = 0;
    uint32_t firstTextureKind = 0;
    ExtentsFunction extents = nullptr;
    VariationFunction variation = nullptr;
    VertexWriter writer = nullptr;
    FacingFunction facing = nullptr;
    const ParticleKit::Emitter* emitter = nullptr;
    const ParticleKit::EmitterDefinition* definition = nullptr;
    const ParticleSystem* owner = nullptr;
    float extentsWH[2] = {};
    float extentsData[4] = {};
    float emitterAxes[3][3] = {};
    float emitterPosition[3] = {};
    float fixedAxes[3][3] = {};
    float camera[3] = {}; // right, up, forward: columns 0-2 of the view matrix
    float cameraAxes[3][3] = {};
    ParticleBasis viewBasis = {};
    ParticleBasis basis = {}; // the current particle's, after the facing function
    ParticleVertex vertexTemplate = {};
};

// Draw type: 0 diamond quad, 1 quad, 2 strip, 3 triangle, 4 nothing drawn.
uint32_t DrawTypeOf(const ParticleKit::EmitterDefinition* definition);
bool IsLightEmitter(const ParticleKit::EmitterDefinition* definition);
bool IsMeshEmitter(const ParticleKit::EmitterDefinition* definition);
uint32_t ShaderVariantOf(const ParticleKit::EmitterDefinition* definition);

// Fills the per-emitter part of a context (functions, template, flags, key fields but the view's).
void PrepareDrawContext(ParticleDrawContext& context, const ParticleKit::Emitter* emitter, const float fixedAxes[3][3]);
// The extents, variation, writer and facing functions for the context's flags and draw type.
void ChooseDrawFunctions(ParticleDrawContext& context, bool textureVariation);
// The per-view part: the basis from the view matrix and the camera position.
void SetDrawContextView(ParticleDrawContext& context, uint32_t view, const float viewMatrix[16],
                        const float cameraPosition[3]);
ParticleBasis ViewBasisOf(const ParticleDrawContext& context);

// What gathering reads of an emitter definition, once per emitter.
struct GatherSource
{
    const uint8_t* textures = nullptr; // the reference array
    uint32_t textureCount = 0;
    uint32_t drawType = 0;
};
GatherSource GatherSourceOf(const ParticleKit::EmitterDefinition* definition, uint32_t drawType);
// Fills the gathered particle from a kit particle of the emitter.
void GatherParticle(const GatherSource& source, const ParticleKit::Particle& particle, GatheredParticle& out);
// The texture of every particle of a source of one texture at most.
uint64_t SingleTexture(const GatherSource& source);

// A run that its batch job gathers itself, along the emitter's list from the run's first
// particle: the submitting thread then never reads the particles.
struct JobGather
{
    GatherSource source;
    const ParticleKit::Emitter* emitter = nullptr;
    const ParticleKit::Particle* first = nullptr;
    uint64_t texture = 0; // SingleTexture of the source
};

// The per-particle steps over a run: facing, variation, extents, writer. Returns the vertices
// written; a run is cut at end, never written past.
uint32_t WriteRun(ParticleDrawContext& context, const GatheredParticle* particles, uint32_t count,
                  ParticleVertex* vertices, uint32_t firstVertex, uint32_t end, Math::TinyMT* generator);

struct LightParticleRecord
{
    float position[3];
    float size;
    float color[4];
    float definitionColor[4];
    uint8_t stateByte;
    float values[2];
    uint8_t lightBit;
    uint8_t passThrough;
};

struct MeshParticleRecord
{
    const ParticleKit::Particle* particle;
    void* owner;        // the particle system's owner
    uint64_t meshAsset; // the slot of the definition's first texture reference (kind 2); 0: none
    float position[3];
    float age;
    float life;
    float scale;    // the particle's size
    float color[4]; // the particle's colour; the definition's is its multiplier
    float values[4];
    float normal[3];
    float up[3];
    float right[3];
    float definitionColor[4];
    float extents[2];
    float angles[3]; // radians
    float fixedAxes[3][3];
    uint8_t facing;
    uint8_t passThrough;
    uint32_t gatheredIndex;
};

// "Particle Batch Submission": one run's vertices, written into its own range of the scratch
// with its own copy of the draw context.
struct ParticleBatchJob final : Platform::Job
{
    ParticleDrawContext context;
    const GatheredParticle* particles = nullptr;
    uint32_t count = 0;
    // Set when the job gathers its own run first, so gathering spreads over the workers too.
    JobGather gather;
    bool gatherInJob = false;
    uint32_t firstVertex = 0;
    uint32_t firstIndex = 0;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    uint32_t triangleCount = 0;
    uint16_t texture = 0;
    void* ownerData = nullptr;
    ParticleRenderBuffer* buffer = nullptr;

    void Execute(int32_t workerIndex) override;
};

void FillLightRecord(const ParticleDrawContext& context, const GatheredParticle& particle, LightParticleRecord& out);
void FillMeshRecord(const ParticleDrawContext& context, const GatheredParticle& particle, uint32_t gatheredIndex,
                    MeshParticleRecord& out);
} // namespace Particle
